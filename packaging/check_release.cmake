# The newest release in the metainfo is the version being built: software centres show it.
file(READ ${METAINFO} metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" newest "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "newest release in ${METAINFO} is '${CMAKE_MATCH_1}', the build is ${VERSION}")
endif()
