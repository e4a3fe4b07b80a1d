# The Debian package, made by CPack from the installation rules (cmake/Install.cmake):
# `cpack --config BUILD/CPackConfig.cmake` writes morvena_<version>_<arch>.deb. Its
# dependencies are what dpkg-shlibdeps finds the programs linked against (libpdfium.so is
# the package's own, in its private folder), plus what the programs load at run time without
# linking it: Qt's platform plugins. OCR, the fonts for other scripts, image formats and the
# system's open and print commands are recommended or suggested.
if(NOT UNIX OR APPLE)
  return()
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "morvena")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Morvena developers")
set(CPACK_PACKAGE_CONTACT "The Morvena developers <developers@morvena.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PDF editor: pages, forms, signatures, annotations")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://morvena.app")
# The long description (CPack puts the summary above it and indents it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Morvena opens a PDF or a .morvena project and lets you reorder, rotate,
insert, extract and split pages; place text, stamps, highlights, ink,
images and signatures; edit the document's own text and images; fill in
and create forms; sign digitally; compress, protect and compare PDFs; and
add a text layer to scans with OCR. The file opened is never written: work
happens on a copy until it is exported or saved as a project.
.
The package holds the window (morvena) and the command-line tool over the
same document core (morvena-cli), with its own build of PDFium.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "tesseract-ocr, tesseract-ocr-ita, tesseract-ocr-eng, fonts-dejavu-core, fonts-noto-core, fonts-wqy-microhei, fonts-nanum, qt6-image-formats-plugins, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# xz for a release; the package test asks for gzip, which is several times faster to write.
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

include(CPack)
