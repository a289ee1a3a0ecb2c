# Install rules: the module, the reference host library, the public headers,
# a CMake package (find_package(qevutils)) and a pkg-config file.
#
# Layout under the prefix:
#   include/qev/, include/qevhost/        the headers
#   lib/libqevhost.a                      the reference host (qevutils::host)
#   lib/libqevutils.so (bin/ on Windows)  the loadable module (qevutils::module)
#   bin/qevtool                           the command-line tool (qevutils::tool);
#                                         it finds the module by its path
#                                         relative to bin/ (tools/qevtool/)
#   lib/cmake/qevutils/                   the package configuration
#   lib/pkgconfig/qevutils.pc             the pkg-config file
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QEV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qevutils)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qev
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/include/qevhost
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set_target_properties(qevhost PROPERTIES EXPORT_NAME host)
install(TARGETS qevhost EXPORT qevutilsTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

if(TARGET qevutils)
  set_target_properties(qevutils PROPERTIES EXPORT_NAME module)
  install(TARGETS qevutils EXPORT qevutilsTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

if(TARGET qevtool)
  set_target_properties(qevtool PROPERTIES EXPORT_NAME tool)
  install(TARGETS qevtool EXPORT qevutilsTargets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT qevutilsTargets NAMESPACE qevutils::
        FILE qevutilsTargets.cmake DESTINATION ${QEV_INSTALL_CMAKEDIR})

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/qevutilsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qevutilsConfig.cmake
  INSTALL_DESTINATION ${QEV_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/qevutilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qevutilsConfig.cmake
              ${PROJECT_BINARY_DIR}/qevutilsConfigVersion.cmake
        DESTINATION ${QEV_INSTALL_CMAKEDIR})

# pkg-config: the host library to link, and the module's path as a variable
# (pkg-config --variable=module qevutils).
if(TARGET qevutils)
  if(WIN32)
    set(QEV_PC_MODULE "\${prefix}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:qevutils>")
  else()
    set(QEV_PC_MODULE "\${libdir}/$<TARGET_FILE_NAME:qevutils>")
  endif()
  # The prefix is found from the file's own place (${pcfiledir}, which
  # pkg-config sets), so a copied or moved prefix points at itself, and
  # `cmake --install --prefix` gives a right file too.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(QEV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH QEV_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig
         /prefix)
    string(REGEX REPLACE "/$" "" QEV_PC_UP "${QEV_PC_UP}")
    set(QEV_PC_PREFIX "\${pcfiledir}/${QEV_PC_UP}")
  endif()
  # configure_file fills in the variables, file(GENERATE) the module's name.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qevutils.pc.in
                 ${PROJECT_BINARY_DIR}/qevutils.pc.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/qevutils.pc
       INPUT ${PROJECT_BINARY_DIR}/qevutils.pc.in)
  install(FILES ${PROJECT_BINARY_DIR}/qevutils.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
