// The demonstration database copied into PostgreSQL as tarnhost creates
// files there (a table partitioned by member, the host fields kept): the
// same statements answer the same bytes as on SQLite.
#include "demo_db.h"
#include "pg_copy.h"
#include "pg_fixture.h"

namespace tarn::host::pg::test {
namespace {

// Builds a demonstration database as an SQLite file, copies it into the private cluster and sends
// the same statements to a session on either engine, comparing the replies in hexadecimal. SetUp
// does this anew for each test, so members that an upload replaces or creates do not reach the
// next test. The schema must exist before the copy, so a PostgreSQL session is opened first.
// Uploads feed both engines with records downloaded from SQLite, and the results are then read
// back from both.
class PgDemo : public PgDb {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads the flag to decide whether to load the sample.
    load_sample_ = false;
    PgDb::SetUp();
    // An ASSERT in the base SetUp only returns from that function, so a cluster that did not start
    // has to be noticed here.
    if (HasFatalFailure()) return;
    demo_ = dir_ + "/demo.db";
    std::string error;
    ASSERT_TRUE(admin::build_demo_db(demo_, 200, &error)) << error;
    pg_session();  // the server's schema
    PgConn conn;
    ASSERT_TRUE(conn.connect(cluster_.conninfo(), &error)) << error;
    copy_host_database(demo_, conn);
    sqlite_engine_ = open_database_engine(demo_, DatabaseOptions(), &error);
    ASSERT_TRUE(sqlite_engine_) << error;
  }
  void TearDown() override {
    // Sessions go before the engine that opened them; the base TearDown keeps the same order for
    // PostgreSQL before it stops the cluster.
    sqlite_sessions_.clear();
    sqlite_engine_.reset();
    PgDb::TearDown();
  }
  Session &sqlite_session(uint16_t level) {
    // The fixture owns the session. The reference stays valid until TearDown even when the vector
    // grows, because only the pointers move.
    sqlite_sessions_.push_back(sqlite_engine_->open_session({"S1", "QUSER", level, 0x1414}));
    return *sqlite_sessions_.back();
  }
  std::string demo_;
  std::unique_ptr<StatementEngine> sqlite_engine_;
  std::vector<std::unique_ptr<Session>> sqlite_sessions_;
};

TEST_F(PgDemo, TheDemonstrationDataAnswerTheSameOnBothDatabases) {
  // Only equality is asserted, so a statement that both engines refuse passes when the reports
  // agree byte for byte.
  const char *statements[] = {
      "SELECT * FROM DEMO/TYPES",
      "SELECT * FROM SALES/CUSTOMER",
      "SELECT * FROM SALES/ORDERS(Y2023)",
      "SELECT * FROM SALES/ORDERS",
      "SELECT * FROM SALES/ORDERS(EMPTY)",
      "SELECT * FROM SALES/ORDERS(NOSUCH)",
      "SELECT * FROM SALES/PRICES",
      "SELECT * FROM QGPL/QCLSRC",
      "SELECT * FROM DEMO/BIG ORDER BY NAME, ID",
      "SELECT * FROM CUSTOMER",
      "SELECT BIG * 2, PCK / 7, ZON + BIN4, BIN2 * BIN4, DIGITS(ZON), CHAR(BIG) FROM DEMO/TYPES",
      "SELECT CHR, VCHR FROM DEMO/TYPES WHERE VCHR LIKE '%e%' ORDER BY CHR DESC",
      "SELECT NAME, CITY, BALANCE FROM SALES/CUSTOMER WHERE BALANCE > 1000.5 AND CITY IS NOT NULL ORDER BY 3",
      "SELECT COUNTRY, COUNT(*), SUM(BALANCE), AVG(BALANCE), MIN(NAME), MAX(SINCE) FROM SALES/CUSTOMER"
      " GROUP BY COUNTRY ORDER BY COUNTRY",
      "SELECT CUSTOMER.NAME, ORDERS.AMOUNT FROM SALES/CUSTOMER, SALES/ORDERS(Y2024)"
      " WHERE CUSTOMER.CUSTNO = ORDERS.CUSTNO ORDER BY 2, 1",
      "SELECT YEAR(ORDDATE), COUNT(*) FROM SALES/ORDERS(Y2022) GROUP BY YEAR(ORDDATE)",
      "SELECT DAT, CHAR(DAT, USA), TIM, CHAR(TIM, USA), TMS, DATE(TMS), DAYS(DAT) FROM DEMO/TYPES",
      "EXTRACT TABLES SALES/*",
      "EXTRACT TABLES DEMO/*",
      "EXTRACT TABLES *LIBL/*",
      "EXTRACT TABLES SALES/ORDERS(*)",
      "EXTRACT TABLES QGPL/QCLSRC(*)",
      "EXTRACT COLUMNS DEMO/TYPES, SALES/ORDERS, QGPL/QCLSRC",
  };
  size_t records = 0;  // of both, to be sure the statements read data
  for (const char *statement : statements)
    for (const uint16_t level : {0x1414, 0x0300}) {
      // New sessions for each statement and level, so no setting carries over from an earlier
      // statement.
      const std::vector<Bytes> sqlite = run(sqlite_session(level), statement);
      EXPECT_EQ(hex_lines(run(pg_session(level), statement)), hex_lines(sqlite)) << statement << " at level " << level;
      // Counts bytes, message headers included, of the SQLite replies; without this sum a list of
      // nothing but matching error reports would pass.
      for (const Bytes &m : sqlite) records += m.size();
    }
  EXPECT_GT(records, 50000u);
}

// The records of a download at the null-map level, as an upload sends them
// (the same layout), in data messages.
std::vector<Bytes> data_messages(const std::vector<Bytes> &reply, size_t record_length) {
  // Joins the data of the reply and cuts it again into messages of at most 20 records: 45 records
  // give messages of 20, 20 and 5. The data must be a whole number of records, since the loop
  // checks only where a record starts.
  const Reply r = decode_reply(reply);
  std::vector<Bytes> out;
  for (size_t at = 0; at < r.data.size();) {
    Bytes m{0, 0, 0x14, 0x08};
    for (int k = 0; k < 20 && at < r.data.size(); ++k, at += record_length)
      m.insert(m.end(), r.data.begin() + at, r.data.begin() + at + record_length);
    // The length is big-endian and counts the four header bytes: 20 records of 34 bytes give 684,
    // stored as 02 AC.
    m[0] = static_cast<uint8_t>(m.size() >> 8);
    m[1] = static_cast<uint8_t>(m.size());
    out.push_back(m);
  }
  return out;
}

TEST_F(PgDemo, UploadsReplaceAndCreateMembersAndFilesAsOnSqlite) {
  struct Case {
    const char *statement;
    const char *source;  // the download whose records are sent
    size_t record_length;
  };
  // ORDERS: packed 7 (4), zoned 6, date 10, packed 9,2 (5), binary 4, null map 5.
  const size_t orders = 4 + 6 + 10 + 5 + 4 + 5;
  // The order matters: Y2023 and Y2024 serve as sources and are not the target of an earlier case,
  // so their downloads still hold the original records.
  const Case cases[] = {
      {"REPLACE * INTO SALES/ORDERS(Y2022)", "SELECT * FROM SALES/ORDERS(Y2023)", orders},
      {"REPLACE * INTO SALES/ORDERS(NEW) CRTFILE(NO)  CRTMBR(YES) ", "SELECT * FROM SALES/ORDERS(Y2024)", orders},
      {"REPLACE * INTO DEMO/COPY CRTFILE(YES) FILETYPE(DATA) REFFILE(SALES/ORDERS) PUBAUT(ALL)  CRTMBR(YES) ",
       "SELECT * FROM SALES/ORDERS(Y2023)", orders},
      {"REPLACE SRCDTA INTO QGPL/QCLSRC(NEWSRC) CRTFILE(NO)  CRTMBR(YES) ", "SELECT SRCDTA FROM QGPL/QCLSRC", 80 + 1},
  };
  for (const Case &c : cases) {
    Session &pg = pg_session(0x1414);
    Session &sqlite = sqlite_session(0x1414);
    // Both engines get the records of the SQLite download, so a later difference comes from the
    // upload and not from its input.
    const std::vector<Bytes> messages = data_messages(run(sqlite, c.source), c.record_length);
    ASSERT_FALSE(messages.empty()) << c.source;
    EXPECT_EQ(hex_lines(run(pg, c.statement)), hex_lines(run(sqlite, c.statement))) << c.statement;
    for (const Bytes &m : messages) {
      // An empty answer means the records were taken; a refusal would come back as a report.
      EXPECT_TRUE(sqlite.data(m.data(), m.size()).empty()) << c.statement;
      EXPECT_TRUE(pg.data(m.data(), m.size()).empty()) << c.statement;
    }
    EXPECT_TRUE(sqlite.end_statement().empty()) << c.statement;
    EXPECT_TRUE(pg.end_statement().empty()) << c.statement;
  }
  for (const char *statement :
       {"SELECT * FROM SALES/ORDERS(Y2022)", "SELECT * FROM SALES/ORDERS(NEW)", "SELECT * FROM DEMO/COPY",
        "SELECT * FROM QGPL/QCLSRC(NEWSRC)", "EXTRACT TABLES SALES/ORDERS(*)", "EXTRACT TABLES DEMO/*",
        "EXTRACT COLUMNS DEMO/COPY", "EXTRACT TABLES QGPL/QCLSRC(*)"})
    EXPECT_EQ(hex_lines(run(pg_session(0x1414), statement)), hex_lines(run(sqlite_session(0x1414), statement)))
        << statement;
}

TEST_F(PgDemo, AnUploadThatEndsOtherwiseCreatesNothing) {
  Session &pg = pg_session(0x1414);
  for (const char *statement :
       {"REPLACE * INTO DEMO/NEVER CRTFILE(YES) FILETYPE(DATA) REFFILE(SALES/ORDERS)  CRTMBR(YES) ",
        "REPLACE * INTO SALES/ORDERS(NEVER) CRTFILE(NO)  CRTMBR(YES) "}) {
    // ASSERT, because the checks below would also pass if the REPLACE had been refused at once and
    // no upload had ever been open.
    ASSERT_EQ(run(pg, statement).at(0)[4], 0x80) << statement;
    // Ends the upload without end_statement, so what CRTFILE or CRTMBR asked for must not remain.
    pg.end_conversation();
  }
  EXPECT_EQ(report_of(run(pg, "SELECT * FROM DEMO/NEVER").at(0)).text, "IWS9812 File NEVER in library DEMO not found.");
  EXPECT_EQ(report_of(run(pg, "SELECT * FROM SALES/ORDERS(NEVER)").at(0)).text,
            "IWS9813 Member NEVER not found in file SALES/ORDERS.");
}

}  // namespace
}  // namespace tarn::host::pg::test
