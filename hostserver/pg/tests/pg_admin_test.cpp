// The administration commands on PostgreSQL, as tarnhost runs them.
#include "admin.h"
#include "pg_fixture.h"

namespace tarn::host::pg::test {
namespace {

class PgAdminCommands : public PgDb {
 protected:
  int command(std::vector<std::string> args) {
    args.insert(args.begin(), "tarnhost");
    std::vector<char *> argv;
    // The pointers lead into the strings of args, so the program name has to be inserted before
    // this loop and args must not change until admin_command returns.
    for (std::string &a : args) argv.push_back(a.data());
    return admin_command(static_cast<int>(argv.size()), argv.data());
  }
  static std::string read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(PgAdminCommands, LibrariesFilesMembersLoadAndDump) {
  const std::string pg = cluster_.conninfo();
  const std::string csv = dir_ + "/in.csv", out = dir_ + "/out.csv";
  // The text is already in the form dump writes, so the two files can be compared byte for byte:
  // character values quoted, numbers bare, quotes doubled, lines ended by CR LF, and nothing after
  // the last comma for B2's empty NOTE. The unnamed stream closes at the end of this statement,
  // before load opens the file.
  std::ofstream(csv) << "CODE,PRICE,NOTE\r\n\"A1\",12.50,\"Grüße, \"\"quoted\"\"\"\r\n\"B2\",-0.01,\r\n";
  EXPECT_EQ(command({"create-library", "--pg", pg, "SHOP", "--text", "Shop data"}), 0);
  EXPECT_EQ(command({"create-file", "--pg", pg, "SHOP/PRICES", "CODE:CHAR(4)", "PRICE:ZONED(7,2)",
                     "NOTE:VARCHAR(30):NULL", "--text", "Prices"}),
            0);
  EXPECT_EQ(command({"create-member", "--pg", pg, "SHOP/PRICES(SPRING)", "--text", "Spring prices"}), 0);
  EXPECT_EQ(command({"load", "--pg", pg, "SHOP/PRICES(SPRING)", csv}), 0);
  EXPECT_EQ(command({"dump", "--pg", pg, "SHOP/PRICES(SPRING)", out}), 0);
  EXPECT_EQ(read(out), read(csv));
  // A session sees the file, its member and its ZONED field.
  Session &s = pg_session();
  const Reply r = select(s, "SELECT * FROM SHOP/PRICES(SPRING)");
  ASSERT_EQ(r.fields.size(), 3u);
  EXPECT_EQ(r.fields[1].type, db::kZoned);
  EXPECT_EQ(command({"create-member", "--pg", pg, "SHOP/PRICES(SPRING)"}), 1);  // already there
  EXPECT_EQ(command({"create-file", "--pg", pg, "NOLIB/F", "A:CHAR(1)"}), 1);
}

TEST_F(PgAdminCommands, ATableOfTheDatabaseDumpsAndLoadsBackTheSame) {
  // Without --pg the commands take the database from this variable. It belongs to the whole
  // process, so it is unset before the test ends; the checks in between are EXPECTs, which go on
  // after a failure and so reach that line.
  setenv("TARNHOST_PG", cluster_.conninfo().c_str(), 1);
  const std::string first = dir_ + "/first.csv", second = dir_ + "/second.csv";
  EXPECT_EQ(command({"dump", "PUBLIC/INVOICE", first}), 0);
  EXPECT_EQ(command({"load", "PUBLIC/INVOICE", first}), 1);  // invoice lines refer to the invoices
  EXPECT_EQ(command({"dump", "SALES00001/YEARL00001", first}), 0);
  EXPECT_EQ(command({"load", "SALES00001/YEARL00001", first}), 0);
  EXPECT_EQ(command({"dump", "SALES00001/YEARL00001", second}), 0);
  unsetenv("TARNHOST_PG");
  EXPECT_EQ(read(first), "SALES_YEAR,AMOUNT\r\n2020,1000.01\r\n2021,\r\n");
  EXPECT_EQ(read(second), read(first));
}

TEST_F(PgAdminCommands, TheDemonstrationDatabaseIsBuiltThere) {
  EXPECT_EQ(command({"demo-db", "--pg", cluster_.conninfo(), "--records", "50"}), 0);
  Session &s = pg_session();
  const Reply r = select(s, "SELECT COUNT(*) FROM DEMO/BIG");
  // The count comes as four bytes, high-order first, with one more byte after them, so 50 stands
  // in data[3].
  ASSERT_EQ(r.data.size(), 4u + 1);
  EXPECT_EQ(r.data[3], 50);
  EXPECT_EQ(command({"demo-db", "--pg", "host=" + dir_ + " port=1 password=x"}), 1);
}

TEST_F(PgAdminCommands, GrantAndRevokeChangeWhatAUserMaySee) {
  const std::string pg = cluster_.conninfo();
  std::string error;
  const auto engine = open_pg_engine(pg, DatabaseOptions(), &error);
  ASSERT_TRUE(engine) << error;
  SessionInfo info{"S1", "OTHER", 0x1414, 0x1414};
  info.check_authority = true;
  // This one session serves all the steps below, so a grant or revoke has to take effect on a
  // session that is already open.
  const auto other = engine->open_session(info);
  const char kRefused[] = "IWS9818 Not authorized to file PUBLIC/INVOICE: *USE authority needed.";
  struct Step {
    std::vector<std::string> command;  // empty: none
    int status;
    const char *select;  // what OTHER's SELECT then answers: "ok" or the refusal
  };
  // The steps build on one another. Once *PUBLIC is excluded, OTHER reads only by its own *USE,
  // and the revoke drops it back to the public *EXCLUDE. The last four commands fail with status 1
  // and must leave that refusal as it was.
  const Step steps[] = {
      {{}, 0, "ok"},  // a table the server did not create: *USE to all
      {{"grant", "--pg", pg, "public/invoice", "*public", "*exclude"}, 0, kRefused},
      {{"grant", "--pg", pg, "PUBLIC/INVOICE", "other", "*USE"}, 0, "ok"},
      {{"revoke", "--pg", pg, "PUBLIC/INVOICE", "OTHER", "*USE"}, 0, kRefused},
      {{"grant", "--pg", pg, "PUBLIC/NOSUCH", "OTHER", "*USE"}, 1, kRefused},
      {{"grant", "--pg", pg, "PUBLIC/INVOICE", "OTHER", "*MOST"}, 1, kRefused},
      {{"grant", "--pg", pg, "PUBLIC/INVOICE", "NOT A USER", "*USE"}, 1, kRefused},
      {{"grant", "--pg", pg, "PUBLIC/INVOICE", "OTHER"}, 1, kRefused},
  };
  for (const Step &st : steps) {
    std::string line;
    for (const std::string &a : st.command) line += a + " ";
    SCOPED_TRACE(line);
    if (!st.command.empty()) {
      EXPECT_EQ(command(st.command), st.status);
    }
    const std::vector<Bytes> m = run(*other, "SELECT * FROM PUBLIC/INVOICE");
    ASSERT_FALSE(m.empty());
    // Byte 4 of the first message tells an opened result (0x01 or 0x41) from a report, whose text
    // is compared instead.
    EXPECT_EQ(m[0][4] == 0x01 || m[0][4] == 0x41 ? "ok" : report_of(m[0]).text, st.select);
  }
}

}  // namespace
}  // namespace tarn::host::pg::test
