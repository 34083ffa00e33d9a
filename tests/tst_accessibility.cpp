#include "fixture.h"

#include "game/counter_label.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <optional>

namespace {

enum class Window { Game, Quit, About };

// Where a row looks: a window, or a control of it.
struct At {
    Window window;
    QString control;
};

} // namespace

Q_DECLARE_METATYPE(QAccessible::Role)
Q_DECLARE_METATYPE(At)

// What the windows tell a screen reader through Qt's accessibility interfaces: kinds, names,
// states and actions, all from the designed values.
class TestAccessibility : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;

    toolkit::Form* form(Window window)
    {
        switch (window) {
        case Window::Game:
            return fixture->game();
        case Window::Quit:
            return &fixture->application().show<Form2>();
        case Window::About:
            return &fixture->application().show<frmAbout>();
        }
        return nullptr;
    }

    // A window, or one of its controls by its designed name.
    QAccessibleInterface* accessible(const At& at)
    {
        QWidget* widget = form(at.window)->widget();
        if (!at.control.isEmpty())
            widget = widget->findChild<QWidget*>(at.control, Qt::FindDirectChildrenOnly);
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    static QString pressAction() { return QAccessibleActionInterface::pressAction(); }

private slots:
    void init() { fixture.emplace(); }
    void cleanup() { fixture.reset(); }

    void kindsAndNames_data()
    {
        QTest::addColumn<At>("path");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");

        QTest::newRow("game window") << At { Window::Game } << QAccessible::Window << "game";
        QTest::newRow("quit window, a question")
            << At { Window::Quit } << QAccessible::Dialog << "Quit";
        QTest::newRow("About window, a dialog frame")
            << At { Window::About } << QAccessible::Dialog << "About Tavrel";
        QTest::newRow("ship") << At { Window::Game, "Image1" } << QAccessible::Graphic
                              << "your ship";
        QTest::newRow("enemy of an array")
            << At { Window::Game, "Image2(3)" } << QAccessible::Graphic << "enemy worth 2 points";
        QTest::newRow("other enemy")
            << At { Window::Game, "Image3(1)" } << QAccessible::Graphic << "enemy worth 1 point";
        QTest::newRow("shot") << At { Window::Game, "Shape1" } << QAccessible::Graphic << "shot";
        QTest::newRow("line") << At { Window::Game, "Line1" } << QAccessible::Separator
                              << "lower edge of the field";
        QTest::newRow("caption") << At { Window::Game, "Label1" } << QAccessible::StaticText
                                 << "Score =";
        QTest::newRow("score") << At { Window::Game, "Label2" } << QAccessible::Notification
                               << "score 0";
        QTest::newRow("lives") << At { Window::Game, "Label3" } << QAccessible::Notification
                               << "lives 3";
        QTest::newRow("focused control, with the counters") << At { Window::Game,
            "Picture1" } << QAccessible::Graphic << "score 0, lives 3, lives icon";
        QTest::newRow("banner") << At { Window::Game, "Label5" } << QAccessible::StaticText
                                << "About";
        QTest::newRow("button without its &")
            << At { Window::Quit, "Command1" } << QAccessible::Button << "Yes";
        QTest::newRow("About title") << At { Window::About, "lblTitle" } << QAccessible::StaticText
                                     << "program Corvane Paint";
        QTest::newRow("About picture") << At { Window::About, "Image1" } << QAccessible::Graphic
                                       << "the author's pixel-art picture";
        QTest::newRow("button with an ellipsis")
            << At { Window::About, "cmdSysInfo" } << QAccessible::Button << "System Info...";
    }

    void kindsAndNames()
    {
        QFETCH(At, path);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QAccessibleInterface* control = accessible(path);
        QVERIFY(control);
        QCOMPARE(control->role(), role);
        QCOMPARE(control->text(QAccessible::Name), name);
    }

    void descriptionsTellWhatControlsDo_data()
    {
        QTest::addColumn<At>("path");
        QTest::addColumn<QString>("said");

        QTest::newRow("the keys") << At { Window::Game, "Picture1" }
                                  << "Keys: 8 up, 2 down, 4 left, 6 right, 5 fires, Escape quits";
        QTest::newRow("the banner")
            << At { Window::Game, "Label5" } << "Opens the About window and pauses the game";
        QTest::newRow("a sprite has none") << At { Window::Game, "Image1" } << "";
    }

    void descriptionsTellWhatControlsDo()
    {
        QFETCH(At, path);
        QFETCH(QString, said);
        QCOMPARE(accessible(path)->text(QAccessible::Description), said);
    }

    void countersFollowTheGame()
    {
        Form1* game = fixture->game();
        addToCounter(game->Label2, 2);
        addToCounter(game->Label3, -4);
        game->syncWidgets();
        QCOMPARE(accessible(At { Window::Game, "Label2" })->text(QAccessible::Name), "score 2");
        QCOMPARE(accessible(At { Window::Game, "Label3" })->text(QAccessible::Name), "lives -1");
        QCOMPARE(accessible(At { Window::Game, "Picture1" })->text(QAccessible::Name),
            "score 2, lives -1, lives icon");
    }

    // The banner works without a mouse, yet the focus stays where the keys are read.
    void onlyThePictureBoxTakesTheFocus()
    {
        QAccessibleInterface* window = accessible(At { Window::Game });
        QStringList focusable;
        for (int i = 0; i < window->childCount(); ++i) {
            if (window->child(i)->state().focusable)
                focusable << window->child(i)->object()->objectName();
        }
        QCOMPARE(focusable, QStringList { "Picture1" });
    }

    void bannerPressOpensAboutAndPauses()
    {
        QAccessibleActionInterface* banner
            = accessible(At { Window::Game, "Label5" })->actionInterface();
        QVERIFY(banner);
        QVERIFY(banner->actionNames().contains(pressAction()));
        banner->doAction(pressAction());
        GameFixture::settle();
        QVERIFY(fixture->about());
        QCOMPARE(fixture->game()->Timer1.Interval(), 0);
        QCOMPARE(fixture->game()->Timer2.Interval(), 0);
    }

    void labelsWithoutHandlerOfferNoPress_data()
    {
        QTest::addColumn<At>("path");
        QTest::newRow("caption") << At { Window::Game, "Label1" };
        QTest::newRow("counter") << At { Window::Game, "Label3" };
        QTest::newRow("About note") << At { Window::About, "Label1" };
    }

    void labelsWithoutHandlerOfferNoPress()
    {
        QFETCH(At, path);
        QAccessibleActionInterface* label = accessible(path)->actionInterface();
        QVERIFY(!label || !label->actionNames().contains(pressAction()));
    }

    void buttons_data()
    {
        QTest::addColumn<At>("path");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("Yes: its access key")
            << At { Window::Quit, "Command1" } << false << QStringList { "Alt+Y" };
        QTest::newRow("OK: default and cancel")
            << At { Window::About, "cmdOK" } << true << QStringList { "Return", "Esc" };
        QTest::newRow("System Info: its access key")
            << At { Window::About, "cmdSysInfo" } << false << QStringList { "Alt+S" };
    }

    void buttons()
    {
        QFETCH(At, path);
        QFETCH(bool, isDefault);
        QFETCH(QStringList, keys);
        QAccessibleInterface* button = accessible(path);
        QCOMPARE(bool(button->state().defaultButton), isDefault);
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->keyBindingsForAction(pressAction()), keys);
    }

    void buttonPressDoesWhatAClickDoes()
    {
        QAccessibleInterface* no = accessible(At { Window::Quit, "Command2" });
        QTRY_VERIFY(fixture->quit()->widget()->isActiveWindow());
        no->actionInterface()->doAction(pressAction());
        QTRY_VERIFY(fixture->game()->widget()->isActiveWindow());
        QVERIFY(!fixture->application().ended());
        accessible(At { Window::Quit, "Command1" })->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        QVERIFY(fixture->application().ended());
    }

    void aboutOkPressResumesAndCloses()
    {
        accessible(At { Window::Game, "Label5" })->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        accessible(At { Window::About, "cmdOK" })->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        GameFixture::settle();
        QVERIFY(!fixture->about());
        QCOMPARE(fixture->game()->Timer1.Interval(), 1);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
