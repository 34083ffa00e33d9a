# shellcheck shell=bash
# Sourced: what a Debian package build leaves to check.
#
#   binds_now FILE    whether the ELF file FILE has the loader bind every symbol at start-up
#                     (BIND_NOW in FLAGS, or NOW in FLAGS_1), as hardening's bindnow links it, so
#                     that its relocations can be made read-only
#   suites_ran LOG    whether the build log LOG shows ctest's closing line for a run of at least
#                     one suite, every one of them passed

binds_now() {
    LC_ALL=C readelf --dynamic "$1" 2>/dev/null \
        | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*\<BIND_NOW\>|\(FLAGS_1\).*\<NOW\>'
}

suites_ran() { grep -Eqs '^100% tests passed, 0 tests failed out of [1-9][0-9]*$' "$1"; }
