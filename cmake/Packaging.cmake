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

# The desktop entry that notifications name, and its icon, which notify also finds from the
# program's folder (../share/icons/...): the build tree gets a copy where a build's program
# looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/kalendro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/kalendro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${PROJECT_SOURCE_DIR}/packaging/desktop/kalendro.svg
               ${PROJECT_BINARY_DIR}/share/icons/hicolor/scalable/apps/kalendro.svg COPYONLY)

# The user's systemd units (the notification and sync timers), each service naming the
# installed binary by its absolute path:
# written at install time, when the prefix (cpack's or the user's) is known. systemd --user
# reads the system's prefixes from lib/systemd/user and a user's own (~/.local) from
# share/systemd/user (its XDG data folders), so the folder follows the prefix.
install(CODE "set(kalendro_units \"${PROJECT_SOURCE_DIR}/packaging/systemd\")
              set(kalendro_units_staging \"${PROJECT_BINARY_DIR}/systemd\")
              set(kalendro_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
  if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
    set(unit_dir "${prefix}/lib/systemd/user")
  else()
    set(unit_dir "${prefix}/share/systemd/user")
  endif()
  # A staging folder of this install's own: installs into other prefixes may run at once.
  string(RANDOM LENGTH 12 staging)
  set(staging "${kalendro_units_staging}/${staging}")
  file(GLOB templates "${kalendro_units}/*.in")
  file(GLOB plain "${kalendro_units}/*.service" "${kalendro_units}/*.timer")
  set(units ${plain})
  foreach(template IN LISTS templates)
    get_filename_component(name "${template}" NAME)
    string(REGEX REPLACE "\\.in$" "" name "${name}")
    file(READ "${template}" text)
    string(REPLACE "@BINDIR@" "${prefix}/${kalendro_bindir}" text "${text}")
    file(WRITE "${staging}/${name}" "${text}")
    list(APPEND units "${staging}/${name}")
  endforeach()
  file(INSTALL ${units} DESTINATION "${unit_dir}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(REMOVE_RECURSE "${staging}")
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
