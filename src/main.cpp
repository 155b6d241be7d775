/*
 * Hands control to run(), which ends the process itself and does not return.
 */
#include "lib/run.hpp"

int main() { tamsket::run(); }
