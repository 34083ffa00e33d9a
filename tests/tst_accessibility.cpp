/*
 * Reads the game, quit and About windows through QAccessible interfaces and compares the roles,
 * names, descriptions, relations, texts and actions found there with expected values. Most tests
 * are tables: a slot ending in _data fills the rows, and an At in a row is turned into an
 * interface by accessible(), which gets its window from form(). Qt Test runs init() and cleanup()
 * around each row, so a counter changed or a window opened by one row does not reach the next.
 * Tests that change the game must bring its widgets up to date, or let events settle, before they
 * read. The last test drops the fixture and runs an application of its own, with Named as its
 * window.
 */
#include "fixture.h"
#include "screen_reader.h"

#include "game/counter_label.h"

#include "toolkit/control_array.h"
#include "toolkit/dialog_texts_p.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace {

enum class Window { Game, Quit, About };

// Where a row looks: a window, or a control of it.
struct At {
    Window window;
    // Designed name, such as "Image2(3)" for a member of an array. Left empty, as in At {
    // Window::Game }, it means the window itself.
    QString control;
};

// Shared by the description table and keysStayReachable(), so both compare with the same wording.
const QString keys = "Keys: 8 up, 2 down, 4 left, 6 right, 5 fires, Escape asks whether to quit";

using Play = std::function<void(Form1&)>;

// A window whose spoken table names its controls, one of them perhaps misspelt.
class Named : public toolkit::Form {
public:
    // Static because show<Named>() passes no arguments: the test sets it first, and the
    // constructor reads it while building the table for the base class.
    static inline std::string entry;

    // The base class is initialised before the images, so the table is handed over when no control
    // exists yet; its entry can be matched with a control only after that.
    Named()
        : toolkit::Form({ .caption = "named", .spoken = { { .control = entry, .name = "x" } } })
        , Image1(*this, "Image1", 0, 0, ":/ship.xpm")
        , Image2(2, [this](toolkit::ControlArray<toolkit::Image>& array, std::int16_t index) {
            // Builds the member's name from its index, so index 1 becomes "Image2(1)". The array's
            // own name, "Image2", belongs to no single control.
            array.add(*this, "Image2(" + std::to_string(index) + ")", 0, 0, ":/ship.xpm");
        })
    {
    }

    toolkit::Image Image1;
    toolkit::ControlArray<toolkit::Image> Image2;
};

} // namespace

// QTest::addColumn and QFETCH carry values as metatypes, so the column types are declared here.
// The macro specialises a Qt template and has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QAccessible::Role)
Q_DECLARE_METATYPE(At)
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Play)
Q_DECLARE_METATYPE(std::string)

// What the windows tell a screen reader through Qt's accessibility interfaces: kinds, names,
// states and actions, all from the designed values.
class TestAccessibility : public QObject {
    Q_OBJECT

    std::optional<GameFixture> fixture;

    // Has side effects: the game is taken as the fixture already holds it, but asking for the quit
    // or About window shows it, which can move the activation away from the game.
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
        // Reached only by a value outside the enumeration. Without a default label in the switch,
        // a compiler can warn when a new Window has no case.
        return nullptr;
    }

    // A window, or one of its controls by its designed name.
    QAccessibleInterface* accessible(const At& at)
    {
        QWidget* widget = form(at.window)->widget();
        // Looks among the window's direct children only, by object name. A name that matches none
        // gives null, which the return below passes on instead of querying it.
        if (!at.control.isEmpty())
            widget = widget->findChild<QWidget*>(at.control, Qt::FindDirectChildrenOnly);
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    static QString pressAction() { return QAccessibleActionInterface::pressAction(); }

private slots:
    void init() { fixture.emplace(); }
    // Also runs after spokenEntriesNameControls(), which has emptied the optional already;
    // resetting it again does nothing.
    void cleanup() { fixture.reset(); }

    void kindsAndNames_data()
    {
        // The values of a row must follow the order and types of the columns. A plain string
        // literal is stored as a QString, which is why the name column has that type.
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
        // The role of a counter is asked of ScreenReader rather than written out, so this row and
        // the next follow whatever it gives. The names join what is counted with its starting
        // value, 0 and 3.
        QTest::newRow("score") << At { Window::Game, "Label2" } << ScreenReader::counterRole()
                               << "score 0";
        QTest::newRow("lives") << At { Window::Game, "Label3" } << ScreenReader::counterRole()
                               << "lives 3";
        // The help on the keys must not leak into this name; it is expected in the description of
        // the same control, in descriptionsTellWhatControlsDo_data().
        QTest::newRow("focused control, its name alone")
            << At { Window::Game, "Picture1" } << QAccessible::Graphic << "lives icon";
        QTest::newRow("banner") << At { Window::Game, "Label5" } << QAccessible::StaticText
                                << "About";
        QTest::newRow("button without its &")
            << At { Window::Quit, "Command1" } << QAccessible::Button << "Yes";
        QTest::newRow("About title, as shown")
            << At { Window::About, "lblTitle" } << QAccessible::StaticText << "Corvane Paint";
        QTest::newRow("About version, as shown")
            << At { Window::About, "lblVersion" } << QAccessible::StaticText << "Version 3";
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
        // Stops the row with a failure when the control is not found, before the pointer is used
        // below.
        QVERIFY(control);
        QCOMPARE(control->role(), role);
        QCOMPARE(control->text(QAccessible::Name), name);
    }

    // A text is named by what it shows, not a word more: a listener hears what is on the screen.
    // Only a counter is named for what it counts.
    void textsAreNamedAsShown_data()
    {
        QTest::addColumn<Window>("window");
        QTest::newRow("game") << Window::Game;
        QTest::newRow("quit") << Window::Quit;
        QTest::newRow("About") << Window::About;
    }

    void textsAreNamedAsShown()
    {
        QFETCH(Window, window);
        int texts = 0;
        const toolkit::Form& shown = *form(window);
        for (toolkit::Control* control : shown.formControls()) {
            const auto* label = dynamic_cast<toolkit::Label*>(control);
            const toolkit::Spoken* spoken = shown.spokenOf(*control);
            // Passes over whatever is no label, and counters: Label2 is named "score 0" while its
            // caption is the number alone, so the comparison below would fail. A label without a
            // spoken entry is still compared.
            if (!label || (spoken && spoken->counts))
                continue;
            ++texts;
            QCOMPARE(
                QAccessible::queryAccessibleInterface(label->widget())->text(QAccessible::Name),
                QString::fromStdString(label->Caption()));
        }
        // Without this, a window whose labels were all skipped would pass with nothing compared.
        QVERIFY(texts > 0);
    }

    void descriptionsTellWhatControlsDo_data()
    {
        QTest::addColumn<At>("path");
        QTest::addColumn<QString>("said");

        QTest::newRow("the keys, on the focused control")
            << At { Window::Game, "Picture1" } << keys;
        QTest::newRow("the banner")
            << At { Window::Game, "Label5" } << "Opens the About window and pauses the game";
        QTest::newRow("a sprite has none") << At { Window::Game, "Image1" } << "";
        QTest::newRow("the game window has none") << At { Window::Game } << "";
        // Where the screen reader of this Qt's release reads a dialog's description once.
        const bool described = toolkit::DialogTexts::asDescription();
        // One string with the texts parted by line breaks; its last two lines are the captions of
        // lblTitle and lblVersion. The button captions are not part of it. Where asDescription()
        // is false the description must be empty, not merely shorter.
        QTest::newRow("About: its texts, top to bottom")
            << At { Window::About }
            << (described ? "Thanks for playing! Every ship and enemy here was drawn by hand, one "
                            "pixel at a time.\nKeep to their row, fire first, and mind the ones "
                            "behind you.\nCorvane Paint\nVersion 3"
                          : "");
        QTest::newRow("quit: its question")
            << At { Window::Quit } << (described ? "Are you sure you want to quit?" : "");
    }

    void descriptionsTellWhatControlsDo()
    {
        QFETCH(At, path);
        QFETCH(QString, said);
        QCOMPARE(accessible(path)->text(QAccessible::Description), said);
    }

    // A dialog's labels are its description, and say so, so that a screen reader does not read
    // them once more as loose labels; where they are not its description they are loose. The
    // game window's labels label nothing.
    void dialogLabelsDescribeTheirDialog_data()
    {
        QTest::addColumn<At>("path");
        QTest::addColumn<bool>("describes");
        // Asked once for the three dialog labels, so their rows change together with the
        // description rows above. The button and the game's labels expect false either way.
        const bool described = toolkit::DialogTexts::asDescription();
        QTest::newRow("About title") << At { Window::About, "lblTitle" } << described;
        QTest::newRow("About note") << At { Window::About, "Label1" } << described;
        QTest::newRow("quit question") << At { Window::Quit, "Label1" } << described;
        QTest::newRow("About button") << At { Window::About, "cmdOK" } << false;
        QTest::newRow("game caption") << At { Window::Game, "Label1" } << false;
        QTest::newRow("game counter") << At { Window::Game, "Label2" } << false;
    }

    void dialogLabelsDescribeTheirDialog()
    {
        QFETCH(At, path);
        QFETCH(bool, describes);
        QAccessibleInterface* window = accessible(At { path.window });
        const auto related = accessible(path)->relations(QAccessible::Labelled);
        // Each relation pairs an interface with the kind of relation. The objects behind the
        // interfaces are compared, and one match is enough; an empty list gives false, as the
        // button and the game's labels expect.
        const bool labelsWindow = std::ranges::any_of(related, [window](const auto& relation) {
            return relation.first->object() == window->object();
        });
        QCOMPARE(labelsWindow, describes);
    }

    // The keys stay on the focused control for a listener to ask for again (Orca's Where Am I),
    // after the focus has been in another window and come back.
    void keysStayReachable()
    {
        QAccessibleInterface* icon = accessible(At { Window::Game, "Picture1" });
        // Activation comes from the window system some time after a window is shown, so it is
        // polled for here and after each change of window.
        QTRY_VERIFY(fixture->game()->widget()->isActiveWindow());
        QCOMPARE(icon->text(QAccessible::Description), keys);
        fixture->application().show<Form2>();
        QTRY_VERIFY(fixture->quit()->widget()->isActiveWindow());
        fixture->application().show<Form1>();
        QTRY_VERIFY(fixture->game()->widget()->isActiveWindow());
        // Reads the interface fetched at the start once more, as a client that kept hold of it
        // would.
        QCOMPARE(icon->text(QAccessible::Description), keys);
    }

    // Named for what they count, for their news; their text is the value alone, which a review
    // of the window reads beside the caption ("Score = 2", not "Score = score 2").
    void countersFollowTheGame()
    {
        Form1* game = fixture->game();
        addToCounter(game->Label2, 2);
        // Takes the lives from 3 to -1, so the minus sign has to come through in both the name and
        // the text.
        addToCounter(game->Label3, -4);
        // Brings the widgets up to the captions just changed; the interfaces below are read from
        // the widgets.
        game->syncWidgets();
        // The first element spells out std::tuple to fix the type of the list; the second is
        // converted to it.
        for (const auto& [control, name, value] :
            { std::tuple { "Label2", "score 2", "2" }, { "Label3", "lives -1", "-1" } }) {
            QAccessibleInterface* counter = accessible(At { Window::Game, control });
            QCOMPARE(counter->text(QAccessible::Name), name);
            QAccessibleTextInterface* text = counter->textInterface();
            QVERIFY2(text, control);
            // The end offset is exclusive, so the character count asks for the whole text: 0 to 2
            // for "-1".
            QCOMPARE(text->text(0, text->characterCount()), value);
            // A round trip in screen coordinates: the first character must lie within its control,
            // and the point at its centre must lead back to offset 0.
            const QRect first = text->characterRect(0);
            QVERIFY2(counter->rect().contains(first), qPrintable(QString(control)));
            QCOMPARE(text->offsetAtPoint(first.center()), 0);
        }
        QVERIFY2(!accessible(At { Window::Game, "Label1" })->textInterface(),
            "a caption is read by its name");
    }

    // A counter tells the screen reader each new value once, as it is shown, and of nothing else:
    // a screen reader says every piece of news it gets.
    void countersTellOnlyTheirChanges_data()
    {
        QTest::addColumn<Play>("play");
        QTest::addColumn<QStringList>("told");

        QTest::newRow("points scored") << Play([](Form1& game) { addToCounter(game.Label2, 2); })
                                       << QStringList { "Label2: score 2" };
        QTest::newRow("a life lost") << Play([](Form1& game) { addToCounter(game.Label3, -1); })
                                     << QStringList { "Label3: lives 2" };
        // The lives change first, yet Label2 is listed first, because the test sorts the news
        // before comparing. Expected lists must be written in sorted order.
        QTest::newRow("both, in one handler") << Play([](Form1& game) {
            addToCounter(game.Label3, -1);
            addToCounter(game.Label2, 1);
        }) << QStringList { "Label2: score 1", "Label3: lives 2" };
        // The score goes from 0 through 1 to 2, but the widgets are synchronised only after both
        // steps, so "score 1" must not be told.
        QTest::newRow("two changes before one redraw, one value shown") << Play([](Form1& game) {
            addToCounter(game.Label2, 1);
            addToCounter(game.Label2, 1);
        }) << QStringList { "Label2: score 2" };
        // Both counters get the text they already hold, 3 and 0, so setting a caption is not news
        // by itself.
        QTest::newRow("the same text again, as at a game over with no score") << Play(
            [](Form1& game) {
                game.Label3.setCaption("3");
                game.Label2.setCaption("0");
            }) << QStringList {};
        QTest::newRow("a counter moved and redrawn") << Play([](Form1& game) {
            game.Label2.setLeft(game.Label2.Left() + 15);
            game.Label3.setVisible(true);
        }) << QStringList {};
        QTest::newRow("a label that counts nothing")
            << Play([](Form1& game) { game.Label1.setCaption("Score :"); }) << QStringList {};
    }

    void countersTellOnlyTheirChanges()
    {
        QFETCH(Play, play);
        QFETCH(QStringList, told);
        Form1& game = *fixture->game();
        // Done before the reader exists, so that anything still pending from the start of the game
        // is not counted as news of the row's play.
        game.syncWidgets();
        const ScreenReader reader;
        play(game);
        game.syncWidgets();
        QStringList news = reader.counterNews();
        news.sort();
        QCOMPARE(news, told);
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
        // Comparing the list of names, not a count, shows in a failure which control became
        // focusable.
        QCOMPARE(focusable, QStringList { "Picture1" });
    }

    void bannerPressOpensAboutAndPauses()
    {
        QAccessibleActionInterface* banner
            = accessible(At { Window::Game, "Label5" })->actionInterface();
        QVERIFY(banner);
        QVERIFY(banner->actionNames().contains(pressAction()));
        // The banner can be pressed through the interface but has no key of its own, so the list
        // is empty, unlike the three fields a button gives.
        QCOMPARE(banner->keyBindingsForAction(pressAction()), QStringList {});
        banner->doAction(pressAction());
        GameFixture::settle();
        QVERIFY(fixture->about());
        // Both timers at interval 0 are the paused game; aboutOkPressResumesAndCloses() expects
        // Timer1 back at 1.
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
        // A label may have no action interface at all, or one that does not list a press; either
        // will do.
        QVERIFY(!label || !label->actionNames().contains(pressAction()));
    }

    // AT-SPI joins the fields with ";": the access key; the keys through menus; the window's
    // keys that press the button.
    void buttons_data()
    {
        QTest::addColumn<At>("path");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QStringList>("fields");

        QTest::newRow("Yes: its access key")
            << At { Window::Quit, "Command1" } << false << QStringList { "Alt+Y", "", "" };
        QTest::newRow("No: its access key")
            << At { Window::Quit, "Command2" } << false << QStringList { "Alt+N", "", "" };
        // Both keys share the third field, and the first is empty as this button has no access
        // key. It is the one row that expects the default state.
        QTest::newRow("OK: Enter as default, Escape as cancel")
            << At { Window::About, "cmdOK" } << true << QStringList { "", "", "Return, Esc" };
        QTest::newRow("System Info: its access key")
            << At { Window::About, "cmdSysInfo" } << false << QStringList { "Alt+S", "", "" };
    }

    void buttons()
    {
        QFETCH(At, path);
        QFETCH(bool, isDefault);
        QFETCH(QStringList, fields);
        QAccessibleInterface* button = accessible(path);
        // The state is a bit-field, which QCOMPARE cannot bind to or match with a bool, hence the
        // conversion.
        QCOMPARE(bool(button->state().defaultButton), isDefault);
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        // value(0) gives an empty string for an empty list, so a button without actions fails the
        // comparison instead of reading out of range.
        QCOMPARE(actions->actionNames().value(0), pressAction());
        QCOMPARE(actions->keyBindingsForAction(pressAction()), fields);
    }

    void buttonPressDoesWhatAClickDoes()
    {
        QAccessibleInterface* no = accessible(At { Window::Quit, "Command2" });
        // Waits until the quit window is active, so the check after the press cannot be met by the
        // game window still being active from before.
        QTRY_VERIFY(fixture->quit()->widget()->isActiveWindow());
        no->actionInterface()->doAction(pressAction());
        QTRY_VERIFY(fixture->game()->widget()->isActiveWindow());
        QVERIFY(!fixture->application().ended());
        // Looks the window up again, which shows it once more after No has returned to the game.
        // This time the press must end the application.
        accessible(At { Window::Quit, "Command1" })->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        QVERIFY(fixture->application().ended());
    }

    void aboutOkPressResumesAndCloses()
    {
        // Opens the window by the banner rather than through form(), because the banner's press is
        // what sets the timers to 0. Only then does an interval of 1 at the end prove that OK
        // resumed the game.
        accessible(At { Window::Game, "Label5" })->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        accessible(At { Window::About, "cmdOK" })->actionInterface()->doAction(pressAction());
        GameFixture::settle();
        GameFixture::settle();
        QVERIFY(!fixture->about());
        QCOMPARE(fixture->game()->Timer1.Interval(), 1);
    }

    // Every entry of a spoken table names a control or an array of the window; one that names
    // none stops the window from being made, rather than leave its control silently unnamed.
    void spokenEntriesNameControls_data()
    {
        // The rows wrap their literals in std::string, since a bare literal would be stored as a
        // QString and not fit this column.
        QTest::addColumn<std::string>("entry");
        QTest::addColumn<bool>("made");
        QTest::newRow("a control") << std::string("Image1") << true;
        QTest::newRow("an array") << std::string("Image2") << true;
        QTest::newRow("misspelt") << std::string("Imag1") << false;
        // Refused although a control bears this very name: an array is entered as a whole, under
        // "Image2".
        QTest::newRow("a member, not its array") << std::string("Image2(1)") << false;
        QTest::newRow("another case") << std::string("image1") << false;
    }

    void spokenEntriesNameControls()
    {
        QFETCH(std::string, entry);
        QFETCH(bool, made);
        fixture.reset();
        // Must come before show<Named>(), whose constructor call reads it.
        Named::entry = entry;
        toolkit::Application app("t", { toolkit::describe<Named>() });
        if (made) {
            Named& named = app.show<Named>();
            // An entry for the array must reach its members, so Image2(1) is named "x". With the
            // entry "Image1" the same member has to stay unnamed.
            QCOMPARE(QAccessible::queryAccessibleInterface(named.Image2(1).widget())
                         ->text(QAccessible::Name),
                entry == "Image2" ? "x" : "");
        } else {
            QVERIFY_THROWS_EXCEPTION(std::logic_error, app.show<Named>());
            // After the exception the application must not hold a half-made window either.
            QVERIFY(!app.find<Named>());
        }
    }
};

// Supplies main() and the application object. The include after it brings in the moc code, which a
// Q_OBJECT class defined in a source file needs there.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
