#ifndef TARN_HOSTSERVER_STATUS_REPORT_H
#define TARN_HOSTSERVER_STATUS_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::host {

// A host status report: header, status (big-endian), and the message text
// (ANSI here, EBCDIC on the wire) with its length at offset 10.
std::vector<uint8_t> status_report(uint16_t status, const std::string &text);

}  // namespace tarn::host

#endif
