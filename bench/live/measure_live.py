#!/usr/bin/env python3
"""The live show's picture against its sound, and its processor use with and without
frame pacing: a measurement, not a test.

The real vorlak program plays on a private Xvfb display into a PulseAudio null sink.
One ffmpeg process captures the screen and the sink's monitor together, so both carry
the timestamps of one clock. Then:

  * the captured sound is aligned with the decoded music file (cross-correlation),
    which says which moment of the music was heard at each capture time;
  * each changed captured frame is matched with the renderer's frames of the same
    interval at 100 frames a second (one a tick), which says which moment it shows;
  * at the visible scene changes the first captured frame of the new scene is held
    against the moment the music passes that scene's cue.

The offset is picture time minus sound time: positive when the picture comes late.
The screen is grabbed GRAB_RATE times a second, so a frame is seen up to one grab
interval after it was presented; half an interval is taken off every offset.

Then the show plays the same stretch twice more, paced (the default) and with
--fps-cap off, and the processor time it used is read from /proc.

  bench/live/measure_live.py BUILD-DIR [--from T] [--seconds S]

BUILD-DIR is a Linux build with vorlak, vorlak-render and show/ (the default set).
Prints the figures; needs Xvfb, pulseaudio, pactl, ffmpeg and python3-numpy
(scripts/deps.sh installs them).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

GRAB_RATE = 200          # screen grabs a second
SAMPLE_RATE = 44100
UNIT_BYTES = 10000       # the show's music unit
BYTE_RATE = 176400       # the show's music: 44.1 kHz 16-bit stereo
BAND = (640, 280, 0, 100)  # the band of the 640x480 frame: width, height, x, y (from the top)
SMALL = (64, 28)         # frames are compared at this size
SCENE_CUES = [705, 1300, 1780, 2300, 2980, 3400, 3900]  # scenes 2 ... 8 begin past these units


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


class Session:
    """Xvfb and PulseAudio of our own, ended when done."""

    def __init__(self, work):
        self.work = work
        self.children = []
        read, write = os.pipe()
        self.children.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        self.display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=os.path.join(work, "run"))
        self.env.pop("PULSE_SERVER", None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        script = os.path.join(work, "pulse.pa")
        with open(script, "w") as f:
            f.write("load-module module-null-sink sink_name=vorlak_null rate=44100 channels=2\n"
                    "set-default-sink vorlak_null\nload-module module-native-protocol-unix\n")
        self.children.append(subprocess.Popen(
            ["pulseaudio", "-n", "-F", script, "--exit-idle-time=-1", "--daemonize=no", "--disallow-exit"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        else:
            raise SystemExit("PulseAudio did not start")

    def close(self):
        for child in reversed(self.children):
            child.terminate()
            child.wait()


def start_show(session, build, options):
    return subprocess.Popen([os.path.join(build, "shell", "vorlak"), "--assets", os.path.join(build, "show")] + options,
                            env=dict(session.env, SDL_AUDIODRIVER="pulseaudio"), cwd=session.work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def gray_frames(path_or_pattern, extra_input=()):
    """Band frames at SMALL size, as float arrays, from a video or an image sequence."""
    w, h, x, y = BAND
    out = subprocess.run(["ffmpeg", "-loglevel", "error", *extra_input, "-i", path_or_pattern, "-vf",
                          f"crop={w}:{h}:{x}:{y},scale={SMALL[0]}:{SMALL[1]}:flags=area", "-vsync", "0",
                          "-f", "rawvideo", "-pix_fmt", "gray", "-"], check=True, capture_output=True).stdout
    size = SMALL[0] * SMALL[1]
    return np.frombuffer(out, np.uint8).reshape(-1, size).astype(np.float32)


def frame_times(video):
    out = subprocess.run(["ffprobe", "-loglevel", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=pts_time", "-of", "csv=p=0", video], check=True, capture_output=True, text=True).stdout
    return np.array([float(t) for t in out.split() if t and t != "N/A"])


def pcm(path, extra=()):
    out = subprocess.run(["ffmpeg", "-loglevel", "error", *extra, "-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                          str(SAMPLE_RATE), "-f", "s16le", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(out, np.int16).astype(np.float32)


def audio_start_time(video):
    out = subprocess.run(["ffprobe", "-loglevel", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=start_time", "-of", "csv=p=0", video], check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def music_offset(heard, music, guess):
    """Music time minus capture-audio time, by cross-correlating envelopes near guess."""
    def envelope(x):
        x = np.abs(x)
        block = SAMPLE_RATE // 1000  # 1 ms blocks
        n = len(x) // block
        return x[: n * block].reshape(n, block).mean(axis=1)
    a, b = envelope(heard), envelope(music)
    a = a - a.mean()
    start = max(0, int(guess * 1000) - 2000)
    b = b[start: start + len(a) + 4000]
    b = b - b.mean()
    n = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    corr = np.fft.irfft(np.fft.rfft(b, n) * np.conj(np.fft.rfft(a, n)), n)
    lag = int(np.argmax(corr[: len(b)]))
    return (start + lag) / 1000.0


def cue_seconds(units):
    return (units + 1) * UNIT_BYTES / BYTE_RATE


def capture(session, build, options, seconds, work):
    video = os.path.join(work, "capture.mkv")
    show = start_show(session, build, options)
    time.sleep(0.3)
    run(["ffmpeg", "-loglevel", "error", "-y", "-thread_queue_size", "4096", "-f", "x11grab", "-framerate",
         str(GRAB_RATE), "-video_size", "640x480", "-i", session.display, "-thread_queue_size", "4096", "-f",
         "pulse", "-i", "vorlak_null.monitor", "-t", str(seconds), "-c:v", "ffv1", "-c:a", "pcm_s16le", video],
        env=session.env)
    show.terminate()
    show.wait()
    return video


def percentile(values, p):
    return float(np.percentile(np.array(values), p)) if len(values) else float("nan")


def sync_figures(build, session, start, seconds, work):
    options = ["--from", str(start)] if start > 0 else []
    video = capture(session, build, options, seconds, work)
    times = frame_times(video)
    frames = gray_frames(video)
    count = min(len(times), len(frames))
    times, frames = times[:count], frames[:count]
    heard = pcm(video)
    music = pcm(os.path.join(build, "show", "qnd.mp3"))
    audio_t0 = audio_start_time(video)
    # Capture time t hears music moment t + shift.
    shift = music_offset(heard, music, start) - audio_t0

    # Changed frames only: each is the first grab after a present.
    changed = [0] + [i for i in range(1, count) if np.abs(frames[i] - frames[i - 1]).mean() > 0.5]
    first_shown = next((i for i in changed if frames[i].mean() > 8), None)
    if first_shown is None:
        raise SystemExit("the capture shows no picture")
    lo, hi = times[first_shown] + shift - 0.5, times[-1] + shift + 0.5
    lo = max(lo, 0.0)
    refs = os.path.join(work, "ref")
    run([os.path.join(build, "vorlak-render"), "--assets", os.path.join(build, "show"), "--fps", "100", "--from",
         f"{lo:.2f}", "--to", f"{hi:.2f}", "--frames", refs], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    names = sorted(os.listdir(refs))
    first_ref = int(names[0].split("-")[1].split(".")[0])
    ref = gray_frames(os.path.join(refs, "frame-%06d.png"), ["-start_number", str(first_ref)])
    ref_times = (first_ref + np.arange(len(ref))) / 100.0

    offsets, misses = [], 0
    half_grab = 0.5 / GRAB_RATE
    for i in changed:
        if i < first_shown:
            continue
        heard_at = times[i] + shift
        window = np.where(np.abs(ref_times - heard_at) < 0.3)[0]
        if len(window) == 0:
            continue
        distances = np.abs(ref[window] - frames[i]).mean(axis=1)
        best = window[int(np.argmin(distances))]
        # A poor best match (random sparks of scenes 4 and 5 differ run to run) says nothing.
        if distances.min() > 4.0:
            misses += 1
            continue
        offsets.append((heard_at - half_grab - ref_times[best]) * 1000.0)

    changes = []
    for cue in SCENE_CUES:
        cue_t = cue_seconds(cue)
        if not (times[first_shown] + shift + 0.5 < cue_t < times[-1] + shift - 0.5):
            continue
        # The first changed frame whose picture is far from the frame before it, near the cue.
        near = [i for i in changed[1:] if abs(times[i] + shift - cue_t) < 0.4]
        jumps = [(np.abs(frames[i] - frames[changed[changed.index(i) - 1]]).mean(), i) for i in near]
        if not jumps:
            continue
        _, i = max(jumps)
        changes.append((cue, (times[i] + shift - half_grab - cue_t) * 1000.0))
    return offsets, misses, changes


def cpu_use(build, session, options, seconds):
    show = start_show(session, build, options)
    time.sleep(2.0)
    def ticks():
        with open(f"/proc/{show.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    t0, c0 = time.monotonic(), ticks()
    time.sleep(seconds)
    t1, c1 = time.monotonic(), ticks()
    show.terminate()
    show.wait()
    return (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--from", dest="start", type=float, default=160.0, help="seconds into the show")
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="vorlak-live-")
    session = Session(work)
    try:
        offsets, misses, changes = sync_figures(build, session, args.start, args.seconds, work)
        paced = cpu_use(build, session, ["--from", str(args.start)], 10.0)
        unpaced = cpu_use(build, session, ["--from", str(args.start), "--fps-cap", "off"], 10.0)
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"picture minus sound over {len(offsets)} matched frames ({misses} without a close match), "
          f"from {args.start:.0f} s for {args.seconds:.0f} s, screen grabbed {GRAB_RATE}/s:")
    print(f"  median {percentile(offsets, 50):+.1f} ms, 95th percentile of |offset| "
          f"{percentile(np.abs(offsets), 95):.1f} ms, 5th/95th {percentile(offsets, 5):+.1f}/{percentile(offsets, 95):+.1f} ms")
    for cue, offset in changes:
        print(f"  scene change past {cue}u: {offset:+.1f} ms")
    print(f"processor use: paced {paced:.2f} cores, --fps-cap off {unpaced:.2f} cores, "
          f"ratio {paced / unpaced if unpaced else float('nan'):.2f}")


if __name__ == "__main__":
    sys.exit(main())
