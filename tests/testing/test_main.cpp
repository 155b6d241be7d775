// The main of every test binary. SIGPIPE is ignored as in the program: a peer that closes a
// connection or pipe early fails a write with EPIPE instead of killing the whole suite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/subprocess.hpp"

int main(int argc, char** argv) {
  tamsket::subprocess::ignore_sigpipe();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
