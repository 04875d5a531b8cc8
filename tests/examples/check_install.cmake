# Installs the build into a fresh prefix and checks that the program and its
# manual page arrive where users look for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed (status ${status}):\n${log}")
endif()
foreach(installed bin/as85 share/man/man1/as85.1)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "install did not put ${installed} in place:\n${log}")
  endif()
endforeach()
# The installed program runs: without a source name it prints its message.
execute_process(COMMAND ${PREFIX}/bin/as85 RESULT_VARIABLE status OUTPUT_VARIABLE console)
if(NOT status EQUAL 0 OR NOT console MATCHES "You have to supply a source file name\\.")
  message(FATAL_ERROR "installed as85 did not run (status ${status}):\n${console}")
endif()
file(REMOVE_RECURSE ${PREFIX})
