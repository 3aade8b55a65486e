#!/usr/bin/python3
"""The page's frame rate in real time, scene by scene: the show played once from the
first note to its end in Debian's headless chromium (its software WebGL, a 640x480
viewport, no sound server), the frames it presented counted against the clock while
each scene ran.

usage: page_frame_rate.py WEB_DIR
Prints "scene N frames F seconds S" for each scene; the exit status is 77 (with the
reason) when chromium cannot be started, 1 when the show did not play.
"""
import os
import sys
import shutil
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "browser"))
import engines  # noqa: E402

SAMPLE = ("[performance.now() / 1000, window.vorlakFramesPresented, window.vorlakState, "
          "window.vorlakState === 'running' ? Module._VorlakScenesBegun() : 0]")


def main(web_dir):
    scratch = tempfile.mkdtemp(prefix="vorlak-bench-")
    server = engines.PageServer(web_dir)
    browser = None
    try:
        browser = engines.start_engine("chromium", folder=scratch)
        browser.call("Emulation.setDeviceMetricsOverride", width=640, height=480, deviceScaleFactor=1, mobile=False)
        if browser.open(server.url()) != "ready":
            print("the page did not offer to start", file=sys.stderr)
            return 1
        x, y = browser.centre("play")
        browser.click(x, y)
        samples = []
        deadline = time.time() + 400
        while time.time() < deadline:
            sample = browser.evaluate(SAMPLE)
            if sample[2] == "ended":
                break
            samples.append(sample)
            time.sleep(0.25)
        scenes = {}
        for seconds, frames, _, scene in samples:
            if scene > 0:
                first, _ = scenes.get(scene, ((seconds, frames), None))
                scenes[scene] = (first, (seconds, frames))
        if sorted(scenes) != list(range(1, 9)):
            print("the show did not play every scene: %s" % sorted(scenes), file=sys.stderr)
            return 1
        for scene, ((t0, f0), (t1, f1)) in sorted(scenes.items()):
            print("scene %d frames %d seconds %.3f" % (scene, f1 - f0, t1 - t0))
        return 0
    except engines.EngineUnavailable as reason:
        print("skipped: %s" % reason)
        return 77
    finally:
        if browser:
            browser.close()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
