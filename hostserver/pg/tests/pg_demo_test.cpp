// The demonstration database copied into PostgreSQL as tarnhost creates
// files there (a table partitioned by member, the host fields kept): the
// same statements answer the same bytes as on SQLite.
#include "demo_db.h"
#include "pg_copy.h"
#include "pg_fixture.h"

namespace tarn::host::pg::test {
namespace {

std::string hex_lines(const std::vector<Bytes> &messages) {
  std::string out;
  for (const Bytes &m : messages) {
    for (const uint8_t b : m) {
      out += "0123456789ABCDEF"[b >> 4];
      out += "0123456789ABCDEF"[b & 15];
    }
    out += "\n";
  }
  return out;
}

class PgDemo : public PgDb {
 protected:
  void SetUp() override {
    load_sample_ = false;
    PgDb::SetUp();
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
    sqlite_sessions_.clear();
    sqlite_engine_.reset();
    PgDb::TearDown();
  }
  Session &sqlite_session(uint16_t level) {
    sqlite_sessions_.push_back(sqlite_engine_->open_session({"S1", "QUSER", level, 0x1414}));
    return *sqlite_sessions_.back();
  }
  std::string demo_;
  std::unique_ptr<StatementEngine> sqlite_engine_;
  std::vector<std::unique_ptr<Session>> sqlite_sessions_;
};

TEST_F(PgDemo, TheDemonstrationDataAnswerTheSameOnBothDatabases) {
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
      const std::vector<Bytes> sqlite = run(sqlite_session(level), statement);
      EXPECT_EQ(hex_lines(run(pg_session(level), statement)), hex_lines(sqlite)) << statement << " at level " << level;
      for (const Bytes &m : sqlite) records += m.size();
    }
  EXPECT_GT(records, 50000u);
}

}  // namespace
}  // namespace tarn::host::pg::test
