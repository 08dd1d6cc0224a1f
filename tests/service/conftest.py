"""The casemix serve test harness: starts the real service on a free
loopback port and talks to it with real HTTP clients (curl and
http.client). Every wait is bounded in time."""

import http.client
import json
import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

import pytest

CASEMIX = os.environ.get("CASEMIX_EXECUTABLE", "build/casemix")
SOURCE = Path(os.environ.get("CASEMIX_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples"
# Another library to load instead of the one beside the program (empty: that one).
PLUGIN = os.environ.get("CASEMIX_PLUGIN", "")
# A sanitizer build answers far more slowly; waits are stretched with it.
SLOW = float(os.environ.get("CASEMIX_TEST_SLOWNESS", "1"))


def casemix_command(*arguments):
    command = [CASEMIX]
    if PLUGIN:
        command += ["--plugin", PLUGIN]
    return command + list(arguments)


def group_file(path, tables=None, max_line=None):
    """casemix group's output for a file of JSON lines, as bytes."""
    arguments = ["group", "--quiet"] + (["--tables", str(tables)] if tables else [])
    arguments += (["--max-line", str(max_line)] if max_line else []) + [str(path)]
    result = subprocess.run(casemix_command(*arguments), capture_output=True, timeout=300 * SLOW)
    assert result.returncode in (0, 3), result.stderr.decode()
    return result.stdout


class Service:
    """One running casemix serve."""

    def __init__(self, arguments, log_path):
        self.log_path = log_path
        self.log_file = open(log_path, "wb")
        self.process = subprocess.Popen(
            casemix_command("serve", "--listen", "127.0.0.1:0", *arguments),
            stdout=subprocess.PIPE, stderr=self.log_file)
        line = self._first_line(10 * SLOW)
        assert line.startswith("casemix serve: listening on http://127.0.0.1:"), line
        self.port = int(line.rsplit(":", 1)[1])
        self.url = f"http://127.0.0.1:{self.port}"

    def _first_line(self, seconds):
        # readline could block for ever on a service that printed nothing; poll instead.
        os.set_blocking(self.process.stdout.fileno(), False)
        text = b""
        deadline = time.monotonic() + seconds
        while b"\n" not in text and time.monotonic() < deadline:
            chunk = self.process.stdout.read()
            if chunk:
                text += chunk
            elif self.process.poll() is not None:
                break
            else:
                time.sleep(0.02)
        return text.decode(errors="replace").strip()

    def connection(self, timeout=30):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout * SLOW)

    def request(self, method, path, body=None, headers=None, connection=None):
        """(status, headers, body) of one request on a connection of its own, or the one given."""
        own = connection is None
        connection = connection or self.connection()
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            if own:
                connection.close()

    def wait_ready(self, seconds=30):
        deadline = time.monotonic() + seconds * SLOW
        while time.monotonic() < deadline:
            status, _, _ = self.request("GET", "/readyz", headers=getattr(self, "auth", {}))
            if status == 200:
                return
            time.sleep(0.05)
        raise AssertionError("the service did not become ready")

    def log(self):
        if not self.log_file.closed:
            self.log_file.flush()
        return Path(self.log_path).read_text(errors="replace")

    def stop(self, sig=signal.SIGTERM, seconds=60):
        """Signals the service and returns its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=seconds * SLOW)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait(timeout=10)
            self.log_file.close()


@pytest.fixture
def start(tmp_path):
    """start(*arguments) runs a service; every one started is stopped at the end."""
    services = []

    def run(*arguments, ready=True):
        service = Service(list(arguments), tmp_path / f"service-{len(services)}.log")
        services.append(service)
        if ready:
            service.wait_ready()
        return service

    yield run
    # Every service ends well: exit status 0 on SIGTERM (a sanitizer's
    # finding at exit would make it fail).
    statuses = [service.stop() for service in services if service.process.poll() is None]
    assert all(status == 0 for status in statuses), statuses


@pytest.fixture(scope="session")
def demo_tables():
    return Path(CASEMIX).resolve().parent / "demo-tables"


@pytest.fixture(scope="session")
def synthetic_tables(tmp_path_factory):
    """A second good table set, with a fingerprint of its own."""
    folder = tmp_path_factory.mktemp("synthetic")
    subprocess.run([CASEMIX, "tables", "synth", "--scale", "1", str(folder)], check=True,
                   capture_output=True, timeout=120 * SLOW)
    return folder


def copy_tables(source, target):
    target.mkdir(parents=True, exist_ok=True)
    for file in Path(source).glob("*.csv.enc"):
        shutil.copyfile(file, target / file.name)
    return target


def example_files():
    """Every example request file that has expected responses."""
    return sorted(path for path in EXAMPLES.glob("*.jsonl")
                  if not path.name.endswith(".expected.jsonl")
                  and (EXAMPLES / (path.name[:-len(".jsonl")] + ".expected.jsonl")).exists())


def json_error(body):
    document = json.loads(body)
    assert set(document) >= {"error", "detail"}, document
    return document
