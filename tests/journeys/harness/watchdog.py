"""watchdog.py PID: asks the program PID for its root object's name over the
accessibility bus once a second. Qt answers these calls on its main thread, so
an answer that takes longer than FREEZE_SECONDS means the main thread is stuck:
then it says so on standard output and ends. It also ends when the program does."""

import os
import sys
import time

from gi.repository import Gio, GLib

FREEZE_SECONDS = 5.0


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    return Gio.DBusConnection.new_for_address_sync(
        address.unpack()[0],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def bus_call(bus, method, arguments, answer):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, arguments,
                         GLib.VariantType.new(answer), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]


def name_of(bus, pid):
    """The program's connection on the accessibility bus, once it has one."""
    for name in bus_call(bus, "ListNames", None, "(as)"):
        if not name.startswith(":"):
            continue
        try:
            if bus_call(bus, "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)") == pid:
                return name
        except GLib.Error:
            continue
    return None


def running(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


def main():
    pid = int(sys.argv[1])
    bus = accessibility_bus()
    name = None
    while running(pid):
        time.sleep(1.0)
        if name is None:
            name = name_of(bus, pid)
            continue
        asked = time.monotonic()
        try:
            bus.call_sync(name, "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Get",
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
