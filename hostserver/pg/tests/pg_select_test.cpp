// SELECT on PostgreSQL: the same statements over the same data answer the
// same bytes as on SQLite; the sample database downloads with the values
// psql shows; failures answer in the host's words.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "host_text.h"

#include "pg_fixture.h"
#include "pg_session.h"

namespace tarn::host::pg::test {
namespace {

// SALES/CUST and SALES/ORDERS in both databases, with the same records.
class PgParity : public PgDb {
 protected:
  // Writes the records twice, as SQL for PostgreSQL and through the catalogue for SQLite, so a
  // change to one has to be made in the other. The column types must correspond too: numeric(9, 2)
  // is packed with 9 digits and 2 decimals, integer a 4-byte binary, smallint a 2-byte binary.
  void SetUp() override {
    PgDb::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    // Runs before a test opens its first PostgreSQL session, so the engine finds the tables in
    // place.
    ASSERT_TRUE(cluster_.run(R"SQL(
      CREATE SCHEMA sales;
      CREATE TABLE sales.cust (custno integer NOT NULL, name char(20) NOT NULL, city varchar(15),
        bal numeric(9, 2) NOT NULL, since date, qty smallint NOT NULL);
      CREATE TABLE sales.orders (ordno integer NOT NULL, custno integer NOT NULL, amt numeric(7, 2) NOT NULL,
        billed timestamp, packed time);
      INSERT INTO sales.cust VALUES (1, 'Miller', 'Boston', 150.00, '2020-03-01', 3),
        (2, 'Müller', NULL, -25.50, '2019-12-31', -1), (3, 'adams', 'Denver', 0.99, NULL, 10),
        (4, 'Zeta', 'Austin', 300.00, '2021-07-04', 0);
      INSERT INTO sales.orders VALUES (10, 1, 10.00, '2021-07-04 13:45:10.123456', '08:30:00'),
        (11, 3, 2.50, NULL, '23:59:59'), (12, 9, 0.05, '2000-01-01 00:00:00', NULL);
    )SQL",
                             &error))
        << error;
    db::Catalogue c = catalogue();
    c.create_library("SALES", "", db::ListPortion::kUser);
    const FileInfo cust =
        c.create_file("SALES", "CUST", false, "", "*CHANGE",
                      {field("CUSTNO", db::kBinary, 4, 9, 0), field("NAME", db::kChar, 20),
                       field("CITY", db::kChar, 15, 0, 0, true, true), field("BAL", db::kPacked, 5, 9, 2),
                       field("SINCE", db::kDate, 10, 0, 0, true), field("QTY", db::kBinary, 2, 4, 0)});
    const MemberInfo cm = c.create_member(cust, "CUST", "");
    const auto name = [](std::string n) {
      // Pads to 20 characters, not bytes, as char(20) does in PostgreSQL. Müller has 7 bytes but 6
      // characters, so it grows to 7 + 20 - 6 = 21 bytes. A name must not be longer than 20
      // characters, or it would be cut.
      n.resize(n.size() + 20 - db::utf8_length(n), ' ');
      return n;
    };
    // Packed values are given without the decimal point: 15000 is 150.00 and, in the next record,
    // -2550 is -25.50.
    insert(db_, cust, cm, {num(1), txt(name("Miller")), txt("Boston"), num(15000), txt("2020-03-01"), num(3)});
    insert(db_, cust, cm, {num(2), txt(name("M\xC3\xBCller")), null(), num(-2550), txt("2019-12-31"), num(-1)});
    insert(db_, cust, cm, {num(3), txt(name("adams")), txt("Denver"), num(99), null(), num(10)});
    insert(db_, cust, cm, {num(4), txt(name("Zeta")), txt("Austin"), num(30000), txt("2021-07-04"), num(0)});
    const FileInfo orders =
        c.create_file("SALES", "ORDERS", false, "", "*CHANGE",
                      {field("ORDNO", db::kBinary, 4, 9, 0), field("CUSTNO", db::kBinary, 4, 9, 0),
                       field("AMT", db::kPacked, 4, 7, 2), field("BILLED", db::kTimestamp, 26, 0, 0, true),
                       field("PACKED", db::kTime, 8, 0, 0, true)});
    const MemberInfo om = c.create_member(orders, "ORDERS", "");
    insert(db_, orders, om, {num(10), num(1), num(1000), txt("2021-07-04 13:45:10.123456"), txt("08:30:00")});
    insert(db_, orders, om, {num(11), num(3), num(250), null(), txt("23:59:59")});
    // Customer 9 does not exist, so this order has no partner in the joins. The timestamp is
    // spelled with six decimals here, though the SQL above leaves them out.
    insert(db_, orders, om, {num(12), num(9), num(5), txt("2000-01-01 00:00:00.000000"), null()});
  }
};

TEST_F(PgParity, StatementsAnswerTheSameBytesOnBothDatabases) {
  // Statements without ORDER BY compare the order of the rows as well. ORDER BY NAME is telling
  // because lower-case adams sorts after Zeta in ASCII but before Miller in EBCDIC. The doubled
  // quotes after Boston keep the whole condition inside one literal, and the last few statements
  // name things that do not exist or mix types, so error reports are compared too.
  const char *statements[] = {
      "SELECT * FROM SALES/CUST",
      "SELECT * FROM SALES/ORDERS",
      "SELECT CUSTNO, BAL * 2 + 1, BAL / 3, BAL - QTY, -BAL FROM SALES/CUST",
      "SELECT CUSTNO, BAL * BAL * BAL * BAL FROM SALES/CUST",
      "SELECT CUSTNO FROM SALES/CUST WHERE NAME = 'Miller'",
      "SELECT CUSTNO FROM SALES/CUST WHERE CITY IS NULL OR BAL < 1",
      "SELECT NAME FROM SALES/CUST WHERE NAME LIKE 'M%' AND NOT (BAL BETWEEN 0 AND 100)",
      "SELECT CUSTNO FROM SALES/CUST WHERE CUSTNO IN (1, 3, 5)",
      "SELECT NAME, BAL FROM SALES/CUST ORDER BY NAME",
      "SELECT NAME, BAL FROM SALES/CUST ORDER BY BAL DESC",
      "SELECT NAME FROM SALES/CUST ORDER BY ABS(BAL)",
      "SELECT COUNT(*), SUM(BAL), AVG(BAL), MAX(NAME), MIN(BAL) FROM SALES/CUST",
      "SELECT CITY, COUNT(*) FROM SALES/CUST GROUP BY CITY HAVING COUNT(*) > 0 ORDER BY 1",
      "SELECT SUBSTR(NAME, 2, 3), DIGITS(BAL), CHAR(BAL), VALUE(CITY, 'none') FROM SALES/CUST",
      "SELECT YEAR(SINCE), MONTH(SINCE), DAY(SINCE), DAYS(SINCE), CHAR(SINCE, USA), CHAR(SINCE, EUR) FROM SALES/CUST",
      "SELECT CUSTNO FROM SALES/CUST WHERE SINCE > '2020-01-01'",
      "SELECT DATE(DAYS(SINCE) + 1), DATE('2021-02-03'), TIME('10:11:12') FROM SALES/CUST",
      "SELECT HOUR(PACKED), MINUTE(PACKED), CHAR(PACKED, USA), CHAR(PACKED, ISO), MICROSECOND(BILLED) FROM SALES/ORDERS"
      " WHERE PACKED IS NOT NULL",
      "SELECT CHAR(BILLED), DATE(BILLED), TIMESTAMP(DATE(BILLED), PACKED) FROM SALES/ORDERS",
      "SELECT CUST.NAME, ORDERS.AMT FROM SALES/CUST, SALES/ORDERS WHERE CUST.CUSTNO = ORDERS.CUSTNO",
      "SELECT ORDERS.ORDNO, CUST.NAME FROM SALES/ORDERS, SALES/CUST WHERE ORDERS.CUSTNO = CUST.CUSTNO",
      "SELECT ORDERS.ORDNO, CUST.NAME FROM SALES/ORDERS INNER JOIN SALES/CUST WHERE ORDERS.CUSTNO = CUST.CUSTNO",
      "SELECT CUSTNO, BAL / 0 FROM SALES/CUST",
      "SELECT CUSTNO, X'C1C2' FROM SALES/CUST WHERE NAME > 'Zeta'",
      "SELECT NAME FROM SALES/CUST WHERE NAME = 'x' OR '1' = '1'",
      "SELECT CUSTNO, 12345678901234567890123456789 * 100 FROM SALES/CUST",
      "SELECT CUSTNO FROM SALES/CUST WHERE BAL * 1000000000000000000000 > 1",
      "SELECT NAME FROM SALES/CUST WHERE CITY = 'Boston'' OR ''1''=''1'",
      "SELECT FOO FROM SALES/CUST",
      "SELECT * FROM SALES/NOFILE",
      "SELECT CUSTNO + NAME FROM SALES/CUST",
  };
  for (const char *statement : statements) {
    for (const uint16_t level : {0x1414, 0x0300}) {
      // Both sessions are new for each statement, so a failed one cannot influence the next.
      Session &sqlite = session(level);
      Session &pg = pg_session(level);
      EXPECT_EQ(hex_lines(run(pg, statement)), hex_lines(run(sqlite, statement))) << statement << " at level " << level;
    }
  }
}

TEST_F(PgParity, OptionsChangeTheFormsOnBoth) {
  // One session per engine for the whole test: the OPTIONS statement acts on its session, and new
  // sessions would show the default forms again.
  Session &sqlite = session();
  Session &pg = pg_session();
  for (const char *statement : {"OPTIONS DATE(*DMY) DATSEP(*SLASH) TIME(*HMS) TIMSEP(*PERIOD)",
                                "SELECT SINCE, CHAR(SINCE) FROM SALES/CUST", "SELECT PACKED FROM SALES/ORDERS"})
    EXPECT_EQ(hex_lines(run(pg, statement)), hex_lines(run(sqlite, statement))) << statement;
}

// A channel that asks the engine to stop, or takes the database away, the
// first time the engine asks whether to go on.
class Interrupting : public Channel {
 public:
  // The function must not be empty, since calling an empty std::function throws; a test with
  // nothing to do passes an empty lambda.
  explicit Interrupting(std::function<void()> on_first_ask) : on_first_ask_(std::move(on_first_ask)) {}
  bool stop_requested() override {
    // The function runs before the answer is given, and only once however often the engine asks.
    // If the engine never asks, it does not run at all.
    if (!asked_) on_first_ask_();
    asked_ = true;
    return stop_;
  }
  // Public so that a test can set it before the statement; while it is false the engine is told to
  // go on.
  bool stop_ = false;

 private:
  std::function<void()> on_first_ask_;
  bool asked_ = false;
};

class PgSample : public PgDb {
 protected:
  // Keeps the sample and adds a view of 3000000 numbers that takes no storage, as the rows are
  // generated when it is read.
  void SetUp() override {
    PgDb::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    // Long enough that the engine asks about stopping while it reads.
    ASSERT_TRUE(
        cluster_.run("CREATE VIEW public.numbers AS SELECT n::integer FROM generate_series(1, 3000000) n;", &error))
        << error;
  }
};

TEST_F(PgSample, DownloadsGiveTheValuesPsqlShows) {
  Session &s = pg_session();
  const Reply r = select(s, "SELECT * FROM PUBLIC/INVOICE");
  ASSERT_EQ(r.fields.size(), 5u);
  // 65 bytes a record. The amount starts at 4 + 4 + 10 + 26 = 44 and the null map at 60.
  const size_t record = 4 + 4 + 10 + 26 + 16 + 5;  // null map of five fields
  ASSERT_EQ(r.data.size(), 3 * record);
  // total is numeric(31, 4): 1234567890123456789012345.6789 exactly.
  const Bytes total(r.data.begin() + 4 + 4 + 10 + 26, r.data.begin() + 4 + 4 + 10 + 26 + 16);
  // 31 digits and a sign fill 32 half bytes, which makes 16 bytes. The value has 29 digits, so two
  // zeros lead, and the closing F is a positive sign.
  EXPECT_EQ(total,
            (Bytes{0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x9F}));
  EXPECT_EQ(ansi(&r.data[8], 10), "2021-07-04");
  EXPECT_EQ(ansi(&r.data[18], 26), "2021-07-04-13.45.10.123456");
  // The null map has one byte per field at the end of the record, so record - 2 = 63 is the fourth
  // of five.
  EXPECT_EQ(r.data[record - 2], 0xF0);      // billed_at of the first: a value
  EXPECT_EQ(r.data[2 * record - 2], 0xF1);  // billed_at of the second: NULL
  const Reply c = select(s, "SELECT COMPA00001, POSTA00001 FROM PUBLIC/CUSTOMER WHERE CUSTO00001 = 1");
  // A two-byte length, 40 bytes of name, 10 of postal code and one null byte for each of the two
  // fields. The name therefore starts at 2, and its 17 characters take one EBCDIC byte each.
  ASSERT_EQ(c.data.size(), 2 + 40 + 10 + 2u);
  EXPECT_EQ(db::ebcdic_to_utf8(&c.data[2], 17), "Müller Söhne GmbH");
}

TEST_F(PgSample, ABinaryValueLongerThanItsFieldIsRefusedNotCut) {
  std::string error;
  // One byte more than the 1024 the field holds, the smallest value that must be refused.
  ASSERT_TRUE(cluster_.run("UPDATE public.customer SET badge = decode(repeat('ab', 1025), 'hex') WHERE customer_id = 3",
                           &error))
      << error;
  Session &s = pg_session();
  // In the first record: a plain report; after it, the records before it.
  EXPECT_EQ(fails(s, "SELECT BADGE FROM PUBLIC/CUSTOMER WHERE CUSTO00001 = 3").text,
            "IWS9841 Value of 1025 bytes does not fit field BADGE of 1024 bytes in record 1.");
  // The record number counts records of the reply, not customers: the same row is record 1 when
  // selected alone and record 3 here. The report is the last message, after those with the records
  // before it.
  const std::vector<Bytes> reply = run(s, "SELECT BADGE FROM PUBLIC/CUSTOMER ORDER BY CUSTO00001");
  ASSERT_GE(reply.size(), 2u);
  EXPECT_EQ(report_of(reply.back()).text,
            "IWS9841 Value of 1025 bytes does not fit field BADGE of 1024 bytes in record 3.");
}

TEST_F(PgSample, AStopEndsTheStatementWithoutAReply) {
  Session &s = pg_session();
  // Nothing to do on the first ask; stop_ is already true when the statement starts, so the first
  // ask ends it.
  Interrupting stop([] {});
  stop.stop_ = true;
  // The descending order makes the server sort the whole series before it can return a row, so the
  // engine has time to ask about stopping.
  const Bytes text = ebcdic("SELECT N FROM PUBLIC/NUMBERS ORDER BY N DESC");
  // Calls statement directly, because run takes no channel from the test.
  s.statement(text.data(), text.size(), stop);
  // Neither records nor a report: a stopped statement stays silent.
  EXPECT_TRUE(stop.messages.empty());
  // The connection serves the next statement.
  EXPECT_EQ(select(s, "SELECT COUNT(*) FROM PUBLIC/INVOICE").data.size(), 4u + 1);
}

TEST_F(PgSample, ARecordTooLargeAfterManyRowsEndsTheReplyAndTheConnectionServesOn) {
  Session &s = pg_session();
  // From N = 10000 on the product has more digits than a host field holds.
  const auto m = run(s, "SELECT N * 1000000000000000000000000000 FROM PUBLIC/NUMBERS WHERE N <= 30000");
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(report_of(m.back()).text.compare(0, 3, "IWS"), 0);
  // The full stop belongs to the search, so that record 100001 would not pass for record 10000.
  EXPECT_NE(report_of(m.back()).text.find("in record 10000."), std::string::npos) << report_of(m.back()).text;
  EXPECT_EQ(select(s, "SELECT COUNT(*) FROM PUBLIC/INVOICE").data.size(), 4u + 1);
}

TEST_F(PgSample, TheDatabaseGoingAwayAnswersTheHostsMessage) {
  Session &s = pg_session();
  // Kills the server from inside the running statement, at the first ask.
  Interrupting away([this] { cluster_.kill_server(); });
  const Bytes text = ebcdic("SELECT N FROM PUBLIC/NUMBERS ORDER BY N DESC");
  s.statement(text.data(), text.size(), away);
  // Exactly one message: the report, with no records before it. ASSERT also guards the index
  // below.
  ASSERT_EQ(away.messages.size(), 1u);
  EXPECT_EQ(report_of(away.messages[0]).text, "IWS9899 The host database is not available.");
}

// A server that accepts the connection and never answers: the connect
// gives up after the default bound, with a reason, instead of waiting for
// ever.
TEST(PgErrors, AServerThatNeverAnswersEndsTheConnect) {
  // Listens but never accepts. The kernel completes the TCP handshake by itself, so the client is
  // connected and then waits for an answer to its startup message.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  // The address was bound with port 0, so the kernel chose a free port; this reads it back for the
  // connection string.
  getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
  PgConn conn;
  std::string error;
  // Sets no timeout in the string, so the bound tested is the one PgConn applies by itself.
  EXPECT_FALSE(conn.connect(
      "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) + " user=someone dbname=db", &error));
  EXPECT_NE(error.find("timeout"), std::string::npos) << error;
  // Closed only after the connect returns; an earlier close would end it with a refused or reset
  // connection rather than a timeout.
  close(listener);
}

TEST(PgErrors, PostgresTextStaysInTheLog) {
  struct Case {
    const char *sqlstate;
    bool lost;
    const char *host;
  };
  // A lost connection carries no SQLSTATE, so the flag alone must lead to the unavailable message.
  // 57P01, the server being shut down by its administrator, gives the same text without the flag.
  // 42601, a syntax error, has no words of its own here and gets the general text.
  const Case cases[] = {
      {"22003", false, "IWS9841 Arithmetic overflow: a result has more digits than the host can hold."},
      {"54001", false, "IWS9840 Statement too complex: its expressions are nested too deeply for the host."},
      {"42601", false, "IWS9899 Database error while running the statement."},
      {"", true, "IWS9899 The host database is not available."},
      {"57P01", false, "IWS9899 The host database is not available."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(pg_error_text(PgError("secret detail", c.sqlstate, c.lost)), c.host) << c.sqlstate;
}

}  // namespace
}  // namespace tarn::host::pg::test
