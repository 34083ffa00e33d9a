#include "fixture.h"

#include "tests/registry_seeding.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <optional>

namespace {

// What X sends for a key held down: its press, then each repeat as a release and a press at the
// same moment, which Qt does not always mark as repeats, then the release.
void holdAsX(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const QPointer<QWidget> target = widget; // a click may close its window
    ulong time = 1000;
    const auto send = [&](QEvent::Type type) {
        if (!target)
            return;
        if (type == QEvent::KeyPress
            && qt_sendShortcutOverrideEvent(target, time, key, modifiers, text, false, 1))
            return;
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::KeyPress);
    for (int i = 0; i < 5; ++i) {
        time += 40;
        send(QEvent::KeyRelease);
        send(QEvent::KeyPress);
    }
    time += 40;
    send(QEvent::KeyRelease);
}

// Two keys rolled over: another key let go in the same millisecond as this one is pressed, as a
// fast typist or a tool types them. Only the same key's release at that moment makes a repeat.
void pressAfterAnotherRelease(
    QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const QPointer<QWidget> target = widget;
    const ulong time = 1000;
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    released.setTimestamp(time);
    QApplication::sendEvent(target, &released);
    if (target && !qt_sendShortcutOverrideEvent(target, time, key, modifiers, text, false, 1)) {
        QKeyEvent pressed(QEvent::KeyPress, key, modifiers, text);
        pressed.setTimestamp(time);
        QApplication::sendEvent(target, &pressed);
    }
    if (target) {
        QKeyEvent releasedToo(QEvent::KeyRelease, key, modifiers, text);
        releasedToo.setTimestamp(time + 40);
        QApplication::sendEvent(target, &releasedToo);
    }
}

} // namespace

// Which button a key clicks, in each window and with the focus on each of its buttons: Enter the
// default button, Escape the cancel button, Space the focused one, Alt and a letter its access
// key; a held key, repeating, clicks nothing.
class TestButtonKeys : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;

private slots:
    void init()
    {
        // "System Info..." then finds nothing and says so, instead of starting a program.
        registry_seeding::clear();
        fixture.emplace();
    }

    void cleanup()
    {
        fixture.reset();
        registry_seeding::restoreDefaults();
    }

    void keys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("tabs"); // from the control that has the focus when it opens
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // a press, repeats alone, held down as on X, or pressed as another key is let go
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("clicked"); // empty: none
        QTest::addColumn<QStringList>("windows"); // shown afterwards

        const int none = Qt::NoModifier;
        const int alt = Qt::AltModifier;
        const int keypad = Qt::KeypadModifier;
        const QStringList game { "game" };
        const QStringList asking { "Quit", "game" };
        const QStringList about { "About Tavrel", "game" };

        // The game window has no buttons; Escape is its own key.
        QTest::newRow("game, Return") << "game" << 0 << int(Qt::Key_Return) << none << "press"
                                      << "" << game;
        QTest::newRow("game, keypad Enter")
            << "game" << 0 << int(Qt::Key_Enter) << keypad << "press"
            << "" << game;
        QTest::newRow("game, Space") << "game" << 0 << int(Qt::Key_Space) << none << "press"
                                     << "" << game;
        QTest::newRow("game, Escape") << "game" << 0 << int(Qt::Key_Escape) << none << "press"
                                      << "" << asking;

        // Neither button of the quit window is default or cancel.
        QTest::newRow("quit on Yes, Return")
            << "quit" << 0 << int(Qt::Key_Return) << none << "press"
            << "" << asking;
        QTest::newRow("quit on Yes, keypad Enter")
            << "quit" << 0 << int(Qt::Key_Enter) << keypad << "press"
            << "" << asking;
        QTest::newRow("quit on No, Return") << "quit" << 1 << int(Qt::Key_Return) << none << "press"
                                            << "" << asking;
        QTest::newRow("quit on No, keypad Enter")
            << "quit" << 1 << int(Qt::Key_Enter) << keypad << "press"
            << "" << asking;
        QTest::newRow("quit on Yes, Escape")
            << "quit" << 0 << int(Qt::Key_Escape) << none << "press"
            << "" << asking;
        QTest::newRow("quit on Yes, Space") << "quit" << 0 << int(Qt::Key_Space) << none << "press"
                                            << "Command1" << QStringList();
        QTest::newRow("quit on No, Space") << "quit" << 1 << int(Qt::Key_Space) << none << "press"
                                           << "Command2" << asking;
        QTest::newRow("quit on Yes, Alt+N") << "quit" << 0 << int(Qt::Key_N) << alt << "press"
                                            << "Command2" << asking;
        QTest::newRow("quit on No, Alt+Y") << "quit" << 1 << int(Qt::Key_Y) << alt << "press"
                                           << "Command1" << QStringList();
        QTest::newRow("quit on No, Alt+Q is no access key")
            << "quit" << 1 << int(Qt::Key_Q) << alt << "press"
            << "" << asking;

        // OK is default and cancel: Enter and Escape click it wherever the focus is.
        QTest::newRow("About on OK, Return")
            << "about" << 0 << int(Qt::Key_Return) << none << "press"
            << "cmdOK" << game;
        QTest::newRow("About on System Info, Return")
            << "about" << 1 << int(Qt::Key_Return) << none << "press"
            << "cmdOK" << game;
        QTest::newRow("About on System Info, keypad Enter")
            << "about" << 1 << int(Qt::Key_Enter) << keypad << "press"
            << "cmdOK" << game;
        QTest::newRow("About on System Info, Escape")
            << "about" << 1 << int(Qt::Key_Escape) << none << "press"
            << "cmdOK" << game;
        QTest::newRow("About on OK, Space") << "about" << 0 << int(Qt::Key_Space) << none << "press"
                                            << "cmdOK" << game;
        QTest::newRow("About on System Info, Space")
            << "about" << 1 << int(Qt::Key_Space) << none << "press"
            << "cmdSysInfo" << about;
        QTest::newRow("About on OK, Alt+S") << "about" << 0 << int(Qt::Key_S) << alt << "press"
                                            << "cmdSysInfo" << about;

        // Chords with Alt or the logo key are no button keys.
        QTest::newRow("About on System Info, Alt+Return")
            << "about" << 1 << int(Qt::Key_Return) << alt << "press"
            << "" << about;
        QTest::newRow("About on System Info, logo+Space")
            << "about" << 1 << int(Qt::Key_Space) << int(Qt::MetaModifier) << "press"
            << "" << about;

        // A key held down repeats; none of its repeats is a click, so a held key clicks once.
        QTest::newRow("About on System Info, Return held")
            << "about" << 1 << int(Qt::Key_Return) << none << "repeat"
            << "" << about;
        QTest::newRow("About on OK, Escape held")
            << "about" << 0 << int(Qt::Key_Escape) << none << "repeat"
            << "" << about;
        QTest::newRow("About on System Info, Space held")
            << "about" << 1 << int(Qt::Key_Space) << none << "repeat"
            << "" << about;
        QTest::newRow("About on OK, Alt+S held")
            << "about" << 0 << int(Qt::Key_S) << alt << "repeat"
            << "" << about;
        QTest::newRow("quit on Yes, Alt+Y held") << "quit" << 0 << int(Qt::Key_Y) << alt << "repeat"
                                                 << "" << asking;
        QTest::newRow("About on System Info, Return held on X")
            << "about" << 1 << int(Qt::Key_Return) << none << "held"
            << "cmdOK" << game;
        QTest::newRow("About on OK, Escape held on X")
            << "about" << 0 << int(Qt::Key_Escape) << none << "held"
            << "cmdOK" << game;
        QTest::newRow("About on System Info, Space held on X")
            << "about" << 1 << int(Qt::Key_Space) << none << "held"
            << "cmdSysInfo" << about;
        QTest::newRow("About on OK, Alt+S held on X")
            << "about" << 0 << int(Qt::Key_S) << alt << "held"
            << "cmdSysInfo" << about;
        QTest::newRow("quit on Yes, Alt+N held on X")
            << "quit" << 0 << int(Qt::Key_N) << alt << "held"
            << "Command2" << asking;
        QTest::newRow("quit on No, Space as Tab is let go")
            << "quit" << 1 << int(Qt::Key_Space) << none << "rolled over"
            << "Command2" << asking;
        QTest::newRow("About on OK, Alt+S as Tab is let go")
            << "about" << 0 << int(Qt::Key_S) << alt << "rolled over"
            << "cmdSysInfo" << about;
    }

    void keys()
    {
        QFETCH(QString, window);
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, how);
        QFETCH(QString, clicked);
        QFETCH(QStringList, windows);

        toolkit::Form* form = fixture->game();
        QVERIFY(QTest::qWaitForWindowActive(form->widget()));
        // Widgets, watched: a click on OK destroys the About window.
        std::map<QString, QPointer<QPushButton>> buttons;
        const auto widgetOf = [](toolkit::CommandButton& button) {
            return QPointer(static_cast<QPushButton*>(button.widget()));
        };
        if (window == "quit") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            form = fixture->quit();
            QVERIFY(form);
            buttons = { { "Command1", widgetOf(fixture->quit()->Command1) },
                { "Command2", widgetOf(fixture->quit()->Command2) } };
        } else if (window == "about") {
            QTest::mouseClick(fixture->game()->Label5.widget(), Qt::LeftButton);
            form = fixture->about();
            QVERIFY(form);
            buttons = { { "cmdOK", widgetOf(fixture->about()->cmdOK) },
                { "cmdSysInfo", widgetOf(fixture->about()->cmdSysInfo) } };
        }
        QVERIFY(QTest::qWaitForWindowActive(form->widget()));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->window(), form->widget());

        std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
        for (const auto& [name, button] : buttons)
            clicks[name] = std::make_unique<QSignalSpy>(button.data(), &QPushButton::clicked);

        const auto mods = Qt::KeyboardModifiers::fromInt(modifiers);
        const char ascii = QTest::keyToAscii(static_cast<Qt::Key>(key));
        const QString text = ascii ? QString(QChar(ascii)) : QString();
        if (how == "repeat") {
            // What Qt marks as repeats of a held key: presses and releases after the first press.
            for (int i = 0; i < 3; ++i) {
                QTest::simulateEvent(focused, true, key, mods, text, true);
                QTest::simulateEvent(focused, false, key, mods, text, true);
            }
        } else if (how == "held") {
            holdAsX(focused, key, mods, text);
        } else if (how == "rolled over") {
            pressAfterAnotherRelease(focused, key, mods, text);
        } else {
            QTest::keyClick(focused, static_cast<Qt::Key>(key), mods);
        }

        // An access key holds its button down for a moment before the click.
        if (!clicked.isEmpty())
            QTRY_COMPARE(clicks.at(clicked)->count(), 1);
        for (const auto& [name, button] : buttons) {
            QCOMPARE(clicks.at(name)->count(), name == clicked ? 1 : 0);
            if (name != clicked && button)
                QVERIFY2(!button->isDown(), qPrintable(name + " is held down for a click"));
        }
        GameFixture::settle();
        QCOMPARE(shownWindows(), windows);
        QCOMPARE(fixture->messages.size(), clicked == "cmdSysInfo" ? 1u : 0u);
    }

    // Two presses are two clicks, even from a source that gives its key events no time.
    void keyPressedTwiceClicksTwice()
    {
        QVERIFY(QTest::qWaitForWindowActive(fixture->game()->widget()));
        QTest::mouseClick(fixture->game()->Label5.widget(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(fixture->about()->widget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), fixture->about()->cmdSysInfo.widget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(fixture->messages.size(), 2u);
    }
};

QTEST_MAIN(TestButtonKeys)
#include "tst_button_keys.moc"
