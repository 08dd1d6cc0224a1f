"""Opens a page in headless chromium over the DevTools protocol (on a pipe,
so no port is opened) and reports what a reader would meet: console errors,
uncaught exceptions, requests that leave the file, and the state of every
chart. Writes a screenshot of the page on screen and as printed."""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

# Reads every chart of a report: a canvas must hold painted pixels, an SVG
# shapes; both must be marked drawn by the page's script.
CHART_STATE = r"""
JSON.stringify({
  charts: Array.from(document.querySelectorAll('[data-chart]')).map(function (element) {
    var state = { id: element.getAttribute('data-chart'), tag: element.tagName.toLowerCase(),
                  drawn: element.getAttribute('data-drawn') === 'true' };
    if (state.tag === 'canvas') {
      state.width = element.width; state.height = element.height; state.painted = 0;
      if (element.width > 0 && element.height > 0) {
        var pixels = element.getContext('2d').getImageData(0, 0, element.width, element.height).data;
        for (var i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) state.painted++;
      }
    } else {
      state.width = element.getBoundingClientRect().width;
      state.painted = element.querySelectorAll('rect').length;
    }
    state.tableBeside = !!element.closest('.figure').querySelector('table');
    return state;
  }),
  height: Math.ceil(document.documentElement.scrollHeight)
})
"""


class Browser:
    """One headless chromium with a fresh profile, driven over a pipe."""

    def __init__(self, deadline_seconds=90):
        self.deadline = time.monotonic() + deadline_seconds
        self.profile = tempfile.mkdtemp(prefix="casemix-chromium-")
        commands_read, self.commands = os.pipe()
        self.replies, replies_write = os.pipe()
        arguments = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                     "about:blank"]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")

        def pipes_on_3_and_4():  # where --remote-debugging-pipe looks for them
            os.dup2(commands_read, 3)
            os.dup2(replies_write, 4)

        self.process = subprocess.Popen(arguments, preexec_fn=pipes_on_3_and_4, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(replies_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:  # the browser may be gone already; it is stopped below either way
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.replies)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self):
        while b"\0" not in self.buffer:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.replies], [], [], left)
            if ready:
                chunk = os.read(self.replies, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed the pipe")
                self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + reply["error"].get("message", ""))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method):
        while True:
            for event in self.events:
                if event.get("method") == method:
                    return event
            self.events.append(self._message())


def problems_in(events):
    """Console errors, exceptions, failed loads and requests beyond the file."""
    problems = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            problems.append("console error: " + " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            problems.append("exception: " + details.get("exception", {}).get("description", details.get("text", "")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            problems.append("log error: " + params["entry"].get("text", ""))
        elif method == "Network.requestWillBeSent":
            url = params.get("request", {}).get("url", "")
            if not url.startswith(("file:", "data:", "about:")):
                problems.append("a request beyond the file: " + url)
    return problems


def check_page(page, screenshot_stem, width=1280):
    """Opens the page; returns (problems, chart states), and writes
    screenshot_stem.png (screen) and screenshot_stem-print.png (print)."""
    browser = Browser()
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page", "Network"):
            browser.send(domain + ".enable", session=session)
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False}, session)
        browser.send("Page.navigate", {"url": "file://" + os.path.abspath(page)}, session)
        browser.wait_for("Page.loadEventFired")
        state = json.loads(browser.send("Runtime.evaluate", {"expression": CHART_STATE, "returnByValue": True},
                                        session)["result"]["value"])
        for media, suffix in (("screen", ""), ("print", "-print")):
            browser.send("Emulation.setEmulatedMedia", {"media": media}, session)
            height = json.loads(browser.send("Runtime.evaluate", {"expression": CHART_STATE, "returnByValue": True},
                                             session)["result"]["value"])["height"]
            shot = browser.send("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}}, session)
            with open(screenshot_stem + suffix + ".png", "wb") as file:
                file.write(base64.b64decode(shot["data"]))
        pdf = browser.send("Page.printToPDF", {}, session)
        if len(base64.b64decode(pdf["data"])) < 1000:
            browser.events.append({"method": "Log.entryAdded",
                                   "params": {"entry": {"level": "error", "text": "the page printed empty"}}})
        return problems_in(browser.events), state["charts"]
    finally:
        browser.close()
