# Installation and the Debian package.
#
# Linux: programs in bin/, their run-time files (KAVRO.uir, language.ini, the
# .ico icons) in share/kavro/, where the programs look when the files are not
# beside them (platform/paths.h); desktop entry, AppStream metainfo, menu
# icons and man pages in their usual places. Windows: everything in one
# folder, as in the build tree.
include(GNUInstallDirs)

if(WIN32)
  set(KAVRO_DATA_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(KAVRO_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kavro)
endif()

foreach(program kavro kavro-cli kavro-sim kavro-collect)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

file(GLOB kavro_icon_files ${CMAKE_SOURCE_DIR}/resources/icons/*.ico)
install(FILES ${KAVRO_BIN_DIR}/KAVRO.uir ${CMAKE_SOURCE_DIR}/resources/language.ini ${kavro_icon_files}
        DESTINATION ${KAVRO_DATA_INSTALL_DIR})

if(UNIX AND NOT APPLE)
  set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
  install(FILES ${desktop}/org.kavro.Kavro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${desktop}/org.kavro.Kavro.metainfo.xml.in ${CMAKE_BINARY_DIR}/org.kavro.Kavro.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/org.kavro.Kavro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${desktop}/kavro-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kavro.png)
  endforeach()
  install(FILES ${desktop}/kavro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # Man pages (their footers carrying the version) and the package changelog
  # go compressed, as Debian expects.
  set(compressed)
  set(doc_dir ${CMAKE_BINARY_DIR}/doc)
  foreach(program kavro kavro-cli kavro-sim kavro-collect)
    set(source ${CMAKE_SOURCE_DIR}/docs/man/${program}.1)
    add_custom_command(OUTPUT ${doc_dir}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${doc_dir}/${program}.1 -DVERSION=${KAVRO_VERSION}
              -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
      COMMAND gzip -9nf ${doc_dir}/${program}.1
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake VERBATIM)
    list(APPEND compressed ${doc_dir}/${program}.1.gz)
    install(FILES ${doc_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${desktop}/changelog ${doc_dir}/changelog.gz
    DEPENDS ${desktop}/changelog VERBATIM)
  list(APPEND compressed ${doc_dir}/changelog.gz)
  add_custom_target(kavro_compressed_docs ALL DEPENDS ${compressed})
  set(kavro_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kavro)
  install(FILES ${doc_dir}/changelog.gz ${desktop}/copyright DESTINATION ${kavro_doc_dir})

  # The guides the programs' help and man pages point at, and the collector's
  # sample configurations and systemd unit.
  install(FILES ${CMAKE_SOURCE_DIR}/docs/collect.md ${CMAKE_SOURCE_DIR}/docs/config-file.md
                ${CMAKE_SOURCE_DIR}/docs/cli-names.md ${CMAKE_SOURCE_DIR}/docs/history-schema.md
          DESTINATION ${kavro_doc_dir})
  file(GLOB kavro_collect_examples ${CMAKE_SOURCE_DIR}/collect/examples/*)
  install(FILES ${kavro_collect_examples} DESTINATION ${kavro_doc_dir}/examples)
  install(FILES ${CMAKE_SOURCE_DIR}/collect/kavro-collect.service DESTINATION lib/systemd/system)
endif()

# cpack -G DEB in the build folder makes kavro_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME kavro)
set(CPACK_PACKAGE_VENDOR "KAVRO")
set(CPACK_PACKAGE_VERSION ${KAVRO_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program of the KAVRO energy meter")
set(CPACK_PACKAGE_DESCRIPTION
    "KAVRO reads, configures and logs the KAVRO energy meter over Modbus: RTU on\n"
    "a serial port, Modbus TCP, or RTU frames over TCP. The package holds the\n"
    "desktop program, kavro-cli for unattended logging and commissioning,\n"
    "kavro-collect, which reads many meters around the clock into a history\n"
    "file, MQTT and Prometheus, and kavro-sim, a meter simulator for\n"
    "demonstrations and gateway checks.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "KAVRO developers <packaging@kavro.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit loads its platform plugins at run time: no linked library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
