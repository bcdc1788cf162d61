# The Windows programs' resources: the application manifest and a version
# resource, compiled by the toolchain's resource compiler. Included by each
# program's CMakeLists.txt on Windows only.
enable_language(RC)

# Gives `target` (a program named after it) the manifest and a version
# resource whose description is `description`.
function(pzk_add_windows_resources target description)
  set(PZK_PROGRAM ${target})
  set(PZK_DESCRIPTION "${description}")
  set(PZK_MANIFEST "${PROJECT_SOURCE_DIR}/windows/pzk-tools.manifest")
  # Four numbers, the missing ones 0: "1.0.0" is 1,0,0,0.
  set(PZK_VERSION_WORDS "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(word "${PROJECT_VERSION_${part}}")
    if(word STREQUAL "")
      set(word 0)
    endif()
    list(APPEND PZK_VERSION_WORDS ${word})
  endforeach()
  list(JOIN PZK_VERSION_WORDS "," PZK_VERSION_WORDS)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/windows/tool.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # A change of the manifest alone makes windres run again.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${PZK_MANIFEST})
endfunction()
