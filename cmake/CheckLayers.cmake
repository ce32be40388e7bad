# Fails when a source file includes a header of a layer above its own.
#
#   cmake -DSOURCE_DIR=<tree> -P cmake/CheckLayers.cmake
#
# The include root is shared, so linking alone does not keep a layer from including a header of
# one above it (and using its inline code); this check does. The layers, lowest first:
#   platform <- engine <- settings <- ui/model, ui <- ui/qt (and ui/win32)
#   cli on engine and settings; fuzz on the layers below the window.
# Each folder may include only the folders listed for it (its own included). Tests follow the
# folder they test, plus their support files; the window's scripted dialogs are for window tests.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

set(below_window platform/ engine/ settings/)
# folder -> the include prefixes it may use
set(allowed_platform platform/)
set(allowed_engine platform/ engine/)
set(allowed_settings platform/ engine/ settings/)
set(allowed_ui_model ui/model/)
set(allowed_ui platform/ engine/ settings/ ui/model/ ui/)
set(allowed_cli platform/ engine/ settings/ cli/)
set(allowed_fuzz platform/ engine/ settings/ fuzz/)
set(test_support tests/support/child_process.h tests/support/gate.h tests/support/temp_dir.h
    tests/support/test_files.h tests/support/ssh_share.h tests/support/fuse_stick.h
    tests/support/held_file.h
    tests/support/scoped_env.h tests/platform/tmpfs_mount.h tests/platform/throttled_disk.h)
set(allowed_tests_platform platform/ tests/platform/ ${test_support})
set(allowed_tests_engine platform/ engine/ tests/engine/ ${test_support})
set(allowed_tests_settings platform/ engine/ settings/ tests/settings/ ${test_support})
set(allowed_tests_cli platform/ engine/ settings/ cli/ tests/cli/ ${test_support})

# folder glob root -> rule name; ui/ matches only the files directly in ui/ (its subfolders are
# layers of their own).
set(rules platform engine settings ui_model ui cli fuzz tests_platform tests_engine
    tests_settings tests_cli)
set(folder_platform platform)
set(folder_engine engine)
set(folder_settings settings)
set(folder_ui_model ui/model)
set(folder_ui ui)
set(folder_cli cli)
set(folder_fuzz fuzz)
set(folder_tests_platform tests/platform)
set(folder_tests_engine tests/engine)
set(folder_tests_settings tests/settings)
set(folder_tests_cli tests/cli)

set(violations "")
foreach(rule IN LISTS rules)
  set(folder ${folder_${rule}})
  if(rule STREQUAL "ui")
    file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cc")
  else()
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
         "${SOURCE_DIR}/${folder}/*.cc")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      # Headers beside the file (no folder part) and generated ones are not layers.
      if(NOT header MATCHES "/")
        continue()
      endif()
      set(ok FALSE)
      foreach(prefix IN LISTS allowed_${rule})
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${header}" 0 ${length} start)
        if(start STREQUAL prefix)
          set(ok TRUE)
          break()
        endif()
      endforeach()
      # ui/ may not reach into its bindings.
      if(rule STREQUAL "ui" AND header MATCHES "^ui/(qt|win32)/")
        set(ok FALSE)
      endif()
      if(NOT ok)
        list(APPEND violations "${file}: #include \"${header}\" is above its layer")
      endif()
    endforeach()
  endforeach()
endforeach()

# The program's threads keep to what also holds under Wine with mingw's libstdc++:
# std::thread/std::jthread, std::mutex, std::condition_variable with a timeout, and a polled
# stop_requested(). Stop callbacks, the stop-token waits of condition_variable_any, semaphores,
# latches, barriers and atomic waits hang there at random. The tests keep to them too: most run
# under Wine as well, and a test that hangs at random there is as bad as a program that does.
foreach(folder platform engine settings ui cli tests)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cc")
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX
         "std::(stop_callback|condition_variable_any|binary_semaphore|counting_semaphore|latch|barrier|atomic_wait|atomic_notify)")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      # A comment may name them.
      if(line MATCHES "^//")
        continue()
      endif()
      list(APPEND violations "${file}: a thread primitive that hangs under Wine: ${line}")
    endforeach()
  endforeach()
endforeach()

# The operating system's own headers of Windows stay in platform/win32/ (and the window's binding
# for Windows, ui/win32/, and its tests, which drive it with messages, tests/windows/): their
# macros would rename the program's own functions (CreateDirectory, ReplaceFile) wherever they
# are seen.
foreach(folder engine settings ui cli fuzz tests)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cc")
  foreach(file IN LISTS files)
    if(file MATCHES "^(ui/win32|tests/windows)/")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX
         "^[ \t]*#[ \t]*include[ \t]*<([Ww]indows|[Ww]inioctl|[Ww]inbase|[Ss]hellapi|[Ss]hlobj|[Cc]ommctrl|[Mm]msystem)\\.h>")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND violations "${file}: ${line} outside platform/win32/")
    endforeach()
  endforeach()
endforeach()
file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/platform/*.h")
foreach(file IN LISTS headers)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[Ww]indows\\.h>")
  foreach(line IN LISTS lines)
    list(APPEND violations "${file}: <windows.h> in a header")
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the layers, or threads that do not hold everywhere:\n  ${text}")
endif()
