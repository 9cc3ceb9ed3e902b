/*
 * Fills a new database file with sample libraries, files, members and records. build_demo_db
 * prepares and opens the file, then has build() do the work in one transaction; build() creates
 * the objects through the catalogue and writes the records of each filled member through a Writer.
 * Contents come from loop counters, fixed tables and one seeded generator, so the order of the
 * draws is part of the result. Values are given in stored form: numbers unscaled, fixed-length
 * text padded with blanks.
 */
#include "demo_db.h"

#include <sys/stat.h>

#include <cstdio>

#include "catalogue.h"
#include "database_engine.h"
#include "host_error.h"
#include "record_codec.h"

namespace tarn::host::admin {

using namespace db;

namespace {

// Zoned and packed fields take their length from the digits, so callers pass 0 for it: PCK with 15
// digits and a sign needs 8 bytes. For the other types the length given is used.
FieldDef fd(const char *name, HostType type, int length, int digits, int scale, const char *text, bool nullable = false,
            bool varying = false) {
  return field_def(name, type, type == kZoned || type == kPacked ? packed_bytes(digits) : length, digits, scale,
                   nullable, varying, text);
}

// A small deterministic generator (64-bit LCG).
struct Random {
  uint64_t state;
  uint32_t next() {
    // The product wraps modulo 2^64, as unsigned arithmetic does. The result is the top 31 bits,
    // because the low bits of such a generator repeat after short periods.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
  // Gives 0 to n - 1; n must be above zero.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Inserts records into one member with a single prepared statement. Parameter 1 is the member id
// and the fields follow from 2, so row() needs one value per field, in the file's field order;
// nulls are passed as an empty SqlValue.
class Writer {
 public:
  Writer(Db &db, const FileInfo &f, const MemberInfo &m) : insert_(db, sql(f)), member_(m.id) {}
  void row(const std::vector<SqlValue> &values) {
    insert_.bind(1, member_);
    for (size_t i = 0; i < values.size(); ++i) bind_value(insert_.handle(), static_cast<int>(i + 2), values[i]);
    insert_.run();
  }

 private:
  static std::string sql(const FileInfo &f) {
    std::string s = "INSERT INTO " + f.table() + " VALUES(?";
    for (size_t i = 0; i < f.fields.size(); ++i) s += ", ?";
    return s + ")";
  }
  Stmt insert_;
  int64_t member_;
};

std::string pad(std::string s, size_t n) {
  // Lengths count characters; every character here takes one EBCDIC byte.
  size_t chars = 0;
  // Counts the bytes that start a UTF-8 character, skipping continuation bytes (10xxxxxx).
  // "Müller" is 7 bytes but 6 characters, so padding to 12 adds 6 blanks. Text longer than n is
  // not cut.
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  if (chars < n) s.append(n - chars, ' ');
  return s;
}

SqlValue t(const std::string &s) { return SqlValue::text(s); }
// The value is unscaled: 12345 in a field with 2 decimals stands for 123.45.
SqlValue n(int64_t v) { return SqlValue::integer(v); }

std::string date_of(int day) {
  // Days after 2000-01-01, within the years 2000 to 2027.
  static const int kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Each year counts 365 days, so 29 February never appears and d always ends within December. Day
  // 9000 is year 24 with 240 left, which gives 2024-08-29; day 10220 wraps to 2000-01-01.
  int y = 2000 + (day / 365) % 28, d = day % 365, m = 0;
  while (d >= kMonth[m]) d -= kMonth[m++];
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m + 1, d + 1);
  return b;
}

// National characters of code page 437 (all of them in EBCDIC 37 as well).
const char *const kNames[] = {"Müller", "Åke",     "Ångström", "Björk",  "García",  "Françoise", "Nuñez", "Émile",
                              "Smith",  "O'Brien", "Jäger",    "Dvorák", "Lefèvre", "Straße",    "Çelik", "Zoë"};
// The remainders by 16 and 8 in build() repeat the sizes of kNames and kCities, so change them
// together.
const char *const kCities[] = {"Zürich", "Göteborg", "Málaga", "Genève", "Köln", "Boston", "Denver", "Paris"};

// Runs inside the caller's transaction and reports failures by throwing. The customers, orders and
// large file share one sequence of draws, so adding or removing a draw changes what is built after
// it.
void build(Db &db, long big_records) {
  Catalogue c(db);
  c.create_library("QGPL", "General purpose library", ListPortion::kSystem);
  c.create_library("DEMO", "Demonstration data", ListPortion::kUser);
  c.create_library("SALES", "Sales and customers", ListPortion::kUser);
  c.create_library("ARCHIVE", "Old data, not in the library list", ListPortion::kNone);
  Random rnd{20240301};

  // Every host type.
  const FileInfo types = c.create_file(
      "DEMO", "TYPES", false, "One field of every host type", "*CHANGE",
      {fd("CHR", kChar, 12, 0, 0, "Character"), fd("VCHR", kChar, 20, 0, 0, "Varying character", true, true),
       fd("HEXF", kHex, 4, 0, 0, "Hexadecimal"), fd("BIN2", kBinary, 2, 4, 0, "Binary 2 bytes"),
       fd("BIN4", kBinary, 4, 9, 2, "Binary 4 bytes, 2 decimals"), fd("ZON", kZoned, 0, 7, 2, "Zoned 7,2"),
       fd("PCK", kPacked, 0, 15, 5, "Packed 15,5", true), fd("BIG", kPacked, 0, 31, 4, "Packed 31,4"),
       fd("DAT", kDate, 10, 0, 0, "Date", true), fd("TIM", kTime, 8, 0, 0, "Time"),
       fd("TMS", kTimestamp, 26, 0, 0, "Timestamp")});
  {
    Writer w(db, types, c.create_member(types, "TYPES", "Sample values"));
    for (int i = 0; i < 24; ++i) {
      // Records 3, 8, 13, 18 and 23 have null in the three nullable fields; records 1, 4, 7 and so
      // on have negative numbers.
      const bool nulls = i % 5 == 3;
      const int sign = i % 3 == 1 ? -1 : 1;
      // Holds a zero byte, so the string below is built with an explicit length of 4. Record 1
      // gives 01 FE 00 41.
      char hex[4] = {static_cast<char>(i), static_cast<char>(0xFF - i), 0, static_cast<char>(0x40 + i)};
      char tim[16], tms[40], big[48];
      std::snprintf(tim, sizeof tim, "%02d:%02d:%02d", i % 24, (i * 7) % 60, (i * 13) % 60);
      std::snprintf(tms, sizeof tms, "%s %02d:%02d:%02d.%06d", date_of(i * 53).c_str(), i % 24, i % 60, (i * 17) % 60,
                    i * 41257 % 1000000);
      // One digit, 24 fixed digits and 4 decimals make 29 digits, within the field's 31 but too
      // many for 64 bits, which is why BIG is passed as text.
      std::snprintf(big, sizeof big, "%s%d123456789012345678901234%04d", sign < 0 ? "-" : "", 1 + i % 9, i * 37);
      // The remainder keeps BIN2 within four digits: record 10 gives 11110 % 10000 = 1110, stored
      // as -1110. PCK has 5 decimals, so record 1 stands for -12345678.90124.
      w.row({t(pad(kNames[i % 16], 12)), nulls ? SqlValue() : t(kCities[i % 8]), SqlValue::blob(std::string(hex, 4)),
             n(sign * (i * 1111 % 10000)), n(sign * (i * 987654 + 5)), n(sign * (i * 12345 % 10000000)),
             nulls ? SqlValue() : n(sign * (static_cast<int64_t>(i) * 1234567890123LL + 1)), t(big),
             nulls ? SqlValue() : t(date_of(i * 97)), t(tim), t(tms)});
    }
  }

  // Customers and their orders; the orders file has a member per year.
  const FileInfo cust = c.create_file(
      "SALES", "CUSTOMER", false, "Customer master", "*CHANGE",
      {fd("CUSTNO", kZoned, 0, 6, 0, "Customer number"), fd("NAME", kChar, 30, 0, 0, "Name"),
       fd("CITY", kChar, 20, 0, 0, "City", true, true), fd("COUNTRY", kChar, 2, 0, 0, "Country"),
       fd("BALANCE", kPacked, 0, 11, 2, "Balance"), fd("SINCE", kDate, 10, 0, 0, "Customer since", true)});
  {
    Writer w(db, cust, c.create_member(cust, "CUSTOMER", "All customers"));
    static const char *const kCountries[] = {"CH", "DK", "ES", "CH", "DE", "US", "US", "FR"};
    for (int i = 1; i <= 60; ++i) {
      // Drawn even when CITY will be null, because the country needs it as well.
      const int city = rnd.below(8);
      // Values in a braced list are evaluated from left to right, so the balance is drawn before
      // the date. Balances run from -4000.00 to 15999.99.
      w.row({n(1000 + i), t(pad(std::string(kNames[i % 16]) + " " + std::to_string(i), 30)),
             i % 11 == 0 ? SqlValue() : t(kCities[city]), t(kCountries[city]), n((rnd.below(2000000) - 400000)),
             i % 7 == 0 ? SqlValue() : t(date_of(rnd.below(9000)))});
    }
  }
  const FileInfo orders =
      c.create_file("SALES", "ORDERS", false, "Orders by year", "*CHANGE",
                    {fd("ORDNO", kPacked, 0, 7, 0, "Order number"), fd("CUSTNO", kZoned, 0, 6, 0, "Customer number"),
                     fd("ORDDATE", kDate, 10, 0, 0, "Order date"), fd("AMOUNT", kPacked, 0, 9, 2, "Amount"),
                     fd("QTY", kBinary, 4, 9, 0, "Quantity")});
  // Runs on across the members: 1 to 120 for 2022, 121 to 240 for 2023, 241 to 360 for 2024.
  int ordno = 1;
  for (int year : {2022, 2023, 2024}) {
    Writer w(db, orders, c.create_member(orders, "Y" + std::to_string(year), "Orders of " + std::to_string(year)));
    for (int i = 0; i < 120; ++i) {
      char date[40];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, 1 + rnd.below(12), 1 + rnd.below(28));
      // Customer numbers go up to 1065 while the customers end at 1060, so an order may have no
      // matching customer. Each 17th amount, from the first, is negative: at most 499999 - 600000,
      // or -1000.01.
      w.row({n(ordno++), n(1001 + rnd.below(65)), t(date), n(rnd.below(500000) - (i % 17 == 0 ? 600000 : 0)),
             n(1 + rnd.below(50))});
    }
  }
  c.create_member(orders, "EMPTY", "No orders yet");
  // A file that has no member yet: an upload creates its first.
  c.create_file("SALES", "PRICES", false, "Price list, no members yet", "*CHANGE",
                {fd("PARTNO", kChar, 8, 0, 0, "Part number"), fd("DESCR", kChar, 40, 0, 0, "Description"),
                 fd("PRICE", kPacked, 0, 9, 2, "Price")});

  // A source file with two members.
  const FileInfo src = c.create_file("QGPL", "QCLSRC", true, "CL sources", "*CHANGE", source_fields(92));
  const char *const kLines[] = {"PGM", "DCL VAR(&LIB) TYPE(*CHAR) LEN(10) VALUE('DEMO')", "ADDLIBLE LIB(&LIB)",
                                "MONMSG MSGID(CPF2103)", "ENDPGM"};
  for (const char *member : {"STARTUP", "NIGHTLY"}) {
    Writer w(db, src, c.create_member(src, member, std::string("CL program ") + member));
    int seq = 0;
    // Sequence numbers restart in each member and go from 100 to 500.
    for (const char *line : kLines) w.row({n(++seq * 100), n(240301), t(pad(line, 80))});
  }

  // The large file for benchmarks.
  const FileInfo big = c.create_file("DEMO", "BIG", false, "Large file for benchmarks", "*CHANGE",
                                     {fd("ID", kPacked, 0, 9, 0, "Record number"), fd("NAME", kChar, 30, 0, 0, "Name"),
                                      fd("AMOUNT", kPacked, 0, 11, 2, "Amount"), fd("CODE", kChar, 4, 0, 0, "Code"),
                                      fd("DAY", kDate, 10, 0, 0, "Day"), fd("COUNT", kBinary, 4, 9, 0, "Count")});
  Writer w(db, big, c.create_member(big, "BIG", std::to_string(big_records) + " records"));
  static const char *const kCodes[] = {"A   ", "B   ", "C1  ", "XYZ "};
  std::vector<std::string> names;
  for (int i = 0; i < 64; ++i) names.push_back(pad(std::string(kNames[i % 16]) + " " + kCities[i % 8], 30));
  for (long i = 1; i <= big_records; ++i) {
    // One draw serves the whole record, each field using its own part of it. r = 1000000 gives the
    // first name, amount -10000.00, code C1, day 2500 (2006-11-07) and count 15.
    const uint32_t r = rnd.next();
    w.row({n(i), t(names[r % 64]), n(static_cast<int64_t>(r % 10000000) - 2000000), t(kCodes[(r >> 8) % 4]),
           t(date_of(static_cast<int>((r >> 4) % 10000))), n(static_cast<int64_t>(r >> 16))});
  }
}

}  // namespace

bool build_demo_db(const std::string &path, long big_records, std::string *error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    *error = path + " already exists";
    return false;
  }
  if (!prepare_database(path, true, error)) return false;
  Db db;
  if (!db.open(path, false, error)) return false;
  try {
    // SQLite does not change synchronous inside a transaction, so it is set before BEGIN and again
    // after COMMIT. A single transaction spares a commit for each record.
    db.exec("PRAGMA synchronous=OFF; BEGIN");
    build(db, big_records);
    db.exec("COMMIT; PRAGMA synchronous=FULL");
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace tarn::host::admin
