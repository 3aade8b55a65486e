#!/usr/bin/env bash
# A user's first run: the repository cloned into a temporary folder with nothing
# beside it, configured as scripts/test.sh configures the suite. The corpus tests
# must come out as skipped (with the reason), and nothing the configured suite names
# (test commands, compile-time paths) may lie outside the clone, the system's folders
# aside.
#
#   clone_test.sh SOURCE     SOURCE: the repository to clone (its committed HEAD)
set -euo pipefail

source_dir=$(realpath "$1")
work=$(mktemp -d /tmp/vorlak-clone.XXXXXX)
trap 'rm -rf "$work"' EXIT
clone="$work/repo"
build="$clone/build-test"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

git clone --quiet --no-local "$source_dir" "$clone"
[[ -z "$(ls -A "$work" | grep -vx repo)" ]] || fail "the clone's folder holds more than the clone"
env -u VORLAK_ASE_CORPUS_DIR cmake -S "$clone" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_WERROR=ON \
    >"$work/configure.log" 2>&1 || fail "configure failed: $(cat "$work/configure.log")"
grep -q "ASE corpus: none" "$work/configure.log" || fail "the configure step found a corpus: $(grep corpus "$work/configure.log")"

# The tests that need the corpus, built and run: each must be reported as skipped.
cmake --build "$build" -j 4 --target assets_tests asset_tool_tests >"$work/build.log" 2>&1 ||
    fail "build failed: $(tail -20 "$work/build.log")"
pattern='AseCorpus|RealMultiObjectFile'
ctest --test-dir "$build" -R "$pattern" -V >"$work/ctest.log" 2>&1 || fail "corpus tests failed: $(cat "$work/ctest.log")"
listed=$(ctest --test-dir "$build" -R "$pattern" -N | sed -n 's/^Total Tests: //p')
skipped=$(grep -c '(Skipped)$' "$work/ctest.log" || true)
echo "corpus tests: $listed listed, $skipped skipped"
[[ "$listed" -ge 14 ]] || fail "only $listed corpus tests are defined"
[[ "$skipped" -eq "$listed" ]] || fail "$skipped of $listed corpus tests were skipped: $(cat "$work/ctest.log")"
grep -q "no ASE corpus: configure with VORLAK_ASE_CORPUS_DIR" "$work/ctest.log" || fail "the skip gives no reason"

# Every absolute path in the test definitions and the compile commands.
outside=$(find "$build" \( -name CTestTestfile.cmake -o -name '*_include.cmake' -o -name '*_tests.cmake' \
              -o -name compile_commands.json \) -print0 |
          xargs -0 grep -ohE '(^|[]["= ;(])(/[A-Za-z0-9._+-]+)+' | sed 's/^[]["= ;(]//' |
          grep -vE "^($clone|/usr|/bin|/lib|/dev)(/|$)" | sort -u || true)
[[ -z "$outside" ]] || fail "the configured suite names paths outside the clone: $outside"
echo "PASS: clone"
