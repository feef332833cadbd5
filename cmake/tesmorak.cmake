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
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox"
      TIMEOUT 300)
    if(ARG_SERIAL)
      set_tests_properties(${folder}.${stem} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
