// bench_file_server DIR: serves DIR on a loopback port (printed as "port N") until its
// standard input closes.
#include <cstdio>

#include "common/bench_util.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_file_server DIR\n");
    return 2;
  }
  tamsket::bench::FileServer server(argv[1]);
  std::printf("port %u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  char buf[256];
  while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
  }
  return 0;
}
