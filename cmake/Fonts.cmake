# Fallback fonts: metric-compatible free faces from Debian's font packages, copied into
# assets/fonts beside the binaries (not committed). Selawik has no Debian package, so the
# font catalogue leaves its row out on Linux.
set(MORVENA_FONT_FILES
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf
  /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf
  /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf
  /usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf
  /usr/share/fonts/truetype/crosextra/Carlito-Italic.ttf)
set(MORVENA_FONT_LICENSES
  /usr/share/doc/fonts-liberation2/copyright|LICENSE-Liberation.txt
  /usr/share/doc/fonts-crosextra-carlito/copyright|LICENSE-Carlito.txt)

set(_font_dir "${CMAKE_BINARY_DIR}/assets/fonts")
set(_outputs)
set(_commands)
foreach(_f IN LISTS MORVENA_FONT_FILES)
  if(EXISTS "${_f}")
    get_filename_component(_n "${_f}" NAME)
    list(APPEND _outputs "${_font_dir}/${_n}")
    list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_f}" "${_font_dir}/${_n}")
  else()
    message(WARNING "fallback font missing: ${_f} (install fonts-liberation2 and fonts-crosextra-carlito)")
  endif()
endforeach()
foreach(_pair IN LISTS MORVENA_FONT_LICENSES)
  string(REPLACE "|" ";" _p "${_pair}")
  list(GET _p 0 _src)
  list(GET _p 1 _dst)
  if(EXISTS "${_src}")
    list(APPEND _outputs "${_font_dir}/${_dst}")
    list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_src}" "${_font_dir}/${_dst}")
  endif()
endforeach()
# PDFium's own licence texts travel with the binaries too (shown by the licences dialog).
set(_lic_dir "${CMAKE_BINARY_DIR}/assets/licenses/pdfium")
list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E make_directory "${_lic_dir}")
if(EXISTS "${PDFIUM_ROOT}/licenses")
  list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_directory "${PDFIUM_ROOT}/licenses" "${_lic_dir}")
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/assets/app.ico")
  list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
    "${CMAKE_SOURCE_DIR}/assets/app.ico" "${CMAKE_BINARY_DIR}/assets/app.ico")
endif()
# The public half of the release signing key, which the updater checks manifests against.
list(APPEND _outputs "${CMAKE_BINARY_DIR}/assets/update_public_key.pem")
list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
  "${CMAKE_SOURCE_DIR}/assets/update_public_key.pem" "${CMAKE_BINARY_DIR}/assets/update_public_key.pem")
add_custom_command(OUTPUT ${_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_font_dir}"
  ${_commands}
  DEPENDS "${CMAKE_SOURCE_DIR}/assets/update_public_key.pem"
  COMMENT "Copying fallback fonts and the update key into assets"
  VERBATIM)
add_custom_target(morvena_assets ALL DEPENDS ${_outputs})
