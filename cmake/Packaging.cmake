# Installing and packaging: the program in bin/, its iCalendar module in lib/kalendro/modules/
# (where the program looks for it from its own folder), its manual page (gzipped, as Debian
# ships them) in share/man/man1/, the file-format notes, the copyright and the changelog in
# share/doc/kalendro/, and a Debian package whose dependencies are computed from what the
# binary links and which passes lintian.
include(GNUInstallDirs)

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

# A native package's changelog, gzipped the same way, beside the machine-readable copyright.
set(kalendro_changelog_gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${kalendro_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND ${KALENDRO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog >
          ${kalendro_changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(kalendro_changelog ALL DEPENDS ${kalendro_changelog_gz})

# The same modes whatever the umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${kalendro_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A private module, not a library for others: no soname, no link, and not executable. One
# folder below lib/kalendro/, so that cpack adds no ldconfig calls for it.
install(FILES $<TARGET_FILE:kalendro_ical> DESTINATION lib/kalendro/modules)
install(FILES ${PROJECT_SOURCE_DIR}/docs/file-format.md
              ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${kalendro_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A stripped install (cpack's) also drops the compiler's notes, as Debian's own stripping does.
install(CODE "set(kalendro_strip \"${CMAKE_STRIP}\")
              set(kalendro_module_dir \"${KALENDRO_MODULE_DIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    execute_process(COMMAND "${kalendro_strip}" --remove-section=.comment --remove-section=.note
                            "${root}/bin/kalendro"
                            COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${kalendro_strip}" --strip-unneeded --remove-section=.comment
                            --remove-section=.note "${root}/lib/kalendro/modules/kalendro-ical.so"
                            "${root}/${kalendro_module_dir}/kalendro-bus.so"
                            COMMAND_ERROR_IS_FATAL ANY)
  endif()
]])
# Where bash-completion looks for a command's completion when it is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/completion/kalendro
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The notification and sync timers for the user's systemd, each service naming the installed
# binary:
# written at install time, when the prefix (cpack's or the user's) is known.
install(CODE "set(kalendro_units \"${PROJECT_SOURCE_DIR}/packaging/systemd\")
              set(kalendro_units_staging \"${PROJECT_BINARY_DIR}/systemd\")
              set(kalendro_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  foreach(unit notify sync)
    file(READ "${kalendro_units}/kalendro-${unit}.service.in" service)
    string(REPLACE "@BINDIR@" "${CMAKE_INSTALL_PREFIX}/${kalendro_bindir}" service "${service}")
    file(WRITE "${kalendro_units_staging}/kalendro-${unit}.service" "${service}")
    file(INSTALL "${kalendro_units_staging}/kalendro-${unit}.service"
                 "${kalendro_units}/kalendro-${unit}.timer"
         DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
]])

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
# dpkg-shlibdeps (from dpkg-dev) turns the libraries the program and its modules really need
# into Depends: libical and ICU are the iCalendar module's, libsystemd the bus module's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
