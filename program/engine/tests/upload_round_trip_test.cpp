// Files written by a download, with their descriptions, uploaded again: the
// host gets back the records it sent, for every PC file type and both
// record formats.
#include "download_run.h"
#include "output_sink.h"
#include "program_state.h"
#include "upload_fixture.h"

namespace tarn::program {

namespace {

class RoundTripTest : public UploadTest {
 protected:
  // Downloads `records` into the PC file and its description, then uploads
  // them with the description; returns the upload's result.
  long RoundTrip(char pcFileType, bool nullMap, const std::vector<std::string> &records) {
    if (!nullMap) PlainRecords();
    TransferRequest &r = CurrentRequest;
    r.Direction = Direction::Download;
    r.PcFileType = pcFileType;
    r.ReplaceFile = kYes;
    r.SaveFdf = kYes;
    Host().Records = records;
    if (RunDownload(CurrentRun, nullptr, nullptr) != kRunCompleted) return -100;
    r.Direction = Direction::Upload;
    r.UseFdf = kYes;
    r.PcFileType = kPcFileAsciiText;  // the description tells the type
    return RunUpload(CurrentRun, nullptr);
  }
};

struct TripCase {
  char pcFileType;
  bool nullMap;
};

// CUST 123, NAME "ABC", AMT -12.30, PK 7, BIN -0.05, HEX 0A FF; and
// CUST 0, NAME blank, AMT 999.99, PK -99999, BIN 327.67, HEX 00 10.
TEST_F(RoundTripTest, EveryPcFileTypeGivesBackTheRecords) {
  const char *fields[] = {"F0F0F1F2F3 C1C2C3404040 F0F1F2F3D0 00007F FFFB 0AFF",
                          "F0F0F0F0F0 404040404040 F9F9F9F9F9 99999D 7FFF 0010"};
  const std::vector<TripCase> cases = {
      {kPcFileAsciiText, false},      {kPcFileAsciiText, true},   {kPcFileBasicSequential, false},
      {kPcFileBasicSequential, true}, {kPcFileDif, false},        {kPcFileDif, true},
      {kPcFileDosRandom, false},      {kPcFileDosRandom, true},   {kPcFileDosRandomType2, false},
      {kPcFileBasicRandom, false},    {kPcFileBasicRandom, true}, {kPcFileNoConversion, false},
      {kPcFileNoConversion, true},
  };
  for (const TripCase &c : cases) {
    SetUp();
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5),    MakeTemplate(TF_HOST_CHARACTER, "NAME", 6),
                        MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2),  MakeTemplate(TF_HOST_PACKED, "PK", 3),
                        MakeTemplate(TF_HOST_BINARY, "BIN", 2, 2), MakeTemplate(TF_HOST_HEX, "HEX", 2)};
    std::vector<std::string> records;
    for (const char *f : fields) records.push_back(c.nullMap ? NullMapRecord({Hex(f)}, "000000") : Hex(f));
    SCOPED_TRACE(std::string("PC file type ") + c.pcFileType + (c.nullMap ? ", null map" : ", plain"));
    ASSERT_EQ(RoundTrip(c.pcFileType, c.nullMap, records), kRunCompleted);
    EXPECT_EQ(Sent(), records);
    EXPECT_EQ(Shown(), std::vector<std::string>());
    EXPECT_EQ(CurrentRequest.PcFileType, c.pcFileType);
    for (BYTE conversion : Host().SendConversions) EXPECT_EQ(conversion, c.nullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE);
    EXPECT_EQ(ui.Status.back(), "File sent.");
  }
}

// Packed 31,4: more digits than a long double holds come back exactly from
// every PC file type but BASIC random, whose numbers are binary doubles.
TEST_F(RoundTripTest, ThirtyOneDigitsComeBackExactly) {
  const std::string record = Hex("00112345678901234567890123400 37D");
  for (char type : {kPcFileAsciiText, kPcFileBasicSequential, kPcFileDif, kPcFileDosRandom, kPcFileDosRandomType2,
                    kPcFileNoConversion}) {
    SetUp();
    Host().Templates = {MakeTemplate(TF_HOST_PACKED, "BIG", 16, 4)};
    SCOPED_TRACE(std::string("PC file type ") + type);
    ASSERT_EQ(RoundTrip(type, false, {record}), kRunCompleted);
    EXPECT_EQ(Sent(), std::vector<std::string>{record});
  }
}

}  // namespace

}  // namespace tarn::program
