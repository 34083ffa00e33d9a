#include "fixture.h"

#include "game/counter_label.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(QAccessible::Role)

// What the windows tell a screen reader through Qt's accessibility interfaces: kinds, names,
// states and actions, all from the designed values.
class TestAccessibility : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;

    toolkit::Form* form(const QString& name)
    {
        if (name == "Form1")
            return fixture->game();
        return &fixture->application().show(name.toStdString());
    }

    // A window by its designed name, or one of its controls by "window.control".
    QAccessibleInterface* accessible(const QString& path)
    {
        const QStringList parts = path.split('.');
        QWidget* widget = form(parts[0])->widget();
        if (parts.size() > 1)
            widget = widget->findChild<QWidget*>(parts[1], Qt::FindDirectChildrenOnly);
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    static QString pressAction() { return QAccessibleActionInterface::pressAction(); }

private slots:
    void init() { fixture.emplace(); }
    void cleanup() { fixture.reset(); }

    void kindsAndNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");

        QTest::newRow("game window") << "Form1" << QAccessible::Window << "game";
        QTest::newRow("quit window, a question") << "Form2" << QAccessible::Dialog << "Quit";
        QTest::newRow("About window, a dialog frame")
            << "frmAbout" << QAccessible::Dialog << "About Tavrel";
        QTest::newRow("ship") << "Form1.Image1" << QAccessible::Graphic << "your ship";
        QTest::newRow("enemy of an array")
            << "Form1.Image2(3)" << QAccessible::Graphic << "enemy worth 2 points";
        QTest::newRow("other enemy")
            << "Form1.Image3(1)" << QAccessible::Graphic << "enemy worth 1 point";
        QTest::newRow("shot") << "Form1.Shape1" << QAccessible::Graphic << "shot";
        QTest::newRow("line") << "Form1.Line1" << QAccessible::Separator
                              << "lower edge of the field";
        QTest::newRow("caption") << "Form1.Label1" << QAccessible::StaticText << "Score =";
        QTest::newRow("score") << "Form1.Label2" << QAccessible::Notification << "score 0";
        QTest::newRow("lives") << "Form1.Label3" << QAccessible::Notification << "lives 3";
        QTest::newRow("focused control, with the counters")
            << "Form1.Picture1" << QAccessible::Graphic << "score 0, lives 3, lives icon";
        QTest::newRow("banner") << "Form1.Label5" << QAccessible::StaticText << "About";
        QTest::newRow("button without its &") << "Form2.Command1" << QAccessible::Button << "Yes";
        QTest::newRow("About title")
            << "frmAbout.lblTitle" << QAccessible::StaticText << "program Corvane Paint";
        QTest::newRow("About picture")
            << "frmAbout.Image1" << QAccessible::Graphic << "the author's pixel-art picture";
        QTest::newRow("button with an ellipsis")
            << "frmAbout.cmdSysInfo" << QAccessible::Button << "System Info...";
    }

    void kindsAndNames()
    {
        QFETCH(QString, path);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QAccessibleInterface* control = accessible(path);
        QVERIFY(control);
        QCOMPARE(control->role(), role);
        QCOMPARE(control->text(QAccessible::Name), name);
    }

    void descriptionsTellWhatControlsDo_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("said");

        QTest::newRow("the keys") << "Form1.Picture1"
                                  << "Keys: 8 up, 2 down, 4 left, 6 right, 5 fires, Escape quits";
        QTest::newRow("the banner") << "Form1.Label5"
                                    << "Opens the About window and pauses the game";
        QTest::newRow("a sprite has none") << "Form1.Image1"
                                           << "";
    }

    void descriptionsTellWhatControlsDo()
    {
        QFETCH(QString, path);
        QFETCH(QString, said);
        QCOMPARE(accessible(path)->text(QAccessible::Description), said);
    }

    void countersFollowTheGame()
    {
        Form1* game = fixture->game();
        addToCounter(game->Label2, 2);
        addToCounter(game->Label3, -4);
        game->syncWidgets();
        QCOMPARE(accessible("Form1.Label2")->text(QAccessible::Name), "score 2");
        QCOMPARE(accessible("Form1.Label3")->text(QAccessible::Name), "lives -1");
        QCOMPARE(
            accessible("Form1.Picture1")->text(QAccessible::Name), "score 2, lives -1, lives icon");
    }

    // The banner works without a mouse, yet the focus stays where the keys are read.
    void onlyThePictureBoxTakesTheFocus()
    {
        QAccessibleInterface* window = accessible("Form1");
        QStringList focusable;
        for (int i = 0; i < window->childCount(); ++i) {
            if (window->child(i)->state().focusable)
                focusable << window->child(i)->object()->objectName();
        }
        QCOMPARE(focusable, QStringList { "Picture1" });
    }

    void bannerPressOpensAboutAndPauses()
    {
        QAccessibleActionInterface* banner = accessible("Form1.Label5")->actionInterface();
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
        QTest::addColumn<QString>("path");
        QTest::newRow("caption") << "Form1.Label1";
        QTest::newRow("counter") << "Form1.Label3";
        QTest::newRow("About note") << "frmAbout.Label1";
    }

    void labelsWithoutHandlerOfferNoPress()
    {
        QFETCH(QString, path);
        QAccessibleActionInterface* label = accessible(path)->actionInterface();
        QVERIFY(!label || !label->actionNames().contains(pressAction()));
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("Yes: its access key")
            << "Form2.Command1" << false << QStringList { "Alt+Y" };
        QTest::newRow("OK: default and cancel")
            << "frmAbout.cmdOK" << true << QStringList { "Return", "Esc" };
        QTest::newRow("System Info: its access key")
            << "frmAbout.cmdSysInfo" << false << QStringList { "Alt+S" };
    }

    void buttons()
    {
        QFETCH(QString, path);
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
        QAccessibleInterface* no = accessible("Form2.Command2");
        QTRY_VERIFY(fixture->quit()->widget()->isActiveWindow());
        no->actionInterface()->doAction(pressAction());
        QTRY_VERIFY(fixture->game()->widget()->isActiveWindow());
        QVERIFY(!fixture->application().ended());
        accessible("Form2.Command1")->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        QVERIFY(fixture->application().ended());
    }

    void aboutOkPressResumesAndCloses()
    {
        accessible("Form1.Label5")->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        accessible("frmAbout.cmdOK")->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        GameFixture::settle();
        QVERIFY(!fixture->about());
        QCOMPARE(fixture->game()->Timer1.Interval(), 1);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
