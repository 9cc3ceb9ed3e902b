// Statements written to break the host: each is answered (a status report
// or a reply), none takes the process down, each ends in bounded time.
#include <chrono>
#include <thread>

#include "decimal.h"
#include "host_fixture.h"
#include "hostile_statements.h"
#include "session.h"

namespace tarn::host::db::test {
namespace {

// Two customers with values at the edges: dates at both ends of the two-digit year window, and
// amounts too long for a 64-bit integer. BIG is therefore given as text, its digits without the
// point: with four decimals, 12345678901234567890123456789 is 1234567890123456789012345.6789.
class Hostile : public HostDb {
 protected:
  void SetUp() override {
    HostDb::SetUp();
    Catalogue c = catalogue();
    c.create_library("SALES", "", ListPortion::kUser);
    cust_ = c.create_file("SALES", "CUST", false, "", "*CHANGE",
                          {field("CUSTNO", kZoned, 5, 5, 0), field("NAME", kChar, 40),
                           field("SINCE", kDate, 10, 0, 0, true), field("BIG", kPacked, 16, 31, 4)});
    member_ = c.create_member(cust_, "CUST", "");
    insert(db_, cust_, member_,
           {num(1), txt(std::string(40, 'a')), txt("1940-01-01"), txt("12345678901234567890123456789")});
    insert(db_, cust_, member_,
           {num(2), txt("b" + std::string(39, ' ')), txt("2039-12-31"), txt("256419754108641975410864155409")});
  }
  FileInfo cust_;
  // Kept so that a test can add records of its own to the same member.
  MemberInfo member_;
};

// Longest time any one hostile statement may take here, in a build with
// sanitisers on a busy machine; the measured times are far below.
constexpr auto kGuard = std::chrono::seconds(20);

TEST_F(Hostile, EveryStatementIsAnsweredInBoundedTime) {
  const std::vector<HostileCase> cases = hostile_statements();
  Session &s = session();
  for (const HostileCase &c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto messages = run(s, c.statement);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard) << c.statement.substr(0, 80);
    ASSERT_FALSE(messages.empty()) << c.statement.substr(0, 80);
    if (*c.id) {
      ASSERT_EQ(messages.size(), 1u) << c.statement.substr(0, 80);
      const Report r = report_of(messages[0]);
      EXPECT_EQ(r.text.substr(0, 7), c.id) << r.text.substr(0, 200);
      EXPECT_LE(r.text.size(), 4096u);
      if (std::string(c.id) == "IWS9840") {
        EXPECT_EQ(r.status, 12288) << r.text;
        EXPECT_GT(r.offset, 0) << r.text;
        EXPECT_NE(r.text.find("position " + std::to_string(r.offset)), std::string::npos) << r.text;
      }
    } else {
      ASSERT_EQ(messages[0][4], 0x01) << report_of(messages[0]).text;
      EXPECT_EQ(decode_reply(messages).data.size(), c.records * 6) << c.statement.substr(0, 80);
    }
  }
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST").data.size(), 2u * 6);
}

// Both sides of LIKE are literals, so the condition does not depend on the record: a match returns
// both customers, 12 bytes, and a mismatch none.
TEST_F(Hostile, LikeMatchesWholeCharacters) {
  struct Case {
    const char *text, *pattern;
    bool match;
  };
  // Some cases need a second try after a partial match: '%ab' on aab fails at the first a and must
  // go on from the next. The byte FC is one ANSI character but two bytes in UTF-8, so M_ller must
  // match and M__ller must not; counting bytes would turn both answers round.
  const Case cases[] = {
      {"abc", "abc", true},
      {"abc", "a%", true},
      {"abc", "%c", true},
      {"abc", "%b%", true},
      {"abc", "a_c", true},
      {"abc", "%%%", true},
      {"", "%", true},
      {"abc", "ab", false},
      {"abc", "_", false},
      {"abc", "%d%", false},
      {"aab", "%ab", true},
      {"abab", "%ab%ab", true},
      {"abab", "%ab%abb", false},
      {"M\xFCller", "M_ller", true},
      {"M\xFCller", "M__ller", false},
      {"xaaab", "x%a_b", true},
      {"ba", "%a_", false},
  };
  Session &s = session();
  for (const Case &c : cases) {
    const Reply r =
        select(s, std::string("SELECT CUSTNO FROM SALES/CUST WHERE '") + c.text + "' LIKE '" + c.pattern + "'");
    EXPECT_EQ(r.data.size(), c.match ? 2u * 6 : 0u) << c.text << " LIKE " << c.pattern;
  }
}

// The number in a packed field of the reply, as fixed-point text.
std::string packed_text(const Bytes &data, size_t at, int digits, int scale) {
  Decimal d;
  // The check takes -1 from decode_packed as the sign that the whole field could be read.
  EXPECT_EQ(decode_packed(data.data() + at, digits, &d), -1);
  return format_fixed(d, scale);
}

// The amounts have 29 and 30 digits, more than a double can hold, so a calculation that passed
// through floating point anywhere would show up in the last digits.
TEST_F(Hostile, DecimalResultsAreExact) {
  // BIG holds 1234567890123456789012345.6789 and 25641975410864197541086415.5409.
  struct Case {
    const char *items;
    int digits, scale;
    std::string expected;
  };
  // The sum is even in its last place, so the average of the two records comes out exact at four
  // decimals. AVG keeps 31 digits and scale 4 here, although it adds two decimals to a shorter
  // field such as BAL in statement_test.cpp.
  const Case cases[] = {
      {"SUM(BIG)", 31, 4, "26876543300987654330098761.2198"},
      {"AVG(BIG)", 31, 4, "13438271650493827165049380.6099"},
      {"MAX(BIG)", 31, 4, "25641975410864197541086415.5409"},
      {"MIN(BIG)", 31, 4, "1234567890123456789012345.6789"},
  };
  Session &s = session();
  for (const Case &c : cases) {
    const Reply r = select(s, std::string("SELECT ") + c.items + " FROM SALES/CUST");
    ASSERT_EQ(r.fields.size(), 1u) << c.items;
    EXPECT_EQ(r.fields[0].digits, c.digits) << c.items;
    EXPECT_EQ(r.fields[0].byte3, c.scale) << c.items;
    EXPECT_EQ(packed_text(r.data, 0, c.digits, c.scale), c.expected) << c.items;
  }
  // Row by row: BIG + 1, BIG - BIG, BIG / 3, comparisons and order in the last digit.
  const Reply rows = select(s,
                            "SELECT BIG + 1, BIG - BIG, BIG / 3, CHAR(BIG), DIGITS(BIG) FROM SALES/CUST "
                            "WHERE BIG > 1234567890123456789012345.6788 ORDER BY BIG DESC");
  ASSERT_EQ(rows.fields.size(), 5u);
  // Three packed fields of 31 digits and a sign take 16 bytes each, CHAR takes 33 (31 digits, sign
  // and point), DIGITS takes 31, and the null map has one byte for each of the five fields.
  const size_t record = 16 + 16 + 16 + 33 + 31 + 5;
  ASSERT_EQ(rows.data.size(), 2 * record);
  // The order is descending, so the larger amount is the record at 0 and the smaller one starts at
  // record.
  EXPECT_EQ(packed_text(rows.data, 0, 31, 4), "25641975410864197541086416.5409");
  EXPECT_EQ(packed_text(rows.data, record, 31, 4), "1234567890123456789012346.6789");
  EXPECT_EQ(packed_text(rows.data, 16, 31, 4), "0.0000");
  // The third field starts at 16 + 16 = 32. The quotient is exact: 411522630041152263004115.2263
  // times 3 gives back the stored amount.
  EXPECT_EQ(packed_text(rows.data, record + 32, 31, 4), "411522630041152263004115.2263");
  EXPECT_EQ(ansi(rows.data.data() + record + 48, 30), "1234567890123456789012345.6789");
  // DIGITS leaves out point and sign and fills up to 31 places, so the 29 digits stored get two
  // zeros in front.
  EXPECT_EQ(ansi(rows.data.data() + record + 48 + 33, 31), "0012345678901234567890123456789");
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST WHERE BIG = 1234567890123456789012345.6789").data.size(), 6u);
  // The equal amount must drop out of the strict comparison, which leaves only the larger one.
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST WHERE BIG > 1234567890123456789012345.6789").data.size(), 6u);
}

TEST_F(Hostile, ResultThatDoesNotFitItsFieldIsReported) {
  Session &s = session();
  // 31 digits times 31 digits: the product field keeps 31.
  Report r = fails(s, "SELECT BIG * BIG FROM SALES/CUST");
  EXPECT_EQ(r.text.substr(0, 7), "IWS9841") << r.text;
  // The unnamed expression is reported under the name EXPR1.
  EXPECT_NE(r.text.find("field EXPR1"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("in record 1."), std::string::npos) << r.text;
  // A record further on: the records before it, then the report.
  const auto messages = run(s, "SELECT BIG * 100 FROM SALES/CUST");
  // With four decimals kept, the smaller amount times 100 needs 27 + 4 = 31 digits and just fits;
  // the larger one needs 28 + 4 = 32. So record 1 goes out as a normal reply and the report comes
  // as the last message.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0][4], 0x01);
  r = report_of(messages.back());
  EXPECT_EQ(r.text.substr(0, 7), "IWS9841") << r.text;
  EXPECT_NE(r.text.find("in record 2."), std::string::npos) << r.text;
  // Intermediate results beyond 63 digits.
  r = fails(s, "SELECT BIG * BIG * BIG / BIG / BIG FROM SALES/CUST");
  // The final value would be BIG again and would fit, but the product of three has 73 digits
  // before the point, so the statement must fail on the way there.
  EXPECT_EQ(r.text.substr(0, 7), "IWS9841") << r.text;
}

TEST_F(Hostile, TwoDigitYearsOutsideTheirWindowAreReported) {
  Session &s = session();
  ASSERT_EQ(report_of(run(s, "OPTIONS DATFMT(MDY) DATSEP('/')")[0]).status, 0);
  // 1940-01-01 and 2039-12-31 are the ends of the window.
  Reply r = select(s, "SELECT SINCE FROM SALES/CUST");
  // 40 stands for 1940 and 39 for 2039, so both ends of the window must still be shown.
  EXPECT_EQ(ansi(r.data.data(), 8), "01/01/40");
  // Each record is eight characters and one null map byte, which puts the second date at 9.
  EXPECT_EQ(ansi(r.data.data() + 9, 8), "12/31/39");
  // These records come only after the first SELECT, so that the valid dates could be checked
  // without a failure. Customer 3 becomes the third record, the number the report must name.
  insert(db_, cust_, member_, {num(3), txt("c"), txt("1930-05-05"), num(0)});
  insert(db_, cust_, member_, {num(4), txt("d"), null(), num(0)});
  const auto messages = run(s, "SELECT SINCE FROM SALES/CUST");
  const Report report = report_of(messages.back());
  EXPECT_EQ(report.text,
            "IWS9842 Date 1930-05-05 of field SINCE cannot be shown in date format MDY, which holds "
            "the years 1940 to 2039 only in record 3.");
  // A field without a value goes out blank, as it reads back.
  r = select(s, "SELECT SINCE FROM SALES/CUST WHERE CUSTNO = 4");
  EXPECT_EQ(ansi(r.data.data(), 8), "        ");
  // Four-digit forms show every year.
  run(s, "OPTIONS DATFMT(ISO)");
  // The date refused under MDY is readable again in the same session once the format changes.
  r = select(s, "SELECT SINCE FROM SALES/CUST WHERE CUSTNO = 3");
  EXPECT_EQ(ansi(r.data.data(), 10), "1930-05-05");
}

// Stops when asked after a number of questions.
class StoppingChannel : public Channel {
 public:
  explicit StoppingChannel(int questions) : left_(questions) {}
  // With three questions the first two are answered false and the third true; the count keeps
  // falling, so each later answer is true as well.
  bool stop_requested() override { return --left_ <= 0; }

 private:
  int left_;
};

TEST_F(Hostile, LongStatementStopsWhenThePcAsks) {
  Catalogue c = catalogue();
  const FileInfo big = c.create_file("SALES", "MANY", false, "", "*CHANGE", {field("N", kZoned, 5, 5, 0)});
  const MemberInfo m = c.create_member(big, "MANY", "");
  // One transaction around the loop spares a commit for each of the 2000 records.
  db_.exec("BEGIN");
  for (int i = 0; i < 2000; ++i) insert(db_, big, m, {num(i)});
  db_.exec("COMMIT");
  Session &s = session();
  // Eight thousand million combinations, sorted before the first record.
  const Bytes text = ebcdic("SELECT COUNT(*) FROM SALES/MANY, SALES/MANY, SALES/MANY *INNER");
  StoppingChannel channel(3);
  const auto start = std::chrono::steady_clock::now();
  s.statement(text.data(), text.size(), channel);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard);
  // COUNT(*) has no record to give before all combinations are counted, so a stop on the way must
  // leave the channel without any message, not even a report.
  EXPECT_TRUE(channel.messages.empty()) << report_of(channel.messages[0]).text;
  // The session serves the next statement.
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST").data.size(), 2u * 6);
}

TEST_F(Hostile, LevelsAreComparedAsThePcDoes) {
  // 0x8000 and above are negative for the PC: no null map.
  for (uint16_t level : {uint16_t{0x8000}, uint16_t{0xFFFF}, uint16_t{0x1413}})
    EXPECT_EQ(select(session(level), "SELECT CUSTNO FROM SALES/CUST").data.size(), 2u * 5) << std::hex << level;
  // 0x7FFF is the largest level that is positive in 16 bits, so each record has its null map byte
  // again: six bytes instead of five.
  EXPECT_EQ(select(session(0x7FFF), "SELECT CUSTNO FROM SALES/CUST").data.size(), 2u * 6);
  EXPECT_FALSE(valid_host_level(0));
  EXPECT_FALSE(valid_host_level(0x8000));
  EXPECT_TRUE(valid_host_level(0x1414));
}

TEST_F(Hostile, DatabaseTextsAreGivenInTheHostsWords) {
  struct Case {
    const char *sqlite;
    int code;
    const char *host;
  };
  // Messages about size or depth become IWS9840, overflow becomes IWS9841, and the others here
  // become IWS9899. A text that already starts with a host id keeps that id.
  const Case cases[] = {
      {"parser stack overflow", SQLITE_ERROR, "IWS9840"},
      {"Expression tree is too large (maximum depth 1000)", SQLITE_ERROR, "IWS9840"},
      {"too many SQL variables", SQLITE_ERROR, "IWS9840"},
      {"integer overflow", SQLITE_ERROR, "IWS9841"},
      {"database is locked", SQLITE_BUSY, "IWS9899"},
      {"IWS9841 Arithmetic overflow: an intermediate result has more than 63 digits.", SQLITE_ERROR, "IWS9841"},
      {"no such column: c9", SQLITE_ERROR, "IWS9899"},
  };
  for (const Case &c : cases) {
    const std::string text = database_error_text(SqlError(c.sqlite, c.code));
    EXPECT_EQ(text.substr(0, 7), c.host) << c.sqlite;
    // For the other texts the wording of SQLite must not show through in the answer.
    if (std::string(c.sqlite).rfind("IWS", 0) != 0) {
      EXPECT_EQ(text.find(c.sqlite), std::string::npos) << text;
    }
  }
}

// A PC that takes the records of a download slowly, or stops taking them,
// must not keep the write-ahead log from being checkpointed: others write
// all the while, and the log would grow without bound.
TEST_F(Hostile, AReplyUnderWayHoldsNoReadOfTheDatabase) {
  class WritesMeanwhile : public Channel {
   public:
    WritesMeanwhile(Db &db, const FileInfo &f, const MemberInfo &m) : db_(db), f_(f), m_(m) {}
    bool send(const uint8_t *m, size_t n) override {
      Channel::send(m, n);
      if (messages.size() == 1) {  // the open reply: the records are to come
        insert(db_, f_, m_, {num(3), txt("c"), null(), txt("0")});
        sqlite3_wal_checkpoint_v2(db_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames, &checkpointed);
      }
      return true;
    }
    int log_frames = -1, checkpointed = -2;

   private:
    Db &db_;
    const FileInfo &f_;
    const MemberInfo &m_;
  };
  {
    Transaction tx(db_);  // enough records for a reply of several messages
    for (int i = 0; i < 2000; ++i) insert(db_, cust_, member_, {num(i), txt("many"), null(), txt("0")});
    tx.commit();
  }
  WritesMeanwhile reply(db_, cust_, member_);
  const Bytes text = ebcdic("SELECT * FROM SALES/CUST");
  session().statement(text.data(), text.size(), reply);
  ASSERT_GE(reply.messages.size(), 2u);
  EXPECT_GT(reply.log_frames, 0);
  EXPECT_EQ(reply.checkpointed, reply.log_frames);
}

// Records enough for a reply that outgrows the memory of its spool: the
// sending starts while the read goes on. Their names do not compress.
void add_many_records(Db &db, const FileInfo &f, const MemberInfo &m, int from, int count) {
  Transaction tx(db);
  uint32_t seed = 12345;
  for (int i = from; i < from + count; ++i) {
    std::string name(40, ' ');
    for (char &c : name) c = static_cast<char>('A' + (seed = seed * 1103515245 + 12345) % 26);
    insert(db, f, m, {num(i), txt(name), null(), txt("0")});
  }
  tx.commit();
}

constexpr int kManyRecords = 40000;
constexpr size_t kCustRecord = 5 + 40 + 10 + 16 + 4;  // with the null map

// A PC that stops taking its records holds nothing: the read ends without
// it, another conversation replaces the very member being sent, the log is
// checkpointed whole, and the reply that then goes on is the member as it
// was read.
TEST_F(Hostile, AStalledPcHoldsNoReadOfTheDatabase) {
  add_many_records(db_, cust_, member_, 3, kManyRecords);
  class Stalls : public Channel {
   public:
    Stalls(Db &db, Session &other) : db_(db), other_(other) {}
    bool send(const uint8_t *m, size_t n) override {
      Channel::send(m, n);
      if (messages.size() == 1) stall();
      return true;
    }
    bool stored = false, checkpointed = false;

   private:
    void stall() {
      ASSERT_EQ(run(other_, "REPLACE CUSTNO INTO SALES/CUST(CUST) CRTFILE(NO) CRTMBR(NO)")[0][4], 0x80);
      Bytes data{0, 10, 0x14, 0x08, 0xF0, 0xF0, 0xF0, 0xF0, 0xF9, 0xF0};
      ASSERT_TRUE(other_.data(data.data(), data.size()).empty());
      stored = other_.end_statement().empty();
      // Waits for the read to end: until then the log cannot be checkpointed.
      const auto guard = std::chrono::steady_clock::now() + kGuard;
      while (!checkpointed && std::chrono::steady_clock::now() < guard) {
        int frames = -1, done = -2;
        sqlite3_wal_checkpoint_v2(db_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
        checkpointed = frames > 0 && done == frames;
        if (!checkpointed) std::this_thread::yield();
      }
    }
    Db &db_;
    Session &other_;
  };
  Session &s = session();
  Stalls reply(db_, session());
  const Bytes text = ebcdic("SELECT * FROM SALES/CUST");
  s.statement(text.data(), text.size(), reply);
  EXPECT_TRUE(reply.stored);
  EXPECT_TRUE(reply.checkpointed);
  const Reply r = decode_reply(reply.messages);
  ASSERT_EQ(r.data.size(), (kManyRecords + 2) * kCustRecord);
  for (int i : {0, 1, 2, kManyRecords + 1}) EXPECT_EQ(zoned_value(r.data.data() + i * kCustRecord, 5), i + 1);
  // The member now holds the one record uploaded.
  EXPECT_EQ(select(session(), "SELECT CUSTNO FROM SALES/CUST").data.size(), 6u);
}

TEST_F(Hostile, AReplyUnderWayEndsWhenThePcStopsIt) {
  add_many_records(db_, cust_, member_, 3, kManyRecords);
  Session &s = session();
  Channel refuses_the_third(3);
  const Bytes text = ebcdic("SELECT * FROM SALES/CUST");
  s.statement(text.data(), text.size(), refuses_the_third);
  EXPECT_EQ(refuses_the_third.messages.size(), 3u);
  EXPECT_EQ(select(s, "SELECT CUSTNO FROM SALES/CUST WHERE CUSTNO < 3").data.size(), 2u * 6);
}

// SQLite fails the statement at its last record, long after the first
// records went out: the reply ends with the report after them.
TEST_F(Hostile, AStatementThatFailsAfterItsFirstRecordsWentOutEndsTheReply) {
  add_many_records(db_, cust_, member_, 3, kManyRecords);
  insert(db_, cust_, member_, {num(kManyRecords + 3), txt("last"), null(), txt("12345678901234567890123456789")});
  class CountsFailures : public Channel {
   public:
    bool fail(const uint8_t *report, size_t length) override {
      ++failures;
      return send(report, length);
    }
    int failures = 0;
  };
  CountsFailures reply;
  const Bytes text = ebcdic("SELECT CUSTNO, NAME, BIG * BIG * BIG / 7 FROM SALES/CUST WHERE CUSTNO > 2");
  session().statement(text.data(), text.size(), reply);
  ASSERT_GE(reply.messages.size(), 3u);
  EXPECT_EQ(reply.messages[0][4], 0x01);
  EXPECT_EQ(reply.failures, 1);
  const Report report = report_of(reply.messages.back());
  EXPECT_EQ(report.text.substr(0, 7), "IWS9841") << report.text;
  reply.messages.pop_back();
  const Reply r = decode_reply(reply.messages);
  EXPECT_FALSE(r.bad_run);
  EXPECT_EQ(r.data.size() % (5 + 40 + 16 + 3), 0u);
}

// A count whose records outgrow the space kept for them still counts them
// all, and the SELECT * after it reads them afresh.
TEST_F(Hostile, ACountOfMoreRecordsThanAreKeptStillCountsThemAll) {
  constexpr int kRecords = 3000;
  add_many_records(db_, cust_, member_, 3, kRecords);
  DatabaseOptions options;
  options.read_ahead_bytes = 64 * 1024;  // some 1,100 records
  std::string error;
  const std::unique_ptr<StatementEngine> engine = open_database_engine(path_, options, &error);
  ASSERT_TRUE(engine) << error;
  const std::unique_ptr<Session> s = engine->open_session({"S1", "QUSER", 0x1414, 0x1414});
  const Reply count = select(*s, "SELECT COUNT(*) FROM SALES/CUST WHERE CUSTNO > 1");
  ASSERT_EQ(count.data.size(), 4u + 1);
  EXPECT_EQ(count.data[0] << 24 | count.data[1] << 16 | count.data[2] << 8 | count.data[3], kRecords + 1);
  insert(db_, cust_, member_, {num(kRecords + 3), txt("last"), null(), txt("0")});
  const Reply r = select(*s, "SELECT * FROM SALES/CUST WHERE CUSTNO > 1");
  EXPECT_EQ(r.data.size(), (kRecords + 2) * kCustRecord);
}

}  // namespace
}  // namespace tarn::host::db::test
