# The layers depend one way: the editor on the widgets and the core, the widgets on the core, the
# core on neither. Fails naming every include that points the other way.
# Usage: cmake -DROOT=<repository> -P FolderDirection.cmake
set(forbidden_core "ui/|editor/")
set(forbidden_ui "editor/")
set(offences "")

foreach(layer core ui)
    file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
    foreach(source ${sources})
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${forbidden_${layer}})")
        foreach(line ${includes})
            file(RELATIVE_PATH name "${ROOT}" "${source}")
            string(APPEND offences "\n  ${name}: ${line}")
        endforeach()
    endforeach()
endforeach()

if(offences)
    message(FATAL_ERROR "Includes against the layers' direction:${offences}")
endif()
