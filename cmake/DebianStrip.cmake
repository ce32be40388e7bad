# Run by CPack after the install into its staging folder, before the package is made: CPack's
# strip keeps the compiler's .comment section, which a Debian package's programs do without.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program ${programs})
  file(READ "${program}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")  # an ELF file, not a script
    execute_process(COMMAND strip --remove-section=.comment "${program}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
