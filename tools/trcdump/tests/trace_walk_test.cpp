// Walking and printing traces made with the shared record layout: whole
// traces with and without the table, in both directions, and damaged ones.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "trace_format.h"
#include "trace_print.h"
#include "trace_walk.h"

namespace {

using namespace tarn;
using Bytes = std::vector<uint8_t>;

// A record of `data`; `named`, when given, is the length the call named
// (nRequestLength before, *lpnReturnLength after), else the data's.
void AddRecord(Bytes &file, uint8_t marker, const std::string &data, uint8_t function = 1, int named = -1,
               uint16_t bufferLength = 4096) {
  trace::TraceRecord r;
  r.marker = marker;
  r.function = function;
  r.seconds = 1798192800;  // 2026-12-25 10:00:00 UTC
  r.milliseconds = 7;
  r.minutesWest = -60;
  r.bufferAddress = 0x00405000;
  r.bufferLength = bufferLength;
  const uint16_t namedLength = static_cast<uint16_t>(named < 0 ? data.size() : static_cast<size_t>(named));
  r.requestLength = marker == trace::kBeforeCall ? namedLength : 0;
  r.returnLength = marker == trace::kAfterCall ? namedLength : 0;
  r.returnCode = marker == trace::kAfterCall ? 8191 : 0;
  std::memcpy(r.systemText, "SYSTEM(S1)", 10);
  uint8_t header[trace::kHeaderSize];
  trace::EncodeHeader(r, data.size(), header);
  file.insert(file.end(), header, header + sizeof header);
  file.insert(file.end(), data.begin(), data.end());
  uint8_t length[2];
  trace::EncodeLength(static_cast<uint16_t>(data.size() + trace::kRecordOverhead), length);
  file.insert(file.end(), length, length + 2);
}

// An identity table but for EBCDIC 0xC1..0xC3, which read "ABC".
Bytes Table() {
  Bytes table(256);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  table[0xC1] = 'A', table[0xC2] = 'B', table[0xC3] = 'C';
  return table;
}

// Table, then two calls: 4 records at 256, 344, 432 and 514.
Bytes TwoCalls() {
  // The offsets follow from the data sizes: 256 + 88 = 344, + 88 = 432, + 82 = 514, and the last
  // record of 18 + 82 = 100 bytes ends the file at 614.
  Bytes file = Table();
  AddRecord(file, trace::kBeforeCall, "SELECT");
  AddRecord(file, trace::kAfterCall, "\xC1\xC2\xC3\x01\x02\x03");
  AddRecord(file, trace::kBeforeCall, "", 3);
  // The 18 bytes need a second line in the hexadecimal dump. The run of 13 zeros also matters to
  // the damage tests: a file cut 5 bytes short then ends in two zeros, which a backward walk reads
  // as a record length of 0.
  AddRecord(file, trace::kAfterCall, std::string("\xC1\xC2\xC3", 3) + std::string(13, '\0') + "\xC1\xC1", 3);
  return file;
}

std::vector<size_t> Offsets(const trcdump::Walk &walk) {
  std::vector<size_t> offsets;
  for (const trcdump::RecordSpan &span : walk.records) offsets.push_back(span.offset);
  return offsets;
}

TEST(TraceWalk, BothWaysFindTheSameRecordsWithAndWithoutTheTable) {
  const Bytes withTable = TwoCalls();
  // Dropping the 256 table bytes moves each record down by 256, so the same distances are checked
  // from a start of 0.
  const Bytes without(withTable.begin() + 256, withTable.end());
  EXPECT_TRUE(trcdump::StartsWithTable(withTable));
  EXPECT_FALSE(trcdump::StartsWithTable(without));
  for (const Bytes *file : {&withTable, &without}) {
    const size_t start = file == &withTable ? 256 : 0;
    const trcdump::Walk forwards = trcdump::WalkForwards(*file), backwards = trcdump::WalkBackwards(*file);
    EXPECT_FALSE(forwards.damage);
    EXPECT_FALSE(backwards.damage);
    EXPECT_EQ(start, forwards.firstRecord);
    // The distances are running sums of the record lengths: 88, 88 + 88 = 176, 176 + 82 = 258.
    EXPECT_EQ((std::vector<size_t>{start, start + 88, start + 176, start + 258}), Offsets(forwards));
    EXPECT_EQ((std::vector<size_t>{start + 258, start + 176, start + 88, start}), Offsets(backwards));
  }
  // An empty file counts as a whole trace with no records, not as a damaged one.
  EXPECT_TRUE(trcdump::WalkForwards({}).records.empty());
  EXPECT_FALSE(trcdump::WalkForwards({}).damage);
}

// Each damage stops the walk at the record it hits, forwards and backwards.
TEST(TraceWalk, DamagedRecordsAreFlaggedWhereTheyAre) {
  // Each case changes a fresh copy of the two calls. The counts differ by direction because each
  // walk keeps only the whole records it meets before the damage, coming from its own end.
  struct Case {
    const char *name;
    void (*damage)(Bytes &);
    size_t wholeForwards, damagedAt;  // records before the damage; where it starts
    const char *forwardsSays;
    size_t wholeBackwards;
    const char *backwardsSays;
  };
  // Lengths are stored low byte first, which explains the numbers. Cutting the file to 433 bytes
  // leaves 0x00 from the second record's closing length and 0x52 from the third's opening one,
  // read backwards as 0x5200 = 20992. Setting byte 433 to 0x10 turns 82 (0x0052) into 0x1052 =
  // 4178. Doing the same to the file's last byte turns 100 (0x0064) into 0x1064 = 4196, more than
  // the 358 bytes of records. Byte 344 + 86 is the low byte of the second record's closing 88, so
  // it becomes 0.
  const Case cases[] = {
      {"the file ends inside the last record", [](Bytes &f) { f.resize(f.size() - 5); }, 3, 514,
       "goes beyond the end of the file (95 bytes left)", 0, "record length 0 at its end is less than"},
      {"the file ends inside a record length", [](Bytes &f) { f.resize(433); }, 2, 432, "ends inside the record length",
       0, "record length 20992 at its end reaches before the first record"},
      {"the lengths of the second record disagree", [](Bytes &f) { f[344 + 86] = 0; }, 1, 344,
       "record lengths disagree: 88 at its start, 0 at its end", 2, "less than the 82 bytes"},
      {"the length of the third record goes beyond the file", [](Bytes &f) { f[433] = 0x10; }, 2, 432,
       "record length 4178 goes beyond the end of the file", 1, "record lengths disagree: 82 at its end, 4178"},
      {"the last record's trailing length is too large", [](Bytes &f) { f[f.size() - 1] = 0x10; }, 3, 514,
       "record lengths disagree: 100 at its start, 4196", 0, "reaches before the first record"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = TwoCalls();
    c.damage(file);
    const trcdump::Walk forwards = trcdump::WalkForwards(file);
    EXPECT_EQ(c.wholeForwards, forwards.records.size());
    // Must stop the test on failure, since the next lines read through the damage.
    ASSERT_TRUE(forwards.damage);
    EXPECT_EQ(c.damagedAt, forwards.damage->offset);
    EXPECT_NE(std::string::npos, forwards.damage->what.find(c.forwardsSays)) << forwards.damage->what;
    const trcdump::Walk backwards = trcdump::WalkBackwards(file);
    EXPECT_EQ(c.wholeBackwards, backwards.records.size());
    ASSERT_TRUE(backwards.damage);
    EXPECT_NE(std::string::npos, backwards.damage->what.find(c.backwardsSays)) << backwards.damage->what;
  }
}

TEST(TracePrint, ShowsTheTableFieldsAndDataAndTheDamage) {
  Bytes file = TwoCalls();
  std::ostringstream out;
  EXPECT_TRUE(trcdump::PrintTrace(file, false, out));
  const std::string text = out.str();
  // Fragments are searched for one by one, so their order in the output is not checked. The bytes
  // C1 C2 C3 show the two text columns apart: dots as ASCII, ABC through the table. SELECT reads
  // the same in both because the table maps those bytes to themselves.
  for (const char *expected :
       {"Translation table EBCDIC to ASCII (256 bytes", "    C_   C0 41 42 43 C4",
        "Record 1 at offset 256, 88 bytes: before the call\n"
        "  time                  2026-12-25 10:00:00.007 UTC (time zone -60 minutes west of Greenwich, "
        "daylight saving time 0)\n",
        "  bFunction             1 TF_OPEN_TRANSFER\n  lpachBufferAddress    0x00405000\n",
        "  lpachSystemAddress    0x00000000 (null) -> \"SYSTEM(S1)\"\n", "  nRequestLength        6\n",
        "    0000  53 45 4C 45 43 54", "  |SELECT|           EBCDIC |SELECT|\n",
        "Record 2 at offset 344, 88 bytes: after the call\n",
        "  return code           8191 (0x1FFF)\n  data                  6 bytes\n"
        "    0000  C1 C2 C3 01 02 03                                |......|           EBCDIC |ABC...|\n",
        "Record 3 at offset 432, 82 bytes: before the call", "Record 4 at offset 514, 100 bytes", "    0010  C1 C1 ",
        "4 records\n"}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n--- in ---\n" << text;
  }

  // The last record now has 95 of its 100 bytes, and the file ends at 609.
  file.resize(file.size() - 5);
  // Forwards, three records print before the damage; in reverse the walk fails at once, so none
  // do.
  for (const bool reverse : {false, true}) {
    std::ostringstream damaged;
    EXPECT_FALSE(trcdump::PrintTrace(file, reverse, damaged));
    const char *expected =
        reverse ? "Damaged record 1 from the end, ending at offset 609: record length 0 at its end is less than"
                : "Damaged record 4 at offset 514: record length 100 goes beyond";
    EXPECT_NE(std::string::npos, damaged.str().find(expected)) << damaged.str();
    EXPECT_NE(std::string::npos,
              damaged.str().find(reverse ? "0 records, then a damaged one\n" : "3 records, then a damaged one\n"));
  }
}

// A file without the table is read from its first byte even when the
// first record's length is damaged, and one whose first marker is damaged
// is still read as records; a file with the table is not taken for records.
TEST(TraceWalk, TheTableIsToldFromADamagedFirstRecord) {
  const Bytes whole = TwoCalls();
  const Bytes records(whole.begin() + 256, whole.end());
  struct Case {
    const char *name;
    const Bytes *file;
    void (*damage)(Bytes &);
    bool table;
    size_t wholeRecords;
    const char *says;  // the damage, forwards; null for none
  } cases[] = {
      {"first length too small", &records, [](Bytes &f) { f[0] = 5; }, false, 0, "record length 5 is less than"},
      {"first length too large", &records, [](Bytes &f) { f[1] = 0x40; }, false, 0, "goes beyond the end of the file"},
      {"first marker damaged", &records, [](Bytes &f) { f[12] = 9; }, false, 4, nullptr},
      {"table with a marker-like length", &whole, [](Bytes &f) { f[0] = 88, f[1] = 0; }, true, 4, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = *c.file;
    c.damage(file);
    EXPECT_EQ(c.table, trcdump::StartsWithTable(file));
    const trcdump::Walk walk = trcdump::WalkForwards(file);
    EXPECT_EQ(c.table ? 256u : 0u, walk.firstRecord);
    EXPECT_EQ(c.wholeRecords, walk.records.size());
    ASSERT_EQ(c.says != nullptr, walk.damage.has_value());
    if (c.says) {
      EXPECT_EQ(0u, walk.damage->offset);
      EXPECT_NE(std::string::npos, walk.damage->what.find(c.says)) << walk.damage->what;
    }
  }
}

// Records that walk but are damaged inside: a marker that is neither 1 nor
// 2, data whose length disagrees with the length the call named. Each is
// named and the trace counts as damaged; data bounded by nBufferLength or
// left out because they could not be read are noted, and are not damage.
TEST(TracePrint, RecordsDamagedInsideAreNamedAndFailTheTrace) {
  struct Case {
    const char *name;
    void (*add)(Bytes &);
    bool whole;
    const char *says;
  } cases[] = {
      {"a marker of 7", [](Bytes &f) { AddRecord(f, 7, "SELECT"); }, false,
       "88 bytes: neither before nor after a call (marker damaged)"},
      {"nRequestLength longer than the data", [](Bytes &f) { AddRecord(f, trace::kBeforeCall, "SELECT", 1, 9); }, false,
       "6 bytes (damaged: nRequestLength names 9, nBufferLength 4096)"},
      {"nRequestLength shorter than the data", [](Bytes &f) { AddRecord(f, trace::kBeforeCall, "SELECT", 1, 2); },
       false, "6 bytes (damaged: nRequestLength names 2, nBufferLength 4096)"},
      {"data longer than *lpnReturnLength", [](Bytes &f) { AddRecord(f, trace::kAfterCall, "ANSWER", 2, 3); }, false,
       "6 bytes (damaged: *lpnReturnLength names 3, nBufferLength 4096)"},
      {"data bounded by nBufferLength",
       [](Bytes &f) { AddRecord(f, trace::kAfterCall, std::string(16, 'x'), 5, 43690, 16); }, true,
       "16 bytes (of the 43690 that *lpnReturnLength names: bounded by nBufferLength)"},
      {"data that could not be read", [](Bytes &f) { AddRecord(f, trace::kBeforeCall, "", 1, 20); }, true,
       "0 bytes (of the 20 that nRequestLength names: the buffer could not be read)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = TwoCalls();
    c.add(file);
    AddRecord(file, trace::kAfterCall, "");
    for (const bool reverse : {false, true}) {
      std::ostringstream out;
      EXPECT_EQ(c.whole, trcdump::PrintTrace(file, reverse, out));
      EXPECT_NE(std::string::npos, out.str().find(c.says)) << out.str();
      EXPECT_NE(std::string::npos, out.str().find(c.whole ? "6 records\n" : "6 records (1 of them damaged inside)\n"))
          << out.str();
    }
  }
}

}  // namespace
