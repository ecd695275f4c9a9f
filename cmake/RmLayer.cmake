# rm_add_layer(NAME DIR LIBS...): a static library of every .cpp in DIR (sub-folders included).
function(rm_add_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    # A layer with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE rm_settings ${ARGN})
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC rm_settings ${ARGN})
endfunction()

# rm_add_tests(DIR LIBS...): one GoogleTest program per DIR/*_test.cpp, registered with CTest.
# Helpers shared by the tests of DIR live in DIR/support/*.cpp.
function(rm_add_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp ${dir}/support/*.h)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test} ${support})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE rm_settings GTest::gtest GTest::gtest_main GTest::gmock ${ARGN})
    target_compile_definitions(${name} PRIVATE
      RM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" RM_BINARY_DIR="${CMAKE_BINARY_DIR}"
      RM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    # Tests run on copies of the shipped database: building a test builds it first.
    if(TARGET rm_database)
      add_dependencies(${name} rm_database)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
