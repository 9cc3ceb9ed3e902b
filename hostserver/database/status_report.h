#ifndef TARN_HOSTSERVER_DATABASE_STATUS_REPORT_H
#define TARN_HOSTSERVER_DATABASE_STATUS_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::host {

// Longest message text of a status report: what the PC's 4096-byte request
// buffer takes. A longer text is cut to fit.
constexpr size_t kMaxReportText = 4096;

// A host status report: header, status (big-endian), the 1-based offset in
// the statement where the error was found (bytes 8-9, big-endian; 0 when
// none), and the message text (ANSI here, EBCDIC on the wire) with its
// length at offset 10.
std::vector<uint8_t> status_report(uint16_t status, const std::string &text, uint16_t offset = 0);

}  // namespace tarn::host

#endif
