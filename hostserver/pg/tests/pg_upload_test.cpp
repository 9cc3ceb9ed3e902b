// REPLACE on PostgreSQL: the records replace the table's at the end of the
// data, in one transaction; any other end leaves the table as it was.
#include "pg_fixture.h"

namespace tarn::host::pg::test {
namespace {

// Opens uploads with REPLACE, passes records with data and finishes with end_statement, or breaks
// off in another way. The table is then read over a connection of its own, which sees only what
// has been committed. The upload tests build their messages by hand as raw bytes, so the layout of
// a record here must match the columns of the tables that SetUp creates.
class PgUploads : public PgDb {
 protected:
  void SetUp() override {
    PgDb::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    // The server's schema, with the system names of the sample, is there first.
    run(pg_session(), "EXTRACT TABLES PUBLIC/*");
    // The grants on tarnhost fail unless that schema exists, which is why a session runs first.
    // GRANT on all tables covers only those present at that moment, so the tables are created
    // before it.
    ASSERT_TRUE(cluster_.run(R"SQL(
      CREATE TABLE public.line (n integer PRIMARY KEY);
      CREATE TABLE public.item (id integer PRIMARY KEY, descr varchar(6), price numeric(5, 2) NOT NULL,
        added date, tag bytea);
      INSERT INTO public.item VALUES (1, 'old', 1.00, '2000-01-01', '\x0a0b');
      CREATE ROLE reader LOGIN;
      GRANT USAGE ON SCHEMA public TO reader;
      GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader;
      GRANT USAGE ON SCHEMA tarnhost TO reader;
      GRANT SELECT ON ALL TABLES IN SCHEMA tarnhost TO reader;
    )SQL",
                             &error))
        << error;
  }

  // One record in the null-map form: ID binary 4, DESCR with its length
  // prefix, PRICE packed 5,2, ADDED in ISO form, TAG varying hex, null map.
  static Bytes record(int32_t id, const std::string &descr, Bytes price, const std::string &added, const Bytes &tag,
                      bool added_null = false) {
    // Big-endian two's complement: -8 becomes FF FF FF F8. A whole record is 4 + 2 + 6 + 3 + 10 +
    // 2 + 1024 + 5 = 1056 bytes, whatever the values.
    Bytes r{static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id)};
    r.push_back(0);
    r.push_back(static_cast<uint8_t>(descr.size()));
    Bytes d = ebcdic(descr);
    // Fills up with EBCDIC blanks to the full width; the length prefix says how many bytes count.
    // A text of more than 6 characters would be cut here while its prefix kept the longer length.
    d.resize(6, 0x40);
    r.insert(r.end(), d.begin(), d.end());
    r.insert(r.end(), price.begin(), price.end());
    const Bytes a = ebcdic(added);
    r.insert(r.end(), a.begin(), a.end());
    r.push_back(static_cast<uint8_t>(tag.size() >> 8));
    r.push_back(static_cast<uint8_t>(tag.size()));
    Bytes t = tag;
    t.resize(1024, 0);
    r.insert(r.end(), t.begin(), t.end());
    // One byte per field, F1 for null. A null ADDED still sends its ten bytes, since the layout is
    // fixed.
    r.insert(r.end(), {0xF0, 0xF0, 0xF0, static_cast<uint8_t>(added_null ? 0xF1 : 0xF0), 0xF0});
    return r;
  }
  static Bytes message(const std::vector<Bytes> &records) {
    Bytes m{0, 0, 0x14, 0x08};
    for (const Bytes &r : records) m.insert(m.end(), r.begin(), r.end());
    // The length counts the header itself: one full record gives 4 + 1056 = 1060, stored as 04 24.
    m[0] = static_cast<uint8_t>(m.size() >> 8);
    m[1] = static_cast<uint8_t>(m.size());
    return m;
  }
  // The table's rows as psql shows them, "id|descr|price|added|tag".
  std::vector<std::string> rows() {
    // A new connection on each call, outside the upload's transaction, so uncommitted records do
    // not show.
    PgConn c;
    std::string error;
    EXPECT_TRUE(c.connect(cluster_.conninfo(), &error)) << error;
    // concat_ws skips nulls, which would shift the columns; coalesce keeps a null DESCR or ADDED
    // visible.
    const PgResult r = c.exec(
        "SELECT concat_ws('|', id, coalesce(descr, 'NULL'), price, coalesce(added::text, 'NULL'), tag)"
        " FROM public.item ORDER BY id");
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
    return out;
  }
  // Runs a statement that must answer with one message and returns it; callers take 0x80 in its
  // fifth byte as the sign that the upload is open.
  static Bytes open(Session &s, const std::string &statement) {
    const auto m = run(s, statement);
    EXPECT_EQ(m.size(), 1u);
    return m.empty() ? Bytes() : m[0];
  }
  // The one row SetUp inserts, in the form rows() gives it.
  const std::vector<std::string> old_rows_ = {"1|old|1.00|2000-01-01|\\x0a0b"};
};

TEST_F(PgUploads, RecordsReplaceTheTableWhenTheDataEnd) {
  Session &s = pg_session();
  const Bytes reply = open(s, "REPLACE * INTO PUBLIC/ITEM");
  ASSERT_EQ(reply[4], 0x80) << report_of(reply).text;
  ASSERT_EQ(decode_reply({reply}).fields.size(), 5u);
  // 12 34 5D is -123.45, D being the minus sign. The tab and the backslash have a special meaning
  // in PostgreSQL's COPY text form and must arrive unchanged. In the second record the null flag
  // overrides the date sent with it, and the empty tag is stored as an empty value, not as null.
  const Bytes m = message({record(7, "tab\tx", {0x12, 0x34, 0x5D}, "2024-02-29", {0x00, 0xFF}),
                           record(-8, "a\\b", {0x00, 0x00, 0x0C}, "0001-01-01", {}, true)});
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  EXPECT_EQ(rows(), old_rows_);  // others still see the old records
  EXPECT_TRUE(s.end_statement().empty());
  EXPECT_EQ(rows(), (std::vector<std::string>{"-8|a\\b|0.00|NULL|\\x", "7|tab\tx|-123.45|2024-02-29|\\x00ff"}));
}

TEST_F(PgUploads, AnyOtherEndLeavesTheTableAsItWas) {
  const Bytes m = message({record(7, "new", {0x00, 0x10, 0x0F}, "2024-02-29", {})});
  // The three other ways an upload can end: the conversation closes, another statement arrives, or
  // a message is malformed.
  const auto ends = std::vector<std::function<void(Session &)>>{
      [](Session &s) { s.end_conversation(); },
      [](Session &s) { run(s, "SELECT * FROM PUBLIC/ITEM"); },
      [](Session &s) {
        // The length is right for its five bytes, but the one byte after the header is less than a
        // record.
        const Bytes bad{0, 5, 0x14, 0x08, 0x00};
        EXPECT_EQ(report_of(s.data(bad.data(), bad.size())).text.substr(0, 7), "IWS9825");
      },
  };
  for (const auto &end : ends) {
    Session &s = pg_session();
    ASSERT_EQ(open(s, "REPLACE ID, DESCR, PRICE INTO PUBLIC/ITEM(ITEM)")[4], 0x80);
    // Only the three named columns, 18 bytes: ID 9, DESCR of length 1 (0x81 is an EBCDIC a), PRICE
    // 0.01 and three null bytes.
    const Bytes three =
        message({Bytes{0, 0, 0, 9, 0, 1, 0x81, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00, 0x1C, 0xF0, 0xF0, 0xF0}});
    EXPECT_TRUE(s.data(three.data(), three.size()).empty());
    end(s);
    EXPECT_EQ(rows(), old_rows_);
  }
  // The session serves the next upload after all of that.
  Session &s = pg_session();
  // A complete upload must still work, which shows that none of the broken ones left a transaction
  // or a lock behind.
  ASSERT_EQ(open(s, "REPLACE * INTO PUBLIC/ITEM")[4], 0x80);
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  EXPECT_TRUE(s.end_statement().empty());
  EXPECT_EQ(rows(), (std::vector<std::string>{"7|new|1.00|2024-02-29|\\x"}));
}

TEST_F(PgUploads, RefusalsAreInTheHostsWords) {
  struct Case {
    const char *statement;
    const char *report;
  };
  const Case cases[] = {
      {"REPLACE * INTO PUBLIC/BIG_S00001",
       "IWS9818 Not authorized to file PUBLIC/BIG_S00001: *CHANGE authority needed."},
      {"REPLACE * INTO PUBLIC/ITEM CRTFILE(YES) RCDLEN(10)", "IWS9815 File PUBLIC/ITEM already exists."},
      {"REPLACE * INTO PUBLIC/ITEM(OTHER)", "IWS9813 Member OTHER not found in file PUBLIC/ITEM."},
      {"REPLACE * INTO PUBLIC/INVOICE",
       "IWS9899 A record breaks a rule of the host database (a key, a check or a reference). Member INVOICE of file "
       "PUBLIC/INVOICE not changed."},
  };
  Session &s = pg_session();
  // All refusals run in one session, so each also shows that the one before left it usable.
  for (const Case &c : cases) EXPECT_EQ(fails(s, c.statement).text, c.report) << c.statement;
  // A key broken by the records themselves is found at the end of the data.
  ASSERT_EQ(open(s, "REPLACE * INTO PUBLIC/LINE")[4], 0x80);
  // The key 1 twice. Each record is well formed, so data takes them, and the duplicate is reported
  // only by end_statement.
  const Bytes twice = message({Bytes{0, 0, 0, 1, 0xF0}, Bytes{0, 0, 0, 1, 0xF0}});
  EXPECT_TRUE(s.data(twice.data(), twice.size()).empty());
  EXPECT_EQ(report_of(s.end_statement()).text,
            "IWS9899 A record breaks a rule of the host database (a key, a check or a reference). Member LINE of "
            "file PUBLIC/LINE not changed.");
}

TEST_F(PgUploads, ARoleThatMayOnlyReadIsRefusedWithTheAuthorityMessage) {
  std::string error;
  // An engine of its own, connected as the role that has only SELECT.
  const auto engine = open_pg_engine(cluster_.conninfo("postgres", "reader"), DatabaseOptions(), &error);
  ASSERT_TRUE(engine) << error;
  const auto s = engine->open_session({"S1", "QUSER", 0x1414, 0x1414});
  EXPECT_EQ(fails(*s, "REPLACE * INTO PUBLIC/ITEM").text,
            "IWS9818 Not authorized to file PUBLIC/ITEM: *CHANGE authority needed.");
  // Reading the same table works, so the refusal concerns the change and not access to the file.
  EXPECT_EQ(select(*s, "SELECT ID FROM PUBLIC/ITEM").data.size(), 4u + 1);
}

// Two servers on one database: an upload of a member another has under way
// waits for it at most the member wait, and the member is always the one
// upload's or the other's.
TEST_F(PgUploads, AMemberTakesOneUploadAtATimeOnEveryServer) {
  DatabaseOptions impatient;
  // One millisecond, so the refused uploads do not hold up the test.
  impatient.member_wait_ms = 1;
  std::string error;
  const auto other_node = open_pg_engine(cluster_.conninfo(), impatient, &error);
  ASSERT_TRUE(other_node) << error;
  const auto other = other_node->open_session({"S1", "QUSER", 0x1414, 0x1414});
  Session &s = pg_session();
  for (const char *table : {"PUBLIC/ITEM", "PUBLIC/LINE"}) {
    ASSERT_EQ(open(s, std::string("REPLACE * INTO ") + table)[4], 0x80) << table;
    // The first session still has its upload open, so the second server must give up with a
    // report.
    EXPECT_EQ(fails(*other, std::string("REPLACE * INTO ") + table).text.substr(0, 7), "IWS9827") << table;
    // Releases the member; the upload to ITEM below succeeds only because of this.
    s.end_conversation();
  }
  const Bytes m = message({record(7, "new", {0x00, 0x10, 0x0F}, "2024-02-29", {})});
  ASSERT_EQ(open(*other, "REPLACE * INTO PUBLIC/ITEM")[4], 0x80);
  EXPECT_TRUE(other->data(m.data(), m.size()).empty());
  EXPECT_TRUE(other->end_statement().empty());
  EXPECT_EQ(rows(), (std::vector<std::string>{"7|new|1.00|2024-02-29|\\x"}));
}

TEST_F(PgUploads, TheDatabaseGoingAwayMidUploadStoresNothing) {
  Session &s = pg_session();
  ASSERT_EQ(open(s, "REPLACE * INTO PUBLIC/ITEM")[4], 0x80);
  const Bytes m = message({record(7, "new", {0x00, 0x10, 0x0F}, "2024-02-29", {})});
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  cluster_.kill_server();
  // The loss may be noticed while sending or only at the end, so the first report is taken from
  // whichever call gives one.
  Bytes report = s.data(m.data(), m.size());
  if (report.empty()) report = s.end_statement();
  EXPECT_EQ(report_of(report).text,
            "IWS9899 The host database is not available. Member ITEM of file PUBLIC/ITEM not changed.");
  // The table can be read only when the server runs again; the record accepted before the kill was
  // never committed and must be gone.
  ASSERT_TRUE(cluster_.restart());
  EXPECT_EQ(rows(), old_rows_);
}

}  // namespace
}  // namespace tarn::host::pg::test
