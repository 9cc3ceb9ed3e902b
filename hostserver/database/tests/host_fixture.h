// Test fixtures: a scratch host database, a reply channel that keeps the
// messages, and a decoder of the reply stream written independently of the
// engine's encoder.
#ifndef TARN_HOSTSERVER_DATABASE_TESTS_HOST_FIXTURE_H
#define TARN_HOSTSERVER_DATABASE_TESTS_HOST_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue.h"
#include "charset.h"
#include "database_engine.h"
#include "record_codec.h"
#include "sql.h"
#include "temp_folder.h"

namespace tarn::host::db::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ebcdic(const std::string &ansi) {
  Bytes b(ansi.size());
  charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(ansi.data()), b.data(), b.size());
  return b;
}

inline std::string ansi(const uint8_t *p, size_t n) {
  std::string s(n, '\0');
  charset::ebcdic_to_ansi(p, reinterpret_cast<uint8_t *>(&s[0]), n);
  return s;
}

class Channel : public ReplyChannel {
 public:
  // interrupt_after: the send that answers false (0 = never).
  explicit Channel(size_t interrupt_after = 0) : interrupt_after_(interrupt_after) {}
  // The first two bytes must hold the length of the whole message, high byte first. The message is
  // stored before the answer is worked out, so with interrupt_after 2 the second send returns
  // false and both messages are still kept.
  bool send(const uint8_t *m, size_t n) override {
    EXPECT_LE(n, kMaxMessage);
    EXPECT_GE(n, 4u);
    EXPECT_EQ(size_t(m[0] << 8 | m[1]), n);
    messages.emplace_back(m, m + n);
    return interrupt_after_ == 0 || messages.size() < interrupt_after_;
  }
  std::vector<Bytes> messages;

 private:
  size_t interrupt_after_;
};

struct Report {
  uint16_t status = 0;
  uint16_t offset = 0;
  std::string text;
};

// A reply that is a status report.
inline Report report_of(const Bytes &m) {
  Report r;
  // The fields are read at fixed places without a length check, so m must be a whole report of at
  // least 12 bytes.
  r.status = static_cast<uint16_t>(m[4] << 8 | m[5]);
  r.offset = static_cast<uint16_t>(m[8] << 8 | m[9]);
  const size_t n = m[10] << 8 | m[11];
  r.text = ansi(m.data() + 12, n);
  return r;
}

// The tests read byte3 and byte4 by type: together as a 16-bit length for character fields, but as
// scale and byte length for packed ones. flags keeps just the top two bits of the byte that also
// holds the name length.
struct Description {
  uint8_t type, byte3, byte4, digits, flags;
  std::string name;
};

// An open reply decoded: status byte, descriptions, and the record stream
// expanded from its runs.
struct Reply {
  uint8_t status = 0;
  std::vector<Description> fields;
  Bytes data;
  bool bad_run = false;
};

inline Reply decode_reply(const std::vector<Bytes> &messages) {
  Bytes stream;
  // Drops the four header bytes of each message and joins the rest first, so a description or a
  // run may continue from one message into the next.
  for (const Bytes &m : messages) stream.insert(stream.end(), m.begin() + 4, m.end());
  Reply r;
  size_t i = 0;
  r.status = stream.at(0);
  const int count = stream.at(2);
  i = 3;
  for (int k = 0; k < count; ++k) {
    // The length counts its own two bytes, so adding it to i reaches the next description. A name
    // of four characters gives 7 + 4 = 11.
    const size_t len = stream.at(i) << 8 | stream.at(i + 1);
    Description d{stream.at(i + 2),
                  stream.at(i + 3),
                  stream.at(i + 4),
                  stream.at(i + 5),
                  static_cast<uint8_t>(stream.at(i + 6) & 0xC0),
                  ""};
    d.name = ansi(stream.data() + i + 7, stream.at(i + 6) & 0x3F);
    EXPECT_EQ(len, 7 + d.name.size());
    r.fields.push_back(d);
    i += len;
  }
  while (i < stream.size()) {
    const uint8_t c = stream[i++];
    const size_t n = c & 0x3F;
    // The top two bits of the control byte choose the kind of run and the low six its count, 63 at
    // most: 0x08 copies the next eight bytes, 0x83 stands for three EBCDIC blanks, and 0xC3 0xF0
    // for three bytes 0xF0.
    switch (c >> 6) {
      case 0:
        r.data.insert(r.data.end(), stream.begin() + i, stream.begin() + i + n);
        i += n;
        break;
      case 2:
        r.data.insert(r.data.end(), n, 0x40);
        break;
      case 3:
        r.data.insert(r.data.end(), n, stream.at(i++));
        break;
      default:
        // Kind 1 (0x40 to 0x7F) is not a run this decoder knows, and its length is unknown, so
        // decoding ends with the data gathered so far.
        r.bad_run = true;
        return r;
    }
  }
  return r;
}

inline FieldDef field(const char *name, HostType type, int length, int digits = 0, int scale = 0, bool nullable = false,
                      bool varying = false) {
  return field_def(name, type, length, digits, scale, nullable, varying);
}

// Inserts a record of stored values (text, integers, blobs, NULL).
inline void insert(Db &db, const FileInfo &f, const MemberInfo &m, const std::vector<SqlValue> &values) {
  // There is one more parameter than there are values: the first takes the member id, so values[0]
  // binds at index 2 and the rest follow in field order.
  std::string sql = "INSERT INTO " + f.table() + " VALUES(?";
  for (size_t i = 0; i < values.size(); ++i) sql += ", ?";
  Stmt s(db, sql + ")");
  s.bind(1, m.id);
  for (size_t i = 0; i < values.size(); ++i) bind_value(s.handle(), static_cast<int>(i + 2), values[i]);
  s.run();
}

inline SqlValue txt(const std::string &t) { return SqlValue::text(t); }
inline SqlValue num(int64_t v) { return SqlValue::integer(v); }
inline SqlValue null() { return SqlValue(); }

// Zoned digits of a field to an integer.
inline int64_t zoned_value(const uint8_t *p, int digits) {
  int64_t v = 0;
  // The low half of each byte is the digit, and the high half of the last byte carries the sign:
  // F0 F1 D2 gives -12. digits must be at least 1.
  for (int i = 0; i < digits; ++i) v = v * 10 + (p[i] & 0x0F);
  return (p[digits - 1] >> 4) == 0xD ? -v : v;
}

// A scratch database file, removed at the end.
class HostDb : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_folder("hostdb-test");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/host.db";
    std::string error;
    ASSERT_TRUE(prepare_database(path_, true, &error)) << error;
    ASSERT_TRUE(db_.open(path_, false, &error)) << error;
  }
  // Sessions are released before the engines that opened them, and the folder is removed after
  // both.
  void TearDown() override {
    sessions_.clear();
    engine_.reset();
    plain_engine_.reset();
    remove_folder(dir_);
  }
  Catalogue catalogue() { return Catalogue(db_); }
  // Opens the engine on first use and shares it between later sessions of the same kind. The
  // returned reference stays valid until TearDown, because a growing sessions_ moves the pointers
  // and not the sessions.
  Session &session(uint16_t level = 0x1414, bool options = true) {
    std::unique_ptr<StatementEngine> &engine = options ? engine_ : plain_engine_;
    if (!engine) {
      std::string error;
      DatabaseOptions o;
      o.options_supported = options;
      engine = open_database_engine(path_, o, &error);
      EXPECT_TRUE(engine) << error;
    }
    sessions_.push_back(engine->open_session({"S1", "QUSER", level, 0x1414}));
    return *sessions_.back();
  }
  // Runs a statement and returns the reply messages.
  static std::vector<Bytes> run(Session &s, const std::string &statement) {
    Channel c;
    const Bytes text = ebcdic(statement);
    s.statement(text.data(), text.size(), c);
    return c.messages;
  }
  // Runs a statement that must fail; returns its status report.
  static Report fails(Session &s, const std::string &statement) {
    const auto m = run(s, statement);
    EXPECT_EQ(m.size(), 1u) << statement;
    if (m.empty()) return {};
    const Report r = report_of(m[0]);
    EXPECT_TRUE(r.status == 12288 || r.status == 12544) << statement << " -> " << r.status;
    EXPECT_EQ(r.text.compare(0, 3, "IWS"), 0) << r.text;
    return r;
  }
  static Reply select(Session &s, const std::string &statement) {
    const auto m = run(s, statement);
    EXPECT_FALSE(m.empty());
    // Byte 4 is the first byte after the header. A failure report has 0x30 or 0x31 there (12288 is
    // 0x3000, 12544 is 0x3100), which tells it apart from a reply; its text is then shown and an
    // empty Reply returned.
    if (!m.empty() && m[0][4] != 0x01 && m[0][4] != 0x41 && m[0][4] != 0x80) {
      ADD_FAILURE() << statement << " -> " << report_of(m[0]).text;
      return {};
    }
    return decode_reply(m);
  }

  std::string dir_, path_;
  Db db_;
  std::unique_ptr<StatementEngine> engine_, plain_engine_;  // with and without OPTIONS
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace tarn::host::db::test

#endif
