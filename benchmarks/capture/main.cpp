// The capture benchmarks run inside a desktop of their own.

#include <benchmark/benchmark.h>

#include "support/desktop/desktop_session.hpp"

int main(int argc, char** argv) {
  tessaryn::testing::enterDesktopSession(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
