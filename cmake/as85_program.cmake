# as85_program(NAME CORE LIBRARY SOURCES FILE... [LINKS TARGET...]
#              [MAIN FILE] [VERSION_DEFINE MACRO] [HELP])
#
# A program of the set: the static library LIBRARY of its SOURCES, which the
# tests link (LINKS are what it uses, public to its users), and a thin main
# (MAIN, by default main.cpp beside the caller) over it, built beside as85 in
# the build folder as it stands once installed, and installed. MACRO, when
# given, is defined in the library as the project's version. The program's
# manual page doc/NAME.1 is checked by the tests (tests/manuals): it renders
# cleanly and, with HELP, names every option that NAME --help shows.
include(GNUInstallDirs)

function(as85_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HELP" "CORE;MAIN;VERSION_DEFINE" "SOURCES;LINKS")
  if(NOT arg_MAIN)
    set(arg_MAIN ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  endif()

  add_library(${arg_CORE} STATIC ${arg_SOURCES})
  target_include_directories(${arg_CORE} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${arg_CORE} PUBLIC ${arg_LINKS} PRIVATE as85_warnings)
  if(arg_VERSION_DEFINE)
    target_compile_definitions(${arg_CORE} PRIVATE ${arg_VERSION_DEFINE}="${PROJECT_VERSION}")
  endif()

  add_executable(${name} ${arg_MAIN})
  target_link_libraries(${name} PRIVATE ${arg_CORE} as85_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set_property(GLOBAL APPEND PROPERTY AS85_PROGRAMS ${name})
  if(arg_HELP)
    set_property(GLOBAL APPEND PROPERTY AS85_PROGRAMS_WITH_HELP ${name})
  endif()
endfunction()
