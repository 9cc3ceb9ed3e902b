// Per-field cost of the data transform routines that downloads and uploads
// call for every numeric field.
#include <benchmark/benchmark.h>

#include <cstring>

#include "data_transform.h"

namespace {

// The 15 packed digits become at most 18 bytes of text: the sign position, 15 digits, the point
// and the closing NUL, so 32 bytes are ample.
void PackedToText(benchmark::State &state) {
  const BYTE packed[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x4D};  // 15 digits
  char text[32];
  for (auto _ : state) {
    EHNDT_PACKEDTOASCII(nullptr, text, packed, 8, 2);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PackedToText);

void TextToPacked(benchmark::State &state) {
  // Thirteen integer and two fraction digits fill the 15 digit positions of an 8-byte packed field
  // exactly, so the call takes the path without overflow.
  const char *text = "-1234567890123.45";
  BYTE packed[8];
  for (auto _ : state) {
    benchmark::DoNotOptimize(EHNDT_ASCIITOPACKED(nullptr, packed, text, 8, 2));
    benchmark::DoNotOptimize(packed);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TextToPacked);

void ZonedToDosInPlace(benchmark::State &state) {
  BYTE zoned[9] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xD9};
  for (auto _ : state) {
    // With the routines of decimal_forms.cpp the pair is a round trip, D9 to B9 and back to D9, so
    // each iteration starts from the same bytes; hence two items per iteration.
    EHNDT_ZONEDTODOS(nullptr, zoned, zoned, 9);
    EHNDT_DOSTOZONED(nullptr, zoned, zoned, 9);
    benchmark::DoNotOptimize(zoned);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ZonedToDosInPlace);

}  // namespace
