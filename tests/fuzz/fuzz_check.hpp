/*
 * Gives the fuzz targets one check macro that prints the failed condition with a formatted message
 * to stderr, then aborts.
 */
#pragma once
// A broken invariant ends the run like a crash, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

// The message arguments are evaluated only when the condition fails. The do/while wrapper makes
// the macro a single statement, usable after an unbraced if.
#define FUZZ_CHECK(cond, ...)                                                           \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "broken invariant: %s\n  %s\n", #cond,                       \
                   fmt::format(__VA_ARGS__).c_str());                                   \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
