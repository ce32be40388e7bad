# Shows that the layer check fails on a wrong include: a small tree whose engine includes a header
# of the window model, whose terminal front end includes the presenter, whose engine waits with
# a stop callback, whose test waits on a latch and whose settings include <windows.h> must be
# refused, and the same tree without them (a comment may name the primitives) accepted.
#
#   cmake -DCHECK=<path of CheckLayers.cmake> -DWORK_DIR=<empty folder> -P CheckLayersCatches.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/platform/file.h" "#pragma once\n")
file(WRITE "${WORK_DIR}/ui/model/main_form.h" "#pragma once\n")
file(WRITE "${WORK_DIR}/ui/job_presenter.h" "#pragma once\n#include \"ui/model/main_form.h\"\n")
file(WRITE "${WORK_DIR}/engine/copy.cc" "#include \"platform/file.h\"\n")
file(WRITE "${WORK_DIR}/cli/main.cc" "#include \"engine/copy.h\"\n")
file(WRITE "${WORK_DIR}/tests/engine/wait_test.cc" "  // not std::latch: it hangs under Wine\n")

function(run_check expect_failure what)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK_DIR} -P "${CHECK}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "the layer check accepted ${what}")
  endif()
  if(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "the layer check refused ${what}:\n${error}")
  endif()
  set(check_error "${error}" PARENT_SCOPE)
endfunction()

run_check(FALSE "a tree that keeps to its layers")

file(WRITE "${WORK_DIR}/engine/copy.cc" "#include \"platform/file.h\"\n#include \"ui/model/main_form.h\"\n")
file(WRITE "${WORK_DIR}/cli/main.cc" "#include \"ui/job_presenter.h\"\n")
file(WRITE "${WORK_DIR}/engine/wait.cc" "std::stop_callback on_stop(token, [] {});\n")
file(WRITE "${WORK_DIR}/settings/paths.cc" "#include <windows.h>\n")
file(WRITE "${WORK_DIR}/tests/engine/wait_test.cc" "  std::latch done(2);\n")
run_check(TRUE "an engine that includes the window model")
foreach(named "engine/copy.cc: #include \"ui/model/main_form.h\"" "cli/main.cc: #include \"ui/job_presenter.h\""
        "engine/wait.cc: a thread primitive"
        "tests/engine/wait_test.cc: a thread primitive" "settings/paths.cc: #include <windows.h>")
  string(FIND "${check_error}" "${named}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not name ${named}:\n${check_error}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
