// Rules that turn settings text into TransferOptions codes and window
// placement numbers: the Windows international settings, the date picture,
// the decimal character and the "FTS" keys of TARN.INI. Platform-free.
#ifndef TARN_PROGRAM_CORE_OPTIONS_RULES_H
#define TARN_PROGRAM_CORE_OPTIONS_RULES_H

#include <string>

#include "transfer_request.h"

namespace tarn::program {

// WIN.INI "Intl" values; an empty string is a key without text.
struct IntlSettings {
  std::string iTime, sTime, iDate, sDate, sShortDate, sLongDate, sDecimal;
};

// Position + 1 of `c` in `table`, or 0 when it is not there (or is 0).
int FindCode(const char *table, char c);

// Settings values compared with "Yes" (case-insensitive); anything else is off.
bool IsYes(const std::string &value);

// Case-insensitive comparison of ASCII letters, as the profile values and
// file names are compared.
bool EqualsIgnoreCase(const std::string &a, const std::string &b);

// The start-up defaults of the options and then the Windows settings.
void SetDefaultOptions(TransferOptions &options);
void ApplyIntlSettings(TransferOptions &options, const IntlSettings &intl);

// The date picture (short or long date format of Windows): its separator and,
// when it matches one of the known pictures, the date format.
void ApplyDatePicture(TransferOptions &options, const std::string &picture);

// DecimalChar from DecimalSeparator: '.', ',', or for code 3 `intlDecimal`
// (the first character of the Windows setting; 0 keeps the current one).
void RecomputeDecimalChar(TransferOptions &options, char intlDecimal);

// "FTS" Options: "%d,%d,%d,%d,%d,%d" with TimeFormat, TimeSeparator,
// DateFormat, DateSeparator, DecimalSeparator, IgnoreDecimalErrors. Reading
// stops at the first field that is not a number; a number outside its code
// range leaves that option as it was.
void ReadOptionsSetting(const std::string &text, TransferOptions &options);
std::string FormatOptionsSetting(const TransferOptions &options);

// "FTS" Window: "%d %d %d %d %d" with left, top, right, bottom of the
// normal rectangle and the show command. Fields that cannot be read keep
// their values.
struct WindowSetting {
  int Left = 20, Top = 35, Right = 627, Bottom = 460, ShowCommand = 5;
};
void ReadWindowSetting(const std::string &text, WindowSetting &window);
std::string FormatWindowSetting(const WindowSetting &window);

}  // namespace tarn::program

#endif
