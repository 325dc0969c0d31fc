# Helpers for our own targets: warnings, the shared precompiled header and test binaries.

# g++ 12 reports two false positives on Asio's coroutine frames: their recycled allocation as a
# mismatched new/delete, and values moved out of std::expected/std::variant inside them as maybe
# uninitialised. Both are off everywhere rather than silenced file by file.
set(VANTOREL_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers
    -Wno-mismatched-new-delete -Wno-maybe-uninitialized)

# One precompiled header serves every target: the heavy headers nearly every component pulls in.
add_library(vantorel_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_compile_options(vantorel_pch PRIVATE ${VANTOREL_WARNINGS})
target_link_libraries(vantorel_pch PUBLIC Boost::headers nlohmann_json::nlohmann_json fmt::fmt)
target_compile_definitions(vantorel_pch PUBLIC BOOST_ASIO_NO_DEPRECATED)
target_precompile_headers(vantorel_pch PRIVATE
  <boost/asio.hpp> <nlohmann/json.hpp> <fmt/format.h>
  <expected> <string> <vector> <memory> <functional> <optional> <span>)

function(_vantorel_common target)
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC vantorel_pch)
  target_precompile_headers(${target} REUSE_FROM vantorel_pch)
endfunction()

# vantorel_add_library(NAME SOURCES ...): one static library per component directory.
function(vantorel_add_library name)
  add_library(${name} STATIC ${ARGN})
  _vantorel_common(${name})
endfunction()

# vantorel_add_executable(NAME SOURCES ... LIBS ...): a program of ours.
function(vantorel_add_executable name)
  cmake_parse_arguments(E "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${E_SOURCES})
  _vantorel_common(${name})
  target_link_libraries(${name} PRIVATE ${E_LIBS})
endfunction()

# vantorel_add_test(NAME SOURCES ... LIBS ...): a test binary registered with CTest.
function(vantorel_add_test name)
  if(NOT VANTOREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  _vantorel_common(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "VANTOREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# vantorel_add_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program; never run by tests.
function(vantorel_add_benchmark name)
  if(NOT VANTOREL_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  _vantorel_common(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
endfunction()
