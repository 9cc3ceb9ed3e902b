/*
 * Builds the single message that carries a status, a statement offset and an EBCDIC text, with its
 * two-byte numbers high byte first.
 */
#include "status_report.h"

#include "charset.h"

namespace tarn::host {

std::vector<uint8_t> status_report(uint16_t status, const std::string &text, uint16_t offset) {
  const size_t n = text.size() < kMaxReportText ? text.size() : kMaxReportText;
  // The zero fill leaves bytes 6 and 7 at 0; an empty text gives 12 bytes.
  std::vector<uint8_t> m(12 + n, 0);
  m[0] = static_cast<uint8_t>(m.size() >> 8);
  m[1] = static_cast<uint8_t>(m.size());
  m[2] = 0x14;
  m[3] = 0x08;
  m[4] = static_cast<uint8_t>(status >> 8);
  m[5] = static_cast<uint8_t>(status);
  m[8] = static_cast<uint8_t>(offset >> 8);
  m[9] = static_cast<uint8_t>(offset);
  m[10] = static_cast<uint8_t>(n >> 8);
  m[11] = static_cast<uint8_t>(n);
  charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(text.data()), m.data() + 12, n);
  return m;
}

}  // namespace tarn::host
