// Date, time and timestamp fields: the host sends and takes them as texts
// in the forms of the transfer options; spreadsheet files hold them in ISO
// form (CSV) or as day numbers (workbooks).
#ifndef TARN_PROGRAM_ENGINE_HOST_DATES_H
#define TARN_PROGRAM_ENGINE_HOST_DATES_H

#include <cstddef>
#include <string>

#include "tarn_wintypes.h"
#include "transfer_request.h"

namespace tarn::program {

// A date, a time or both; the parts a kind lacks stay 0.
struct DateTimeValue {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, Microsecond = 0;
};

// True for the host's date, time and timestamp types.
bool IsTemporalType(BYTE hostType);

// The host's text of a field (trailing blanks allowed) read in the forms of
// `options`. False when it is no valid value in that form.
bool ReadHostTemporal(BYTE hostType, const char *text, size_t n, const TransferOptions &options, DateTimeValue *value);
// The value in the host's form of `options`; "" when the form cannot hold it
// (a two-digit year outside 1940 to 2039).
std::string HostTemporalText(BYTE hostType, const DateTimeValue &value, const TransferOptions &options);

// ISO forms: "2024-03-01", "13:45:00", "2024-03-01 13:45:00.000000".
std::string IsoTemporalText(BYTE hostType, const DateTimeValue &value);
// Also takes a "T" between date and time, and a timestamp without its
// fraction or its time.
bool ReadIsoTemporal(BYTE hostType, const char *text, size_t n, DateTimeValue *value);

// Spreadsheet serial numbers of the 1900 date system: 1 is 1900-01-01,
// 59 1900-02-28, 60 the 29 February 1900 that system counts, 61
// 1900-03-01; the time is the fraction of a day (a time alone is below 1).
// False when no serial stands for the value exactly: a date before 1900,
// the host's 24:00:00, a value whose microseconds a serial of its size
// cannot keep, or one that spreadsheets would show beyond 9999-12-31.
bool SpreadsheetSerial(BYTE hostType, const DateTimeValue &value, double *serial);
// False for a serial that stands for no value of the type (serial 0 or 60
// for a date, a time of 1 or more).
bool FromSpreadsheetSerial(BYTE hostType, double serial, DateTimeValue *value);

}  // namespace tarn::program

#endif
