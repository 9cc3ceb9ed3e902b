// Date, time and timestamp fields in their character forms. SQLite keeps
// them as ISO texts ("2024-03-01", "13:45:00", "2024-03-01 13:45:00.000000");
// the PC sees them in the forms chosen by the conversation's OPTIONS.
#ifndef TARN_HOSTSERVER_DATABASE_DATETIME_FORMS_H
#define TARN_HOSTSERVER_DATABASE_DATETIME_FORMS_H

#include <string>

namespace tarn::host::db {

enum class DateFormat { kMdy, kDmy, kYmd, kJul, kIso, kUsa, kEur, kJis };
enum class TimeFormat { kHms, kIso, kUsa, kEur, kJis };

struct DateTimeForms {
  DateFormat date = DateFormat::kIso;
  char date_sep = '/';  // for MDY, DMY, YMD, JUL; 0 = none
  TimeFormat time = TimeFormat::kIso;
  char time_sep = ':';  // for HMS; 0 = none
};

int date_length(const DateTimeForms &f);
int time_length(const DateTimeForms &f);
constexpr int kTimestampLength = 26;

// The host's two-digit-year forms (MDY, DMY, YMD, JUL) cover these years.
constexpr int kFirstTwoDigitYear = 1940, kLastTwoDigitYear = 2039;
// False when the form has a two-digit year and the date lies outside them.
bool date_fits_form(const std::string &iso, const DateTimeForms &f);
const char *date_format_name(DateFormat f);

// Stored form -> the PC's form.
std::string format_date(const std::string &iso, const DateTimeForms &f);
std::string format_time(const std::string &iso, const DateTimeForms &f);
std::string format_timestamp(const std::string &stored);
// The PC's form (trailing blanks allowed) -> stored form. False when the
// text is no valid value in that form.
bool parse_date(const std::string &text, const DateTimeForms &f, std::string *iso);
bool parse_time(const std::string &text, const DateTimeForms &f, std::string *iso);
bool parse_timestamp(const std::string &text, std::string *stored);
// A constant in a statement: the conversation's form or any of ISO, USA,
// EUR (and for timestamps also the stored form).
bool parse_date_constant(const std::string &text, const DateTimeForms &f, std::string *iso);
bool parse_time_constant(const std::string &text, const DateTimeForms &f, std::string *iso);

// Stored defaults of fields without a value.
extern const char kDefaultDate[], kDefaultTime[], kDefaultTimestamp[];

}  // namespace tarn::host::db

#endif
