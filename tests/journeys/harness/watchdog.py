"""watchdog.py PID: asks the program PID for its root object's name over the
accessibility bus once a second. Qt answers these calls on its main thread, so
an answer that takes longer than FREEZE_SECONDS means the main thread is stuck:
then it says so on standard output and ends. It also ends when the program does."""

import os
import sys
import time

from gi.repository import Gio, GLib

from a11ybus import ROOT, Bus  # run as a program: its own folder is on the path

FREEZE_SECONDS = 5.0


def running(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


def main():
    pid = int(sys.argv[1])
    bus = Bus()
    name = None
    while running(pid):
        time.sleep(1.0)
        if name is None:
            name = bus.name_of_process(pid)
            continue
        asked = time.monotonic()
        try:
            bus.connection.call_sync(name, ROOT, "org.freedesktop.DBus.Properties", "Get",
                                     GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), None,
                                     Gio.DBusCallFlags.NONE, int(FREEZE_SECONDS * 1000), None)
        except GLib.Error as error:
            if not running(pid):
                break
            if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                waited = time.monotonic() - asked
                print(f"the program's main thread did not answer for {waited:.1f} s (frozen)", flush=True)
                return 1
            name = None  # it left the bus and may come back
    return 0


if __name__ == "__main__":
    sys.exit(main())
