# Headers are named from the top of the tree ("toolkit/form.h"), yet a target that links another
# reaches that one's headers only, not the whole tree. Each target gets an include folder of its
# own in the build tree, holding a link to each of its source folders (or files) under its name.
#
# tavrel_public_headers(<target> <name>...): the names, folders or files at the top of the tree,
# become the target's include folder, handed on to whatever links it.
function(tavrel_public_headers target)
    cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH tree_root)
    set(folder ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${folder})
    foreach(name IN LISTS ARGN)
        file(CREATE_LINK ${tree_root}/${name} ${folder}/${name} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${folder})
    else()
        target_include_directories(${target} PUBLIC ${folder})
    endif()
endfunction()
