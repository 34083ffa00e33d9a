#!/usr/bin/python3
"""Reads the game as a screen reader does, over AT-SPI, and checks what a listener is told.

Run inside a D-Bus session of its own (dbus-run-session) on a display the caller has started:
    reader.py PROGRAM KEY-TOOL PATIENCE
where KEY-TOOL, the path of xdotool or wtype, types key names into the focused window, and
PATIENCE, in seconds, is the suites' one timeout: how long a wait for anything the game is asked
to do lasts before the run is stuck. Prints one line for each check; exits 0 when every check
holds.
"""

import ctypes
import os
import re
import subprocess
import sys
import tempfile
import time

import dbus
import pyatspi
from gi.repository import Atspi, GLib

KEYS = "Keys: 8 up, 2 down, 4 left, 6 right, 5 fires, Escape asks whether to quit"
NOTE = ("Thanks for playing! Every ship and enemy here was drawn by hand, one pixel at a time.\n"
        "Keep to their row, fire first, and mind the ones behind you.")
PR_SET_PDEATHSIG, SIGKILL = 1, 9
# A push button's role as AT-SPI names it: "push button" up to at-spi2-core 2.46 (Debian 12),
# "button" in 2.56 (Debian 13).
PUSH_BUTTON = Atspi.role_get_name(Atspi.Role.PUSH_BUTTON)


def die_with_parent():
    """A reader or a game outliving a killed suite would keep its bus, or a game, running."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, SIGKILL)


class Failed(Exception):
    pass


class Reader:
    def __init__(self, key_tool, patience):
        self.key_tool = key_tool
        self.patience = patience
        self.events = []
        self.counters = None  # how the counters tell their news, once the game is found
        # What each shown control was called as it showed: its name now may be another.
        self.shown = []
        self.game = None
        pyatspi.Registry.registerEventListener(
            self.heard,
            "object:state-changed:focused",
            "object:property-change:accessible-name",
            "object:state-changed:showing",
            "object:announcement",
            "window:activate",
        )

    def heard(self, event):
        self.events.append(event)
        if event.type == "object:state-changed:showing" and event.detail1 == 1:
            self.shown.append((event.source.getRoleName(), event.source.name))

    def clear(self):
        self.events.clear()
        self.shown.clear()

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def wait_for(self, what, condition):
        deadline = time.monotonic() + self.patience
        while time.monotonic() < deadline:
            self.pump()
            found = condition()
            if found:
                return found
            time.sleep(0.02)
        raise Failed("no " + what + " within %d s" % self.patience)

    def type(self, key):
        if os.path.basename(self.key_tool) == "wtype":
            subprocess.run([self.key_tool, "-s", "100", "-k", key], check=True)
        else:
            subprocess.run([self.key_tool, "key", key], check=True)

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.game.pid:
                return app
        return None

    def qt_version(self):
        return tuple(int(part) for part in self.application().get_toolkit_version().split(".")[:2])

    def window(self, name):
        app = self.application()
        if app is None:
            return None
        for window in app:
            if window is not None and window.name == name and showing(window):
                return window
        return None

    def focus_event(self, name, role):
        """The control that got the focus, if its name matches (a string, or a regex) and its role."""
        for event in self.events:
            source = event.source
            if (event.type == "object:state-changed:focused" and event.detail1 == 1
                    and re.fullmatch(name if isinstance(name, re.Pattern) else re.escape(name),
                                     source.name)
                    and source.getRoleName() == role):
                return source
        return None

    def focus_event_in(self, window):
        for event in self.events:
            if (event.type == "object:state-changed:focused" and event.detail1 == 1
                    and event.source.parent is not None and event.source.parent.name == window):
                return event.source
        return None


def window_of(accessible):
    while accessible.parent is not None and accessible.parent.getRoleName() != "application":
        accessible = accessible.parent
    return accessible.name


def focus_path(reader):
    """The windows whose controls got the focus, in order, since the events were cleared."""
    return [window_of(e.source) for e in reader.events
            if e.type == "object:state-changed:focused" and e.detail1 == 1]


def activated(reader):
    return [window_of(e.source) for e in reader.events if e.type == "window:activate"]


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def children(accessible):
    return [child for child in accessible if child is not None]


def named(parent, name):
    for child in children(parent):
        if child.name == name:
            return child
    raise Failed("no control named %r in %r; there are %r"
                 % (name, parent.name, [c.name for c in children(parent)]))


def expect(what, actual, wanted):
    if actual != wanted:
        raise Failed("%s: %r, wanted %r" % (what, actual, wanted))
    print("ok  %s: %r" % (what, actual))


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" not in names:
        raise Failed("%r offers no press action, only %r" % (accessible.name, names))
    action.doAction(names.index("press"))


def key_binding(accessible):
    action = accessible.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    return action.getKeyBinding(names.index("press"))


class CounterNews:
    """How a counter tells its news, by the version of Qt the game is read through: Qt 6.8
    announces it from the counter, a label; Qt 6.4 has no announcements and shows the counter anew
    as a notification. A screen reader says either at once."""

    def __init__(self, application):
        version = tuple(int(part) for part in application.get_toolkit_version().split(".")[:2])
        self.announced = version >= (6, 8)
        self.role = "label" if self.announced else "notification"

    def told(self, reader, counter):
        """What a counter told, in order."""
        if self.announced:
            said = [str(e.any_data) for e in reader.events if e.type == "object:announcement"]
        else:
            said = [name for role, name in reader.shown if role == "notification"]
        return [text for text in said if re.fullmatch(counter + r" -?[0-9]+", text)]


def news(reader, counter):
    """What a counter told, in order: a screen reader says each of them."""
    return reader.counters.told(reader, counter)


def check_game_window(reader):
    game = reader.wait_for("game window", lambda: reader.window("game"))
    expect("game window's role", game.getRoleName(), "frame")
    focused = reader.wait_for("focus on the lives icon",
                              lambda: reader.focus_event("lives icon", "image"))
    expect("the keys, told by the focused control", focused.description, KEYS)
    reader.counters = CounterNews(reader.application())
    # The ship starts in the squares' row: a square costs a life within seconds, which its
    # counter tells, as a screen reader says at once.
    reader.wait_for("lives counter shown anew after a lost life",
                    lambda: news(reader, "lives"))
    print("ok  the lives counter tells of a lost life")
    return game


def check_shot(reader):
    """A shot scores: a square the shot missed, or one gone by, comes back: fire until one does."""
    last_shot = 0
    def scored():
        nonlocal last_shot
        if not news(reader, "score") and time.monotonic() - last_shot > 0.5:
            reader.type("5")
            last_shot = time.monotonic()
        return news(reader, "score")
    reader.wait_for("score shown anew after a shot", scored)
    print("ok  the score tells of a shot")


def check_game_over(reader):
    """The ship stays in the squares' row, and scores nothing, until the game is over; then the
    game starts again, with the score at 0 again: no news of it."""
    alert = reader.wait_for("game-over message", lambda: reader.window("Tavrel"))
    expect("game-over message's role", alert.getRoleName(), "alert")
    if not any(c.name == "Game over,New 3LIFES " for c in children(alert)):
        raise Failed("the game-over message does not expose its text: %r"
                     % [c.name for c in children(alert)])
    told = news(reader, "score") + news(reader, "lives")
    reader.clear()
    press(pyatspi.findDescendant(alert, lambda x: x is not None and x.name == "OK"))
    # Back in the game: the counters' new values, each told once, and the focus on the lives
    # icon once, which still tells the keys to a listener who asks for them (Where Am I).
    icon = reader.wait_for("focus back on the lives icon after OK",
                           lambda: reader.focus_event("lives icon", "image"))
    reader.wait_for("lives told of the new game", lambda: "lives 3" in news(reader, "lives"))
    expect("the news of the new game", (news(reader, "lives")[:1], news(reader, "score")),
           (["lives 3"], []))
    check_shot(reader)
    # Up a row, where no enemy passes: no other message takes the focus from the checks after.
    reader.type("8")
    # A game tells each of its counters' values once; the new one may lose the lives the old
    # one did.
    for game_told in [told, news(reader, "score") + news(reader, "lives")]:
        expect("each counter's news told once a value in a game",
               [n for i, n in enumerate(game_told) if n in game_told[:i]], [])
    expect("lives told down to the game over", told.count("lives -1"), 1)
    expect("focus events on the lives icon on coming back",
           sum(1 for e in reader.events if e.type == "object:state-changed:focused"
               and e.detail1 == 1 and e.source.name == "lives icon"), 1)
    expect("the keys, still told by the focused control", icon.description, KEYS)
    expect("name changes of the focused control, which Orca 43 cannot say",
           [e.source.name for e in reader.events
            if e.type == "object:property-change:accessible-name"
            and e.source.getState().contains(pyatspi.STATE_FOCUSED)], [])


def check_about(reader, game):
    banner = named(game, "About")
    expect("banner takes no focus",
           banner.getState().contains(pyatspi.STATE_FOCUSABLE), False)
    press(banner)
    about = reader.wait_for("About window", lambda: reader.window("About Tavrel"))
    # The About window pauses the game: its window holds still while it is read. Each counter
    # is named by what it shows, as its last news told it.
    reader.pump()
    for name, role in [("your ship", "image"), ("enemy worth 2 points", "image"),
                       ("enemy worth 1 point", "image"), ("shot", "image"),
                       ("lower edge of the field", "separator"),
                       (news(reader, "score")[-1], reader.counters.role),
                       (news(reader, "lives")[-1], reader.counters.role), ("Score =", "label"),
                       ("About", "label")]:
        expect("role of %r" % name, named(game, name).getRoleName(), role)
    expect("enemies named", [c.name for c in children(game)].count("enemy worth 2 points"), 4)
    # A review of the window reads a counter's text beside its caption: "Score = 0".
    for counter in [news(reader, "score")[-1], news(reader, "lives")[-1]]:
        expect("%r's text" % counter, named(game, counter).queryText().getText(0, -1),
               counter.split()[-1])
    expect("About window's role", about.getRoleName(), "dialog")
    ok = reader.wait_for("focus on OK", lambda: reader.focus_event("OK", PUSH_BUTTON))
    expect("OK is the default button", ok.getState().contains(pyatspi.STATE_IS_DEFAULT), True)
    expect("OK's keys: no access key, Enter and Escape in its window", key_binding(ok),
           ";;Return, Esc")
    # Named as shown.
    labels = [c for c in children(about) if c.getRoleName() == "label"]
    expect("About window's texts", sorted(c.name for c in labels),
           sorted([NOTE, "Corvane Paint", "Version 3"]))
    # Once, by the one way this release's screen reader reads once (toolkit/dialog_texts.h):
    # Orca 43, with Qt 6.4, reads the description of a dialog whose labels point at it; Orca 48,
    # with Qt 6.8, reads a description twice, and loose labels once.
    pointing = [label.name for label in labels
                if about in [r.getTarget(i) for r in label.getRelationSet()
                             if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                             for i in range(r.getNTargets())]]
    if reader.qt_version() >= (6, 8):
        expect("About window's description", about.description, "")
        expect("About window's labels pointing at it", pointing, [])
    else:
        expect("About window's description", about.description,
               "\n".join([NOTE, "Corvane Paint", "Version 3"]))
        expect("About window's labels pointing at it", sorted(pointing),
               sorted(label.name for label in labels))
    expect("About picture's name", named(about, "the author's pixel-art picture").getRoleName(),
           "image")
    # No system information program here: its message box is read as an alert with its text.
    reader.clear()
    press(named(about, "System Info..."))
    alert = reader.wait_for("message box", lambda: reader.window("Tavrel"))
    expect("message box's role", alert.getRoleName(), "alert")
    if not any(c.name == "System Information Is Unavailable At This Time"
               for c in children(alert)):
        raise Failed("the message box does not expose its text: %r"
                     % [c.name for c in children(alert)])
    print("ok  the message box exposes its text")
    reader.wait_for("focus on the box's OK", lambda: "Tavrel" in focus_path(reader))
    # Answered, the box gives the focus straight back to the About window: through the game
    # window on the way, the About window would be read twice.
    reader.clear()
    reader.type("Return")
    reader.wait_for("message box closed", lambda: reader.window("Tavrel") is None)
    reader.wait_for("focus back in the About window",
                    lambda: reader.focus_event_in("About Tavrel"))
    expect("windows the focus went to after the answer", focus_path(reader), ["About Tavrel"])
    press(ok)
    reader.wait_for("About window closed", lambda: reader.window("About Tavrel") is None)
    print("ok  OK's action closes the About window")


def x_window(reader, title):
    """The game's X window of that title, by its id."""
    found = subprocess.run([reader.key_tool, "search", "--onlyvisible", "--pid",
                            str(reader.game.pid), "--name", "^%s$" % title],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def check_box_behind(reader):
    """A game-over box that opens while another program is in front is read on coming back."""
    if os.path.basename(reader.key_tool) != "xdotool":
        return  # another program's window to put in front: X's xmessage
    game = reader.wait_for("game window's X id", lambda: x_window(reader, "game"))
    reader.type("2")  # back to the squares' row, where the game soon ends
    other = subprocess.Popen(["/usr/bin/xmessage", "-geometry", "+700+40", "another program"],
                             preexec_fn=die_with_parent)
    try:
        def in_front():
            active = subprocess.run([reader.key_tool, "getactivewindow"],
                                    capture_output=True, text=True).stdout.strip()
            return active not in ("", game)
        reader.wait_for("another program in front", in_front)
        reader.clear()
        box = reader.wait_for("game-over box", lambda: reader.window("Tavrel"))
        expect("the box exposes its text",
               "Game over,New 3LIFES " in [c.name for c in children(box)], True)
        reader.pump()
        expect("the box focused or activated while behind",
               "Tavrel" in focus_path(reader) + activated(reader), False)
        # The player comes back by a click on the game window, beside the box over its middle.
        reader.clear()
        subprocess.run([reader.key_tool, "mousemove", "--window", game, "10", "10", "click", "1"],
                       check=True)
        # As a box opening is: the window activated, read with its text, then its OK focused.
        reader.wait_for("focus on the box's OK", lambda: "Tavrel" in focus_path(reader))
        expect("windows activated on coming back", activated(reader), ["Tavrel"])
        expect("the activated window's role",
               [e.source.getRoleName() for e in reader.events if e.type == "window:activate"],
               ["alert"])
        expect("focus in the box after its activation",
               [e.type for e in reader.events if window_of(e.source) == "Tavrel"
                and e.type in ("window:activate", "object:state-changed:focused")][:2],
               ["window:activate", "object:state-changed:focused"])
        reader.clear()
        reader.type("Return")
        reader.wait_for("game-over box closed", lambda: reader.window("Tavrel") is None)
        reader.wait_for("focus back in the game", lambda: reader.focus_event_in("game"))
        reader.type("8")  # out of the squares' row again
        print("ok  the box behind is read on coming back")
    finally:
        other.kill()


def check_quit(reader):
    reader.clear()
    reader.type("Escape")
    quit_window = reader.wait_for("quit window", lambda: reader.window("Quit"))
    expect("quit window's role", quit_window.getRoleName(), "dialog")
    expect("question exposed", [c.name for c in children(quit_window)
                                if c.getRoleName() == "label"],
           ["Are you sure you want to quit?"])
    # A name sent with its news is kept by a screen reader (Orca 48 does): sent as the window's
    # controls were made, it must be theirs already. Qt 6.4 sends no text with the news.
    expect("names sent as the quit window's controls were made",
           [(e.source.name, e.any_data) for e in reader.events
            if e.type == "object:property-change:accessible-name" and isinstance(e.any_data, str)
            and e.source.parent is not None and e.source.parent.name == "Quit"
            and e.any_data != e.source.name], [])
    yes = reader.wait_for("focus on Yes", lambda: reader.focus_event("Yes", PUSH_BUTTON))
    expect("Yes's keys: its access key", key_binding(yes), "Alt+Y;;")
    reader.clear()
    press(named(quit_window, "No"))
    reader.wait_for("focus back in the game after No",
                    lambda: reader.focus_event_in("game"))
    print("ok  No's action brings the game back to the front")
    reader.clear()
    reader.type("Escape")
    reader.wait_for("focus on Yes again", lambda: reader.focus_event("Yes", PUSH_BUTTON))
    try:
        press(named(quit_window, "Yes"))
    except GLib.Error:
        pass  # the program may end before its answer to the press has left
    reader.wait_for("program ended by Yes", lambda: reader.game.poll() is not None)
    expect("exit status after Yes", reader.game.returncode, 0)


def main():
    program, key_tool, patience = sys.argv[1], sys.argv[2], int(sys.argv[3])
    die_with_parent()
    # What a screen reader does when it starts: the desktop's accessibility goes on.
    status = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
    status.Set("org.a11y.Status", "IsEnabled", True,
               dbus_interface="org.freedesktop.DBus.Properties")
    reader = Reader(key_tool, patience)
    # No system information program on the game's PATH, whatever this machine has: System Info
    # then says it is unavailable, in a message box the checks read.
    environment = dict(os.environ, PATH=tempfile.mkdtemp())
    reader.game = subprocess.Popen([program], preexec_fn=die_with_parent, env=environment)
    try:
        game = check_game_window(reader)
        check_game_over(reader)
        check_about(reader, game)
        check_box_behind(reader)
        check_quit(reader)
    except Failed as failure:
        print("FAIL " + str(failure))
        return 1
    finally:
        if reader.game.poll() is None:
            reader.game.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
