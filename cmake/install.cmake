# Install rules and the Debian package. The program starts from the menu in any folder and makes
# its per-user tree from share/tesmorak, the read-only copy of the working-directory tree.
include(GNUInstallDirs)

install(TARGETS Tesmorak TesmorakHelp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The tree's folders as the build assembles them (resources, generated templates and help
# pictures), without what a run writes into it: logs and the agreement marker are the user's.
file(GLOB tree_folders LIST_DIRECTORIES true RELATIVE "${TESMORAK_RESOURCES_DIR}" "${TESMORAK_RESOURCES_DIR}/*")
list(REMOVE_ITEM tree_folders desktop)
list(APPEND tree_folders korpe)
list(REMOVE_DUPLICATES tree_folders)
foreach(folder ${tree_folders})
  install(DIRECTORY "${TESMORAK_RUN_DIR}/${folder}" DESTINATION ${CMAKE_INSTALL_DATADIR}/tesmorak
          PATTERN "agreement_accepted.txt" EXCLUDE)
endforeach()

install(FILES "${TESMORAK_RESOURCES_DIR}/desktop/tesmorak.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY "${TESMORAK_ICON_DIR}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES "${TESMORAK_RESOURCES_DIR}/LICENSE/EULA.txt"
              "${TESMORAK_RESOURCES_DIR}/PrivacyPolicy/隐私政策.txt"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tesmorak)
install(FILES "${CMAKE_SOURCE_DIR}/cmake/copyright" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tesmorak)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesmorak)
set(CPACK_PACKAGE_VENDOR "Tesmorak")
set(CPACK_PACKAGE_CONTACT "Tesmorak <tesmorak@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "板式精馏塔设计 - plate distillation column design")
set(CPACK_PACKAGE_DESCRIPTION "Condition diagram, sieve-tray layout, stage-by-stage calculation and
graphical stage solution of a plate distillation column, with a Chinese user
interface. Drawings are written as DXF, PDF and PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library scan finds them: the window system, the fonts of the forms and
# of the status markers, Qt's Chinese dialog texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, fonts-noto-color-emoji, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
