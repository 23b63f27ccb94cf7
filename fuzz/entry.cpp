// The libFuzzer entry of one target; the build names it with QL_FUZZ_RUN.
#include <cstddef>
#include <cstdint>

#include "harness.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorlane::fuzz::quiet_telemetry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorlane::fuzz::QL_FUZZ_RUN(data, size);
}
