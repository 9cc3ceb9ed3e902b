// EXTRACT TABLES and EXTRACT COLUMNS through HOSTXFR.DLL as the file and
// field browsers send them: the first column whose width tells the browser
// what it lists (10 libraries, 21 files, 33 members), the rows in host form
// (conversion 0), and the host's IWS9812 and IWS9813 texts for names that
// are not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_client.h"

namespace e2e {
namespace {

WORD LengthOf(const TemplateRecord &t) {
  return t.hostType == TF_HOST_BINARY ? t.length[0] : WORD(t.length[0] | t.length[1] << 8);
}

struct Listing {
  WORD code = 0;
  std::string message;
  std::vector<TemplateRecord> columns;
  std::vector<Bytes> rows;
};

// Reads the templates and rows of an open listing; the rows must end with 8191.
void ReadListing(Request &r, Listing *l) {
  WORD end = 0;
  l->columns = r.Templates(&end);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  l->rows = r.Records(TF_CONV_NONE, &end);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
}

// The text of the first column of each row.
std::vector<std::string> FirstColumn(const Listing &l) {
  std::vector<std::string> out;
  const WORD width = LengthOf(l.columns.at(0));
  for (const Bytes &row : l.rows) out.push_back(FromEbcdic(row.data(), width));
  return out;
}

struct Case {
  const char *statement;
  WORD code;
  const char *firstColumn;  // its name, when the listing opens
  WORD width;
  std::vector<std::string> rows;  // first columns of the rows
  const char *message;            // beginning of the host's text, when it fails
};

void RunCase(const Case &c) {
  SCOPED_TRACE(c.statement);
  Request r(kNewHost);
  const WORD code = r.Open(c.statement);
  ASSERT_EQ(code, c.code) << r.Message();
  if (code != TF_RC_OK) {
    const std::string message = r.Message();
    EXPECT_EQ(message.substr(0, 7), c.message) << message;
    EXPECT_NE(message.find("NOSUCH"), std::string::npos) << message;
    return;
  }
  const WORD fields = r.returnLength();
  Listing l;
  ReadListing(r, &l);
  ASSERT_EQ(l.columns.size(), fields);
  ASSERT_FALSE(l.columns.empty());
  EXPECT_EQ(NameOf(l.columns[0]), c.firstColumn);
  EXPECT_EQ(l.columns[0].hostType, TF_HOST_CHARACTER);
  EXPECT_EQ(LengthOf(l.columns[0]), c.width);
  size_t rowLength = 0;
  for (const TemplateRecord &t : l.columns) rowLength += LengthOf(t);
  for (const Bytes &row : l.rows) EXPECT_EQ(row.size(), rowLength);
  EXPECT_EQ(FirstColumn(l), c.rows);
}

TEST(ExtractTables, ListingKindsAndNotFoundTexts) {
  const Case cases[] = {
      {"EXTRACT TABLES ", TF_RC_OK, "LIBRARY", 10, {"ARCHIVE", "DEMO", "QGPL", "SALES"}, nullptr},
      {"EXTRACT TABLES DEMO/", TF_RC_OK, "FILE", 21, {"DEMO/BIG", "DEMO/TYPES"}, nullptr},
      {"EXTRACT TABLES(PHY) SALES/ORDERS",
       TF_RC_OK,
       "MEMBER",
       33,
       {"SALES/ORDERS(EMPTY)", "SALES/ORDERS(Y2022)", "SALES/ORDERS(Y2023)", "SALES/ORDERS(Y2024)"},
       nullptr},
      {"EXTRACT TABLES(PHY) DEMO/NOSUCH", TF_RC_HOST_ERROR_OFFSET, nullptr, 0, {}, "IWS9812"},
      {"EXTRACT TABLES(PHY) SALES/ORDERS(NOSUCH)", TF_RC_HOST_ERROR_OFFSET, nullptr, 0, {}, "IWS9813"},
  };
  for (const Case &c : cases) RunCase(c);

  // The files listing: type, record length (binary, most significant byte
  // first in host form) and text of DEMO/TYPES.
  Request r(kNewHost);
  ASSERT_EQ(r.Open("EXTRACT TABLES DEMO/TYPES*"), TF_RC_OK) << r.Message();
  Listing l;
  ReadListing(r, &l);
  ASSERT_EQ(l.rows.size(), 1u);
  ASSERT_EQ(l.rows[0].size(), 21u + 6 + 2 + 50);
  EXPECT_EQ(FromEbcdic(l.rows[0].data() + 21, 6), "DATA");
  EXPECT_EQ(Bytes(l.rows[0].begin() + 27, l.rows[0].begin() + 29), Hex("0075"));  // 117
  EXPECT_EQ(FromEbcdic(l.rows[0].data() + 29, 50), "One field of every host type");
}

TEST(ExtractColumns, FieldsAndNotFoundTexts) {
  const Case cases[] = {
      {"EXTRACT COLUMNS DEMO/TYPES",
       TF_RC_OK,
       "FIELD",
       10,
       {"CHR", "VCHR", "HEXF", "BIN2", "BIN4", "ZON", "PCK", "BIG", "DAT", "TIM", "TMS"},
       nullptr},
      {"EXTRACT COLUMNS SALES/CUSTOMER, SALES/ORDERS(Y2023)",
       TF_RC_OK,
       "FIELD",
       10,
       {"CUSTNO", "NAME", "CITY", "COUNTRY", "BALANCE", "SINCE", "ORDNO", "CUSTNO", "ORDDATE", "AMOUNT", "QTY"},
       nullptr},
      {"EXTRACT COLUMNS DEMO/NOSUCH", TF_RC_HOST_ERROR_OFFSET, nullptr, 0, {}, "IWS9812"},
      {"EXTRACT COLUMNS DEMO/TYPES(NOSUCH)", TF_RC_HOST_ERROR_OFFSET, nullptr, 0, {}, "IWS9813"},
  };
  for (const Case &c : cases) RunCase(c);

  // The columns of the field browser, and two rows of DEMO/TYPES in full.
  Request r(kNewHost);
  ASSERT_EQ(r.Open("EXTRACT COLUMNS DEMO/TYPES"), TF_RC_OK) << r.Message();
  Listing l;
  ReadListing(r, &l);
  struct Column {
    const char *name;
    BYTE type;
    WORD length;
  };
  const Column columns[] = {{"FIELD", TF_HOST_CHARACTER, 10}, {"TYPE", TF_HOST_CHARACTER, 10},
                            {"LENGTH", TF_HOST_BINARY, 2},    {"DIGITS", TF_HOST_BINARY, 2},
                            {"DECIMALS", TF_HOST_BINARY, 2},  {"NULLS", TF_HOST_CHARACTER, 3},
                            {"TEXT", TF_HOST_CHARACTER, 50}};
  ASSERT_EQ(l.columns.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(NameOf(l.columns[i]), columns[i].name);
    EXPECT_EQ(l.columns[i].hostType, columns[i].type);
    EXPECT_EQ(LengthOf(l.columns[i]), columns[i].length);
  }
  ASSERT_EQ(l.rows.size(), 11u);
  auto row = [](const char *field, const char *type, const char *numbers, const char *nulls, const char *text) {
    Bytes b = InCodePage(field, 37, 10);
    for (const Bytes &part :
         {InCodePage(type, 37, 10), Hex(numbers), InCodePage(nulls, 37, 3), InCodePage(text, 37, 50)})
      b.insert(b.end(), part.begin(), part.end());
    return b;
  };
  EXPECT_EQ(HexOf(l.rows[1]), HexOf(row("VCHR", "CHAR VAR", "0014 0000 0000", "YES", "Varying character")));
  EXPECT_EQ(HexOf(l.rows[6]), HexOf(row("PCK", "PACKED", "0008 000F 0005", "YES", "Packed 15,5")));
}

}  // namespace
}  // namespace e2e
