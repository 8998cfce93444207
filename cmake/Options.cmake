# The tests and the benchmarks are built only when their libraries are there: without
# GoogleTest or Google Benchmark the program and its data still configure and build,
# and the configure step says what it left out.
if(XMAS_TESTS)
  find_package(GTest QUIET)
  if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gmock)
    message(STATUS "xmasdemo: tests left out: GoogleTest and GoogleMock not found "
                   "(Debian: libgtest-dev libgmock-dev)")
    set(XMAS_TESTS OFF)
  endif()
endif()
if(XMAS_BENCHMARKS)
  find_package(benchmark QUIET)
  if(NOT TARGET benchmark::benchmark)
    message(STATUS "xmasdemo: benchmarks left out: Google Benchmark not found "
                   "(Debian: libbenchmark-dev)")
    set(XMAS_BENCHMARKS OFF)
  endif()
endif()
message(STATUS "xmasdemo: tests ${XMAS_TESTS}, benchmarks ${XMAS_BENCHMARKS}")
