"""The real tunora program under test: started with its own folders, watched
for a main thread that stops answering, and for crashes, whose backtrace is
taken from the core dump."""

import glob
import os
import resource
import signal
import subprocess
import sys

from .failure import JourneyFailure


def _allow_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def _core_pattern():
    try:
        with open("/proc/sys/kernel/core_pattern") as pattern:
            return pattern.read().strip()
    except OSError:
        return ""


class Program:
    def __init__(self, build_dir, work_dir, environment):
        self.path = os.path.join(build_dir, "bin", "tunora")
        self.work_dir = work_dir
        self.environment = environment
        self.process = None
        self.watchdog = None
        self.core_dir = os.path.join(work_dir, "cores")
        os.makedirs(self.core_dir, exist_ok=True)
        self.log_path = os.path.join(work_dir, "tunora.log")
        self.quit_cleanly = False

    def start(self):
        environment = dict(os.environ)
        environment.update(self.environment)
        self.process = subprocess.Popen([self.path], cwd=self.core_dir, env=environment,
                                        stdout=open(self.log_path, "a"), stderr=subprocess.STDOUT,
                                        preexec_fn=_allow_core_dumps)
        # A process of its own, so that nothing this one blocks on can hold it up.
        self.watchdog = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), "watchdog.py"), str(self.process.pid)],
            stdout=subprocess.PIPE, text=True)

    @property
    def pid(self):
        return self.process.pid

    def check_alive(self):
        """Fails the journey when the program crashed, ended or froze."""
        if self.process is None:
            raise JourneyFailure("the program is not running")
        if self.quit_cleanly:
            return
        code = self.process.poll()
        if code is not None:
            raise JourneyFailure(self._ending(code))
        if self.watchdog.poll() is not None:
            seen = self.watchdog.stdout.read().strip()
            code = self.process.poll()
            if code is not None:  # the watchdog saw it go
                raise JourneyFailure(self._ending(code))
            raise JourneyFailure(f"{seen}\n" + self._backtrace_of_running())

    def quit(self, seconds=15):
        """Asks the program to quit as closing its window does; it must end cleanly."""
        self._stop_watchdog()
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            trace = self._backtrace_of_running()
            self.process.kill()
            self.process.wait()
            raise JourneyFailure(f"the program did not end within {seconds} s of SIGTERM\n{trace}")
        if code != 0:
            raise JourneyFailure(self._ending(code))
        self.quit_cleanly = True

    def wait_ended(self, seconds=15):
        """Waits for the program to end by itself (its window closed); it must end cleanly."""
        self._stop_watchdog()
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"the program did not end within {seconds} s of closing its window\n"
                                 + self._backtrace_of_running())
        if code != 0:
            raise JourneyFailure(self._ending(code))
        self.quit_cleanly = True

    def kill(self):
        self._stop_watchdog()
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def _stop_watchdog(self):
        if self.watchdog is not None and self.watchdog.poll() is None:
            self.watchdog.terminate()
            self.watchdog.wait()

    def _ending(self, code):
        if code >= 0:
            return f"the program ended by itself with exit code {code}"
        text = f"the program crashed with signal {-code} ({signal.Signals(-code).name})\n"
        return text + self._backtrace_of_core()

    def _backtrace_of_core(self):
        cores = sorted(glob.glob(os.path.join(self.core_dir, "core*")), key=os.path.getmtime)
        if not cores:
            return (f"no core dump in {self.core_dir} (the kernel's core_pattern is {_core_pattern()!r}); "
                    f"the program's output is in {self.log_path}")
        return self._gdb([self.path, cores[-1]])

    def _backtrace_of_running(self):
        if self.process.poll() is not None:
            return ""
        return self._gdb(["-p", str(self.process.pid)])

    @staticmethod
    def _gdb(target):
        try:
            traced = subprocess.run(
                ["gdb", "-q", "-batch", "-ex", "set pagination off", "-ex", "thread apply all bt 30"] + target,
                capture_output=True, text=True, timeout=120)
        except (OSError, subprocess.TimeoutExpired) as error:
            return f"no backtrace: {error}"
        noise = ("[New LWP", "[Thread debugging", "Using host libthread_db", "warning: Section")
        lines = [line for line in traced.stdout.splitlines() if not line.startswith(noise)]
        return "backtrace:\n" + "\n".join(lines) + "\n" + traced.stderr[-2000:]
