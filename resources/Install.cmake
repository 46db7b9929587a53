# The installed layout, as other desktop programs have it:
#   lib/orvane/        the program's folder: orvane, orvanec, brasko, pdftohtml, tutorial.html
#   bin/               links to orvane, orvanec and brasko (the programs resolve the link
#                      and find their helpers and the tutorial beside the real file)
#   share/applications, share/icons, share/man/man1
# Our pdftohtml never lands on PATH: Debian's poppler-utils has a program of that name.
include(GNUInstallDirs)
set(ORVANE_INSTALL_PROGRAM_DIR lib/orvane)

set(orvane_programs orvanec brasko pdftohtml)
if(TARGET orvane)
  list(PREPEND orvane_programs orvane)
endif()
install(TARGETS ${orvane_programs} RUNTIME DESTINATION ${ORVANE_INSTALL_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/tutorial.html DESTINATION ${ORVANE_INSTALL_PROGRAM_DIR})

foreach(program ${orvane_programs})
  if(NOT program STREQUAL "pdftohtml")
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK \"../${ORVANE_INSTALL_PROGRAM_DIR}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
      message(STATUS \"Installing: \${bin}/${program} -> ../${ORVANE_INSTALL_PROGRAM_DIR}/${program}\")")
  endif()
endforeach()

if(TARGET orvane)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/orvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/orvane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/man/orvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/resources/man/orvanec.1 ${CMAKE_SOURCE_DIR}/resources/man/brasko.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB: one package; the library dependencies come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn exam question dumps into a clean numbered question file")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Orvane imports raw exam question dumps (text or PDF), finds the questions, their choices,\n"
    "answers and explanations, and saves them as a clean numbered question file (text or RTF).\n"
    "It comes with the console front end orvanec and the image converter brasko.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pdfimages for Extract Images from PDF; Tesseract's English data for the OCR of scanned pages
# (libtesseract itself comes with the shared libraries pdftohtml links).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "poppler-utils, tesseract-ocr-eng")
set(CPACK_STRIP_FILES ON)
include(CPack)
