# shellcheck shell=bash
# Sourced: Debian packages, whether installed, apt-get on them, and those missing installed.
#
#   installed PACKAGE           whether dpkg has PACKAGE installed
#   apt_get ARGUMENT...         apt-get with them, through sudo unless root, quietly and without
#                               questions (-y -qq); waits up to 15 minutes for another
#                               installation's dpkg lock instead of failing
#   install_missing PACKAGE...  installs those not installed yet with apt_get, without
#                               recommends, and updates the package lists only when installing
#                               without it fails

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

apt_get() {
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@"
}

install_missing() {
    local missing=() package
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}"
    apt_get install --no-install-recommends "${missing[@]}" || {
        apt_get update && apt_get install --no-install-recommends "${missing[@]}"
    }
}
