// tarnhost serve's conversation layer and database engine together, over
// loopback, on a demonstration database: a SELECT and a REPLACE as the PC
// side of the router's conversation engine sends them, at host level 0x1414
// (records with a null map) and 0x1300 (without).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database_engine.h"
#include "demo_db.h"
#include "host_server.h"
#include "pc_client.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// A host server on a fresh demonstration database in a folder of its own.
class DemoHost {
 public:
  explicit DemoHost(uint16_t level, long big_records = 20)
      : dir_(make_temp_folder("tarn-host-e2e")), log_(std::tmpfile()) {
    std::string error;
    const std::string db = dir_ + "/host.db";
    if (dir_.empty() || !admin::build_demo_db(db, big_records, &error) ||
        !(engine_ = open_database_engine(db, DatabaseOptions(), &error))) {
      ADD_FAILURE() << "demonstration database: " << error;
      return;
    }
    ServerOptions options;
    options.level = level;
    server_ = std::make_unique<HostServer>(*engine_, options, log_);
    if (!server_->start(&error)) ADD_FAILURE() << "host server: " << error;
  }
  ~DemoHost() {
    server_.reset();
    engine_.reset();
    if (!dir_.empty()) remove_folder(dir_);
  }
  uint16_t port() const { return server_ ? server_->port() : 0; }
  size_t active_conversations() const { return server_ ? server_->active_conversations() : 0; }

 private:
  std::string dir_;
  ConversationLog log_;
  std::unique_ptr<StatementEngine> engine_;
  std::unique_ptr<HostServer> server_;
};

Bytes Hex(const char *digits) {
  Bytes out;
  for (const char *p = digits; p[0] && p[1]; p += 2) {
    unsigned v = 0;
    std::sscanf(p, "%2x", &v);
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// An answer as the PC reads it: the open reply's status byte and field
// count, the field descriptions, and the records decoded from the runs.
struct Answer {
  uint8_t status = 0xFF;
  size_t fields = 0;
  std::vector<Bytes> descriptions;
  Bytes records;  // decoded, back to back
  bool decoded = false;
};

Answer Read(const std::vector<Bytes> &messages) {
  Answer a;
  Bytes stream;
  for (const Bytes &m : messages) {
    EXPECT_EQ(static_cast<size_t>(m.at(0) << 8 | m.at(1)), m.size());
    stream.insert(stream.end(), m.begin() + 4, m.end());
  }
  if (stream.size() < 3) return a;
  a.status = stream[0];
  a.fields = stream[2];
  size_t at = 3;
  for (size_t i = 0; i < a.fields && at + 2 <= stream.size(); ++i) {
    const size_t n = static_cast<size_t>(stream[at] << 8 | stream[at + 1]);
    a.descriptions.emplace_back(stream.begin() + at, stream.begin() + at + n);
    at += n;
  }
  // Runs: 00 literal, 10 blanks, 11 one byte repeated; n in the low 6 bits.
  while (at < stream.size()) {
    const uint8_t control = stream[at++];
    const size_t n = control & 0x3F;
    switch (control >> 6) {
      case 0:
        if (at + n > stream.size()) return a;
        a.records.insert(a.records.end(), stream.begin() + at, stream.begin() + at + n);
        at += n;
        break;
      case 2:
        a.records.insert(a.records.end(), n, 0x40);
        break;
      case 3:
        if (at >= stream.size()) return a;
        a.records.insert(a.records.end(), n, stream[at++]);
        break;
      default:
        return a;
    }
  }
  a.decoded = true;
  return a;
}

// DEMO/TYPES as the host describes it: length of the description, type,
// bytes 3 and 4 (length, or decimals and length), digits, flags with the
// name's length, the name.
const char *const kTypesDescriptions[] = {
    "000A"
    "02"
    "000C"
    "00"
    "03"
    "C3C8D9",  // CHR: character 12
    "000B"
    "02"
    "0016"
    "00"
    "C4"
    "E5C3C8D9",  // VCHR: varying 20 (+2), null capable
    "000B"
    "00"
    "0004"
    "00"
    "04"
    "C8C5E7C6",  // HEXF: hexadecimal 4
    "000B"
    "01"
    "0002"
    "04"
    "04"
    "C2C9D5F2",  // BIN2
    "000B"
    "01"
    "0204"
    "09"
    "04"
    "C2C9D5F4",  // BIN4: 2 decimals
    "000A"
    "03"
    "0207"
    "07"
    "03"
    "E9D6D5",  // ZON: 7,2
    "000A"
    "04"
    "0508"
    "0F"
    "83"
    "D7C3D2",  // PCK: 15,5 in 8 bytes, null capable
    "000A"
    "04"
    "0410"
    "1F"
    "03"
    "C2C9C7",  // BIG: 31,4 in 16 bytes
    "000A"
    "0B"
    "000A"
    "00"
    "83"
    "C4C1E3",  // DAT: ISO, null capable
    "000A"
    "0C"
    "0008"
    "00"
    "03"
    "E3C9D4",  // TIM: ISO
    "000A"
    "0D"
    "001A"
    "00"
    "03"
    "E3D4E2",  // TMS
};
constexpr size_t kTypesRecords = 24;
constexpr size_t kTypesData = 119;  // field bytes, the varying field's length included
constexpr size_t kVaryingAt = 12;   // offset of VCHR's length

void ExpectTypesDescriptions(const Answer &a) {
  ASSERT_EQ(a.fields, 11u);
  ASSERT_EQ(a.descriptions.size(), 11u);
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(a.descriptions[i], Hex(kTypesDescriptions[i])) << i;
}

struct Level {
  uint16_t level;
  bool nullMap;
};
const Level kLevels[] = {{0x1414, true}, {0x1300, false}};

TEST(HostEndToEnd, SelectGivesDescriptionsAndRunLengthCodedRecords) {
  for (const Level &l : kLevels) {
    SCOPED_TRACE(l.nullMap ? "level 1414" : "level 1300");
    DemoHost host(l.level);
    Pc pc(host.port());
    ASSERT_EQ(pc.allocate_result, APPC_OK);
    const Bytes startup = pc.startup();
    ASSERT_EQ(startup.size(), 10u);
    EXPECT_EQ(startup[7] << 8 | startup[6], l.level);

    const Answer a = Read(pc.statement("SELECT * FROM DEMO/TYPES"));
    EXPECT_EQ(pc.last_rc, APPC_OK);
    EXPECT_TRUE(pc.c->holds_send());
    EXPECT_EQ(a.status, 0x01);
    ExpectTypesDescriptions(a);
    ASSERT_TRUE(a.decoded);
    const size_t length = kTypesData + (l.nullMap ? 11 : 0);
    ASSERT_EQ(a.records.size(), kTypesRecords * length);
    // Record 1 starts "Müller" and "Zürich" (6 characters of 20); record 4
    // has null VCHR, PCK and DAT.
    EXPECT_EQ(Bytes(a.records.begin(), a.records.begin() + 20), Hex("D4DC93938599404040404040"
                                                                    "0006"
                                                                    "E9DC99898388"));
    if (l.nullMap) {
      EXPECT_EQ(Bytes(a.records.begin() + 4 * length - 11, a.records.begin() + 4 * length),
                Hex("F0F1F0F0F0F0F1F0F1F0F0"));
      EXPECT_EQ(Bytes(a.records.begin() + length - 11, a.records.begin() + length), Bytes(11, 0xF0));
    }
    // A statement the host cannot run answers a status report; the
    // conversation goes on.
    const std::vector<Bytes> bad = pc.statement("SELECT * FROM DEMO/NOSUCH");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(status_of(bad[0]), 12288);
    EXPECT_EQ(report_text(bad[0]).substr(0, 7), "IWS9812");
    EXPECT_EQ(Read(pc.statement("SELECT CHR FROM DEMO/TYPES")).records.size(), kTypesRecords * (l.nullMap ? 13 : 12));
  }
}

TEST(HostEndToEnd, ReplaceStoresTheDataMessagesOfThePc) {
  for (const Level &l : kLevels) {
    SCOPED_TRACE(l.nullMap ? "level 1414" : "level 1300");
    DemoHost host(l.level);
    Pc pc(host.port());
    ASSERT_EQ(pc.startup().size(), 10u);
    const size_t length = kTypesData + (l.nullMap ? 11 : 0);
    const Answer source = Read(pc.statement("SELECT * FROM DEMO/TYPES"));
    ASSERT_EQ(source.records.size(), kTypesRecords * length);

    // Records 1 and 4 go back into a new member. Below level 1414 the host
    // takes no null map and no length in front of the varying field.
    const Answer open = Read(pc.statement("REPLACE * INTO DEMO/TYPES(E2E) CRTFILE(NO)  CRTMBR(YES) "));
    EXPECT_EQ(open.status, 0x80);
    ExpectTypesDescriptions(open);
    ASSERT_TRUE(pc.c->holds_send());
    Bytes data = {0, 0, 0x14, 0x08};
    std::vector<Bytes> sent;
    for (size_t n : {0, 3}) {
      Bytes r(source.records.begin() + n * length, source.records.begin() + (n + 1) * length);
      if (!l.nullMap) r.erase(r.begin() + kVaryingAt, r.begin() + kVaryingAt + 2);
      data.insert(data.end(), r.begin(), r.end());
      sent.push_back(r);
    }
    data[0] = static_cast<uint8_t>(data.size() >> 8);
    data[1] = static_cast<uint8_t>(data.size());
    ASSERT_EQ(pc.send(data), APPC_OK);
    ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // the data are complete

    // The next statement on the conversation reads the member back.
    const Answer back = Read(pc.statement("SELECT * FROM DEMO/TYPES(E2E)"));
    EXPECT_EQ(back.status, 0x01);
    ASSERT_EQ(back.records.size(), 2 * length);
    for (size_t n = 0; n < 2; ++n) {
      Bytes expected = sent[n];
      if (!l.nullMap) {
        // Stored at the full 20 characters, and sent with that length.
        const Bytes prefix = {0x00, 0x14};
        expected.insert(expected.begin() + kVaryingAt, prefix.begin(), prefix.end());
      }
      EXPECT_EQ(Bytes(back.records.begin() + n * length, back.records.begin() + (n + 1) * length), expected)
          << "record " << n + 1;
    }
    // The demonstration member itself is untouched.
    EXPECT_EQ(Read(pc.statement("SELECT * FROM DEMO/TYPES(TYPES)")).records, source.records);
  }
}

// One conversation sends statements that used to take the server down or
// hold it, then one that runs for minutes; fifty others are served all the
// while, and ending the long one frees its thread.
TEST(HostEndToEnd, HostileStatementsLeaveTheOthersServed) {
  DemoHost host(0x1414, 2000);
  Pc attacker(host.port());
  ASSERT_EQ(attacker.startup().size(), 10u);
  const std::string where = "SELECT CUSTNO FROM SALES/CUSTOMER WHERE ";
  std::string abs_calls, sum;
  for (int i = 0; i < 500; ++i) abs_calls += "ABS(";
  for (int i = 0; i < 2000; ++i) sum += " + CUSTNO";
  for (const std::string &statement :
       {where + "CUSTNO = " + std::string(1500, '-') + "1",
        where + std::string(1800, '(') + "CUSTNO = 1" + std::string(1800, ')'),
        "SELECT " + abs_calls + "CUSTNO" + std::string(500, ')') + " FROM SALES/CUSTOMER",
        "SELECT CUSTNO" + sum + " FROM SALES/CUSTOMER",
        where + "NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT "
                "NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT CUSTNO = 1"}) {
    const auto reply = attacker.statement(statement);
    ASSERT_EQ(reply.size(), 1u) << statement.substr(0, 60);
    EXPECT_EQ(report_text(reply[0]).substr(0, 7), "IWS9840") << report_text(reply[0]);
  }
  // Eight thousand million combinations to count.
  ASSERT_EQ(attacker.send(message("SELECT COUNT(*) FROM DEMO/BIG, DEMO/BIG, DEMO/BIG *INNER")), APPC_OK);
  ASSERT_EQ(attacker.c->prepare_to_receive(), APPC_OK);

  constexpr int kOthers = 50;
  std::atomic<int> served{0};
  std::vector<std::thread> others;
  for (int i = 0; i < kOthers; ++i) {
    others.emplace_back([&] {
      Pc pc(host.port());
      if (pc.allocate_result != APPC_OK || pc.startup().size() != 10u) return;
      bool all = true;
      for (int k = 0; k < 3; ++k) {
        const Answer a = Read(pc.statement("SELECT CUSTNO, NAME FROM SALES/CUSTOMER WHERE CUSTNO > 1010"));
        all = all && a.status == 0x01 && a.decoded && !a.records.empty();
      }
      pc.c->deallocate(0);
      if (all) ++served;
    });
  }
  for (auto &t : others) t.join();
  EXPECT_EQ(served, kOthers);
  // The long statement is still at work (the others' threads end just
  // after their PCs); the end of its conversation stops it.
  for (int i = 0; i < 400 && host.active_conversations() > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(host.active_conversations(), 1u);
  attacker.c->deallocate(0);
  for (int i = 0; i < 400 && host.active_conversations() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(host.active_conversations(), 0u);
}

}  // namespace
}  // namespace tarn::host
