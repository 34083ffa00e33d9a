#include "toolkit/application.h"
#include "toolkit/command_button.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/timer.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// One of each thing that runs a handler: a button, a label, the key preview and a timer (stopped,
// so that only the test ticks it). Every handler moves the dot and records how it ran.
class Console : public toolkit::Form {
public:
    Console()
        : Form(
            { .caption = "console", .clientWidth = 3000, .clientHeight = 1500, .keyPreview = true })
        , Dot(*this, "Dot", 0, 0, ":/square.xpm")
        , Go(*this, "Go", { 0, 600, 1200, 400 }, { .caption = "&Go" })
        , Tag(*this, "Tag", { 1500, 600, 1200, 300 }, { .caption = "tag" })
        , Clock(*this, 0)
    {
        Go.onClick([this] { handled(); });
        Tag.onClick([this] { handled(); });
        Clock.onTick([this] { handled(); });
    }
    void Form_KeyPress(std::int16_t& KeyAscii) override
    {
        handled();
        KeyAscii = 0;
    }

    toolkit::Image Dot;
    toolkit::CommandButton Go;
    toolkit::Label Tag;
    toolkit::Timer Clock;

    int runs = 0;
    bool markedAsRunning = false;
    // Run inside the next handler, before it records whether it is still marked.
    std::function<void()> inside;

private:
    void handled()
    {
        ++runs;
        Dot.setLeft(Dot.Left() + 300);
        if (inside)
            std::exchange(inside, {})();
        markedAsRunning = toolkit::Application::instance().handlerRunsHere();
    }
};

enum class Via { Button, Label, Key, Tick };
enum class While { Running, TicksHeld, BoxOpen, Ended };

} // namespace

Q_DECLARE_METATYPE(Via)
Q_DECLARE_METATYPE(While)

// Every control and timer runs its handlers one way: only when the program takes that kind of
// event, marked as running, and synced to the widgets as it returns.
class TestHandlers : public QObject {
    Q_OBJECT

    std::optional<toolkit::Application> app;

    // As the player or the timer would: a real click, a real key, a due tick.
    static void trigger(Console& console, Via via)
    {
        switch (via) {
        case Via::Button:
            QTest::mouseClick(console.Go.widget(), Qt::LeftButton);
            break;
        case Via::Label:
            QTest::mouseClick(console.Tag.widget(), Qt::LeftButton);
            break;
        case Via::Key: {
            QWidget* focused = console.widget()->focusWidget();
            QTest::keyClick(focused ? focused : console.widget(), Qt::Key_6);
            break;
        }
        case Via::Tick:
            console.Clock.tick();
            break;
        }
    }

private slots:
    void init() { app.emplace("Tavrel", std::vector { toolkit::describe<Console>() }); }
    void cleanup() { app.reset(); }

    // Input is taken until the program ends; a tick, besides, neither while ticks are held nor
    // while a message box is open.
    void handlerRunsOnlyWhenItsEventIsTaken_data()
    {
        QTest::addColumn<Via>("via");
        QTest::addColumn<While>("state");
        QTest::addColumn<bool>("runs");
        const std::pair<const char*, Via> vias[] = { { "button", Via::Button },
            { "label", Via::Label }, { "key", Via::Key }, { "tick", Via::Tick } };
        for (const auto& [name, via] : vias) {
            QTest::addRow("%s, running", name) << via << While::Running << true;
            QTest::addRow("%s, ticks held", name) << via << While::TicksHeld << (via != Via::Tick);
            QTest::addRow("%s, program ended", name) << via << While::Ended << false;
        }
        QTest::newRow("tick, message box open") << Via::Tick << While::BoxOpen << false;
    }

    void handlerRunsOnlyWhenItsEventIsTaken()
    {
        QFETCH(Via, via);
        QFETCH(While, state);
        QFETCH(bool, runs);
        auto& console = app->show<Console>();
        switch (state) {
        case While::Running:
            trigger(console, via);
            break;
        case While::TicksHeld:
            app->holdTicks(true);
            trigger(console, via);
            break;
        case While::BoxOpen:
            app->setMessageBoxPresenter(
                [&](const std::string&, const std::string&) { trigger(console, via); });
            app->msgBox("open");
            break;
        case While::Ended:
            app->end();
            trigger(console, via);
            break;
        }
        QCOMPARE(console.runs, runs ? 1 : 0);
        QCOMPARE(console.Dot.Left(), runs ? 300.f : 0.f);
        if (!runs)
            return;
        QVERIFY(console.markedAsRunning);
        QVERIFY(!app->handlerRunsHere());
        // On the widget already, without a turn of the event loop.
        QCOMPARE(console.Dot.widget()->x(), 20);
    }

    // A handler run inside another (a key that clicks the default button, a box's answer) gives
    // the mark back to the outer one as it returns.
    void nestedHandlerLeavesTheOuterOneMarked_data()
    {
        QTest::addColumn<Via>("outer");
        QTest::addColumn<Via>("inner");
        QTest::newRow("a click inside a key") << Via::Key << Via::Button;
        QTest::newRow("a tick inside a click") << Via::Label << Via::Tick;
    }

    void nestedHandlerLeavesTheOuterOneMarked()
    {
        QFETCH(Via, outer);
        QFETCH(Via, inner);
        auto& console = app->show<Console>();
        console.inside = [&] {
            trigger(console, inner);
            // The inner handler recorded its own mark; the outer one records again after this.
            QVERIFY(console.markedAsRunning);
        };
        trigger(console, outer);
        QCOMPARE(console.runs, 2);
        QVERIFY(console.markedAsRunning);
        QVERIFY(!app->handlerRunsHere());
    }

    // A control without a handler takes its event and runs nothing.
    void controlWithoutAHandler_data()
    {
        QTest::addColumn<Via>("via");
        QTest::newRow("button") << Via::Button;
        QTest::newRow("label") << Via::Label;
        QTest::newRow("tick") << Via::Tick;
    }

    void controlWithoutAHandler()
    {
        QFETCH(Via, via);
        auto& console = app->show<Console>();
        console.Go.onClick({});
        console.Tag.onClick({});
        console.Clock.onTick({});
        QVERIFY(!console.Tag.clickable());
        trigger(console, via);
        QCOMPARE(console.runs, 0);
        QVERIFY(!app->handlerRunsHere());
    }
};

QTEST_MAIN(TestHandlers)
#include "tst_handlers.moc"
