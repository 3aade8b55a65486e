#!/usr/bin/python3
"""The browser build in a real browser: Debian's chromium, headless, driven through its
DevTools protocol, with the page served from build-web/ on a free loopback port.

  deterministic  the page on its fixed-rate clock (?fps=10): at every storyboard moment
                 the canvas matches vorlak-render's frame of the same moment (35 dB PSNR
                 over the whole frame, bars black; the band's own PSNR, 2.3 dB lower
                 as the bars are equal, is reported too: the browser's rasterizer puts
                 the wide lines' edges on a coarser sub-pixel grid than Mesa's, which
                 takes the densest wireframes of scene 6 to 34 dB over the band); Up
                 offers a 921 618-byte shot.tga.
  realtime       the page in real time: the music position grows with the clock, the
                 show's second scene begins at its cue, Escape ends the show and the
                 page offers to play it again.

usage: browser_test.py deterministic|realtime WEB_DIR [STORYBOARD_FRAMES SHOW_FRAMES ASSETS]
Prints one line per check and "N passed, N failed"; the exit status is 1 on a failure.
"""
import base64
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

LEAST_PSNR = 35.0
FPS = "10"
WIDTH, HEIGHT, BAND_BOTTOM, BAND_HEIGHT = 640, 480, 100, 280


class Browser:
    """One headless chromium with one page, and the page's file server."""

    def __init__(self, web_dir):
        self.profile = tempfile.mkdtemp(prefix="vorlak-browser-")
        self.server = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"], cwd=web_dir,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # "Serving HTTP on 127.0.0.1 port N ..." names the free port it took.
        self.port = int(self.server.stdout.readline().split(" port ")[1].split()[0])
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                 "--autoplay-policy=no-user-gesture-required", "--window-size=800,600"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # chromium refuses to start as root without it
        program = os.environ.get("VORLAK_CHROMIUM") or shutil.which("chromium")
        self.browser = subprocess.Popen([program] + flags + ["about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.socket = websocket.create_connection(self._page_socket(), timeout=60)
        self.next_id = 0
        self.console = []
        self.call("Runtime.enable")

    def _page_socket(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(active) and open(active).read().count("\n") >= 1:
                port = open(active).read().split("\n")[0]
                for tab in json.load(urllib.request.urlopen("http://127.0.0.1:%s/json" % port)):
                    if tab["type"] == "page":
                        return tab["webSocketDebuggerUrl"]
            time.sleep(0.1)
        raise RuntimeError("chromium did not open its DevTools port")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value")) for a in message["params"]["args"]))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def open(self, query):
        self.call("Page.navigate", url="http://127.0.0.1:%d/index.html%s" % (self.port, query))
        return self.wait_for("window.vorlakState === 'ready'", 60)

    def wait_for(self, expression, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if self.evaluate(expression):
                    return True
            except RuntimeError:
                pass  # the page is still loading
            time.sleep(0.2)
        return False

    def key(self, key_type, code, name):
        self.call("Input.dispatchKeyEvent", type=key_type, windowsVirtualKeyCode=code,
                  nativeVirtualKeyCode=code, key=name, code=name)

    def status(self):
        return self.evaluate("[window.vorlakState, window.vorlakState === 'ended' ? -1 : "
                             "Module._VorlakMusicPos(), Module._VorlakScenesBegun()]")

    def close(self):
        self.socket.close()
        for process in (self.browser, self.server):
            process.terminate()
            process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, what):
        print(("passed  " if ok else "FAILED  ") + what, flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def squared_error(a, b, a_stride, b_stride, first_row, rows):
    total = 0
    for y in range(first_row, first_row + rows):
        for x in range(WIDTH):
            i, j = (y * WIDTH + x) * a_stride, (y * WIDTH + x) * b_stride
            total += (a[i] - b[j]) ** 2 + (a[i + 1] - b[j + 1]) ** 2 + (a[i + 2] - b[j + 2]) ** 2
    return total


def psnr(total, values):
    return 99.0 if total == 0 else 10 * math.log10(255 * 255 * values / total)


def frame_and_band_psnr(a, b, a_stride, b_stride):
    """PSNR of two frames, bottom row first, of 3 or 4 bytes a pixel: over the whole
    frame and over the band alone."""
    band = squared_error(a, b, a_stride, b_stride, BAND_BOTTOM, BAND_HEIGHT)
    bars = squared_error(a, b, a_stride, b_stride, 0, BAND_BOTTOM) + squared_error(
        a, b, a_stride, b_stride, BAND_BOTTOM + BAND_HEIGHT, HEIGHT - BAND_BOTTOM - BAND_HEIGHT)
    return psnr(band + bars, WIDTH * HEIGHT * 3), psnr(band, WIDTH * BAND_HEIGHT * 3)


def bars_black(frame, stride):
    outside = frame[:BAND_BOTTOM * WIDTH * stride] + frame[(BAND_BOTTOM + BAND_HEIGHT) * WIDTH * stride:]
    colours = outside if stride == 3 else outside[0::4] + outside[1::4] + outside[2::4]
    return not any(colours)


def reference_frames(show_frames, assets, frames):
    """vorlak-render's frames of those moments: the same headless show on Mesa."""
    output = subprocess.run([show_frames, assets, FPS, ",".join(str(f) for f in frames)],
                            stdout=subprocess.PIPE, check=True).stdout
    references, at = {}, 0
    while at < len(output):
        end = output.index(b"\n", at)
        number = int(output[at:end].split()[1])
        references[number] = output[end + 1:end + 1 + WIDTH * HEIGHT * 3]
        at = end + 1 + WIDTH * HEIGHT * 3
    return references


def deterministic(web_dir, storyboard_frames, show_frames, assets):
    checks = Checks()
    moments = {}
    for line in subprocess.run([storyboard_frames, FPS], stdout=subprocess.PIPE, text=True,
                               check=True).stdout.splitlines():
        frame, label = line.split(" ", 1)
        moments[int(frame)] = label
    references = reference_frames(show_frames, assets, sorted(moments))
    browser = Browser(web_dir)
    try:
        query = "?fps=%s&capture=%s" % (FPS, ",".join(str(f) for f in sorted(moments)))
        if not checks.check(browser.open(query), "the page loads and offers to start"):
            return checks.finish()
        browser.evaluate("document.getElementById('play').click()")
        browser.wait_for("Module._VorlakMusicPos() > 100", 120)
        browser.key("rawKeyDown", 38, "ArrowUp")
        shot = browser.wait_for("!document.getElementById('shot').classList.contains('hidden')", 30)
        browser.key("keyUp", 38, "ArrowUp")
        size = browser.evaluate("fetch(document.getElementById('shot').href).then(r => r.arrayBuffer())"
                                ".then(b => b.byteLength)") if shot else 0
        checks.check(size == 18 + WIDTH * HEIGHT * 3, "Up offers shot.tga as a download (%d bytes)" % size)
        checks.check(browser.wait_for("window.vorlakState === 'ended'", 900), "the show plays to its end")
        worst = None
        for frame in sorted(moments):
            data = browser.evaluate("window.vorlakCaptured[%d] || ''" % frame)
            captured = base64.b64decode(data) if data else b""
            if not checks.check(len(captured) == WIDTH * HEIGHT * 4, "frame %d captured" % frame):
                continue
            whole, band = frame_and_band_psnr(captured, references[frame], 4, 3)
            black = bars_black(captured, 4) and bars_black(references[frame], 3)
            checks.check(whole >= LEAST_PSNR and black, "frame %5d  %-30s %6.2f dB (band %6.2f dB), bars %s" % (
                frame, moments[frame], whole, band, "black" if black else "NOT BLACK"))
            worst = min(worst or (99.0, 0, 0), (whole, band, frame))
        if worst:
            print("worst frame %d (%s) at %.2f dB, its band %.2f dB" % (
                worst[2], moments[worst[2]], worst[0], worst[1]))
    finally:
        browser.close()
    return checks.finish()


def realtime(web_dir):
    checks = Checks()
    browser = Browser(web_dir)
    try:
        if not checks.check(browser.open(""), "the page loads and offers to start"):
            return checks.finish()
        browser.evaluate("document.getElementById('play').click()")
        browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 0", 30)
        checks.check(browser.evaluate("window.vorlakAudioState()") == "running decoded",
                     "the music plays through Web Audio (%s)" % browser.evaluate("window.vorlakAudioState()"))
        start, samples = time.time(), []
        while time.time() - start < 60:
            state, position, scenes = browser.status()
            samples.append((time.time() - start, position, scenes))
            if position > 720 or state != "running":
                break
            time.sleep(0.5)
        positions = [p for _, p, _ in samples]
        checks.check(all(a <= b for a, b in zip(positions, positions[1:])) and positions[-1] > positions[0],
                     "the music position grows, never back (%d to %d)" % (positions[0], positions[-1]))
        elapsed = samples[-1][0] - samples[0][0]
        rate = (positions[-1] - positions[0]) / elapsed if elapsed > 0 else 0
        checks.check(14 < rate < 22, "it grows at the music's rate (%.1f units a second, 17.6 expected)" % rate)
        before = [s for _, p, s in samples if p <= 705]
        after = [s for _, p, s in samples if p > 710]
        checks.check(before and after and set(before) == {1} and set(after) == {2},
                     "scene 2 begins when the position passes 705")
        browser.key("rawKeyDown", 27, "Escape")
        browser.key("keyUp", 27, "Escape")
        checks.check(browser.wait_for("window.vorlakState === 'ended'", 10), "Escape ends the show")
        checks.check(browser.evaluate("!document.getElementById('ended').classList.contains('hidden')"),
                     "the page offers to play the show again")
    finally:
        browser.close()
    return checks.finish()


def main(argv):
    if len(argv) == 3 and argv[1] == "realtime":
        return realtime(argv[2])
    if len(argv) == 6 and argv[1] == "deterministic":
        return deterministic(*argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
