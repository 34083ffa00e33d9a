#include "tests/player.h"

#include "toolkit/application.h"
#include "toolkit/command_button.h"
#include "toolkit/form.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/tick_schedule.h"
#include "toolkit/timer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

int unloadsSeen = 0;
std::int16_t cancelAnswer = 0;

class Sheet : public toolkit::Form {
public:
    Sheet()
        : Form({ .caption = "sheet", .clientWidth = 1500, .clientHeight = 1500 })
        , Dot(*this, "Dot", 0, 0, ":/square.xpm")
        , Clock(*this, 1)
    {
    }
    void Form_Unload(std::int16_t& Cancel) override
    {
        ++unloadsSeen;
        Cancel = cancelAnswer;
    }
    toolkit::Image Dot;
    toolkit::Timer Clock;
};

class Box : public toolkit::Form {
public:
    Box()
        : Form({ .caption = "box",
            .clientWidth = 3000,
            .clientHeight = 1500,
            .frame = toolkit::Frame::FixedDialog })
    {
    }
};

// Moves its dot from its handlers: on every typed key and on a click on its label.
class Pad : public toolkit::Form {
public:
    Pad()
        : Form({ .caption = "pad", .clientWidth = 1500, .clientHeight = 1500, .keyPreview = true })
        , Dot(*this, "Dot", 0, 0, ":/square.xpm")
        , Tag(*this, "Tag", { 0, 900, 1500, 300 }, { .caption = "tag" })
    {
        Tag.onClick([this] { step(); });
    }
    void Form_KeyPress(std::int16_t& KeyAscii) override
    {
        step();
        KeyAscii = 0;
    }
    void step() { Dot.setLeft(Dot.Left() + 300); }
    toolkit::Image Dot;
    toolkit::Label Tag;
};

// A window the program does not list.
class Nothing : public toolkit::Form {
public:
    Nothing()
        : Form({ .caption = "nothing", .clientWidth = 1500, .clientHeight = 1500 })
    {
    }
};

} // namespace

// The toolkit's own rules: windows by name, the last-window rule, timers, message boxes.
class TestToolkit : public QObject {
    Q_OBJECT

    std::optional<toolkit::Application> app;

private slots:
    void init()
    {
        unloadsSeen = 0;
        cancelAnswer = 0;
        app.emplace("Tavrel",
            std::vector {
                toolkit::describe<Sheet>(), toolkit::describe<Box>(), toolkit::describe<Pad>() });
    }
    void cleanup() { app.reset(); }

    void showCreatesOnceAndFindNeverCreates()
    {
        QVERIFY(!app->find<Sheet>());
        toolkit::Form& first = app->show<Sheet>();
        QCOMPARE(&app->show<Sheet>(), &first);
        QCOMPARE(app->find<Sheet>(), &first);
        QVERIFY(!app->find<Box>());
        QVERIFY(first.widget()->isVisible());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, app->show<Nothing>());
    }

    void unloadRunsTheHookAndMayBeCancelled()
    {
        toolkit::Form& sheet = app->show<Sheet>();
        cancelAnswer = 1;
        app->unload(sheet);
        QCOMPARE(unloadsSeen, 1);
        QCOMPARE(app->find<Sheet>(), &sheet);

        cancelAnswer = 0;
        app->show<Box>();
        app->unload(sheet);
        QCOMPARE(unloadsSeen, 2);
        QVERIFY(!app->find<Sheet>());
        QVERIFY(!app->ended());
        QCOMPARE(&app->show<Sheet>() == &sheet, false); // made afresh
    }

    // Counting windows, not visible ones: a window out of the task bar still keeps it going.
    void programEndsWithItsLastWindow()
    {
        toolkit::Form& sheet = app->show<Sheet>();
        toolkit::Form& box = app->show<Box>();
        sheet.widget()->close();
        QCOMPARE(unloadsSeen, 1);
        QVERIFY(!app->ended());
        box.widget()->close();
        QVERIFY(app->ended());
        QVERIFY(app->openForms().empty());
        QCoreApplication::processEvents(); // destroyed windows go on the next turn
    }

    void endRunsNoUnloadAndStopsEverything()
    {
        auto& sheet = app->show<Sheet>();
        app->end();
        QVERIFY(app->ended());
        QCOMPARE(unloadsSeen, 0);
        QVERIFY(!sheet.Clock.isRunning());
        QVERIFY(!sheet.widget()->isVisible());
        sheet.widget()->close(); // a late close request is ignored
        QCOMPARE(unloadsSeen, 0);
        QVERIFY(!app->acceptsTicks());
    }

    void timerPeriods_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("period");
        QTest::newRow("0 stops") << 0 << false << 16;
        QTest::newRow("1 is the short tick") << 1 << true << 16;
        QTest::newRow("15 is the short tick") << 15 << true << 16;
        QTest::newRow("16") << 16 << true << 16;
        QTest::newRow("longer keeps its own") << 250 << true << 250;
    }

    // The pace over many seconds of wake-ups as a busy machine gives them: each later than asked
    // for, now and then a frame that takes longer than a tick. The short tick's 62.5 a second
    // holds, whatever the lateness, as long as the loop keeps up on average.
    void tickPaceOverSeconds_data()
    {
        QTest::addColumn<int>("lateMicroseconds"); // every wake-up after the time it asked for
        QTest::addColumn<int>("slowEvery"); // at every so many ticks, a frame that takes...
        QTest::addColumn<int>("slowMilliseconds"); // ...this long; 0: none
        QTest::newRow("wake-ups on time") << 0 << 1 << 0;
        QTest::newRow("wake-ups 1 ms late") << 1000 << 1 << 0;
        QTest::newRow("wake-ups 0.3 ms late") << 300 << 1 << 0;
        QTest::newRow("a 30 ms frame every 8th tick") << 300 << 8 << 30;
        QTest::newRow("a 20 ms frame every other tick") << 200 << 2 << 20;
    }

    void tickPaceOverSeconds()
    {
        QFETCH(int, lateMicroseconds);
        QFETCH(int, slowEvery);
        QFETCH(int, slowMilliseconds);
        using namespace std::chrono;
        using Clock = toolkit::TickSchedule::Clock;

        const auto period = toolkit::TickSchedule::ShortestPeriod;
        const Clock::time_point begin;
        toolkit::TickSchedule schedule;
        schedule.start(begin, period);
        Clock::time_point now = begin;
        int ticks = 0;
        while (now - begin < seconds(20)) {
            // The loop asks to be woken in whole milliseconds, and is woken late.
            now += ceil<milliseconds>(std::max(schedule.next() - now, Clock::duration::zero()))
                + microseconds(lateMicroseconds);
            if (!schedule.due(now))
                continue;
            ++ticks;
            // The frame that lasts longer than a tick, but not every tick.
            if (slowMilliseconds > 0 && ticks % slowEvery == 0)
                now += milliseconds(slowMilliseconds);
        }
        const double perSecond = ticks / duration<double>(now - begin).count();
        QVERIFY2(std::abs(perSecond - 62.5) < 0.2,
            qPrintable(QString("%1 ticks a second").arg(perSecond, 0, 'f', 2)));
    }

    void timerPeriods()
    {
        QFETCH(int, interval);
        auto& sheet = app->show<Sheet>();
        sheet.Clock.setInterval(0);
        sheet.Clock.setInterval(interval);
        QCOMPARE(sheet.Clock.Interval(), interval);
        QTEST(sheet.Clock.isRunning(), "running");
        QTEST(static_cast<int>(toolkit::TickSchedule::periodOf(interval).count()), "period");
    }

    void timerTicksOnlyOutsideMessageBoxes()
    {
        auto& sheet = app->show<Sheet>();
        int ticks = 0;
        bool ticksAcceptedInBox = true;
        sheet.Clock.onTick([&] { ++ticks; });
        app->setMessageBoxPresenter([&](const std::string&, const std::string&) {
            ticksAcceptedInBox = app->acceptsTicks();
        });
        QTRY_VERIFY(ticks > 0);
        app->msgBox("hello");
        QVERIFY(!ticksAcceptedInBox);
        QVERIFY(app->acceptsTicks());
    }

    // The real box, answered as a player would, belongs to the window whose handler opened it:
    // in front of it, modal, and the focus goes back to it after OK.
    void realMessageBox_data()
    {
        QTest::addColumn<bool>("fromTick");
        QTest::addColumn<QString>("owner");
        QTest::newRow("from a tick of a window behind the active one") << true << "sheet";
        QTest::newRow("outside any handler: the active window") << false << "box";
    }

    void realMessageBox()
    {
        QFETCH(bool, fromTick);
        QFETCH(QString, owner);

        auto& sheet = app->show<Sheet>();
        QWidget* box = app->show<Box>().widget();
        QVERIFY(QTest::qWaitForWindowActive(box));
        QWidget* expectedOwner = owner == "sheet" ? sheet.widget() : box;

        QString title, text;
        int buttons = -1;
        QMessageBox::Icon icon = QMessageBox::Critical;
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        const auto answerSoon = [&] {
            answerWhenOpen([&](QMessageBox& shown) {
                title = shown.windowTitle();
                text = shown.text();
                icon = shown.icon();
                buttons = static_cast<int>(shown.buttons().size());
                parent = shown.parentWidget();
                modality = shown.windowModality();
            });
        };
        bool answered = false;
        if (fromTick) {
            sheet.Clock.onTick([&] {
                sheet.Clock.setInterval(0);
                answerSoon();
                app->msgBox("Game over,New 3LIFES ");
                answered = true;
            });
            QTRY_VERIFY(answered);
        } else {
            answerSoon();
            app->msgBox("Game over,New 3LIFES ");
        }
        QCOMPARE(title, "Tavrel");
        QCOMPARE(text, "Game over,New 3LIFES ");
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, 1);
        QCOMPARE(parent, expectedOwner);
        QCOMPARE(modality, Qt::ApplicationModal);
        QTRY_COMPARE(QApplication::activeWindow(), expectedOwner);
    }

    // Opened while another program is in front, the box waits for the player to come back before
    // it maps (off X, where a compositor gives a window the focus as it maps; the screen suites
    // see X's way), and the windows take no input meanwhile; opened while the game is in front,
    // it shows at once, as it always did.
    void boxOpenedInTheBackground_data()
    {
        QTest::addColumn<bool>("inFront");
        QTest::newRow("the game in front") << true;
        QTest::newRow("another program in front") << false;
    }

    void boxOpenedInTheBackground()
    {
        QFETCH(bool, inFront);
        auto& pad = app->show<Pad>();
        QVERIFY(QTest::qWaitForWindowActive(pad.widget()));
        // Another program's window: active, and none of the game's widgets.
        QWindow other;
        if (!inFront) {
            other.show();
            other.requestActivate();
            QTRY_VERIFY(!QApplication::activeWindow());
        }
        const int dotAt = pad.Dot.widget()->x();
        bool shownAway = false;
        bool shownBack = false;
        // Each step a turn of the event loop of its own, as each comes from the desktop.
        if (inFront) {
            answerWhenOpen([&](QMessageBox&) { shownBack = true; });
        } else {
            QTimer::singleShot(0, [&] {
                shownAway = openMessageBox() != nullptr;
                QTest::keyClick(pad.widget(), '8');
                // Another program still in front, then the player comes back.
                emit qApp->applicationStateChanged(Qt::ApplicationInactive);
                QTimer::singleShot(0, [&] {
                    shownAway = shownAway || openMessageBox() != nullptr;
                    emit qApp->applicationStateChanged(Qt::ApplicationActive);
                    answerWhenOpen([&](QMessageBox&) { shownBack = true; });
                });
            });
        }
        app->run(pad, toolkit::Application::Trigger::Input,
            [&] { app->msgBox("Game over,New 3LIFES "); });
        QVERIFY(shownBack);
        if (!inFront) {
            QVERIFY2(!shownAway, "the box showed while another program was in front");
            QCOMPARE(pad.Dot.widget()->x(), dotAt);
        }
    }

    // A change made in a message box's own loop, outside any handler, reaches the widgets on the
    // next turn: the handler waiting under the box returns only when the box has closed.
    void widgetsFollowChangesMadeWhileABoxIsOpen()
    {
        auto& sheet = app->show<Sheet>();
        int placed = -1;
        sheet.Clock.onTick([&] {
            sheet.Clock.setInterval(0);
            QTimer::singleShot(0, [&] {
                sheet.Dot.setLeft(300);
                QTimer::singleShot(0, [&] {
                    placed = sheet.Dot.widget()->x();
                    QMessageBox* shown = openMessageBox();
                    QVERIFY(shown);
                    answer(*shown);
                });
            });
            app->msgBox("hello");
        });
        QTRY_VERIFY(placed >= 0);
        QCOMPARE(placed, 20);
    }

    // A window that is open is shown again as it is, where it is, restored if minimised.
    void showBringsBackTheOpenWindow_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimised") << true;
    }

    void showBringsBackTheOpenWindow()
    {
        QFETCH(bool, minimised);
        toolkit::Form& sheet = app->show<Sheet>();
        const QPointer<QWidget> window = sheet.widget();
        window->move(130, 90);
        QVERIFY(QTest::qWaitForWindowActive(app->show<Box>().widget()));
        if (minimised)
            window->setWindowState(window->windowState() | Qt::WindowMinimized);

        QCOMPARE(&app->show<Sheet>(), &sheet);
        QCoreApplication::processEvents();

        QVERIFY(window);
        QCOMPARE(app->find<Sheet>()->widget(), window.data());
        QCOMPARE(window->pos(), QPoint(130, 90));
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
    }

    // A loop held up by a long handler catches up with one tick and then keeps its pace; it
    // does not deliver every tick it missed in a burst.
    void timerKeepsItsPaceAfterABlockedLoop()
    {
        auto& sheet = app->show<Sheet>();
        using Clock = std::chrono::steady_clock;
        const auto period = toolkit::TickSchedule::periodOf(sheet.Clock.Interval());
        Clock::time_point blockEnd;
        std::vector<Clock::time_point> later;
        sheet.Clock.onTick([&] {
            if (blockEnd == Clock::time_point()) {
                // The first tick holds the loop for as long as 15 periods.
                const auto until = Clock::now() + 15 * period;
                while (Clock::now() < until) { }
                blockEnd = Clock::now();
            } else {
                later.push_back(Clock::now());
            }
        });
        QTRY_VERIFY(later.size() >= 3);

        const auto burst = std::count_if(later.begin(), later.end(),
            [&](Clock::time_point tick) { return tick - blockEnd < period; });
        QVERIFY2(burst <= 1,
            qPrintable(QString("%1 ticks within one period after the block").arg(burst)));
    }

    void fixedDialogFrame()
    {
        QWidget* box = app->show<Box>().widget();
        QCOMPARE(box->minimumSize(), QSize(200, 100));
        QCOMPARE(box->maximumSize(), QSize(200, 100));
        QVERIFY(box->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }

    // Positions are kept exactly; the widget goes to the nearest pixel.
    void nearestPixel_data()
    {
        QTest::addColumn<float>("twips");
        QTest::addColumn<int>("pixel");
        QTest::newRow("whole pixel") << 1800.f << 120;
        QTest::newRow("just under half") << 1807.f << 120;
        QTest::newRow("just over half") << 1808.f << 121;
        QTest::newRow("negative") << -100.f << -7;
        QTest::newRow("far off the field") << 102650.f << 6843;
    }

    void nearestPixel()
    {
        QFETCH(float, twips);
        auto& sheet = app->show<Sheet>();
        sheet.Dot.setLeft(twips);
        QCOMPARE(sheet.Dot.Left(), twips);
        sheet.syncWidgets();
        QTEST(sheet.Dot.widget()->x(), "pixel");
    }

    void widgetsFollowOnTheNextTurn()
    {
        auto& sheet = app->show<Sheet>();
        sheet.Dot.setLeft(300);
        sheet.Dot.setVisible(false);
        QCOMPARE(sheet.Dot.widget()->x(), 0);
        QTRY_COMPARE(sheet.Dot.widget()->x(), 20);
        QVERIFY(!sheet.Dot.widget()->isVisible());
    }

    // A handler's changes are on the widgets as soon as it returns, to be painted in the turn of
    // the event loop that ran it: waiting for the next turn costs every tick a wake-up.
    void widgetsFollowAHandlerAsItReturns_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("key handler") << false;
        QTest::newRow("click handler") << true;
    }

    void widgetsFollowAHandlerAsItReturns()
    {
        QFETCH(bool, click);
        auto& pad = app->show<Pad>();
        if (click)
            QTest::mouseClick(pad.Tag.widget(), Qt::LeftButton);
        else
            QTest::keyClick(pad.widget(), Qt::Key_6);
        QCOMPARE(pad.Dot.Left(), 300.f);
        QCOMPARE(pad.Dot.widget()->x(), 20);
    }
};

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
