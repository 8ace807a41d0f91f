# vb_folder(<library> [SOURCE_DIRS dir...] [DEPS target...] [NOT_IN_PROGRAM])
#
# One folder, one static library: every .cpp of the folder (and of SOURCE_DIRS, relative to it)
# except main.cpp and the tests. Tests sit beside the code and their file name gives their label:
#   foo_test.cpp        unit    no database, no display
#   foo_dbtest.cpp      db      embedded Firebird in a temporary folder
#   foo_servertest.cpp  server  a Firebird server the test starts on 127.0.0.1
#   foo_uitest.cpp      ui      Qt widgets on the offscreen platform
#   foo_tooltest.cpp    tools   outside tools check what we wrote (qpdf, pdftotext, xmllint)
# Each label of a folder builds one test program <library>_<label>_tests.
function(vb_folder lib)
  cmake_parse_arguments(VB "NOT_IN_PROGRAM" "" "SOURCE_DIRS;DEPS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS VB_SOURCE_DIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  set(all)
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h)
    list(APPEND all ${found})
  endforeach()
  set(sources ${all})
  list(FILTER sources EXCLUDE REGEX "_(test|dbtest|servertest|uitest|tooltest)\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${VB_DEPS})
  if(NOT VB_NOT_IN_PROGRAM)
    set_property(GLOBAL APPEND PROPERTY VB_PROGRAM_LIBS ${lib})
  endif()

  foreach(kind test dbtest servertest uitest tooltest)
    set(tests ${all})
    list(FILTER tests INCLUDE REGEX "_${kind}\\.cpp$")
    if(NOT tests)
      continue()
    endif()
    string(REGEX REPLACE "test$" "" label ${kind})
    if(label STREQUAL "")
      set(label unit)
    elseif(label STREQUAL "tool")
      set(label tools)
    endif()
    set(exe ${lib}_${label}_tests)
    add_executable(${exe} ${tests})
    target_link_libraries(${exe} PRIVATE ${lib} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${exe} PRIVATE
      VB_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VB_BINARY_DIR="${CMAKE_BINARY_DIR}"
      VB_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    set(env "QT_QPA_PLATFORM=offscreen")
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ENVIRONMENT "${env}" TIMEOUT 600)
  endforeach()
endfunction()
