# The version being built is the newest release everywhere it is written down: in the metainfo,
# which software centres show, and in debian/changelog, which names the Debian package.
file(READ ${METAINFO} metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" newest "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "newest release in ${METAINFO} is '${CMAKE_MATCH_1}', the build is ${VERSION}")
endif()

# The newest entry comes first; a native package's version is the release's own.
file(STRINGS ${CHANGELOG} entry LIMIT_COUNT 1)
string(REGEX MATCH "^tavrel \\(([^)]*)\\) " newest "${entry}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "newest entry in ${CHANGELOG} is '${CMAKE_MATCH_1}', the build is ${VERSION}")
endif()
