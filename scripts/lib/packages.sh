# shellcheck shell=bash
# Sourced: Debian packages installed where missing.
#
#   installed PACKAGE           whether dpkg has PACKAGE installed
#   install_missing PACKAGE...  installs those not installed yet (through sudo unless root),
#                               without recommends; waits up to 15 minutes for another
#                               installation's dpkg lock instead of failing, and updates the
#                               package lists only when installing without it fails

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

install_missing() {
    local missing=() package
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive
        apt-get -o DPkg::Lock::Timeout=900 -y -qq)
    "${apt[@]}" install --no-install-recommends "${missing[@]}" || {
        "${apt[@]}" update && "${apt[@]}" install --no-install-recommends "${missing[@]}"
    }
}
