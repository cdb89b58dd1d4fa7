"""What a person or a screen reader does with the program's window: finds
widgets on the accessibility bus by role and name, reads them, and acts with
real X input events (xdotool)."""

import subprocess
import time

import pyatspi
from gi.repository import Atspi

from .failure import JourneyFailure

# How long a person waits for a screen to show what it should.
DEFAULT_WAIT = 20.0
_POLL = 0.1

# A frozen program must not hold up the journey's own calls for long: the
# watchdog judges freezes, these calls only give up.
Atspi.set_timeout(3000, 15000)


def _holds_clipboard(text):
    shown = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=5)
    return shown.stdout.decode(errors="replace") == text


def _timed_out(error):
    return "imeout" in str(error) or "timed out" in str(error) or "NoReply" in str(error)


def _shown(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception as error:
        if _timed_out(error):
            raise
        return False


def _contains(box, point):
    x, y = point
    return box.x <= x < box.x + box.width and box.y <= y < box.y + box.height


class Widget:
    """One accessible object of the program, as found at one moment."""

    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.name or ""

    @property
    def role(self):
        return self.accessible.getRoleName()

    @property
    def description(self):
        return self.accessible.description or ""

    def text(self):
        """What the widget shows: its text, else its name."""
        try:
            text = self.accessible.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return self.name

    def value(self):
        return self.accessible.queryValue().currentValue

    def extents(self):
        return self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def box(self):
        box = self.extents()
        return box.x, box.y, box.width, box.height

    def center(self):
        box = self.extents()
        return box.x + box.width // 2, box.y + box.height // 2

    def states(self):
        return self.accessible.getState()

    def showing(self):
        try:
            state = self.accessible.getState()
            if not (state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)):
                return False
            box = self.extents()
            return box.width > 0 and box.height > 0
        except Exception:  # gone meanwhile
            return False

    def children(self):
        return [Widget(child) for child in self.accessible if child is not None]

    def __repr__(self):
        return f"[{self.role} {self.name!r}]"


class Screen:
    """The program's window as the accessibility bus shows it."""

    def __init__(self, program, desktop, out_dir):
        self.program = program
        self.desktop = desktop
        self.out_dir = out_dir
        self._app = None

    # ---- finding -------------------------------------------------------
    def application(self):
        if self._app is None:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.program.pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    self._app = app
        return self._app

    def _walk(self, accessible, shown_only=False, depth=0):
        """Every accessible under this one; with shown_only, the hidden
        widgets (the screens further down the navigation stack among them) and
        all they hold are passed over."""
        if depth > 60:
            return
        try:
            children = list(accessible)
        except Exception as error:
            if _timed_out(error):
                raise  # the program does not answer: no use asking the other widgets
            return
        for child in children:
            if child is None:
                continue
            if shown_only and not _shown(child):
                continue
            yield child
            yield from self._walk(child, shown_only, depth + 1)

    def window(self):
        """The program's top-level window."""
        app = self.application()
        for child in app or []:
            if child is not None and Widget(child).showing():
                return Widget(child)
        return None

    def all(self, role=None, name=None, contains=None, showing=True):
        """Every widget with the role (e.g. "push button", "label") whose name
        is `name` or contains `contains`; only those inside the window unless showing is False."""
        app = self.application()
        if app is None:
            return []
        window = self.window() if showing else None
        inside = window.extents() if window else None
        found = []
        for accessible in self._walk(app, shown_only=showing):
            try:
                if role is not None and accessible.getRoleName() != role:
                    continue
                accessible_name = accessible.name or ""
                if name is not None and accessible_name != name:
                    continue
                if contains is not None and contains not in accessible_name:
                    continue
            except Exception as error:
                if _timed_out(error):
                    raise
                continue
            widget = Widget(accessible)
            if showing and not (widget.showing() and inside and _contains(inside, widget.center())):
                continue
            found.append(widget)
        return found

    def within(self, widget, role):
        """The shown widgets of the role inside widget (a dialog, say), in tree order."""
        found = []
        for accessible in self._walk(widget.accessible, shown_only=True):
            try:
                if accessible.getRoleName() == role:
                    found.append(Widget(accessible))
            except Exception as error:
                if _timed_out(error):
                    raise
        return found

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
            try:
                result = condition()
            except JourneyFailure:
                raise
            except Exception:  # a widget went away while it was read
                result = None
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
    def click(self, widget_or_point):
        x, y = widget_or_point.center() if isinstance(widget_or_point, Widget) else widget_or_point
        self._xdotool("mousemove", "--sync", str(x), str(y))
        self._xdotool("click", "1")

    def tap(self, role=None, name=None, contains=None, seconds=DEFAULT_WAIT):
        widget = self.wait_for(role, name, contains, seconds)
        self.click(widget)
        return widget

    def drag(self, start, end, steps=12):
        """Presses at start, moves in steps to end, releases: a person's swipe."""
        (x0, y0), (x1, y1) = start, end
        self._xdotool("mousemove", "--sync", str(x0), str(y0))
        self._xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            x = x0 + (x1 - x0) * step // steps
            y = y0 + (y1 - y0) * step // steps
            self._xdotool("mousemove", "--sync", str(x), str(y))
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
        self._xdotool("mousemove", "--sync", str(x), str(y))
        self._xdotool("click", "--repeat", str(times), "5" if down else "4")
    @staticmethod
    def _xdotool(*arguments):
        done = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise JourneyFailure(f"xdotool {' '.join(arguments)} failed: {done.stderr}")
