# Installs the build into a fresh prefix and checks that every program
# arrives where users look for it, with its manual page: each page
# doc/NAME.1 stands for the program NAME, so a new program is checked as
# soon as its page exists.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed (status ${status}):\n${log}")
endif()
file(GLOB pages RELATIVE ${DOC_DIR} ${DOC_DIR}/*.1)
foreach(page IN LISTS pages)
  string(REGEX REPLACE "\\.1$" "" program ${page})
  foreach(installed bin/${program} share/man/man1/${page})
    if(NOT EXISTS ${PREFIX}/${installed})
      message(FATAL_ERROR "install did not put ${installed} in place:\n${log}")
    endif()
  endforeach()
endforeach()
# The guide's links hold once installed: each chapter and picture of doc/
# stands in doc/ beside the README.
file(GLOB chapters RELATIVE ${DOC_DIR} ${DOC_DIR}/*.md ${DOC_DIR}/*.png)
list(TRANSFORM chapters PREPEND share/doc/as85/doc/)
foreach(installed bin/as85 bin/as85lst share/doc/as85/README.md ${chapters} share/doc/as85/examples/multiply.asm)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "install did not put ${installed} in place:\n${log}")
  endif()
endforeach()
# The installed programs run: as85 without a source name prints its
# message, the companion its version.
execute_process(COMMAND ${PREFIX}/bin/as85 RESULT_VARIABLE status OUTPUT_VARIABLE console)
if(NOT status EQUAL 0 OR NOT console MATCHES "You have to supply a source file name\\.")
  message(FATAL_ERROR "installed as85 did not run (status ${status}):\n${console}")
endif()
execute_process(COMMAND ${PREFIX}/bin/as85lst --version RESULT_VARIABLE status OUTPUT_VARIABLE console)
if(NOT status EQUAL 0 OR NOT console MATCHES "^as85lst ")
  message(FATAL_ERROR "installed as85lst did not run (status ${status}):\n${console}")
endif()
file(REMOVE_RECURSE ${PREFIX})
