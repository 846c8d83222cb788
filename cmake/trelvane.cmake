# Helpers shared by every subsystem folder: one static library per folder,
# one GoogleTest binary per test folder.

# trelvane_library(NAME [DEPS...]): every .cpp of the current folder except
# those named main.cpp goes into the static library trelvane_NAME.
function(trelvane_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(trelvane_${name} STATIC ${srcs})
    target_include_directories(trelvane_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(trelvane_${name} PUBLIC ${ARGN})
  else()
    add_library(trelvane_${name} INTERFACE)
    target_include_directories(trelvane_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(trelvane_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# trelvane_tests(NAME [LIBS...]): every .cpp of tests/NAME becomes test_NAME,
# each GoogleTest case a CTest test.
include(GoogleTest)
function(trelvane_tests name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${ARGN} trelvane_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    TRELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TRELVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS ${name})
endfunction()
