# The version being built is the newest release everywhere it is written down: in the metainfo,
# which software centres show, and in debian/changelog, which names the Debian package.
file(READ ${METAINFO} metainfo)
# The newest release is the first of <releases>.
if(NOT metainfo MATCHES "<releases>[ \t\r\n]*<release version=\"([^\"]*)\"")
    message(FATAL_ERROR "${METAINFO} names no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "newest release in ${METAINFO} is '${CMAKE_MATCH_1}', the build is ${VERSION}")
endif()

# The newest entry comes first, and is the game's. Its version is the release's with Debian's parts
# around it: an epoch ("1:", "10:"), a Debian revision ("-1", the last hyphen's) and a binNMU's
# "+bN".
file(STRINGS ${CHANGELOG} entry LIMIT_COUNT 1)
if(NOT entry MATCHES "^tavrel \\(([^)]*)\\) ")
    message(FATAL_ERROR "newest entry in ${CHANGELOG} is not one of tavrel's: '${entry}'")
endif()
set(debian_version "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[0-9]+:" "" upstream "${debian_version}")
string(REGEX REPLACE "\\+b[0-9]+$" "" upstream "${upstream}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
if(NOT upstream STREQUAL VERSION)
    message(FATAL_ERROR
        "newest entry in ${CHANGELOG} is '${debian_version}', of release '${upstream}'; the build is ${VERSION}")
endif()
