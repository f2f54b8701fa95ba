# A header-only library from Debian's /usr/include, as an interface target
# that both trees link: `folder` is its folder of headers, or its single
# header. The Windows tree must never see /usr/include itself (the host's C
# library would shadow mingw-w64's), so each such library gets a folder of
# the build tree that holds that folder or header alone, linked to the
# package's.
function(k2v_header_only_library name folder)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: script/bootstrap installs it")
  endif()
  set(only ${CMAKE_BINARY_DIR}/header-only/${name})
  file(MAKE_DIRECTORY ${only})
  file(CREATE_LINK /usr/include/${folder} ${only}/${folder} SYMBOLIC)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${only})
endfunction()
