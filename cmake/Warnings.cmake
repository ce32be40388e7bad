# Every target of ours calls tarnbeck_warnings(target): one set of warnings for the project.
function(tarnbeck_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)
  if(TARNBECK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
