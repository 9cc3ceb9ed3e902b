// REPLACE: open replies, decoding of data messages, the atomic replace of a
// member's records, and creation of files and members.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "host_fixture.h"

namespace tarn::host::db::test {
namespace {

// Each test starts from file SALES/ITEM, whose member ITEM holds the single record
// 1|old|100|2000-01-01. An upload goes through three steps: open() sends the REPLACE statement,
// data() takes the messages, and end_statement() stores the records. An empty return from data()
// or end_statement() means accepted, and anything else is an encoded report. A test for an upload
// that must change nothing therefore checks that the one old record is still there.
class Uploads : public HostDb {
 protected:
  void SetUp() override {
    HostDb::SetUp();
    Catalogue c = catalogue();
    c.create_library("SALES", "", ListPortion::kUser);
    // The order of the fields fixes the layout record() builds. DESCR and ADDED can be null, ID
    // and PRICE cannot, so a column the upload leaves out ends as NULL or as 0 accordingly.
    item_ = c.create_file("SALES", "ITEM", false, "Items", "*CHANGE",
                          {field("ID", kZoned, 3, 3, 0), field("DESCR", kChar, 6, 0, 0, true, true),
                           field("PRICE", kPacked, 3, 5, 2), field("ADDED", kDate, 10, 0, 0, true)});
    member_ = c.create_member(item_, "ITEM", "");
    // PRICE is kept without its decimal point: with two decimals, 100 stands for 1.00.
    insert(db_, item_, member_, {num(1), txt("old"), num(100), txt("2000-01-01")});
  }

  // One record in the null-map form: ID zoned, DESCR with its length
  // prefix, PRICE packed, ADDED in ISO form, null map.
  static Bytes record(int id, const std::string &descr, Bytes price, const std::string &added,
                      bool descr_null = false) {
    // Division and remainder bind tighter than the bitwise or, so id 250 gives F2 F5 F0. The id
    // must lie between 0 and 999, as a larger one would spill out of the digit nibble of the first
    // byte.
    Bytes r{static_cast<uint8_t>(0xF0 | id / 100), static_cast<uint8_t>(0xF0 | id / 10 % 10),
            static_cast<uint8_t>(0xF0 | id % 10)};
    // The length prefix is two bytes, high byte first, and counts the text before padding. "pen"
    // gives 00 03.
    r.push_back(0);
    r.push_back(static_cast<uint8_t>(descr.size()));
    Bytes d = ebcdic(descr);
    // The text takes six bytes whatever its length, otherwise PRICE and the fields behind it would
    // move.
    d.resize(6, 0x40);
    r.insert(r.end(), d.begin(), d.end());
    r.insert(r.end(), price.begin(), price.end());
    const Bytes a = ebcdic(added);
    r.insert(r.end(), a.begin(), a.end());
    // One flag for each field in field order, F0 for a value and F1 for null. The whole record is
    // 3 + 2 + 6 + 3 + 10 + 4 = 28 bytes.
    r.insert(r.end(), {0xF0, static_cast<uint8_t>(descr_null ? 0xF1 : 0xF0), 0xF0, 0xF0});
    return r;
  }
  // Puts the records behind a four-byte header without anything between them, so the receiver can
  // only divide them by the record length.
  static Bytes message(const std::vector<Bytes> &records) {
    Bytes m{0, 0, 0x14, 0x08};
    for (const Bytes &r : records) m.insert(m.end(), r.begin(), r.end());
    // The length counts the header too, so it is filled in last. One 28-byte record makes a
    // message of 32 bytes, 00 20.
    m[0] = static_cast<uint8_t>(m.size() >> 8);
    m[1] = static_cast<uint8_t>(m.size());
    return m;
  }
  // The member's records as "ID|DESCR|PRICE|ADDED" texts.
  std::vector<std::string> rows(const FileInfo &f, const std::string &member) {
    Catalogue c = catalogue();
    const MemberInfo m = *c.member(f, member);
    // Rowid order is the order of storing, which lets a test compare against the order of sending.
    // The filter on m is needed because the members of a file share one table.
    Stmt s(db_, "SELECT * FROM " + f.table() + " WHERE m = ? ORDER BY rowid");
    s.bind(1, m.id);
    std::vector<std::string> out;
    while (s.step()) {
      std::string row;
      // Field i is read from column i + 1, past the leading column that isn't a field.
      for (size_t i = 0; i < f.fields.size(); ++i)
        row += (i ? "|" : "") + (s.is_null(static_cast<int>(i + 1)) ? "NULL" : s.text(static_cast<int>(i + 1)));
      out.push_back(row);
    }
    return out;
  }
  // Callers look at byte 4 of the returned message, where 0x80 says that the upload is open. Tests
  // that expect a refusal go through fails() instead.
  static Bytes open(Session &s, const std::string &statement) {
    const auto m = run(s, statement);
    EXPECT_EQ(m.size(), 1u);
    return m.empty() ? Bytes() : m[0];
  }

  // The description taken at creation also serves to look up members that an upload adds to the
  // file later.
  FileInfo item_;
  MemberInfo member_;
};

TEST_F(Uploads, ReplaceIsAtomicWhenTheStatementEnds) {
  Session &s = session();
  const Bytes reply = open(s, "REPLACE * INTO SALES/ITEM(ITEM) CRTFILE(NO)  CRTMBR(NO) ");
  ASSERT_EQ(reply[4], 0x80) << report_of(reply).text;
  const Reply r = decode_reply({reply});
  // The reply describes the fields the PC has to send and carries no records. PRICE is announced
  // with 3 bytes, as five digits and a sign fill six nibbles.
  ASSERT_EQ(r.fields.size(), 4u);
  EXPECT_EQ(r.fields[1].byte3 << 8 | r.fields[1].byte4, 8);  // varying: 6 + prefix
  EXPECT_EQ(r.fields[2].byte4, 3);
  EXPECT_TRUE(r.data.empty());

  // 00 25 0F is +250 and 01 00 0D is -1000, the sign being the last nibble. The second record has
  // DESCR flagged null and a date of blanks, which is stored as 0001-01-01 and not as NULL.
  const Bytes m1 = message(
      {record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01"), record(8, "", {0x01, 0x00, 0x0D}, "          ", true)});
  EXPECT_TRUE(s.data(m1.data(), m1.size()).empty());
  // 0xFC is the single-byte ANSI form of the u with umlaut. It must come back from the database as
  // the two UTF-8 bytes C3 BC.
  const Bytes m2 = message({record(9,
                                   "M\xFC"
                                   "hle",
                                   {0x00, 0x00, 0x0F}, "1999-12-31")});
  EXPECT_TRUE(s.data(m2.data(), m2.size()).empty());
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));  // nothing replaced yet
  EXPECT_TRUE(s.end_statement().empty());
  // The old record is gone and the records of both messages stand in the order sent, so the
  // replace covers the whole statement and not each message.
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"7|pen|250|2024-03-01", "8|NULL|-1000|0001-01-01",
                                                           "9|M\xC3\xBChle|0|1999-12-31"}));
}

// More records than the host reads back from its staging at a time, in
// messages as the PC sends them: every record is stored once, in order.
TEST_F(Uploads, ManyMessagesStoreEveryRecordInOrder) {
  Session &s = session();
  ASSERT_EQ(open(s, "REPLACE * INTO SALES/ITEM(ITEM) CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  // 5000 records make 34 full messages and a last one of 36 records, so a short final message is
  // covered too.
  constexpr int kRecords = 5000, kPerMessage = 146;  // 28-byte records: 4,092-byte messages
  std::vector<std::string> expected;
  for (int first = 0; first < kRecords; first += kPerMessage) {
    std::vector<Bytes> records;
    for (int i = first; i < std::min(kRecords, first + kPerMessage); ++i) {
      // ID has only three digits and repeats after 1000 records. DESCR carries the full number, so
      // record 7 and record 1007 stay distinguishable and a lost, doubled or misplaced record
      // shows.
      records.push_back(record(i % 1000, std::to_string(i), {0x00, 0x01, 0x0F}, "2024-03-01"));
      expected.push_back(std::to_string(i % 1000) + "|" + std::to_string(i) + "|10|2024-03-01");
    }
    const Bytes m = message(records);
    ASSERT_TRUE(s.data(m.data(), m.size()).empty());
  }
  EXPECT_TRUE(s.end_statement().empty());
  EXPECT_EQ(rows(item_, "ITEM"), expected);
}

TEST_F(Uploads, AnUploadLargerThanTheLimitIsRefusedAndDropped) {
  const Bytes one = message({record(2, "new", {0x00, 0x20, 0x0F}, "2001-01-01")});
  DatabaseOptions o;
  // A message is 32 bytes and the limit 64. The third message goes over it whether the headers
  // count (96) or only the records do (84).
  o.max_upload_bytes = 2 * one.size();  // two messages pass, the third not
  std::string error;
  // A second engine on the same database file, so the small limit applies to this test's session
  // alone. The engine is declared before the session and therefore destroyed after it.
  const std::unique_ptr<StatementEngine> engine = open_database_engine(path_, o, &error);
  ASSERT_TRUE(engine) << error;
  const std::unique_ptr<Session> s = engine->open_session({"S1", "QUSER", 0x1414, 0x1414});
  ASSERT_EQ(open(*s, "REPLACE * INTO SALES/ITEM(ITEM) CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  EXPECT_TRUE(s->data(one.data(), one.size()).empty());
  EXPECT_TRUE(s->data(one.data(), one.size()).empty());
  const Bytes refused = s->data(one.data(), one.size());
  EXPECT_EQ(report_of(refused).text,
            "IWS9828 Upload too large: the host takes at most " + std::to_string(2 * one.size()) +
                " bytes of data in one statement. Member ITEM of file SALES/ITEM not changed.");
  // The staging is gone: the end of the statement stores nothing.
  EXPECT_TRUE(s->end_statement().empty());
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));
}

TEST_F(Uploads, StoreThatFailsIsReportedAndLeavesTheMemberAsItWas) {
  // The trigger makes SQLite refuse the first insert into the file's table. It is created after
  // SetUp() has stored the old record, so only the store of the upload runs into it.
  db_.exec("CREATE TRIGGER refuse BEFORE INSERT ON " + item_.table() + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  Session &s = session();
  ASSERT_EQ(open(s, "REPLACE * INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  const Bytes m = message({record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01")});
  // Data is still accepted, because messages are staged and don't touch the table. The failure can
  // only appear at the end of the statement.
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  const Bytes report = s.end_statement();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report_of(report).status, 12544);
  // The SQLite error text is passed on inside the report. The statement named no member, and the
  // report shows that the one called like the file was taken.
  EXPECT_EQ(report_of(report).text, "IWS9899 Database error: disk full. Member ITEM of file SALES/ITEM not changed.");
  // A replace removes the old records as well as inserting new ones, so finding the old one here
  // shows that both were rolled back together.
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));
}

TEST_F(Uploads, BrokenConversationLeavesTheMemberAsItWas) {
  Session &s = session();
  ASSERT_EQ(open(s, "REPLACE * INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  const Bytes m = message({record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01")});
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  // The conversation ends without end_statement(), so the record accepted before must be dropped
  // and not stored.
  s.end_conversation();
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));
}

TEST_F(Uploads, OthersReadAndUploadWhileAnUploadIsOpen) {
  // An upload stages its records apart from the database until its data
  // end: readers see the member as it was, other writers and uploads go on
  // at once, and an upload that stalls holds nobody.
  Session &first = session();
  ASSERT_EQ(open(first, "REPLACE * INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  const Bytes m = message({record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01")});
  EXPECT_TRUE(first.data(m.data(), m.size()).empty());
  Session &reader = session();
  // Thirteen bytes: ID 001, the length prefix 0 and 3, DESCR padded to six, and two null flags.
  // The length is given explicitly because the literal contains a zero byte, where a plain C
  // string would end.
  EXPECT_EQ(select(reader, "SELECT ID, DESCR FROM SALES/ITEM").data, ebcdic(std::string("001\0\3old   00", 13)));
  // With a waiting time, a lock held by the open upload could be hidden by the wait. With zero,
  // BEGIN IMMEDIATE in the next statement throws if another connection holds the write lock.
  sqlite3_busy_timeout(db_.handle(), 0);  // a write lock held elsewhere fails at once
  EXPECT_NO_THROW(db_.exec("BEGIN IMMEDIATE; CREATE TABLE probe(x); COMMIT"));

  Session &second = session();
  const Bytes reply = open(second, "REPLACE * INTO SALES/ITEM(M2) CRTFILE(NO)  CRTMBR(YES) ");
  ASSERT_EQ(reply[4], 0x80) << report_of(reply).text;
  const Bytes m2 = message({record(8, "ink", {0x00, 0x10, 0x0F}, "2024-03-02")});
  EXPECT_TRUE(second.data(m2.data(), m2.size()).empty());
  // The first upload goes on after the second has sent its data, so the two staging areas are in
  // use at the same time and must not mix.
  EXPECT_TRUE(first.data(m.data(), m.size()).empty());
  EXPECT_TRUE(second.end_statement().empty());  // while the first is still open
  EXPECT_EQ(rows(item_, "M2"), (std::vector<std::string>{"8|ink|100|2024-03-02"}));
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));

  EXPECT_TRUE(first.end_statement().empty());
  // The same record was sent twice and is stored twice: an upload doesn't drop duplicates.
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"7|pen|250|2024-03-01", "7|pen|250|2024-03-01"}));
}

TEST_F(Uploads, UploadsEndingAtOnceIntoMembersOfOneFileAllStoreTheirOwnRecords) {
  // Conversations whose data end at the same moment store one after the
  // other: none is refused for a database in use, and each member holds
  // exactly the records its upload sent, in their order.
  constexpr int kUploads = 32, kMessages = 4, kPerMessage = 100;
  std::vector<Session *> uploads;
  // Each upload has 4 x 100 = 400 records, numbered r0 to r399 in DESCR. ID holds the number of
  // the upload, so a record that lands in another member is recognised.
  std::vector<std::vector<std::string>> expected(kUploads);
  for (int u = 0; u < kUploads; ++u) {
    Session &s = session();
    const std::string member = "M" + std::to_string(u);
    const Bytes reply = open(s, "REPLACE * INTO SALES/ITEM(" + member + ") CRTFILE(NO)  CRTMBR(YES) ");
    ASSERT_EQ(reply[4], 0x80) << report_of(reply).text;
    for (int m = 0; m < kMessages; ++m) {
      std::vector<Bytes> records;
      for (int r = 0; r < kPerMessage; ++r) {
        const std::string descr = "r" + std::to_string(m * kPerMessage + r);
        records.push_back(record(u, descr, {0x00, 0x25, 0x0F}, "2024-03-01"));
        expected[u].push_back(std::to_string(u) + "|" + descr + "|250|2024-03-01");
      }
      const Bytes data = message(records);
      ASSERT_TRUE(s.data(data.data(), data.size()).empty());
    }
    uploads.push_back(&s);
  }
  std::mutex lock;
  std::condition_variable all_ready;
  int ready = 0;
  // Sized before the threads start, so each thread writes its own element without a lock and the
  // vector isn't reallocated under them.
  std::vector<Bytes> verdicts(kUploads);
  std::vector<std::thread> threads;
  // The upload number is captured by value because the loop goes on changing it. The rest is
  // captured by reference and must outlive the threads, which the join below ensures.
  for (int u = 0; u < kUploads; ++u)
    threads.emplace_back([&, u] {
      {
        // The block ends before end_statement() is called. Holding the mutex any longer would run
        // the stores one by one and remove the contention under test.
        std::unique_lock<std::mutex> guard(lock);
        if (++ready == kUploads) all_ready.notify_all();
        // The predicate covers spurious wakeups. The last thread to arrive finds it already true
        // and goes on without waiting.
        all_ready.wait(guard, [&] { return ready == kUploads; });
      }
      verdicts[u] = uploads[u]->end_statement();
    });
  // The verdicts may only be read after the joins, and the checks then run on the test's own
  // thread.
  for (std::thread &t : threads) t.join();
  for (int u = 0; u < kUploads; ++u) {
    SCOPED_TRACE("upload " + std::to_string(u));
    EXPECT_TRUE(verdicts[u].empty()) << report_of(verdicts[u]).text;
    EXPECT_EQ(rows(item_, "M" + std::to_string(u)), expected[u]);
  }
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));
}

TEST_F(Uploads, WhatAnUnfinishedUploadCreatedIsTakenBack) {
  // A new file (with its member) and a new member belong to the upload: a
  // broken conversation, refused data or a store that fails leaves neither
  // behind, and the same request then works.
  const char *const newFile =
      "REPLACE * INTO SALES/NEWF CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(ALL)  CRTMBR(YES) ";
  const char *const newMember = "REPLACE * INTO SALES/ITEM(M2) CRTFILE(NO)  CRTMBR(YES) ";
  // Three data bytes are less than one record of either file, so both statements refuse this
  // message.
  const Bytes bad = message({Bytes(3, 0xF1)});
  for (const char *statement : {newFile, newMember}) {
    SCOPED_TRACE(statement);
    // The second round sends the same statement again. For the new file, this open would be
    // refused with a file that already exists if the first round had left it behind.
    for (bool broken : {true, false}) {
      Session &s = session();
      ASSERT_EQ(open(s, statement)[4], 0x80);
      if (broken) {
        s.end_conversation();
      } else {
        EXPECT_FALSE(s.data(bad.data(), bad.size()).empty());
      }
      Catalogue c = catalogue();
      // Comparing pointers is enough here, as the list holds the very same pointers.
      if (statement == newFile) {
        EXPECT_FALSE(c.file("SALES", "NEWF"));
      } else {
        EXPECT_FALSE(c.member(item_, "M2"));
      }
      EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));
    }
  }
  Session &s = session();
  ASSERT_EQ(open(s, newMember)[4], 0x80);
  // No data was sent at all, and the member is still created: an upload without records is a valid
  // one.
  EXPECT_TRUE(s.end_statement().empty());
  EXPECT_TRUE(catalogue().member(item_, "M2"));
}

TEST_F(Uploads, BadDataIsRejectedAndChangesNothing) {
  struct Case {
    const char *what;
    Bytes message;
    const char *id;
  };
  Bytes short_message = message({record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01")});
  // Drops the last null flag and corrects the header to 31 bytes. Header and message then agree,
  // and only the 27 data bytes fail to make a record of 28.
  short_message.pop_back();
  short_message[1] = static_cast<uint8_t>(short_message.size());
  Bytes wrong_header = message({record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01")});
  // The opposite case: the record is whole, but the header announces 33 bytes where 32 arrive.
  wrong_header[1] += 1;
  Bytes long_prefix = record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01");
  // Byte 4 is the low byte of the DESCR length, behind three bytes of ID. Seven is one more than
  // the field holds.
  long_prefix[4] = 7;
  Bytes not_null_capable = record(7, "pen", {0x00, 0x25, 0x0F}, "2024-03-01");
  // The null map is the last four bytes, so this is the flag of ID, a field that can't be null.
  not_null_capable[not_null_capable.size() - 4] = 0xF1;
  const Case cases[] = {
      {"packed nibble", message({record(7, "pen", {0x00, 0x2A, 0x0F}, "2024-03-01")}), "IWS9820"},
      {"zoned zone", message({{0xF0, 0x40, 0xF1, 0,    0,    0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0,    0,    0x0F,
                               0xF2, 0xF0, 0xF2, 0xF4, 0x60, 0xF0, 0xF1, 0x60, 0xF0, 0xF1, 0xF0, 0xF0, 0xF0, 0xF0}}),
       "IWS9820"},
      {"date", message({record(7, "pen", {0x00, 0x25, 0x0F}, "2024-02-30")}), "IWS9821"},
      {"record length", short_message, "IWS9825"},
      {"header length", wrong_header, "IWS9825"},
      {"varying length", message({long_prefix}), "IWS9822"},
      {"null map", message({not_null_capable}), "IWS9824"},
  };
  for (const Case &c : cases) {
    Session &s = session();
    ASSERT_EQ(open(s, "REPLACE * INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
    // A good record goes first, so the case also shows that records already accepted are given up
    // with the bad one.
    const Bytes good = message({record(5, "ok", {0x00, 0x01, 0x0F}, "2024-03-01")});
    EXPECT_TRUE(s.data(good.data(), good.size()).empty());
    const Bytes report = s.data(c.message.data(), c.message.size());
    ASSERT_FALSE(report.empty()) << c.what;
    EXPECT_EQ(report_of(report).text.substr(0, 7), c.id) << c.what << ": " << report_of(report).text;
    s.end_statement();  // the upload was abandoned: nothing to commit
    EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"})) << c.what;
    // Three digits of ID and one null flag make the 4 bytes, so exactly one record is read back.
    EXPECT_EQ(select(s, "SELECT ID FROM SALES/ITEM").data.size(), 4u) << c.what;  // still usable
  }
}

TEST_F(Uploads, IgnoredDecimalErrorsStoreZero) {
  Session &s = session();
  run(s, "OPTIONS IGNDECERR(Y) TIMFMT(HMS) TIMSEP(':') DATFMT(MDY) DATSEP('/')");
  ASSERT_EQ(open(s, "REPLACE ID,PRICE,ADDED INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  // ID 4, then a packed PRICE with A as a digit. Under IGNDECERR(Y) the whole value becomes 0 and
  // the record is kept, where the default refuses the upload with IWS9820.
  Bytes r{0xF0, 0xF0, 0xF4, 0x12, 0xA4, 0x5F};
  const Bytes date = ebcdic("03/01/24");
  r.insert(r.end(), date.begin(), date.end());
  // Three flags, since the null map covers the columns named in the statement and not all those of
  // the file.
  r.insert(r.end(), {0xF0, 0xF0, 0xF0});
  const Bytes m = message({r});
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  s.end_statement();
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"4|NULL|0|2024-03-01"}));  // DESCR not sent: null
}

TEST_F(Uploads, PlainFormBelowLevel1414) {
  Session &s = session(0x1413);
  ASSERT_EQ(open(s, "REPLACE ID,DESCR INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ")[4], 0x80);
  // Below level 1414 a record has neither length prefixes nor a null map: 3 + 6 = 9 bytes here.
  Bytes r{0xF0, 0xF1, 0xF2};
  const Bytes d = ebcdic("cup   ");
  r.insert(r.end(), d.begin(), d.end());
  const Bytes m = message({r, r});
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  s.end_statement();
  // Without a length nothing tells padding from text, so DESCR keeps its trailing blanks. Of the
  // columns not sent, PRICE becomes 0 and ADDED, which can be null, NULL.
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"12|cup   |0|NULL", "12|cup   |0|NULL"}));
}

TEST_F(Uploads, CreatesSourceAndDataFiles) {
  Session &s = session();
  // A source file: the PC sends the text; sequence numbers are made here.
  Bytes reply = open(
      s,
      "REPLACE * INTO SALES/QSRC CRTFILE(YES) FILETYPE(SOURCE) RCDLEN(92) PUBAUT(ALL) FILETEXT('Data')  CRTMBR(YES) ");
  ASSERT_EQ(reply[4], 0x80) << report_of(reply).text;
  Reply r = decode_reply({reply});
  ASSERT_EQ(r.fields.size(), 1u);
  EXPECT_EQ(r.fields[0].name, "SRCDTA");
  // Of the record length 92, only 80 bytes are text. The other 12 belong to the columns the host
  // fills in itself.
  EXPECT_EQ(r.fields[0].byte4, 80);
  Bytes line1 = ebcdic("first line"), line2 = ebcdic("second");
  line1.resize(80, 0x40);
  line2.resize(80, 0x40);
  // The null flag of the only field sent, which makes each record 81 bytes.
  line1.push_back(0xF0);
  line2.push_back(0xF0);
  const Bytes m = message({line1, line2});
  EXPECT_TRUE(s.data(m.data(), m.size()).empty());
  s.end_statement();
  Catalogue c = catalogue();
  const FileInfo src = *c.file("SALES", "QSRC");
  EXPECT_TRUE(src.source);
  EXPECT_EQ(src.pubaut, "*ALL");
  EXPECT_EQ(src.text, "Data");
  const auto lines = rows(src, "QSRC");
  ASSERT_EQ(lines.size(), 2u);
  // The second record is numbered 200 and has 0 in the next column. Six characters of prefix and
  // eight of text make the 14 compared.
  EXPECT_EQ(lines[1].substr(0, 14), "200|0|second  ");

  // A data file whose fields come from a reference file, with a member text.
  reply = open(s,
               "REPLACE PRICE,ID INTO SALES/NEW CRTFILE(YES) FILETYPE(DATA) REFFILE(SALES/ITEM) PUBAUT(READ)  "
               "CRTMBR(YES) MBRTEXT('Weekly') ");
  ASSERT_EQ(reply[4], 0x80) << report_of(reply).text;
  EXPECT_FALSE(c.file("SALES", "NEW"));  // others see it once the upload is stored
  s.end_statement();
  const FileInfo made = *c.file("SALES", "NEW");
  ASSERT_EQ(made.fields.size(), 2u);
  // The new file takes its field order from the statement, PRICE before ID, and only the
  // definitions from the reference file.
  EXPECT_EQ(made.fields[0].name, "PRICE");
  EXPECT_EQ(made.fields[0].type, kPacked);
  EXPECT_EQ(c.member(made, "NEW")->text, "Weekly");

  // A new member of an existing file; a data file of one character field.
  EXPECT_EQ(open(s, "REPLACE * INTO SALES/ITEM(M2) CRTFILE(NO)  CRTMBR(YES) MBRTEXT('Second') ")[4], 0x80);
  s.end_statement();
  EXPECT_EQ(c.member(item_, "M2")->text, "Second");
  EXPECT_EQ(
      open(s, "REPLACE * INTO SALES/LINES CRTFILE(YES) FILETYPE(DATA) RCDLEN(40) PUBAUT(READ/WRITE)  CRTMBR(YES) ")[4],
      0x80);
  s.end_statement();
  // Without a reference file, a data file gets a single field as long as RCDLEN says.
  EXPECT_EQ(c.file("SALES", "LINES")->fields[0].length, 40);
}

TEST_F(Uploads, BadReplaceStatements) {
  // Created without a member, so the check below can tell whether a refused statement with
  // CRTMBR(YES) added one.
  catalogue().create_file("SALES", "QSRC", true, "", "*CHANGE", source_fields(92));
  struct Case {
    const char *statement;
    const char *id;
  };
  // A column named twice is refused with the same message number as an unknown one. CRTFILE(YES)
  // for a file that exists is an error, not a replace.
  const Case cases[] = {
      {"REPLACE * INTO SALES/NOFILE CRTFILE(NO)  CRTMBR(NO) ", "IWS9812"},
      {"REPLACE * INTO NOLIB/ITEM CRTFILE(NO)  CRTMBR(NO) ", "IWS9811"},
      {"REPLACE * INTO SALES/ITEM(NOMBR) CRTFILE(NO)  CRTMBR(NO) ", "IWS9813"},
      {"REPLACE NOSUCH INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ", "IWS9809"},
      {"REPLACE ID,ID INTO SALES/ITEM CRTFILE(NO)  CRTMBR(NO) ", "IWS9809"},
      {"REPLACE ID,SRCDTA INTO SALES/QSRC CRTFILE(NO)  CRTMBR(YES) ", "IWS9809"},
      {"REPLACE * INTO SALES/ITEM CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(ALL)  CRTMBR(YES) ", "IWS9815"},
      {"REPLACE * INTO SALES/X CRTFILE(YES) FILETYPE(SOURCE) RCDLEN(5) PUBAUT(ALL)  CRTMBR(YES) ", "IWS9830"},
      {"REPLACE A,B INTO SALES/X CRTFILE(YES) FILETYPE(DATA) REFFILE(SALES/ITEM) PUBAUT(ALL)  CRTMBR(YES) ", "IWS9809"},
      {"REPLACE * INTO SALES/ITEM CRTFILE(MAYBE)", "IWS9801"},
      {"REPLACE * INTO SALES/ITEM MBRTEXT('unended", "IWS9802"},
      // A text as the PC sends it, typed with a single apostrophe.
      {"REPLACE * INTO SALES/ITEM(M3) CRTFILE(NO)  CRTMBR(YES) MBRTEXT('Bob's') ", "IWS98"},
  };
  Session &s = session();
  // Compares only as many characters as the expected id has: seven for a full message number, five
  // for the last case, which accepts any number beginning with 98.
  for (const Case &c : cases) EXPECT_EQ(fails(s, c.statement).text.substr(0, std::strlen(c.id)), c.id) << c.statement;
  Catalogue c = catalogue();
  // Refused statements must leave no trace, even those that asked for a new file or member.
  EXPECT_FALSE(c.file("SALES", "X"));
  EXPECT_EQ(c.members(*c.file("SALES", "QSRC")).size(), 0u);
  EXPECT_FALSE(c.member(item_, "M3"));
  EXPECT_EQ(rows(item_, "ITEM"), (std::vector<std::string>{"1|old|100|2000-01-01"}));
}

}  // namespace
}  // namespace tarn::host::db::test
