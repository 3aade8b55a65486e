#!/usr/bin/env python3
"""The fingerprint's log: a re-record needs a reason and says what it changed, and the
check fails when the stored record is not the one the log's last entry saw.

  fingerprint_log_test.py ROOT BUILD-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = BUILD = None
RECORDS = ["show-25.frames", "show-25.calls", "show-60000-1001.frames", "show-60000-1001.calls"]


def tool(*args):
    return subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "fingerprint_log.py"), *args],
                          capture_output=True, text=True)


def frames_file(path, rows):
    with open(path, "w", encoding="ascii") as stream:
        stream.write("# frame musicPos scene phase calls digest\n")
        for row in rows:
            stream.write(" ".join(str(field) for field in row) + "\n")


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vorlak-fingerprint-log-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)


class Changes(Folder):
    def test_each_scene_and_phase_with_its_first_and_last_differing_frame(self):
        old = [(-1, 0, 0, 0, 9, "aa"), (0, 0, 1, 0, 5, "b0"), (1, 1, 1, 0, 5, "b1"), (2, 2, 1, 1, 5, "b2"),
               (3, 3, 1, 1, 5, "b3"), (4, 4, 1, 1, 5, "b4"), (5, 5, 2, 0, 5, "b5"), (6, 6, 2, 0, 5, "b6")]
        new = list(old)
        new[2] = (1, 1, 1, 0, 5, "c1")   # scene 1 phase 0: frame 1
        new[3] = (2, 2, 1, 1, 6, "b2")   # scene 1 phase 1: a call more in frames 2 and 4
        new[5] = (4, 4, 1, 1, 6, "c4")
        new[7] = (6, 7, 2, 0, 5, "b6")   # scene 2: another music position
        new.append((7, 8, 2, 0, 5, "b7"))
        frames_file(self.path("old"), old)
        frames_file(self.path("new"), new)
        result = tool("changes", "25", self.path("old"), self.path("new"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            "25 fps: 9 frames (were 8)",
            "25 fps: scene 1 phase 0: 1 frames changed, first 1, last 1",
            "25 fps: scene 1 phase 1: 2 frames changed, first 2, last 4",
            "25 fps: scene 2 phase 0: 1 frames changed, first 6, last 6",
            "25 fps: scene 2 phase 0: 1 frames new, first 7, last 7",
        ])

    def test_start_up_and_frames_no_longer_drawn(self):
        old = [(-1, 0, 0, 0, 9, "aa"), (0, 0, 1, 0, 5, "b0"), (1, 1, 1, 0, 5, "b1"), (2, 2, 1, 0, 5, "b2")]
        new = [(-1, 0, 0, 0, 9, "ab"), (0, 0, 1, 0, 5, "b0")]
        frames_file(self.path("old"), old)
        frames_file(self.path("new"), new)
        self.assertEqual(tool("changes", "60000/1001", self.path("old"), self.path("new")).stdout.splitlines(), [
            "60000/1001 fps: 2 frames (were 4)",
            "60000/1001 fps: start-up: 1 frames changed, first -1, last -1",
            "60000/1001 fps: scene 1 phase 0: 2 frames no longer drawn, first 1, last 2",
        ])

    def test_the_same_record_changes_nothing(self):
        rows = [(-1, 0, 0, 0, 9, "aa"), (0, 0, 1, 0, 5, "b0")]
        frames_file(self.path("old"), rows)
        frames_file(self.path("new"), rows)
        self.assertEqual(tool("changes", "25", self.path("old"), self.path("new")).stdout.splitlines(),
                         ["25 fps: 2 frames (were 2)", "25 fps: no frame changed"])


class Check(Folder):
    def entry(self, reason="a reason"):
        with open(self.path("summary"), "w", encoding="utf-8") as stream:
            stream.write("25 fps: no frame changed\n")
        result = tool("append", self.path("record.log"), reason, self.path("summary"),
                      self.path("a.frames"), self.path("a.calls"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="ascii") as stream:
            stream.write(text)

    def check(self):
        return tool("check", self.path("record.log"), self.path("a.frames"), self.path("a.calls"))

    def test_a_record_changed_after_its_entry_fails_naming_the_file(self):
        self.write("a.frames", "1\n")
        self.write("a.calls", "2\n")
        self.entry()
        self.assertEqual(self.check().returncode, 0, self.check().stderr)
        self.write("a.calls", "3\n")
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("a.calls: changed without an entry in record.log", result.stderr)
        self.assertNotIn("a.frames", result.stderr)
        # A new entry for the new record makes the two agree again.
        self.entry("another reason")
        self.assertEqual(self.check().returncode, 0, self.check().stderr)
        with open(self.path("record.log"), encoding="utf-8") as stream:
            log = stream.read()
        self.assertEqual(log.count("\n== "), 1, log)  # two entries, the first at the top
        self.assertIn("because: another reason\n25 fps: no frame changed\nsha256 ", log)

    def test_only_the_last_entry_counts(self):
        self.write("a.frames", "1\n")
        self.write("a.calls", "2\n")
        self.entry()
        self.write("a.frames", "4\n")
        self.entry()
        self.write("a.frames", "1\n")  # back to what the first entry saw
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("a.frames: changed without an entry", result.stderr)

    def test_no_log_or_a_file_the_last_entry_does_not_list_fails(self):
        self.write("a.frames", "1\n")
        self.write("a.calls", "2\n")
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("no log beside the record", result.stderr)
        self.write("record.log", "== 2027-01-01 00:00 UTC\nbecause: x\nsha256 00 a.frames\n")
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("a.frames: changed without an entry", result.stderr)
        self.assertIn("a.calls: not in the last entry of record.log", result.stderr)

    def test_an_entry_needs_a_reason(self):
        self.write("a.frames", "1\n")
        self.write("a.calls", "2\n")
        with open(self.path("summary"), "w", encoding="utf-8") as stream:
            stream.write("25 fps: no frame changed\n")
        result = tool("append", self.path("record.log"), " \n ", self.path("summary"), self.path("a.frames"))
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(self.path("record.log")))


class Script(Folder):
    """scripts/fingerprint.sh against a copy of the stored record, with this build."""

    def setUp(self):
        super().setUp()
        for name in RECORDS + ["record.log"]:
            shutil.copy(os.path.join(ROOT, "tests", "fingerprint", name), self.folder)

    def run_script(self, *args):
        env = dict(os.environ, VORLAK_FINGERPRINT_DIR=self.folder)
        return subprocess.run(["bash", os.path.join(ROOT, "scripts", "fingerprint.sh"), *args],
                              capture_output=True, text=True, env=env)

    def contents(self):
        result = {}
        for name in RECORDS + ["record.log"]:
            with open(self.path(name), "rb") as stream:
                result[name] = stream.read()
        return result

    def test_refuses_without_a_reason_and_touches_nothing(self):
        before = self.contents()
        for args in [(BUILD,), ("--because", "", BUILD), ("--because", " \t ", BUILD), ("--because",)]:
            result = self.run_script(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage: scripts/fingerprint.sh --because", result.stderr, args)
        self.assertEqual(self.contents(), before)

    def test_a_re_record_names_what_changed_and_logs_it_with_the_reason(self):
        # The copy plays an older record: frames 2001 to 2003 and 2100 drew otherwise,
        # and the last frame was not drawn.
        frames = self.path("show-25.frames")
        with open(frames, encoding="ascii") as stream:
            lines = stream.read().splitlines()
        rows = {int(line.split()[0]): i for i, line in enumerate(lines) if not line.startswith("#")}
        for frame in (2001, 2002, 2003, 2100):
            fields = lines[rows[frame]].split()
            fields[5] = "0000000000000000"
            lines[rows[frame]] = " ".join(fields)
        last = max(rows)
        where = lines[rows[2001]].split()[2:4]
        last_where = lines[rows[last]].split()[2:4]
        self.assertEqual(where, lines[rows[2100]].split()[2:4], "frames 2001 and 2100 are in one phase")
        del lines[rows[last]]
        with open(frames, "w", encoding="ascii") as stream:
            stream.write("\n".join(lines) + "\n")
        self.assertEqual(tool("check", self.path("record.log"), frames).returncode, 1)

        result = self.run_script("--because", "frames 2001 to 2100\nput back", BUILD)
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = [
            f"25 fps: {last + 2} frames (were {last + 1})",
            f"25 fps: scene {where[0]} phase {where[1]}: 4 frames changed, first 2001, last 2100",
            f"25 fps: scene {last_where[0]} phase {last_where[1]}: 1 frames new, first {last}, last {last}",
            "60000/1001 fps: no frame changed",
        ]
        for line in summary:
            self.assertIn(line + "\n", result.stdout)
        for name in RECORDS:
            with open(os.path.join(ROOT, "tests", "fingerprint", name), "rb") as stream:
                self.assertEqual(self.contents()[name], stream.read(), name)
        with open(self.path("record.log"), encoding="utf-8") as stream:
            entry = stream.read().split("\n== ")[-1]
        self.assertIn("because: frames 2001 to 2100 put back\n", entry)
        for line in summary:
            self.assertIn(line + "\n", entry)
        paths = [self.path(name) for name in RECORDS]
        self.assertEqual(tool("check", self.path("record.log"), *paths).returncode, 0)


if __name__ == "__main__":
    ROOT, BUILD = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
