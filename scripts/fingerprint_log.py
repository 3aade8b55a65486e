#!/usr/bin/env python3
"""The log kept beside the whole-show fingerprint: what each re-record changed and why.

  fingerprint_log.py changes RATE OLD-FRAMES NEW-FRAMES
      the scenes, phases and frames whose digests differ, one line per scene and phase
  fingerprint_log.py append LOG REASON SUMMARY-FILE RECORD-FILE...
      a new entry: the time, the reason, the summary and the SHA-256 of each record file
  fingerprint_log.py check LOG RECORD-FILE...
      fails, naming the file, when a record file is not the one the log's last entry saw
"""
import datetime
import hashlib
import os
import sys

ENTRY_MARK = "== "


def read_frames(path):
    """{frame: (musicPos, scene, phase, calls, digest)} of a frames file, in file order."""
    frames = {}
    with open(path, encoding="ascii") as stream:
        for number, line in enumerate(stream, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            if len(fields) != 6:
                raise ValueError(f"{path}:{number}: not a frame line: {line.strip()}")
            frame, music, scene, phase, calls = (int(f) for f in fields[:5])
            frames[frame] = (music, scene, phase, calls, fields[5])
    return frames


def where(scene, phase):
    return "start-up" if scene == 0 else f"scene {scene} phase {phase}"


def changes(rate, old_path, new_path):
    """The summary lines of what differs between two frames files."""
    old, new = read_frames(old_path), read_frames(new_path)
    groups = {}  # (kind, scene, phase) -> frames, kept in the order first met

    def note(kind, frame, record):
        groups.setdefault((kind, record[1], record[2]), []).append(frame)

    for frame in sorted(set(old) | set(new)):
        if frame not in new:
            note("no longer drawn", frame, old[frame])
        elif frame not in old:
            note("new", frame, new[frame])
        elif old[frame] != new[frame]:
            note("changed", frame, new[frame])
    lines = [f"{rate} fps: {len(new)} frames (were {len(old)})"]
    if not groups:
        lines.append(f"{rate} fps: no frame changed")
    for (kind, scene, phase), frames in sorted(groups.items(), key=lambda item: item[1][0]):
        lines.append(f"{rate} fps: {where(scene, phase)}: {len(frames)} frames {kind}, "
                     f"first {frames[0]}, last {frames[-1]}")
    return lines


def digest(path):
    with open(path, "rb") as stream:
        return hashlib.sha256(stream.read()).hexdigest()


def append(log, reason, summary_path, records):
    reason = " ".join(reason.split())
    if not reason:
        raise ValueError("an entry needs a reason")
    with open(summary_path, encoding="utf-8") as stream:
        summary = [line.rstrip("\n") for line in stream if line.strip()]
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    entry = [ENTRY_MARK + stamp, "because: " + reason, *summary]
    entry += [f"sha256 {digest(path)} {os.path.basename(path)}" for path in records]
    with open(log, "a", encoding="utf-8") as stream:
        stream.write("\n".join(entry) + "\n\n")


def last_entry_digests(log):
    """{file name: sha256} of the log's last entry; empty when the log has no entry."""
    digests = {}
    with open(log, encoding="utf-8") as stream:
        for line in stream:
            if line.startswith(ENTRY_MARK):
                digests = {}
            elif line.startswith("sha256 "):
                fields = line.split()
                if len(fields) == 3:
                    digests[fields[2]] = fields[1]
    return digests


def check(log, records):
    """The problems found, one line each; empty when the log's last entry saw these files."""
    fix = 're-record with scripts/fingerprint.sh --because "why"'
    if not os.path.exists(log):
        return [f"{log}: no log beside the record; {fix}"]
    logged = last_entry_digests(log)
    problems = []
    for path in records:
        name = os.path.basename(path)
        if name not in logged:
            problems.append(f"{name}: not in the last entry of {os.path.basename(log)}; {fix}")
        elif not os.path.exists(path):
            problems.append(f"{name}: missing, though {os.path.basename(log)} lists it")
        elif digest(path) != logged[name]:
            problems.append(f"{name}: changed without an entry in {os.path.basename(log)} "
                            f"(logged {logged[name][:16]}, now {digest(path)[:16]}); {fix}")
    return problems


def main(argv):
    if len(argv) == 5 and argv[1] == "changes":
        print("\n".join(changes(argv[2], argv[3], argv[4])))
        return 0
    if len(argv) >= 6 and argv[1] == "append":
        append(argv[2], argv[3], argv[4], argv[5:])
        return 0
    if len(argv) >= 4 and argv[1] == "check":
        problems = check(argv[2], argv[3:])
        for problem in problems:
            print("fingerprint log: " + problem, file=sys.stderr)
        if not problems:
            print(f"fingerprint log: {len(argv) - 3} record files as its last entry saw them")
        return 1 if problems else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
