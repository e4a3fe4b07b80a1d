# Installation (Linux), the layout of `cmake --install` and of the Debian package alike:
#
#   PREFIX/lib/morvena/       the programs, LICENSE.txt, assets/ and lib/libpdfium.so (found
#                             through RPATH $ORIGIN/lib: private, out of the system's library
#                             path)
#   PREFIX/bin/               links to the two programs
#   PREFIX/share/applications the desktop entry (PDFs and .morvena projects)
#   PREFIX/share/icons/hicolor the icon, as the drawing and as PNGs of the usual sizes
#   PREFIX/share/mime/packages the type of the project file (application/x-morvena-project)
#   PREFIX/share/doc/morvena  the Debian-style copyright file and the changelog
#   PREFIX/share/man/man1     the manual pages of the two programs
#
# The programs find assets/ and PDFium beside themselves (core/platform/paths.h), so the same
# folder works installed, in the build tree and unpacked anywhere.
if(NOT UNIX OR APPLE)
  return()
endif()

set(MORVENA_APP_DIR "lib/morvena")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(_packaging_dir "${CMAKE_BINARY_DIR}/packaging")

# The icon as PNGs for desktops and menus that want pixels, rendered from the one drawing.
set(MORVENA_ICON_SIZES 16 22 24 32 48 64 128 256 512)
find_program(RSVG_CONVERT rsvg-convert)
set(_icon_outputs)
set(_icon_commands)
if(RSVG_CONVERT)
  foreach(_size IN LISTS MORVENA_ICON_SIZES)
    set(_png "${_packaging_dir}/icons/${_size}x${_size}/morvena.png")
    list(APPEND _icon_outputs "${_png}")
    list(APPEND _icon_commands
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_packaging_dir}/icons/${_size}x${_size}"
      COMMAND "${RSVG_CONVERT}" -w ${_size} -h ${_size} -o "${_png}"
              "${CMAKE_SOURCE_DIR}/assets/morvena.svg")
  endforeach()
else()
  message(WARNING "rsvg-convert not found (install librsvg2-bin): the PNG icons are not installed")
endif()

# A Debian-format changelog of the release, compressed as Debian's tools do (-9, no name or
# time stamp inside, so the same release gives the same bytes).
string(TIMESTAMP MORVENA_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in" "${_packaging_dir}/changelog" @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
# The manual pages, compressed the same way.
set(_man_outputs)
set(_man_commands)
foreach(_page morvena.1 morvena-cli.1)
  list(APPEND _man_outputs "${_packaging_dir}/${_page}.gz")
  list(APPEND _man_commands COMMAND "${GZIP_PROGRAM}" -9 -n -c "${CMAKE_SOURCE_DIR}/assets/man/${_page}"
    > "${_packaging_dir}/${_page}.gz")
endforeach()
add_custom_command(OUTPUT ${_icon_outputs} "${_packaging_dir}/changelog.gz" ${_man_outputs}
  ${_icon_commands}
  COMMAND "${GZIP_PROGRAM}" -9 -n -f -k "${_packaging_dir}/changelog"
  ${_man_commands}
  DEPENDS "${CMAKE_SOURCE_DIR}/assets/morvena.svg" "${_packaging_dir}/changelog"
    "${CMAKE_SOURCE_DIR}/assets/man/morvena.1" "${CMAKE_SOURCE_DIR}/assets/man/morvena-cli.1"
  COMMENT "Rendering the PNG icons, compressing the changelog and the manual pages"
  VERBATIM)
add_custom_target(morvena_packaging_files ALL
  DEPENDS ${_icon_outputs} "${_packaging_dir}/changelog.gz" ${_man_outputs})

install(TARGETS morvena morvena-cli RUNTIME DESTINATION "${MORVENA_APP_DIR}")
install(FILES "${PDFIUM_BUILD_COPY}" DESTINATION "${MORVENA_APP_DIR}/lib")
# The prebuilt library carries its symbol table; a stripped installation (`--strip`, and
# CPack's) drops it as it does for the programs.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MORVENA_APP_DIR}/lib/libpdfium.so\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES "${CMAKE_BINARY_DIR}/LICENSE.txt" DESTINATION "${MORVENA_APP_DIR}")
install(DIRECTORY "${CMAKE_BINARY_DIR}/assets" DESTINATION "${MORVENA_APP_DIR}")
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  foreach(_exe morvena morvena-cli)
    file(CREATE_LINK \"../${MORVENA_APP_DIR}/\${_exe}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${_exe}\" SYMBOLIC)
  endforeach()")
install(FILES "${CMAKE_SOURCE_DIR}/assets/morvena.desktop" DESTINATION "share/applications")
install(FILES "${CMAKE_SOURCE_DIR}/assets/morvena-mime.xml" DESTINATION "share/mime/packages"
  RENAME morvena.xml)
install(FILES "${CMAKE_SOURCE_DIR}/assets/morvena.svg"
  DESTINATION "share/icons/hicolor/scalable/apps")
foreach(_png IN LISTS _icon_outputs)
  get_filename_component(_size_dir "${_png}" DIRECTORY)
  get_filename_component(_size "${_size_dir}" NAME)
  install(FILES "${_png}" DESTINATION "share/icons/hicolor/${_size}/apps")
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/cmake/debian/copyright" "${_packaging_dir}/changelog.gz"
  DESTINATION "share/doc/morvena")
install(FILES ${_man_outputs} DESTINATION "share/man/man1")
install(FILES "${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides"
  DESTINATION "share/lintian/overrides" RENAME morvena)
