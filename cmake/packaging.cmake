# What `cmake --install` puts where; scripts/package.sh makes the packages
# from it. The programs' own install rules put them in bin/. The format's
# description goes beside the README, where the README's link leads.
if(WIN32)
  # Unpacked from the zip, the README is the first thing a user sees, with
  # the line ends of Windows.
  configure_file(${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/README.md @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.md DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/docs/format.md ${PROJECT_BINARY_DIR}/docs/format.md @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/docs/format.md DESTINATION docs)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/pzk-tools)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/format.md DESTINATION share/doc/pzk-tools/docs)
endif()
