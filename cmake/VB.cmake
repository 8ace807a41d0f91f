# vb_folder(<library> [SOURCE_DIRS dir...] [DEPS target...] [NOT_IN_PROGRAM] [NO_UNITY])
#
# One folder, one static library: every .cpp of the folder (and of SOURCE_DIRS, relative to it)
# except main.cpp and the tests. Tests sit beside the code and their file name gives their label:
#   foo_test.cpp        unit    no database, no display
#   foo_dbtest.cpp      db      embedded Firebird in a temporary folder
#   foo_servertest.cpp  server  a Firebird server the test starts on 127.0.0.1
#   foo_uitest.cpp      ui      Qt widgets on the offscreen platform
#   foo_tooltest.cpp    tools   outside tools check what we wrote (qpdf, pdftotext, xmllint)
# Each label of a folder builds one test program <library>_<label>_tests.
#
# Build time: most of a library file's compile is reading the Qt and standard headers, so the
# library is compiled in batches of files (a unity build), each batch reading them once. Files of
# one batch share a translation unit: two of them must not define internal (static or
# anonymous-namespace) functions or types of the same name. A folder whose files do says NO_UNITY.
# Test programs are compiled with less debug information than the deliverables (-g1: functions
# and lines, no variables), which is most of their compile time; the deliverables keep full -g.
set(VB_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch of a folder library; 0 turns batching off")
function(vb_folder lib)
  cmake_parse_arguments(VB "NOT_IN_PROGRAM;NO_UNITY" "" "SOURCE_DIRS;DEPS" ${ARGN})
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
  if(NOT VB_NO_UNITY AND VB_UNITY_BATCH_SIZE GREATER 1)
    set_target_properties(${lib} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VB_UNITY_BATCH_SIZE})
    # GCC warns about a class of ours holding an anonymous-namespace type unless the class is in
    # the main file, which a batched file never is; the tests, compiled one file at a time, still
    # report it where it matters (a header).
    target_compile_options(${lib} PRIVATE -Wno-subobject-linkage)
  endif()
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
    target_compile_options(${exe} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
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
