// Who may do what on a host server that knows its users: owner, public and
// private authorities of files and libraries, and the hold an open upload
// has on its member. The server and its database are the real ones, over
// loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "authority_cases.h"
#include "catalogue.h"
#include "database_engine.h"
#include "host_server.h"
#include "pc_client.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// The objects of authority_cases.h on SQLite.
class AccessHost {
 public:
  explicit AccessHost(bool check_users = true, const DatabaseOptions &db_options = DatabaseOptions())
      : dir_(make_temp_folder("tarn-access")), log_(std::tmpfile()) {
    std::string error;
    db_path_ = dir_ + "/host.db";
    if (dir_.empty() || !prepare_database(db_path_, true, &error) || !build(&error) ||
        !(engine_ = open_database_engine(db_path_, db_options, &error))) {
      ADD_FAILURE() << "database: " << error;
      return;
    }
    ServerOptions options;
    options.check_users = check_users;
    options.users = {"OWNER", "OTHER", "GRANTED"};
    server_ = std::make_unique<HostServer>(*engine_, options, log_);
    if (!server_->start(&error)) ADD_FAILURE() << "host server: " << error;
  }
  ~AccessHost() {
    server_.reset();
    engine_.reset();
    if (!dir_.empty()) remove_folder(dir_);
  }
  uint16_t port() const { return server_ ? server_->port() : 0; }

  // Records of a member, read past the server.
  int64_t records(const std::string &library, const std::string &file, const std::string &member) {
    db::Db d;
    std::string error;
    if (!d.open(db_path_, false, &error)) return -1;
    db::Catalogue c(d);
    const auto f = c.file(library, file);
    const auto m = f ? c.member(*f, member) : std::nullopt;
    return m ? c.record_count(*f, *m) : -1;
  }

 private:
  bool build(std::string *error) {
    db::Db d;
    if (!d.open(db_path_, false, error)) return false;
    db::Catalogue c(d);
    db::Transaction tx(d);
    db::test::build_access_objects(c, [&](const db::FileInfo &info, const db::MemberInfo &m) {
      db::Stmt(d, "INSERT INTO " + info.table() + "(m, c1) VALUES(?, 'one')").bind(1, m.id).run();
    });
    tx.commit();
    return true;
  }

  std::string dir_, db_path_;
  ConversationLog log_;
  std::unique_ptr<StatementEngine> engine_;
  std::unique_ptr<HostServer> server_;
};

// A PC of the user, started up.
std::unique_ptr<Pc> signed_on(uint16_t port, const std::string &user) {
  auto pc = std::make_unique<Pc>(port, user);
  EXPECT_EQ(pc->allocate_result, APPC_OK) << user;
  EXPECT_EQ(pc->startup().size(), 10u) << user;
  return pc;
}

// The answer's first message: "ok" for an open reply, else the report's text.
std::string verdict(const std::vector<Bytes> &reply) {
  if (reply.empty()) return "no reply";
  if (reply[0].size() > 4 && (reply[0][4] == 0x01 || reply[0][4] == 0x41 || reply[0][4] == 0x80)) return "ok";
  return report_text(reply[0]);
}

// The first field of each record of a listing, as text.
std::vector<std::string> listed(const std::vector<Bytes> &reply, size_t record, size_t width) {
  Bytes stream;
  for (const Bytes &m : reply) stream.insert(stream.end(), m.begin() + 4, m.end());
  std::vector<std::string> rows;
  if (stream.size() < 3) return rows;
  size_t at = 3;
  for (size_t i = 0; i < stream[2] && at + 2 <= stream.size(); ++i) at += stream[at] << 8 | stream[at + 1];
  Bytes records;
  while (at < stream.size()) {
    const uint8_t control = stream[at++];
    const size_t n = control & 0x3F;
    if (control >> 6 == 0) {
      records.insert(records.end(), stream.begin() + at, stream.begin() + at + n);
      at += n;
    } else if (control >> 6 == 2) {
      records.insert(records.end(), n, 0x40);
    } else {
      records.insert(records.end(), n, stream[at++]);
    }
  }
  for (size_t r = 0; r + record <= records.size(); r += record) {
    Bytes name(records.begin() + r, records.begin() + r + width);
    name.insert(name.begin(), 4, 0);
    std::string text = text_of(name);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

// A record of the one-field files: ten characters, then the null map
// ("0" is 0xF0 in EBCDIC: not null).
const char kRecord[] = "ABCDEFGHIJ0";

TEST(Authority, EachStatementNeedsItsAuthority) {
  AccessHost host;
  for (const db::test::HeldAuthority &h : db::test::kHeldAuthorities) {
    auto pc = signed_on(host.port(), h.user);
    for (const db::test::AuthorityStatement &s : db::test::kAuthorityStatements) {
      char text[160];
      std::snprintf(text, sizeof text, s.text, h.file, h.file);
      SCOPED_TRACE(std::string(h.user) + ": " + text);
      const std::string got = verdict(pc->statement(text));
      if (h.held >= s.needs) {
        EXPECT_EQ(got, "ok");
        // An upload opened is abandoned by the next statement, storing nothing.
      } else {
        EXPECT_EQ(got, std::string("IWS9818 Not authorized to file SALES/") + h.file + ": " +
                           db::authority_name(s.needs) + " authority needed.");
      }
    }
    EXPECT_EQ(pc->c->deallocate(0), APPC_OK);
  }
  // Nothing was stored, refused or not.
  for (const char *file : {"PUBALL", "PUBCHG", "PUBUSE", "PUBEXC"}) {
    EXPECT_EQ(host.records("SALES", file, file), 1) << file;
    EXPECT_EQ(host.records("SALES", file, "NEWMBR"), -1) << file;
  }
}

TEST(Authority, LibrariesGuardTheirFilesAndTheFilesMadeInThem) {
  using db::test::kNewFile;
  AccessHost host;
  for (const db::test::LibraryCase &c : db::test::kLibraryCases) {
    SCOPED_TRACE(std::string(c.user) + ": " + c.statement);
    auto pc = signed_on(host.port(), c.user);
    EXPECT_EQ(verdict(pc->statement(c.statement)), c.expected);
  }
  EXPECT_EQ(host.records("LOCKED", "OPEN", "NEWMBR"), -1);
  EXPECT_EQ(host.records("LOCKED", "NEW", "NEW"), -1);

  // A file made by OTHER with PUBAUT(NONE) is OTHER's alone.
  auto other = signed_on(host.port(), "OTHER");
  ASSERT_EQ(verdict(other->statement(std::string("REPLACE * INTO SALES/MINE") + kNewFile)), "ok");
  ASSERT_EQ(other->send(message(kRecord)), APPC_OK);
  ASSERT_EQ(other->c->send_error(nullptr), APPC_OK);  // the data are complete
  EXPECT_EQ(verdict(other->statement("SELECT * FROM SALES/MINE")), "ok");
  auto owner = signed_on(host.port(), "OWNER");
  EXPECT_EQ(verdict(owner->statement("SELECT * FROM SALES/MINE")),
            "IWS9818 Not authorized to file SALES/MINE: *USE authority needed.");
  EXPECT_EQ(verdict(owner->statement("REPLACE * INTO SALES/MINE(MINE) CRTFILE(NO)  CRTMBR(NO) ")),
            "IWS9818 Not authorized to file SALES/MINE: *CHANGE authority needed.");
  EXPECT_EQ(host.records("SALES", "MINE", "MINE"), 1);
}

TEST(Authority, ListingsShowOnlyWhatTheUserMayUse) {
  struct Case {
    const char *user;
    const char *statement;
    size_t record, width;  // of the records, of their first field
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"OTHER", "EXTRACT TABLES *", 60, 10, {"LOCKED", "SALES"}},
      {"GRANTED", "EXTRACT TABLES *", 60, 10, {"HIDDEN", "LOCKED", "SALES"}},
      {"OTHER", "EXTRACT TABLES SALES/*", 79, 21, {"SALES/PUBALL", "SALES/PUBCHG", "SALES/PUBUSE"}},
      {"GRANTED", "EXTRACT TABLES SALES/*", 79, 21, {"SALES/PUBCHG", "SALES/PUBEXC", "SALES/PUBUSE"}},
      {"OWNER", "EXTRACT TABLES SALES/*", 79, 21, {"SALES/PUBALL", "SALES/PUBCHG", "SALES/PUBEXC", "SALES/PUBUSE"}},
      {"OTHER", "EXTRACT TABLES *LIBL/*", 79, 21, {"SALES/PUBALL", "SALES/PUBCHG", "SALES/PUBUSE", "LOCKED/OPEN"}},
  };
  AccessHost host;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user) + ": " + c.statement);
    auto pc = signed_on(host.port(), c.user);
    const std::vector<Bytes> reply = pc->statement(c.statement);
    ASSERT_EQ(verdict(reply), "ok");
    EXPECT_EQ(listed(reply, c.record, c.width), c.rows);
  }
}

TEST(Authority, NotCheckedWithoutAUsersFile) {
  AccessHost host(false);
  auto pc = signed_on(host.port(), "OTHER");
  EXPECT_EQ(verdict(pc->statement("SELECT * FROM SALES/PUBEXC")), "ok");
  EXPECT_EQ(verdict(pc->statement("SELECT * FROM HIDDEN/OPEN")), "ok");
  EXPECT_EQ(listed(pc->statement("EXTRACT TABLES *"), 60, 10), (std::vector<std::string>{"HIDDEN", "LOCKED", "SALES"}));
}

TEST(MemberLock, AnUploadHoldsItsMemberUntilItEnds) {
  DatabaseOptions options;
  options.member_wait_ms = 200;  // before a member held is refused
  AccessHost host(true, options);
  const char kInto[] = "REPLACE * INTO SALES/PUBCHG(PUBCHG) CRTFILE(NO)  CRTMBR(NO) ";
  auto first = signed_on(host.port(), "OWNER");
  auto second = signed_on(host.port(), "OTHER");
  ASSERT_EQ(verdict(first->statement(kInto)), "ok");
  ASSERT_EQ(first->send(message(kRecord)), APPC_OK);
  EXPECT_EQ(verdict(second->statement(kInto)),
            "IWS9827 Member PUBCHG of file SALES/PUBCHG is in use by another upload; try again later.");
  // Another member of the file is free; a member name that cannot be is
  // refused at the open.
  EXPECT_EQ(verdict(second->statement("REPLACE * INTO SALES/PUBCHG(OTHER) CRTFILE(NO)  CRTMBR(YES) ")), "ok");
  EXPECT_EQ(verdict(second->statement("REPLACE * INTO SALES/PUBCHG(ELEVENCHARS) CRTFILE(NO)  CRTMBR(YES) ")),
            "IWS9801 Member name ELEVENCHARS is not valid.");
  ASSERT_EQ(first->c->send_error(nullptr), APPC_OK);  // the first upload ends, stored
  EXPECT_EQ(verdict(first->statement("SELECT * FROM SALES/PUBCHG")), "ok");
  EXPECT_EQ(verdict(second->statement(kInto)), "ok");
  // A conversation that ends lets its hold go too; the open waits for it.
  second->c->deallocate(3);
  second.reset();
  auto third = signed_on(host.port(), "GRANTED");
  std::string got;
  for (int i = 0; i < 50 && (got = verdict(third->statement(kInto))) != "ok"; ++i)
    EXPECT_EQ(got.substr(0, 7), "IWS9827");  // until the host has seen the end
  EXPECT_EQ(got, "ok");
}

}  // namespace
}  // namespace tarn::host
