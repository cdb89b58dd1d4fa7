"""One journey's world: a desktop, the service over a fresh seeded folder and
the program, with steps that name what a person is doing when something fails."""

import contextlib
import os
import shutil
import time

from .desktop import Desktop
from .failure import JourneyFailure
from .program import Program
from .screen import Screen
from .server import Server


class Session:
    def __init__(self, build_dir, work_dir):
        self.build_dir = build_dir
        self.work_dir = work_dir
        self.current_step = None
        self.desktop = Desktop(work_dir)
        self.server = None
        self.program = None
        self.screen = None
        self.home = os.path.join(work_dir, "home")

    def start(self):
        self.desktop.start()
        self.server = Server(self.build_dir, self.work_dir)
        self.server.start()
        self.launch()

    def launch(self):
        """Starts the program; its settings and files stay between launches."""
        home = self.home
        environment = {
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            # GStreamer's plugin list, shared with the test programs: built once
            # instead of on the first sound of every journey, which stalls the
            # window for seconds on a busy machine. It holds no user data.
            "GST_REGISTRY": os.path.join(self.build_dir, "bin", "gstreamer-registry.bin"),
        }
        environment.update(self.server.environment())
        self.program = Program(self.build_dir, self.work_dir, environment)
        self.program.start()
        self.screen = Screen(self.program, self.desktop, self.work_dir)
        self.screen.wait_until(self.screen.application, "the program on the accessibility bus", seconds=30)

    def stop(self):
        if self.program is not None:
            self.program.kill()
        if self.server is not None:
            self.server.stop()
        self.desktop.stop()

    @contextlib.contextmanager
    def step(self, what):
        self.current_step = what
        started = time.monotonic()
        yield
        self.program.check_alive()
        print(f"  ok  {what} ({time.monotonic() - started:.1f} s)", flush=True)

    def fail_report(self, error):
        """Screenshot and the program's last output, for a failed journey."""
        name = "".join(c if c.isalnum() else "-" for c in (self.current_step or "start"))[:60]
        shot = self.desktop.screenshot(os.path.join(self.work_dir, f"failure-{name}.png"))
        lines = [f"FAILED at step: {self.current_step}", str(error), f"screenshot: {shot}"]
        if self.program is not None and os.path.exists(self.program.log_path):
            with open(self.program.log_path, errors="replace") as log:
                tail = log.read()[-3000:]
            lines.append(f"program output ({self.program.log_path}), last lines:\n{tail}")
        return "\n".join(lines)


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


__all__ = ["Session", "JourneyFailure", "fresh_folder"]
