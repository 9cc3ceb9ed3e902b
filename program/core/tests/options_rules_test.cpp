// The transfer option defaults from the Windows international settings, the
// date picture and decimal character rules, and the "FTS" settings texts.
#include <gtest/gtest.h>

#include "options_rules.h"

namespace tarn::program {

namespace {

// Rows that check "keeps the default" start here, so their expected values include these codes.
// FormatOptionsSetting shows them as 1,1,1,2,1,2.
TransferOptions Defaults() {
  TransferOptions o;
  SetDefaultOptions(o);
  return o;
}

TEST(DatePicture, SeparatorAndFormat) {
  const struct {
    const char *picture;
    int separator, format;  // expected; the defaults are separator 2, format 1
  } cases[] = {
      {"dd.MM.yy", 3, 2},
      {"yyyy-MM-dd", 2, 5},
      {"MM/dd/yy", 1, 1},
      {"yy/mm/dd", 1, 3},
      {"DD-MM-YY", 2, 2},
      {"MMddyy", 6, 1},
      {"ddMMyy", 6, 2},
      {"yymmdd", 6, 3},
      {"MM/dd/yyyy", 1, 6},
      {"dd.MM.yyyy", 3, 7},
      {"M/d/yyyy", 1, 1},
      {"dd MMMM yyyy", 5, 1},
      {"d, MMMM", 4, 1},
      {"ddd", 2, 1},
      // The first separator in testing order wins, not the first in the text.
      {"dd-MM/yy", 1, 1},
  };
  // Separator and format are found independently. "dd MMMM yyyy" sets separator 5 for the blank
  // but keeps format 1, while "MMddyy" has a known order without a separator and gets code 6.
  // "ddd" matches neither and keeps 2 and 1.
  for (const auto &c : cases) {
    TransferOptions o = Defaults();
    ApplyDatePicture(o, c.picture);
    EXPECT_EQ(c.separator, o.DateSeparator) << c.picture;
    EXPECT_EQ(c.format, o.DateFormat) << c.picture;
  }
}

TEST(IntlSettings, GiveTheDefaults) {
  // The rows fill this by position, so a reordered field would silently change what each row
  // expects.
  struct Expected {
    int timeFormat, timeSep, dateFormat, dateSep, decimalSep;
    char decimalChar;
  };
  const struct {
    IntlSettings intl;
    Expected expected;
  } cases[] = {
      {{}, {1, 1, 1, 2, 1, '.'}},
      {{"0", ":", "0", "/", "M/d/yy", "", "."}, {3, 1, 1, 1, 1, '.'}},
      {{"1", ".", "1", ".", "dd.MM.yy", "", ","}, {1, 2, 2, 3, 2, ','}},
      {{"1", "", "2", "-", "", "yyyy-MM-dd", "'"}, {1, 1, 5, 2, 3, '\''}},  // long date stands in
      {{"", "N", "7", "x", "", "", "D"}, {1, 5, 1, 2, 3, 'D'}},             // unknown values keep the defaults
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TransferOptions o = Defaults();
    // A date picture overrules the plain date code. In the fourth row the code is "2", but the
    // long picture yyyy-MM-dd gives format 5.
    ApplyIntlSettings(o, cases[i].intl);
    const Expected &e = cases[i].expected;
    SCOPED_TRACE(i);
    EXPECT_EQ(e.timeFormat, o.TimeFormat);
    EXPECT_EQ(e.timeSep, o.TimeSeparator);
    EXPECT_EQ(e.dateFormat, o.DateFormat);
    EXPECT_EQ(e.dateSep, o.DateSeparator);
    EXPECT_EQ(e.decimalSep, o.DecimalSeparator);
    EXPECT_EQ(e.decimalChar, o.DecimalChar);
  }
}

TEST(DecimalChar, FollowsTheSeparatorCode) {
  const struct {
    int separator;
    // Codes 1 and 2 force '.' and ',' whatever was there before. Code 3 takes the Windows
    // character, and a '\0' there leaves the current one, as '#' shows.
    char current, intl, expected;
  } cases[] = {{1, ',', ',', '.'}, {2, '.', '.', ','}, {3, '.', '\'', '\''}, {3, '#', '\0', '#'}};
  for (const auto &c : cases) {
    TransferOptions o;
    o.DecimalSeparator = c.separator;
    o.DecimalChar = c.current;
    RecomputeDecimalChar(o, c.intl);
    EXPECT_EQ(c.expected, o.DecimalChar) << c.separator;
  }
}

TEST(OptionsSetting, OverridesAndRoundTrips) {
  TransferOptions o = Defaults();
  // Each of these six values differs from its default, so a field that is skipped or swapped shows
  // up in the text written back.
  ReadOptionsSetting("4,2,7,3,2,1", o);
  EXPECT_EQ("4,2,7,3,2,1", FormatOptionsSetting(o));

  // Reading stops at a field that is not a number; out-of-range codes are
  // ignored one by one.
  const struct {
    // The third and fourth rows mark the limits: 7, 6, 10, 7 and 3 are accepted in the first five
    // fields, while 7, 11, 8 and 4 in fields two to five are one too high. Blanks after a comma
    // are allowed.
    const char *text, *expected;
  } cases[] = {{"", "1,1,1,2,1,2"},
               {"3,x,9", "3,1,1,2,1,2"},
               {"0,7,11,8,4,3", "1,1,1,2,1,2"},
               {"7, 6, 10, 7, 3, 1", "7,6,10,7,3,1"},
               {"5,4", "5,4,1,2,1,2"}};
  for (const auto &c : cases) {
    TransferOptions p = Defaults();
    ReadOptionsSetting(c.text, p);
    EXPECT_EQ(c.expected, FormatOptionsSetting(p)) << c.text;
  }
}

TEST(WindowSetting, ReadsWhatItCan) {
  const struct {
    const char *text, *expected;
  } cases[] = {{"", "20 35 627 460 5"},
               {"10 10 300 200 3", "10 10 300 200 3"},
               {"-4 -4 1028 772 1", "-4 -4 1028 772 1"},
               {"10 x 300", "10 35 627 460 5"},
               {"1 2 3", "1 2 3 460 5"}};
  for (const auto &c : cases) {
    // A fresh WindowSetting already holds 20 35 627 460 5, and reading replaces values from the
    // left until one fails. In "10 x 300" the 300 is never reached, so the width stays 627.
    WindowSetting w;
    ReadWindowSetting(c.text, w);
    EXPECT_EQ(c.expected, FormatWindowSetting(w)) << c.text;
  }
}

TEST(Settings, YesAndRouterNames) {
  EXPECT_TRUE(IsYes("Yes"));
  EXPECT_TRUE(IsYes("YES"));
  EXPECT_TRUE(IsYes("yes"));
  // Only the whole word counts, in upper or lower case; an abbreviation or a digit means no.
  EXPECT_FALSE(IsYes("Y"));
  EXPECT_FALSE(IsYes("1"));
  EXPECT_FALSE(IsYes(""));
}

}  // namespace

}  // namespace tarn::program
