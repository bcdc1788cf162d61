# What `cmake --install` puts where, and the packages that CPack makes from
# it: a .zip for Windows, a .tar.gz for Linux, each with both programs and
# the README. The programs' own install rules put them in bin/.

if(WIN32)
  # Unpacked from the zip, the README is the first thing a user sees.
  set(PZK_DOC_DESTINATION .)
  set(PZK_PACKAGE_SYSTEM windows-x64)
  set(CPACK_GENERATOR ZIP)
else()
  set(PZK_DOC_DESTINATION share/doc/pzk-tools)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" PZK_PACKAGE_SYSTEM)
  set(CPACK_GENERATOR TGZ)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${PZK_DOC_DESTINATION})

set(CPACK_PACKAGE_NAME pzk-tools)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unpack .pzk archives into folders and pack them again")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${PZK_PACKAGE_SYSTEM}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
