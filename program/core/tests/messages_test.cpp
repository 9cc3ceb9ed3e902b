// File error reports, the log's texts and the help file fallback.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "log_text.h"
#include "messages.h"
#include "program_state.h"

namespace tarn::program {

namespace {

// Most codes here are 4096 plus a system error number. Code 4096 itself means no system error:
// only a failed write with no free bytes adds the disk space text, otherwise nothing follows the
// heading. For 4219 the text table has no entry, so the message comes from SystemErrors[123]; 4110
// has neither and gets the general failure text.
TEST(FileErrors, TextOfTheCode) {
  const struct {
    unsigned message;
    const char *path;
    unsigned code;
    DWORD freeBytes;
    const char *text;
  } cases[] = {
      {96, "A:\\DATA.TTO", 4098, 1, "Error reading file A:\\DATA.TTO:\r\nFile not found."},
      {97, "C:\\OUT.TXT", 4101, 0, "Error writing file C:\\OUT.TXT:\r\nAccess denied."},
      {97, "C:\\OUT.TXT", 4096, 0, "Error writing file C:\\OUT.TXT:\r\nInsufficient disk space."},
      {97, "C:\\OUT.TXT", 4096, 512, "Error writing file C:\\OUT.TXT:\r\n"},
      {96, "C:\\IN.TXT", 4096, 0, "Error reading file C:\\IN.TXT:\r\n"},
      // Errors without a DOS text: the system's message, else the general
      // failure text; never the bare number.
      {96, "C:\\A?.TFR", 4096 + 123, 1, "Error reading file C:\\A?.TFR:\r\nThe filename is not valid."},
      {96, "C:\\IN.TXT", 4096 + 14, 1, "Error reading file C:\\IN.TXT:\r\nGeneral failure."},
  };
  for (const auto &c : cases) {
    ResetFakePlatform();
    Fake.FreeBytes = c.freeBytes;
    Fake.SystemErrors[123] = "The filename is not valid.";
    ReportFileError(nullptr, c.message, c.path, c.code);
    // An assertion that stops the test, because the checks below index the first message.
    ASSERT_EQ(1u, Fake.Messages.size());
    EXPECT_EQ(c.text, Fake.Messages[0].Text);
    EXPECT_EQ("Tarnview Transfer", Fake.Messages[0].Caption);
    EXPECT_EQ(MB_ICONEXCLAMATION, Fake.Messages[0].Type);
    EXPECT_FALSE(Fake.Messages[0].Plain);
  }
}

// The path has 309 characters, more than the 255 bytes of the fake's text buffer, so a result
// formatted in a buffer of that size would fail here.
TEST(Messages, PathTooLongNamesThePathInFull) {
  const std::string path = "C:\\" + std::string(300, 'D') + "\\R.TFR";
  EXPECT_EQ(PathTooLongText(path), "Path " + path + " is too long.  A path may have at most 259 characters.");
}

TEST(Help, FallsBackToTheUsHelpFileOnce) {
  ResetFakePlatform();
  Language = "DE";
  HelpFile = "TARNXFRH.DE";
  Fake.HelpFilesThatWork = {"TARNXFRH.US"};
  // The German file fails and the US file is tried with the same command and data. The second
  // request goes straight to the US file, which shows that the fallback is remembered.
  ShowHelp(nullptr, 1, 600);
  ShowHelp(nullptr, 3, 0);
  EXPECT_EQ((std::vector<std::string>{"TARNXFRH.DE 1 600", "TARNXFRH.US 1 600", "TARNXFRH.US 3 0"}), Fake.HelpCalls);

  // With no help file at all, the US file is tried once per request.
  Fake.HelpCalls.clear();
  Fake.HelpFilesThatWork.clear();
  ShowHelp(nullptr, 1, 3);
  EXPECT_EQ((std::vector<std::string>{"TARNXFRH.US 1 3"}), Fake.HelpCalls);
}

TEST(Help, UsFailsQuietly) {
  ResetFakePlatform();
  ShowHelp(nullptr, 1, 3);
  EXPECT_EQ((std::vector<std::string>{"TARNXFRH.US 1 3"}), Fake.HelpCalls);
  EXPECT_TRUE(Fake.Messages.empty());

  // The language is compared without regard to case: "us" already counts as the US file, so there
  // is no second attempt.
  Language = "us";
  HelpFile = "TARNXFRH.us";
  Fake.HelpCalls.clear();
  ShowHelp(nullptr, 1, 3);
  EXPECT_EQ(1u, Fake.HelpCalls.size());
}

// The command line part appears only when the first argument is true. The time stamp is month,
// day, two-digit year, so 2000 must give "00".
TEST(LogText, HeaderAndTimeStamp) {
  ResetFakePlatform();
  EXPECT_EQ("Tarnview Transfer  Release 4.10\r\n\r\nStarted   ", LogHeader(false, ""));
  EXPECT_EQ("TARNXFR C:\\REQ\\A.TTO\r\n\r\nTarnview Transfer  Release 4.10\r\n\r\nStarted   ",
            LogHeader(true, "C:\\REQ\\A.TTO"));
  EXPECT_EQ("\r\nCompleted ", LogTrailerStart());
  EXPECT_EQ("01/02/03 04:05:06", FormatTimeStamp({2003, 1, 2, 4, 5, 6}));
  EXPECT_EQ("12/31/00 23:59:59", FormatTimeStamp({2000, 12, 31, 23, 59, 59}));
}

}  // namespace

}  // namespace tarn::program
