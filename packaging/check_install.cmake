# Installs the build into PREFIX afresh and checks that exactly the expected files arrive.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected ${BINDIR}/tavrel share/applications/${APP_ID}.desktop share/metainfo/${APP_ID}.metainfo.xml
    share/man/man6/tavrel.6 ${DOCDIR}/README.md ${DOCDIR}/NEWS.md)
foreach(size IN LISTS ICON_SIZES)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
list(APPEND expected share/icons/hicolor/scalable/apps/${APP_ID}.svg)
list(SORT expected)
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
