# Install rules and the Debian package. The program starts from the menu in any folder and makes
# its per-user tree from share/tesmorak, the read-only copy of the working-directory tree.
include(GNUInstallDirs)

install(TARGETS Tesmorak TesmorakHelp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The tree's folders as the build assembles them (resources, generated templates and help
# pictures), without what a run writes into it: logs and the agreement marker are the user's.
file(GLOB tree_folders LIST_DIRECTORIES true RELATIVE "${TESMORAK_RESOURCES_DIR}" "${TESMORAK_RESOURCES_DIR}/*")
list(REMOVE_ITEM tree_folders desktop man)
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

# Who answers for the package: its Maintainer field and the signature of its changelog.
set(TESMORAK_MAINTAINER "Tesmorak Maintainers <maintainers@tesmorak.example>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

# The package's version is its changelog's latest entry, as in any Debian package; its upstream
# part is the program's.
set(changelog_in "${CMAKE_SOURCE_DIR}/cmake/changelog.Debian.in")
file(STRINGS "${changelog_in}" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^tesmorak \\(([^-)]+)-([^)]+)\\)")
  message(FATAL_ERROR "cmake/changelog.Debian.in: no version in its first line: ${changelog_head}")
endif()
set(TESMORAK_DEBIAN_UPSTREAM "${CMAKE_MATCH_1}")
set(TESMORAK_DEBIAN_REVISION "${CMAKE_MATCH_2}")
if(NOT TESMORAK_DEBIAN_UPSTREAM STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/changelog.Debian.in names version ${TESMORAK_DEBIAN_UPSTREAM}, the project is ${PROJECT_VERSION}")
endif()

# The changelog and the manual pages, compressed as Debian keeps them (no name, no time stamp).
set(package_docs "${CMAKE_BINARY_DIR}/package-docs")
function(tesmorak_gzip_configured input output)
  configure_file("${input}" "${output}" @ONLY)
  execute_process(COMMAND gzip -9n -c "${output}" OUTPUT_FILE "${output}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${output}")
  endif()
endfunction()
tesmorak_gzip_configured("${changelog_in}" "${package_docs}/changelog.Debian")
install(FILES "${package_docs}/changelog.Debian.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tesmorak)
# What lintian says that does not apply to this package, each with its reason.
install(FILES "${CMAKE_SOURCE_DIR}/cmake/lintian-overrides" DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tesmorak)
foreach(language "" zh_CN)
  foreach(program Tesmorak TesmorakHelp)
    if(language)
      set(page "man/${language}/${program}.1")
      set(destination "${CMAKE_INSTALL_MANDIR}/${language}/man1")
    else()
      set(page "man/${program}.1")
      set(destination "${CMAKE_INSTALL_MANDIR}/man1")
    endif()
    tesmorak_gzip_configured("${TESMORAK_RESOURCES_DIR}/${page}.in" "${package_docs}/${page}")
    install(FILES "${package_docs}/${page}.gz" DESTINATION "${destination}")
  endforeach()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesmorak)
set(CPACK_PACKAGE_VENDOR "Tesmorak")
set(CPACK_PACKAGE_CONTACT "${TESMORAK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESMORAK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${TESMORAK_DEBIAN_UPSTREAM}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${TESMORAK_DEBIAN_REVISION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "板式精馏塔设计 - plate distillation column design")
set(CPACK_PACKAGE_DESCRIPTION "Condition diagram, sieve-tray layout, stage-by-stage calculation and
graphical stage solution of a plate distillation column, with a Chinese user
interface. Drawings are written as DXF, PDF and PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The library dependencies come from package_depends.cmake, not from CPack's own scan.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/package_depends.cmake")
# Loaded at run time, so no library scan finds them: the window system, the fonts of the forms and
# of the status markers, Qt's Chinese dialog texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, fonts-noto-color-emoji, qt6-translations-l10n")
# The desktop's tools (xdg-mime, xdg-open) only hand a saved file to another program: without them
# every file is still written and the board says that nothing could show it, so they are no Depends.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
