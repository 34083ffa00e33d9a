#!/usr/bin/python3
"""A screen reader's share of the work: listens to every AT-SPI event, as Orca does, and counts.

Turns the desktop's accessibility on (org.a11y.Status IsEnabled), prints "ready" once it
listens, and on SIGTERM prints what it received: events=N per_second_median=R and one
type=count pair per event type.
"""

import collections
import signal
import statistics
import sys
import time

import dbus
import pyatspi

received = collections.Counter()
seconds = collections.Counter()


def heard(event):
    received[event.type] += 1
    seconds[int(time.monotonic())] += 1


def report(*_):
    # Whole seconds only: the first and last are cut by the start and the end of the run.
    steady = [seconds[s] for s in sorted(seconds)[1:-1]] or [0]
    print("events=%d per_second_median=%.1f %s" % (
        sum(received.values()), statistics.median(steady),
        " ".join("%s=%d" % pair for pair in received.most_common())), flush=True)
    pyatspi.Registry.stop()


status = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
status.Set("org.a11y.Status", "IsEnabled", True, dbus_interface="org.freedesktop.DBus.Properties")
pyatspi.Registry.registerEventListener(heard, "object", "window", "focus", "document")
signal.signal(signal.SIGTERM, report)
print("ready", flush=True)
# Signals reach Python between the main loop's turns; a short timeout keeps it turning.
from gi.repository import GLib  # noqa: E402
GLib.timeout_add(100, lambda: True)
pyatspi.Registry.start()
sys.exit(0)
