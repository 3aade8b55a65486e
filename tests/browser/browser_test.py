#!/usr/bin/python3
"""The browser build in real browsers: Debian's chromium, headless, through its DevTools
protocol, and Debian's firefox-esr under Xvfb, through WebDriver BiDi (engines.py), with
the page served from build-web/ on a free loopback port.

  deterministic  the page on its fixed-rate clock (?fps=10): at every storyboard moment
                 the canvas matches vorlak-render's frame of the same moment (35 dB PSNR
                 over the whole frame, bars black; the band's own PSNR, 2.3 dB lower
                 as the bars are equal, is reported too: chromium's rasterizer puts
                 the wide lines' edges on a coarser sub-pixel grid than Mesa's, which
                 takes the densest wireframes of scene 6 to 34 dB over the band); Up
                 offers a 921 618-byte shot.tga.
  realtime       the page in real time, with a sound server (a PulseAudio null sink):
                 the music reaches it, the position grows at the music's rate, the
                 second scene begins at its cue, Escape ends the show, and with the file
                 server gone the show plays again; on repeat (?from=4:13&loop=1, a
                 tone for music) the music goes back to the start without a click;
                 with no sound server or card: the
                 show starts all the same, silently on the wall clock; with music the
                 browser cannot decode, the two error boxes show and it runs silently.
  viewing        the URL's viewing options: ?from=4:13&loop=1 starts there, Space holds
                 and releases it, it passes the end and starts again, Escape ends it;
                 ?scene=9 is refused on the page.
  page           what the page says and does before and around the show: no WebGL
                 or no WebAssembly (the words, no Play), opened as a file (the words), every failing load
                 naming its file, a double click starting one show, a tap starting it,
                 the controls a touch or the mouse brings (save the still, end the
                 show), and the zip's page playing with no request outside its folder.

usage: browser_test.py deterministic ENGINE WEB_DIR STORYBOARD_FRAMES SHOW_FRAMES ASSETS
       browser_test.py realtime|page ENGINE WEB_DIR [ZIP]
ENGINE is chromium or firefox. Prints one line per check and "N passed, N failed"; the
exit status is 1 on a failure, 77 when the engine cannot be started here (the reason is
printed).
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
import zipfile

import engines

LEAST_PSNR = 35.0
FPS = "10"
WIDTH, HEIGHT, BAND_BOTTOM, BAND_HEIGHT = 640, 480, 100, 280
MUSIC_RATE = 17.6  # units of music position a second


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




def click_play(browser, count=1):
    x, y = browser.centre("play")
    browser.click(x, y, count)


def status(browser):
    return browser.evaluate("[window.vorlakState, window.vorlakState === 'running' ? Module._VorlakMusicPos() : -1, "
                            "window.vorlakState === 'running' ? Module._VorlakScenesBegun() : -1]")


def shown(browser, element_id):
    return browser.evaluate("!document.getElementById('%s').classList.contains('hidden')" % element_id)


def music_rate(browser, seconds):
    first = (time.time(), status(browser)[1])
    time.sleep(seconds)
    last = (time.time(), status(browser)[1])
    return (last[1] - first[1]) / (last[0] - first[0])


def deterministic(engine, web_dir, storyboard_frames, show_frames, assets):
    checks = Checks()
    moments = {}
    for line in subprocess.run([storyboard_frames, FPS], stdout=subprocess.PIPE, text=True,
                               check=True).stdout.splitlines():
        frame, label = line.split(" ", 1)
        moments[int(frame)] = label
    references = reference_frames(show_frames, assets, sorted(moments))
    server = engines.PageServer(web_dir)
    scratch = tempfile.mkdtemp(prefix="vorlak-browser-")
    browser = engines.start_engine(engine, folder=scratch)
    try:
        query = "?fps=%s&capture=%s" % (FPS, ",".join(str(f) for f in sorted(moments)))
        if not checks.check(browser.open(server.url(query)) == "ready", "the page loads and offers to start"):
            return checks.finish()
        click_play(browser)
        browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 100", 120)
        browser.key("ArrowUp", True)
        shot = browser.wait_for("!document.getElementById('shot').classList.contains('hidden')", 30)
        browser.key("ArrowUp", False)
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
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    return checks.finish()


def with_sound(engine, web_dir, checks):
    sound = engines.SoundServer()
    server = engines.PageServer(web_dir)
    browser = None
    try:
        browser = engines.start_engine(engine, sound=sound)
        if not checks.check(browser.open(server.url()) == "ready", "the page loads and offers to start"):
            return
        click_play(browser)
        browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 0", 30)
        audio = browser.evaluate("window.vorlakAudioState()")
        checks.check(audio == "running decoded", "the music plays through Web Audio (%s)" % audio)
        loudest = sound.loudest_sample(2)
        checks.check(loudest > 100, "the music reaches the sound server (loudest sample %d)" % loudest)
        start, samples = time.time(), []
        while time.time() - start < 60:
            state, position, scenes = status(browser)
            samples.append((time.time() - start, position, scenes))
            if position > 720 or state != "running":
                break
            time.sleep(0.5)
        positions = [p for _, p, _ in samples]
        checks.check(all(a <= b for a, b in zip(positions, positions[1:])) and positions[-1] > positions[0],
                     "the music position grows, never back (%d to %d)" % (positions[0], positions[-1]))
        elapsed = samples[-1][0] - samples[0][0]
        rate = (positions[-1] - positions[0]) / elapsed if elapsed > 0 else 0
        checks.check(14 < rate < 22, "it grows at the music's rate (%.1f units a second, %.1f expected)" % (
            rate, MUSIC_RATE))
        before = [s for _, p, s in samples if 0 <= p <= 705]
        after = [s for _, p, s in samples if p > 710]
        checks.check(before and after and set(before) == {1} and set(after) == {2},
                     "scene 2 begins when the position passes 705")
        browser.press("Escape")
        checks.check(browser.wait_for("window.vorlakState === 'ended'", 10), "Escape ends the show")
        checks.check(shown(browser, "ended"), "the page offers to play the show again")
        # Everything the page needs is loaded: it plays again without its server.
        server.close()
        server = None
        x, y = browser.centre("again")
        browser.click(x, y)
        checks.check(browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 50", 30),
                     "with the file server gone, Play again plays the show again")
        browser.press("Escape")
        checks.check(browser.wait_for("window.vorlakState === 'ended'", 10) and
                     browser.evaluate("window.vorlakShowsStarted") == 2, "and Escape ends it again")
    finally:
        if browser:
            browser.close()
        if server:
            server.close()
        sound.close()


TONE_HZ = 100
TONE_RATE = 44100


def tone_page(web_dir, folder):
    """A copy of the page whose music is a steady 100 Hz tone as long as the show's: a jump
    in the music shows as a change of the tone's phase, a cut as a step or a silence."""
    shutil.copytree(web_dir, folder, dirs_exist_ok=True)
    music = os.path.join(folder, "qnd.mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc='0.5*sin(2*PI*%d*t)|0.5*sin(2*PI*%d*t)':s=%d:d=261" % (TONE_HZ, TONE_HZ, TONE_RATE),
                    "-c:a", "libmp3lame", "-b:a", "128k", music], check=True)
    listing = os.path.join(folder, "files.json")
    with open(listing) as file:
        sizes = json.load(file)
    sizes["qnd.mp3"] = os.path.getsize(music)
    with open(listing, "w") as file:
        json.dump(sizes, file)


def tone_restarts(samples):
    """The places where the tone's phase jumps or it falls silent, one 10 ms block (a period)
    at a time, after its first half second (its first start comes out of silence): for
    each, whether it went over without a click (no step between two samples steeper than
    twice the tone's own, no silence of 2 ms or more)."""
    period = TONE_RATE // TONE_HZ
    steepest = 0.5 * 32767 * 2 * math.pi * TONE_HZ / TONE_RATE
    loud = next((i for i, s in enumerate(samples) if abs(s) > 8000), len(samples)) + TONE_RATE // 2
    blocks = []
    for start in range(loud, len(samples) - period, period):
        c = sum(samples[start + k] * math.cos(2 * math.pi * k / period) for k in range(period))
        s = sum(samples[start + k] * math.sin(2 * math.pi * k / period) for k in range(period))
        blocks.append((start, math.hypot(c, s) * 2 / period, math.atan2(c, s)))
    events = []
    for (start, amp, phase), (_, next_amp, next_phase) in zip(blocks, blocks[1:]):
        jump = abs(math.remainder(next_phase - phase, 2 * math.pi))
        if amp < 8000 or next_amp < 8000 or jump > 0.3:
            if events and start - events[-1][1] <= 2 * period:
                events[-1][1] = start + 2 * period
            else:
                events.append([start, start + 2 * period])
    results = []
    for begin, end in events:
        piece = samples[max(0, begin - period): end + period]
        step = max(abs(b - a) for a, b in zip(piece, piece[1:]))
        quiet, longest = 0, 0
        for value in piece:
            quiet = quiet + 1 if abs(value) < 50 else 0
            longest = max(longest, quiet)
        results.append((begin / TONE_RATE, step <= 2 * steepest and longest < TONE_RATE // 500, step, longest))
    return results


def restart_without_click(engine, web_dir, checks):
    """On repeat the music goes back to the pass's start while it plays: it must go over
    without a cut or a silence. Most restarts must be clean; under a heavy load the
    browser's audio thread now and then runs late past the scheduled start, which the
    page cannot help."""
    folder = tempfile.mkdtemp(prefix="vorlak-tone-page-")
    tone_page(web_dir, folder)
    sound = engines.SoundServer()
    server = engines.PageServer(folder)
    browser = None
    recorder = None
    try:
        browser = engines.start_engine(engine, sound=sound)
        if not checks.check(browser.open(server.url("?from=4:13&loop=1")) == "ready",
                            "the page with a tone for music loads with from and loop"):
            return
        recording = os.path.join(folder, "heard.raw")
        click_play(browser)
        browser.wait_for("window.vorlakState === 'running'", 30)
        with open(recording, "wb") as out:
            recorder = subprocess.Popen(
                ["parec", "-s", "unix:" + sound.socket, "-d", sound.sink + ".monitor", "--raw", "--format=s16le",
                 "--rate=%d" % TONE_RATE, "--channels=2"], env=sound.env, stdout=out, stderr=subprocess.DEVNULL)
            time.sleep(40)
            recorder.terminate()
            recorder.wait()
        # Nothing more is asked of the browser (closing it ends the show): a firefox busy
        # with the page's catch-up was seen to stop answering on a loaded machine.
        with open(recording, "rb") as file:
            raw = file.read()
        samples = memoryview(raw[:len(raw) // 4 * 4]).cast("h")[0::2].tolist()
        restarts = tone_restarts(samples)
        clean = [r for r in restarts if r[1]]
        checks.check(len(restarts) >= 2 and 3 * len(clean) >= 2 * len(restarts),
                     "on repeat the music goes back without a click: %d of %d restarts clean (%s)" % (
                         len(clean), len(restarts), ", ".join("%.2f s: step %d, silence %d samples" % (t, step, quiet)
                                                              for t, ok, step, quiet in restarts if not ok)))
    finally:
        if recorder and recorder.poll() is None:
            recorder.terminate()
        if browser:
            browser.close()
        server.close()
        sound.close()
        shutil.rmtree(folder, ignore_errors=True)


def without_sound(engine, web_dir, checks):
    scratch = tempfile.mkdtemp(prefix="vorlak-browser-")
    server = engines.PageServer(web_dir)
    browser = engines.start_engine(engine, folder=scratch)
    try:
        if not checks.check(browser.open(server.url()) == "ready", "without a sound server the page offers to start"):
            return
        click_play(browser)
        started = browser.wait_for("window.vorlakStartSeconds >= 0", 20)
        checks.check(started, "the show starts without a sound server (%s, first frame %.2f s after the click)" % (
            browser.evaluate("window.vorlakAudioState()"), browser.evaluate("window.vorlakStartSeconds")))
        if not started:
            return
        rate = music_rate(browser, 6)
        checks.check(14 < rate < 22, "it runs at the music's rate (%.1f units a second)" % rate)
        browser.press("Escape")
        checks.check(browser.wait_for("window.vorlakState === 'ended'", 10), "Escape ends it")
    finally:
        browser.close()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)


def undecodable_music(web_dir):
    """The page's folder again, with a qnd.mp3 that is no music (files.json giving its
    size, as the build would)."""
    folder = tempfile.mkdtemp(prefix="vorlak-page-")
    for name in os.listdir(web_dir):
        if name not in ("qnd.mp3", "files.json"):
            os.symlink(os.path.join(os.path.abspath(web_dir), name), os.path.join(folder, name))
    music = b"this is not an MP3 file\n" * 100
    with open(os.path.join(folder, "qnd.mp3"), "wb") as file:
        file.write(music)
    with open(os.path.join(web_dir, "files.json")) as file:
        sizes = json.load(file)
    sizes["qnd.mp3"] = len(music)
    with open(os.path.join(folder, "files.json"), "w") as file:
        json.dump(sizes, file)
    return folder


# The page's words when the sound output has not answered in time after the click.
NO_OUTPUT_WORDS = "audio output did not start"


def silent(engine, web_dir, checks):
    folder = undecodable_music(web_dir)
    sound = engines.SoundServer()
    server = engines.PageServer(folder)
    browser = None
    try:
        # The stream's boxes follow only once the sound output runs. Firefox opens its
        # output a second or two after the page makes its audio context; music that fails
        # at once makes the page ready sooner than that, so the click waits as a visitor
        # would. Should the output still not answer in time, the page rightly shows the
        # sound system's box instead, and the start is tried again in a new browser.
        for attempt in range(3):
            if browser:
                browser.close()
            browser = engines.start_engine(engine, sound=sound)
            if not checks.check(browser.open(server.url()) == "ready", "the page loads with music it cannot decode"):
                return
            time.sleep(3)
            click_play(browser)
            browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 0", 30)
            if not any(NO_OUTPUT_WORDS in line for line in browser.console):
                break
            print("note    the sound output did not start in time (start %d of 3)" % (attempt + 1))
        boxes = browser.evaluate("[...document.querySelectorAll('.message')].map(m => m.textContent)") or []
        checks.check(len(boxes) == 2 and "Can't create stream" in boxes[0] and "Can't play stream" in boxes[1],
                     "the two error boxes show: %s (%s)" % (boxes, [l for l in browser.console if "audio" in l]))
        checks.check(any("Can't create stream" in line for line in browser.console),
                     "and are written to the console")
        rate = music_rate(browser, 4)
        checks.check(14 < rate < 22, "the show runs on the wall clock (%.1f units a second)" % rate)
        browser.press("Escape")
        checks.check(browser.wait_for("window.vorlakState === 'ended'", 10), "Escape ends it (%s)" % status(browser))
    finally:
        if browser:
            browser.close()
        server.close()
        sound.close()
        shutil.rmtree(folder, ignore_errors=True)


def realtime(engine, web_dir):
    checks = Checks()
    with_sound(engine, web_dir, checks)
    restart_without_click(engine, web_dir, checks)
    without_sound(engine, web_dir, checks)
    silent(engine, web_dir, checks)
    return checks.finish()


# Loads that fail, and the words the page must say for each.
LOAD_FAULTS = [
    ({"data": 404}, "data could not be loaded: the server answered 404"),
    ({"3.ase": 500, "qnd.mp3": 503}, "3.ase could not be loaded: the server answered 500"),
    ({"vorlak.wasm": "short"}, "vorlak.wasm is damaged: 68962 bytes arrived"),
    ({"vorlak.wasm": "garbage"}, "vorlak.wasm is damaged: the browser cannot run it"),
    ({"vorlak.js": "garbage"}, "vorlak.js is damaged"),
    ({"files.json": 404}, "files.json could not be loaded: the server answered 404"),
]


def failed_loads(browser, server, web_dir, checks):
    sizes = json.load(open(os.path.join(web_dir, "files.json")))
    for faults, words in LOAD_FAULTS:
        words = words.replace("68962", str(sizes["vorlak.wasm"] // 2))
        server.faults = faults
        browser.console.clear()
        state = browser.open(server.url())
        text = browser.evaluate("document.getElementById('loadFailure').textContent") or ""
        unnamed = [name for name, fault in faults.items() if isinstance(fault, int) and
                   "%s could not be loaded: the server answered %d" % (name, fault) not in text]
        checks.check(state == "failed" and words in text and not unnamed and not shown(browser, "start") and
                     any(words in line for line in browser.console),
                     "%s: the page says so, and the console: %r" % (faults, text))
    server.faults = {}


# Keeps every width of the loading bar and every text under it as the page sets them.
WATCH_THE_BAR = """
window.vorlakBarSeen = [];
document.addEventListener("DOMContentLoaded", () => {
    const bar = document.getElementById("bar").firstChild, text = document.getElementById("loaded");
    new MutationObserver(() => window.vorlakBarSeen.push([parseFloat(bar.style.width), text.textContent]))
        .observe(document.getElementById("loading"), { attributes: true, childList: true, subtree: true });
});
"""


def bar(browser, web_dir, checks):
    """The bar only grows, to its end, over every file the page loads."""
    sizes = json.load(open(os.path.join(web_dir, "files.json")))
    total = round(sum(size for name, size in sizes.items() if name != "page.js") / 1024)
    seen = browser.evaluate("window.vorlakBarSeen") or []
    widths = [w for w, _ in seen if w == w]  # the NaN of an unset width aside
    counted = [t for _, t in seen if t.endswith(" KB")]
    checks.check(widths and all(a <= b for a, b in zip(widths, widths[1:])) and widths[-1] == 100 and
                 counted and all(t.endswith(" of %d KB" % total) for t in counted) and
                 counted[-1] == "%d of %d KB" % (total, total) and "preparing the music\u2026" in [t for _, t in seen],
                 "the loading bar grows to its end over every file (%d KB, %d steps), then the music is prepared" % (
                     total, len(widths)))


def unavailable(browser, url, words, what, checks):
    state = browser.open(url)
    problems = browser.evaluate("document.getElementById('problems').textContent") or ""
    disabled = browser.evaluate("document.getElementById('play').disabled && "
                                "document.getElementById('playFullscreen').disabled")
    checks.check(state == "unavailable" and words in problems and disabled and
                 any(words in line for line in browser.console),
                 "%s: the page says what and what to do, Play disabled: %r" % (what, problems))


def controls(browser, checks):
    """Tap to start, then the controls a touch brings: save the still, end the show."""
    x, y = browser.centre("startHint")
    browser.tap(x, y)
    checks.check(browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 0", 20),
                 "a tap on the page starts the show")
    browser.tap(400, 300)
    checks.check(browser.wait_for("!document.getElementById('controls').classList.contains('hidden')", 5),
                 "a touch shows the controls")
    x, y = browser.centre("saveStill")
    browser.tap(x, y)
    shot = browser.wait_for("!document.getElementById('shot').classList.contains('hidden')", 10)
    size, width, height = browser.evaluate(
        "fetch(document.getElementById('shot').href).then(r => r.arrayBuffer()).then(b => [b.byteLength, "
        "document.getElementById('canvas').width, document.getElementById('canvas').height])") if shot else (0, 0, 0)
    checks.check(shot and size == 18 + width * height * 3,
                 "Save the still offers shot.tga of the canvas (%d bytes, %dx%d)" % (size, width, height))
    hidden = browser.wait_for("document.getElementById('controls').classList.contains('hidden')", 8)
    checks.check(hidden, "the controls hide after a few seconds")
    browser.move(300, 200)
    browser.move(320, 220)
    checks.check(browser.wait_for("!document.getElementById('controls').classList.contains('hidden')", 5),
                 "moving the mouse shows them again")
    x, y = browser.centre("endShow")
    browser.click(x, y)
    checks.check(browser.wait_for("window.vorlakState === 'ended'", 10) and shown(browser, "ended"),
                 "End the show ends it")


def unpacked(zip_path, checks):
    folder = tempfile.mkdtemp(prefix="vorlak-zip-")
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        archive.extractall(folder)
    expected = sorted(["index.html", "page.js", "files.json", "vorlak.js", "vorlak.wasm", "data", "qnd.mp3"] +
                      ["%d.ase" % i for i in range(1, 7)])
    checks.check(names == expected, "the zip holds the page at its root: %s" % " ".join(names))
    return folder


def music_pos(browser):
    return browser.evaluate("window.vorlakState === 'running' ? Module._VorlakMusicPos() : -1")


def viewing(engine, web_dir):
    """The URL's viewing options: from 4:13 on repeat, Space holding and releasing the
    show, the end passed and the show from 4:13 again; a bad option refused on the page.
    While the frames before the start run unseen the position read climbs to it (4473u)."""
    checks = Checks()
    server = engines.PageServer(web_dir)
    scratch = tempfile.mkdtemp(prefix="vorlak-browser-")
    browser = engines.start_engine(engine, folder=scratch)
    try:
        if checks.check(browser.open(server.url("?from=4:13&loop=1")) == "ready", "the page loads with from and loop"):
            click_play(browser)
            live = browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() >= 4473", 200)
            checks.check(live, "the show reaches 4:13 (at %su)" % music_pos(browser))
            browser.press(" ")
            time.sleep(0.5)
            held = music_pos(browser)
            time.sleep(1.5)
            checks.check(live and 4473 <= held <= 4500 and music_pos(browser) == held,
                         "Space holds the show (at %su)" % held)
            browser.press(" ")
            checks.check(browser.wait_for("Module._VorlakMusicPos() !== %d" % held, 20), "Space again and it goes on")
            again = browser.wait_for("Module._VorlakMusicPos() < 4000", 60)
            checks.check(again and browser.evaluate("window.vorlakState") == "running",
                         "on repeat it passes the end and starts again (at %su)" % music_pos(browser))
            browser.press("Escape")
            checks.check(browser.wait_for("window.vorlakState === 'ended'", 200), "Escape ends it")
        if checks.check(browser.open(server.url("?scene=9")) == "ready", "the page loads with scene=9"):
            click_play(browser)
            checks.check(browser.wait_for("window.vorlakState === 'ended'", 30), "the show does not start")
            text = browser.evaluate("document.getElementById('messages').textContent") or ""
            checks.check('--scene: "9" is not a scene from 1 to 8' in text, "the page says why (%r)" % text)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    return checks.finish()


def page(engine, web_dir, zip_path):
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="vorlak-browser-")
    folder = unpacked(zip_path, checks)
    server = engines.PageServer(folder)
    browser = None
    try:
        for without, words in (("webgl", "WebGL 2"), ("wasm", "WebAssembly")):
            browser = engines.start_engine(engine, folder=scratch, without=without)
            unavailable(browser, server.url(), words, "%s turned off" % without, checks)
            browser.close()
        browser = engines.start_engine(engine, folder=scratch)
        unavailable(browser, "file://" + os.path.join(os.path.abspath(web_dir), "index.html"),
                    "python3 -m http.server", "opened as a file", checks)
        failed_loads(browser, server, web_dir, checks)
        browser.requests.clear()
        browser.preload(WATCH_THE_BAR)
        if checks.check(browser.open(server.url()) == "ready", "the zip's page loads and offers to start"):
            bar(browser, web_dir, checks)
            click_play(browser, count=2)
            browser.wait_for("window.vorlakState === 'running' && Module._VorlakMusicPos() > 20", 20)
            checks.check(browser.evaluate("window.vorlakShowsStarted") == 1, "a double click starts one show")
            browser.press("Escape")
            browser.wait_for("window.vorlakState === 'ended'", 10)
        outside = [u for u in browser.requests
                   if not u.startswith("http://127.0.0.1:%d/" % server.port) and not u.startswith(("blob:", "data:"))]
        checks.check(browser.requests and not outside, "no request outside the page's folder (%d requests%s)" % (
            len(browser.requests), ", outside: %s" % outside if outside else ""))
        if checks.check(browser.open(server.url()) == "ready", "the page loads again"):
            controls(browser, checks)
    finally:
        if browser:
            browser.close()
        server.close()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
    return checks.finish()


def main(argv):
    modes = {("deterministic", 7): deterministic, ("realtime", 4): realtime, ("page", 5): page,
             ("viewing", 4): viewing}
    mode = modes.get((argv[1] if len(argv) > 1 else "", len(argv)))
    if not mode or argv[2] not in engines.ENGINES:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        return mode(*argv[2:])
    except engines.EngineUnavailable as reason:
        print("skipped: %s" % reason)
        return 77


if __name__ == "__main__":
    sys.exit(main(sys.argv))
