"""tunora-server on free loopback ports over a fresh copy of the build's seeded
data folder; it can be stopped and started again on the same ports."""

import os
import re
import shutil
import subprocess
import time

from .failure import JourneyFailure


class Server:
    def __init__(self, build_dir, work_dir):
        self.program = os.path.join(build_dir, "bin", "tunora-server")
        seed = os.path.join(build_dir, "fixtures", "server-seed")
        if not os.path.exists(os.path.join(seed, ".complete")):
            raise JourneyFailure(f"no seeded data folder at {seed}: build the target server_seed_fixture")
        self.data_dir = os.path.join(work_dir, "server-data")
        shutil.copytree(seed, self.data_dir)
        self.log_path = os.path.join(work_dir, "server.log")
        self.api_port = 0
        self.upload_port = 0
        self.process = None

    def start(self):
        log = open(self.log_path, "a")
        self.process = subprocess.Popen(
            [self.program, "--data-dir", self.data_dir, "--port", str(self.api_port), "--upload-port",
             str(self.upload_port)],
            stdout=subprocess.PIPE, stderr=log, text=True)
        # The first line names the ports once the service answers.
        first = self.process.stdout.readline()
        found = re.match(r"api http://127\.0\.0\.1:(\d+)/api/ upload http://127\.0\.0\.1:(\d+)", first)
        if not found:
            raise JourneyFailure(f"tunora-server did not start (its first line: {first!r}); see {self.log_path}")
        self.api_port, self.upload_port = int(found.group(1)), int(found.group(2))

    def stop(self):
        if self.process is None:
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None

    @property
    def web_base(self):
        return f"http://127.0.0.1:{self.api_port}"

    def environment(self):
        return {
            "TUNORA_API_BASE_URL": f"{self.web_base}/api/",
            "TUNORA_UPLOAD_HOST": f"http://127.0.0.1:{self.upload_port}",
            "TUNORA_WEB_BASE_URL": self.web_base,
        }

    def sms_code(self, mobile, newer_than=0, seconds=20):
        """The latest code the service logged for the number after the log had
        newer_than bytes (see log_size)."""
        pattern = re.compile(r"SMS code for (?:\+\d+ )?" + re.escape(mobile) + r": (\d+)")
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with open(self.log_path, errors="replace") as log:
                log.seek(newer_than)
                codes = pattern.findall(log.read())
            if codes:
                return codes[-1]
            time.sleep(0.1)
        raise JourneyFailure(f"the service logged no SMS code for {mobile} within {seconds} s")

    def log_size(self):
        return os.path.getsize(self.log_path)
