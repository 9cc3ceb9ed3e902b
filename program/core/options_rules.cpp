// Settings rules of the transfer options and the window placement.
#include "options_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarn::program {

namespace {

// Reads up to `count` integers separated by `separator` (blanks allowed
// around them), as scanf with "%d<sep>%d..." does: stops at the first field
// that is not a number. Returns the number of fields read.
int ScanIntegers(const std::string &text, char separator, int *values, int count) {
  const char *p = text.c_str();
  int read = 0;
  while (read < count) {
    // A separator is expected before every field but the first. A blank separator needs no step of
    // its own, since strtol skips white space.
    if (read > 0) {
      while (separator != ' ' && std::isspace(static_cast<unsigned char>(*p))) ++p;
      if (separator != ' ') {
        if (*p != separator) break;
        ++p;
      }
    }
    char *end = nullptr;
    const long value = std::strtol(p, &end, 10);
    // No digits were read, so scanning ends with the fields found so far: "1, 2,x" gives 2.
    if (end == p) break;
    values[read++] = static_cast<int>(value);
    p = end;
  }
  return read;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Text that is not a number gives 0, which is also a valid setting, so callers test for empty text
// first.
int ReadInt(const std::string &text) { return std::atoi(text.c_str()); }

}  // namespace

// Gives the position of the character counted from 1, and 0 when it is not in the table: '-' in
// "/-." gives 2. The zero character is turned away first because strchr would find the table's
// terminator and return a code past the end.
int FindCode(const char *table, char c) {
  if (c == '\0') return 0;
  const char *at = std::strchr(table, c);
  return at ? static_cast<int>(at - table) + 1 : 0;
}

bool EqualsIgnoreCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsYes(const std::string &value) { return EqualsIgnoreCase(value, "Yes"); }

// DecimalChar is not set here; RecomputeDecimalChar() derives it from DecimalSeparator.
void SetDefaultOptions(TransferOptions &o) {
  o.IgnoreDecimalErrors = 2;
  o.TimeFormat = 1;
  o.TimeSeparator = 1;
  o.DateFormat = 1;
  o.DateSeparator = 2;
  o.DecimalSeparator = 1;
}

// Empty or unknown settings leave the option as it was. The date picture is applied after iDate
// and sDate, so where it is recognised it overrides both.
void ApplyIntlSettings(TransferOptions &o, const IntlSettings &intl) {
  if (!intl.iTime.empty() && ReadInt(intl.iTime) == 0) o.TimeFormat = 3;  // 12-hour clock
  if (!intl.sTime.empty())
    if (int code = FindCode(kTimeSeparatorChars, intl.sTime[0])) o.TimeSeparator = code;
  if (!intl.iDate.empty()) {
    // 0 MDY, 1 DMY, 2 YMD; Windows knows no other orders.
    const int order = ReadInt(intl.iDate);
    if (InRange(order, 0, 2)) o.DateFormat = order + 1;
  }
  if (!intl.sDate.empty())
    if (int code = FindCode(kDateSeparatorChars, intl.sDate[0])) o.DateSeparator = code;
  const std::string &picture = !intl.sShortDate.empty() ? intl.sShortDate : intl.sLongDate;
  if (!picture.empty()) ApplyDatePicture(o, picture);
  if (!intl.sDecimal.empty()) {
    o.DecimalChar = intl.sDecimal[0];
    const int code = FindCode(kDecimalSeparatorChars, intl.sDecimal[0]);
    // Code 3 stands for a character outside the table; the character itself is kept in
    // DecimalChar.
    o.DecimalSeparator = code ? code : 3;
  }
}

// Takes the separator first, then compares the whole picture with the known orders. A picture that
// matches none leaves DateFormat alone, though its separator may already have been taken over.
void ApplyDatePicture(TransferOptions &o, const std::string &picture) {
  static const char kPictureSeparators[] = "/-., ";
  for (int i = 0; kPictureSeparators[i]; ++i) {
    if (picture.find(kPictureSeparators[i]) != std::string::npos) {
      // The place in this list is used as a code of kDateSeparatorChars, so the two must keep the
      // same order. The first character of the list that occurs wins, wherever it stands in the
      // picture.
      o.DateSeparator = i + 1;
      break;
    }
  }
  const char c = CodeChar(kDateSeparatorChars, o.DateSeparator);
  const char *withSeparator[3] = {"mm%cdd%cyy", "dd%cmm%cyy", "yy%cmm%cdd"};
  for (int i = 0; i < 3; ++i) {
    char expected[16];
    // The separator just found is put into each order, so "dd.mm.yy" is compared with "dd.mm.yy"
    // and gives format 2.
    std::snprintf(expected, sizeof expected, withSeparator[i], c, c);
    if (EqualsIgnoreCase(picture, expected)) {
      o.DateFormat = i + 1;
      return;
    }
  }
  const struct {
    const char *picture;
    int format;
    bool noSeparator;
  } kPlain[] = {{"mmddyy", 1, true},      {"ddmmyy", 2, true},      {"yymmdd", 3, true},
                {"yyyy-mm-dd", 5, false}, {"mm/dd/yyyy", 6, false}, {"dd.mm.yyyy", 7, false}};
  for (const auto &entry : kPlain) {
    if (EqualsIgnoreCase(picture, entry.picture)) {
      o.DateFormat = entry.format;
      // Separator code 6 goes with the pictures that have none: "yymmdd" gives format 3 and
      // separator 6.
      if (entry.noSeparator) o.DateSeparator = 6;
      return;
    }
  }
}

// With separator 3 and no system character the present DecimalChar is kept.
void RecomputeDecimalChar(TransferOptions &o, char intlDecimal) {
  if (o.DecimalSeparator == 1)
    o.DecimalChar = '.';
  else if (o.DecimalSeparator == 2)
    o.DecimalChar = ',';
  else if (o.DecimalSeparator == 3 && intlDecimal != '\0')
    o.DecimalChar = intlDecimal;
}

void ReadOptionsSetting(const std::string &text, TransferOptions &o) {
  int v[6];
  const int read = ScanIntegers(text, ',', v, 6);
  int *fields[6] = {&o.TimeFormat,    &o.TimeSeparator,    &o.DateFormat,
                    &o.DateSeparator, &o.DecimalSeparator, &o.IgnoreDecimalErrors};
  const int highest[6] = {7, 6, 10, 7, 3, 2};
  // Each field is judged alone, and one out of range or absent keeps its value. "3,9,1" sets
  // TimeFormat to 3 and DateFormat to 1, while 9 is above the limit of 6 for TimeSeparator. The
  // order must match FormatOptionsSetting().
  for (int i = 0; i < read; ++i)
    if (InRange(v[i], 1, highest[i])) *fields[i] = v[i];
}

std::string FormatOptionsSetting(const TransferOptions &o) {
  // Six numbers of up to 11 characters, five commas and the terminator need at most 72.
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d,%d", o.TimeFormat, o.TimeSeparator, o.DateFormat,
                o.DateSeparator, o.DecimalSeparator, o.IgnoreDecimalErrors);
  return buffer;
}

void ReadWindowSetting(const std::string &text, WindowSetting &w) {
  int v[5];
  const int read = ScanIntegers(text, ' ', v, 5);
  int *fields[5] = {&w.Left, &w.Top, &w.Right, &w.Bottom, &w.ShowCommand};
  // Values are taken without a range check, and a short text changes only the first fields: "10
  // 20" sets Left and Top.
  for (int i = 0; i < read; ++i) *fields[i] = v[i];
}

std::string FormatWindowSetting(const WindowSetting &w) {
  char buffer[80];
  // Written in the order in which ReadWindowSetting() assigns the fields, so a saved placement
  // reads back unchanged.
  std::snprintf(buffer, sizeof buffer, "%d %d %d %d %d", w.Left, w.Top, w.Right, w.Bottom, w.ShowCommand);
  return buffer;
}

}  // namespace tarn::program
