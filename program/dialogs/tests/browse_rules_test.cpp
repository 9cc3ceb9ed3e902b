/*
 * Checks the browser rules as pure functions, comparing returned text, numbers and edited clauses
 * with literal expectations, so no window or host is needed. The tests follow the way of the data:
 * name lists and picked rows, then column layout and record rows, then the tool buttons and the
 * clause edits they make. Cases with many variants sit in tables, whose loops label a failure with
 * the case's text or id. Tool ids come from the resource header, so these tests also notice when
 * renumbering there breaks a range.
 */
#include "browse_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "resource_ids.h"

namespace tarn::program {

TEST(FileBrowserRulesTest, TheLastNameOfTheListIsBrowsed) {
  EXPECT_EQ(0u, CurrentNameStart("SALES/CUSTOMER"));
  // The result is the index of the comma and not of the name: "A/F1" fills 0 to 3, so the comma is
  // at 4.
  EXPECT_EQ(4u, CurrentNameStart("A/F1, B"));
  EXPECT_EQ(4u, CurrentNameStart("A/F1, B/F(M1,M2)"));  // the comma of a member list does not count
  // The leading comma is what CurrentNameStart leaves in front of a later name.
  EXPECT_EQ("EXTRACT TABLES B", ExtractTablesStatement(false, ", B"));
  EXPECT_EQ("EXTRACT TABLES(PHY) SALES/", ExtractTablesStatement(true, "SALES/"));
  EXPECT_EQ("EXTRACT TABLES ", ExtractTablesStatement(false, ""));
}

// The two flags are afterOtherNames and referenceFile. Each row ends its first column with a TAB,
// and everything behind it must vanish from the result.
TEST(FileBrowserRulesTest, PickedRowsWriteTheirFirstColumn) {
  EXPECT_EQ("SALES/", PickedName("SALES\tSales and customers", false, false));
  EXPECT_EQ("*LIBL/", PickedName("*LIBL\tUser portion", false, false));
  EXPECT_EQ(", SALES/ORDERS", PickedName("SALES/ORDERS\tDATA\t  26\tOrders", true, false));
  EXPECT_EQ("SALES/ORDERS(Y2022)", PickedName("SALES/ORDERS(Y2022)\t120", false, false));
  EXPECT_EQ("SALES/ORDERS", PickedName("SALES/ORDERS(Y2022)\t120", false, true));  // reference file: no member
}

// Covers each width the rule knows and one it does not, which must fall to Other.
TEST(FileBrowserRulesTest, ListingKindsByFirstColumnWidth) {
  EXPECT_EQ(ListingKind::Libraries, ListingKindOf(10));
  EXPECT_EQ(ListingKind::Files, ListingKindOf(21));
  EXPECT_EQ(ListingKind::Members, ListingKindOf(33));
  EXPECT_EQ(ListingKind::Members, ListingKindOf(44));
  EXPECT_EQ(ListingKind::Other, ListingKindOf(12));
}

// The digits argument counts only for binary columns of the file browser. Text columns pass 0, and
// the binary field column passes 4 yet still comes out as 5.
TEST(ListingLayoutTest, TabStopsAndWidths) {
  EXPECT_EQ((std::vector<int>{103, 135, 163}), FileTabStops({21, 6, 5, 50}));  // 23 x 4.5; + 8 x 4; + 7 x 4
  EXPECT_EQ(7, ColumnWidth(ListingStyle::Files, false, 0, 6, 7));              // at least the name
  EXPECT_EQ(5, ColumnWidth(ListingStyle::Files, true, 5, 2, 5));               // binary: its digits
  EXPECT_EQ(5, ColumnWidth(ListingStyle::Fields, true, 4, 2, 6));              // binary: 5, the name one longer
  EXPECT_EQ(7, ColumnWidth(ListingStyle::Fields, false, 0, 6, 8));             // the name less one
}

// The field browser's columns come from their widest cells, the heading
// among them: a type wider than the others ("CHAR VAR") moves the columns
// after it, and the last column ends where its widest cell ends, however
// far that is.
TEST(ListingLayoutTest, ColumnsMeasuredFromTheirCells) {
  // Each inner list of `cells` is one row of widths, the heading first; `stops` has one entry
  // fewer than the widest row has cells.
  struct Case {
    const char *what;
    std::vector<std::vector<int>> cells;
    int gap;
    std::vector<int> stops;
    int extent;
  };
  // In the second case the 48 replaces 20 as the widest second cell, so the stop after it moves
  // from 58 to 34 + 48 + 4 = 86 and the extent from 98 to 126. In the fourth, the short row still
  // widens column one: 50 + 6 = 56, 56 + 20 + 6 = 82, and 82 + 40 = 122.
  const Case cases[] = {
      {"heading wider than the rows", {{30, 20, 40}, {10, 5, 8}, {12, 6, 9}}, 4, {34, 58}, 98},
      {"a wide type moves the rest", {{30, 20, 40}, {10, 48, 8}, {12, 6, 9}}, 4, {34, 86}, 126},
      {"a long last text", {{30, 20, 40}, {10, 5, 300}}, 4, {34, 58}, 358},
      {"rows with fewer cells", {{30, 20, 40}, {50}}, 6, {56, 82}, 122},
      {"one column", {{30}, {70}}, 4, {}, 70},
      {"nothing", {}, 4, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const ColumnLayout layout = MeasuredColumns(c.cells, c.gap);
    EXPECT_EQ(c.stops, layout.Stops);
    EXPECT_EQ(c.extent, layout.Extent);
    // Every cell ends at least a gap before the next column starts.
    for (const std::vector<int> &row : c.cells)
      for (size_t i = 0; i + 1 < row.size(); ++i)
        EXPECT_LE((i ? layout.Stops[i - 1] : 0) + row[i] + c.gap, layout.Stops[i]);
  }
}

TEST(FieldBrowserRulesTest, FilesOfFromAndTheirQualifiers) {
  struct Case {
    const char *from;
    std::vector<std::string> entries, qualifiers;
  };
  // The third case has commas both inside and outside parentheses, and only the outer one may
  // split. The fourth has a line break behind a comma and a trailing comma, whose blank entry must
  // be dropped.
  const Case cases[] = {
      {"SALES/CUSTOMER", {"SALES/CUSTOMER"}, {"CUSTOMER"}},
      {"SALES/CUSTOMER, SALES/ORDERS", {"SALES/CUSTOMER", "SALES/ORDERS"}, {"CUSTOMER", "ORDERS"}},
      {" sales/customer(m1,m2) ,orders(y2023)", {"sales/customer(m1,m2)", "orders(y2023)"}, {"CUSTOMER", "ORDERS"}},
      {"A/F1,\r\nB/F2, ", {"A/F1", "B/F2"}, {"F1", "F2"}},
      {"", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    const std::vector<std::string> entries = FromFileEntries(c.from);
    EXPECT_EQ(c.entries, entries);
    std::vector<std::string> qualifiers;
    // The qualifiers are built from the entries actually returned, so a wrong split shows up in
    // both comparisons.
    for (const std::string &entry : entries) qualifiers.push_back(FileQualifier(entry));
    EXPECT_EQ(c.qualifiers, qualifiers);
  }
}

TEST(FieldBrowserRulesTest, Mnemonics) {
  struct Case {
    const char *text;
    char mnemonic;
    const char *without;
  };
  // "R&&D &Notes" proves that the doubled ampersand is passed over as a pair; otherwise its second
  // half would make "d" the mnemonic. A trailing "&" has no character to mark and stays in the
  // text.
  const Case cases[] = {
      {"&ORDER BY:", 'o', "ORDER BY:"},   {"FRO&M:", 'm', "FROM:"},         {"H&AVING:", 'a', "HAVING:"},
      {"R&&D &Notes", 'n', "R&&D Notes"}, {"Browse...", '\0', "Browse..."}, {"Trailing&", '\0', "Trailing&"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.mnemonic, MnemonicOf(c.text)) << c.text;
    EXPECT_EQ(c.without, WithoutMnemonic(c.text)) << c.text;
  }
}

TEST(ListingLayoutTest, RowsOfRecords) {
  uint8_t table[256];
  // An identity table with three entries replaced, enough to translate the EBCDIC blank, A and B
  // used in the record.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  table[0x40] = ' ';
  table[0xC1] = 'A';
  table[0xC2] = 'B';
  const uint8_t record[] = {0xC1, 0xC2, 0x40, 0x40, 0x00, 0x1A, 0xFF, 0xFE, 0x40, 0x40};
  // The byte counts 4 + 2 + 2 + 2 cover the ten bytes of the record exactly. The last column is
  // all blanks, so each expected row ends with a TAB and an empty cell.
  const std::vector<ListingColumn> columns = {{false, 4, 4}, {true, 2, 5}, {true, 2, 5}, {false, 2, 2}};
  EXPECT_EQ("AB\t   26\t   -2\t", ListingRow(record, columns, ListingStyle::Files, table));
  // Two blanks for each position the value leaves empty (width - digits - 1).
  EXPECT_EQ("AB\t    26\t    -2\t", ListingRow(record, columns, ListingStyle::Fields, table));
  // Splitting gives the cells back, with the leading blanks kept and the empty last cell counted.
  EXPECT_EQ((std::vector<std::string>{"AB", "    26", ""}), RowColumns("AB\t    26\t"));
}

TEST(CriteriaBuilderTest, ToolsFollowTheClauseAndTheHost) {
  // Tells whether a clause's browser offers a tool, for a host with or without OPTIONS support.
  auto shows = [](int button, bool options, int id) {
    const std::vector<int> ids = ToolsOfClause(button, options);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  EXPECT_TRUE(shows(IDC_DL_JOINBY_BROWSE, true, IDC_FC_AND));
  EXPECT_FALSE(shows(IDC_DL_JOINBY_BROWSE, true, IDC_FC_OR));
  EXPECT_TRUE(shows(IDC_DL_GROUPBY_BROWSE, true, IDC_FC_COMMA));
  EXPECT_FALSE(shows(IDC_DL_GROUPBY_BROWSE, true, IDC_FC_COUNT));
  EXPECT_TRUE(shows(IDC_DL_SELECT_BROWSE, false, IDC_FC_SUM));
  EXPECT_TRUE(shows(IDC_DL_HAVING_BROWSE, false, IDC_FC_HEX_STRING));
  EXPECT_FALSE(shows(IDC_DL_HAVING_BROWSE, false, IDC_FC_PLUS));
  EXPECT_TRUE(shows(IDC_DL_ORDERBY_BROWSE, false, IDC_FC_ABSOLUTE));
  // One or more ids from each group that depends on OPTIONS. Checking ToolsOfClause and
  // NeedsOptions together guards the ranges that both spell out separately.
  for (int id :
       {IDC_FC_VALUE, IDC_FC_CURRENT_DATE, IDC_FC_DIGITS, IDC_FC_CHAR_USA, IDC_FC_MICROSECOND, IDC_FC_IS_NULL}) {
    EXPECT_FALSE(shows(IDC_DL_WHERE_BROWSE, false, id)) << id;  // a host without OPTIONS
    EXPECT_TRUE(shows(IDC_DL_WHERE_BROWSE, true, id)) << id;
    EXPECT_TRUE(NeedsOptions(id)) << id;
  }
  // The counterpart: WHERE tools that must be there even without OPTIONS, and that NeedsOptions
  // must not claim.
  for (int id : {IDC_FC_SUBSTR, IDC_FC_LIKE, IDC_FC_IN, IDC_FC_STRING, IDC_FC_DIVIDE, IDC_FC_JOINER_PARENS}) {
    EXPECT_TRUE(shows(IDC_DL_WHERE_BROWSE, false, id)) << id;
    EXPECT_FALSE(NeedsOptions(id)) << id;
  }
}

// Each button on a clause "A B" with the selection given; | marks the
// caret (or the selection's ends) afterwards.
TEST(CriteriaBuilderTest, ButtonsEditTheClause) {
  // Start and End select within "A B": 0, 1 is the "A", 2, 3 the "B", 0, 3 the whole text, while
  // 1, 1 and 3, 3 are bare carets behind a letter.
  const struct {
    int Id;
    size_t Start, End;
    const char *After;
  } cases[] = {
      {IDC_FC_COUNT, 0, 1, "COUNT(*)| B"},
      {IDC_FC_SUM, 0, 1, "SUM(A)| B"},
      {IDC_FC_SUM, 1, 1, "ASUM(|) B"},  // empty selection: the caret inside
      {IDC_FC_VALUE, 0, 1, "VALUE(A|) B"},
      {IDC_FC_TIMESTAMP, 0, 1, "TIMESTAMP(A|) B"},
      {IDC_FC_EXPR_PARENS, 0, 3, "(A B)|"},
      {IDC_FC_CURRENT_DATE, 0, 1, "CURRENT(DATE)| B"},
      {IDC_FC_CHAR_USA, 2, 3, "A CHAR(B USA)|"},
      {IDC_FC_CHAR_ISO, 3, 3, "A BCHAR(| ISO)"},
      {IDC_FC_GE, 0, 1, "A >= | B"},
      {IDC_FC_IS_NOT_NULL, 0, 1, "A ISNOT NULL| B"},
      {IDC_FC_LIKE, 0, 1, "A LIKE '|' B"},
      {IDC_FC_BETWEEN, 0, 1, "A BETWEEN | AND  B"},
      {IDC_FC_IN, 0, 1, "A IN(|) B"},
      {IDC_FC_STRING, 2, 3, "A 'B'|"},
      {IDC_FC_HEX_STRING, 3, 3, "A BX'|'"},
      {IDC_FC_AND, 0, 1, "A B AND |"},  // at the end, whatever is selected
      {IDC_FC_NOT, 0, 1, "NOT | B"},
  };
  for (const auto &c : cases) {
    ClauseEdit clause{"A B", c.Start, c.End};
    ASSERT_TRUE(ApplyTool(c.Id, clause)) << c.Id;
    std::string shown = clause.Text;
    // One bar at Start is enough to show the caret, because the last check of the loop requires
    // Start and End to be equal.
    shown.insert(clause.Start, "|");
    EXPECT_EQ(c.After, shown) << c.Id;
    EXPECT_EQ(clause.Start, clause.End) << c.Id;
  }
  ClauseEdit clause{"A B", 0, 0};
  // The comma and SUBSTR are not handled by ApplyTool, which reports that with false.
  EXPECT_FALSE(ApplyTool(IDC_FC_COMMA, clause));
  EXPECT_FALSE(ApplyTool(IDC_FC_SUBSTR, clause));
}

TEST(CriteriaBuilderTest, SubstringWithinTheField) {
  EXPECT_EQ(SubstringCheck::Fine, CheckSubstring("8", "3", 10));  // 8 + 3 - 1 = 10
  // 9 + 3 - 1 = 11 runs one past the field, though position 9 itself is valid.
  EXPECT_EQ(SubstringCheck::BadLength, CheckSubstring("9", "3", 10));
  EXPECT_EQ(SubstringCheck::BadLength, CheckSubstring("1", "0", 10));
  EXPECT_EQ(SubstringCheck::BadPosition, CheckSubstring("0", "3", 10));
  EXPECT_EQ(SubstringCheck::BadPosition, CheckSubstring("11", "1", 10));
  // Empty text reads as 0, so it is refused like the "0" above.
  EXPECT_EQ(SubstringCheck::BadPosition, CheckSubstring("", "1", 10));
  // The selection 0 to 4 covers NAME, so the call must close before " = 'X'" and leave the
  // comparison as it was.
  ClauseEdit clause{"NAME = 'X'", 0, 4};
  WrapSubstring(clause, "2", "5");
  EXPECT_EQ("SUBSTR(NAME 2 5) = 'X'", clause.Text);
  EXPECT_EQ(" DESC ABS", SortSuffix(true, true));
  EXPECT_EQ("", SortSuffix(false, false));
}

}  // namespace tarn::program
