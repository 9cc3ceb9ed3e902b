// The host's authorities on PostgreSQL: the cases of the SQLite catalogue's
// authority tests, on objects the server created, then a table it did not
// create, and the server role's own privileges on top of what is granted.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "authority_cases.h"
#include "host_error.h"
#include "pg_catalogue.h"
#include "pg_fixture.h"
#include "pg_schema.h"

namespace tarn::host::pg::test {
namespace {

// Two routes lead to the same database. catalogue_, on conn_, builds the objects, grants and
// revokes, and counts records without a user's authority in the way; the sessions from as() run
// statements as a named user with authority checked. Tests act through a session and then look
// through the catalogue at what was really stored.
class PgAuthority : public PgDb {
 protected:
  void SetUp() override {
    PgDb::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so without this test the
    // set-up would go on with no usable cluster.
    if (HasFatalFailure()) return;
    std::string error;
    conn_ = std::make_unique<PgConn>();
    ASSERT_TRUE(conn_->connect(cluster_.conninfo(), &error)) << error;
    ensure_own_schema(*conn_);
    catalogue_ = std::make_unique<PgCatalogue>(*conn_, std::vector<std::string>());
    // Objects and records are made in one transaction; the sessions, on connections of their own,
    // see them only after the COMMIT.
    conn_->exec("BEGIN");
    db::test::build_access_objects(*catalogue_, [&](const db::FileInfo &f, const db::MemberInfo &m) {
      // One record goes into the member handed over, which is why later checks expect a count of 1
      // where nothing was replaced.
      catalogue_->append_records(f, m, {{SqlValue::text("one")}});
    });
    conn_->exec("COMMIT");
  }
  void TearDown() override {
    // Users go before what they use: sessions before the engines that opened them, the catalogue
    // before the connection it was built on, and all of them before the base class takes down its
    // own part.
    pg_sessions_.clear();
    engines_.clear();
    catalogue_.reset();
    conn_.reset();
    PgDb::TearDown();
  }
  // A session of the user, its authority checked, on the engine of conninfo
  // ("": the superuser's).
  Session &as(const std::string &user, const std::string &conninfo = "") {
    // The first use of a conninfo leaves an empty entry here, filled just below; later sessions
    // with the same conninfo share that engine.
    auto &engine = engines_[conninfo];
    if (!engine) {
      std::string error;
      engine = open_pg_engine(conninfo.empty() ? cluster_.conninfo() : conninfo, DatabaseOptions(), &error);
      EXPECT_TRUE(engine) << error;
    }
    SessionInfo info{"S1", user, 0x1414, 0x1414};
    info.check_authority = true;
    // pg_sessions_ keeps the session, so the returned reference stays good until TearDown, even
    // after further calls.
    pg_sessions_.push_back(engine->open_session(info));
    return *pg_sessions_.back();
  }
  // "ok" for an open reply, else the report's text; an upload opened is
  // abandoned, storing nothing.
  static std::string verdict(Session &s, const std::string &statement) {
    const std::vector<Bytes> m = run(s, statement);
    if (m.empty()) return "no reply";
    std::string out = "ok";
    // 0x01 and 0x41 open a result and 0x80 opens an upload; any other first message is taken as a
    // report.
    if (m[0].size() <= 4 || (m[0][4] != 0x01 && m[0][4] != 0x41 && m[0][4] != 0x80)) out = report_of(m[0]).text;
    // Ending the conversation rolls the upload back. Left open, its transaction would still hold
    // the deletion of the table's records while later statements use the same table.
    if (!m.empty() && m[0].size() > 4 && m[0][4] == 0x80) s.end_conversation();
    return out;
  }
  int64_t records(const std::string &library, const std::string &file, const std::string &member) {
    try {
      const db::FileInfo f = catalogue_->resolve_file(library, file);
      return catalogue_->record_count(f, catalogue_->resolve_member(f, member));
    } catch (const db::HostError &) {
      // A missing library, file or member gives -1, which keeps it apart from a member that is
      // there with 0 records.
      return -1;
    }
  }
  std::vector<std::string> listed(Session &s, const std::string &statement, size_t record, size_t width) {
    const Reply r = select(s, statement);
    std::vector<std::string> out;
    // The reply is one run of records of equal length, each starting with the name. With record 79
    // and width 21, names are read at bytes 0, 79, 158 and so on, and their padding blanks are cut
    // off.
    for (size_t i = 0; i + record <= r.data.size(); i += record) {
      std::string name = ansi(&r.data[i], width);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      out.push_back(name);
    }
    return out;
  }

  std::unique_ptr<PgConn> conn_;
  std::unique_ptr<PgCatalogue> catalogue_;
  std::map<std::string, std::unique_ptr<StatementEngine>> engines_;
};

TEST_F(PgAuthority, EachStatementNeedsItsAuthority) {
  for (const db::test::HeldAuthority &h : db::test::kHeldAuthorities) {
    Session &s = as(h.user);
    for (const db::test::AuthorityStatement &st : db::test::kAuthorityStatements) {
      char text[160];
      // The file name is passed twice for statements that name it twice; a format with one place
      // for it ignores the second.
      std::snprintf(text, sizeof text, st.text, h.file, h.file);
      SCOPED_TRACE(std::string(h.user) + ": " + text);
      // The comparison relies on Authority's values rising from the least authority to the most,
      // so a user holding more than the statement needs also gets "ok".
      const std::string expected = h.held >= st.needs ? "ok"
                                                      : std::string("IWS9818 Not authorized to file SALES/") + h.file +
                                                            ": " + db::authority_name(st.needs) + " authority needed.";
      EXPECT_EQ(verdict(s, text), expected);
    }
  }
  // The uploads that were allowed above were abandoned by verdict, so the old record is still
  // there and no new member remains.
  for (const char *file : {"PUBALL", "PUBCHG", "PUBUSE", "PUBEXC"}) {
    EXPECT_EQ(records("SALES", file, file), 1) << file;
    EXPECT_EQ(records("SALES", file, "NEWMBR"), -1) << file;
  }
}

TEST_F(PgAuthority, LibrariesGuardTheirFilesAndTheFilesMadeInThem) {
  for (const db::test::LibraryCase &c : db::test::kLibraryCases) {
    SCOPED_TRACE(std::string(c.user) + ": " + c.statement);
    EXPECT_EQ(verdict(as(c.user), c.statement), c.expected);
  }
  EXPECT_EQ(records("LOCKED", "OPEN", "NEWMBR"), -1);
  EXPECT_EQ(records("LOCKED", "NEW", "NEW"), -1);

  // A file made by OTHER with PUBAUT(NONE) is OTHER's alone.
  Session &other = as("OTHER");
  ASSERT_EQ(run(other, std::string("REPLACE * INTO SALES/MINE") + db::test::kNewFile)[0][4], 0x80);
  // The first two bytes are the length of the whole message, 15, and C1 to D1 are the letters A to
  // J in EBCDIC.
  const Bytes m{0, 15, 0x14, 0x08, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xF0};
  EXPECT_TRUE(other.data(m.data(), m.size()).empty());
  // Unlike verdict, this ends the upload normally and so commits it; the file and its one record
  // have to exist for the checks below. An empty reply means there was nothing to report.
  EXPECT_TRUE(other.end_statement().empty());
  EXPECT_EQ(verdict(other, "SELECT * FROM SALES/MINE"), "ok");
  Session &owner = as("OWNER");
  EXPECT_EQ(verdict(owner, "SELECT * FROM SALES/MINE"),
            "IWS9818 Not authorized to file SALES/MINE: *USE authority needed.");
  // The refusal has to come before any record is deleted: the count after it is still 1.
  EXPECT_EQ(verdict(owner, "REPLACE * INTO SALES/MINE(MINE) CRTFILE(NO)  CRTMBR(NO) "),
            "IWS9818 Not authorized to file SALES/MINE: *CHANGE authority needed.");
  EXPECT_EQ(records("SALES", "MINE", "MINE"), 1);
}

TEST_F(PgAuthority, ListingsShowOnlyWhatTheUserMayUse) {
  struct Case {
    const char *user;
    const char *statement;
    size_t record, width;
    std::vector<std::string> rows;
  };
  // The 79 bytes are a name of 21 (library, slash, file), 8 bytes not looked at here, and a text
  // of 50. GRANTED is shown PUBEXC but not PUBALL, the reverse of OTHER, so neither list could
  // come from the public authority alone.
  const Case cases[] = {
      {"OTHER", "EXTRACT TABLES SALES/*", 79, 21, {"SALES/PUBALL", "SALES/PUBCHG", "SALES/PUBUSE"}},
      {"GRANTED", "EXTRACT TABLES SALES/*", 79, 21, {"SALES/PUBCHG", "SALES/PUBEXC", "SALES/PUBUSE"}},
      {"OWNER", "EXTRACT TABLES SALES/*", 79, 21, {"SALES/PUBALL", "SALES/PUBCHG", "SALES/PUBEXC", "SALES/PUBUSE"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user) + ": " + c.statement);
    EXPECT_EQ(listed(as(c.user), c.statement, c.record, c.width), c.rows);
  }
  // HIDDEN is listed to GRANTED only.
  const auto has_hidden = [&](const char *user) {
    // Library records are 60 bytes: a name of 10 and a text of 50. The list holds other libraries
    // too, so the name is searched for instead of comparing the whole list.
    const std::vector<std::string> libraries = listed(as(user), "EXTRACT TABLES *", 60, 10);
    return std::find(libraries.begin(), libraries.end(), "HIDDEN") != libraries.end();
  };
  EXPECT_FALSE(has_hidden("OTHER"));
  EXPECT_TRUE(has_hidden("GRANTED"));
}

// A table the server did not create has no owner and public authority
// *USE: read by every user, replaced only once *CHANGE is granted; and the
// role's own privileges stay on top of what is granted.
TEST_F(PgAuthority, ATableTheServerDidNotCreateIsReadUntilMoreIsGranted) {
  std::string error;
  // The reader role may select but not change. It also gets the tarnhost schema, because a session
  // on that role has to read the server's own tables there.
  ASSERT_TRUE(cluster_.run(R"SQL(
    CREATE SCHEMA shop;
    CREATE TABLE shop.stock (item varchar(10));
    INSERT INTO shop.stock VALUES ('bolt');
    CREATE ROLE reader LOGIN;
    GRANT USAGE ON SCHEMA shop, tarnhost TO reader;
    GRANT SELECT ON ALL TABLES IN SCHEMA shop, tarnhost TO reader;
  )SQL",
                           &error))
      << error;
  const std::string reader = cluster_.conninfo("postgres", "reader");
  const char kSelect[] = "SELECT * FROM SHOP/STOCK";
  const char kReplace[] = "REPLACE * INTO SHOP/STOCK";
  const char kNewFile[] = "REPLACE * INTO SHOP/NEW CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(ALL)  CRTMBR(YES) ";
  const char kNoChange[] = "IWS9818 Not authorized to file SHOP/STOCK: *CHANGE authority needed.";
  const char kNoUse[] = "IWS9818 Not authorized to file SHOP/STOCK: *USE authority needed.";
  const char kNoLibrary[] = "IWS9819 Not authorized to library SHOP: *CHANGE authority needed.";
  struct Step {
    const char *object, *user;  // granted before the step (nullptr: nothing)
    Authority authority;
    bool revoke;
    const char *who;  // user of the step, on the reader role when true below
    bool as_reader;
    const char *statement, *expected;
  };
  // Grants add up from step to step. OTHER's own *CHANGE still lets it read after the public
  // authority becomes *EXCLUDE, while GRANTED, with none of its own, is refused. Revoking *USE
  // from OTHER at the end takes the *CHANGE with it, and the public *EXCLUDE then applies.
  const Step steps[] = {
      {nullptr, nullptr, Authority::kExclude, false, "OTHER", false, kSelect, "ok"},
      {nullptr, nullptr, Authority::kExclude, false, "OTHER", false, kReplace, kNoChange},
      {nullptr, nullptr, Authority::kExclude, false, "OTHER", false, kNewFile, kNoLibrary},
      {"SHOP/STOCK", "OTHER", Authority::kChange, false, "OTHER", false, kReplace, "ok"},
      {nullptr, nullptr, Authority::kExclude, false, "GRANTED", false, kReplace, kNoChange},
      // The role may only read: *CHANGE granted is *USE at most.
      {nullptr, nullptr, Authority::kExclude, false, "OTHER", true, kSelect, "ok"},
      {nullptr, nullptr, Authority::kExclude, false, "OTHER", true, kReplace, kNoChange},
      {"SHOP", "OTHER", Authority::kChange, false, "OTHER", false, kNewFile, "ok"},
      {"SHOP/STOCK", db::kPublicUser, Authority::kExclude, false, "GRANTED", false, kSelect, kNoUse},
      {nullptr, nullptr, Authority::kExclude, false, "OTHER", false, kSelect, "ok"},
      {"SHOP/STOCK", "OTHER", Authority::kUse, true, "OTHER", false, kSelect, kNoUse},
  };
  for (const Step &st : steps) {
    // The catalogue's connection has no transaction open here, so a grant or revoke is committed
    // at once and the step's session can see it.
    if (st.object) {
      if (st.revoke)
        catalogue_->revoke(st.object, st.user, st.authority);
      else
        catalogue_->grant(st.object, st.user, st.authority);
    }
    SCOPED_TRACE(std::string(st.who) + (st.as_reader ? " (reader)" : "") + ": " + st.statement);
    EXPECT_EQ(verdict(as(st.who, st.as_reader ? reader : ""), st.statement), st.expected);
  }
  // Nothing was stored by any upload opened above.
  EXPECT_EQ(records("SHOP", "STOCK", "STOCK"), 1);
  // The one allowed CRTFILE upload made SHOP/NEW within its own transaction, so the rollback
  // removed the file as well as its data.
  EXPECT_EQ(records("SHOP", "NEW", "NEW"), -1);
  // A grant names an object that is there, and never the owner's own.
  EXPECT_THROW(catalogue_->grant("SHOP/NONE", "OTHER", Authority::kUse), db::HostError);
  EXPECT_THROW(catalogue_->grant("SALES/PUBUSE", "OWNER", Authority::kUse), db::HostError);
}

}  // namespace
}  // namespace tarn::host::pg::test
