# What `cmake --install` puts where, in three components: the command
# (`command`), the shared library (`library`) and what programs are built
# with (`development`); debian/*.install deal the same files out to the
# packages.
include(CMakePackageConfigHelpers)

install(TARGETS tessadox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT command)
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)

install(TARGETS tessadox_shared EXPORT tessadox_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(TARGETS tessadox_static EXPORT tessadox_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/tessadox/tessadox.h ${generated_include}/tessadox/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessadox COMPONENT development)
install(FILES ${library_manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
  COMPONENT development)

# The pkg-config file names the prefix that it is installed under, which
# `cmake --install --prefix` may choose after configuring: written when
# installing. A prefix of /usr gives paths that pkg-config leaves out as the
# system's own. The build folder keeps one for the configured prefix.
set(pc_prefix ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/tessadox.pc.in tessadox.pc @ONLY)
set(installed_pc ${CMAKE_CURRENT_BINARY_DIR}/installed/tessadox.pc)
install(CODE "
  set(pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(PROJECT_VERSION ${PROJECT_VERSION})
  set(CMAKE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/tessadox.pc.in ${installed_pc} @ONLY)"
  COMPONENT development)
install(FILES ${installed_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

set(cmake_package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/tessadox)
install(EXPORT tessadox_targets NAMESPACE tessadox:: FILE tessadoxTargets.cmake
  DESTINATION ${cmake_package_folder} COMPONENT development)
configure_file(cmake/tessadoxConfig.cmake.in tessadoxConfig.cmake @ONLY)
write_basic_package_version_file(tessadoxConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tessadoxConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tessadoxConfigVersion.cmake
  DESTINATION ${cmake_package_folder} COMPONENT development)
