// Date, time and timestamp texts of the host and of spreadsheet files.
#include "host_dates.h"

#include <cmath>

#include "conversation_facts.h"

namespace tarn::program {

namespace {

// The years the host's two-digit forms stand for.
constexpr int kFirstTwoDigitYear = 1940;

// Date format codes of TransferOptions.
enum DateCode { kMdy = 1, kDmy, kYmd, kJul, kIsoDate, kUsaDate, kEurDate, kJisDate };
// Numbered from 1 to match TimeFormat. TimePattern has no case for kIsoTime and kEurTime because
// both share its default form.
enum TimeCode { kHms = 1, kIsoTime, kUsaTime, kEurTime, kJisTime };

// A form: Y M D J (day of year) h m s u digits, '@' AM or PM, '*' the
// separator of the options (left out when it is "none"); any other
// character stands for itself.
const char *DatePattern(const TransferOptions &o) {
  switch (o.DateFormat) {
    case kMdy:
      return "MM*DD*YY";
    case kDmy:
      return "DD*MM*YY";
    case kYmd:
      return "YY*MM*DD";
    case kJul:
      return "YY*JJJ";
    case kUsaDate:
      return "MM/DD/YYYY";
    case kEurDate:
      return "DD.MM.YYYY";
    default:  // ISO, JIS, and the host's default forms
      return "YYYY-MM-DD";
  }
}

// Only the kHms form contains '*', so the separator option has no effect on the others.
const char *TimePattern(const TransferOptions &o) {
  switch (o.TimeFormat) {
    case kHms:
      return "hh*mm*ss";
    case kUsaTime:
      return "hh:mm @";
    case kJisTime:
      return "hh:mm:ss";
    default:  // ISO, EUR, and the host's default forms
      return "hh.mm.ss";
  }
}

// The pattern with its '*' replaced by the separator of the code: none for
// 'N', the host's default for 'D'.
std::string Resolve(const char *pattern, char code, char hostDefault) {
  // "hh*mm*ss" becomes "hhmmss" for 'N', and "hh:mm:ss" for 'D' when the host default is ':'.
  const char separator = code == 'D' ? hostDefault : code;
  std::string out;
  for (const char *p = pattern; *p; ++p) {
    if (*p != '*')
      out += *p;
    else if (separator != 'N')
      out += separator;
  }
  return out;
}

// A type that is neither timestamp nor time is treated as a date. The timestamp form is fixed and
// ignores the options.
std::string HostPattern(BYTE hostType, const TransferOptions &o) {
  if (hostType == TF_HOST_TIMESTAMP) return "YYYY-MM-DD-hh.mm.ss.uuuuuu";
  if (hostType == TF_HOST_TIME) return Resolve(TimePattern(o), CodeChar(kTimeSeparatorChars, o.TimeSeparator), ':');
  return Resolve(DatePattern(o), CodeChar(kDateSeparatorChars, o.DateSeparator), '/');
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// The month is tested before DaysInMonth is called, which keeps its table index in range.
bool ValidDate(const DateTimeValue &v) {
  return v.Year >= 1 && v.Year <= 9999 && v.Month >= 1 && v.Month <= 12 && v.Day >= 1 &&
         v.Day <= DaysInMonth(v.Year, v.Month);
}

// Hour 24 passes only as exactly 24:00:00, the end of the day.
bool ValidTime(const DateTimeValue &v) {
  return v.Hour >= 0 && v.Hour <= 24 && v.Minute >= 0 && v.Minute < 60 && v.Second >= 0 && v.Second < 60 &&
         (v.Hour < 24 || (v.Minute == 0 && v.Second == 0 && v.Microsecond == 0));
}

// Within a timestamp hour 24 is refused, although a plain time may have it.
bool Valid(BYTE hostType, const DateTimeValue &v) {
  if (hostType == TF_HOST_TIME) return ValidTime(v);
  if (hostType == TF_HOST_DATE) return ValidDate(v);
  return ValidDate(v) && ValidTime(v) && v.Hour < 24;
}

// Reads `text` by `pattern`; every character of the text must be used.
bool Match(const std::string &pattern, const char *text, size_t n, BYTE hostType, DateTimeValue *value) {
  // Parsing fills a local value, so the caller's value stays untouched when the text is refused.
  DateTimeValue v;
  int yearDigits = 0, dayOfYear = 0;
  bool pm = false, julian = false;
  size_t at = 0;
  for (char p : pattern) {
    // Each pattern character needs a text character, so a text shorter than the pattern fails.
    if (at >= n) return false;
    const char c = text[at++];
    int *part = nullptr;
    switch (p) {
      case 'Y':
        part = &v.Year;
        ++yearDigits;
        break;
      case 'M':
        part = &v.Month;
        break;
      case 'D':
        part = &v.Day;
        break;
      case 'J':
        part = &dayOfYear;
        julian = true;
        break;
      case 'h':
        part = &v.Hour;
        break;
      case 'm':
        part = &v.Minute;
        break;
      case 's':
        part = &v.Second;
        break;
      case 'u':
        part = &v.Microsecond;
        break;
      case '@':
        // '@' is one pattern character but takes two from the text: A or P, already in c, and then
        // M.
        if ((c != 'A' && c != 'P') || at >= n || text[at++] != 'M') return false;
        pm = c == 'P';
        continue;
      default:
        if (c != p) return false;
        continue;
    }
    if (c < '0' || c > '9') return false;
    *part = *part * 10 + (c - '0');
  }
  while (at < n && text[at] == ' ') ++at;
  // Only blanks may follow the matched part.
  if (at != n) return false;
  // 39 becomes 2039 and 40 becomes 1940. This has to come before the day-of-year step, which needs
  // the full year to know the length of February.
  if (yearDigits == 2) v.Year += v.Year < kFirstTwoDigitYear % 100 ? 2000 : 1900;
  if (julian) {
    // Takes off whole months until the rest fits: day 60 leaves 29 after January, which is 29
    // February in 2024 but 1 March in 2023. Day 366 of a common year runs past December and is
    // refused; day 0 fails later in Valid.
    v.Month = 1;
    while (v.Month <= 12 && dayOfYear > DaysInMonth(v.Year, v.Month)) dayOfYear -= DaysInMonth(v.Year, v.Month++);
    v.Day = dayOfYear;
    if (v.Month > 12) return false;
  }
  if (pattern.find('@') != std::string::npos) {
    if (v.Hour < 1 || v.Hour > 12) return false;
    // 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13.
    v.Hour = v.Hour % 12 + (pm ? 12 : 0);
  }
  if (!Valid(hostType, v)) return false;
  *value = v;
  return true;
}

// The pattern with each part's letters replaced by its digits, the last
// letter taking the units; one pass from the right.
std::string Render(const std::string &pattern, const DateTimeValue &v) {
  int dayOfYear = v.Day;
  for (int m = 1; m < v.Month; ++m) dayOfYear += DaysInMonth(v.Year, m);
  const bool usaTime = pattern.find('@') != std::string::npos;
  const int hour12 = v.Hour % 12 == 0 ? 12 : v.Hour % 12;
  int year = v.Year, month = v.Month, day = v.Day, hour = usaTime ? hour12 : v.Hour, minute = v.Minute,
      second = v.Second, microsecond = v.Microsecond;
  std::string out = pattern;
  for (size_t i = out.size(); i-- > 0;) {
    int *part;
    switch (out[i]) {
      case 'Y':
        part = &year;
        break;
      case 'M':
        part = &month;
        break;
      case 'D':
        part = &day;
        break;
      case 'J':
        part = &dayOfYear;
        break;
      case 'h':
        part = &hour;
        break;
      case 'm':
        part = &minute;
        break;
      case 's':
        part = &second;
        break;
      case 'u':
        part = &microsecond;
        break;
      default:
        continue;
    }
    out[i] = static_cast<char>('0' + *part % 10);
    *part /= 10;
  }
  const size_t mark = out.find('@');
  if (mark != std::string::npos) out.replace(mark, 1, v.Hour < 12 ? "AM" : "PM");
  return out;
}

// Days since 1970-01-01 of a civil date, and back.
long DaysFromCivil(int y, int m, int d) {
  // Counts years from March, so a leap day falls at the end of its year. January and February
  // therefore belong to the year before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves the origin to 1970-01-01. That date has
  // era 4, yoe 369 and doy 306, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years; both must use the same offset.
void CivilFromDays(long z, DateTimeValue *v) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  v->Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March as 0, so 10 and 11 are January and February, which then add one to
  // the year.
  v->Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  v->Year = static_cast<int>(yoe + era * 400 + (v->Month <= 2));
}

// Serial 0 of the 1900 date system (1899-12-31) counted from 1970-01-01;
// the serial of 1900-03-01, the first day after the 29 February that
// system counts; the first serial beyond 9999-12-31.
constexpr long kSerialZero = -25568;
constexpr long kFirstMarch1900 = 61;
constexpr long kSerialEnd = 2958466;
constexpr double kMicrosecondsPerDay = 86400e6;
// The last day's time from which a sheet, rounding to the second it shows,
// would show the next day.
constexpr double kLastDayShown = kMicrosecondsPerDay - 500000;

}  // namespace

bool IsTemporalType(BYTE hostType) {
  return hostType == TF_HOST_DATE || hostType == TF_HOST_TIME || hostType == TF_HOST_TIMESTAMP;
}

bool ReadHostTemporal(BYTE hostType, const char *text, size_t n, const TransferOptions &options, DateTimeValue *value) {
  // With a DateFormat of 9 or more this first try reads the ISO form. The two forms tried after it
  // use other separators, so no text can fit more than one.
  if (Match(HostPattern(hostType, options), text, n, hostType, value)) return true;
  // The host's default forms are not known here: those it may have chosen.
  if (hostType == TF_HOST_DATE && options.DateFormat >= 9)
    return Match("MM/DD/YYYY", text, n, hostType, value) || Match("DD.MM.YYYY", text, n, hostType, value);
  return false;
}

std::string HostTemporalText(BYTE hostType, const DateTimeValue &value, const TransferOptions &options) {
  const std::string pattern = HostPattern(hostType, options);
  const bool twoDigits = hostType == TF_HOST_DATE && pattern.find("YYYY") == std::string::npos;
  // Outside this window the text would be read back as another year: 1939 written as 39 returns as
  // 2039.
  if (twoDigits && (value.Year < kFirstTwoDigitYear || value.Year >= kFirstTwoDigitYear + 100)) return std::string();
  return Render(pattern, value);
}

std::string IsoTemporalText(BYTE hostType, const DateTimeValue &value) {
  if (hostType == TF_HOST_DATE) return Render("YYYY-MM-DD", value);
  if (hostType == TF_HOST_TIME) return Render("hh:mm:ss", value);
  return Render("YYYY-MM-DD hh:mm:ss.uuuuuu", value);
}

bool ReadIsoTemporal(BYTE hostType, const char *text, size_t n, DateTimeValue *value) {
  if (hostType == TF_HOST_DATE) return Match("YYYY-MM-DD", text, n, hostType, value);
  if (hostType == TF_HOST_TIME) return Match("hh:mm:ss", text, n, hostType, value);
  // Each form must use up the whole text, so the order of the tries does not change the result. A
  // fraction needs all six digits ("13:45:00.5" is refused), and a date alone means midnight.
  return Match("YYYY-MM-DD hh:mm:ss.uuuuuu", text, n, hostType, value) ||
         Match("YYYY-MM-DDThh:mm:ss.uuuuuu", text, n, hostType, value) ||
         Match("YYYY-MM-DD hh:mm:ss", text, n, hostType, value) ||
         Match("YYYY-MM-DDThh:mm:ss", text, n, hostType, value) || Match("YYYY-MM-DD", text, n, hostType, value);
}

bool SpreadsheetSerial(BYTE hostType, const DateTimeValue &value, double *serial) {
  if (!Valid(hostType, value) || value.Hour == 24) return false;
  long day = 0;
  if (hostType != TF_HOST_TIME) {
    day = DaysFromCivil(value.Year, value.Month, value.Day) - kSerialZero;
    if (day < 1) return false;
    if (day >= kFirstMarch1900 - 1) ++day;  // past the day the system adds
  }
  const double micros = ((value.Hour * 60.0 + value.Minute) * 60.0 + value.Second) * 1e6 + value.Microsecond;
  if (day == kSerialEnd - 1 && micros >= kLastDayShown) return false;
  *serial = static_cast<double>(day) + micros / kMicrosecondsPerDay;
  DateTimeValue back;
  if (!FromSpreadsheetSerial(hostType, *serial, &back)) return false;
  return back.Year == value.Year && back.Month == value.Month && back.Day == value.Day && back.Hour == value.Hour &&
         back.Minute == value.Minute && back.Second == value.Second && back.Microsecond == value.Microsecond;
}

bool FromSpreadsheetSerial(BYTE hostType, double serial, DateTimeValue *value) {
  if (!(serial >= 0 && serial < kSerialEnd)) return false;
  // To the microsecond, or to the coarser decimal unit the serial's own
  // precision allows (tens of microseconds in the year 9999): a value of
  // that unit comes back exactly.
  const double step = (std::nextafter(serial, kSerialEnd) - serial) * kMicrosecondsPerDay;
  long double unit = 1;
  while (unit < step) unit *= 10;
  const long double total = std::round(static_cast<long double>(serial) * kMicrosecondsPerDay / unit) * unit;
  const long day = static_cast<long>(std::floor(total / kMicrosecondsPerDay));
  long long micros = static_cast<long long>(total - static_cast<long double>(day) * kMicrosecondsPerDay);
  DateTimeValue v;
  if (hostType == TF_HOST_TIME) {
    if (day != 0) return false;
  } else {
    if (day == 0 || day == kFirstMarch1900 - 1 || day >= kSerialEnd) return false;
    CivilFromDays(kSerialZero + day - (day >= kFirstMarch1900 ? 1 : 0), &v);
  }
  v.Microsecond = static_cast<int>(micros % 1000000);
  micros /= 1000000;
  v.Second = static_cast<int>(micros % 60);
  v.Minute = static_cast<int>(micros / 60 % 60);
  v.Hour = static_cast<int>(micros / 3600);
  if (!Valid(hostType, v)) return false;
  *value = v;
  return true;
}

}  // namespace tarn::program
