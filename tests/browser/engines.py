"""What the browser tests drive the page with: a file server for the page's folder that
can be told to fail, a PulseAudio sound server with a null sink, an X display, and the
two engines behind one interface: Debian's chromium, headless, through its DevTools
protocol, and Debian's firefox-esr under Xvfb (its headless mode has no WebGL without a
GPU), through WebDriver BiDi. Every process is started here with free names and numbers
and stopped by its pid."""
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


class EngineUnavailable(Exception):
    """The engine cannot be started here; its tests are skipped with this reason."""


def wait_until(predicate, seconds, step=0.1):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class PageServer:
    """The page's folder on a free loopback port, in a thread of this process. faults
    maps a file name to an HTTP status to answer instead, to "short" for a file that
    arrives cut in half or to "garbage" for zeros of its length; every request's path
    is kept."""

    def __init__(self, folder):
        self.faults = {}
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def send_head(self):
                server.requests.append(self.path)
                name = self.path.split("?")[0].lstrip("/")
                fault = server.faults.get(name)
                if isinstance(fault, int):
                    self.send_error(fault)
                    return None
                if fault in ("short", "garbage"):
                    with open(os.path.join(folder, name), "rb") as file:
                        body = file.read()
                    body = body[:len(body) // 2] if fault == "short" else bytes(len(body))
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return None
                return super().send_head()

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return "http://127.0.0.1:%d/index.html%s" % (self.port, query)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class SoundServer:
    """PulseAudio with one null sink, in its own runtime folder; PULSE_SERVER for the
    browsers that should play to it."""

    def __init__(self):
        if not shutil.which("pulseaudio") or not shutil.which("pactl"):
            raise EngineUnavailable("no pulseaudio or pactl (scripts/deps-web.sh installs them)")
        self.folder = tempfile.mkdtemp(prefix="vorlak-pulse-")
        self.sink = "vorlak_null_%d" % os.getpid()
        self.socket = os.path.join(self.folder, "native")
        config = os.path.join(self.folder, "pulse.pa")
        with open(config, "w") as file:
            file.write("load-module module-null-sink sink_name=%s rate=44100 channels=2\n"
                       "set-default-sink %s\n"
                       "load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n"
                       % (self.sink, self.sink, self.socket))
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, PULSE_RUNTIME_PATH=self.folder,
                        HOME=self.folder, PULSE_SERVER="unix:" + self.socket)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "-F", config, "--exit-idle-time=-1", "--daemonize=no", "--disallow-exit",
             "--use-pid-file=no", "--log-target=file:" + os.path.join(self.folder, "pulse.log")],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: self.pactl("info") is not None, 10):
            self.close()
            raise EngineUnavailable("PulseAudio did not start")

    def pactl(self, *args):
        result = subprocess.run(["pactl", "-s", "unix:" + self.socket] + list(args), env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def loudest_sample(self, seconds):
        """The loudest 16-bit sample reaching the sink over that many seconds."""
        try:
            raw = subprocess.run(
                ["timeout", str(seconds), "parec", "-s", "unix:" + self.socket, "-d", self.sink + ".monitor",
                 "--raw", "--format=s16le", "--rate=44100", "--channels=2"],
                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=seconds + 10).stdout
        except (OSError, subprocess.TimeoutExpired):
            return 0
        samples = memoryview(raw[:len(raw) // 2 * 2]).cast("h")
        return max((abs(s) for s in samples), default=0)

    def close(self):
        stop(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


def no_sound_env(folder):
    """An environment with no sound server and no sound card: PulseAudio's socket names
    nothing and ALSA has no device."""
    alsa = os.path.join(folder, "asound.conf")
    open(alsa, "w").close()
    return dict(os.environ, PULSE_SERVER="unix:" + os.path.join(folder, "no-pulse"),
                ALSA_CONFIG_PATH=alsa, XDG_RUNTIME_DIR=folder)


class Display:
    """Xvfb on a display number it picks itself."""

    def __init__(self, folder):
        if not shutil.which("Xvfb"):
            raise EngineUnavailable("no Xvfb (scripts/deps-web.sh installs xvfb)")
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            stop(self.process)
            raise EngineUnavailable("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        stop(self.process)


class Engine:
    """One browser with one page. evaluate() runs an expression in the page (awaiting a
    promise) and gives its value; console and requests collect what the page logged
    and fetched."""

    name = ""

    def __init__(self):
        self.console = []
        self.requests = []

    def wait_for(self, expression, seconds):
        def holds():
            try:
                return bool(self.evaluate(expression))
            except RuntimeError:
                return False  # the page is still loading
        return wait_until(holds, seconds, 0.2) is not None

    def open(self, url, seconds=60):
        """Goes to url and waits until the page has settled: ready to play, or saying why not."""
        self.navigate(url)
        self.wait_for("['ready', 'unavailable', 'failed'].includes(window.vorlakState)", seconds)
        try:
            return self.evaluate("window.vorlakState")
        except RuntimeError:
            return None

    def centre(self, element_id):
        return self.evaluate("(() => { const r = document.getElementById('%s').getBoundingClientRect(); "
                             "return [r.x + r.width / 2, r.y + r.height / 2]; })()" % element_id)

    def press(self, key):
        """Down, held a moment as a person holds it and until the show has drawn two
        frames (a press and release that both arrive before the show's next frame go
        unseen, as on a desktop; a loaded machine draws slowly), then up."""
        frames = self.evaluate("window.vorlakFramesPresented")
        self.key(key, True)
        time.sleep(0.3)
        self.wait_for("window.vorlakFramesPresented >= %d" % (frames + 2), 10)
        self.key(key, False)


class Chromium(Engine):
    name = "chromium"
    keys = {"Escape": 27, "ArrowUp": 38, " ": 32}

    def __init__(self, env=None, flags=()):
        super().__init__()
        program = os.environ.get("VORLAK_CHROMIUM") or shutil.which("chromium")
        if not program:
            raise EngineUnavailable("no chromium (scripts/deps-web.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="vorlak-chromium-")
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--autoplay-policy=no-user-gesture-required", "--window-size=800,600"] + list(flags)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # chromium refuses to start as root without it
        self.browser = subprocess.Popen([program] + args + ["about:blank"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.socket = websocket.create_connection(self._page_socket(), timeout=300)
        except Exception:
            self.close()
            raise
        self.next_id = 0
        for domain in ("Runtime", "Network", "Page"):
            self.call(domain + ".enable")

    def _page_socket(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(active) and open(active).read().count("\n") >= 1:
                port = open(active).read().split("\n")[0]
                for tab in json.load(urllib.request.urlopen("http://127.0.0.1:%s/json" % port)):
                    if tab["type"] == "page":
                        return tab["webSocketDebuggerUrl"]
            if self.browser.poll() is not None:
                break
            time.sleep(0.1)
        raise EngineUnavailable("chromium did not open its DevTools port")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value")) for a in message["params"]["args"]))
            elif message.get("method") == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True,
                           userGesture=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def preload(self, source):
        """Runs source in every page from now on, before the page's own scripts."""
        self.call("Page.addScriptToEvaluateOnNewDocument", source=source)

    def key(self, key, down):
        code = self.keys[key]
        self.call("Input.dispatchKeyEvent", type="rawKeyDown" if down else "keyUp", windowsVirtualKeyCode=code,
                  nativeVirtualKeyCode=code, key=key, code=key)

    def click(self, x, y, count=1):
        for n in range(1, count + 1):
            for kind in ("mousePressed", "mouseReleased"):
                self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=n)

    def move(self, x, y):
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def tap(self, x, y):
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def close(self):
        if getattr(self, "socket", None):
            self.socket.close()
        stop(self.browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def from_remote(value):
    """A WebDriver BiDi remote value as Python data."""
    kind = value.get("type")
    if kind in ("string", "number", "boolean"):
        number = value.get("value")
        return float("nan") if number == "NaN" else number
    if kind in ("undefined", "null"):
        return None
    if kind in ("array", "set"):
        return [from_remote(v) for v in value.get("value", [])]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else from_remote(k): from_remote(v) for k, v in value.get("value", [])}
    return value.get("value")


class Firefox(Engine):
    name = "firefox"
    keys = {"Escape": "\ue00c", "ArrowUp": "\ue013", " ": " "}

    def __init__(self, env=None, prefs=None):
        super().__init__()
        program = os.environ.get("VORLAK_FIREFOX") or shutil.which("firefox-esr")
        if not program:
            raise EngineUnavailable("no firefox-esr (scripts/deps-web.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="vorlak-firefox-")
        self.display = self.browser = self.socket = None
        try:
            self.display = Display(self.profile)
            with open(os.path.join(self.profile, "user.js"), "w") as file:
                settings = {"browser.shell.checkDefaultBrowser": False, "media.autoplay.default": 0,
                            "media.autoplay.blocking_policy": 0, "datareporting.policy.dataSubmissionEnabled": False,
                            "browser.aboutwelcome.enabled": False}
                settings.update(prefs or {})
                for name, value in settings.items():
                    file.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
            env = dict(env or os.environ, DISPLAY=self.display.name, MOZ_CRASHREPORTER_DISABLE="1")
            log = open(os.path.join(self.profile, "firefox.log"), "w")
            self.browser = subprocess.Popen(
                [program, "--no-remote", "--profile", self.profile, "--remote-debugging-port=0", "about:blank"],
                env=env, stdout=log, stderr=subprocess.STDOUT)
            log.close()
            address = wait_until(self._address, 60)
            if not address:
                raise EngineUnavailable("firefox-esr did not open its WebDriver BiDi port")
            # The remote agent refuses connections that carry an Origin header.
            self.socket = websocket.create_connection(address + "/session", timeout=300, suppress_origin=True)
            self.next_id = 0
            self.call("session.new", capabilities={})
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            self.call("session.subscribe", events=["log.entryAdded", "network.beforeRequestSent"])
            self.call("browsingContext.setViewport", context=self.context, viewport={"width": 800, "height": 600})
        except Exception:
            self.close()
            raise

    def _address(self):
        if self.browser.poll() is not None:
            raise EngineUnavailable("firefox-esr stopped at start (status %d)" % self.browser.returncode)
        with open(os.path.join(self.profile, "firefox.log"), errors="replace") as log:
            for line in log:
                if "WebDriver BiDi listening on " in line:
                    return line.split("listening on ")[1].strip()
        return None

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "log.entryAdded":
                self.console.append(message["params"].get("text") or "")
            elif message.get("method") == "network.beforeRequestSent":
                self.requests.append(message["params"]["request"]["url"])
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s %s" % (method, message.get("error"), message.get("message")))
                return message["result"]

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=expression, target={"context": self.context},
                           awaitPromise=True, userActivation=True)
        if result.get("type") == "exception":
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return from_remote(result["result"])

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="interactive")

    def preload(self, source):
        """Runs source in every page from now on, before the page's own scripts."""
        self.call("script.addPreloadScript", functionDeclaration="() => {\n%s\n}" % source)

    def _perform(self, source):
        self.call("input.performActions", context=self.context, actions=[source])

    def key(self, key, down):
        self._perform({"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown" if down else "keyUp", "value": self.keys[key]}]})

    def _pointer(self, kind, x, y, presses):
        actions = [{"type": "pointerMove", "x": int(x), "y": int(y)}]
        for _ in range(presses):
            actions += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self._perform({"type": "pointer", "id": kind, "parameters": {"pointerType": kind}, "actions": actions})

    def click(self, x, y, count=1):
        self._pointer("mouse", x, y, count)

    def move(self, x, y):
        self._pointer("mouse", x, y, 0)

    def tap(self, x, y):
        self._pointer("touch", x, y, 1)

    def close(self):
        if self.socket:
            try:
                self.call("browser.close")
            except Exception:
                pass
            self.socket.close()
        if self.browser:
            try:
                self.browser.wait(20)
            except subprocess.TimeoutExpired:
                stop(self.browser)
        if self.display:
            self.display.close()
        shutil.rmtree(self.profile, ignore_errors=True)


ENGINES = {"chromium": Chromium, "firefox": Firefox}


# What a browser can be told to go without, in each engine's own terms (chromium without
# its JIT, as in hardened browsing modes, has no WebAssembly).
TURNED_OFF = {
    "chromium": {"webgl": ["--disable-webgl", "--disable-3d-apis"], "wasm": ["--js-flags=--jitless"]},
    "firefox": {"webgl": {"webgl.disabled": True}, "wasm": {"javascript.options.wasm": False}},
}


def start_engine(name, sound=None, folder=None, without=None):
    """The named engine, with sound through the SoundServer given or with none at all,
    and with WebGL ("webgl") or WebAssembly ("wasm") turned off when without names it."""
    env = sound.env if sound else no_sound_env(folder)
    if name == "chromium":
        return Chromium(env, TURNED_OFF[name][without] if without else [])
    return Firefox(env, TURNED_OFF[name][without] if without else {})
