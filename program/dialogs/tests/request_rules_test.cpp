/*
 * Checks the decisions behind the request and option dialogs as plain function calls, with no
 * window and no host. The rules take values such as a FROM text, the states of check boxes or a
 * format number, and return a flag, a character, a number or a struct of flags. The tests share no
 * state, so they can run in any order.
 */
#include "request_rules.h"

#include <gtest/gtest.h>

namespace tarn::program {

TEST(JoinByRuleTest, OnlyACommaOutsideParenthesesNamesSeveralFiles) {
  const struct {
    const char *From;
    bool Several;
  } cases[] = {
      {"SALES/CUSTOMER", false},          {"SALES/CUSTOMER, SALES/ORDERS", true},
      {"SALES/CUSTOMER(M1,M2)", false},   {"SALES/CUSTOMER(M1,M2), SALES/ORDERS", true},
      {"SALES/CUSTOMER(M1(,M2)", false},  // a "(" opens, the next ")" closes
      {"SALES/CUSTOMER(M1(X),M2)", true}, {"", false},
  };
  // In "SALES/CUSTOMER(M1(X),M2)" the first ")" ends the member list although two "(" came before
  // it, so the comma after it counts as outside and the answer is true.
  for (const auto &c : cases) EXPECT_EQ(c.Several, NamesSeveralFiles(c.From)) << c.From;
}

TEST(CreateObjectsTest, CheckBoxesAndRequestAgree) {
  EXPECT_EQ(kCreateFiles, CreateObjectsOf(true, true));
  EXPECT_EQ(kCreateFiles, CreateObjectsOf(true, false));
  EXPECT_EQ(kCreateMembers, CreateObjectsOf(false, true));
  EXPECT_EQ(kCreateNothing, CreateObjectsOf(false, false));
  // A code taken apart into its two boxes must come back as the same code, or a request would
  // change just by being shown.
  for (char code : {kCreateFiles, kCreateMembers, kCreateNothing})
    EXPECT_EQ(code, CreateObjectsOf(ChecksCreateFiles(code), ChecksCreateMembers(code))) << code;
}

TEST(UploadEnablingTest, GroupsFollowDescriptionAndCreateBoxes) {
  UploadEnabling e = UploadEnablingOf(kYes, kHostDataFile, true, true);
  EXPECT_TRUE(e.Description && e.FileType && e.AuthorityText && e.MemberText);
  EXPECT_FALSE(e.PcFileTypes || e.RecordLength || e.ShowsSource);

  e = UploadEnablingOf(kNo, kHostDataFile, true, true);
  EXPECT_TRUE(e.PcFileTypes && e.RecordLength && e.AuthorityText && e.MemberText);
  EXPECT_FALSE(e.Description || e.FileType);
  EXPECT_TRUE(e.ShowsSource);  // without a description the file is a source file

  e = UploadEnablingOf(kYes, kHostSourceFile, false, true);
  EXPECT_TRUE(e.MemberText && e.ShowsSource);
  EXPECT_FALSE(e.FileType || e.RecordLength || e.AuthorityText);

  e = UploadEnablingOf(kYes, kHostDataFile, false, false);
  EXPECT_FALSE(e.FileType || e.RecordLength || e.AuthorityText || e.MemberText);
}

TEST(NumberRangeTest, RecordAndPageLengths) {
  EXPECT_EQ(16u, NumberOfText("0016"));
  // Reading stops at the first character that is no digit: "12x" gives 12 and "abc" gives 0, which
  // the page range below refuses.
  EXPECT_EQ(12u, NumberOfText("12x"));
  EXPECT_EQ(0u, NumberOfText("abc"));
  EXPECT_FALSE(kRecordLengthRange.Holds(15));
  EXPECT_TRUE(kRecordLengthRange.Holds(16));
  EXPECT_TRUE(kRecordLengthRange.Holds(4108));
  EXPECT_FALSE(kRecordLengthRange.Holds(4109));
  for (unsigned refused : {0u, 4u, 128u, 999u}) EXPECT_FALSE(kPageLengthRange.Holds(refused)) << refused;
  for (unsigned accepted : {5u, 12u, 127u}) EXPECT_TRUE(kPageLengthRange.Holds(accepted)) << accepted;
}

TEST(SeparatorRuleTest, FormatsThatTakeSeparators) {
  for (int format = 1; format <= 7; ++format) EXPECT_EQ(format == 1, TimeSeparatorsApply(format)) << format;
  for (int format = 1; format <= 10; ++format) EXPECT_EQ(format <= 4, DateSeparatorsApply(format)) << format;
}

}  // namespace tarn::program
