// The catalogue over a PostgreSQL database tarnhost did not create: field
// types, system names, and the listings the host browsers ask for.
#include "pg_catalogue.h"

#include "pg_fixture.h"

namespace tarn::host::pg::test {
namespace {

TEST(PgTypes, EachColumnTypeHasItsHostField) {
  struct Case {
    const char *type;
    int typmod;
    bool served;
    db::HostType host = db::kChar;
    int length = 0, digits = 0, scale = 0;
    bool varying = false;
  };
  // PostgreSQL packs a numeric's precision into the high 16 bits of the type modifier and its
  // scale into the low 16, then adds 4: numeric(11,2) is 720902. Character types carry just their
  // length plus 4, and -1 means none was declared.
  const int numeric_11_2 = ((11 << 16) | 2) + 4;
  // Packed fields hold two digits a byte with a half byte for the sign, so 11 digits take 6 bytes
  // and 19 take 10. A bytea declares no length and becomes a varying field of 1024.
  const Case cases[] = {
      {"bpchar", 10 + 4, true, db::kChar, 10, 0, 0, false},
      {"varchar", 40 + 4, true, db::kChar, 40, 0, 0, true},
      {"numeric", numeric_11_2, true, db::kPacked, 6, 11, 2, false},
      {"int2", -1, true, db::kBinary, 2, 4, 0, false},
      {"int4", -1, true, db::kBinary, 4, 9, 0, false},
      {"int8", -1, true, db::kPacked, 10, 19, 0, false},
      {"date", -1, true, db::kDate, 10, 0, 0, false},
      {"time", -1, true, db::kTime, 8, 0, 0, false},
      {"timestamp", -1, true, db::kTimestamp, 26, 0, 0, false},
      {"bytea", -1, true, db::kHex, 1024, 0, 0, true},
      // No length, no precision, or a type the host has no field for.
      {"varchar", -1, false},
      {"text", -1, false},
      {"numeric", -1, false},
      {"numeric", ((40 << 16) | 0) + 4, false},
      {"float8", -1, false},
      {"json", -1, false},
      {"timestamptz", -1, false},
      {"bpchar", 40000 + 4, false},
  };
  for (const Case &c : cases) {
    FieldDef f;
    ASSERT_EQ(host_field_of(c.type, c.typmod, &f), c.served) << c.type << " " << c.typmod;
    // A refused type has no field to compare.
    if (!c.served) continue;
    EXPECT_EQ(f.type, c.host) << c.type;
    EXPECT_EQ(f.length, c.length) << c.type;
    EXPECT_EQ(f.digits, c.digits) << c.type;
    EXPECT_EQ(f.scale, c.scale) << c.type;
    EXPECT_EQ(f.varying, c.varying) << c.type;
  }
}

TEST(PgNames, SystemNamesTakeFiveHostCharactersAndANumber) {
  struct Case {
    const char *sql;
    int n;
    const char *host;
  };
  // Letters are upper-cased, characters outside the host's set are dropped, and at most five are
  // kept before a five-digit number. A name that would start with a digit, or has nothing left,
  // gets a Q in front: "2nd quarter" gives Q2NDQ and "%%%" only Q.
  const Case cases[] = {
      {"postal_code", 1, "POSTA00001"}, {"support_rep_id", 12, "SUPPO00012"}, {"ab", 3, "AB00003"},
      {"größe", 1, "GRE00001"},         {"2nd quarter", 1, "Q2NDQ00001"},     {"%%%", 2, "Q00002"},
  };
  for (const Case &c : cases) EXPECT_EQ(system_name(c.sql, c.n), c.host) << c.sql;
}

class PgListing : public PgDb {
 protected:
  // length has to be the exact record length of the listing asked for, since the reply is cut into
  // rows by it alone.
  std::vector<std::string> listing(const std::string &statement, size_t length) {
    Session &s = pg_session();
    return text_rows(select(s, statement), length);
  }
};

TEST_F(PgListing, SchemasAreLibrariesWithTheirLongNamesAsText) {
  const auto rows = listing("EXTRACT TABLES *", 60);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 10), "PUBLIC    ");
  // The long name is 13 characters, and 37 blanks fill the text to 50.
  EXPECT_EQ(rows[1], std::string("SALES00001") + "sales_history" + std::string(37, ' '));
}

TEST_F(PgListing, TablesAndViewsAreFilesAndUnservableTablesAreLeftOut) {
  const auto rows = listing("EXTRACT TABLES PUBLIC/*", 21 + 6 + 2 + 50);
  std::vector<std::string> names;
  // Keeps the 21 bytes of the name and the text from byte 29 on; the 8 bytes between them are not
  // compared.
  for (const std::string &r : rows) names.push_back(r.substr(0, 21) + "|" + r.substr(29));
  const auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  // settings has only json and text[] columns.
  EXPECT_EQ(names, (std::vector<std::string>{pad("PUBLIC/BIG_S00001", 21) + "|" + pad("big_spender", 50),
                                             pad("PUBLIC/CUSTOMER", 21) + "|" + pad("Customers", 50),
                                             pad("PUBLIC/INVOICE", 21) + "|" + pad("", 50),
                                             pad("PUBLIC/INVOI00001", 21) + "|" + pad("invoice_line", 50)}));
}

TEST_F(PgListing, ColumnsAreFieldsWithStableSystemNames) {
  const size_t length = 10 + 10 + 2 + 2 + 2 + 3 + 50;
  const auto first = listing("EXTRACT COLUMNS PUBLIC/CUSTOMER", length);
  std::vector<std::string> fields;
  // Takes the name and type (bytes 0 to 19), the null indicator (26 to 28) and the first 15 bytes
  // of the text, passing over the three two-byte numbers at 20 to 25.
  for (const std::string &r : first) fields.push_back(r.substr(0, 20) + r.substr(26, 3) + r.substr(29, 15));
  // notes (text) is left out; long names get system names, their own in TEXT.
  EXPECT_EQ(fields, (std::vector<std::string>{
                        "CUSTO00001BINARY    NO customer_id    ",
                        "COMPA00001CHAR VAR  NO company_name   ",
                        "POSTA00001CHAR      YESpostal_code    ",
                        "CREDI00001PACKED    YEScredit_limit   ",
                        "SINCE     DATE      YES               ",
                        "SUPPO00001BINARY    YESsupport_rep_id ",
                        "BADGE     HEX VAR   YES               ",
                    }));
  // A second session, as another server would, finds the same names.
  EXPECT_EQ(listing("EXTRACT COLUMNS PUBLIC/CUSTOMER", length), first);
}

TEST_F(PgListing, APlainTableIsAFileOfOneMemberOfItsOwnName) {
  const auto rows = listing("EXTRACT TABLES PUBLIC/INVOICE(*)", 33 + 10 + 50);
  ASSERT_EQ(rows.size(), 1u);
  // The name part is 33 bytes, enough for LIBRARY/FILE(MEMBER) with ten characters each, followed
  // by the record count, 3, right-aligned in ten.
  EXPECT_EQ(rows[0].substr(0, 43), "PUBLIC/INVOICE(INVOICE)                   3");
  Session &s = pg_session();
  // Each missing part has its own message: member, library, then file. SETTINGS is a table of the
  // database, but with no column that can be served it counts as a file that is not there.
  EXPECT_EQ(fails(s, "SELECT * FROM PUBLIC/INVOICE(OLD)").text.substr(0, 7), "IWS9813");
  EXPECT_EQ(fails(s, "SELECT * FROM NOLIB/INVOICE").text.substr(0, 7), "IWS9811");
  EXPECT_EQ(fails(s, "SELECT * FROM PUBLIC/SETTINGS").text.substr(0, 7), "IWS9812");
}

}  // namespace
}  // namespace tarn::host::pg::test
