// tarnhost's administration commands: CSV load and dump, and demo-db.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "admin.h"
#include "catalogue.h"
#include "charset.h"
#include "database_engine.h"
#include "sql.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

// Each test gets a folder of its own. db_ only names a file that does not exist yet, so the first
// command of a test has to create the database.
class Admin : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_folder("hostadmin-test");
    ASSERT_FALSE(dir_.empty());
    db_ = dir_ + "/host.db";
  }
  void TearDown() override { remove_folder(dir_); }

  // Runs one command in this process and returns its exit status. The program name goes in before
  // the pointers are collected, because the insertion may move the strings that argv points into.
  // The array has no closing null pointer, so the count is its only bound.
  int tarnhost(std::vector<std::string> args) {
    args.insert(args.begin(), "tarnhost");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    return admin_command(static_cast<int>(argv.size()), argv.data());
  }
  // Binary mode keeps the CRLF line ends as given. The temporary stream closes at the end of its
  // statement, so the file is complete before a command reads it.
  std::string write(const std::string &name, const std::string &text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_, db_;
};

// The rows probe the edges of the types: -32768 is the lowest 16-bit value, 21474836.47 is
// 2147483647 with two decimals, and BIG in the first row fills all 31 digits. Nothing between two
// commas stands for null, while "" is an empty string: VCHR is null in the second row and empty in
// the third.
const char kCsv[] =
    "CHR,VCHR,HEXF,BIN2,BIN4,ZON,PCK,BIG,DAT,TIM,TMS\r\n"
    "\"Müller, Jäger\",\"  lead\",\"00FF10AB\",-32768,-12.34,99999.99,1234567890.12345,"
    "-123456789012345678901234567.8901,\"2024-02-29\",\"23:59:59\",\"2024-03-01 13:45:00.123456\"\r\n"
    "\"say \"\"hi\"\"\",,\"00000000\",0,0.00,-0.05,,0.0000,,\"00:00:00\",\"0001-01-01 00:00:00.000000\"\r\n"
    "\"\",\"\",\"01020304\",7,21474836.47,0.00,-0.00001,1.0000,\"1999-12-31\",\"12:00:00\",\"9999-12-31 "
    "23:59:59.999999\"\r\n";

// The dump is compared byte for byte with the input, so kCsv has to be written just as dump writes
// it: quotes around text and dates, all decimals of the field's scale, CRLF ends.
TEST_F(Admin, CsvRoundTripsThroughLoadAndDump) {
  ASSERT_EQ(tarnhost({"create-library", "--db", db_, "DEMO", "--text", "Demo"}), 0);
  ASSERT_EQ(tarnhost({"create-file", "--db", db_, "DEMO/ALLTYPES", "CHR:CHAR(14)", "VCHR:VARCHAR(10):NULL",
                      "HEXF:HEX(4)", "BIN2:BINARY(2)", "BIN4:BINARY(4,2)", "ZON:ZONED(7,2)", "PCK:PACKED(15,5):NULL",
                      "BIG:PACKED(31,4)", "DAT:DATE:NULL", "TIM:TIME", "TMS:TIMESTAMP", "--text", "All types"}),
            0);
  ASSERT_EQ(tarnhost({"create-member", "--db", db_, "DEMO/ALLTYPES(M1)", "--text", "First"}), 0);
  ASSERT_EQ(tarnhost({"load", "--db", db_, "DEMO/ALLTYPES(M1)", write("in.csv", kCsv)}), 0);
  const std::string out = dir_ + "/out.csv";
  ASSERT_EQ(tarnhost({"dump", "--db", db_, "DEMO/ALLTYPES(M1)", out}), 0);
  EXPECT_EQ(read(out), kCsv);
  // *FIRST member when none is named.
  ASSERT_EQ(tarnhost({"dump", "--db", db_, "demo/alltypes", out}), 0);
  EXPECT_EQ(read(out), kCsv);
}

// One good row is loaded first. If a refused load stored or removed anything, the final dump would
// differ from that row.
TEST_F(Admin, BadInputChangesNothing) {
  ASSERT_EQ(tarnhost({"create-library", "--db", db_, "DEMO"}), 0);
  ASSERT_EQ(tarnhost({"create-file", "--db", db_, "DEMO/F", "A:CHAR(3)", "N:PACKED(5,2)"}), 0);
  ASSERT_EQ(tarnhost({"create-member", "--db", db_, "DEMO/F(F)"}), 0);
  const char good[] = "A,N\r\n\"abc\",1.50\r\n";
  ASSERT_EQ(tarnhost({"load", "--db", db_, "DEMO/F", write("good.csv", good)}), 0);
  // In order: four characters for CHAR(3), three decimals for a scale of two, no number at all, a
  // column the file lacks, a quote never closed, three values for two columns, and five integer
  // digits where PACKED(5,2) leaves room for three.
  const char *const bad[] = {"A,N\r\n\"abcd\",1\r\n", "A,N\r\n\"a\",1.234\r\n", "A,N\r\n\"a\",x\r\n",
                             "A,X\r\n\"a\",1\r\n",    "A,N\r\n\"a\r\n",         "A,N\r\n\"a\",1,2\r\n",
                             "A,N\r\n\"a\",12345\r\n"};
  for (const char *b : bad) EXPECT_EQ(tarnhost({"load", "--db", db_, "DEMO/F", write("bad.csv", b)}), 1) << b;
  const std::string out = dir_ + "/out.csv";
  ASSERT_EQ(tarnhost({"dump", "--db", db_, "DEMO/F", out}), 0);
  EXPECT_EQ(read(out), good);
  // Bad definitions and names.
  EXPECT_EQ(tarnhost({"create-file", "--db", db_, "DEMO/G", "A:CHAR(0)"}), 1);
  // One digit more than the PACKED(31,4) field that the round-trip test creates.
  EXPECT_EQ(tarnhost({"create-file", "--db", db_, "DEMO/G", "A:PACKED(32)"}), 1);
  EXPECT_EQ(tarnhost({"create-file", "--db", db_, "DEMO/G", "A:FLOAT"}), 1);
  EXPECT_EQ(tarnhost({"create-file", "--db", db_, "DEMO/TOOLONGNAME1", "A:CHAR(1)"}), 1);
  EXPECT_EQ(tarnhost({"create-file", "--db", db_, "NOLIB/G", "A:CHAR(1)"}), 1);
  EXPECT_EQ(tarnhost({"create-library", "--db", db_, "DEMO"}), 1);
  // A command name that is not known gives 2, as opposed to the 1 of a known command that fails.
  EXPECT_EQ(tarnhost({"nosuch"}), 2);
}

// Sends one statement through an engine session; returns the first message.
std::vector<uint8_t> first_reply(StatementEngine &engine, const std::string &statement) {
  // Copies every message and reports success each time, so the engine is never told to stop.
  struct Keep : ReplyChannel {
    std::vector<std::vector<uint8_t>> m;
    bool send(const uint8_t *p, size_t n) override {
      m.emplace_back(p, p + n);
      return true;
    }
  } keep;
  auto s = engine.open_session({"S1", "", 0x1414, 0x1414});
  // The engine takes statement text in EBCDIC. The conversion goes byte for byte, so the length
  // stays the same.
  std::vector<uint8_t> text(statement.size());
  charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(statement.data()), text.data(), text.size());
  s->statement(text.data(), text.size(), keep);
  // Throws when the engine sent nothing, which fails the test instead of reading past the end.
  return keep.m.at(0);
}

TEST_F(Admin, DemoDatabaseIsCompleteAndDeterministic) {
  ASSERT_EQ(tarnhost({"demo-db", db_, "--records", "500"}), 0);
  EXPECT_EQ(tarnhost({"demo-db", db_}), 1);  // an existing file is left alone
  const std::string again = dir_ + "/again.db";
  ASSERT_EQ(tarnhost({"demo-db", again, "--records", "500"}), 0);
  for (const char *name : {"DEMO/TYPES", "SALES/CUSTOMER", "SALES/ORDERS(Y2023)", "QGPL/QCLSRC(NIGHTLY)", "DEMO/BIG"}) {
    const std::string a = dir_ + "/a.csv", b = dir_ + "/b.csv";
    ASSERT_EQ(tarnhost({"dump", "--db", db_, name, a}), 0) << name;
    ASSERT_EQ(tarnhost({"dump", "--db", again, name, b}), 0) << name;
    EXPECT_EQ(read(a), read(b)) << name;
    // Two empty dumps would also be equal, so the size is checked as well.
    EXPECT_GT(read(a).size(), 100u) << name;
  }

  db::Db d;
  std::string error;
  ASSERT_TRUE(d.open(db_, false, &error));
  db::Catalogue c(d);
  EXPECT_EQ(c.libraries().size(), 4u);
  const db::FileInfo types = *c.file("DEMO", "TYPES");
  std::set<int> kinds;
  bool nullable = false, varying = false;
  for (const db::FieldDef &f : types.fields) {
    kinds.insert(f.type);
    nullable = nullable || f.nullable;
    varying = varying || f.varying;
  }
  // The set drops repeated types, leaving one entry for each kind used. The parentheses keep the
  // commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 11, 12, 13}));
  EXPECT_TRUE(nullable && varying);
  EXPECT_EQ(c.members(*c.file("SALES", "ORDERS")).size(), 4u);
  EXPECT_TRUE(c.file("QGPL", "QCLSRC")->source);

  DatabaseOptions o;
  auto engine = open_database_engine(db_, o, &error);
  ASSERT_TRUE(engine) << error;
  const auto count = first_reply(*engine, "SELECT COUNT(*) FROM DEMO/BIG");
  ASSERT_EQ(count[4], 0x01);
  // Header, status, one binary description "COUNT", then a literal run of 4 bytes + null map.
  const size_t runs = 4 + 3 + 12;
  // The run starts at byte 19. Its length byte is 5: four bytes of count and one of null map. The
  // count has its high byte first, so 500 arrives as 00 00 01 F4.
  EXPECT_EQ(count.at(runs), 0x05);
  EXPECT_EQ((count[runs + 1] << 24) | (count[runs + 2] << 16) | (count[runs + 3] << 8) | count[runs + 4], 500);
}

}  // namespace
}  // namespace tarn::host
