#!/usr/bin/python3
"""Runs the README's first command, ./scripts/run, as a new user would.

    readme_run.py --out OUT_DIR [--minutes N]

In a D-Bus session of its own, on a desktop of its own and with a fresh home
(so the service seeds a new data folder): starts ./scripts/run from this
checkout, waits until its program shows the home page with seeded songs,
closes the window as a person does (Alt+F4), and checks that scripts/run then
ends by itself, successfully, and leaves no tunora-server running. Its output
and, on a failure, a screenshot stay in OUT_DIR.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, HERE)

from harness.failure import JourneyFailure  # noqa: E402
from harness.screen import Screen  # noqa: E402
from harness.session import Session, fresh_folder  # noqa: E402
from journeys.first_launch import home_with_seeded_content  # noqa: E402
from journeys.steps import pass_intro  # noqa: E402
from run_journeys import SESSION_MARK, in_own_session  # noqa: E402


def _children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as children:
            return [int(child) for child in children.read().split()]
    except OSError:
        return []


def _name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return None


class RunCommand:
    """./scripts/run and the processes it starts, seen as one program."""

    def __init__(self, work_dir, home):
        self.log_path = os.path.join(work_dir, "scripts-run.log")
        self.home = home
        self.process = None
        self.quit_cleanly = False

    def start(self):
        """Starts scripts/run on the desktop that is up by now."""
        home = self.home
        environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                           XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.process = subprocess.Popen(["./scripts/run"], cwd=ROOT, env=environment,
                                        stdout=open(self.log_path, "w"), stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def started(self, name):
        """The pid of the process named `name` among scripts/run's own, or None."""
        pending = [self.process.pid]
        while pending:
            pid = pending.pop()
            if _name_of(pid) == name:
                return pid
            pending.extend(_children_of(pid))
        return None

    @property
    def pid(self):
        return self.started("tunora")

    def check_alive(self):
        code = self.process.poll()
        if code is not None and not self.quit_cleanly:
            raise JourneyFailure(f"scripts/run ended with exit code {code} before its window was closed:\n"
                                 + self.output_tail())

    def output_tail(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()[-4000:]

    def kill(self):
        """Ends whatever scripts/run started that still runs, a service left behind among it."""
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


def close_and_expect_clean_end(session, run, seconds=60):
    server = run.started("tunora-server")
    if server is None:
        raise JourneyFailure("no tunora-server among the processes of scripts/run")
    with session.step("closing the window ends scripts/run"):
        # The window has the focus since the intro was dragged through.
        session.screen.key("alt+F4")
        run.quit_cleanly = True
        try:
            code = run.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"scripts/run still runs {seconds} s after its window was closed")
        if code != 0:
            raise JourneyFailure(f"scripts/run ended with exit code {code}:\n{run.output_tail()}")
    with session.step("no tunora-server is left behind"):
        deadline = time.monotonic() + 10
        while _name_of(server) == "tunora-server":
            if time.monotonic() > deadline:
                raise JourneyFailure(f"tunora-server (pid {server}) still runs after scripts/run ended")
            time.sleep(0.1)


def run(arguments):
    work_dir = fresh_folder(os.path.abspath(arguments.out) + "/readme-run")
    home = os.path.join(work_dir, "home")
    session = Session(ROOT, work_dir)
    session.home = home
    command = RunCommand(work_dir, home)
    started = time.monotonic()
    try:
        session.desktop.start()
        session.program = command
        command.start()
        session.screen = Screen(command, session.desktop, work_dir)
        with session.step("scripts/run sets up, builds, seeds the service and shows the program"):
            session.screen.wait_until(session.screen.application, "the program on the accessibility bus",
                                      seconds=arguments.minutes * 60)
        pass_intro(session)
        home_with_seeded_content(session)
        close_and_expect_clean_end(session, command)
        print(f"./scripts/run passed in {time.monotonic() - started:.0f} s", flush=True)
        return 0
    except Exception as error:
        detail = str(error) if isinstance(error, JourneyFailure) else repr(error)
        print(session.fail_report(detail), flush=True)
        print(f"./scripts/run FAILED after {time.monotonic() - started:.0f} s; its output is in {command.log_path}",
              flush=True)
        return 1
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="where the run keeps its files")
    parser.add_argument("--minutes", type=int, default=60, help="how long setting up and building may take")
    arguments = parser.parse_args()
    if os.environ.get(SESSION_MARK) != "1":
        # The build keeps using the compiler cache of the real home.
        if shutil.which("ccache") and "CCACHE_DIR" not in os.environ:
            cache = subprocess.run(["ccache", "--get-config", "cache_dir"], capture_output=True, text=True)
            os.environ["CCACHE_DIR"] = cache.stdout.strip()
        return in_own_session(arguments, __file__)
    return run(arguments)


if __name__ == "__main__":
    sys.exit(main())
