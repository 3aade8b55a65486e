#!/usr/bin/env bash
# Builds the show for the browser with emscripten into build-web/: index.html, the
# program (vorlak.js, vorlak.wasm), the default asset set and files.json (every file's
# size, for the loading bar and to tell a damaged file) beside them, for any static
# file server (e.g. `python3 -m http.server` in that folder); the same folder as
# build-wasm/packages/vorlak-VERSION-web.zip, the page at its root, for a static host
# or a game portal's HTML upload; prints the compressed size of the code. The WebAssembly build tree is build-wasm/ (with the
# recorder the tests hold against the Linux build). The default set comes from
# VORLAK_DEFAULT_SET_DIR, or from a Release build in build/ made for it.
# Run scripts/deps-web.sh first on a fresh machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VORLAK_JOBS:-$(nproc)}
# Debian's emscripten runs node.js scripts that need Debian's node modules, wherever
# the node program came from.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S "$root" -B "$root/build-wasm" -DCMAKE_BUILD_TYPE=Release -DVORLAK_WERROR=ON >/dev/null
cmake --build "$root/build-wasm" -j "$jobs"

set_dir=${VORLAK_DEFAULT_SET_DIR:-}
if [[ -z "$set_dir" ]]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_TESTS=OFF -DVORLAK_BENCH=OFF >/dev/null
    cmake --build "$root/build" -j "$jobs" --target default_assets
    set_dir="$root/build/show"
fi

out="$root/build-web"
rm -rf "$out"
mkdir -p "$out"
cp "$root/platform/web/page/index.html" "$root/platform/web/page/page.js" \
   "$root/build-wasm/web/vorlak.js" "$root/build-wasm/web/vorlak.wasm" "$out/"
cp "$set_dir"/{1,2,3,4,5,6}.ase "$set_dir/data" "$set_dir/qnd.mp3" "$out/"
files=(index.html page.js vorlak.js vorlak.wasm 1.ase 2.ase 3.ase 4.ase 5.ase 6.ase data qnd.mp3)
{
    echo "{"
    for file in "${files[@]:1}"; do
        separator=$([[ $file == qnd.mp3 ]] && echo "" || echo ",")
        echo "  \"$file\": $(stat -c %s "$out/$file")$separator"
    done
    echo "}"
} >"$out/files.json"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-wasm/CMakeCache.txt")
packages="$root/build-wasm/packages"
rm -rf "$packages"
mkdir -p "$packages"
(cd "$out" && cmake -E tar cf "$packages/vorlak-$version-web.zip" --format=zip files.json "${files[@]}")

code=0
for file in vorlak.wasm vorlak.js page.js index.html; do
    code=$((code + $(gzip -9 -c "$out/$file" | wc -c)))
done
echo "build-wasm/packages/vorlak-$version-web.zip: $(( $(stat -c %s "$packages/vorlak-$version-web.zip") / 1024 )) KiB"
echo "build-web/: code $((code / 1024)) KiB compressed (wasm, js and the page, gzip -9)," \
     "$(( $(du -sk "$out" | cut -f1) )) KiB in all with the show's files"
