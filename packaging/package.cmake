# The desktop files that `make install` adds to the programs, and `make
# package`: a Debian package (CPack's DEB generator) of everything installed,
# under /usr. Included from the top-level CMakeLists.txt.

# A desktop entry that opens PCX files with tavro in a terminal, its icon
# (data/tavro-48.png is data/tavro.svg rendered with
# `rsvg-convert -w 48 -h 48`), and the AppStream metadata.
install(FILES data/tavro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/tavro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/tavro-48.png RENAME tavro.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES data/org.example.tavro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian's copyright file names the licence; the changelog is gzipped when packed.
install(FILES packaging/copyright packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Bash completion: one file serves all the programs and goes in under the
# name of each, since bash loads completions by command name. Included after
# every program's folder, so each target is known here.
foreach(program tavro tavro_categoriser tavro-import tavro_export tavro-series)
  if(TARGET ${program})
    get_target_property(name ${program} OUTPUT_NAME)
    if(NOT name)
      set(name ${program})
    endif()
    install(FILES ${CMAKE_SOURCE_DIR}/data/bash-completion/tavro RENAME ${name}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
endforeach()

# make package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tavro)
set(CPACK_PACKAGE_CONTACT "Tavro <tavro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour categorisation of 256-colour PCX images")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tavro sorts the colours of a scanned picture (a map, a land-cover sheet, a
sample photograph) into a handful of colour classes and lets you give each
class a clean reference colour. You open a 256-colour PCX image, zoom and pan
it, mark sample fragments with the mouse and count their colours; the
companion categoriser tavro.exe forms the classes, and in the colour editor
you give them reference colours, which are written back into the image's
palette. The program's texts are Russian.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tavro.example.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The libraries come from the binaries (dpkg-shlibdeps); the console fonts
# that tavro draws its text with are no library, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux")
# The build keeps its debugging information; the packed programs do not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Manual pages and the changelog gzipped, as Debian keeps them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/compress-docs.cmake)
include(CPack)
