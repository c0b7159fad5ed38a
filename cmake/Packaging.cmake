# Installing and packaging: the program in bin/, its manual page (gzipped, as Debian
# ships them) in share/man/man1/, the file-format notes in share/doc/kalendro/, and a
# Debian package whose dependencies are computed from what the binary links.
# The version that --version shows is the project's, so the two never drift apart.
include(GNUInstallDirs)

if(TARGET commands)
  target_compile_definitions(commands PRIVATE KALENDRO_VERSION="${PROJECT_VERSION}")
endif()

find_program(KALENDRO_GZIP gzip REQUIRED)
set(kalendro_man_gz ${PROJECT_BINARY_DIR}/man/kalendro.1.gz)
# -n leaves the name and time out of the header: the same page gives the same bytes.
add_custom_command(
  OUTPUT ${kalendro_man_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${KALENDRO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/kalendro.1 > ${kalendro_man_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/man/kalendro.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(kalendro_man ALL DEPENDS ${kalendro_man_gz})

install(FILES ${kalendro_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/file-format.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where bash-completion looks for a command's completion when it is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/completion/kalendro
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_PACKAGE_NAME kalendro)
set(CPACK_PACKAGE_VENDOR "Kalendro")
set(CPACK_PACKAGE_CONTACT "Kalendro maintainers <kalendro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen keeper of yearly dates")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
     "Kalendro lists, adds and deletes yearly events (birthdays, anniversaries)"
     "kept in the file reminder.dat in the current directory. It is a"
     "menu-driven program for an 80x25 terminal window.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) turns the libraries the binary really needs into Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
