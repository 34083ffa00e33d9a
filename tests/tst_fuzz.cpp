/*
 * Plays the game with seeded random events and stops at the first broken rule, reporting it with
 * the latest events. Fuzzer::run() draws an event, skips it if the windows now open do not allow
 * it, lets apply() carry it out with its own checks, and then tests the rules that hold after any
 * event. When the program ends, a new one is started and play goes on. The fixture holds the
 * running program, while paused records whether the game should be held, so the two must change
 * together. TestFuzz supplies seeds and event counts, and afterwards requires that shots, banners
 * and closed game windows all occurred.
 */
#include "designed.h"
#include "fixture.h"

#include "tests/registry_seeding.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/wait.h>
#endif

// Random play: every event a player can cause, in seeded random order, with the game's
// invariants checked after each one. A short run is part of the suite; a long one runs on demand:
//
//     TAVREL_FUZZ_EVENTS=1000000 TAVREL_FUZZ_SEED=7 tests/tst_fuzz
//
// (without a seed, one is drawn and printed).

namespace {

// Messages are compared whole with these two texts, so the missing space after the comma and the
// space at the end both count.
const std::string GameOver = "Game over,New 3LIFES ";
const std::string Unavailable = "System Information Is Unavailable At This Time";

// Several events reach one outcome by different routes, such as calling the handler, clicking the
// widget, or pressing a key, so that the wiring of the widgets is tested along with the handlers.
enum class Event {
    KeyHandler,
    KeyTyped,
    Ticks,
    Banner,
    BannerMouse,
    Ok,
    OkButton,
    OkKey,
    AboutClose,
    SysInfoEmpty,
    SysInfoFilled,
    No,
    NoButton,
    Yes,
    YesButton,
    QuitClose,
    GameClose,
    Settle,
};

// Weights are relative and need not add up to any set total. Here they sum to 48.35, so KeyHandler
// is drawn about 22 / 48.35 = 45% of the time, before events that do not apply are dropped.
struct Choice {
    Event event;
    double weight;
};

// Keys and ticks dominate, as in play; the windows come and go often enough to meet every state
// of the program many times over in a long run.
constexpr Choice Choices[] = {
    { Event::KeyHandler, 22 },
    { Event::KeyTyped, 8 },
    { Event::Ticks, 5 },
    { Event::Banner, 1 },
    { Event::BannerMouse, 1 },
    { Event::Ok, 1 },
    { Event::OkButton, 1 },
    { Event::OkKey, 1 },
    { Event::AboutClose, 0.6 },
    { Event::SysInfoEmpty, 0.4 },
    { Event::SysInfoFilled, 0.3 },
    { Event::No, 1 },
    { Event::NoButton, 0.6 },
    { Event::Yes, 0.15 },
    { Event::YesButton, 0.1 },
    { Event::QuitClose, 0.8 },
    { Event::GameClose, 0.4 },
    { Event::Settle, 4 },
};

// Accepts "0", "10" and "-1"; refuses the empty text, "-0", "007" and "1e+06", so a counter that
// slips into another number format is caught.
bool isPlainInteger(const std::string& text)
{
    static const QRegularExpression plain(QStringLiteral("^(0|-?[1-9][0-9]*)$"));
    return plain.match(QString::fromStdString(text)).hasMatch();
}

QRect pixelsOf(const toolkit::Control& control)
{
    return designed::toPixels(control.Left(), control.Top(), control.Width(), control.Height());
}

// Clears the registry first, so the value written here is the one that System Info has to go by.
// The named program ends at once, which finish() relies on when it waits.
void fillRegistry()
{
    registry_seeding::clear();
    registry_seeding::setString(
        HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", "/bin/true");
}

class Fuzzer {
public:
    // All choices are drawn from this one generator, so the same seed repeats the same run with
    // the same build. An added or removed draw anywhere changes everything after it.
    explicit Fuzzer(std::uint32_t seed)
        : random(seed)
    {
        startProgram();
    }

    // Runs the given number of events; returns what went wrong, or nothing.
    std::string run(long events)
    {
        std::vector<double> weights;
        for (const Choice& choice : Choices)
            weights.push_back(choice.weight);
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        // A burst of ticks can carry count past the limit: at 9999 of 10000, a burst of 16 ends
        // the run at 10015.
        while (count < events) {
            // Now and then the player leaves the game to itself for a while, so that the enemies
            // get through and the game ends.
            if (idleUntil <= count && fixture->game() && !paused
                && std::uniform_int_distribution(0, 299)(random) == 0)
                idleUntil = count + std::uniform_int_distribution<long>(200, 2000)(random);
            // While idle, nine draws in ten are ticks and one is a settle. Neither closes a window
            // nor pauses the game, so an idle spell that began with a running game can go on to
            // its end.
            const Event event = idleUntil > count
                ? (std::uniform_int_distribution(0, 9)(random) ? Event::Ticks : Event::Settle)
                : Choices[pick(random)].event;
            // A refused event leaves count as it is and a new one is drawn, so windows that are
            // closed cost the run no events.
            if (!applicable(event))
                continue;
            // The order matters: the invariants must see the program in its ended state before
            // restartProgram() replaces it, and a fault from either step must skip the restart so
            // that it is not overwritten.
            std::string fault = apply(event);
            if (fault.empty())
                fault = checkInvariants();
            // "Yes", or the last window closed: the player starts the game again.
            if (fault.empty() && fixture->application().ended())
                fault = restartProgram();
            if (!fault.empty())
                return fault + "\n" + history();
            reapStarted();
        }
        return finish();
    }

    // Maps the first word of each noted event to how often it happened, with extra entries for
    // "program", "shot" and "game-over".
    std::map<std::string, long> tally;

private:
    // Events are counted one by one: a burst of ticks is as many events as it has ticks.
    void note(const std::string& what, long events = 1)
    {
        // Called before the event is carried out, so the event that fails is the last line of the
        // history. The tally key ends at the first space: "ticks 1121" adds four to count but one
        // to "ticks".
        count += events;
        ++tally[what.substr(0, what.find(' '))];
        recent.push_back(std::to_string(count) + ": " + what);
        if (recent.size() > 24)
            recent.pop_front();
    }

    std::string history() const
    {
        std::string text = "last events:";
        for (const std::string& line : recent)
            text += "\n  " + line;
        return text;
    }

    // A new program starts with its timers running, so paused has to be cleared here or
    // checkInvariants() would expect a held game.
    void startProgram()
    {
        fixture.emplace();
        paused = false;
        ++tally["program"];
    }

    // The old program is destroyed and the event loop turned before the new one starts; otherwise
    // windows left from the old one could be counted among those of the new.
    std::string restartProgram()
    {
        fixture.reset();
        GameFixture::settle();
        startProgram();
        return checkDesignedStart();
    }

    // Guards the pointers that apply() uses without checking: each event is allowed only while the
    // window it acts on exists. Keys and the banner stay allowed while the game is held.
    bool applicable(Event event) const
    {
        Form1* game = fixture->game();
        switch (event) {
        case Event::KeyHandler:
        case Event::KeyTyped:
        case Event::Banner:
        case Event::BannerMouse:
        case Event::GameClose:
            return game;
        case Event::Ticks:
            // Held timers deliver nothing, as on screen.
            return game && !paused;
        case Event::Ok:
        case Event::OkButton:
        case Event::OkKey:
        case Event::AboutClose:
        case Event::SysInfoEmpty:
        case Event::SysInfoFilled:
            return fixture->about();
        case Event::No:
        case Event::NoButton:
        case Event::Yes:
        case Event::YesButton:
        case Event::QuitClose:
            return fixture->quit();
        case Event::Settle:
            return true;
        }
        return false;
    }

    // Each index is equally likely, so a value listed several times is drawn that much more often.
    template <class T, std::size_t N> T oneOf(const T (&values)[N])
    {
        return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
    }

    // Nine draws in ten come from the first table, where Escape is one entry in 16, so about 5.6%
    // of these keys are Escape. The second table holds keys outside the game's usual ones,
    // including zero, negative codes and both ends of the 16-bit range.
    std::int16_t someKey()
    {
        // Escape is rarer than the others, or the quit window would seldom be closed.
        static constexpr std::int16_t played[]
            = { '8', '2', '4', '6', '5', '8', '2', '4', '6', '5', '8', '2', '4', '6', '5', 27 };
        static constexpr std::int16_t others[] = { '0', '1', '3', '7', '9', 'a', 'Z', ' ', 13, 8,
            '+', 0, -1, 127, 255, 1000, INT16_MAX, INT16_MIN };
        return std::uniform_int_distribution(0, 9)(random) ? oneOf(played) : oneOf(others);
    }

    Qt::Key someTypedKey()
    {
        static constexpr Qt::Key keys[] = { Qt::Key_8, Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_5,
            Qt::Key_8, Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_5, Qt::Key_Escape, Qt::Key_A,
            Qt::Key_0, Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab };
        return oneOf(keys);
    }

    // Where the player's keys go: the window's focused control, else the window.
    static QWidget* keyTarget(toolkit::Form& form)
    {
        QWidget* window = form.widget();
        return window->focusWidget() ? window->focusWidget() : window;
    }

    bool coin() { return std::uniform_int_distribution(0, 1)(random); }

    // Carries out one event and returns a fault text, or an empty string if the event did what it
    // should. The game pointer may be null here for the About and quit events, which must not
    // dereference it.
    std::string apply(Event event)
    {
        Form1* game = fixture->game();
        const std::size_t messagesBefore = fixture->messages.size();
        switch (event) {
        case Event::KeyHandler: {
            std::int16_t key = someKey();
            // Keeps the code as it was drawn, so afterKey() judges by the key that was sent even
            // if the handler changes its argument.
            const std::int16_t code = key;
            note("key " + std::to_string(key));
            game->Form_KeyPress(key);
            return afterKey(code);
        }
        case Event::KeyTyped: {
            const Qt::Key key = someTypedKey();
            // The coin is tossed only for digits, since the keypad modifier is meant for them. A
            // keypad digit must act like the one in the main row, so both go through the same
            // checks.
            const bool keypad = key >= Qt::Key_0 && key <= Qt::Key_9 && coin();
            note("typed " + QKeySequence(key).toString().toStdString() + (keypad ? " keypad" : ""));
            QTest::keyClick(keyTarget(*game), key, keypad ? Qt::KeypadModifier : Qt::NoModifier);
            // afterKey() works with character codes, not Qt key values: Key_5 becomes '5' and
            // Escape becomes 27.
            return afterKey(key == Qt::Key_Escape ? 27 : QTest::keyToAscii(key));
        }
        case Event::Ticks: {
            // The whole sequence is drawn before any tick is played, so the history shows it even
            // if the first tick fails. "112" means two calls of Timer1_Timer() and then one of
            // Timer2_Timer().
            std::string order(std::uniform_int_distribution<std::size_t>(1, 16)(random), '1');
            for (char& timer : order)
                timer = coin() ? '1' : '2';
            note("ticks " + order, static_cast<long>(order.size()));
            for (const char timer : order) {
                if (timer == '1')
                    game->Timer1_Timer();
                else
                    game->Timer2_Timer();
                // A new message means that the game ended on this tick. The counters must already
                // be back at 3 and 0, and the rest of the burst is dropped, though note() has
                // counted it.
                if (fixture->messages.size() != messagesBefore) {
                    ++tally["game-over"];
                    if (fixture->messages.back() != GameOver)
                        return "a tick said \"" + fixture->messages.back() + "\"";
                    if (game->Label3.Caption() != "3" || game->Label2.Caption() != "0")
                        return "the counters did not restart after game over";
                    return {};
                }
            }
            return {};
        }
        case Event::Banner:
        case Event::BannerMouse:
            if (event == Event::Banner) {
                note("banner");
                game->Label5_Click();
            } else {
                note("banner-mouse");
                QTest::mouseClick(game->Label5.widget(), Qt::LeftButton);
            }
            // From here on checkInvariants() expects both timers to be stopped with interval 0.
            // The banner may also be clicked when the game is already held, which changes nothing
            // here.
            paused = true;
            if (!fixture->about())
                return "the banner opened no About window";
            return {};
        case Event::Ok:
        case Event::OkButton:
        case Event::OkKey: {
            frmAbout* about = fixture->about();
            if (event == Event::Ok) {
                note("ok");
                about->cmdOK_Click();
            } else if (event == Event::OkButton) {
                note("ok-button");
                about->cmdOK.click();
            } else {
                // OK is both the default and the cancel button.
                const bool enter = coin();
                note(enter ? "ok-key Return" : "ok-key Escape");
                QTest::keyClick(keyTarget(*about), enter ? Qt::Key_Return : Qt::Key_Escape);
            }
            // OK lets the game go on, but there may be no game: the About window can outlast it.
            // In that case paused keeps its value until a new game window clears it.
            if (fixture->game())
                paused = false;
            if (fixture->about())
                return "OK left the About window open";
            return {};
        }
        case Event::AboutClose:
            // Unlike OK, the close box does not release the game, so paused stays as it is and the
            // invariants go on expecting stopped timers until the banner and OK are used or a new
            // game starts.
            note("about-close");
            fixture->about()->widget()->close();
            if (fixture->about())
                return "the close box left the About window open";
            return {};
        case Event::SysInfoEmpty:
        case Event::SysInfoFilled: {
            const bool filled = event == Event::SysInfoFilled;
            note(filled ? "sysinfo-filled" : "sysinfo-empty");
            if (filled)
                fillRegistry();
            else
                registry_seeding::clear();
            if (coin())
                fixture->about()->cmdSysInfo_Click();
            else
                fixture->about()->cmdSysInfo.click();
            // Counts the messages of this event alone. A filled registry must give none, since a
            // program is started instead; an empty one must give exactly one.
            const std::size_t said = fixture->messages.size() - messagesBefore;
            if (filled) {
                // Each filled event is expected to start one process; finish() waits until that
                // many have been collected.
                ++started;
                if (said != 0)
                    return "System Info said \"" + fixture->messages.back()
                        + "\" though the registry names a program";
            } else if (said != 1 || fixture->messages.back() != Unavailable) {
                return "System Info against an empty registry did not say it is unavailable";
            }
            if (!fixture->about())
                return "System Info closed the About window";
            return {};
        }
        case Event::No:
        case Event::NoButton: {
            // Must be noted before the click, because "No" opens a new game window when there is
            // none and the two cases are checked differently.
            const bool hadGame = game;
            if (event == Event::No) {
                note("no");
                fixture->quit()->Command2_Click();
            } else {
                note("no-button");
                fixture->quit()->Command2.click();
            }
            if (!fixture->game())
                return "\"No\" did not show the game window";
            // "No" brings back the game but leaves the quit window open, so the quit events still
            // apply after it.
            if (!fixture->quit())
                return "\"No\" closed the quit window";
            // A game window opened by "No" is a new one: it starts unpaused and in its designed
            // state. A game that was already there keeps both its state and its pause.
            if (!hadGame) {
                paused = false;
                return checkDesignedStart();
            }
            return {};
        }
        case Event::Yes:
        case Event::YesButton:
            if (event == Event::Yes) {
                note("yes");
                fixture->quit()->Command1_Click();
            } else {
                note("yes-button");
                fixture->quit()->Command1.click();
            }
            if (!fixture->application().ended())
                return "\"Yes\" did not end the program";
            return {};
        case Event::QuitClose:
            note("quit-close");
            // If this was the last window, the program ends with it; checkWindows() confirms that
            // and run() then starts a new program.
            fixture->quit()->widget()->close();
            if (fixture->quit())
                return "the close box left the quit window open";
            return {};
        case Event::GameClose:
            note("game-close");
            game->widget()->close();
            if (fixture->game())
                return "the close box left the game window open";
            // Closing the game leads to the quit window, so the program goes on without a game
            // until that window is answered or closed.
            if (!fixture->quit())
                return "closing the game window did not ask whether to quit";
            return {};
        case Event::Settle:
            // Settling adds no events to count, so its history line carries the same number as the
            // event before it.
            note("settle", 0);
            GameFixture::settle();
            // Widgets are compared with their controls just here, because between two turns of the
            // event loop they may lag behind.
            return checkWidgets();
        }
        return {};
    }

    // Checks what a key must have done by the time its handler returns; codes other than Escape
    // and '5' pass without a check here.
    std::string afterKey(int code)
    {
        Form1* game = fixture->game();
        if (code == 27 && !fixture->quit())
            return "Escape did not show the quit window";
        if (code == '5') {
            if (game->Shape1.Left() != game->Image1.Left() + designed::ShotEnd
                || game->Shape1.Top() != game->Image1.Top())
                return "the shot did not end at its last place, in the ship's row";
            // The shot runs its whole course inside the key handler. The cursors therefore stand
            // one past the last enemy of each kind, with two Image3 and four Image2.
            if (game->moveIndex3 != 2 || game->moveIndex2 != 4)
                return "the shot did not leave the cursors at 2 and 4";
            ++tally["shot"];
        }
        return {};
    }

    std::string checkDesignedStart() const
    {
        Form1* game = fixture->game();
        if (!game)
            return "no game window at start";
        if (game->Image1.Left() != 1800 || game->Image1.Top() != 1800
            || game->Label2.Caption() != "0" || game->Label3.Caption() != "3"
            || game->moveIndex2 != 0 || game->moveIndex3 != 0 || game->spawnIndex2 != 0
            || game->spawnIndex3 != 0 || game->Timer1.Interval() != 1
            || game->Timer2.Interval() != 1)
            return "a new game window did not start as designed";
        return {};
    }

    // At most one window of each kind on screen, each one a window the program has, and the
    // program ended exactly when none is left.
    std::string checkWindows()
    {
        const toolkit::Application& app = fixture->application();
        const std::vector<toolkit::Form*> open = app.openForms();
        std::map<QString, int> shown;
        std::size_t shownForms = 0;
        // Goes by what Qt shows, not by what the program believes, so that a window left behind by
        // a closed form is found.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            if (++shown[window->windowTitle()] > 1)
                return "two windows titled \"" + window->windowTitle().toStdString() + "\"";
            if (std::find_if(open.begin(), open.end(),
                    [window](toolkit::Form* form) { return form->widget() == window; })
                == open.end())
                return "a window on screen that the program does not have: "
                    + window->windowTitle().toStdString();
            ++shownForms;
        }
        // Both directions are wrong: ended with a window showing, or still going with none.
        if (app.ended() != (shownForms == 0))
            return app.ended() ? "the program ended with a window on screen"
                               : "no window is left but the program goes on";
        // Each window shown was found among the open forms and no title occurred twice, so equal
        // numbers mean that every open form is on screen.
        if (!app.ended() && shownForms != open.size())
            return "a window of the program is not on screen";
        return {};
    }

    std::string checkInvariants()
    {
        if (std::string fault = checkWindows(); !fault.empty())
            return fault;
        // The two lists run in parallel, one title for each message, and hold the messages since
        // this program started.
        for (std::size_t i = 0; i < fixture->messages.size(); ++i) {
            if (fixture->messageTitles[i] != "Tavrel"
                || (fixture->messages[i] != GameOver && fixture->messages[i] != Unavailable))
                return "an unexpected message: \"" + fixture->messages[i] + "\"";
        }
        Form1* game = fixture->game();
        if (!game)
            return {};
        // After the end the timers must have stopped. The remaining checks describe a game in play
        // and are skipped.
        if (fixture->application().ended()) {
            if (game->Timer1.isRunning() || game->Timer2.isRunning())
                return "the game's timers run on after the program ended";
            return {};
        }
        // A cursor may equal the number of enemies, one past the last index: 2 for the two Image3
        // and 4 for the four Image2.
        if (game->moveIndex3 < 0 || game->moveIndex3 > 2 || game->spawnIndex3 < 0
            || game->spawnIndex3 > 2)
            return "an Image3 cursor outside 0..2";
        if (game->moveIndex2 < 0 || game->moveIndex2 > 4 || game->spawnIndex2 < 0
            || game->spawnIndex2 > 4)
            return "an Image2 cursor outside 0..4";
        for (std::int16_t i = 0; i < 4; ++i) {
            const auto& enemy = game->Image2(i);
            // Enemies keep their designed row and move sideways in whole steps. For a negative
            // position fmod() can give -0, which equals 0, so places left of the edge pass as
            // well.
            if (enemy.Top() != designed::Image2Start[i].top
                || std::fmod(enemy.Left(), float(designed::EnemyStep)) != 0)
                return "Image2(" + std::to_string(i) + ") off its row or its steps";
        }
        for (std::int16_t i = 0; i < 2; ++i) {
            const auto& enemy = game->Image3(i);
            if (enemy.Top() != designed::Image3Start[i].top
                || std::fmod(enemy.Left(), float(designed::EnemyStep)) != 0)
                return "Image3(" + std::to_string(i) + ") off its row or its steps";
        }
        // The ship moves by 100 and creeps back by 110 from 1800: always on whole tens.
        if (std::fmod(game->Image1.Left(), 10.f) != 0 || std::fmod(game->Image1.Top(), 10.f) != 0)
            return "the ship off its tens";
        // A shot is shown and hidden again within one key event, so it must be hidden whenever the
        // checks run.
        if (game->Shape1.Visible())
            return "the shot visible between events";
        // Has to come before the range check: stoi() throws on text without a number, and front()
        // needs text that is not empty.
        if (!isPlainInteger(game->Label2.Caption()) || !isPlainInteger(game->Label3.Caption()))
            return "a counter that is not plain integer text: \"" + game->Label2.Caption()
                + "\", \"" + game->Label3.Caption() + "\"";
        // One contact at most per tick, and -1 restarts the counters in that same tick.
        const int lives = std::stoi(game->Label3.Caption());
        if (lives < 0 || lives > 3 || game->Label2.Caption().front() == '-')
            return "the counters out of range: score " + game->Label2.Caption() + ", lives "
                + game->Label3.Caption();
        // A held game has interval 0 and stopped timers, a running one interval 1 and running
        // timers. isRunning() == paused is therefore the faulty case both ways.
        const int interval = paused ? 0 : 1;
        if (game->Timer1.Interval() != interval || game->Timer2.Interval() != interval
            || game->Timer1.isRunning() == paused || game->Timer2.isRunning() == paused)
            return paused ? "the game runs while the About window holds it"
                          : "the game is held with nothing holding it";
        return {};
    }

    // Once the event loop has turned, every widget shows what its control holds, and closed
    // windows are gone.
    std::string checkWidgets()
    {
        const toolkit::Application& app = fixture->application();
        if (app.ended())
            return {};
        std::size_t windows = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const QString title = window->windowTitle();
            // Adds one for each window with a title of the program. Hidden windows count too, so a
            // form that was closed but not deleted makes the number too high.
            windows += title == "game" || title == "Quit" || title == "About Tavrel";
        }
        if (windows != app.openForms().size())
            return "closed windows still exist after the event loop turned";
        Form1* game = fixture->game();
        if (!game)
            return {};
        std::vector<const toolkit::Control*> controls
            = { &game->Image1, &game->Shape1, &game->Label2, &game->Label3 };
        for (std::int16_t i = 0; i < 4; ++i)
            controls.push_back(&game->Image2(i));
        for (std::int16_t i = 0; i < 2; ++i)
            controls.push_back(&game->Image3(i));
        for (const toolkit::Control* control : controls) {
            if (control->widget()->geometry() != pixelsOf(*control))
                return control->Name() + "'s widget is not at its nearest pixel";
            // isVisibleTo() asks whether the widget would show if the game window did, so the
            // result does not depend on the state of the window itself.
            if (control->widget()->isVisibleTo(game->widget()) != control->Visible())
                return control->Name() + "'s widget does not show its visibility";
        }
        for (const toolkit::Label* label : { &game->Label2, &game->Label3 }) {
            if (static_cast<QLabel*>(label->widget())->text().toStdString() != label->Caption())
                return label->Name() + "'s widget does not show its caption";
        }
        return {};
    }

    // Programs that System Info started come to this process once their starter has left.
    void reapStarted()
    {
#ifdef __linux__
        // WNOHANG keeps play from stalling: the call gives 0 while children still run and -1 when
        // there are none, and either ends the loop.
        while (::waitpid(-1, nullptr, WNOHANG) > 0)
            ++reaped;
#endif
    }

    std::string finish()
    {
        fixture.reset();
        GameFixture::settle();
#ifdef __linux__
        // Each started program ends at once; waiting for them waits on no clock.
        while (reaped < started) {
            // Blocks until a child ends. An interrupted wait is tried again; any other failure
            // means that no child is left while some are still owed, for example 2 collected of 3
            // started.
            if (::waitpid(-1, nullptr, 0) < 0) {
                if (errno == EINTR)
                    continue;
                return "System Info started " + std::to_string(reaped) + " programs, not "
                    + std::to_string(started);
            }
            ++reaped;
        }
#endif
        return {};
    }

    std::mt19937 random;
    std::optional<GameFixture> fixture;
    std::deque<std::string> recent;
    long count = 0;
    long started = 0;
    long reaped = 0;
    // Whether the About window should be holding the game; this is the expectation that the timers
    // are checked against, not a value read from the program.
    bool paused = false;
    // The value of count at which the idle spell ends; a value not above count means that no spell
    // is on.
    long idleUntil = 0;
};

} // namespace

// Holds the handler that was in place before quietRaise(), which passes on everything it does not
// drop. It is null until initTestCase() sets it.
QtMessageHandler testLogHandler = nullptr;

// The offscreen platform warns at every window brought forward; a long run would drown the log.
void quietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("does not support raise()")))
        testLogHandler(type, context, message);
}

class TestFuzz : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testLogHandler = qInstallMessageHandler(quietRaise);
#ifdef __linux__
        // Programs started by System Info are adopted here, to be counted and reaped.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
#endif
    }

    void cleanupTestCase()
    {
        // The events have emptied and refilled the registry, so its defaults are put back along
        // with the log handler.
        registry_seeding::restoreDefaults();
        qInstallMessageHandler(testLogHandler);
    }

    void randomPlay_data()
    {
        QTest::addColumn<std::uint32_t>("seed");
        QTest::addColumn<long>("events");
        // With an event count in the environment there is one row, with the given or a drawn seed;
        // without it, four fixed seeds of 10000 events each keep the usual run repeatable. The
        // seed is read in base 0, so 0x1F means 31.
        const QByteArray wanted = qgetenv("TAVREL_FUZZ_EVENTS");
        if (!wanted.isEmpty()) {
            const QByteArray given = qgetenv("TAVREL_FUZZ_SEED");
            const std::uint32_t seed
                = given.isEmpty() ? std::random_device {}() : given.toUInt(nullptr, 0);
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed)))
                << seed << wanted.toLong();
            return;
        }
        for (std::uint32_t seed : { 1u, 2u, 3u, 4u })
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 10000L;
    }

    void randomPlay()
    {
        QFETCH(std::uint32_t, seed);
        QFETCH(long, events);
        Fuzzer fuzzer(seed);
        const std::string fault = fuzzer.run(events);
        QVERIFY2(fault.empty(),
            qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromStdString(fault))));
        QString counts;
        // The map is sorted by name, so the counts of two runs line up. They are printed before
        // the checks below, whose [] would add a zero entry for a name that did not occur.
        for (const auto& [what, times] : fuzzer.tally)
            counts += QStringLiteral(" %1=%2").arg(QString::fromStdString(what)).arg(times);
        qInfo("seed %u, %ld events:%s", seed, events, qPrintable(counts));
        // A run that never met the program's main turns would prove little.
        QVERIFY(fuzzer.tally["shot"] > 0);
        // Either route to the banner will do, so their counts are added together.
        QVERIFY(fuzzer.tally["banner"] + fuzzer.tally["banner-mouse"] > 0);
        QVERIFY(fuzzer.tally["game-close"] > 0);
    }
};

QTEST_MAIN(TestFuzz)
#include "tst_fuzz.moc"
