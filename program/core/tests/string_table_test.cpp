// The texts the native programs carry, read as FormatText reads a loaded
// text: each format text has the conversions of the table of format texts,
// every other text has none, so no US text is ever shown unchecked.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "string_table.h"
#include "text_format.h"

namespace tarn::program {

namespace {

TEST(StringTable, EachTextHasTheConversionsItsCallersPass) {
  std::map<unsigned, std::string> formats = {
#define TARN_TEXT_FORMAT(number, conversions) {number, conversions},
#include "text_formats.def"
#undef TARN_TEXT_FORMAT
  };
  ASSERT_GT(kStringTableSize, formats.size());
  for (size_t i = 0; i < kStringTableSize; ++i) {
    const StringEntry &entry = kStringTable[i];
    const auto format = formats.find(entry.Number);
    EXPECT_EQ(format == formats.end() ? "" : format->second, TextConversions(entry.Text)) << "text " << entry.Number;
    if (format != formats.end()) formats.erase(format);
  }
  for (const auto &missing : formats) ADD_FAILURE() << "format text " << missing.first << " is not in the string table";
}

}  // namespace

}  // namespace tarn::program
