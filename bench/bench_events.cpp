#include "measure.h"
#include "tests/designed.h"
#include "tests/fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <vector>

// The game's events on real widgets, on whichever Qt platform is set (offscreen when none is).
// Key presses are timed one by one and report their median and 99th percentile; ticks are too
// short for a clock read around each, so they are timed in bulk.

namespace {

using Clock = std::chrono::steady_clock;

// The tests' program (ticks held, so that only the benchmark drives them, and message boxes
// answered at once), with what the benchmarks need of it.
class Game : public GameFixture {
public:
    Game() { settle(); }

    Form1& form() { return *game(); }
    // Where the player's keys go: the game window's focused control.
    QWidget* focused()
    {
        QWidget* window = form().widget();
        return window->focusWidget() ? window->focusWidget() : window;
    }

    // Puts the two squares of the ship's row back, visible and drawn, for the next shot to hit.
    void rearm(int hits)
    {
        if (hits == 0)
            return;
        form().Image3(0).setVisible(true);
        form().Image3(1).setVisible(true);
        form().syncWidgets();
        settle();
    }

    bool fired()
    {
        return form().Shape1.Left() == form().Image1.Left() + designed::ShotEnd
            && !form().Shape1.Visible();
    }
};

// Times each event alone; the set-up between events is left out.
template <class Setup, class Event>
void perEvent(benchmark::State& state, Setup&& setup, Event&& event)
{
    std::vector<double> seconds;
    seconds.reserve(1 << 16);
    for (auto _ : state) {
        setup();
        const auto start = Clock::now();
        event();
        const auto stop = Clock::now();
        const double taken = std::chrono::duration<double>(stop - start).count();
        state.SetIterationTime(taken);
        seconds.push_back(taken);
    }
    state.counters["median_us"] = 1e6 * percentile(seconds, 0.5);
    state.counters["p99_us"] = 1e6 * percentile(std::move(seconds), 0.99);
}

void sendKey(QWidget* target, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// The ways a "5" reaches the game, from its handler alone to the repaint that follows.
void handler(Game& game, QWidget*)
{
    std::int16_t key = '5';
    game.form().Form_KeyPress(key);
}

void handlerAndSync(Game& game, QWidget* target)
{
    handler(game, target);
    game.form().syncWidgets();
}

// A key event sent to the focused control, through the window's key preview.
void sendEventAndSync(Game& game, QWidget* target)
{
    sendKey(target, Qt::Key_5, QStringLiteral("5"));
    game.form().syncWidgets();
}

void keyClickAndSync(Game& game, QWidget* target)
{
    QTest::keyClick(target, Qt::Key_5);
    game.form().syncWidgets();
}

// The key with the sync that ends its handling, then the turn of the event loop that repaints.
void keyClickAndPaint(Game&, QWidget* target)
{
    QTest::keyClick(target, Qt::Key_5);
    QCoreApplication::processEvents();
}

// Range 0: how many enemies the shot hits (0: an empty row, 2: both squares of the start row).
void BM_Key5(benchmark::State& state, void (*press)(Game&, QWidget*))
{
    Game game;
    const int hits = int(state.range(0));
    QWidget* target = game.focused();
    perEvent(
        state, [&] { game.rearm(hits); }, [&] { press(game, target); });
    if (!game.fired())
        state.SkipWithError("no shot");
}
BENCHMARK_CAPTURE(BM_Key5, Handler, handler)->Arg(0)->Arg(2)->UseManualTime();
BENCHMARK_CAPTURE(BM_Key5, HandlerAndSync, handlerAndSync)->Arg(0)->Arg(2)->UseManualTime();
BENCHMARK_CAPTURE(BM_Key5, SendEventAndSync, sendEventAndSync)->Arg(0)->Arg(2)->UseManualTime();
BENCHMARK_CAPTURE(BM_Key5, KeyClickAndSync, keyClickAndSync)->Arg(0)->Arg(2)->UseManualTime();
BENCHMARK_CAPTURE(BM_Key5, KeyClickAndPaint, keyClickAndPaint)->Arg(0)->Arg(2)->UseManualTime();

// A move of the ship, right and back on alternate presses.
void BM_KeyMove_KeyClickAndSync(benchmark::State& state)
{
    Game game;
    QWidget* target = game.focused();
    bool right = true;
    perEvent(
        state, [] {},
        [&] {
            QTest::keyClick(target, right ? Qt::Key_6 : Qt::Key_4);
            game.form().syncWidgets();
            right = !right;
        });
    const float left = game.form().Image1.Left();
    if (left != 1800 && left != 1900)
        state.SkipWithError("the ship left its two places");
}
BENCHMARK(BM_KeyMove_KeyClickAndSync)->UseManualTime();

using Tick = void (Form1::*)();

// One timer's handler alone. The enemies drift on without respawn; the work per tick is the
// same.
void BM_Tick(benchmark::State& state, Tick tick)
{
    Game game;
    Form1& form = game.form();
    for (auto _ : state) {
        (form.*tick)();
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_Tick, Timer1, &Form1::Timer1_Timer);
BENCHMARK_CAPTURE(BM_Tick, Timer2, &Form1::Timer2_Timer);

// A tick with the widget sync that follows it, timed alone; the other timer's tick between two
// of them keeps the game in its running cadence (respawns, contacts, game over).
void BM_TickAndSync(benchmark::State& state, Tick tick, Tick other)
{
    Game game;
    Form1& form = game.form();
    perEvent(
        state,
        [&] {
            (form.*other)();
            form.syncWidgets();
        },
        [&] {
            (form.*tick)();
            form.syncWidgets();
        });
}
BENCHMARK_CAPTURE(BM_TickAndSync, Timer1, &Form1::Timer1_Timer, &Form1::Timer2_Timer)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_TickAndSync, Timer2, &Form1::Timer2_Timer, &Form1::Timer1_Timer)
    ->UseManualTime();

// One tick of each timer, as the running game gets them: enemies cross, come back, meet the
// ship, and the game-over message comes and goes.
void BM_TickPair(benchmark::State& state)
{
    Game game;
    Form1& form = game.form();
    for (auto _ : state) {
        form.Timer1_Timer();
        form.Timer2_Timer();
    }
}
BENCHMARK(BM_TickPair);

void BM_TickPairAndSync(benchmark::State& state)
{
    Game game;
    Form1& form = game.form();
    for (auto _ : state) {
        form.Timer1_Timer();
        form.Timer2_Timer();
        form.syncWidgets();
    }
}
BENCHMARK(BM_TickPairAndSync);

// A frame of the running game: both ticks as their timers run them, each handler's changes
// synced as it returns, then the turn of the event loop that paints them.
void BM_TickPairAndPaint(benchmark::State& state)
{
    Game game;
    Form1& form = game.form();
    for (auto _ : state) {
        {
            const toolkit::Application::Handling handling(form);
            form.Timer1_Timer();
        }
        {
            const toolkit::Application::Handling handling(form);
            form.Timer2_Timer();
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TickPairAndPaint);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so at every window shown; it would bury the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.contains(QLatin1String("does not support raise()")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication qtApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
