// SELECT through HOSTXFR.DLL against tarnhost serving the demonstration
// database: the templates and the records of DEMO/TYPES (one field of every
// host type) in every record form and conversion, on a host of level 0x1414
// and on one playing level 0x1300.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_client.h"

namespace e2e {
namespace {

const char kSelectTypes[] = "SELECT * FROM DEMO/TYPES";
constexpr size_t kTypesRecords = 24;
constexpr WORD kTypesFields = 11;

struct ExpectedTemplate {
  const char *name;
  BYTE type, length0, length1, digits, flags;
};
const ExpectedTemplate kTypesTemplates[] = {
    {"CHR", TF_HOST_CHARACTER, 12, 0, 0, 0},
    {"VCHR", TF_HOST_CHARACTER, 20, 0, 0, TF_FLAG_VARYING | TF_FLAG_HOST},
    {"HEXF", TF_HOST_HEX, 4, 0, 0, 0},
    {"BIN2", TF_HOST_BINARY, 2, 0, 4, 0},
    {"BIN4", TF_HOST_BINARY, 4, 2, 9, 0},
    {"ZON", TF_HOST_ZONED, 7, 2, 7, 0},
    {"PCK", TF_HOST_PACKED, 8, 5, 15, TF_FLAG_HOST},
    {"BIG", TF_HOST_PACKED, 16, 4, 31, 0},
    {"DAT", TF_HOST_DATE, 10, 0, 0, TF_FLAG_HOST},
    {"TIM", TF_HOST_TIME, 8, 0, 0, 0},
    {"TMS", TF_HOST_TIMESTAMP, 26, 0, 0, 0},
};

void ExpectTypesTemplates(const std::vector<TemplateRecord> &templates) {
  ASSERT_EQ(templates.size(), kTypesFields);
  for (size_t i = 0; i < templates.size(); ++i) {
    const TemplateRecord &t = templates[i];
    const ExpectedTemplate &e = kTypesTemplates[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(NameOf(t), e.name);
    EXPECT_EQ(std::string(t.name + std::strlen(e.name), sizeof t.name - std::strlen(e.name)),
              std::string(sizeof t.name - std::strlen(e.name), ' '));
    EXPECT_EQ(t.hostType, e.type);
    EXPECT_EQ(t.length[0], e.length0);
    EXPECT_EQ(t.length[1], e.length1);
    EXPECT_EQ(t.digits, e.digits);
    EXPECT_EQ(t.flags, e.flags);
    EXPECT_EQ(Bytes(t.reserved, t.reserved + 5), Bytes(5, 0));
  }
}

// Records 1, 2 and 4 of DEMO/TYPES as the demonstration database holds them:
// the second has negative numbers, the fourth null fields (which the host
// sends with their defaults).
struct TypesRecord {
  size_t index;
  std::vector<Field> fields;
};
const std::vector<TypesRecord> &TypesRecords() {
  static const std::vector<TypesRecord> records = {
      {0,
       {Text("Müller", 12), VarText("Zürich", 20), Raw("00FF0040"), Binary("0000"), Binary("00000005"),
        Zoned("F0F0F0F0F0F0F0", "30303030303030", "30303030303030"), Packed("000000000000001F", "0000000000000013"),
        Packed("0011234567890123456789012340000F", "00112345678901234567890123400003"), Text("2000-01-01", 10),
        Text("00.00.00", 8), Text("2000-01-01-00.00.00.000000", 26)}},
      {1,
       {Text("Åke", 12), VarText("Göteborg", 20), Raw("01FE0041"), Binary("FBA9"), Binary("FFF0EDF5"),
        Zoned("F0F0F1F2F3F4D5", "303031323334B5", "30303132333475"), Packed("001234567890124D", "001234567890124B"),
        Packed("0021234567890123456789012340037D", "0021234567890123456789012340037B"), Text("2000-04-08", 10),
        Text("01.07.13", 8), Text("2000-02-23-01.01.17.041257", 26)}},
      {3,
       {Text("Björk", 12), Null(VarText("", 20)), Raw("03FC0043"), Binary("0D05"), Binary("002D3617"),
        Zoned("F0F0F3F7F0F3F5", "30303337303335", "30303337303335"),
        Null(Packed("000000000000000F", "0000000000000003")),
        Packed("0041234567890123456789012340111F", "00412345678901234567890123401113"), Null(Text("0001-01-01", 10)),
        Text("03.21.39", 8), Text("2000-06-09-03.03.51.123771", 26)}},
  };
  return records;
}

struct Conversion {
  BYTE code;
  bool nullMap;
  Form form;
};

// Reads the whole of DEMO/TYPES with one conversion code on an open request
// and checks the records the table above gives.
void ExpectTypesRecords(Request &r, const Conversion &c) {
  SCOPED_TRACE("conversion " + std::to_string(c.code));
  ASSERT_EQ(r.Open(kSelectTypes), TF_RC_OK) << r.Message();
  EXPECT_EQ(r.returnLength(), kTypesFields);
  WORD end = 0;
  const std::vector<Bytes> records = r.Records(c.code, &end);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  ASSERT_EQ(records.size(), kTypesRecords);
  // Plain: 117 bytes of fields; null map: its offset, 119 bytes with the
  // length of the variable-length field, 11 null bytes.
  for (const Bytes &record : records) EXPECT_EQ(record.size(), c.nullMap ? 132u : 117u);
  for (const TypesRecord &t : TypesRecords()) {
    SCOPED_TRACE("record " + std::to_string(t.index + 1));
    EXPECT_EQ(HexOf(records[t.index]), HexOf(c.nullMap ? NullMapped(t.fields, c.form) : Plain(t.fields, c.form)));
  }
  Bytes more;
  EXPECT_EQ(r.Record(c.code, &more), TF_RC_END_OF_DATA);
  EXPECT_EQ(r.Close(), TF_RC_OK);
}

TEST(Select, TemplatesOfEveryHostType) {
  Request r(kNewHost);
  ASSERT_EQ(r.Open(kSelectTypes), TF_RC_OK) << r.Message();
  EXPECT_NE(r.id(), 0u);
  EXPECT_EQ(r.returnLength(), kTypesFields);
  WORD end = 0;
  ExpectTypesTemplates(r.Templates(&end));
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  EXPECT_EQ(r.Templates(&end).size(), 0u);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  EXPECT_EQ(r.Close(), TF_RC_OK);
}

TEST(Select, RecordsInEveryConversion) {
  // One conversation for every statement: OPTIONS, then the SELECT once per code.
  Request r(kNewHost);
  ASSERT_EQ(r.Open("OPTIONS IGNDECERR(N)"), TF_RC_OK) << r.Message();
  EXPECT_EQ(r.returnLength(), 0);
  const Conversion conversions[] = {
      {TF_CONV_NONE, false, Form::Host},      {TF_CONV_TRANSLATE, false, Form::Pc},
      {TF_CONV_TRANSLATE_Q, false, Form::Pc}, {TF_CONV_DOS_SIGN, false, Form::Dos},
      {TF_CONV_NULL_MAP, true, Form::Host},
  };
  for (const Conversion &c : conversions) ExpectTypesRecords(r, c);
}

TEST(Select, LongReplyAcrossMessagesAndCutShort) {
  // DEMO/BIG: 10000 records, a reply of many host messages whose runs cross
  // their boundaries. The record number ID (packed, 9 digits) comes first.
  Request r(kNewHost);
  ASSERT_EQ(r.Open("SELECT * FROM DEMO/BIG ORDER BY ID"), TF_RC_OK) << r.Message();
  EXPECT_EQ(r.returnLength(), 6);
  WORD end = 0;
  const std::vector<Bytes> records = r.Records(TF_CONV_NONE, &end);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  ASSERT_EQ(records.size(), 10000u);
  size_t wrong = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%09zuF", i + 1);
    // ID, NAME, AMOUNT, CODE, DAY, COUNT; the plain form has no null map.
    if (records[i].size() != 5u + 30 + 6 + 4 + 10 + 4 || Bytes(records[i].begin(), records[i].begin() + 5) != Hex(id))
      ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(FromEbcdic(records[0].data() + 5, 30), "Åke Göteborg");
  EXPECT_EQ(FromEbcdic(records[1].data() + 5, 30), "Lefèvre Köln");
  EXPECT_EQ(r.Close(), TF_RC_OK);

  // Closed after a few records, and left open for the next statement: the
  // rest of the reply never comes in the way.
  ASSERT_EQ(r.Open("SELECT * FROM DEMO/BIG"), TF_RC_OK) << r.Message();
  Bytes record;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(r.Record(TF_CONV_NONE, &record), TF_RC_OK);
  EXPECT_EQ(r.Close(), TF_RC_OK);
  ExpectTypesRecords(r, {TF_CONV_NONE, false, Form::Host});
  ASSERT_EQ(r.Open("SELECT * FROM DEMO/BIG"), TF_RC_OK) << r.Message();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(r.Record(TF_CONV_NONE, &record), TF_RC_OK);
  ExpectTypesRecords(r, {TF_CONV_TRANSLATE, false, Form::Pc});
}

TEST(OldHost, RecordsWithoutNullMap) {
  Request r(kOldHost);
  // OPTIONS needs level 0x1414: refused before it is sent, on the new
  // conversation, which stays.
  EXPECT_EQ(r.Open("OPTIONS IGNDECERR(N)"), TF_RC_OPTIONS_UNSUPPORTED);
  ASSERT_NE(r.id(), 0u);

  ASSERT_EQ(r.Open(kSelectTypes), TF_RC_OK) << r.Message();
  WORD end = 0;
  ExpectTypesTemplates(r.Templates(&end));
  // The null-map form needs level 0x1414 too; the statement stays open.
  Bytes record;
  EXPECT_EQ(r.Record(TF_CONV_NULL_MAP, &record), TF_RC_BAD_CONVERSION);
  EXPECT_EQ(r.Record(TF_CONV_NULL_MAP | TF_CONV_TRANSLATE, &record), TF_RC_BAD_CONVERSION);
  ASSERT_EQ(r.Record(TF_CONV_TRANSLATE, &record), TF_RC_OK);
  EXPECT_EQ(HexOf(record), HexOf(Plain(TypesRecords()[0].fields, Form::Pc)));
  EXPECT_EQ(r.Close(), TF_RC_OK);

  const Conversion conversions[] = {
      {TF_CONV_NONE, false, Form::Host},
      {TF_CONV_TRANSLATE, false, Form::Pc},
      {TF_CONV_DOS_SIGN, false, Form::Dos},
  };
  for (const Conversion &c : conversions) ExpectTypesRecords(r, c);
}

}  // namespace
}  // namespace e2e
