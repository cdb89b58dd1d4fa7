"""The accessibility bus spoken to directly. Reading a widget tree through
libatspi asks one question per call and waits for each answer in turn; here
the questions about many widgets go out together and their answers are
collected as they come, so a walk over the tree waits about as many round
trips as the tree is deep, not as many as it has widgets."""

from gi.repository import Gio, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
TEXT = "org.a11y.atspi.Text"
VALUE = "org.a11y.atspi.Value"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"
SCREEN_COORDS = 0

# A frozen program must not hold up the journey's own calls for long: the
# watchdog judges freezes, these calls only give up.
TIMEOUT_MS = 3000
# Questions in flight at once; the program answers them one after another anyway.
BATCH = 256


class NotAnswering(Exception):
    """The program did not answer within TIMEOUT_MS."""


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    return Gio.DBusConnection.new_for_address_sync(
        address.unpack()[0],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def timed_out(error):
    return isinstance(error, GLib.Error) and error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT)


class Call:
    """One question to one object: its answer's signature, e.g. "(u)"."""

    def __init__(self, destination, path, interface, method, arguments=None, answer=None):
        self.destination, self.path, self.interface, self.method = destination, path, interface, method
        self.arguments, self.answer = arguments, answer

    @classmethod
    def property(cls, destination, path, interface, name):
        return cls(destination, path, PROPERTIES, "Get", GLib.Variant("(ss)", (interface, name)), "(v)")


class Bus:
    def __init__(self):
        self.connection = accessibility_bus()
        self.context = GLib.MainContext.default()

    def ask(self, call):
        """The unpacked answer to one call; a GLib.Error when the object refused or went away."""
        answer = self.ask_all([call])[0]
        if isinstance(answer, GLib.Error):
            raise answer
        return answer

    def ask_all(self, calls):
        """The answers to all calls, in their order: each the unpacked answer,
        or the GLib.Error it got. Raises NotAnswering when any call timed out."""
        answers = []
        for start in range(0, len(calls), BATCH):
            answers.extend(self._ask_batch(calls[start:start + BATCH]))
        if any(timed_out(answer) for answer in answers):
            raise NotAnswering("the program did not answer on the accessibility bus within "
                               f"{TIMEOUT_MS / 1000:.0f} s")
        return answers

    def _ask_batch(self, calls):
        answers = [None] * len(calls)
        waiting = [len(calls)]

        def finished(connection, result, index):
            try:
                answers[index] = connection.call_finish(result).unpack()
            except GLib.Error as error:
                answers[index] = error
            waiting[0] -= 1

        for index, call in enumerate(calls):
            answer_type = GLib.VariantType.new(call.answer) if call.answer else None
            self.connection.call(call.destination, call.path, call.interface, call.method, call.arguments,
                                 answer_type, Gio.DBusCallFlags.NONE, TIMEOUT_MS, None, finished, index)
        while waiting[0]:
            self.context.iteration(True)
        return answers

    def names(self):
        return self.ask(Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                             None, "(as)"))[0]

    def process_of(self, name):
        return self.ask(Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)"))[0]

    def name_of_process(self, pid):
        """The connection of process pid on the accessibility bus, None while it has none."""
        for name in self.names():
            if not name.startswith(":"):
                continue
            try:
                if self.process_of(name) == pid:
                    return name
            except GLib.Error:
                continue
        return None
