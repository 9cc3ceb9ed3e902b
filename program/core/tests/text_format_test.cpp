// Texts filled in with values: a text with the table's conversions formats
// as printf would, any other text is shown without being used as a format.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fake_platform.h"
#include "resource_ids.h"
#include "text_format.h"

namespace tarn::program {

namespace {

TEST(TextConversions, ReadsEachConversionAsPrintfDoes) {
  const struct {
    const char *text;
    const char *conversions;
  } cases[] = {
      {"File received.", ""},
      {"Error reading file %s:", "%s"},
      {"DIF file %s format is invalid.\r\nReturn Code = %u, Record = %ld, Field = %s.", "%s %u %ld %s"},
      {"Bytes per minute: %.0lf   Bytes per second: %.0lf\r\n", "%.0lf %.0lf"},
      {"PC file type %c is not valid.", "%c"},
      {"100%% of %lu rows", "%lu"},
      {"%-8.3ld|%+05d|%#x|%I64d|%lld|%hhu|%zu", "%-8.3ld %+05d %#x %I64d %lld %hhu %zu"},
      {"%*d and %.*s", "%*d %.*s"},
      {"written: %n", "%n"},
      {"100% done", "% d"},  // a space flag, as printf reads it
      {"%1$s", "%1"},        // no positional conversions: a conversion cut short
      {"50%!", "%"},
      {"at the end %", "%"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.conversions, TextConversions(c.text)) << c.text;
}

// The US texts format exactly as snprintf with the text would, truncation
// and the length it returns included.
TEST(FormatText, FormatsAMatchingTextAsPrintfWould) {
  ResetFakePlatform();
  for (const size_t size : {size_t{200}, size_t{12}, size_t{1}}) {
    char ours[200], theirs[200];
    const int n = FormatText<IDS_ERROR_READING_FILE>(ours, size, "C:\\DATA\\CUST.TXT");
    const int m = std::snprintf(theirs, size, "Error reading file %s:", "C:\\DATA\\CUST.TXT");
    EXPECT_EQ(m, n);
    EXPECT_STREQ(theirs, ours);

    const int k = FormatText<IDS_INI_ENTRY_INVALID>(ours, size, "RouterType", "TARN.INI", "Modem");
    EXPECT_EQ(
        std::snprintf(theirs, size, "Invalid value for entry \"%s\" in %s: \"%s\".", "RouterType", "TARN.INI", "Modem"),
        k);
    EXPECT_STREQ(theirs, ours);
  }
}

// Another language library's text 129 (callers pass "%u") and 111 ("%s %u
// %ld %s"): one with the same conversions is filled in, any other is shown
// as it stands with the values after it.
TEST(FormatText, NeverUsesAMismatchingTextAsFormat) {
  const struct {
    unsigned number;
    const char *text;
    const char *shown;
  } cases[] = {
      {129, "Liste impossible.\r\nCode = %u.", "Liste impossible.\r\nCode = 7."},
      {129, "100%% sure: code %u", "100% sure: code 7"},
      {129, "Code = %s.", "Code = %s. 7"},
      {129, "Code = %lu.", "Code = %lu. 7"},
      {129, "Code = %u %s.", "Code = %u %s. 7"},
      {129, "Code = %n%u.", "Code = %n%u. 7"},
      {129, "Code = %1$u.", "Code = %1$u. 7"},
      {129, "Code unknown (100%).", "Code unknown (100%). 7"},
      {129, "Code unknown.", "Code unknown. 7"},
      {111, "DIF %s: %u, %ld, %s", "DIF A.DIF: 4, 12, NAME"},
      {111, "DIF %s: %ld, %u, %s", "DIF %s: %ld, %u, %s A.DIF 4 12 NAME"},
      {111, "DIF %s: %u, %ld", "DIF %s: %u, %ld A.DIF 4 12 NAME"},
  };
  for (const auto &c : cases) {
    ResetFakePlatform();
    Fake.Texts[c.number] = c.text;
    char out[300];
    const int n = c.number == 129 ? FormatText<IDS_SYSTEM_LIST_FAILED>(out, sizeof out, 7u)
                                  : FormatText<IDS_DIF_INVALID>(out, sizeof out, "A.DIF", 4u, 12L, "NAME");
    EXPECT_STREQ(c.shown, out) << c.text;
    EXPECT_EQ(static_cast<int>(std::string(c.shown).size()), n) << c.text;
  }
}

TEST(FormatText, AShownTextIsCutAsSnprintfCuts) {
  ResetFakePlatform();
  Fake.Texts[129] = "Code = %s.";
  char out[8];
  EXPECT_EQ(12, FormatText<IDS_SYSTEM_LIST_FAILED>(out, sizeof out, 7u));
  EXPECT_STREQ("Code = ", out);
}

// A missing text shows its number, as it did as a format.
TEST(FormatText, AMissingTextShowsItsNumber) {
  ResetFakePlatform();
  char out[64];
  EXPECT_EQ(4, FormatText<IDS_BAD_PC_FILE_TYPE>(out, sizeof out, 'Q'));
  EXPECT_STREQ("00AF", out);
}

// With several texts the number chooses the conversions; a number not among
// them is shown as it stands.
TEST(FormatTextOf, TheNumberChoosesTheText) {
  const struct {
    unsigned number;
    const char *shown;
  } cases[] = {
      {IDS_ERROR_READING_FILE, "Error reading file C:\\IN.TXT:"},
      {IDS_ERROR_WRITING_FILE, "Error writing file C:\\IN.TXT:"},
      {IDS_INSUFFICIENT_DISK_SPACE, "Insufficient disk space."},
      {IDS_UNABLE_TO_LOAD, "Unable to load %s."},
  };
  for (const auto &c : cases) {
    ResetFakePlatform();
    char out[100];
    FormatTextOf<IDS_ERROR_READING_FILE, IDS_ERROR_WRITING_FILE>(c.number, out, sizeof out, "C:\\IN.TXT");
    EXPECT_STREQ(c.shown, out);
  }
}

}  // namespace

}  // namespace tarn::program
