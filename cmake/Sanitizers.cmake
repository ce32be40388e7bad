# TARNBECK_SANITIZE=address builds everything with AddressSanitizer and UBSan;
# TARNBECK_SANITIZE=thread with ThreadSanitizer. Both abort on the first report.
if(TARNBECK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(TARNBECK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TARNBECK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TARNBECK_SANITIZE must be '', 'address' or 'thread'")
endif()
