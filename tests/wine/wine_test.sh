#!/usr/bin/env bash
# The Windows build under Wine, tried as a person would: in a fresh 32-bit prefix
# with a 1024x768 virtual desktop on its own Xvfb display, and PulseAudio playing
# into a null sink in real time.
#
#   wine_test.sh EXE CASE     CASE: window | music | decode | play-again | missing-music
#                                   | whole-show | options | viewing
#   wine_test.sh EXE calls EXPECTED-CALLS
#   wine_test.sh EXE fingerprint SHOW-DIR FINGERPRINT-DIR
#   wine_test.sh ZIP archive
#
# EXE is vorlak.exe; the Windows build's test programs sit beside it. ZIP is the
# Windows archive (vorlak-VERSION-win32.zip): unpacked as a user would, it plays.
#
# Everything the test starts (Xvfb, PulseAudio, the prefix's wineserver) is ended
# when it finishes; nothing else is touched.
set -euo pipefail
[[ -n "${VORLAK_TRACE:-}" ]] && set -x

exe=$(realpath "$1")
case_name=$2
work=$(mktemp -d /tmp/vorlak-wine.XXXXXX)
pids=()

cleanup() {
    if [[ -n "${WINEPREFIX:-}" ]]; then wineserver -k 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [[ -n "${VORLAK_KEEP:-}" ]] && cp -r "$work/show.log" /tmp/vorlak-wine-show.log 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Xvfb picks a free display number itself and writes it to fd 3, so tests running
# side by side never race for one.
start_x() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        if [[ -s "$work/display" ]]; then
            export DISPLAY=":$(head -n 1 "$work/display")"
            xdpyinfo >/dev/null 2>&1 && return
        fi
        sleep 0.1
    done
    fail "Xvfb did not start"
}

start_pulse() {
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    cat >"$work/pulse.pa" <<'PA'
load-module module-null-sink sink_name=vorlak_null rate=44100 channels=2
set-default-sink vorlak_null
load-module module-native-protocol-unix
PA
    pulseaudio -n -F "$work/pulse.pa" --exit-idle-time=-1 --daemonize=no --disallow-exit \
        --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && return; sleep 0.1; done
    fail "PulseAudio did not start"
}

start_wine() {
    export WINEPREFIX="$work/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed"
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d pulse /f >/dev/null 2>&1
    wineserver -w
}

# Six small meshes, and music that is silent but for two short beeps, at 1 s and 3 s.
make_assets() {
    local dir=$1
    mkdir -p "$dir"
    for i in 1 2 3 4 5 6; do
        printf '*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_NUMTVERTEX 3\n*MESH_NUMTVFACES 1\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 10 0 0\n*MESH_VERTEX 2 0 0 10\n}\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n}\n*MESH_TVERTLIST {\n*MESH_TVERT 0 0 0 0\n*MESH_TVERT 1 1 0 0\n*MESH_TVERT 2 0 1 0\n}\n*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n}\n}\n' >"$dir/$i.ase"
    done
    ffmpeg -loglevel error -y -f lavfi \
        -i "aevalsrc='if(between(t\,1\,1.05)+between(t\,3\,3.05)\,0.5*sin(2*PI*1000*t)\,0)|if(between(t\,1\,1.05)+between(t\,3\,3.05)\,0.5*sin(2*PI*1000*t)\,0)':s=44100:d=6" \
        -c:a libmp3lame -b:a 128k "$dir/qnd.mp3"
    cp "$exe" "$dir/vorlak.exe"
}

show_window() {
    { xdotool search --name '^Vorlak Quendral 2000$' 2>/dev/null || true; } | head -n 1
}

error_box() {
    { xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true; } | head -n 1
}

wait_for_window() {
    local window=""
    for _ in $(seq 600); do
        window=$(show_window)
        [[ -n "$window" ]] && { echo "$window"; return; }
        sleep 0.1
    done
    fail "the show window did not appear"
}

# Focuses the show window, looked up afresh each try (Wine may replace the X window
# while the display mode changes).
focus_show() {
    local window
    for _ in $(seq 30); do
        window=$(show_window)
        if [[ -n "$window" ]] && xdotool windowfocus --sync "$window" 2>/dev/null; then
            return
        fi
        sleep 0.2
    done
    fail "cannot focus the show window"
}

# Holds a key long enough for the show to see it down at the top of a frame, as a
# person pressing it would.
press_key() {
    xdotool keydown "$1"
    sleep "${2:-0.3}"
    xdotool keyup "$1"
}

desktop_window() {
    { xdotool search --name '^Default - Wine desktop$' 2>/dev/null || true; } | head -n 1
}

desktop_size() {
    xwininfo -root -tree | sed -n 's/.*"Default - Wine desktop".*  \([0-9]*x[0-9]*\)+.*/\1/p' | head -n 1
}

# The show with the options given, if any; its output in show.log, its status in show.status.
start_show() {
    rm -f "$work/show.status"
    (
        status=0
        cd "$assets" && WINEDEBUG=-all,trace+msgbox wine vorlak.exe "$@" >"$work/show.log" 2>&1 || status=$?
        echo "$status" >"$work/show.status"
    ) &
    show_pid=$!
}

# Records the null sink's monitor into record.raw (the recorder's pid in $recorder),
# returning once the recording has begun: the first of it can take over a second to
# come, and music played before it would be missing from it.
start_recorder() {
    parec -d vorlak_null.monitor --rate=44100 --channels=2 --format=s16le --latency-msec=20 >"$work/record.raw" &
    recorder=$!
    pids+=("$recorder")
    for _ in $(seq 100); do
        [[ -s "$work/record.raw" ]] && return
        sleep 0.1
    done
    fail "the recording of the sink did not begin"
}

wait_show() {
    local seconds=$1
    for _ in $(seq $((seconds * 10))); do
        [[ -e "$work/show.status" ]] && { cat "$work/show.status"; return; }
        sleep 0.1
    done
    fail "the show did not end within $seconds s"
}

# The bottom and top 100 rows of a 640x480 TGA are black, the band between is not.
check_shot() {
    python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
assert len(data) == 921618, f"shot is {len(data)} bytes"
assert data[:18] == bytes.fromhex('0000020000000000000000008002e0011800'), data[:18].hex()
pixels, row = data[18:], 640 * 3
rows = [pixels[r * row:(r + 1) * row] for r in range(480)]
assert all(not any(rows[r]) for r in list(range(100)) + list(range(380, 480))), "bars are not black"
assert any(any(rows[r]) for r in range(100, 380)), "the band is black"
PY
}

# A shot of WIDTH x HEIGHT: its header, black but for the band's rows (BAND-Y, BAND-HEIGHT,
# from the bottom), which show something.
check_shot_of_size() {
    python3 - "$@" <<'PY'
import sys
path, width, height, band_y, band_h = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, 'rb').read()
assert len(data) == 18 + width * height * 3, f"shot is {len(data)} bytes"
assert data[12] | data[13] << 8 == width and data[14] | data[15] << 8 == height, data[12:16].hex()
pixels, row = data[18:], width * 3
rows = [pixels[r * row:(r + 1) * row] for r in range(height)]
outside = list(range(band_y)) + list(range(band_y + band_h, height))
assert all(not any(rows[r]) for r in outside), "bars are not black"
assert any(any(rows[r]) for r in range(band_y, band_y + band_h)), "the band is black"
PY
}

# Holds Up until shot.tga is a shot of that size showing its band (as check_shot_of_size).
shoot_at_size() {
    rm -f "$assets/shot.tga"
    for _ in $(seq 20); do
        focus_show
        press_key Up 0.5
        [[ -f "$assets/shot.tga" ]] && check_shot_of_size "$assets/shot.tga" "$@" 2>/dev/null && return
        sleep 0.2
    done
    check_shot_of_size "$assets/shot.tga" "$@" || fail "no $1x$2 shot showing its band"
}

# The whole show's GL fingerprint recorded by the Windows build of the recorder (no
# window, no sound), against the one the Linux build stored.
# Every rate stored in FINGERPRINT-DIR (show-25.frames, show-60000-1001.frames, ...).
if [[ "$case_name" == fingerprint ]]; then
    [[ $# -eq 4 ]] || fail "fingerprint needs SHOW-DIR FINGERPRINT-DIR"
    start_wine
    for frames in "$4"/show-*.frames; do
        name=$(basename "$frames" .frames)
        rate=${name#show-}
        wine "$(dirname "$exe")/vorlak-fingerprint.exe" check "$3" "${rate/-//}" "$frames" "$4/$name.calls" ||
            fail "the Windows build's fingerprint at ${rate/-//} fps differs"
    done
    echo "PASS: $case_name"
    exit 0
fi

# The archive's one top folder, unpacked into the work folder.
unpack_archive() {
    python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$1" "$work/unpacked" ||
        fail "cannot unpack $1"
    local folders=("$work"/unpacked/*/)
    [[ ${#folders[@]} -eq 1 && -f "${folders[0]}vorlak.exe" ]] || fail "the archive has no single folder with vorlak.exe"
    echo "${folders[0]%/}"
}

start_x
start_pulse
start_wine
if [[ "$case_name" == archive ]]; then
    assets=$(unpack_archive "$exe")
else
    assets="$work/assets"
    make_assets "$assets"
fi

case "$case_name" in
window)
    start_show
    window=$(wait_for_window)
    geometry=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} /Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print w"x"h"+"x"+"y}')
    [[ "$geometry" == "640x480+0+0" ]] || fail "window geometry $geometry"
    for _ in $(seq 200); do [[ "$(desktop_size)" == "640x480" ]] && break; sleep 0.1; done
    [[ "$(desktop_size)" == "640x480" ]] || fail "desktop not switched: $(desktop_size)"
    sleep 1
    focus_show
    press_key Up 1
    for _ in $(seq 50); do [[ -f "$assets/shot.tga" ]] && break; sleep 0.1; done
    [[ -f "$assets/shot.tga" ]] || fail "holding Up wrote no shot.tga"
    check_shot "$assets/shot.tga" || fail "shot.tga is not a valid letterboxed frame"
    # Every size the desktop takes from here on, as X reports it.
    xev -id "$(desktop_window)" -event structure >"$work/desktop-events.txt" 2>&1 &
    pids+=($!)
    sleep 0.3
    press_key Escape
    status=$(wait_show 20)
    [[ "$status" == "0" ]] || fail "exit status $status"
    grep -q "width 1024, height 768" "$work/desktop-events.txt" ||
        fail "the desktop was not restored to 1024x768"
    ;;
music)
    # Where the loud starts of the file's beeps are: each after half a second of quiet.
    cat >"$work/onsets.py" <<'PY'
import struct, sys
def onsets(path):
    data = open(path, 'rb').read()
    samples = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])[0::2]
    found, quiet = [], 0
    for i, s in enumerate(samples):
        if abs(s) > 3000 and quiet > 22050:
            found.append(i)
        quiet = 0 if abs(s) > 3000 else quiet + 1
    return found
if __name__ == "__main__" and sys.argv[1] == "count":
    print(len(onsets(sys.argv[2])))
PY
    start_recorder
    start_show
    wait_for_window >/dev/null
    # The file beeps at 1 s and 3 s: Escape once both are heard, however long the show
    # took to start its music (a first start in Wine can take seconds), or after 30 s.
    for _ in $(seq 60); do
        [[ "$(python3 "$work/onsets.py" count "$work/record.raw")" -ge 2 ]] && break
        sleep 0.5
    done
    sleep 0.5
    focus_show
    press_key Escape
    status=$(wait_show 20)
    kill "$recorder"
    [[ "$status" == "0" ]] || fail "exit status $status"
    ffmpeg -loglevel error -y -i "$assets/qnd.mp3" -f s16le -ac 2 -ar 44100 "$work/decoded.raw"
    python3 - "$work/record.raw" "$work/decoded.raw" "$work" <<'PY' || fail "the recorded music does not follow the file"
import sys
sys.path.insert(0, sys.argv[3])
from onsets import onsets
played, decoded = onsets(sys.argv[1]), onsets(sys.argv[2])
print("played onsets", played, "decoded onsets", decoded)
assert len(decoded) == 2 and len(played) >= 2, "beeps missing from the recording"
gap_played = (played[1] - played[0]) / 44100
gap_decoded = (decoded[1] - decoded[0]) / 44100
print("gap played %.4f s, in the file %.4f s" % (gap_played, gap_decoded))
assert abs(gap_played - gap_decoded) < 0.02, "music does not play in real time"
PY
    ;;
decode)
    # The show's MP3 path (ACM codec, gapless trim) against libmpg123's gapless decoding.
    decoder="$(dirname "$exe")/vorlak-acm-decode.exe"
    [[ -f "$decoder" ]] || fail "no $decoder"
    wine "$decoder" "$assets/qnd.mp3" "$work/acm.raw" >"$work/decode.log" 2>&1 || fail "decoding failed: $(cat "$work/decode.log")"
    ffmpeg -loglevel error -y -i "$assets/qnd.mp3" -f s16le -ac 2 -ar 44100 "$work/reference.raw"
    python3 - "$work/acm.raw" "$work/reference.raw" <<'PY' || fail "the decoded music differs from the file"
import struct, sys
decoded, reference = (open(path, 'rb').read() for path in sys.argv[1:3])
print("decoded %d bytes, reference %d bytes" % (len(decoded), len(reference)))
assert len(decoded) == len(reference), "lengths differ: the delay or padding is not trimmed"
count = len(decoded) // 2
a = struct.unpack('<%dh' % count, decoded)
b = struct.unpack('<%dh' % count, reference)
worst = max(abs(x - y) for x, y in zip(a, b))
print("largest sample difference", worst)
assert worst <= 16, "samples differ: the decoded music is shifted or damaged"
PY
    ;;
play-again)
    # Started again while it plays (the show on repeat), the music goes over to its new
    # start without a click: no step from one sample to the next in what the sink played
    # is much steeper than the tone's own steepest. The 100 Hz tone (from 0.2 s to 4:12.5,
    # then a short fade, so the music starts and ends in silence: Wine may drop a few
    # milliseconds as a stream first starts) starts again at one of its peaks each time,
    # a quarter of a period past a whole one: cutting from wherever it had got to would
    # step by up to its whole amplitude, and so would a pause between the two. Starts
    # near the end take a third of a second to decode to, while the music before plays on.
    player="$(dirname "$exe")/vorlak-play-again.exe"
    [[ -f "$player" ]] || fail "no $player"
    ffmpeg -loglevel error -y -f lavfi \
        -i "aevalsrc='0.5*sin(2*PI*100*t)*gt(t\,0.2)*clip((252.6-t)/0.1\,0\,1)|0.5*sin(2*PI*100*t)*gt(t\,0.2)*clip((252.6-t)/0.1\,0\,1)':s=44100:d=253.5" \
        -c:a libmp3lame -b:a 192k "$work/tone.mp3"
    ffmpeg -loglevel error -y -i "$work/tone.mp3" -t 3 -f s16le -ac 2 -ar 44100 "$work/tone.raw"
    start_recorder
    # Starts at 40 and 70 periods of 441 frames and at 4:09 and 4:10, plus a quarter of a
    # period, 4 bytes a frame.
    starts=()
    for periods in 40 24900 70 25000; do starts+=($(((periods * 441 + 110) * 4))); done
    # The last start plays on to the end of the music.
    wine "$player" "$work/tone.mp3" 350 3000 "${starts[@]}" >"$work/play.log" 2>&1 ||
        fail "playing failed: $(cat "$work/play.log")"
    cat "$work/play.log"
    sleep 0.5
    kill "$recorder"
    python3 - "$work/record.raw" "$work/tone.raw" <<'PY' || fail "starting again while it plays makes a click"
import struct, sys
def left(path):
    data = open(path, 'rb').read()
    return struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])[0::2]
def steepest(samples):
    return max(abs(b - a) for a, b in zip(samples, samples[1:]))
played, tone = left(sys.argv[1]), left(sys.argv[2])
loud = sum(1 for s in played if abs(s) > 8000)
print("steepest step played %d, in the tone %d; loud samples %d" % (steepest(played), steepest(tone), loud))
assert loud > 44100 // 2, "the tone was not played"
assert steepest(played) <= 2 * steepest(tone), "a step much steeper than the tone's own"
PY
    ;;
missing-music)
    rm "$assets/qnd.mp3"
    start_show
    for expected in "Can't create stream" "Can't play stream"; do
        box=""
        for _ in $(seq 600); do
            box=$(error_box)
            [[ -n "$box" ]] && break
            sleep 0.1
        done
        [[ -n "$box" ]] || fail "no error box for \"$expected\""
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        press_key Return 0.1
        for _ in $(seq 50); do
            [[ "$(error_box)" == "$box" ]] || break
            sleep 0.1
        done
    done
    wait_for_window >/dev/null
    sleep 2
    [[ -e "$work/show.status" ]] && fail "the show stopped after the error boxes"
    # The boxes' texts, in order, as the message-box trace of Wine reports them.
    sed -n 's/.*MSGBOX_OnInit L"\([^"]*\)".*/\1/p' "$work/show.log" >"$work/boxes.txt"
    expected_boxes=$'Can\'t create stream\\n(error code: 2)\nCan\'t play stream\\n(error code: 5)'
    [[ "$(cat "$work/boxes.txt")" == "$expected_boxes" ]] || fail "error boxes were: $(cat "$work/boxes.txt")"
    focus_show
    press_key Escape
    status=$(wait_show 20)
    [[ "$status" == "0" ]] || fail "exit status $status"
    ;;
options)
    # The command line: the usage, and a bad value refused in one line with status 2.
    start_show --help
    [[ "$(wait_show 20)" == "0" ]] || fail "--help: exit status $(cat "$work/show.status")"
    grep -q -- "--size native" "$work/show.log" || fail "--help printed no usage"
    start_show --msaa 3
    [[ "$(wait_show 20)" == "2" ]] || fail "--msaa 3: exit status $(cat "$work/show.status")"
    grep -q -- "--msaa: \"3\" is not 1, 2, 4 or 8" "$work/show.log" || fail "--msaa 3 said: $(cat "$work/show.log")"
    # Drawn at the desktop's 1024x768, multisampled, the band 1024x448 at row 160, no mode switch.
    start_show --size native --msaa 4
    wait_for_window >/dev/null
    sleep 1
    shoot_at_size 1024 768 160 448
    [[ "$(desktop_size)" == "1024x768" ]] || fail "the display was switched: $(desktop_size)"
    focus_show
    press_key Escape 1
    [[ "$(wait_show 20)" == "0" ]] || fail "--size native: exit status $(cat "$work/show.status")"
    # A window that opens the band's own shape: 640x280 on a 1024x768 desktop.
    start_show --window
    wait_for_window >/dev/null
    sleep 1
    shoot_at_size 640 280 0 280
    focus_show
    press_key Escape 1
    [[ "$(wait_show 20)" == "0" ]] || fail "--window: exit status $(cat "$work/show.status")"
    ;;
viewing)
    # Music that is silent but for one beep at 4:13.50, shortly before the show ends
    # (4:15.15): each pass through the end of the show from 4:13 plays it once.
    ffmpeg -loglevel error -y -f lavfi \
        -i "aevalsrc='if(between(t\,253.5\,253.55)\,0.5*sin(2*PI*1000*t)\,0)|if(between(t\,253.5\,253.55)\,0.5*sin(2*PI*1000*t)\,0)':s=44100:d=256" \
        -c:a libmp3lame -b:a 64k "$assets/qnd.mp3"
    # --from: the frames before 4:13 run unseen, then the last two seconds play and the
    # show ends by itself.
    start_show --from 4:13
    wait_for_window >/dev/null
    [[ "$(wait_show 90)" == "0" ]] || fail "--from 4:13: exit status $(cat "$work/show.status")"
    # --loop: the end passed again and again, the music from 4:13 each time, until Escape.
    start_recorder
    start_show --from 4:13 --loop
    wait_for_window >/dev/null
    sleep 30
    [[ -e "$work/show.status" ]] && fail "--loop: the show ended by itself: $(cat "$work/show.log")"
    focus_show
    press_key Escape
    [[ "$(wait_show 20)" == "0" ]] || fail "--loop: exit status $(cat "$work/show.status")"
    kill "$recorder"
    python3 - "$work/record.raw" <<'PY' || fail "the music did not start again at each pass"
import struct, sys
data = open(sys.argv[1], 'rb').read()
samples = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])[0::2]
beeps, quiet = 0, 44100
for s in samples:
    if abs(s) > 3000 and quiet > 22050:
        beeps += 1
    quiet = 0 if abs(s) > 3000 else quiet + 1
print("beeps heard", beeps)
assert beeps >= 2, "fewer than two passes through the end were heard"
PY
    # Pause: once the show is live (a shot is written), Space holds it; five seconds from
    # its end it is still there after eight, Up still writes the shot, and after Space it
    # ends by itself.
    start_show --from 4:10
    wait_for_window >/dev/null
    rm -f "$assets/shot.tga"
    for _ in $(seq 100); do
        focus_show
        press_key Up 0.2
        [[ -f "$assets/shot.tga" ]] && break
    done
    [[ -f "$assets/shot.tga" ]] || fail "the show never went live"
    press_key space
    rm -f "$assets/shot.tga"
    sleep 8
    [[ -e "$work/show.status" ]] && fail "the paused show ended: $(cat "$work/show.log")"
    focus_show
    press_key Up 0.5
    for _ in $(seq 30); do [[ -f "$assets/shot.tga" ]] && break; sleep 0.1; done
    [[ -f "$assets/shot.tga" ]] || fail "Up wrote no shot.tga while paused"
    press_key space
    [[ "$(wait_show 20)" == "0" ]] || fail "after the pause: exit status $(cat "$work/show.status")"
    ;;
calls)
    # The system calls of start-up, the first scene and shutdown, logged by the Windows
    # build as the show makes them, against the expected lines: Escape ends the show in
    # its first scene.
    [[ $# -eq 3 ]] || fail "calls needs EXPECTED-CALLS"
    export VORLAK_CALL_LOG=calls.log
    start_show
    wait_for_window >/dev/null
    sleep 2
    focus_show
    press_key Escape
    status=$(wait_show 20)
    unset VORLAK_CALL_LOG
    [[ "$status" == "0" ]] || fail "exit status $status"
    [[ -f "$assets/calls.log" ]] || fail "the show wrote no call log"
    diff -u "$3" "$assets/calls.log" >"$work/calls.diff" ||
        fail "the system calls differ from $3:"$'\n'"$(cat "$work/calls.diff")"
    ;;
whole-show)
    start_show
    wait_for_window >/dev/null
    status=$(wait_show 330)
    [[ "$status" == "0" ]] || fail "exit status $status"
    ;;
archive)
    # The default set beside vorlak.exe, as the archive holds it: the show plays, and
    # Escape ends it with status 0.
    for name in 1.ase 2.ase 3.ase 4.ase 5.ase 6.ase data qnd.mp3 README.txt; do
        [[ -f "$assets/$name" ]] || fail "the archive has no $name"
    done
    start_show
    wait_for_window >/dev/null
    sleep 3
    [[ -e "$work/show.status" ]] && fail "the show ended by itself: $(cat "$work/show.log")"
    focus_show
    press_key Escape
    status=$(wait_show 20)
    [[ "$status" == "0" ]] || fail "exit status $status"
    grep -q "MSGBOX_OnInit" "$work/show.log" && fail "the show put up a message box: $(cat "$work/show.log")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
