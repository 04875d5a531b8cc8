# Every option that PROGRAM --help shows (-x, --word) must stand in the
# manual page PAGE as a word of its own: "-o" inside "--output" does not
# count. The page is read as roff source with its dash and font escapes
# taken out, so that no formatter is needed.
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (status ${status}):\n${help}")
endif()

file(READ ${PAGE} page)
string(REPLACE "\\-" "-" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")
string(REPLACE "\\&" "" page "${page}")

# Brackets would hold a CMake list together; they only group in the help.
string(REGEX REPLACE "[][]" " " help "${help}")
string(REGEX MATCHALL "(^|[^-A-Za-z0-9])--?[A-Za-z][-A-Za-z0-9]*" found "${help}")
set(options "")
foreach(match IN LISTS found)
  string(REGEX REPLACE "^[^-]" "" option "${match}")
  list(APPEND options ${option})
endforeach()
list(REMOVE_DUPLICATES options)
if(options STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help shows no option:\n${help}")
endif()

set(missing "")
foreach(option IN LISTS options)
  if(NOT page MATCHES "(^|[^-A-Za-z0-9])${option}([^-A-Za-z0-9]|$)")
    list(APPEND missing ${option})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} does not name these options of ${PROGRAM} --help: ${missing}")
endif()
message(STATUS "${PAGE} names every option of --help: ${options}")
