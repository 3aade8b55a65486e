# Sourced by the deps scripts: install_missing PACKAGE... installs with apt-get those
# of the Debian packages that are not installed yet (sudo when not root); quick when
# every one is there.
install_missing() {
    local missing=() package status
    for package in "$@"; do
        # One line per installed architecture of the package.
        status=$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null || true)
        grep -qx "install ok installed" <<<"$status" || missing+=("$package")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
