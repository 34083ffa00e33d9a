# shellcheck shell=bash
# Sourced: what a Debian package build leaves to check.
#
#   binds_now FILE    whether the ELF file FILE has the loader bind every symbol at start-up
#                     (BIND_NOW in FLAGS, or NOW in FLAGS_1), as hardening's bindnow links it, so
#                     that its relocations can be made read-only
#   suites_ran LOG    whether the build log LOG shows ctest's closing line for a run of at least
#                     one suite, every one of them passed, and suites of each label the package
#                     build runs (debian/rules) among them

# The labels of the suites that debian/rules runs in the package build.
package_build_labels=(unit packaging)

binds_now() {
    LC_ALL=C readelf --dynamic "$1" 2>/dev/null \
        | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*\<BIND_NOW\>|\(FLAGS_1\).*\<NOW\>'
}

suites_ran() {
    grep -Eqs '^100% tests passed, 0 tests failed out of [1-9][0-9]*$' "$1" || return 1
    # ctest's label summary: a line for each label, with the count of its suites that ran.
    local label
    for label in "${package_build_labels[@]}"; do
        grep -Eqs "^$label +=.* \([1-9][0-9]* tests?\)$" "$1" || return 1
    done
}
