/*
 * Converts dates, times and timestamps between one stored text form (yyyy-mm-dd, hh:mm:ss, or both
 * joined by a blank with six fraction digits) and the forms a DateTimeForms selects. Reading takes
 * two steps: match checks the text against a pattern and gathers its bare digits, then finish_date
 * or finish_time checks the ranges and builds the stored text. Writing cuts the stored text at
 * fixed positions without checking its values again. Parsers return false on bad input and leave
 * the result untouched; formatters answer blanks for a stored value that is too short.
 */
#include "datetime_forms.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace tarn::host::db {

// The lowest date valid_date accepts, and midnight; the timestamp has the layout parse_timestamp
// writes.
const char kDefaultDate[] = "0001-01-01";
const char kDefaultTime[] = "00:00:00";
const char kDefaultTimestamp[] = "0001-01-01 00:00:00.000000";

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, since it indexes the table.
int month_days(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : d[m - 1];
}
bool valid_date(int y, int m, int d) {
  // The month is tested before month_days is called, so the table is never indexed outside its
  // twelve entries.
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= month_days(y, m);
}

// Two-digit years of the host's window.
int full_year(int yy) {
  // Integer division drops the last two digits of the window's first year. If that year were 1940,
  // century would be 1900: 40 gives 1940, and 39, being below 40, gives 2039.
  const int century = kFirstTwoDigitYear / 100 * 100;
  return yy < kFirstTwoDigitYear % 100 ? century + 100 + yy : century + yy;
}

std::string trim_right(const std::string &s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Reads the text against a pattern: 'd' a digit, 's' the separator (or
// nothing when sep is 0), any other character itself. Digits go to out.
bool match(const std::string &text, const char *pattern, char sep, std::string *digits) {
  size_t i = 0;
  digits->clear();
  for (const char *p = pattern; *p; ++p) {
    if (*p == 's') {
      // Without a separator the pattern position takes up no text, so one pattern reads both
      // "12/31/99" and "123199".
      if (sep == 0) continue;
      if (i >= text.size() || text[i] != sep) return false;
      ++i;
    } else if (*p == 'd') {
      if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      *digits += text[i++];
    } else {
      if (i >= text.size() || text[i] != *p) return false;
      ++i;
    }
  }
  // Text left over after the pattern is a mismatch, so a longer value is not cut short silently.
  return i == text.size();
}

int num(const std::string &s, size_t at, size_t n) {
  // Digits alone, as matched and as stored, are read here; anything else as atoi reads it.
  if (at <= s.size() && n <= 9 && s.size() - at >= n && n > 0) {
    // At most nine digits get here, so v stays within a 32-bit int.
    int v = 0;
    size_t i = at;
    for (; i < at + n && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
    if (i == at + n) return v;
  }
  // The buffer is zeroed and at most 31 characters are copied, so atoi finds a terminator.
  char b[32] = {};
  s.copy(b, std::min(n, sizeof b - 1), at);  // throws past the end, as substr does
  return std::atoi(b);
}

// Writes v in n decimal digits (v from 0 to 10^n - 1, as the callers' digit
// matches give) at out.
void put_digits(int v, int n, char *out) {
  // Fills from the right, which gives leading zeros: 7 in two digits becomes "07". No terminator
  // is written, so callers pass the length themselves.
  for (int i = n - 1; i >= 0; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
}

// y from 0 to 9999, m and d of a valid date.
std::string iso_date(int y, int m, int d) {
  char b[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
  put_digits(y, 4, b);
  put_digits(m, 2, b + 5);
  put_digits(d, 2, b + 8);
  return std::string(b, sizeof b);
}

bool finish_date(int y, int m, int d, std::string *iso) {
  if (!valid_date(y, m, d)) return false;
  *iso = iso_date(y, m, d);
  return true;
}

bool parse_date_as(const std::string &t, DateFormat fmt, char sep, std::string *iso) {
  // g holds the digits without separators, so the offsets below are the same whether or not the
  // text had any: "12/31/99" gives "123199", with the year at 4.
  std::string g;
  switch (fmt) {
    case DateFormat::kMdy:
      return match(t, "ddsddsdd", sep, &g) && finish_date(full_year(num(g, 4, 2)), num(g, 0, 2), num(g, 2, 2), iso);
    case DateFormat::kDmy:
      return match(t, "ddsddsdd", sep, &g) && finish_date(full_year(num(g, 4, 2)), num(g, 2, 2), num(g, 0, 2), iso);
    case DateFormat::kYmd:
      return match(t, "ddsddsdd", sep, &g) && finish_date(full_year(num(g, 0, 2)), num(g, 2, 2), num(g, 4, 2), iso);
    case DateFormat::kJul: {
      if (!match(t, "ddsddd", sep, &g)) return false;
      const int y = full_year(num(g, 0, 2));
      int day = num(g, 2, 3);
      // This bound also ends the loop below by December, before the month could pass 12.
      if (day < 1 || day > (leap(y) ? 366 : 365)) return false;
      // Takes whole months off the day of the year. Day 60 of a leap year less January's 31 leaves
      // 29, which fits February: 29 February. In other years it is 1 March.
      int m = 1;
      while (day > month_days(y, m)) day -= month_days(y, m++);
      return finish_date(y, m, day, iso);
    }
    case DateFormat::kIso:
    case DateFormat::kJis:
      return match(t, "dddd-dd-dd", 0, &g) && finish_date(num(g, 0, 4), num(g, 4, 2), num(g, 6, 2), iso);
    case DateFormat::kUsa:
      return match(t, "dd/dd/dddd", 0, &g) && finish_date(num(g, 4, 4), num(g, 0, 2), num(g, 2, 2), iso);
    case DateFormat::kEur:
      return match(t, "dd.dd.dddd", 0, &g) && finish_date(num(g, 4, 4), num(g, 2, 2), num(g, 0, 2), iso);
  }
  return false;
}

bool finish_time(int h, int m, int s, std::string *iso) {
  // Hour 24 is valid as 24:00:00 alone, the end of the day.
  if (h < 0 || h > 24 || m > 59 || s > 59 || (h == 24 && (m || s))) return false;
  char b[8] = {0, 0, ':', 0, 0, ':', 0, 0};
  put_digits(h, 2, b);
  put_digits(m, 2, b + 3);
  put_digits(s, 2, b + 6);
  iso->assign(b, sizeof b);
  return true;
}

bool parse_time_as(const std::string &t, TimeFormat fmt, char sep, std::string *iso) {
  std::string g;
  switch (fmt) {
    case TimeFormat::kHms:
      return match(t, "ddsddsdd", sep, &g) && finish_time(num(g, 0, 2), num(g, 2, 2), num(g, 4, 2), iso);
    case TimeFormat::kIso:
    case TimeFormat::kEur:
      return match(t, "dd.dd.dd", 0, &g) && finish_time(num(g, 0, 2), num(g, 2, 2), num(g, 4, 2), iso);
    case TimeFormat::kJis:
      return match(t, "dd:dd:dd", 0, &g) && finish_time(num(g, 0, 2), num(g, 2, 2), num(g, 4, 2), iso);
    case TimeFormat::kUsa: {
      // The hour needs two digits and the half of the day capitals: "09:05 AM" matches, "9:05 am"
      // does not.
      const bool am = match(t, "dd:dd AM", 0, &g);
      if (!am && !match(t, "dd:dd PM", 0, &g)) return false;
      int h = num(g, 0, 2);
      if (h < 1 || h > 12) return false;
      // 12 AM is hour 0 and 12 PM stays 12; other PM hours gain 12, so 01 PM is 13. This form has
      // no seconds, so they are stored as 00.
      if (am && h == 12) h = 0;
      if (!am && h != 12) h += 12;
      return finish_time(h, num(g, 2, 2), 0, iso);
    }
  }
  return false;
}

}  // namespace

// Must agree with the widths format_date produces: two-digit years give 5 to 8 characters
// depending on form and separator, four-digit years give 10.
int date_length(const DateTimeForms &f) {
  switch (f.date) {
    case DateFormat::kJul:
      return f.date_sep ? 6 : 5;
    case DateFormat::kMdy:
    case DateFormat::kDmy:
    case DateFormat::kYmd:
      return f.date_sep ? 8 : 6;
    default:
      return 10;
  }
}

int time_length(const DateTimeForms &f) { return f.time == TimeFormat::kHms && !f.time_sep ? 6 : 8; }

bool date_fits_form(const std::string &iso, const DateTimeForms &f) {
  if (f.date != DateFormat::kMdy && f.date != DateFormat::kDmy && f.date != DateFormat::kYmd &&
      f.date != DateFormat::kJul)
    return true;
  // Two-digit years can be read back only within the window full_year maps to; outside it the
  // century would change.
  const int year = num(iso, 0, 4);
  return year >= kFirstTwoDigitYear && year <= kLastTwoDigitYear;
}

const char *date_format_name(DateFormat f) {
  switch (f) {
    case DateFormat::kMdy:
      return "MDY";
    case DateFormat::kDmy:
      return "DMY";
    case DateFormat::kYmd:
      return "YMD";
    case DateFormat::kJul:
      return "JUL";
    case DateFormat::kIso:
      return "ISO";
    case DateFormat::kUsa:
      return "USA";
    case DateFormat::kEur:
      return "EUR";
    case DateFormat::kJis:
      return "JIS";
  }
  return "?";
}

std::string format_date(const std::string &iso, const DateTimeForms &f) {
  // Blanks of the form's own width keep the length that date_length promises.
  if (iso.size() < 10) return std::string(date_length(f), ' ');
  if (f.date == DateFormat::kIso || f.date == DateFormat::kJis) return iso.substr(0, 10);  // as stored
  // yy drops the century unchecked; date_fits_form tells whether the year can be recovered.
  const std::string y = iso.substr(0, 4), yy = iso.substr(2, 2), m = iso.substr(5, 2), d = iso.substr(8, 2);
  const std::string s = f.date_sep ? std::string(1, f.date_sep) : std::string();
  switch (f.date) {
    case DateFormat::kMdy:
      return m + s + d + s + yy;
    case DateFormat::kDmy:
      return d + s + m + s + yy;
    case DateFormat::kYmd:
      return yy + s + m + s + d;
    case DateFormat::kJul: {
      const int yi = num(iso, 0, 4), mi = num(iso, 5, 2);
      int day = num(iso, 8, 2);
      // Adds the days of the months before this one: 2024-03-01 gives 1 + 31 + 29 = 61, written
      // "061". The limit on k keeps month_days inside its table even if the stored month is above
      // 12.
      for (int k = 1; k < mi && k <= 12; ++k) day += month_days(yi, k);
      char b[8];
      std::snprintf(b, sizeof b, "%03d", day);
      return yy + s + b;
    }
    case DateFormat::kUsa:
      return m + "/" + d + "/" + y;
    case DateFormat::kEur:
      return d + "." + m + "." + y;
    default:
      return iso.substr(0, 10);
  }
}

std::string format_time(const std::string &iso, const DateTimeForms &f) {
  if (iso.size() < 8) return std::string(time_length(f), ' ');
  const std::string h = iso.substr(0, 2), m = iso.substr(3, 2), s = iso.substr(6, 2);
  switch (f.time) {
    case TimeFormat::kHms: {
      const std::string p = f.time_sep ? std::string(1, f.time_sep) : std::string();
      return h + p + m + p + s;
    }
    case TimeFormat::kIso:
    case TimeFormat::kEur:
      return h + "." + m + "." + s;
    case TimeFormat::kJis:
      return h + ":" + m + ":" + s;
    case TimeFormat::kUsa: {
      int hi = num(iso, 0, 2);
      // Hour 24 counts as AM and, like hour 0, is shown as 12, so both ends of the day print as
      // "12:00 AM". Hour 13 prints as 01 PM.
      const char *half = hi >= 12 && hi < 24 ? "PM" : "AM";
      hi %= 12;
      if (hi == 0) hi = 12;
      char b[48];
      std::snprintf(b, sizeof b, "%02d:%s %s", hi, m.c_str(), half);
      return b;
    }
  }
  return iso;
}

std::string format_timestamp(const std::string &stored) {
  if (stored.size() < 19) return std::string(kTimestampLength, ' ');
  // The fraction starts after the point at position 19. It is padded or cut to six digits, so "5"
  // becomes "500000".
  std::string frac = stored.size() > 20 ? stored.substr(20) : std::string();
  frac.resize(6, '0');
  return stored.substr(0, 10) + "-" + stored.substr(11, 2) + "." + stored.substr(14, 2) + "." + stored.substr(17, 2) +
         "." + frac;
}

bool parse_date(const std::string &text, const DateTimeForms &f, std::string *iso) {
  // Trailing blanks are dropped before matching; leading blanks make the match fail.
  return parse_date_as(trim_right(text), f.date, f.date_sep, iso);
}

bool parse_time(const std::string &text, const DateTimeForms &f, std::string *iso) {
  return parse_time_as(trim_right(text), f.time, f.time_sep, iso);
}

bool parse_timestamp(const std::string &text, std::string *stored) {
  const std::string t = trim_right(text);
  std::string g;
  // Both separator styles yield the same digits, and each match clears g first, so a failed try
  // leaves nothing behind.
  if (!match(t, "dddd-dd-dd-dd.dd.dd.dddddd", 0, &g) && !match(t, "dddd-dd-dd dd:dd:dd.dddddd", 0, &g)) {
    if (!match(t, "dddd-dd-dd-dd.dd.dd", 0, &g) && !match(t, "dddd-dd-dd dd:dd:dd", 0, &g)) return false;
    // Brings g to the 20 digits the cuts below rely on: "2024-05-06-07.08.09" is stored as
    // "2024-05-06 07:08:09.000000".
    g += "000000";
  }
  // Both parts are built in locals, so a valid date with a bad time does not change *stored.
  std::string date, time;
  if (!finish_date(num(g, 0, 4), num(g, 4, 2), num(g, 6, 2), &date)) return false;
  if (!finish_time(num(g, 8, 2), num(g, 10, 2), num(g, 12, 2), &time)) return false;
  *stored = date + " " + time + "." + g.substr(14, 6);
  return true;
}

bool parse_date_constant(const std::string &text, const DateTimeForms &f, std::string *iso) {
  // The session's form is tried first, then the fixed ones, which differ in their separators and
  // so cannot be confused with each other. JIS dates need no try of their own because their
  // pattern is the ISO one.
  return parse_date(text, f, iso) || parse_date_as(text, DateFormat::kIso, 0, iso) ||
         parse_date_as(text, DateFormat::kUsa, 0, iso) || parse_date_as(text, DateFormat::kEur, 0, iso);
}

bool parse_time_constant(const std::string &text, const DateTimeForms &f, std::string *iso) {
  // The EUR form is covered by ISO, which has the same pattern. As with dates, a failed try leaves
  // *iso alone, so the next one starts clean.
  return parse_time(text, f, iso) || parse_time_as(text, TimeFormat::kIso, 0, iso) ||
         parse_time_as(text, TimeFormat::kJis, 0, iso) || parse_time_as(text, TimeFormat::kUsa, 0, iso);
}

}  // namespace tarn::host::db
