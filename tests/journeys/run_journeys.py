#!/usr/bin/python3
"""Runs journeys of a person through the real tunora program.

    run_journeys.py --build BUILD_DIR --out OUT_DIR JOURNEY...

Each journey gets a D-Bus session, an X server with a window manager, an
unlocked keyring, the accessibility bus, tunora-server over a fresh copy of the
build's seeded data folder, and the program, all of its own; its files (logs,
screenshots of failures, core dumps) stay in OUT_DIR/JOURNEY.
"""

import argparse
import os
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, HERE)

SESSION_MARK = "TUNORA_JOURNEY_SESSION"


def in_own_session(arguments, script=__file__):
    """Runs the script again inside a D-Bus session of its own, with a fresh home."""
    home = os.path.join(os.path.abspath(arguments.out), "session-home")
    os.makedirs(home, exist_ok=True)
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                       XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    environment[SESSION_MARK] = "1"
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "QT_QPA_PLATFORM"):
        environment.pop(variable, None)
    os.makedirs(environment["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(script)] + sys.argv[1:],
                           env=environment)


def run(arguments):
    from harness.session import Session, fresh_folder
    from journeys import JOURNEYS

    passed, failed = 0, 0
    for name in arguments.journeys:
        journey = JOURNEYS.get(name)
        if journey is None:
            print(f"no journey named {name}; known: {', '.join(sorted(JOURNEYS))}")
            failed += 1
            continue
        work_dir = fresh_folder(os.path.join(os.path.abspath(arguments.out), name))
        session = Session(os.path.abspath(arguments.build), work_dir)
        print(f"journey {name} (files in {work_dir})", flush=True)
        started = time.monotonic()
        try:
            session.start()
            journey(session)
            passed += 1
            print(f"journey {name} passed in {time.monotonic() - started:.0f} s", flush=True)
        except Exception as error:
            failed += 1
            detail = str(error) if isinstance(error, AssertionError) else traceback.format_exc()
            print(session.fail_report(detail), flush=True)
            print(f"journey {name} FAILED after {time.monotonic() - started:.0f} s", flush=True)
        finally:
            session.stop()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (bin/tunora, fixtures/server-seed)")
    parser.add_argument("--out", required=True, help="where each journey keeps its files")
    parser.add_argument("journeys", nargs="+")
    arguments = parser.parse_args()
    if os.environ.get(SESSION_MARK) != "1":
        return in_own_session(arguments)
    return run(arguments)


if __name__ == "__main__":
    sys.exit(main())
