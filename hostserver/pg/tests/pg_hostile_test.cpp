// The hostile statements of the SQLite engine's tests on PostgreSQL: over
// the same records, each answers the same bytes as on SQLite.
#include "hostile_statements.h"
#include "pg_copy.h"
#include "pg_fixture.h"

namespace tarn::host::pg::test {
namespace {

// Stores three records through the SQLite catalogue, copies that database into the cluster and
// compares the answers of both engines byte for byte. A list of statements runs in one session per
// engine, so what an OPTIONS statement sets holds for those after it and their order matters.
class PgHostile : public PgDb {
 protected:
  void SetUp() override {
    load_sample_ = false;
    PgDb::SetUp();
    if (HasFatalFailure()) return;
    db::Catalogue c = catalogue();
    c.create_library("SALES", "", db::ListPortion::kUser);
    const FileInfo cust =
        c.create_file("SALES", "CUST", false, "", "*CHANGE",
                      {field("CUSTNO", db::kZoned, 5, 5, 0), field("NAME", db::kChar, 40),
                       field("SINCE", db::kDate, 10, 0, 0, true), field("BIG", db::kPacked, 16, 31, 4)});
    const MemberInfo m = c.create_member(cust, "CUST", "");
    // The number is given without its decimal point: with four decimals this is
    // 1234567890123456789012345.6789. The dates of the first two records are the ends of 1940 to
    // 2039, the years a two-digit year can show on the host; 1930 in the third lies outside.
    insert(db_, cust, m, {num(1), txt(std::string(40, 'a')), txt("1940-01-01"), txt("12345678901234567890123456789")});
    insert(db_, cust, m,
           {num(2), txt("b" + std::string(39, ' ')), txt("2039-12-31"), txt("256419754108641975410864155409")});
    insert(db_, cust, m, {num(3), txt("c"), txt("1930-05-05"), num(0)});
    pg_session();  // the server's schema
    PgConn conn;
    std::string error;
    ASSERT_TRUE(conn.connect(cluster_.conninfo(), &error)) << error;
    // Copies once, after the inserts; a record added to SQLite later would be missing on
    // PostgreSQL.
    copy_host_database(path_, conn);
  }
  void same_on_both(const std::vector<std::string> &statements) {
    Session &sqlite = session();
    Session &pg = pg_session();
    for (const std::string &statement : statements)
      EXPECT_EQ(hex_lines(run(pg, statement)), hex_lines(run(sqlite, statement))) << statement.substr(0, 120);
  }
};

TEST_F(PgHostile, EveryHostileStatementAnswersAsOnSqlite) {
  std::vector<std::string> statements;
  for (const HostileCase &c : hostile_statements()) statements.push_back(c.statement);
  same_on_both(statements);
}

TEST_F(PgHostile, LikeDecimalsAndDatesAnswerAsOnSqlite) {
  std::vector<std::string> statements;
  // Literal against literal, so a statement selects either all three customers or none. The \xFC
  // is one character: M_ller should match it, while M__ller would match if the two UTF-8 bytes
  // were counted.
  for (const char *pattern : {"abc", "a%", "%c", "%b%", "a_c", "%%%", "%", "ab", "_", "%d%", "%ab", "%ab%ab", "%ab%abb",
                              "M_ller", "M__ller", "x%a_b", "%a_", "%a%a%a%a%a%a%a%a%b"})
    for (const char *text : {"abc", "", "aab", "abab", "M\xFCller", "xaaab", "ba"})
      statements.push_back(std::string("SELECT CUSTNO FROM SALES/CUST WHERE '") + text + "' LIKE '" + pattern + "'");
  // The bounds ending in 6788 and 6789 differ only in the 29th digit, which a double would lose.
  // BIG * BIG has 49 integer digits for the first record, so both engines must also agree beyond
  // 31 digits. After DATFMT(MDY) the first SELECT meets the 1930 date, and CUSTNO < 3 leaves it
  // out.
  for (const char *s : {
           "SELECT SUM(BIG), AVG(BIG), MAX(BIG), MIN(BIG) FROM SALES/CUST",
           "SELECT BIG + 1, BIG - BIG, BIG / 3, CHAR(BIG), DIGITS(BIG) FROM SALES/CUST "
           "WHERE BIG > 1234567890123456789012345.6788 ORDER BY BIG DESC",
           "SELECT CUSTNO FROM SALES/CUST WHERE BIG = 1234567890123456789012345.6789",
           "SELECT CUSTNO FROM SALES/CUST WHERE BIG > 1234567890123456789012345.6789",
           "SELECT BIG * BIG FROM SALES/CUST",
           "SELECT BIG * 100 FROM SALES/CUST",
           "SELECT BIG * BIG * BIG / BIG / BIG FROM SALES/CUST",
           "SELECT NAME FROM SALES/CUST WHERE NAME LIKE 'b%' ORDER BY NAME DESC",
           "OPTIONS DATFMT(MDY) DATSEP('/')",
           "SELECT SINCE FROM SALES/CUST",
           "SELECT SINCE FROM SALES/CUST WHERE CUSTNO < 3",
           "OPTIONS DATFMT(ISO)",
           "SELECT SINCE FROM SALES/CUST WHERE CUSTNO = 3",
       })
    statements.push_back(s);
  same_on_both(statements);
}

}  // namespace
}  // namespace tarn::host::pg::test
