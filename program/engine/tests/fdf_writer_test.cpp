// PC file description files written by downloads, and default description names.
#include "fdf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fake_program.h"
#include "field_table.h"
#include "output_sink.h"
#include "pc_file.h"
#include "program_state.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Binary mode keeps the CR LF pairs and the closing 0x1A as they are on disk, so the comparison is
// byte for byte. A file that cannot be opened gives an empty string, which then fails the
// comparison.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeProgram();
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUSTNO", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 20),
                        MakeTemplate(TF_HOST_ZONED, "PRICE", 7, 2)};
  }
  // The type given here fixes the PC data type and length of every field. The tests therefore pass
  // the same type again when they ask for the text. A failed ASSERT leaves only this helper, not
  // the test that called it.
  void Build(char pcFileType) {
    ASSERT_TRUE(AllocateFieldTable(CurrentRun, 3));
    CallBlock block;
    ASSERT_EQ(BuildFieldTable(CurrentRun, nullptr, &block, pcFileType), 0);
  }
};

TEST_F(FdfTest, AsciiTextDescriptionWithOptions) {
  Build(kPcFileAsciiText);
  CurrentOptions.TimeFormat = 1;
  CurrentOptions.TimeSeparator = 1;
  CurrentOptions.DateFormat = 1;
  // DateSeparator is the only option set to 2, which ties it to the fourth place of PCFO
  // 1,1,1,2,1.
  CurrentOptions.DateSeparator = 2;
  CurrentOptions.DecimalSeparator = 1;
  const std::string path = ::testing::TempDir() + "fdf_ascii.fdf";
  CurrentRequest.FdfFile = path;
  CurrentRequest.PcFileType = kPcFileAsciiText;
  ASSERT_TRUE(WriteFdf(CurrentRun));
  ASSERT_TRUE(CommitStagedPcFile(path.c_str(), nullptr));
  // A PCFL line holds name, PC data type and length, with the scale after a slash. CUSTNO has 5
  // digits and a sign column, so 6; PRICE has 7 digits, a sign and a point, so 9/2. The 0x1A
  // stands alone, without a line end after it.
  EXPECT_EQ(ReadFile(path),
            "PCFDF\r\nPCFT 1\r\nPCFO 1,1,1,2,1\r\nPCFL CUSTNO 2 6\r\nPCFL NAME 1 20\r\nPCFL PRICE 2 9/2\r\n\x1A");
  std::remove(path.c_str());
}

TEST_F(FdfTest, NoOptionsWithoutHostSupportNoScaleForBasicRandom) {
  Build(kPcFileBasicRandom);
  // Without host support for options the PCFO line is left out entirely.
  OptionsSupported = false;
  // Both zoned fields become 4-byte BASIC numbers here, and PRICE loses its "/2".
  EXPECT_EQ(FdfText(CurrentRun, kPcFileBasicRandom),
            "PCFDF\r\nPCFT 4\r\nPCFL CUSTNO 8 4\r\nPCFL NAME 1 20\r\nPCFL PRICE 8 4\r\n\x1A");
}

TEST_F(FdfTest, NamesInTheOemCharacterSet) {
  Build(kPcFileDosRandom);
  OptionsSupported = false;
  // "ÄRGER" in ANSI (0xC4) is 0x8E in code page 437.
  std::snprintf(CurrentRun.Fields[1].Name, sizeof CurrentRun.Fields[1].Name, "\xC4RGER");
  EXPECT_EQ(FdfText(CurrentRun, kPcFileDosRandom),
            "PCFDF\r\nPCFT 2\r\nPCFL CUSTNO 5 5\r\nPCFL \x8ERGER 1 20\r\nPCFL PRICE 5 7/2\r\n\x1A");
}

TEST_F(FdfTest, SpreadsheetDescriptionCarriesItsOptions) {
  Build(kPcFileCsv);
  OptionsSupported = false;
  CurrentRequest.Table = {kYes, kCsvTab, kCsvOem};
  EXPECT_EQ(FdfText(CurrentRun, kPcFileCsv),
            "PCFDF\r\nPCFT C\r\nPCFS 134\r\nPCFL CUSTNO 2 6\r\nPCFL NAME 1 20\r\nPCFL PRICE 2 9/2\r\n\x1A");
}

TEST_F(FdfTest, UnwritableFileReportsItsError) {
  Build(kPcFileAsciiText);
  CurrentRequest.FdfFile = "/nonexistent-folder/x.fdf";
  EXPECT_FALSE(WriteFdf(CurrentRun));
  // No commit is needed to see the failure: WriteFdf itself returns false and leaves the reason in
  // the run.
  EXPECT_EQ(CurrentRun.LastFileError, 3);  // path not found
  // A device that takes no data: created, but not written; the write's
  // reason is reported.
  CurrentRequest.FdfFile = "/dev/full";
  EXPECT_FALSE(WriteFdf(CurrentRun));
  // The 3 of the first attempt must be replaced, so a stale reason is never reported for a later
  // failure.
  EXPECT_EQ(CurrentRun.LastFileError, 39);  // disk full
}

TEST(DefaultFdfNameTest, ExtensionOfTheLastPathComponentReplaced) {
  EXPECT_EQ(DefaultFdfNameFor("C:\\DATA\\SALES.TXT"), "C:\\DATA\\SALES.FDF");
  EXPECT_EQ(DefaultFdfNameFor("C:\\DATA\\SALES"), "C:\\DATA\\SALES.FDF");
  EXPECT_EQ(DefaultFdfNameFor("D:\\DATA\\CUST.TXT"), "D:\\DATA\\CUST.FDF");
  // A point in a folder name is no extension: the description stays beside the file.
  EXPECT_EQ(DefaultFdfNameFor("C:\\OLD.DIR\\SALES"), "C:\\OLD.DIR\\SALES.FDF");
  // Only the text after the last point goes; ".V1" remains part of the name.
  EXPECT_EQ(DefaultFdfNameFor("A:SALES.V1.TXT"), "A:SALES.V1.FDF");
  // Longer than a path's 259 characters: no default.
  const std::string deep = "C:\\" + std::string(254, 'D') + "\\X";
  // 3 + 254 + 2 makes 259 characters, which is still a valid length, but adding ".FDF" would make
  // 263.
  EXPECT_EQ(DefaultFdfNameFor(deep), "");
  // 3 + 250 + 6 is 259 already, and swapping one extension for another of the same length keeps it
  // there: the limit itself is allowed.
  EXPECT_EQ(DefaultFdfNameFor("C:\\" + std::string(250, 'D') + "\\X.TXT").size(), 259u);
  EXPECT_EQ(DefaultFdfNameFor("C:\\" + std::string(74, 'D') + "\\X").size(), 83u);
}

TEST(DefaultFdfNameTest, OnlyWhenThereIsNoDescriptionName) {
  ResetFakeProgram();
  CurrentRequest.PcFile = "C:\\DATA\\SALES.TXT";
  DefaultFdfName(CurrentRequest);
  EXPECT_EQ(CurrentRequest.FdfFile, "C:\\DATA\\SALES.FDF");
  CurrentRequest.PcFile = "C:\\OTHER.TXT";
  DefaultFdfName(CurrentRequest);
  // The default set by the first call counts as a name from then on, so it does not follow a
  // changed PcFile.
  EXPECT_EQ(CurrentRequest.FdfFile, "C:\\DATA\\SALES.FDF");
  CurrentRequest.PcFile = "";
  CurrentRequest.FdfFile = "";
  DefaultFdfName(CurrentRequest);
  EXPECT_EQ(CurrentRequest.FdfFile, "");
}

}  // namespace

}  // namespace tarn::program
