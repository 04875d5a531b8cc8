# as85_header_only(TARGET HEADER)
#
# An interface target for a header-only library from Debian, found by one of
# its headers (nlohmann/json.hpp). A native build finds it where the
# compiler looks anyway. A cross build must not take the build host's whole
# /usr/include: it gets a folder in the build tree that holds a link to the
# library's own folder and nothing else.
function(as85_header_only target header)
  if(TARGET ${target})
    return()
  endif()
  # emscripten's toolchain leaves the host's folders out of every search,
  # so they are named.
  find_path(${target}_ROOT ${header} PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(${target} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    string(REGEX REPLACE "/.*" "" top ${header})
    set(folder ${PROJECT_BINARY_DIR}/header-only/${target})
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${${target}_ROOT}/${top} ${folder}/${top} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${folder})
  endif()
endfunction()
