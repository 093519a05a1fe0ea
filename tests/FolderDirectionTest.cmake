# The layer check on a small tree: it must fail naming every include that reaches against the
# layers' direction, whatever its form, and let every allowed form pass.
# Usage: cmake -DCHECK=<FolderDirection.cmake> -DWORK=<scratch folder> -P FolderDirectionTest.cmake

# "including file|include line", one file each. The repository root is on the include path, so
# a quoted include may reach another folder from the root or from the including file's folder.
set(offending
    "core/Quoted.cpp|#include \"ui/Widget.h\""
    "core/QuotedEditor.h|#include \"editor/Editor.h\""
    "core/Angled.cpp|#include <ui/Widget.h>"
    "core/AngledEditor.cpp|#include <editor/Editor.h>"
    "core/Spaced.cpp|  #  include\t\"ui/Widget.h\""
    "core/ClimbToWidgets.cpp|#include \"../ui/Widget.h\""
    "core/ClimbToEditor.cpp|#include \"../editor/Editor.h\""
    "core/deep/ClimbTwice.cpp|#include \"../../editor/Editor.h\""
    "core/Detour.cpp|#include \"core/../ui/Widget.h\""
    "ui/Quoted.cpp|#include \"editor/Editor.h\""
    "ui/Angled.h|#include <editor/Editor.h>"
    "ui/Climb.cpp|#include \"../editor/Editor.h\""
    "ui/deep/ClimbTwice.cpp|#include \"../../editor/Editor.h\""
    "ui/deep/ClimbThroughCore.cpp|#include \"../../core/../editor/Editor.h\"")

set(allowed
    "core/Framework.cpp|#include <juce_core/juce_core.h>"
    "core/Sibling.cpp|#include \"Model.h\""
    "core/deep/Up.cpp|#include \"../Model.h\""
    "core/FromRoot.cpp|#include \"core/Model.h\""
    "core/Lookalike.cpp|#include \"core/gui/Panel.h\""
    "core/CommentedOut.cpp|// #include \"ui/Widget.h\""
    "ui/UsesCore.cpp|#include \"core/Model.h\""
    "ui/UsesCoreAngled.cpp|#include <core/Model.h>"
    "ui/ClimbToCore.cpp|#include \"../core/Model.h\""
    "ui/Sibling.cpp|#include \"Widget.h\""
    "ui/deep/Up.cpp|#include \"../Widget.h\""
    "editor/Editor.cpp|#include \"ui/Widget.h\""
    "editor/ClimbToWidgets.cpp|#include \"../ui/Widget.h\"")

set(tree "${WORK}/tree")

function(write_tree)
    file(REMOVE_RECURSE "${tree}")

    foreach(entry ${ARGN})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 line)
        file(WRITE "${tree}/${name}" "${line}\nint unused;\n")
    endforeach()
endfunction()

function(run_check result_variable output_variable)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${tree}" -P "${CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_variable} "${result}" PARENT_SCOPE)
    set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")

write_tree(${offending} ${allowed})
run_check(result output)

if(result EQUAL 0)
    string(APPEND failures "\n  the tree with offences passed")
endif()

foreach(entry ${offending})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 line)
    string(FIND "${output}" " ${name}: ${line}" at)

    if(at EQUAL -1)
        string(APPEND failures "\n  not named: ${name}: ${line}")
    endif()
endforeach()

foreach(entry ${allowed})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    string(FIND "${output}" " ${name}:" at)

    if(NOT at EQUAL -1)
        string(APPEND failures "\n  named though allowed: ${name}")
    endif()
endforeach()

write_tree(${allowed})
run_check(result clean_output)

if(NOT result EQUAL 0)
    string(APPEND failures "\n  the clean tree failed:\n${clean_output}")
endif()

if(failures)
    message(FATAL_ERROR "The layer check is wrong:${failures}\nIts output on the tree with offences:\n${output}")
endif()
