"""What a person or a screen reader does with the program's window: finds
widgets on the accessibility bus by role and name, reads them, and acts with
real X input events (xdotool)."""

import subprocess
import time
from collections import namedtuple

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402  (the version is chosen first)

from .a11ybus import ACCESSIBLE, COMPONENT, ROOT, SCREEN_COORDS, TEXT, VALUE, Bus, Call  # noqa: E402
from .failure import JourneyFailure  # noqa: E402

# How long a person waits for a screen to show what it should.
DEFAULT_WAIT = 20.0
_POLL = 0.1
# A person's pace between separate clicks, longer than the double-click
# interval: a press that soon after one that opened a screen or an alert is
# dropped as the second of a double click, and the alert is still fading in.
_CLICK_GAP = 0.5
# Deeper than any screen of the program: a cycle in the tree would end here.
_MAX_DEPTH = 60

_SHOWING = 1 << int(Atspi.StateType.SHOWING)
_VISIBLE = 1 << int(Atspi.StateType.VISIBLE)
_FOCUSED = 1 << int(Atspi.StateType.FOCUSED)

Box = namedtuple("Box", "x y width height")


def _holds_clipboard(text):
    shown = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=5)
    return shown.stdout.decode(errors="replace") == text


def _role_name(number):
    try:
        return Atspi.role_get_name(Atspi.Role(number))
    except ValueError:
        return f"role {number}"


def _state_bits(words):
    return words[0] | (words[1] << 32) if len(words) > 1 else (words[0] if words else 0)


def _contains(box, point):
    x, y = point
    return box.x <= x < box.x + box.width and box.y <= y < box.y + box.height


def _shows_inside(box, window):
    return box.width > 0 and box.height > 0 and _contains(window, (box.x + box.width // 2, box.y + box.height // 2))


def _answered(answer):
    return not isinstance(answer, GLib.Error)


class Widget:
    """One accessible object of the program; its role and name as found at one
    moment, what it shows and where it is read when asked."""

    def __init__(self, bus, destination, path, role=None, name=None, states=None):
        self.bus = bus
        self.destination = destination
        self.path = path
        self._role = role
        self._name = name
        self.found_states = states
        self.found_parent = None

    def _ask(self, interface, method, arguments=None, answer=None):
        return self.bus.ask(Call(self.destination, self.path, interface, method, arguments, answer))

    def _property(self, interface, name):
        return self.bus.ask(Call.property(self.destination, self.path, interface, name))[0]

    @property
    def name(self):
        if self._name is None:
            self._name = self._property(ACCESSIBLE, "Name") or ""
        return self._name

    @property
    def role(self):
        if self._role is None:
            self._role = _role_name(self._ask(ACCESSIBLE, "GetRole", None, "(u)")[0])
        return self._role

    @property
    def description(self):
        return self._property(ACCESSIBLE, "Description") or ""

    def text(self):
        """What the widget shows: its text, else its name."""
        try:
            count = self._property(TEXT, "CharacterCount")
            return self._ask(TEXT, "GetText", GLib.Variant("(ii)", (0, count)), "(s)")[0]
        except GLib.Error:  # no text of its own
            return self._property(ACCESSIBLE, "Name") or ""

    def value(self):
        return self._property(VALUE, "CurrentValue")

    def fraction(self):
        """Where a slider stands between its least and its greatest value, 0 to 1."""
        least, most = self._property(VALUE, "MinimumValue"), self._property(VALUE, "MaximumValue")
        return (self.value() - least) / (most - least) if most > least else 0.0

    def extents(self):
        return Box(*self._ask(COMPONENT, "GetExtents", GLib.Variant("(u)", (SCREEN_COORDS,)), "((iiii))")[0])

    def box(self):
        return tuple(self.extents())

    def center(self):
        box = self.extents()
        return box.x + box.width // 2, box.y + box.height // 2

    def states(self):
        return _state_bits(self._ask(ACCESSIBLE, "GetState", None, "(au)")[0])

    def showing(self):
        state, extents = self.bus.ask_all([
            Call(self.destination, self.path, ACCESSIBLE, "GetState", None, "(au)"),
            Call(self.destination, self.path, COMPONENT, "GetExtents", GLib.Variant("(u)", (SCREEN_COORDS,)),
                 "((iiii))")])
        if not (_answered(state) and _answered(extents)):
            return False  # gone meanwhile
        bits = _state_bits(state[0])
        _, _, width, height = extents[0]
        return bool(bits & _SHOWING and bits & _VISIBLE) and width > 0 and height > 0

    def parent(self):
        if self.found_parent is None:
            destination, path = self._property(ACCESSIBLE, "Parent")
            self.found_parent = Widget(self.bus, destination, path)
        return self.found_parent

    def children(self):
        """The widgets right under this one, in order, each with its role, name and states read."""
        refs = self._ask(ACCESSIBLE, "GetChildren", None, "(a(so))")[0]
        return [widget for widget, _ in read_widgets(self.bus, refs)]

    def __eq__(self, other):
        return isinstance(other, Widget) and (self.destination, self.path) == (other.destination, other.path)

    def __hash__(self):
        return hash((self.destination, self.path))

    def __repr__(self):
        return f"[{self.role} {self.name!r}]"


def read_widgets(bus, refs):
    """For each object of refs, in order, (widget, refs of its children) with
    the widget's role, name and states read; None for an object gone meanwhile."""
    calls = []
    for destination, path in refs:
        calls += [Call(destination, path, ACCESSIBLE, "GetRole", None, "(u)"),
                  Call(destination, path, ACCESSIBLE, "GetState", None, "(au)"),
                  Call.property(destination, path, ACCESSIBLE, "Name"),
                  Call(destination, path, ACCESSIBLE, "GetChildren", None, "(a(so))")]
    answers = bus.ask_all(calls)
    found = []
    for index, (destination, path) in enumerate(refs):
        role, state, name, children = answers[4 * index:4 * index + 4]
        if all(_answered(answer) for answer in (role, state, name, children)):
            widget = Widget(bus, destination, path, _role_name(role[0]), name[0] or "", _state_bits(state[0]))
            found.append((widget, children[0]))
        else:
            found.append(None)
    return found


class Screen:
    """The program's window as the accessibility bus shows it."""

    def __init__(self, program, desktop, out_dir):
        self.program = program
        self.desktop = desktop
        self.out_dir = out_dir
        self.bus = Bus()
        self._destination = None
        # While a wait asks its question, the trees it reads are kept for the
        # rest of that one look at the screen; anything the journey does ends it.
        self._look = None
        self._last_click = 0.0

    # ---- finding -------------------------------------------------------
    def application(self):
        """The program's root object on the accessibility bus, once it is there."""
        if self._destination is None:
            self._destination = self.bus.name_of_process(self.program.pid)
        return Widget(self.bus, self._destination, ROOT) if self._destination else None

    def _walk(self, start, shown_only=False):
        """Every accessible under start, in tree order; with shown_only, the
        hidden widgets (the screens further down the navigation stack among
        them) and all they hold are passed over. The tree is read a level at
        a time, each level's questions all sent at once."""
        key = (start, shown_only)
        if self._look is not None and key in self._look:
            return self._look[key]
        under = {}
        level = [(start, start._ask(ACCESSIBLE, "GetChildren", None, "(a(so))")[0])]
        for _ in range(_MAX_DEPTH):
            read = iter(read_widgets(self.bus, [ref for _, children in level for ref in children]))
            next_level = []
            for parent, children in level:
                kept = []
                for found in (next(read) for _ in children):
                    if found is None or (shown_only and not found[0].found_states & _SHOWING):
                        continue
                    found[0].found_parent = parent
                    kept.append(found[0])
                    next_level.append(found)
                under[parent] = kept
            if not next_level:
                break
            level = next_level
        found = []
        self._in_order(start, under, found)
        if self._look is not None:
            self._look[key] = found
        return found

    def _in_order(self, parent, under, found):
        for widget in under.get(parent, []):
            found.append(widget)
            self._in_order(widget, under, found)

    def window(self):
        """The program's top-level window."""
        if self._look is not None and "window" in self._look:
            return self._look["window"]
        app = self.application()
        window = next((child for child in (app.children() if app else []) if child.showing()), None)
        if self._look is not None:
            self._look["window"] = window
        return window

    def all(self, role=None, name=None, contains=None, showing=True):
        """Every widget with the role (e.g. "push button", "label") whose name
        is `name` or contains `contains`; only those inside the window unless showing is False."""
        app = self.application()
        if app is None:
            return []
        found = [widget for widget in self._walk(app, shown_only=showing)
                 if (role is None or widget.role == role) and (name is None or widget.name == name) and
                 (contains is None or contains in widget.name)]
        if not showing:
            return found
        window = self.window()
        if window is None:
            return []
        inside = window.extents()
        places = self.bus.ask_all([Call(widget.destination, widget.path, COMPONENT, "GetExtents",
                                        GLib.Variant("(u)", (SCREEN_COORDS,)), "((iiii))") for widget in found])
        return [widget for widget, place in zip(found, places)
                if _answered(place) and widget.found_states & _VISIBLE and _shows_inside(Box(*place[0]), inside)]

    def within(self, widget, role):
        """The shown widgets of the role inside widget (a dialog, say), in tree order."""
        return [found for found in self._walk(widget, shown_only=True) if found.role == role]

    def focused(self):
        """The shown widget that has the keyboard focus, or None."""
        app = self.application()
        if app is None:
            return None
        return next((widget for widget in self._walk(app, shown_only=True) if widget.found_states & _FOCUSED), None)

    def find(self, role=None, name=None, contains=None):
        found = self.all(role, name, contains)
        return found[0] if found else None

    # ---- waiting -------------------------------------------------------
    def wait_until(self, condition, what, seconds=DEFAULT_WAIT):
        """Waits for condition() to give something true and returns it; fails
        loudly when it does not within `seconds`, or when the program froze or ended."""
        deadline = time.monotonic() + seconds
        while True:
            self.program.check_alive()
            self._look = {}
            try:
                result = condition()
            except JourneyFailure:
                raise
            except Exception:  # a widget went away while it was read
                result = None
            finally:
                self._look = None
            if result:
                return result
            if time.monotonic() > deadline:
                self.program.check_alive()
                raise JourneyFailure(f"waited {seconds:.0f} s for {what}; the screen shows:\n{self.describe()}")
            time.sleep(_POLL)

    def wait_for(self, role=None, name=None, contains=None, seconds=DEFAULT_WAIT):
        label = name if name is not None else contains
        return self.wait_until(lambda: self.find(role, name, contains), f"{role or 'widget'} {label!r}", seconds)

    def wait_gone(self, role=None, name=None, contains=None, seconds=DEFAULT_WAIT):
        label = name if name is not None else contains
        self.wait_until(lambda: self.find(role, name, contains) is None, f"{role or 'widget'} {label!r} to go",
                        seconds)

    def describe(self, limit=120):
        """The widgets on screen with a name, for failure messages."""
        lines = []
        try:
            for widget in self.all():
                if widget.name:
                    lines.append(f"  {widget.role}: {widget.name}")
                if len(lines) >= limit:
                    lines.append("  ...")
                    break
        except Exception as error:
            lines.append(f"  (could not read the screen: {error})")
        return "\n".join(lines)

    # ---- acting --------------------------------------------------------
    def click(self, widget_or_point, times=1):
        """Clicks once, or `times` times in a row as quick as a person's double
        click. A widget is clicked once it stands still, as a person aims: the
        program drops clicks on a screen that is still sliding in."""
        x, y = self._standing_center(widget_or_point) if isinstance(widget_or_point, Widget) else widget_or_point
        time.sleep(max(0.0, self._last_click + _CLICK_GAP - time.monotonic()))
        self._move_pointer(x, y)
        self._xdotool("click", "--repeat", str(times), "--delay", "120", "1")
        self._last_click = time.monotonic()

    def tap(self, role=None, name=None, contains=None, seconds=DEFAULT_WAIT, times=1):
        """Clicks the widget (`times` times in a row) once it shows and stands
        still: a screen that slides in moves its widgets away from where they were found."""
        seen = {}

        def standing():
            widget = self.find(role, name, contains)
            if widget is None:
                return None
            box, before = widget.extents(), seen.get(widget)
            seen.clear()
            seen[widget] = box
            return widget if box == before else None

        label = name if name is not None else contains
        widget = self.wait_until(standing, f"{role or 'widget'} {label!r} to show and stand still", seconds)
        self.click(widget, times)
        return widget

    def _standing_center(self, widget, seconds=DEFAULT_WAIT):
        """The widget's center once two looks in a row find it in one place."""
        seen = []

        def standing():
            box = widget.extents()
            still = bool(seen) and seen[-1] == box
            seen.append(box)
            return box if still else None

        box = self.wait_until(standing, f"{widget.role} {widget.name!r} to stand still", seconds)
        return box.x + box.width // 2, box.y + box.height // 2

    def drag(self, start, end, steps=12):
        """Presses at start, moves in steps to end, releases: a person's swipe."""
        (x0, y0), (x1, y1) = start, end
        self._move_pointer(x0, y0)
        self._xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            x = x0 + (x1 - x0) * step // steps
            y = y0 + (y1 - y0) * step // steps
            self._move_pointer(x, y)
        self._xdotool("mouseup", "1")

    def type_text(self, text):
        self._xdotool("type", "--delay", "30", text)

    def type_into(self, field, text):
        """Enters text into the focused field and waits until the field shows it.
        Chinese text arrives at once, as an input method commits it: here
        through the clipboard and Ctrl+V (xdotool's own typing of characters
        outside the keyboard's layout remaps a spare key for each one, and a
        character typed before the program read the last mapping arrives as
        the wrong one)."""
        before = field.text()
        if text.isascii():
            self._xdotool("type", "--delay", "30", text)
        else:
            holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            holder.stdin.write(text.encode())
            holder.stdin.close()
            try:
                self.wait_until(lambda: _holds_clipboard(text), "the text on the clipboard", seconds=5)
                self.key("ctrl+v")
                self.wait_until(lambda: field.text() == before + text, f"{text!r} in the field", seconds=5)
            finally:
                holder.terminate()
                holder.wait()
            return
        self.wait_until(lambda: field.text() == before + text, f"{text!r} in the field", seconds=5)

    def key(self, *keys):
        self._xdotool("key", *keys)

    def scroll(self, widget, down=True, times=3):
        x, y = widget.center()
        self._move_pointer(x, y)
        self._xdotool("click", "--repeat", str(times), "5" if down else "4")

    def _move_pointer(self, x, y):
        """Moves the pointer and waits until the X server has it there. Only
        when it is elsewhere: a synced move to where the pointer already is
        waits for a motion that never comes."""
        if self.desktop.pointer != (x, y):
            self._xdotool("mousemove", "--sync", str(x), str(y))
            self.desktop.pointer = (x, y)

    def _xdotool(self, *arguments):
        if self._look is not None:
            self._look.clear()  # what was read before acting is out of date
        done = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise JourneyFailure(f"xdotool {' '.join(arguments)} failed: {done.stderr}")
