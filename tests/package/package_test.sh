#!/usr/bin/env bash
# The packages, tried as a user would after installing them.
#
#   package_test.sh installed DEB VERSION   the Debian package unpacked into a temporary
#                                           root with dpkg -x: vorlak-assets check passes on
#                                           its installed set, vorlak-render writes the first
#                                           five seconds of frames from it, every program
#                                           says its version, and the desktop entry, manual
#                                           pages and icon are in place
#   package_test.sh lintian DEB             lintian reports no errors
#   package_test.sh prefix BUILD VERSION    cmake --install of a build into a temporary
#                                           prefix: the same layout, with the desktop entry
#                                           naming the set under that prefix
set -euo pipefail

case_name=$1
target=$(realpath "$2")
version=${3:-}
work=$(mktemp -d /tmp/vorlak-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The programs and files under root/prefix, as installed there.
check_layout() {
    local root=$1 prefix=$2
    local show="$root$prefix/share/vorlak/show" bin="$root$prefix/bin" share="$root$prefix/share"
    for program in vorlak vorlak-render vorlak-assets; do
        [[ -x "$bin/$program" ]] || fail "no bin/$program"
        [[ "$("$bin/$program" --version)" == "$program $version" ]] || fail "$program --version"
    done
    [[ $(find "$show" -type f | wc -l) -eq 8 ]] || fail "the installed set is not the 8 files of the show"
    grep -qx "Exec=vorlak --assets $prefix/share/vorlak/show" "$share/applications/vorlak.desktop" ||
        fail "the desktop entry does not play the installed set"
    grep -qx "Icon=vorlak" "$share/applications/vorlak.desktop" || fail "the desktop entry names no icon"
    file "$share/icons/hicolor/256x256/apps/vorlak.png" | grep -q "PNG image data, 256 x 256, 8-bit/color RGBA" ||
        fail "the icon is not a 256x256 RGBA PNG"
    for page in man6/vorlak.6 man1/vorlak-render.1 man1/vorlak-assets.1; do
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/$page.gz" 2>&1 >/dev/null)
        [[ -z "$warnings" ]] || fail "$page: $warnings"
        zcat "$share/man/$page.gz" | grep -qF "$prefix/share/vorlak/show" || fail "$page does not name the installed set"
    done
    [[ -f "$share/doc/vorlak/copyright" && -f "$share/doc/vorlak/changelog.gz" ]] || fail "no copyright or changelog"
}

installed() {
    local deb=$target root="$work/root"
    dpkg -x "$deb" "$root"
    check_layout "$root" /usr
    local show="$root/usr/share/vorlak/show"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for library in libsdl2 libmpg123 libmp3lame libpng libc6; do
        [[ "$depends" == *"$library"* ]] || fail "Depends does not name $library"
    done
    "$root/usr/bin/vorlak-assets" check "$show" || fail "vorlak-assets check fails on the installed set"
    # From a folder of its own, so nothing can be read from or written beside the set.
    mkdir "$work/elsewhere"
    (cd "$work/elsewhere" && "$root/usr/bin/vorlak-render" --assets "$show" --to 5 --frames frames) ||
        fail "vorlak-render failed on the installed set"
    local frames
    frames=$(find "$work/elsewhere/frames" -name 'frame-*.png' | wc -l)
    [[ "$frames" -eq 300 ]] || fail "$frames frames written, 300 expected (5 s at 60 fps)"
    file "$work/elsewhere/frames/frame-000299.png" | grep -q "PNG image data, 640 x 480" || fail "frame 299 is no 640x480 PNG"
    [[ $(find "$show" -type f | wc -l) -eq 8 ]] || fail "the render left files in the installed set"
}

case "$case_name" in
installed) installed ;;
lintian) lintian --fail-on error "$target" || fail "lintian reports errors" ;;
prefix)
    cmake --install "$target" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
    check_layout "" "$work/prefix"
    ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
