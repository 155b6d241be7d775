/* For each line read, writes "T<CLOCK_MONOTONIC ns>\n" in one write, taken just before it. */
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(void) {
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char out[64];
    int n = snprintf(out, sizeof out, "T%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    if (write(1, out, (size_t)n) != n) return 1;
  }
  return 0;
}
