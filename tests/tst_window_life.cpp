#include "tests/player.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/window_life_p.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

using State = toolkit::WindowLife::State;
using Event = toolkit::WindowLife::Event;

int unloadsSeen = 0;
std::function<void()> duringUnload;

class Sheet : public toolkit::Form {
public:
    Sheet()
        : Form({ .caption = "sheet", .clientWidth = 1500, .clientHeight = 1500 })
    {
    }
    void Form_Unload(std::int16_t&) override
    {
        ++unloadsSeen;
        if (duringUnload)
            std::exchange(duringUnload, {})();
    }
};

// Keeps the program going while the sheet comes and goes.
class Other : public toolkit::Form {
public:
    Other()
        : Form({ .caption = "other", .clientWidth = 1500, .clientHeight = 1500 })
    {
    }
};

QString nameOf(State state)
{
    switch (state) {
    case State::Shown:
        return "shown";
    case State::Minimised:
        return "minimised";
    case State::UnmappedOutside:
        return "unmapped";
    case State::DestroyedOutside:
        return "destroyed";
    case State::Closing:
        return "closing";
    case State::Unloaded:
        return "unloaded";
    }
    return {};
}

} // namespace

// What each way a window is shown, closed or taken away does in each state it can be in, with
// and without a message box open; driven by the events themselves, as Qt and the X watch give
// them.
class TestWindowLife : public QObject {
    Q_OBJECT

    std::optional<toolkit::Application> app;

    toolkit::WindowLife& life() { return app->windowLife(); }

    void apply(const QString& event, toolkit::Form& sheet)
    {
        const auto id = sheet.widget()->internalWinId();
        if (event == "show")
            app->show<Sheet>();
        else if (event == "close")
            sheet.widget()->close();
        else if (event == "unload")
            app->unload(sheet);
        else if (event == "unmapped")
            life().reportOutside(id, Event::UnmappedOutside);
        else if (event == "mapped")
            life().reportOutside(id, Event::MappedOutside);
        else if (event == "destroyed")
            life().reportOutside(id, Event::DestroyedOutside);
        else
            QFAIL(qPrintable("no such event: " + event));
    }

    void enter(const QString& state, toolkit::Form& sheet)
    {
        if (state == "minimised")
            sheet.widget()->setWindowState(Qt::WindowMinimized);
        else if (state == "unmapped" || state == "destroyed")
            apply(state, sheet);
        else if (state == "unloaded")
            app->unload(sheet);
    }

private slots:
    void init()
    {
        unloadsSeen = 0;
        duringUnload = {};
        app.emplace(
            "Tavrel", std::vector { toolkit::describe<Sheet>(), toolkit::describe<Other>() });
        app->setMessageBoxPresenter([](const std::string&, const std::string&) {});
        app->show<Other>();
    }
    void cleanup()
    {
        app.reset();
        duringUnload = {};
    }

    void eventInEachState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("box"); // the event comes while a message box is open
        QTest::addColumn<QString>("then"); // the window's state right after the event
        QTest::addColumn<QString>("end"); // once any box is answered and the loop has turned:
        // the window's state, "gone", or "new" (another window of the kind shown)
        QTest::addColumn<int>("unloads");

        const auto row = [](const char* state, const char* event, bool box, const char* then,
                             const char* end, int unloads) {
            QTest::addRow("%s, %s%s", state, event, box ? ", box open" : "")
                << QString(state) << QString(event) << box << QString(then) << QString(end)
                << unloads;
        };
        row("shown", "show", false, "shown", "shown", 0);
        row("shown", "close", false, "unloaded", "gone", 1);
        row("shown", "unload", false, "unloaded", "gone", 1);
        row("shown", "unmapped", false, "unmapped", "unmapped", 0);
        row("shown", "mapped", false, "shown", "shown", 0);
        row("shown", "destroyed", false, "destroyed", "gone", 1);

        row("minimised", "show", false, "shown", "shown", 0);
        row("minimised", "close", false, "unloaded", "gone", 1);
        row("minimised", "unload", false, "unloaded", "gone", 1);
        // The desktop's minimising: not another program's doing.
        row("minimised", "unmapped", false, "minimised", "minimised", 0);
        row("minimised", "mapped", false, "minimised", "minimised", 0);
        row("minimised", "destroyed", false, "destroyed", "gone", 1);

        row("unmapped", "show", false, "shown", "shown", 0);
        row("unmapped", "close", false, "unloaded", "gone", 1);
        row("unmapped", "unload", false, "unloaded", "gone", 1);
        row("unmapped", "unmapped", false, "unmapped", "unmapped", 0);
        row("unmapped", "mapped", false, "shown", "shown", 0);
        row("unmapped", "destroyed", false, "destroyed", "gone", 1);

        // Shown before the event loop has closed it: closed first, and the window shown is new.
        row("destroyed", "show", false, "unloaded", "new", 1);
        row("destroyed", "close", false, "unloaded", "gone", 1);
        row("destroyed", "unload", false, "unloaded", "gone", 1);
        row("destroyed", "unmapped", false, "destroyed", "gone", 1);
        row("destroyed", "mapped", false, "destroyed", "gone", 1);
        row("destroyed", "destroyed", false, "destroyed", "gone", 1);

        // From inside the window's own Unload hook: it is going already.
        row("closing", "show", false, "closing", "gone", 1);
        row("closing", "close", false, "closing", "gone", 1);
        row("closing", "unload", false, "closing", "gone", 1);
        row("closing", "unmapped", false, "closing", "gone", 1);
        row("closing", "mapped", false, "closing", "gone", 1);
        row("closing", "destroyed", false, "closing", "gone", 1);

        // Late news about a window the program has unloaded, before the loop deleted it.
        row("unloaded", "show", false, "unloaded", "new", 1);
        row("unloaded", "close", false, "unloaded", "gone", 1);
        row("unloaded", "unload", false, "unloaded", "gone", 1);
        row("unloaded", "unmapped", false, "unloaded", "gone", 1);
        row("unloaded", "mapped", false, "unloaded", "gone", 1);
        row("unloaded", "destroyed", false, "unloaded", "gone", 1);

        // A box open: a close is refused, however it comes; a destroyed window waits for the
        // answer; the program's own unload goes on, the window kept until the box is answered.
        row("shown", "show", true, "shown", "shown", 0);
        row("shown", "close", true, "shown", "shown", 0);
        row("shown", "unload", true, "unloaded", "gone", 1);
        row("shown", "unmapped", true, "unmapped", "unmapped", 0);
        row("shown", "destroyed", true, "destroyed", "gone", 1);
        row("minimised", "close", true, "minimised", "minimised", 0);
        row("minimised", "destroyed", true, "destroyed", "gone", 1);
        row("unmapped", "close", true, "unmapped", "unmapped", 0);
        row("unmapped", "show", true, "shown", "shown", 0);
        row("unmapped", "mapped", true, "shown", "shown", 0);
        row("unmapped", "destroyed", true, "destroyed", "gone", 1);
        row("destroyed", "close", true, "destroyed", "gone", 1);
        row("destroyed", "show", true, "unloaded", "new", 1);
        row("destroyed", "unload", true, "unloaded", "gone", 1);
    }

    void eventInEachState()
    {
        QFETCH(QString, state);
        QFETCH(QString, event);
        QFETCH(bool, box);

        toolkit::Form& sheet = app->show<Sheet>();
        const QPointer<QWidget> window = sheet.widget();
        QString then;
        bool keptDuringBox = true;
        const auto happen = [&] {
            apply(event, sheet);
            then = nameOf(life().state(sheet));
            if (box) {
                // A turn of the box's own loop: nothing it waits for may happen in it.
                QCoreApplication::processEvents();
                keptDuringBox = window && nameOf(life().state(sheet)) == then;
            }
        };
        if (state == "closing") {
            duringUnload = happen;
            app->unload(sheet);
        } else {
            enter(state, sheet);
            if (box) {
                app->setMessageBoxPresenter(
                    [&](const std::string&, const std::string&) { happen(); });
                app->msgBox("asking");
            } else {
                happen();
            }
        }
        QTEST(then, "then");
        QVERIFY2(keptDuringBox, "the window changed or went inside the box's loop");

        QCoreApplication::processEvents();
        QFETCH(QString, end);
        toolkit::Form* now = app->find<Sheet>();
        if (end == "gone") {
            QVERIFY(!now);
        } else if (end == "new") {
            QVERIFY(now && now != &sheet);
            QCOMPARE(nameOf(life().state(*now)), "shown");
            QVERIFY(now->widget()->isVisible());
        } else {
            QCOMPARE(now, &sheet);
            QCOMPARE(nameOf(life().state(sheet)), end);
        }
        QTEST(unloadsSeen, "unloads");
        QVERIFY(!app->ended());
    }

    // Qt still counts a window another program unmapped as shown: showing it maps it anew. A
    // window manager may put a window that comes back from an unmap elsewhere (mutter does): it
    // goes back to where it was, whoever maps it.
    void unmappedWindowComesBackWhereItWas_data()
    {
        QTest::addColumn<bool>("byProgram"); // else mapped again by the other program
        QTest::newRow("shown by the program") << true;
        QTest::newRow("mapped again by the other program") << false;
    }

    void unmappedWindowComesBackWhereItWas()
    {
        QFETCH(bool, byProgram);
        toolkit::Form& sheet = app->show<Sheet>();
        QWidget* window = sheet.widget();
        const QRect before = window->geometry();
        int shows = 0;
        struct : QObject {
            int* count = nullptr;
            bool eventFilter(QObject*, QEvent* event) override
            {
                *count += event->type() == QEvent::Show;
                return false;
            }
        } counter;
        counter.count = &shows;
        window->installEventFilter(&counter);
        app->show<Sheet>();
        QCOMPARE(shows, 0);

        const auto id = window->internalWinId();
        life().reportOutside(id, Event::UnmappedOutside);
        window->setGeometry(before.translated(0, -24)); // where the desktop leaves it
        if (byProgram)
            app->show<Sheet>();
        else
            life().reportOutside(id, Event::MappedOutside);
        QCOMPARE(shows, byProgram ? 1 : 0);
        QCOMPARE(window->geometry(), before);
        QCOMPARE(nameOf(life().state(sheet)), "shown");
        QVERIFY(window->isVisible());
        window->removeEventFilter(&counter);
    }

    // A window another program withdraws while the player sees it is shown again, where it was,
    // as soon as the desktop has let go of it, as a box is mapped again: the game would run on
    // with nothing to see. One the desktop minimised or the program hid stays as it is.
    void withdrawnWindowIsShownAgain_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("visible");
        QTest::newRow("shown") << "shown"
                               << "shown" << true;
        QTest::newRow("minimised") << "minimised"
                                   << "minimised" << true;
        QTest::newRow("hidden by the program") << "hidden"
                                               << "shown" << false;
    }

    void withdrawnWindowIsShownAgain()
    {
        QFETCH(QString, state);
        toolkit::Form& sheet = app->show<Sheet>();
        QWidget* window = sheet.widget();
        const QRect before = window->geometry();
        if (state == "hidden")
            window->hide();
        else
            enter(state, sheet);
        life().reportOutside(window->internalWinId(), Event::UnmappedOutside);
        window->setGeometry(before.translated(0, -24)); // where the desktop leaves it
        life().reportOutside(window->internalWinId(), Event::ReleasedOutside);
        QCoreApplication::processEvents();
        QTEST(nameOf(life().state(sheet)), "end");
        QTEST(window->isVisible(), "visible");
        if (state == "shown")
            QCOMPARE(window->geometry(), before);
    }

    // The real box, owned by the window that a close or an unload reaches while the box's loop
    // runs: the box stays, is answered as usual, and the handler that opened it returns.
    void realBoxOutlivesWhatHappensToItsOwner_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("end");
        QTest::newRow("closed by the desktop: refused") << "close"
                                                        << "shown";
        QTest::newRow("destroyed by another program: closed after the answer") << "destroyed"
                                                                               << "gone";
        QTest::newRow("unloaded by the program") << "unload"
                                                 << "gone";
    }

    void realBoxOutlivesWhatHappensToItsOwner()
    {
        QFETCH(QString, event);
        QFETCH(QString, end);
        app->setMessageBoxPresenter({});
        toolkit::Form& sheet = app->show<Sheet>();
        QVERIFY(QTest::qWaitForWindowActive(sheet.widget()));
        QPointer<QMessageBox> shown;
        bool boxStayed = false;
        QTimer::singleShot(0, [&] {
            shown = openMessageBox();
            QVERIFY(shown);
            QCOMPARE(shown->parentWidget(), sheet.widget());
            apply(event, sheet);
            // Turns of the box's loop, where windows unloaded are deleted when no box is open.
            QTimer::singleShot(0, [&] {
                QTimer::singleShot(0, [&] {
                    boxStayed = shown && shown->isVisible();
                    if (shown)
                        answer(*shown);
                });
            });
        });
        app->run(sheet, toolkit::Application::Trigger::Input,
            [&] { app->msgBox("Game over,New 3LIFES "); });
        QVERIFY(boxStayed);
        QCoreApplication::processEvents();
        QCOMPARE(app->find<Sheet>() == &sheet, end == "shown");
        QCOMPARE(unloadsSeen, end == "shown" ? 0 : 1);
    }
};

QTEST_MAIN(TestWindowLife)
#include "tst_window_life.moc"
