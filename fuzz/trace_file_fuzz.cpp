// Call traces: any bytes through trcdump's walks and printer, both ways.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "trace_print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  for (const bool reverse : {false, true}) {
    std::ostringstream out;
    tarn::trcdump::PrintTrace(file, reverse, out);
  }
  return 0;
}
