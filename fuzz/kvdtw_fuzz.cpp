// KVDTW's text-to-number routines: any text (and DOS forms) into zoned,
// packed, binary and hexadecimal fields. Byte 0 chooses the routine, bytes 1
// and 2 the length and decimal positions; the rest is the source.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data_transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint8_t routine = data[0] % 6;
  // Lengths and decimals as callers give them: small, sometimes zero or negative.
  const SHORT length = static_cast<SHORT>(static_cast<int8_t>(data[1]) % 40);
  const SHORT decimals = static_cast<SHORT>(static_cast<int8_t>(data[2]) % 40);
  // The source: NUL-terminated text of the rest, and at least as long as
  // the field for the routines that read a fixed number of bytes.
  std::vector<char> source(data + 3, data + size);
  const size_t fixed = length > 0 ? 2 * static_cast<size_t>(length) + 1 : 0;
  if (source.size() < fixed) source.resize(fixed, '\0');
  source.push_back('\0');
  std::vector<BYTE> target(length > 0 ? static_cast<size_t>(length) : 0);
  BYTE binary[4];
  const auto *bytes = reinterpret_cast<const BYTE *>(source.data());
  switch (routine) {
    case 0:
      EHNDT_ASCIITOZONED(nullptr, target.data(), source.data(), length, decimals);
      break;
    case 1:
      EHNDT_ASCIITOPACKED(nullptr, target.data(), source.data(), length, decimals);
      break;
    case 2:
      EHNDT_ASCII6TOBIN2(nullptr, binary, source.data());
      break;
    case 3:
      EHNDT_ASCII11TOBIN4(nullptr, binary, source.data());
      break;
    case 4:
      EHNDT_ASCIITOHEX(nullptr, target.data(), source.data(), length);
      break;
    case 5:
      EHNDT_DOSTOZONED(nullptr, target.data(), bytes, length);
      EHNDT_DOSTOPACKED(nullptr, target.data(), bytes, length);
      break;
  }
  return 0;
}
