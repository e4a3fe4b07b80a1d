# PDFium ships as a prebuilt shared library without headers; src/core/pdfium_api.h declares
# the part of its C API that we call. PDFIUM_ROOT (cache variable or environment) points at
# another folder holding lib/libpdfium.so (or bin/pdfium.dll + lib/pdfium.dll.lib on Windows).
if(NOT PDFIUM_ROOT)
  if(DEFINED ENV{PDFIUM_ROOT})
    set(PDFIUM_ROOT "$ENV{PDFIUM_ROOT}")
  else()
    set(PDFIUM_ROOT "${CMAKE_SOURCE_DIR}/third_party/pdfium")
  endif()
endif()
set(PDFIUM_ROOT "${PDFIUM_ROOT}" CACHE PATH "Folder holding the PDFium binary" FORCE)

add_library(morvena::pdfium SHARED IMPORTED GLOBAL)
if(WIN32)
  find_file(PDFIUM_DLL pdfium.dll PATHS "${PDFIUM_ROOT}/bin" NO_DEFAULT_PATH REQUIRED)
  find_file(PDFIUM_IMPLIB pdfium.dll.lib PATHS "${PDFIUM_ROOT}/lib" NO_DEFAULT_PATH REQUIRED)
  set_target_properties(morvena::pdfium PROPERTIES
    IMPORTED_LOCATION "${PDFIUM_DLL}" IMPORTED_IMPLIB "${PDFIUM_IMPLIB}")
else()
  set(PDFIUM_LIBRARY "${PDFIUM_ROOT}/lib/libpdfium.so")
  if(NOT EXISTS "${PDFIUM_LIBRARY}")
    message(FATAL_ERROR
      "PDFium not found at ${PDFIUM_LIBRARY}. Run tools/setup.sh, or set PDFIUM_ROOT.")
  endif()
  # The programs load the copy in lib/ beside them, in the build tree as in an installation,
  # so that a build never reaches back into the folder PDFium was unpacked in.
  set(PDFIUM_BUILD_COPY "${CMAKE_BINARY_DIR}/lib/libpdfium.so")
  configure_file("${PDFIUM_LIBRARY}" "${PDFIUM_BUILD_COPY}" COPYONLY)
  set_target_properties(morvena::pdfium PROPERTIES
    IMPORTED_LOCATION "${PDFIUM_BUILD_COPY}" IMPORTED_SONAME "libpdfium.so")
endif()
# The build tree finds libpdfium through RPATH (CMake adds the imported library's folder,
# build/lib); an installed or unpacked tree looks in lib/ beside the executable, wherever it
# lies. A folder of its own, not the programs' one: the library is private (the system's
# loader never looks there) and a package need not run ldconfig for it.
set(CMAKE_INSTALL_RPATH "$ORIGIN/lib")
