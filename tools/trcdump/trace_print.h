// A call trace as text: the translation table when the file has one, then
// every record with its time, marker, parameters and the values behind
// them, the return code, and its data as hexadecimal and as text (also
// through the table, for EBCDIC data), in file order or in reverse.
#ifndef TARN_TOOLS_TRCDUMP_TRACE_PRINT_H
#define TARN_TOOLS_TRCDUMP_TRACE_PRINT_H

#include <cstdint>
#include <ostream>
#include <vector>

namespace tarn::trcdump {

// Prints the whole trace; false when it ends in a damaged record or a
// record's marker or data length is damaged.
bool PrintTrace(const std::vector<uint8_t> &file, bool reverse, std::ostream &out);

}  // namespace tarn::trcdump

#endif
