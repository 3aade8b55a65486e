#!/usr/bin/python3
"""The live show's picture against its sound, and its processor use with and without
frame pacing: a measurement, not a test.

The real vorlak program plays on a private Xvfb display into a PulseAudio null sink.
One ffmpeg process grabs the screen and records the sink's monitor, keeping both
streams' own timestamps (-copyts): each grabbed frame and each block of sound carries
the time it was taken, on the one wall clock ffmpeg reads for both. Then:

  * vorlak-render draws the same stretch of the show at 100 frames a second (frame n
    is the moment n / 100 s) and writes its music (--wav), decoded as the show decodes it;
  * the recorded sound is cross-correlated with that music, window by window, which
    says which moment of the music the sink played at each capture time;
  * each grabbed frame that changed (the first grab after a present) is matched with
    the renderer's frames around the moment heard then, which says which moment it
    shows; only matches that are close (the same picture) and stand out from the
    frames 30 ms and more away count. The frames it is matched with are drawn at the
    rate the live show paces to (60 a second unless --fps-cap says otherwise), once
    for every millisecond of phase: what the show draws for a moment depends on where
    its frames fall, because a scene restarts an animation at the first frame past a
    cue and a fade at the first frame past the one before. Against frames drawn at
    100 a second, a show that drew every 60 Hz frame for exactly its moment would look
    10 to 30 ms late in some scenes. Where several phases draw the same picture, the
    moment shown is the middle of theirs. With --fps-cap off (no steady rate) the
    frames at 100 a second are the reference;
  * at the visible scene changes the first grabbed frame of the new scene is held
    against the moment the music passes the scene's cue.

The offset is the moment heard minus the moment shown: positive when the picture comes
late. A frame is grabbed up to one grab interval after it was presented; half an
interval is taken off every capture time.

Then the show plays the same stretch twice more, paced (the default) and with
--fps-cap off, and the processor time it used is read from /proc.

With --loop-gap the show plays on repeat instead (--from SECONDS --loop, or --scene N
--loop) and only the sink's monitor is recorded. The music of the stretch (from the
renderer) is found in the recording twice a pass: its first 0.3 s after the start and
its last 0.3 s before the end cue. The gap at each restart is the time from the moment
the music reached the end cue to the moment it is heard at the start again; the longest
silence in between is given too, and the steepest step from one sample to the next near
the restart against the steepest in the music around it (a click stands out).

  bench/live/measure_live.py BUILD-DIR [--from SECONDS] [--seconds S] [--keep DIR [--again]]
                             [--show-args "..."] [--vorlak PROGRAM] [--no-cpu]
  bench/live/measure_live.py BUILD-DIR --loop-gap [--from SECONDS | --scene N] [--seconds S]
                             [--vorlak PROGRAM]
  bench/live/measure_live.py BUILD-DIR --check-reference [--from SECONDS] [--seconds S]

--check-reference plays nothing: it holds both references against the renderer's own
frames at the live rate, a show exactly in step, and says how far off each one puts it.

BUILD-DIR is a Linux build with vorlak, vorlak-render and show/ (the default set).
Prints the figures; needs Xvfb, pulseaudio, pactl, ffmpeg and python3-numpy
(scripts/deps.sh installs them). --sound-server pipewire plays into PipeWire's
PulseAudio server instead (it needs pipewire-pulse, wireplumber and dbus-daemon).
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

GRAB_RATE = 200          # screen grabs a second
REF_FPS = 100            # the renderer's frames a second: one a tick of the show's clock
SAMPLE_RATE = 44100
UNIT_BYTES = 10000       # the show's music unit
BYTE_RATE = 176400       # the show's music: 44.1 kHz 16-bit stereo
SCREEN = (640, 480)
BAND = (640, 280, 0, 100)  # the band of the 640x480 frame: width, height, x, y (from the top)
SMALL = (128, 56)        # frames are compared at this size, in gray
SCENE_CUES = [705, 1300, 1780, 2300, 2980, 3400, 3900]  # scenes 2 ... 8 begin past these units
MATCH_WINDOW = 0.3       # s: reference frames searched either side of the moment heard
DISTINCT_FRAMES = 3      # a match must beat every reference frame this far (and farther) away
DISTINCT_SECONDS = 0.03  # ... that is, frames this far apart in time
DISTINCT_MARGIN = 1.0    # ... by this much mean gray difference
CLOSE_MATCH = 1.0        # and differ from the grab by at most this much: the renderer drew the same
                         # picture (where a scene's sparks come out otherwise live, nothing does)
LIVE_RATE = 60           # the rate the live show paces to by default (Xvfb gives no refresh rate)
PHASE_STEP = 0.001       # s: the live-rate reference is drawn at every phase this far apart
TIED = 0.05              # phases whose best frames are this close to the best one draw the same picture


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


SOUND_SERVER = {"name": "pulseaudio"}  # or "pipewire": PipeWire with its PulseAudio server


class Session:
    """Xvfb and a sound server of our own (PulseAudio, or PipeWire's PulseAudio server
    as today's desktops run it), ended when done."""

    def __init__(self, work):
        self.work = work
        self.children = []
        read, write = os.pipe()
        self.children.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        self.display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
        if self.children[0].poll() is not None:
            raise SystemExit("Xvfb ended at once")
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=os.path.join(work, "run"))
        self.env.pop("PULSE_SERVER", None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        if SOUND_SERVER["name"] == "pipewire":
            self.start_pipewire()
        else:
            script = os.path.join(work, "pulse.pa")
            with open(script, "w") as f:
                f.write("load-module module-null-sink sink_name=vorlak_null rate=44100 channels=2\n"
                        "set-default-sink vorlak_null\nload-module module-native-protocol-unix\n")
            self.children.append(subprocess.Popen(
                ["pulseaudio", "-n", "-F", script, "--exit-idle-time=-1", "--daemonize=no", "--disallow-exit"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            self.wait_for_server()

    def wait_for_server(self):
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        raise SystemExit(f"{SOUND_SERVER['name']} did not start")

    def start_pipewire(self):
        """A session bus, PipeWire, its session manager and its PulseAudio server, then the
        same null sink as with PulseAudio."""
        read, write = os.pipe()
        self.children.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write}"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = os.read(read, 256).decode().strip()
        os.close(read)
        for program in ("pipewire", "wireplumber", "pipewire-pulse"):
            self.children.append(subprocess.Popen([program], env=self.env, stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL))
            time.sleep(0.3)
        self.wait_for_server()
        run(["pactl", "load-module", "module-null-sink", "sink_name=vorlak_null", "rate=44100", "channels=2"],
            env=self.env, stdout=subprocess.DEVNULL)
        run(["pactl", "set-default-sink", "vorlak_null"], env=self.env)

    def close(self):
        for child in reversed(self.children):
            child.terminate()
            child.wait()


PROGRAM = {}  # "vorlak": the program played (default BUILD-DIR/shell/vorlak)


def start_show(session, build, options, log=None):
    program = PROGRAM.get("vorlak") or os.path.join(build, "shell", "vorlak")
    return subprocess.Popen([program, "--assets", os.path.join(build, "show")] + options,
                            env=dict(session.env, SDL_AUDIODRIVER="pulseaudio"), cwd=session.work,
                            stdout=subprocess.DEVNULL, stderr=log or subprocess.DEVNULL)


def small_gray(width, height, x, y):
    return f"crop={width}:{height}:{x}:{y},scale={SMALL[0]}:{SMALL[1]}:flags=area,format=gray"


class NoDisplay(Exception):
    pass


def capture(session, build, options, seconds, work):
    """Grabs the screen and records the sink's monitor while the show plays."""
    capture_once(session, build, options, seconds, work)
    if "Cannot open display" in open(os.path.join(work, "ffmpeg.log")).read():
        raise NoDisplay()


def capture_once(session, build, options, seconds, work):
    video, audio = os.path.join(work, "grab.gray"), os.path.join(work, "heard.s16")
    log = open(os.path.join(work, "ffmpeg.log"), "w")
    grab = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-nostats", "-loglevel", "info", "-y", "-copyts",
         "-thread_queue_size", "4096", "-f", "x11grab", "-framerate", str(GRAB_RATE),
         "-video_size", f"{SCREEN[0]}x{SCREEN[1]}", "-i", session.display,
         "-thread_queue_size", "4096", "-f", "pulse", "-sample_rate", str(SAMPLE_RATE), "-channels", "2",
         "-i", "vorlak_null.monitor",
         "-map", "0:v", "-vf", small_gray(*BAND) + ",showinfo", "-fps_mode", "passthrough",
         "-f", "rawvideo", video,
         "-map", "1:a", "-af", "ashowinfo", "-ac", "1", "-f", "s16le", audio],
        env=session.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=log)
    time.sleep(1.0)
    show = start_show(session, build, options)
    time.sleep(seconds)
    show.terminate()
    show.wait()
    grab.communicate(b"q")
    log.close()


def read_capture(work):
    """The grabbed band frames (SMALL, gray), their capture times (s), the recorded sound
    (mono) and the capture time of its first sample."""
    video, audio = os.path.join(work, "grab.gray"), os.path.join(work, "heard.s16")
    text = open(os.path.join(work, "ffmpeg.log")).read()
    # The grabs' times are in the filter's time base, the sound's in samples.
    bases = [tuple(map(int, m)) for m in re.findall(r"Parsed_showinfo_\d+ @ [^\]]*\] config in time_base: (\d+)/(\d+)", text)]
    if not bases:
        raise SystemExit("ffmpeg's log does not give the grabs' time base; see " + os.path.join(work, "ffmpeg.log"))
    vbase = bases[0][0] / bases[0][1]
    abase = 1.0 / SAMPLE_RATE
    vpts = [int(m) for m in re.findall(r"Parsed_showinfo_\d+ @ [^\]]*\] n: *\d+ pts: *(-?\d+)", text)]
    apts = [(int(p), int(n)) for p, n in re.findall(
        r"Parsed_ashowinfo_\d+ @ [^\]]*\] n:\d+ pts:(-?\d+) .*?nb_samples:(\d+)", text)]
    size = SMALL[0] * SMALL[1]
    frames = np.fromfile(video, np.uint8)
    frames = frames[: len(frames) // size * size].reshape(-1, size).astype(np.float32)
    count = min(len(frames), len(vpts))
    times = np.array(vpts[:count], dtype=np.float64) * vbase
    heard = np.fromfile(audio, np.int16).astype(np.float32)
    # The capture time of the first sample: every block's time less the samples before it,
    # the median over the blocks (each block's time carries a little jitter).
    before = np.cumsum([0] + [n for _, n in apts[:-1]])
    starts = np.array([p * abase for p, _ in apts]) - before / SAMPLE_RATE
    spread = float(np.percentile(starts, 95) - np.percentile(starts, 5)) * 1000.0
    print(f"capture: {count} grabs over {times[-1] - times[0]:.1f} s, {len(heard) / SAMPLE_RATE:.1f} s of sound "
          f"in {len(apts)} blocks (block times against the sample count: 5th-95th spread {spread:.1f} ms)",
          file=sys.stderr)
    return frames[:count], times, heard, float(np.median(starts))


def render_reference(build, lo, hi, work):
    """The renderer's frames of [lo, hi) at REF_FPS, its music of the same stretch and its
    scenes' first and last frames."""
    refs = os.path.join(work, "ref")
    wav = os.path.join(work, "ref.wav")
    scenes = os.path.join(work, "scenes.log")
    run([os.path.join(build, "vorlak-render"), "--assets", os.path.join(build, "show"), "--fps", str(REF_FPS),
         "--from", f"{lo:.2f}", "--to", f"{hi:.2f}", "--frames", refs, "--force", "--wav", wav, "--scene-log", scenes],
        stdout=subprocess.DEVNULL)


def read_reference(work):
    refs = os.path.join(work, "ref")
    wav = os.path.join(work, "ref.wav")
    scenes = os.path.join(work, "scenes.log")
    """The renderer's frames (SMALL, gray), the moment of each, its music (mono), the
    moment of the music's first sample and the first frame of every scene."""
    frames, numbers = read_frames(refs)
    ref = frames.astype(np.float32)
    first = int(numbers[0])
    with wave.open(wav) as w:
        pcm = np.frombuffer(w.readframes(w.getnframes()), np.int16).astype(np.float32)
        pcm = pcm.reshape(-1, w.getnchannels()).mean(axis=1)
    scene_starts = []
    for line in open(scenes):
        numbers = [int(n) for n in re.findall(r"\d+", line)]
        if len(numbers) >= 2:
            scene_starts.append(numbers[1])
    return ref, (first + np.arange(len(ref))) / REF_FPS, pcm, first / REF_FPS, scene_starts


def live_rate(show_args):
    """The frames a second the live show paces to with these options, None when unpaced."""
    for i, word in enumerate(show_args):
        value = word.split("=", 1)[1] if word.startswith("--fps-cap=") else (
            show_args[i + 1] if word == "--fps-cap" and i + 1 < len(show_args) else None)
        if value is not None:
            return None if value == "off" else int(value)
    return LIVE_RATE


def phase_rates(lo, hi, rate, only=None):
    """(phase in ms, frame rate numerator, denominator) for each phase of frames at rate a
    second over [lo, hi): a rate a little off `rate` puts the frame nearest the middle of
    the stretch that far from its place at `rate`, and moves the phase by under a
    millisecond over 20 s either side."""
    period = 1.0 / rate
    count = max(1, int(round(period / PHASE_STEP)))
    middle = max(1, int(round((lo + hi) / 2 * rate)))
    scale = 10 ** 7
    rates = []
    for k in range(count) if only is None else [0]:
        phase = (k - count // 2) * PHASE_STEP if only is None else only
        step = int(round(phase * rate / middle * scale))
        rates.append((round(phase * 1000), rate * scale, scale + step))
    return rates


def start_small_render(build, lo, hi, fps, path):
    """vorlak-render drawing [lo, hi) at fps as lossless video (the frames' RGB exactly)
    into an ffmpeg that keeps the frames only as the grabs are kept, in path: the band,
    small, in gray."""
    log = tempfile.TemporaryFile("w+")
    render = subprocess.Popen(
        [os.path.join(build, "vorlak-render"), "--assets", os.path.join(build, "show"), "--jobs", "1",
         "--fps", fps, "--from", f"{lo:.2f}", "--to", f"{hi:.2f}",
         "--video", "-", "--video-format", "nut", "--video-codec", "ffv1"],
        stdout=subprocess.PIPE, stderr=log)
    shrink = subprocess.Popen(
        ["ffmpeg", "-loglevel", "error", "-y", "-i", "-", "-an", "-vf", small_gray(*BAND), "-f", "rawvideo", path],
        stdin=render.stdout)
    render.stdout.close()
    return render, shrink, log


def finish_small_render(job):
    """Waits for start_small_render's job; the number of the first frame it kept."""
    render, shrink, log = job
    shrink.wait()
    render.wait()
    log.seek(0)
    text = log.read()
    log.close()
    if render.returncode != 0 or shrink.returncode != 0:
        raise SystemExit("vorlak-render failed drawing a reference: " + text.strip())
    # The first frame captured is the one after those run through unseen.
    unseen = re.search(r"and (\d+) run through unseen", text)
    return int(unseen.group(1)) if unseen else 0


def read_small(path, first):
    """The frames start_small_render kept in path, and their frame numbers."""
    frames = np.fromfile(path, np.uint8).reshape(-1, SMALL[0] * SMALL[1])
    return frames, first + np.arange(len(frames))


def render_phases(build, lo, hi, rate, work):
    """The renderer's frames of [lo, hi) at the live show's rate, at every phase, a few
    renderers at once."""
    rates = phase_rates(lo, hi, rate)
    running = []
    for phase, numerator, denominator in rates:
        running.append(start_small_render(build, lo, hi, f"{numerator}/{denominator}",
                                          os.path.join(work, f"phase{phase:+d}.gray")))
        while len([job for job in running if job[1].poll() is None]) >= max(1, (os.cpu_count() or 2) // 2):
            time.sleep(0.1)
    firsts = [finish_small_render(job) for job in running]
    with open(os.path.join(work, "phases.json"), "w") as f:
        json.dump([[phase, numerator, denominator, first]
                   for (phase, numerator, denominator), first in zip(rates, firsts)], f)


def read_frames(folder):
    """A folder's frames (SMALL, gray, 8-bit) and their frame numbers."""
    names = sorted(n for n in os.listdir(folder) if n.startswith("frame-"))
    numbers = np.array([int(n.split("-")[1].split(".")[0]) for n in names])
    out = run(["ffmpeg", "-loglevel", "error", "-start_number", str(numbers[0]), "-i",
               os.path.join(folder, "frame-%06d.png"), "-vf", small_gray(*BAND), "-f", "rawvideo", "-"],
              capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(-1, SMALL[0] * SMALL[1]), numbers


def read_phases(work):
    """[(frames, the moment of each)] of every phase of the live-rate reference."""
    with open(os.path.join(work, "phases.json")) as f:
        rates = json.load(f)
    phases = []
    for phase, numerator, denominator, first in rates:
        frames, numbers = read_small(os.path.join(work, f"phase{phase:+d}.gray"), first)
        phases.append((frames, numbers * denominator / numerator))
    return phases


def correlate(piece, search):
    """Lag of piece within search where they agree best, and the normalised peak."""
    n = 1 << int(np.ceil(np.log2(len(piece) + len(search))))
    corr = np.fft.irfft(np.fft.rfft(search, n) * np.conj(np.fft.rfft(piece, n)), n)[: len(search) - len(piece) + 1]
    # Normalised by the energy of each stretch of search, so loud passages do not win by loudness.
    power = np.concatenate([[0.0], np.cumsum(search.astype(np.float64) ** 2)])
    energy = np.sqrt(power[len(piece):] - power[: len(search) - len(piece) + 1]) * np.sqrt(np.sum(piece * piece))
    score = corr / np.maximum(energy, 1e-9)
    lag = int(np.argmax(score))
    return lag, float(score[lag])


def sound_clock(heard, heard_t0, music, music_t0):
    """D such that the music moment m was played at capture time m + D: the sound recorded
    is matched with the music in half-second windows, each a second apart."""
    loud = np.nonzero(np.abs(heard) > 300)[0]
    if len(loud) == 0:
        raise SystemExit("no sound was recorded")
    onset = int(loud[0])
    piece = heard[onset + SAMPLE_RATE // 2: onset + SAMPLE_RATE // 2 + 2 * SAMPLE_RATE]
    lag, score = correlate(piece, music)
    # heard[onset + 0.5 s + i] is music[lag + i]
    coarse = (onset + SAMPLE_RATE // 2 - lag) / SAMPLE_RATE + heard_t0 - music_t0
    print(f"sound: first heard {onset / SAMPLE_RATE + heard_t0:.3f}, coarse match {score:.3f}", file=sys.stderr)
    shifts = []
    half = SAMPLE_RATE // 2
    reach = int(0.05 * SAMPLE_RATE)
    for start in range(onset + SAMPLE_RATE // 2, len(heard) - half, SAMPLE_RATE):
        piece = heard[start: start + half]
        if np.abs(piece).max() < 300:
            continue
        # music index of heard[start] if the coarse shift holds
        expect = int(round((start / SAMPLE_RATE + heard_t0 - music_t0 - coarse) * SAMPLE_RATE))
        lo = expect - reach
        if lo < 0 or expect + half + reach > len(music):
            continue
        lag, score = correlate(piece, music[lo: expect + half + reach])
        if score < 0.9:
            continue
        shifts.append((start / SAMPLE_RATE + heard_t0, (start - (lo + lag)) / SAMPLE_RATE + heard_t0 - music_t0))
    if not shifts:
        raise SystemExit("the recorded sound matches the music nowhere")
    values = np.array([s for _, s in shifts])
    print(f"sound: {len(shifts)} windows matched, shift {np.median(values):.4f} s, "
          f"spread (max - min) {(values.max() - values.min()) * 1000:.1f} ms", file=sys.stderr)
    return float(np.median(values)), float((values.max() - values.min()) * 1000)


def match_frames(frames, times, changed, ref, ref_times, shift):
    """For each changed grab: (capture time, moment heard, moment shown) where the
    renderer's frame it shows stands out; and how many did not."""
    half_grab = 0.5 / GRAB_RATE
    matches, unclear = [], 0
    for i in changed:
        heard_at = times[i] - half_grab - shift
        window = np.nonzero(np.abs(ref_times - heard_at) <= MATCH_WINDOW)[0]
        if len(window) <= 2 * DISTINCT_FRAMES:
            continue
        distances = np.abs(ref[window] - frames[i]).mean(axis=1)
        best = int(np.argmin(distances))
        far = np.abs(np.arange(len(window)) - best) >= DISTINCT_FRAMES
        if distances[best] > CLOSE_MATCH or distances[far].min() - distances[best] < DISTINCT_MARGIN:
            unclear += 1
            continue
        matches.append((times[i], heard_at, ref_times[window[best]]))
    return matches, unclear


def match_at_live_rate(frames, times, changed, phases, rate, shift):
    """match_frames against the live-rate reference: for each changed grab the closest
    frame of every phase. The match must be close and stand out from its phase's frames
    30 ms and more away. A picture does not always pin its moment down: frames of
    phases some milliseconds apart can draw exactly the same one (where the ticks a
    scene has counted and the cues it has passed are the same), so the moment shown is
    the middle of the moments of every phase that draws (about) that picture."""
    half_grab = 0.5 / GRAB_RATE
    apart = max(2, int(round(DISTINCT_SECONDS * rate)))
    matches, unclear = [], 0
    for i in changed:
        heard_at = times[i] - half_grab - shift
        best = []  # (distance, moment, margin) for each phase
        for ref, ref_times in phases:
            window = np.nonzero(np.abs(ref_times - heard_at) <= MATCH_WINDOW)[0]
            if len(window) <= 2 * apart:
                continue
            distances = np.abs(ref[window].astype(np.float32) - frames[i]).mean(axis=1)
            k = int(np.argmin(distances))
            far = np.abs(np.arange(len(window)) - k) >= apart
            best.append((float(distances[k]), float(ref_times[window[k]]), float(distances[far].min() - distances[k])))
        if not best:
            continue
        closest = min(best)
        if closest[0] > CLOSE_MATCH or closest[2] < DISTINCT_MARGIN:
            unclear += 1
            continue
        moments = [moment for distance, moment, _ in best if distance <= closest[0] + TIED]
        matches.append((times[i], heard_at, (min(moments) + max(moments)) / 2))
    return matches, unclear


def scene_changes(frames, times, changed, ref, ref_times, scene_starts, shift):
    """(cue, ms) for each scene change within the capture: the first changed grab at
    most half as far from the renderer's first frames of the new scene as from its last
    ones of the old (some scenes fade into the next one's colour, so the change can be
    slight), against the moment the music passes the cue."""
    half_grab = 0.5 / GRAB_RATE
    results = []
    for cue in SCENE_CUES:
        cue_t = (cue + 1) * UNIT_BYTES / BYTE_RATE
        first = next((s for s in scene_starts if abs(s / REF_FPS - cue_t) < 0.05), None)
        if first is None:
            continue
        k = int(round(first - ref_times[0] * REF_FPS))
        if k < 10 or k + 10 > len(ref):
            continue
        old, new = ref[k - 5: k], ref[k: k + 5]
        for i in changed:
            heard_at = times[i] - half_grab - shift
            if abs(heard_at - cue_t) > 0.5:
                continue
            to_new = np.abs(new - frames[i]).mean(axis=1).min()
            to_old = np.abs(old - frames[i]).mean(axis=1).min()
            if to_new < 0.5 * to_old and to_old - to_new > 0.3:
                results.append((cue, (heard_at - cue_t) * 1000.0, heard_at))
                break
    return results


def percentile(values, p):
    return float(np.percentile(np.array(values), p)) if len(values) else float("nan")


def sync_figures(build, session, start, seconds, show_args, work, again):
    rate = live_rate(show_args)
    if not again:
        options = (["--from", str(start)] if start > 0 else []) + show_args
        capture(session, build, options, seconds, work)
        render_reference(build, start, start + seconds, work)
        if rate:
            render_phases(build, start, start + seconds, rate, work)
    frames, times, heard, heard_t0 = read_capture(work)
    ref, ref_times, music, music_t0, scene_starts = read_reference(work)
    shift, spread = sound_clock(heard, heard_t0, music, music_t0)

    # Changed grabs only: each is the first grab after a present.
    changed = [i for i in range(1, len(frames)) if np.abs(frames[i] - frames[i - 1]).mean() > 0.2]
    shown = [i for i in changed if frames[i].mean() > 4]
    if not shown:
        raise SystemExit("the capture shows no picture")
    live = times[shown[0]] - shift
    print(f"the first frame shown was grabbed while the music played {live:.3f} s (the show went live at "
          f"{start:.3f} s); {len(changed)} changed grabs of {len(frames)}", file=sys.stderr)
    changed = [i for i in changed if i >= shown[0]]
    if rate:
        matches, unclear = match_at_live_rate(frames, times, changed, read_phases(work), rate, shift)
    else:
        matches, unclear = match_frames(frames, times, changed, ref, ref_times, shift)
    offsets = [(heard - shown_at) * 1000.0 for _, heard, shown_at in matches]
    changes = scene_changes(frames, times, changed, ref, ref_times, scene_starts, shift)
    # Stretches: from the start to the first scene change, and from each to the next. The
    # first follows the tick clock's origin, the others the moment their scene's cue was seen.
    bounds = [live] + [heard_at for _, _, heard_at in changes] + [float("inf")]
    stretches = []
    for lo, hi in zip(bounds, bounds[1:]):
        inside = [(heard - shown_at) * 1000.0 for _, heard, shown_at in matches if lo <= heard < hi]
        stretches.append((lo, len(inside), percentile(inside, 50)))
    return {"offsets": offsets, "unclear": unclear, "changes": changes, "presents": len(changed),
            "spread": spread, "live": live, "stretches": stretches,
            "reference": f"the show at {rate} frames a second, every {PHASE_STEP * 1000:.0f} ms of phase" if rate
            else f"the show at {REF_FPS} frames a second"}


def cpu_use(build, session, options, seconds):
    show = start_show(session, build, options)
    time.sleep(2.0)

    def ticks():
        with open(f"/proc/{show.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    try:
        t0, c0 = time.monotonic(), ticks()
        time.sleep(seconds)
        t1, c1 = time.monotonic(), ticks()
    except OSError:
        c0 = c1 = None
    # A show that ended (it could not open the display, now and then) used no time: no figure.
    ended = show.poll() is not None
    show.terminate()
    show.wait()
    if ended or c0 is None:
        raise NoDisplay()
    return (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)


def record_sound(session, build, options, seconds, work):
    """The sink's monitor (mono) while the show plays."""
    audio = os.path.join(work, "heard.s16")
    log = open(os.path.join(work, "ffmpeg.log"), "w")
    grab = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-nostats", "-loglevel", "info", "-y", "-thread_queue_size", "4096",
         "-f", "pulse", "-sample_rate", str(SAMPLE_RATE), "-channels", "2", "-i", "vorlak_null.monitor",
         "-ac", "1", "-f", "s16le", audio],
        env=session.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=log)
    time.sleep(1.0)
    with open(os.path.join(work, "show.log"), "w") as show_log:
        show = start_show(session, build, options, show_log)
        time.sleep(seconds)
        show.terminate()
        show.wait()
    grab.communicate(b"q")
    log.close()
    return np.fromfile(audio, np.int16).astype(np.float32)


def scene_bounds(build, scene):
    """The moments (s) scene N begins and ends at, as the renderer's timeline gives them."""
    text = run([os.path.join(build, "vorlak-render"), "--assets", os.path.join(build, "show"), "--timeline"],
               capture_output=True, text=True).stdout
    begins = {}
    for line in text.splitlines():
        m = re.match(r"scene (\d+), phase 0 .*?(\d+):(\d+\.\d+)", line)
        e = re.match(r"end of the show .*?(\d+):(\d+\.\d+)", line)
        if m:
            begins[int(m.group(1))] = int(m.group(2)) * 60 + float(m.group(3))
        elif e:
            begins[len(begins) + 1] = int(e.group(1)) * 60 + float(e.group(2))
    return begins[scene], begins[scene + 1]


def matches_of(piece, heard, least=0.9, apart=SAMPLE_RATE):
    """Every place in heard where piece is played (normalised score at least `least`,
    the best within `apart` samples)."""
    n = 1 << int(np.ceil(np.log2(len(piece) + len(heard))))
    corr = np.fft.irfft(np.fft.rfft(heard, n) * np.conj(np.fft.rfft(piece, n)), n)[: len(heard) - len(piece) + 1]
    power = np.concatenate([[0.0], np.cumsum(heard.astype(np.float64) ** 2)])
    energy = np.sqrt(power[len(piece):] - power[: len(heard) - len(piece) + 1]) * np.sqrt(np.sum(piece * piece))
    score = corr / np.maximum(energy, 1e-9)
    # Near silence matches nothing (its normalised score means nothing).
    quiet = (power[len(piece):] - power[: len(heard) - len(piece) + 1]) / len(piece) < 100.0 ** 2
    score[quiet] = 0.0
    found = []
    for i in np.argsort(-score):
        if score[i] < least:
            break
        if all(abs(int(i) - j) >= apart for j, _ in found):
            found.append((int(i), float(score[i])))
    return sorted(found)


def loop_gaps(build, session, start, scene, seconds, work):
    """The restarts of the music while the show plays on repeat: for each, the gap (ms)
    from the end cue's moment to the start heard again, and the longest silence (ms)."""
    if scene:
        begin, end = scene_bounds(build, scene)
        options = ["--scene", str(scene), "--loop"]
    else:
        begin, end = start, scene_bounds(build, 8)[1]
        options = ["--from", f"{start:.3f}", "--loop"]
    # The music starts at the first frame (60 a second) at or after the start.
    first = np.ceil(begin * 60 - 1e-6) / 60
    lo = float(np.floor(begin)) - 1.0
    wav = os.path.join(work, "ref.wav")
    run([os.path.join(build, "vorlak-render"), "--assets", os.path.join(build, "show"), "--fps", "100",
         "--from", f"{lo:.2f}", "--to", f"{end:.2f}", "--wav", wav], stdout=subprocess.DEVNULL)
    with wave.open(wav) as w:
        music = np.frombuffer(w.readframes(w.getnframes()), np.int16).astype(np.float32)
        music = music.reshape(-1, w.getnchannels()).mean(axis=1)
    heard = record_sound(session, build, options, seconds, work)
    if not len(heard) or np.sqrt(np.mean(heard ** 2)) < 100.0:
        said = open(os.path.join(work, "show.log")).read().strip().splitlines()
        print("sound: the recording is silent" + (f" (vorlak: {said[0]})" if said else ""), file=sys.stderr)
        raise NoDisplay()
    at = lambda moment: int(round((moment - lo) * SAMPLE_RATE))
    piece = int(0.3 * SAMPLE_RATE)
    lead = int(0.02 * SAMPLE_RATE)
    starts = matches_of(music[at(first) + lead: at(first) + lead + piece], heard)
    ends = matches_of(music[at(end) - lead - piece: at(end) - lead], heard)
    print(f"sound: {len(heard) / SAMPLE_RATE:.1f} s recorded (rms {np.sqrt(np.mean(heard ** 2)):.0f}); the start heard {len(starts)} times "
          f"(scores {', '.join(f'{s:.3f}' for _, s in starts)}), the end {len(ends)} times "
          f"(scores {', '.join(f'{s:.3f}' for _, s in ends)})", file=sys.stderr)
    # Capture sample where the first sample of the start, and the end cue's moment, were
    # (or would have been) played.
    heard_starts = [i - lead for i, _ in starts]
    heard_ends = [i + lead + piece for i, _ in ends]
    gaps = []
    for e in heard_ends:
        later = [s for s in heard_starts if s > e - SAMPLE_RATE // 10]
        if not later:
            continue
        s = later[0]
        quiet = np.abs(heard[min(e, s): max(e, s)]) < 64
        longest, run_length = 0, 0
        for q in quiet:
            run_length = run_length + 1 if q else 0
            longest = max(longest, run_length)
        # A click is a step between two samples far steeper than the music's own: the
        # steepest within 50 ms of the restart against the steepest in the half second
        # either side of that.
        steps = np.abs(np.diff(heard))
        near = SAMPLE_RATE // 20
        jump = float(steps[max(0, min(e, s) - near): max(e, s) + near].max())
        around = np.concatenate([steps[max(0, min(e, s) - 10 * near): max(0, min(e, s) - near)],
                                 steps[max(e, s) + near: max(e, s) + 10 * near]])
        gaps.append(((s - e) * 1000.0 / SAMPLE_RATE, longest * 1000.0 / SAMPLE_RATE, jump,
                     float(around.max()) if len(around) else float("nan")))
    return options, begin, end, gaps


def check_reference(build, start, seconds, rate, work):
    """Both references held against shows that are exactly in step: the renderer's own
    frames at the live rate (frame n drawn for its moment and seen then), half a phase
    step off the reference's phases, once where a phase 8.3 ms earlier draws the same
    pictures and once where one 8.3 ms later does (at 60 a second every phase has one of
    the two). The median over each second of the stretch, for each."""
    render_reference(build, start, start + seconds, work)
    render_phases(build, start, start + seconds, rate, work)
    ref, ref_times, _, _, _ = read_reference(work)
    phases = read_phases(work)
    for offset in (0.5, 2.5):
        _, numerator, denominator = phase_rates(start, start + seconds, rate, offset / 1000)[0]
        path = os.path.join(work, f"between{offset}.gray")
        first = finish_small_render(start_small_render(build, start, start + seconds,
                                                       f"{numerator}/{denominator}", path))
        grabs, numbers = read_small(path, first)
        grabs = grabs.astype(np.float32)
        times = numbers * denominator / numerator + 0.5 / GRAB_RATE
        changed = list(range(len(grabs)))
        print(f"a show in step at {rate} frames a second, {offset} ms of phase:")
        for name, (matches, unclear) in (
                (f"{REF_FPS} frames a second", match_frames(grabs, times, changed, ref, ref_times, 0.0)),
                (f"{rate} frames a second, every phase",
                 match_at_live_rate(grabs, times, changed, phases, rate, 0.0))):
            offsets = np.array([(heard - shown) * 1000.0 for _, heard, shown in matches])
            heard = np.array([h for _, h, _ in matches])
            print(f"  against {name}: {len(matches)} of {len(changed)} frames matched ({unclear} unclear), "
                  f"median {percentile(offsets, 50):+.1f} ms, 5th/95th {percentile(offsets, 5):+.1f}/"
                  f"{percentile(offsets, 95):+.1f} ms")
            for second in range(int(start), int(np.ceil(start + seconds))):
                inside = offsets[(heard >= second) & (heard < second + 1)]
                if len(inside):
                    print(f"    {second // 60}:{second % 60:02d}  {len(inside):3d} frames, median {np.median(inside):+.1f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--from", dest="start", type=float, default=165.0, help="seconds into the show")
    parser.add_argument("--seconds", type=float, default=36.0, help="how long the show plays while captured")
    parser.add_argument("--show-args", default="", help="further options for vorlak (e.g. \"--audio-delay 20\")")
    parser.add_argument("--no-cpu", action="store_true", help="the offsets only")
    parser.add_argument("--loop-gap", action="store_true",
                        help="the show on repeat: the gap in the music at each restart")
    parser.add_argument("--scene", type=int, default=0, help="with --loop-gap: --scene N --loop instead of --from")
    parser.add_argument("--check-reference", action="store_true",
                        help="play nothing: hold both references against the renderer's own frames at the live rate")
    parser.add_argument("--sound-server", choices=["pulseaudio", "pipewire"], default="pulseaudio",
                        help="the sound server the show plays into (pipewire: its PulseAudio server)")
    parser.add_argument("--vorlak", help="play this vorlak program instead of BUILD-DIR's (another build of it, to compare)")
    parser.add_argument("--keep", help="leave the capture and the renderer's frames in this folder")
    parser.add_argument("--again", action="store_true",
                        help="with --keep: work out the offsets again from the capture left there, without playing")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    SOUND_SERVER["name"] = args.sound_server
    if args.vorlak:
        PROGRAM["vorlak"] = os.path.abspath(args.vorlak)
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="vorlak-live-")
    os.makedirs(work, exist_ok=True)
    load = os.getloadavg()[0]
    if args.check_reference:
        try:
            check_reference(build, args.start, args.seconds, live_rate(shlex.split(args.show_args)) or LIVE_RATE, work)
        finally:
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)
        return 0
    if args.loop_gap:
        # Now and then the show cannot open a display Xvfb has just said is ready (and
        # plays nothing): then again on another one.
        try:
            for attempt in range(3):
                session = Session(work)
                try:
                    options, begin, end, gaps = loop_gaps(build, session, args.start, args.scene, args.seconds, work)
                    break
                except NoDisplay:
                    pass
                finally:
                    session.close()
            else:
                raise SystemExit("no sound was recorded in three tries")
        finally:
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)
        print(f"load average {load:.1f} at the start, {os.getloadavg()[0]:.1f} at the end; vorlak {' '.join(options)} "
              f"(the music from {begin:.2f} s to {end:.2f} s)")
        if not gaps:
            raise SystemExit("no restart of the music was heard")
        for number, (gap, silence, jump, around) in enumerate(gaps, 1):
            print(f"  restart {number}: the start heard {gap:+.1f} ms after the end cue's moment, "
                  f"longest silence {silence:.1f} ms, steepest step {jump:.0f} (around it {around:.0f})")
        print(f"  largest gap {max(g[0] for g in gaps):+.1f} ms over {len(gaps)} restarts")
        return 0
    if args.again and not args.keep:
        raise SystemExit("--again needs --keep DIR")
    settings = os.path.join(work, "run.json")
    if args.again:
        with open(settings) as f:
            kept = json.load(f)
        args.start, args.seconds, args.show_args, load = kept["from"], kept["seconds"], kept["show_args"], kept["load"]
    else:
        with open(settings, "w") as f:
            json.dump({"from": args.start, "seconds": args.seconds, "show_args": args.show_args, "load": load}, f)
    session = None if args.again else Session(work)
    try:
        # Now and then the grab cannot open a display Xvfb has just said is ready: then
        # again on another one.
        for attempt in range(3):
            try:
                figures = sync_figures(build, session, args.start, args.seconds, shlex.split(args.show_args), work,
                                       args.again)
                break
            except NoDisplay:
                print("capture: the grab could not open the display; again on another", file=sys.stderr)
                session.close()
                session = Session(work)
        else:
            raise SystemExit("the grab could not open the display")
        if not args.no_cpu and not args.again:
            for attempt in range(3):
                try:
                    paced = cpu_use(build, session, ["--from", str(args.start)], 10.0)
                    unpaced = cpu_use(build, session, ["--from", str(args.start), "--fps-cap", "off"], 10.0)
                    break
                except NoDisplay:
                    print("processor use: the show ended before it was read; again on another display",
                          file=sys.stderr)
                    session.close()
                    session = Session(work)
            else:
                raise SystemExit("the show kept ending before its processor use was read")
    finally:
        if session:
            session.close()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    offsets = figures["offsets"]
    print(f"load average {load:.1f} at the start, {os.getloadavg()[0]:.1f} at the end"
          + (f"; vorlak {args.show_args}" if args.show_args else ""))
    print(f"picture minus sound (positive: the picture late), from {args.start:.2f} s, screen grabbed "
          f"{GRAB_RATE}/s, sound matched to the music within {figures['spread']:.1f} ms, "
          f"frames matched with {figures['reference']}:")
    print(f"  every frame: {len(offsets)} of {figures['presents']} presents matched "
          f"({figures['unclear']} without a clear match): median {percentile(offsets, 50):+.1f} ms, "
          f"95th percentile of |offset| {percentile(np.abs(offsets), 95):.1f} ms, "
          f"5th/95th {percentile(offsets, 5):+.1f}/{percentile(offsets, 95):+.1f} ms")
    for cue, offset, _ in figures["changes"]:
        print(f"  scene change past {cue}u: the new scene seen {offset:+.1f} ms after the cue was heard")
    for lo, count, median in figures["stretches"]:
        print(f"  from {lo:.2f} s: {count} frames matched, median {median:+.1f} ms")
    if not args.no_cpu and not args.again:
        print(f"processor use: paced {paced:.2f} cores, --fps-cap off {unpaced:.2f} cores, "
              f"ratio {paced / unpaced if unpaced else float('nan'):.2f}")


if __name__ == "__main__":
    sys.exit(main())
