// SELECT, EXTRACT and OPTIONS through a session, checked on the reply bytes.
#include "host_fixture.h"

#include <algorithm>

namespace tarn::host::db::test {
namespace {

// Fixture for the statement tests. SetUp fills the database with the same small customer and order
// files before each test, so the record numbers and byte counts expected below rest on exactly
// these rows. Tests send statement text through a session and compare the decoded reply, or its
// raw bytes. A changed row here shifts expectations in many tests at once.
class Statements : public HostDb {
 protected:
  void SetUp() override {
    HostDb::SetUp();
    Catalogue c = catalogue();
    c.create_library("SALES", "Sales data", ListPortion::kUser);
    c.create_library("QGPL", "General purpose", ListPortion::kSystem);
    // The numbers after the type are length in bytes, digits and scale: BAL holds 9 digits, which
    // with the sign half-byte fill 5 packed bytes. The flags that follow make a field null-capable
    // and then varying, so CITY is both and SINCE only null-capable.
    cust_ =
        c.create_file("SALES", "CUST", false, "Customers", "*CHANGE",
                      {field("CUSTNO", kZoned, 5, 5, 0), field("NAME", kChar, 20),
                       field("CITY", kChar, 15, 0, 0, true, true), field("BAL", kPacked, 5, 9, 2),
                       field("SINCE", kDate, 10, 0, 0, true), field("FLAGS", kHex, 2), field("QTY", kBinary, 2, 4, 0)});
    const MemberInfo m = c.create_member(cust_, "CUST", "All customers");
    // OLD is created after CUST and stays empty here, so *FIRST resolves to CUST and a test can
    // tell the two members apart by their record counts.
    c.create_member(cust_, "OLD", "Old customers");
    // Character fields are stored at their full length.
    auto name = [](std::string n) {
      n.resize(20, ' ');
      return n;
    };
    // Packed values are given without their decimal point: with a scale of 2, 15000 is 150.00. The
    // comparisons in the WHERE tests depend on that.
    insert(db_, cust_, m,
           {num(1), txt(name("Miller")), txt("Boston"), num(15000), txt("2020-03-01"),
            SqlValue::blob(std::string("\0\1", 2)), num(3)});
    // The one record with a NULL city, a negative balance (-25.50) and a negative QTY. The name is
    // stored as UTF-8, where the second letter takes two bytes, while statement text carries it as
    // the single byte 0xFC.
    insert(db_, cust_, m,
           {num(2), txt(name("M\xC3\xBCller")), null(), num(-2550), txt("2019-12-31"),
            SqlValue::blob(std::string("\0\2", 2)), num(-1)});
    insert(
        db_, cust_, m,
        {num(3), txt(name("adams")), txt("Denver"), num(99), null(), SqlValue::blob(std::string("\0\1", 2)), num(10)});
    insert(db_, cust_, m,
           {num(4), txt(name("Zeta")), txt("Austin"), num(30000), txt("2021-07-04"),
            SqlValue::blob(std::string("\1\0", 2)), num(0)});
    orders_ = c.create_file(
        "SALES", "ORDERS", false, "Orders", "*CHANGE",
        {field("ORDNO", kZoned, 3, 3, 0), field("CUSTNO", kZoned, 5, 5, 0), field("AMT", kPacked, 4, 7, 2)});
    const MemberInfo om = c.create_member(orders_, "ORDERS", "");
    insert(db_, orders_, om, {num(10), num(1), num(1000)});
    insert(db_, orders_, om, {num(11), num(3), num(250)});
    // Customer 9 does not exist. This order is what separates an *INNER join, which drops it, from
    // a plain join, which keeps it.
    insert(db_, orders_, om, {num(12), num(9), num(5)});
  }

  // CUSTNO of every record of "SELECT CUSTNO FROM ... <clauses>".
  std::vector<int64_t> custnos(const std::string &clauses) {
    Session &s = session();
    const Reply r = select(s, "SELECT CUSTNO FROM SALES/CUST " + clauses);
    std::vector<int64_t> out;
    // A record of this reply is 6 bytes: five zoned digits of CUSTNO and one null map byte. Four
    // records thus give 24 bytes, and an empty reply gives an empty list.
    for (size_t i = 0; i + 6 <= r.data.size(); i += 6) out.push_back(zoned_value(&r.data[i], 5));
    return out;
  }

  FileInfo cust_, orders_;
};

TEST_F(Statements, SelectReplyBytesWithAndWithoutNullMap) {
  Catalogue c = catalogue();
  const FileInfo f =
      c.create_file("SALES", "SMALL", false, "", "*CHANGE",
                    {field("CODE", kChar, 3), field("AMT", kPacked, 3, 5, 2), field("N", kBinary, 2, 4, 0)});
  insert(db_, f, c.create_member(f, "SMALL", ""), {txt("AB "), num(-150), num(7)});
  // Each field description opens with a two-byte length that counts itself: 0x0B is 11 for CODE,
  // whose name has four letters, 0x0A is 10 for AMT and 0x08 is 8 for N. For AMT the scale 2, the
  // length 3 and the 5 digits follow the type byte, then the length of the name and the name in
  // EBCDIC.
  const Bytes head{0x01, 0x00, 0x03, 0x00, 0x0B, 0x02, 0x00, 0x03, 0x00, 0x04, 0xC3, 0xD6, 0xC4, 0xC5,  // CODE char 3
                   0x00, 0x0A, 0x04, 0x02, 0x03, 0x05, 0x03, 0xC1, 0xD4, 0xE3,  // AMT packed 5,2
                   0x00, 0x08, 0x01, 0x00, 0x02, 0x04, 0x01, 0xD5};             // N binary 2
  struct Case {
    uint16_t level;
    Bytes runs;
  };
  // 0x08 announces eight bytes as they stand: "AB " in EBCDIC, -1.50 as packed 00 15 0D with D for
  // minus, and 7 as 00 07. 0xC3 0xF0 then repeats F0 three times, one for each field that is not
  // null. The session at level 0x1413 gets the same data without the null map.
  const Case cases[] = {
      {0x1414, {0x08, 0xC1, 0xC2, 0x40, 0x00, 0x15, 0x0D, 0x00, 0x07, 0xC3, 0xF0}},  // null map F0 F0 F0
      {0x1413, {0x08, 0xC1, 0xC2, 0x40, 0x00, 0x15, 0x0D, 0x00, 0x07}},
  };
  for (const Case &k : cases) {
    const auto messages = run(session(k.level), "select * from sales/small");
    ASSERT_EQ(messages.size(), 1u);
    Bytes expected{0, 0, 0x14, 0x08};
    expected.insert(expected.end(), head.begin(), head.end());
    expected.insert(expected.end(), k.runs.begin(), k.runs.end());
    // The message length covers its own four-byte header: 4 + 32 + 11 is 47 with the null map and
    // 4 + 32 + 9 is 45 without. One byte is enough to set because both stay below 256.
    expected[1] = static_cast<uint8_t>(expected.size());
    EXPECT_EQ(messages[0], expected) << std::hex << k.level;
  }
}

TEST_F(Statements, NullMapVaryingFieldsAndDefaults) {
  const Reply r = select(session(), "SELECT CITY, SINCE FROM SALES/CUST WHERE CUSTNO = 2");
  ASSERT_EQ(r.fields.size(), 2u);
  EXPECT_EQ(r.fields[0].type, kChar);
  EXPECT_EQ(r.fields[0].flags, kFlagVarying | kFlagNullCapable);
  // For a character field byte3 and byte4 together form one 16-bit length, high byte first. For a
  // packed field they are separate, the scale and the length.
  EXPECT_EQ(r.fields[0].byte3 << 8 | r.fields[0].byte4, 17);  // 15 + the length prefix
  EXPECT_EQ(r.fields[1].type, kDate);
  EXPECT_EQ(r.fields[1].byte4, 10);
  // NULL city: length 0 and blanks; the date holds its value; null map F1 F0.
  Bytes expected{0x00, 0x00};
  expected.insert(expected.end(), 15, 0x40);
  const Bytes date = ebcdic("2019-12-31");
  expected.insert(expected.end(), date.begin(), date.end());
  expected.push_back(0xF1);
  expected.push_back(0xF0);
  EXPECT_EQ(r.data, expected);
}

TEST_F(Statements, WhereAndOrderBy) {
  struct Case {
    const char *clauses;
    std::vector<int64_t> expected;
  };
  // Lists are compared in order, so cases without ORDER BY also expect the records as they were
  // inserted. Several values sit on a boundary: BAL * 2 is exactly 300 for customer 1, which fails
  // > 300, and -25.50 passes <= but not <. From 2019-12-31 to 2020-03-01 are 31 + 29 + 1 = 61
  // days, across a leap day. Nulls sort as the highest value, so the NULL city comes first under
  // DESC.
  const Case cases[] = {
      {"", {1, 2, 3, 4}},
      {"WHERE BAL > 100", {1, 4}},
      {"WHERE BAL > 99.99 AND BAL < 300.00", {1}},
      {"WHERE BAL < -25.5", {}},
      {"WHERE BAL <= -25.5", {2}},
      {"WHERE NAME = 'Miller'", {1}},  // padded comparison
      {"WHERE NAME LIKE 'M%'", {1, 2}},
      {"WHERE NAME LIKE 'M_ller%'", {1, 2}},
      {"WHERE NAME LIKE 'm%'", {}},
      {"WHERE CITY IS NULL", {2}},
      {"WHERE CITY ISNOT NULL", {1, 3, 4}},
      {"WHERE CITY IS NOT NULL AND NOT (CUSTNO = 1)", {3, 4}},
      {"WHERE CUSTNO BETWEEN 2 AND 3", {2, 3}},
      {"WHERE CUSTNO NOT BETWEEN 2 AND 3", {1, 4}},
      {"WHERE CUSTNO IN (1, 4, 7)", {1, 4}},
      {"WHERE CUSTNO = 1 OR CITY = 'Denver'", {1, 3}},
      {"WHERE SUBSTR(NAME 1 3) = 'M\xFCl'", {2}},
      {"WHERE SUBSTR(NAME, 2, 2) = 'il'", {1}},
      {"WHERE FLAGS = X'0001'", {1, 3}},
      {"WHERE BAL * 2 > 300", {4}},
      {"WHERE (BAL + 1) / 2 > 75", {1, 4}},
      {"WHERE -QTY > 0", {2}},
      {"WHERE SINCE > '2020-01-01'", {1, 4}},
      {"WHERE SINCE = '03/01/2020'", {1}},
      {"WHERE YEAR(SINCE) = 2019 OR MONTH(SINCE) = 7", {2, 4}},
      {"WHERE DAYS(SINCE) - DAYS('2019-12-31') = 61", {1}},
      {"WHERE VALUE(CITY, 'none') = 'none'", {2}},
      {"WHERE DIGITS(CUSTNO) = '00003'", {3}},
      {"WHERE CHAR(SINCE USA) = '07/04/2021'", {4}},
      {"ORDER BY BAL DESC", {4, 1, 3, 2}},
      {"ORDER BY BAL ABS", {3, 2, 1, 4}},
      {"ORDER BY BAL DESC ABS", {4, 1, 2, 3}},
      {"ORDER BY NAME", {3, 1, 2, 4}},   // EBCDIC: lower case first
      {"ORDER BY SINCE", {2, 1, 4, 3}},  // nulls last
      {"ORDER BY CITY DESC, CUSTNO", {2, 3, 1, 4}},
  };
  for (const Case &c : cases) EXPECT_EQ(custnos(c.clauses), c.expected) << c.clauses;
}

TEST_F(Statements, ExpressionResultsGetHostTypes) {
  const Reply r = select(session(),
                         "SELECT SUBSTR(NAME 2 5), DIGITS(CUSTNO), CHAR(SINCE USA), BAL * 2, CURRENT(DATE) FROM "
                         "SALES/CUST WHERE CUSTNO = 1");
  ASSERT_EQ(r.fields.size(), 5u);
  struct Want {
    uint8_t type, byte3, byte4, digits;
  };
  // SUBSTR takes its length from its last argument, here 5, and DIGITS from the digits of CUSTNO.
  // BAL * 2 grows from 9 to 10 digits and keeps its scale of 2; ten digits and a sign need 6
  // packed bytes. CURRENT(DATE) is compared by description alone, since its value changes from day
  // to day.
  const Want want[] = {{kChar, 0, 5, 0}, {kChar, 0, 5, 0}, {kChar, 0, 10, 0}, {kPacked, 2, 6, 10}, {kDate, 0, 10, 0}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.fields[i].type, want[i].type) << i;
    EXPECT_EQ(r.fields[i].byte3, want[i].byte3) << i;
    EXPECT_EQ(r.fields[i].byte4, want[i].byte4) << i;
    EXPECT_EQ(r.fields[i].digits, want[i].digits) << i;
  }
  // The first 20 bytes are three results without separators: 5 of SUBSTR, which counts positions
  // from 1, then 5 of DIGITS and 10 of the USA date.
  EXPECT_EQ(ansi(r.data.data(), 20), "iller0000103/01/2020");
  EXPECT_EQ(Bytes(r.data.begin() + 20, r.data.begin() + 26), (Bytes{0x00, 0x00, 0x00, 0x30, 0x00, 0x0F}));  // 300.00
}

TEST_F(Statements, CountAndSummaries) {
  const Reply count = select(session(), "SELECT COUNT(*) FROM SALES/CUST WHERE BAL > 0");
  ASSERT_EQ(count.fields.size(), 1u);
  EXPECT_EQ(count.fields[0].type, kBinary);
  EXPECT_EQ(count.fields[0].byte4, 4);
  ASSERT_GE(count.data.size(), 4u);
  // The count is a four-byte number, high byte first. Customers 1, 3 and 4 have a balance above
  // zero; customer 3 has only 0.99. The size test before it allows for more bytes, because a null
  // map follows the count.
  EXPECT_EQ(Bytes(count.data.begin(), count.data.begin() + 4), (Bytes{0, 0, 0, 3}));

  const Reply sums = select(session(),
                            "SELECT CITY, COUNT(*), SUM(BAL), AVG(BAL), MAX(NAME), MIN(QTY) FROM SALES/CUST"
                            " GROUP BY CITY HAVING COUNT(*) > 0 ORDER BY CITY");
  ASSERT_EQ(sums.fields.size(), 6u);
  EXPECT_EQ(sums.fields[2].type, kPacked);
  EXPECT_EQ(sums.fields[2].byte3, 2);  // SUM keeps the scale
  EXPECT_EQ(sums.fields[3].byte3, 4);  // AVG adds two decimal positions
  // AVG widens both figures by two: 9 digits with scale 2 become 11 digits with scale 4, so the
  // whole part keeps its 7 digits.
  EXPECT_EQ(sums.fields[3].digits, 11);
  EXPECT_NE(sums.fields[3].flags & kFlagNullCapable, 0);
}

TEST_F(Statements, JoinInnerAndWithMissingFields) {
  // Inner: only orders whose customer exists.
  const Reply inner =
      select(session(), "SELECT ORDNO, NAME FROM SALES/ORDERS, SALES/CUST *INNER WHERE ORDERS.CUSTNO = CUST.CUSTNO");
  // Orders 10 and 11 find their customers; order 12 is gone. Each record is 3 bytes of ORDNO, 20
  // of NAME and 2 of null map.
  ASSERT_EQ(inner.data.size(), 2u * (3 + 20 + 2));
  EXPECT_EQ(ansi(inner.data.data(), 9), "010Miller");
  // Without *INNER the order of a missing customer comes with a blank name.
  const Reply outer = select(session(),
                             "SELECT ORDNO, NAME, BAL FROM SALES/ORDERS, SALES/CUST"
                             " WHERE ORDERS.CUSTNO = CUST.CUSTNO AND (AMT > 0)");
  // ORDNO, NAME, BAL and a null map of three bytes make 31, so the unmatched order starts at byte
  // 62. Its missing fields arrive as defaults, blanks and a packed zero, and the null map still
  // says F0 for each: a client cannot recognise a missing customer by nulls.
  const size_t len = 3 + 20 + 5 + 3;
  ASSERT_EQ(outer.data.size(), 3 * len);
  EXPECT_EQ(ansi(outer.data.data() + 2 * len, 23), "012                    ");
  EXPECT_EQ(Bytes(outer.data.begin() + 2 * len + 23, outer.data.begin() + 2 * len + 28), (Bytes{0, 0, 0, 0, 0x0F}));
  EXPECT_EQ(Bytes(outer.data.begin() + 3 * len - 3, outer.data.end()), (Bytes{0xF0, 0xF0, 0xF0}));
}

TEST_F(Statements, MembersAndLibraryList) {
  Catalogue c = catalogue();
  const MemberInfo old = *c.member(cust_, "OLD");
  insert(db_, cust_, old,
         {num(77), txt(std::string(20, 'x')), null(), num(0), null(), SqlValue::blob(std::string(2, '\0')), num(0)});
  Session &s = session();
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST(OLD)").data.size(), 6u);
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM CUST").data.size(), 4u * 6);  // *LIBL and *FIRST
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM *LIBL/CUST(*FIRST)").data.size(), 4u * 6);
}

TEST_F(Statements, BadStatementsAnswerStatusReports) {
  struct Case {
    const char *statement;
    const char *id;
    uint16_t status;
  };
  // File names are looked up in the catalogue, which is why sqlite_master is simply an unknown
  // file. Some limits come from the data: SUBSTR(NAME 18 5) would end at position 22 of a 20-byte
  // field, and ORDER BY 9 exceeds the seven fields of CUST. Numbers too large to take in get
  // status 12544 instead of 12288.
  const Case cases[] = {
      {"SELECT * FROM SALES/CUST WHERE NAME = 'abc", "IWS9802", 12288},
      {"SELECT * FROM SALES/CUST WHERE (CUSTNO = 1", "IWS9801", 12288},
      {"SELECT * FROM SALES/CUST WHERE CUSTNO = 1)", "IWS9801", 12288},
      {"SELECT NOSUCH FROM SALES/CUST", "IWS9804", 12288},
      {"SELECT CUSTNO FROM SALES/CUST, SALES/ORDERS", "IWS9804", 12288},  // ambiguous
      {"SELECT * FROM SALES/CUST WHERE NAME > 5", "IWS9803", 12288},
      {"SELECT * FROM SALES/CUST WHERE SINCE = 'yesterday'", "IWS9808", 12288},
      {"SELECT * FROM NOLIB/CUST", "IWS9811", 12288},
      {"SELECT * FROM SALES/NOFILE", "IWS9812", 12288},
      {"SELECT * FROM NOFILE", "IWS9812", 12288},
      {"SELECT * FROM SALES/CUST(NOMBR)", "IWS9813", 12288},
      {"SELECT * FROM SALES/CUST; DROP TABLE tarn_file", "IWS9802", 12288},
      {"SELECT * FROM SALES/CUST -- comment", "IWS9801", 12288},
      {"SELECT * FROM sqlite_master", "IWS9812", 12288},
      {"PRAGMA writable_schema=1", "IWS9800", 12288},
      {"SELECT * FROM SALES/CUST WHERE CUSTNO = 1 UNION SELECT * FROM SALES/CUST", "IWS9801", 12288},
      {"SELECT * SALES/CUST", "IWS9801", 12288},
      {"SELECT * FROM SALES/CUST WHERE SUBSTR(NAME 18 5) = 'a'", "IWS9806", 12288},
      {"SELECT NAME, COUNT(*) FROM SALES/CUST", "IWS9805", 12288},
      {"SELECT CITY FROM SALES/CUST GROUP BY CITY HAVING BAL > 0", "IWS9805", 12288},
      {"SELECT * FROM SALES/CUST WHERE CUSTNO", "IWS9801", 12288},
      {"SELECT NOFUNC(CUSTNO) FROM SALES/CUST", "IWS9806", 12288},
      {"SELECT * FROM SALES/CUST ORDER BY 9", "IWS9806", 12288},
      {"SELECT * FROM SALES/CUST ORDER BY 99999999999999999999999", "IWS9801", 12544},
      {"SELECT * FROM SALES/CUST WHERE SUBSTR(NAME 99999999999 1) = 'a'", "IWS9801", 12544},
  };
  // All the statements share one session, so each failure must leave it able to answer the next
  // one, and finally a correct SELECT.
  Session &s = session();
  for (const Case &c : cases) {
    const Report r = fails(s, c.statement);
    EXPECT_EQ(r.text.substr(0, 7), c.id) << c.statement << ": " << r.text;
    EXPECT_EQ(r.status, c.status) << c.statement;
    if (r.status == 12288) {
      EXPECT_GT(r.offset, 0) << c.statement;
    }
  }
  // The conversation stays usable and the catalogue untouched.
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST").data.size(), 4u * 6);
}

TEST_F(Statements, ExtractTables) {
  Catalogue c = catalogue();
  c.create_file("SALES", "QSRC", true, "Sources", "*CHANGE", source_fields(92));
  struct Case {
    const char *name;
    int width;
    std::vector<std::string> firsts;
  };
  // The form of the name picks the level listed, and with it the width of the first column: 10 for
  // a library, 10 + 1 + 10 = 21 for library/file, and 33 once a member in parentheses adds 12. The
  // blanks pad the finished name on the right, not its parts. QSRC exists but has no members, so
  // it answers with no records and not with a failure.
  const Case cases[] = {
      {"", 10, {"QGPL      ", "SALES     "}},
      {"S*", 10, {"SALES     "}},
      {"SALES/", 21, {"SALES/CUST           ", "SALES/ORDERS         ", "SALES/QSRC           "}},
      {"SALES/O*", 21, {"SALES/ORDERS         "}},
      {"SALES/CUST", 33, {"SALES/CUST(CUST)                 ", "SALES/CUST(OLD)                  "}},
      {"CUST(O*)", 33, {"SALES/CUST(OLD)                  "}},
      {"SALES/QSRC", 33, {}},
  };
  for (bool phy : {false, true}) {
    for (const Case &k : cases) {
      const std::string statement = std::string(phy ? "EXTRACT TABLES(PHY) " : "EXTRACT TABLES ") + k.name;
      const Reply r = select(session(), statement);
      EXPECT_EQ(r.status, 0x41);
      ASSERT_GE(r.fields.size(), 2u) << statement;
      EXPECT_EQ(r.fields[0].type, kChar);
      EXPECT_EQ(r.fields[0].byte3 << 8 | r.fields[0].byte4, k.width) << statement;
      size_t record = 0;
      // A binary field has its length in byte4 alone, other types in both bytes. The exact size
      // expected next leaves no room for a null map in these records.
      for (const Description &d : r.fields) record += d.type == kBinary ? d.byte4 : (d.byte3 << 8 | d.byte4);
      ASSERT_EQ(r.data.size(), k.firsts.size() * record) << statement;
      for (size_t i = 0; i < k.firsts.size(); ++i) EXPECT_EQ(ansi(&r.data[i * record], k.width), k.firsts[i]);
    }
  }
  struct Missing {
    const char *name;
    const char *id;
  };
  // In contrast to an existing file without members, an exact name that is not found is a failure,
  // with a separate id for library, file and member.
  const Missing missing[] = {
      {"SALES/NOFILE", "IWS9812"}, {"NOFILE", "IWS9812"}, {"SALES/CUST(NOMBR)", "IWS9813"}, {"NOLIB/", "IWS9811"}};
  for (const Missing &m : missing)
    EXPECT_EQ(fails(session(), std::string("EXTRACT TABLES(PHY) ") + m.name).text.substr(0, 7), m.id) << m.name;
}

TEST_F(Statements, ExtractColumns) {
  const Reply r = select(session(), "EXTRACT COLUMNS SALES/CUST, SALES/ORDERS");
  ASSERT_EQ(r.fields.size(), 7u);
  EXPECT_EQ(r.fields[0].name, "FIELD");
  EXPECT_EQ(r.fields[2].type, kBinary);
  size_t record = 0;
  for (const Description &d : r.fields) record += d.type == kBinary ? d.byte4 : (d.byte3 << 8 | d.byte4);
  ASSERT_EQ(r.data.size(), 10 * record);  // 7 + 3 fields
  struct Row {
    const char *name, *type;
    int length, digits, scale;
  };
  const Row rows[] = {{"CUSTNO", "ZONED", 5, 5, 0},
                      {"NAME", "CHAR", 20, 0, 0},
                      {"CITY", "CHAR VAR", 15, 0, 0},
                      {"BAL", "PACKED", 5, 9, 2},
                      {"SINCE", "DATE", 10, 0, 0}};
  // Fixed positions in a row: the name at 0 and the type at 10, ten bytes each, then length,
  // digits and scale as two-byte numbers from 20. The type is trimmed from its end because "CHAR
  // VAR" has a blank inside. CITY shows 15 here, without the two prefix bytes that a SELECT
  // description counts.
  for (size_t i = 0; i < 5; ++i) {
    const uint8_t *p = &r.data[i * record];
    std::string name = ansi(p, 10), type = ansi(p + 10, 10);
    EXPECT_EQ(name.substr(0, name.find(' ')), rows[i].name);
    EXPECT_EQ(type.substr(0, type.find_last_not_of(' ') + 1), rows[i].type);
    EXPECT_EQ(p[20] << 8 | p[21], rows[i].length);
    EXPECT_EQ(p[22] << 8 | p[23], rows[i].digits);
    EXPECT_EQ(p[24] << 8 | p[25], rows[i].scale);
  }
  EXPECT_EQ(fails(session(), "EXTRACT COLUMNS SALES/NOFILE").text.substr(0, 7), "IWS9812");
}

TEST_F(Statements, OptionsChangeDateAndTimeForms) {
  Session &s = session();
  const auto done = run(s, "OPTIONS IGNDECERR(N) TIMFMT(HMS) TIMSEP(':') DATFMT(MDY) DATSEP('-')");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0][4], 0);
  // The new form applies both ways: the literal is read as month, day and two-digit year, and the
  // date comes back in the same form, 8 bytes wide instead of 10.
  const Reply r = select(s, "SELECT SINCE FROM SALES/CUST WHERE SINCE = '03-01-20'");
  ASSERT_EQ(r.fields.size(), 1u);
  EXPECT_EQ(r.fields[0].byte4, 8);
  EXPECT_EQ(ansi(r.data.data(), 8), "03-01-20");
  // Another conversation keeps its own forms.
  EXPECT_EQ(select(session(), "SELECT SINCE FROM SALES/CUST WHERE CUSTNO = 1").fields[0].byte4, 10);

  EXPECT_EQ(fails(s, "OPTIONS DATFMT(XYZ)").text.substr(0, 7), "IWS9801");
  const Report unsupported =
      fails(session(0x1414, false), "OPTIONS IGNDECERR(Y) TIMFMT(ISO) TIMSEP(DFT) DATFMT(ISO) DATSEP(NUL)");
  EXPECT_EQ(unsupported.status, 12288);
  EXPECT_EQ(unsupported.text.substr(0, 7), "IWS2501");
}

TEST_F(Statements, LargeResultsStreamInMessagesAndStopOnInterrupt) {
  Catalogue c = catalogue();
  const FileInfo big =
      c.create_file("SALES", "BIG", false, "", "*CHANGE", {field("N", kZoned, 7, 7, 0), field("T", kChar, 100)});
  const MemberInfo m = c.create_member(big, "BIG", "");
  // One transaction around the 3000 inserts spares a commit for each of them.
  db_.exec("BEGIN");
  for (int i = 0; i < 3000; ++i) insert(db_, big, m, {num(i), txt("text " + std::to_string(i) + std::string(90, '.'))});
  db_.exec("COMMIT");
  const auto messages = run(session(), "SELECT * FROM SALES/BIG");
  ASSERT_GT(messages.size(), 2u);
  const Reply r = decode_reply(messages);
  ASSERT_EQ(r.data.size(), 3000u * 109);  // 7 + 100 + a null map of 2
  for (int i : {0, 1234, 2999}) EXPECT_EQ(zoned_value(&r.data[i * 109], 7), i);

  // This channel refuses its second message but still records it. The full reply takes more than
  // two, as asserted above, so a count of exactly two shows that the sending stopped at the
  // refusal.
  Channel interrupted(2);
  const Bytes text = ebcdic("SELECT * FROM SALES/BIG");
  session().statement(text.data(), text.size(), interrupted);
  EXPECT_EQ(interrupted.messages.size(), 2u);
}

// A count of one FROM and WHERE reads the records it counts, and the
// SELECT * of them that follows is answered from that same read: both
// replies are what the statements alone give, and a record another
// conversation adds between the two shows only in the next read.
TEST_F(Statements, ACountAndTheSelectOfItsRecordsReadThemOnce) {
  const MemberInfo m = *catalogue().member(cust_, "CUST");
  struct Case {
    const char *count;
    const char *as_it_stands;  // the same count, not read ahead
    const char *select;
    size_t records;
  };
  // The cases must run in this order, because the record each one inserts stays for the next. The
  // second counts Miller, Zeta and the "Lee" of the first case; the third finds only the two
  // records added before it, numbered 1001 and 1002.
  const Case cases[] = {
      {"SELECT COUNT(*) FROM SALES/CUST WHERE BAL > 0", "SELECT COUNT( * ) FROM SALES/CUST WHERE BAL > 0",
       "SELECT * FROM SALES/CUST WHERE BAL > 0", 3},
      {"select count(*) from SALES/CUST where NAME LIKE '%e%' AND CITY IS NOT NULL",
       "select count( *) from SALES/CUST where NAME LIKE '%e%' AND CITY IS NOT NULL",
       "select * from SALES/CUST where NAME LIKE '%e%' AND CITY IS NOT NULL", 3},
      {"SELECT COUNT(*) FROM SALES/CUST WHERE CUSTNO > 100", "SELECT COUNT (*) FROM SALES/CUST WHERE CUSTNO > 100",
       "SELECT * FROM SALES/CUST WHERE CUSTNO > 100", 2},
  };
  // The fields of CUST in order, with CITY as 15 bytes plus its two-byte length, and a null map of
  // seven: 68 bytes.
  const size_t record = 5 + 20 + 17 + 5 + 10 + 2 + 2 + 7;
  int64_t custno = 1000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    // Both reference replies come from sessions of their own and before the insert, so they show
    // the data as it was when the count was taken.
    const auto counted = run(session(), c.as_it_stands);
    const auto selected = run(session(), c.select);
    Session &s = session();
    EXPECT_EQ(run(s, c.count), counted);
    // The new record satisfies the WHERE of all three cases: a balance of 1.00, an "e" in the name
    // with a city present, and a number above 100. It would therefore show in the served reply if
    // the records were read again.
    insert(db_, cust_, m,
           {num(++custno), txt("Lee                 "), txt("Reno"), num(100), null(),
            SqlValue::blob(std::string(2, '\0')), num(1)});
    const auto served = run(s, c.select);
    EXPECT_EQ(served, selected);
    EXPECT_EQ(decode_reply(served).data.size(), c.records * record);
    EXPECT_EQ(decode_reply(run(s, c.select)).data.size(), (c.records + 1) * record);
  }
}

// The records read ahead serve the very next statement alone, and only
// when it is their SELECT *.
TEST_F(Statements, RecordsReadAheadServeOnlyTheNextStatement) {
  const MemberInfo m = *catalogue().member(cust_, "CUST");
  // The first three differ from the matching SELECT * in one respect each: an ORDER BY, the field
  // list, the value compared. The rest are other kinds of statement; REPLACE writes to OLD, so the
  // records counted in CUST stay as they are.
  const char *between[] = {
      "SELECT * FROM SALES/CUST WHERE BAL > 0 ORDER BY NAME",
      "SELECT CUSTNO FROM SALES/CUST WHERE BAL > 0",
      "SELECT * FROM SALES/CUST WHERE BAL > 1",
      "OPTIONS DATFMT(ISO)",
      "EXTRACT TABLES SALES/*",
      "REPLACE CUSTNO INTO SALES/CUST(OLD) CRTFILE(NO) CRTMBR(NO)",
  };
  int64_t custno = 1000;
  for (const char *statement : between) {
    SCOPED_TRACE(statement);
    Session &s = session();
    const Reply count = select(s, "SELECT COUNT(*) FROM SALES/CUST WHERE BAL > 0");
    ASSERT_EQ(count.data.size(), 4u + 1);
    // The low byte of the four-byte count is enough while fewer than 256 records match. It starts
    // at 3 and grows by one each round, as the inserted records remain; the first round therefore
    // expects (3 + 1) * 6 = 24 bytes at the end.
    const uint8_t counted = count.data[3];
    insert(db_, cust_, m,
           {num(++custno), txt("Lee                 "), txt("Reno"), num(100), null(),
            SqlValue::blob(std::string(2, '\0')), num(1)});
    run(s, statement);
    s.end_statement();
    const Reply r = select(s, "SELECT CUSTNO FROM SALES/CUST WHERE BAL > 0");
    EXPECT_EQ(r.data.size(), (counted + 1u) * 6);
  }
}

}  // namespace
}  // namespace tarn::host::db::test
