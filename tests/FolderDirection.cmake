# The layers depend one way: the editor on the widgets and the core, the widgets on the core, the
# core on neither. Fails naming every include that points the other way.
# Usage: cmake -DROOT=<repository> -P FolderDirection.cmake
#
# The repository root is on the include path, so an include reaches a folder from the root, and a
# quoted one also from the including file's own folder, in any spelling the compiler accepts:
# <ui/X.h>, "ui/X.h", "../ui/X.h", "core/../ui/X.h". Each place an include may name is checked.
cmake_minimum_required(VERSION 3.22)

set(forbidden_core ui editor)
set(forbidden_ui editor)
set(offences "")

# The top folder of the repository that the path names, or nothing for a path outside it.
function(top_folder path result_variable)
    cmake_path(SET path NORMALIZE "${path}")
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${ROOT}")
    set(top "")

    if(NOT path MATCHES "^\\.\\./")
        string(REGEX MATCH "^[^/]+/" top "${path}")
    endif()

    string(REPLACE "/" "" top "${top}")
    set(${result_variable} "${top}" PARENT_SCOPE)
endfunction()

foreach(layer core ui)
    file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")

    foreach(source ${sources})
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        get_filename_component(folder "${source}" DIRECTORY)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")

        foreach(line ${includes})
            string(REGEX MATCH "include[ \t]*([<\"])([^>\"]+)" unused "${line}")
            set(places "${ROOT}/${CMAKE_MATCH_2}")

            if(CMAKE_MATCH_1 STREQUAL "\"")
                list(APPEND places "${folder}/${CMAKE_MATCH_2}")
            endif()

            foreach(place ${places})
                top_folder("${place}" top)

                if(top IN_LIST forbidden_${layer})
                    string(APPEND offences "\n  ${name}: ${line}")
                    break()
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(offences)
    message(FATAL_ERROR "Includes against the layers' direction:${offences}")
endif()
