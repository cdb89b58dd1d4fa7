"""A desktop of its own for one journey: an X server, a window manager, an
unlocked keyring and the accessibility bus, all inside the D-Bus session that
run_journeys.py starts for the journey."""

import os
import subprocess
import time

from .failure import JourneyFailure


def _wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise JourneyFailure(f"{what} did not happen within {seconds} s")
        time.sleep(0.05)


def _lock_holder(number):
    """The process id in the display's lock file, or None."""
    try:
        with open(f"/tmp/.X{number}-lock") as lock:
            return int(lock.read().strip())
    except (OSError, ValueError):
        return None


class Desktop:
    WIDTH, HEIGHT = 1024, 800

    def __init__(self, out_dir):
        self.out_dir = out_dir
        self._processes = []
        # Where the journey last put the pointer; nothing else moves it.
        self.pointer = None

    def start(self):
        self._start_x_server()
        self._start_window_manager()
        self._unlock_keyring()
        # Qt answers on the accessibility bus only when asked to; a screen
        # reader's session says so through the bus, here the variable does.
        os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        os.environ["QT_ACCESSIBILITY"] = "1"

    def stop(self):
        for process in reversed(self._processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._processes.clear()

    def _start_x_server(self):
        # The first free display of the range TUNORA_JOURNEY_DISPLAYS ("FIRST-LAST").
        first, last = (int(n) for n in os.environ.get("TUNORA_JOURNEY_DISPLAYS", "90-130").split("-"))
        for number in range(first, last + 1):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{self.WIDTH}x{self.HEIGHT}x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.out_dir, "xvfb.log"), "w"))
            socket = f"/tmp/.X11-unix/X{number}"
            _wait_for(lambda: os.path.exists(socket) or xvfb.poll() is not None, 30, f"Xvfb on :{number}")
            # The socket may be another server's that took the display since the
            # look at its lock: the lock names the server that holds the display.
            if xvfb.poll() is None and _lock_holder(number) == xvfb.pid:
                self._processes.append(xvfb)
                os.environ["DISPLAY"] = f":{number}"
                return
            xvfb.terminate()
            xvfb.wait()
        raise JourneyFailure(f"no free X display in {first}-{last}")

    def _start_window_manager(self):
        openbox = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.out_dir, "openbox.log"), "w"))
        self._processes.append(openbox)

        def managing():
            found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            return "window id" in found.stdout

        _wait_for(managing, 30, "openbox taking over the screen")

    def _unlock_keyring(self):
        # A fresh home per journey, so the keyring is new and opens with this password.
        started = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"tunora",
                                 capture_output=True, timeout=30)
        if started.returncode != 0:
            raise JourneyFailure("gnome-keyring-daemon did not start: " + started.stderr.decode())

    def variation(self, box):
        """How much the pixels inside box (x, y, width, height) differ, 0 for
        one flat colour: a placeholder is flat, a picture is not."""
        return float(self._measure(box, ["-colorspace", "Gray"], "%[fx:standard_deviation]"))

    def mean_colour(self, box):
        """The mean (red, green, blue) of the pixels inside box, each 0 to 255."""
        measured = self._measure(box, ["-resize", "1x1!"], "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]")
        return tuple(int(part) for part in measured.split())

    def _measure(self, box, operations, format_text):
        x, y, width, height = box
        shot = subprocess.run(["import", "-window", "root", "png:-"], capture_output=True, timeout=30).stdout
        measured = subprocess.run(["convert", "png:-", "-crop", f"{width}x{height}+{x}+{y}", *operations, "-format",
                                   format_text, "info:"], input=shot, capture_output=True, timeout=30)
        text = measured.stdout.decode().strip()
        if measured.returncode != 0 or not text:
            raise JourneyFailure(f"could not measure the screen: {measured.stderr.decode()}")
        return text

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=30)
        return path
