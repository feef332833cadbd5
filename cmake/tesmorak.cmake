# A library per src/ folder: every source, header and form in the folder (and its subfolders).
function(tesmorak_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  # Forms are included with their folder ("condition/ui_MAIN_DRAW.h"), so headers that include
  # them can be used by other folders' code too.
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/src)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src
                             ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# An offscreen platform with the given screens ("name:WIDTHxHEIGHT", side by side, the first one
# primary), written as a configuration file of Qt's offscreen platform; the platform's name and
# options go to `var`.
function(tesmorak_offscreen_screens var file)
  set(x 0)
  set(entries)
  foreach(screen IN LISTS ARGN)
    if(NOT screen MATCHES "^([^:]+):([0-9]+)x([0-9]+)$")
      message(FATAL_ERROR "tesmorak_offscreen_screens: '${screen}' is no name:WIDTHxHEIGHT")
    endif()
    list(APPEND entries "{\"name\": \"${CMAKE_MATCH_1}\", \"x\": ${x}, \"y\": 0, \"width\": ${CMAKE_MATCH_2}, \"height\": ${CMAKE_MATCH_3}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96}")
    math(EXPR x "${x} + ${CMAKE_MATCH_2}")
  endforeach()
  list(JOIN entries ",\n  " screens)
  file(CONFIGURE OUTPUT "${file}" CONTENT "{\"screens\": [\n  ${screens}\n]}\n")
  set(${var} "offscreen:configfile=${file}" PARENT_SCOPE)
endfunction()

# Everything that runs offscreen at build and test time does so on a screen of a common desktop's
# size, not on Qt's 800 x 600: the main window takes its tabs' sizes only where the screen holds
# them.
tesmorak_offscreen_screens(TESMORAK_OFFSCREEN "${CMAKE_BINARY_DIR}/offscreen/desktop.json" "desktop:1920x1080")

# One test executable per tests/<folder>/test_*.cpp, registered with CTest; the tests run
# offscreen in a working directory of their own below the build tree.
# SERIAL runs them one at a time with nothing else beside them: web views wait on page loads that
# a fully loaded machine can starve.
function(tesmorak_tests)
  cmake_parse_arguments(ARG "SERIAL" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/support_*.h)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(target ${folder}_${stem})
    add_executable(${target} ${src} ${support})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} Qt6::Test)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE
      TESMORAK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TESMORAK_RUN_DIR="${TESMORAK_RUN_DIR}"
      TEST_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
    add_dependencies(${target} workdir)
    add_test(NAME ${folder}.${stem} COMMAND ${target})
    set_tests_properties(${folder}.${stem} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=${TESMORAK_OFFSCREEN};QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox"
      TIMEOUT 300)
    if(ARG_SERIAL)
      set_tests_properties(${folder}.${stem} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# The distribution's hardening flags, as dpkg-buildflags gives them to every Debian package
# (fortified functions, stack protector, format checks, read-only relocations bound at start),
# for the whole build: the tests run what the package ships. Only what the hardening adds is
# taken; optimisation and debug information stay with the build type, and the fortified functions
# need an optimised build.
function(tesmorak_distribution_hardening)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: built without the distribution's hardening flags")
    return()
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    foreach(setting with without)
      if(setting STREQUAL "with")
        set(features "hardening=+all")
      else()
        set(features "hardening=-all")
      endif()
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${features}
                              ${DPKG_BUILDFLAGS} --get ${kind}
                      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                      OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(${setting} UNIX_COMMAND "${text}")
    endforeach()
    set(added ${with})
    if(without)
      list(REMOVE_ITEM added ${without})
    endif()
    set(${kind} ${added})
  endforeach()
  set(optimised "$<NOT:$<CONFIG:Debug>>")
  foreach(flag IN LISTS CPPFLAGS)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options("$<${optimised}:${flag}>")
    else()
      add_compile_options("${flag}")
    endif()
  endforeach()
  add_compile_options(${CXXFLAGS})
  add_link_options(${LDFLAGS})
  list(JOIN CPPFLAGS " " cpp)
  list(JOIN CXXFLAGS " " cxx)
  list(JOIN LDFLAGS " " ld)
  message(STATUS "Distribution hardening: ${cpp} ${cxx} ${ld}")
endfunction()
