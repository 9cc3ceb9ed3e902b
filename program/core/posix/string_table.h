// The language library's texts for the native programs, generated from
// resources/strings.rc at build time (tools/gen_string_table.py).
#ifndef TARN_PROGRAM_CORE_POSIX_STRING_TABLE_H
#define TARN_PROGRAM_CORE_POSIX_STRING_TABLE_H

#include <cstddef>

namespace tarn::program {

struct StringEntry {
  unsigned Number;
  const char *Text;
};

// In number order.
extern const StringEntry kStringTable[];
extern const size_t kStringTableSize;

}  // namespace tarn::program

#endif
