# The licence texts of every component the program ships, copied into assets/licenses beside
# the binaries, where the licences dialog reads them: the Debian packages' copyright files of
# the libraries the build links (this machine's, so they match what is linked), the common
# licence texts they refer to, and PDFium's own files. The project's licence goes beside the
# programs as LICENSE.txt. Missing sources are warned about, not fatal: the dialog says which
# text this build lacks.
set(MORVENA_LICENSE_FILES
  /usr/share/doc/libqt6core6/copyright|qt.txt
  /usr/share/common-licenses/LGPL-3|LGPL-3.0.txt
  /usr/share/common-licenses/GPL-3|GPL-3.0.txt
  /usr/share/doc/qt6-image-formats-plugins/copyright|qt-imageformats.txt
  /usr/share/doc/libwebp7/copyright|libwebp.txt
  /usr/share/doc/libqpdf29/copyright|qpdf.txt
  /usr/share/common-licenses/Apache-2.0|Apache-2.0.txt
  /usr/share/doc/libharfbuzz0b/copyright|harfbuzz.txt
  /usr/share/doc/libicu72/copyright|icu.txt
  /usr/share/doc/libfontconfig1/copyright|fontconfig.txt
  /usr/share/doc/libfreetype6/copyright|freetype.txt
  /usr/share/doc/libglvnd0/copyright|libglvnd.txt
  /usr/share/doc/libzip4/copyright|libzip.txt
  /usr/share/doc/libssl3/copyright|openssl.txt
  /usr/share/doc/zlib1g/copyright|zlib.txt
  /usr/share/doc/tesseract-ocr/copyright|tesseract.txt
  /usr/share/doc/liblept5/copyright|leptonica.txt)

set(_licenses_dir "${CMAKE_BINARY_DIR}/assets/licenses")
set(_license_outputs)
set(_license_commands)
set(_license_depends)
foreach(_pair IN LISTS MORVENA_LICENSE_FILES)
  string(REPLACE "|" ";" _p "${_pair}")
  list(GET _p 0 _src)
  list(GET _p 1 _dst)
  if(EXISTS "${_src}")
    list(APPEND _license_outputs "${_licenses_dir}/${_dst}")
    list(APPEND _license_depends "${_src}")
    list(APPEND _license_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_src}"
      "${_licenses_dir}/${_dst}")
  else()
    message(WARNING "licence text missing: ${_src} (the licences dialog will say so)")
  endif()
endforeach()
foreach(_f IN ITEMS LICENSE|LICENSE.txt)
  string(REPLACE "|" ";" _p "${_f}")
  list(GET _p 0 _src)
  list(GET _p 1 _dst)
  list(APPEND _license_outputs "${CMAKE_BINARY_DIR}/${_dst}")
  list(APPEND _license_depends "${CMAKE_SOURCE_DIR}/${_src}")
  list(APPEND _license_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
    "${CMAKE_SOURCE_DIR}/${_src}" "${CMAKE_BINARY_DIR}/${_dst}")
endforeach()
# The application icon and the desktop entry travel with the assets as well.
foreach(_f IN ITEMS morvena.svg morvena.desktop)
  list(APPEND _license_outputs "${CMAKE_BINARY_DIR}/assets/${_f}")
  list(APPEND _license_depends "${CMAKE_SOURCE_DIR}/assets/${_f}")
  list(APPEND _license_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
    "${CMAKE_SOURCE_DIR}/assets/${_f}" "${CMAKE_BINARY_DIR}/assets/${_f}")
endforeach()
add_custom_command(OUTPUT ${_license_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_licenses_dir}"
  ${_license_commands}
  DEPENDS ${_license_depends}
  COMMENT "Copying the licence texts, the icon and the desktop entry into assets"
  VERBATIM)
add_custom_target(morvena_licenses ALL DEPENDS ${_license_outputs})
