// The upload's line reader over its read buffer, and the DIF header check.
#include "pc_readers.h"

#include "dif_reader.h"
#include "upload_fixture.h"
#include "output_sink.h"
#include "program_state.h"

namespace tarn::program {

namespace {

class ReaderTest : public UploadTest {
 protected:
  // The lines of a file as ReadPcLine gives them, at most `maximum`
  // characters each, until the end of the file.
  std::vector<std::string> Lines(const std::string &bytes, size_t maximum = 80) {
    PcFile(bytes);
    int error = 0;
    const PcFileHandle file = PcFileOpenRead(path.c_str(), &error);
    EXPECT_NE(file, kNoFile);
    PcReader reader;
    StartReading(reader, file);
    std::vector<std::string> lines;
    std::vector<char> line(maximum + 1);
    for (int guard = 0; guard < 10000; ++guard) {
      const int n = ReadPcLine(CurrentRun, reader, line.data(), maximum);
      EXPECT_GE(n, 0);
      EXPECT_EQ(line[static_cast<size_t>(n)], '\0');
      if (n == 0 && reader.EndOfFile) break;
      lines.emplace_back(line.data(), static_cast<size_t>(n));
      if (reader.EndOfFile) break;
    }
    PcFileClose(file);
    return lines;
  }
};

struct LineCase {
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(ReaderTest, LinesOfTextFiles) {
  const std::vector<LineCase> cases = {
      {"AB\r\nCD\r\n\x1A", {"AB", "CD"}},
      {"AB\r\nCD", {"AB", "CD"}},              // the last line without CR LF
      {"AB\r\nCD\x1A", {"AB", "CD"}},          // Ctrl-Z right after the data
      {"AB\r\n\r\nCD\r\n", {"AB", "", "CD"}},  // an empty line in the middle is a record
      {"AB\r\n", {"AB"}},                      // a final empty line is none
      {"A\nB\r\n", {"A\nB"}},                  // a lone LF is data
      {"\nA\r\n", {"\nA"}},                    // so is an LF that opens the file
      {"A\r\rB\r\n", {"A", "", "B"}},
      {"A\x1A"
       "B\r\n",
       {"A\x1A"
        "B"}},  // Ctrl-Z inside the file is data
      {"", {}},
  };
  for (const LineCase &c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes;
}

TEST_F(ReaderTest, LongLinesAreCutAndCounted) {
  EXPECT_EQ(Lines("ABCDEFG\r\nHI\r\n", 4), (std::vector<std::string>{"ABCD", "HI"}));
  EXPECT_EQ(CurrentRun.BytesTransferred, 13);
  EXPECT_EQ(CurrentRun.BytesSinceUpdate, 13);
  // A cut line at the end of the file keeps its last character: the Ctrl-Z was never stored.
  EXPECT_EQ(Lines("ABCDEFG\x1A", 4), (std::vector<std::string>{"ABCD"}));
  EXPECT_EQ(Lines("ABC\x1A", 4), (std::vector<std::string>{"ABC"}));
}

TEST_F(ReaderTest, LinesAcrossTheReadBuffer) {
  // Lines of 98 characters and CR LF: the read buffer ends inside lines.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    expected.push_back(std::string(98, static_cast<char>('A' + i % 26)));
    bytes += expected.back() + "\r\n";
  }
  EXPECT_EQ(Lines(bytes, 200), expected);
  EXPECT_EQ(CurrentRun.BytesTransferred, 10000);
}

TEST_F(ReaderTest, TraceShowsEachLineUntilCancelled) {
  Settings.TraceFileIO = true;
  Program().Answers = {IDOK, IDCANCEL};
  Lines("ONE\r\nTWO\r\nTHREE\r\n");
  ASSERT_EQ(Program().Messages.size(), 2u);
  EXPECT_EQ(Program().Messages[0].Text, "ONE");
  EXPECT_EQ(Program().Messages[0].Caption, "Record Number 1, Record Length 3");
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_OKCANCEL));
  EXPECT_FALSE(Settings.TraceFileIO);
}

// What one call of ReadPcLine gives: the line, its length or -1, and
// whether the end of the file was met.
struct LineRead {
  std::string Line;
  int Result = 0;
  bool EndOfFile = false;
  bool operator==(const LineRead &o) const { return Line == o.Line && Result == o.Result && EndOfFile == o.EndOfFile; }
};

// The lines of `bytes` read one byte at a time: CR ends a line, an LF right
// after a CR is passed over, a lone LF is data, at most `maximum` characters
// are kept, and a Ctrl-Z stored last before the end of the file is dropped.
std::vector<LineRead> LinesByteByByte(const std::string &bytes, size_t maximum, int64_t *count) {
  std::vector<LineRead> reads;
  size_t at = 0;
  int previous = -1;
  for (;;) {
    LineRead r;
    bool storedCtrlZ = false;
    for (;;) {
      if (at == bytes.size()) {
        if (previous == 0x1A && storedCtrlZ) r.Line.pop_back();
        r.EndOfFile = true;
        break;
      }
      const int b = static_cast<unsigned char>(bytes[at++]);
      ++*count;
      const int before = previous;
      previous = b;
      if (b == '\r') break;
      if (b == '\n' && before == '\r') continue;
      storedCtrlZ = false;
      if (r.Line.size() < maximum) {
        r.Line += static_cast<char>(b);
        storedCtrlZ = b == 0x1A;
      }
    }
    r.Result = static_cast<int>(r.Line.size());
    reads.push_back(r);
    if (r.EndOfFile) return reads;
  }
}

TEST_F(ReaderTest, LinesAsReadByteByByte) {
  // Files of CR, LF, Ctrl-Z and data in runs that end on, before and after
  // the read buffer's edges, read with short, exact and long maxima.
  const char pieces[] = {'\r', '\n', '\x1A', 'A', 'B'};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<std::string> files = {
      std::string(kPcReadBufferSize - 1, 'A') + "\r\nB\r\n",     // CR LF at the buffer's last byte
      std::string(kPcReadBufferSize - 1, 'A') + "\r\r\nB",       // CR, then CR LF across the edge
      std::string(kPcReadBufferSize - 1, 'A') + "\x1A",          // Ctrl-Z last of a full buffer
      std::string(kPcReadBufferSize, 'A') + "\n\r\n\x1A",        // lone LF first of the next buffer
      std::string(2 * kPcReadBufferSize + 7, 'A') + "\x1A\x1A",  // one line over three buffers
      "\r\n\r\n\x1A",
      "\x1A",
      "\n",
  };
  for (int f = 0; f < 40; ++f) {
    std::string bytes;
    const size_t size = kPcReadBufferSize - 64 + next(3 * kPcReadBufferSize);
    while (bytes.size() < size) bytes.append(1 + next(90), pieces[next(sizeof pieces)]);
    files.push_back(bytes);
  }
  for (const std::string &bytes : files) {
    for (size_t maximum : {size_t{0}, size_t{1}, size_t{3}, size_t{80}, 3 * kPcReadBufferSize}) {
      int64_t count = 0;
      const std::vector<LineRead> expected = LinesByteByByte(bytes, maximum, &count);
      PcFile(bytes);
      StartRun(CurrentRun);
      int error = 0;
      const PcFileHandle file = PcFileOpenRead(path.c_str(), &error);
      ASSERT_NE(file, kNoFile);
      PcReader reader;
      StartReading(reader, file);
      std::vector<LineRead> got;
      std::vector<char> line(maximum + 1);
      do {
        LineRead r;
        r.Result = ReadPcLine(CurrentRun, reader, line.data(), maximum);
        ASSERT_GE(r.Result, 0);
        r.Line.assign(line.data(), static_cast<size_t>(r.Result));
        EXPECT_EQ(line[static_cast<size_t>(r.Result)], '\0');
        r.EndOfFile = reader.EndOfFile;
        got.push_back(r);
      } while (!reader.EndOfFile && got.size() <= expected.size());
      PcFileClose(file);
      EXPECT_TRUE(got == expected) << "file of " << bytes.size() << " bytes, maximum " << maximum;
      EXPECT_EQ(CurrentRun.BytesTransferred, count);
      EXPECT_EQ(CurrentRun.BytesSinceUpdate, count);
    }
  }
}

struct HeaderCase {
  std::string header;
  int code;
  int64_t tuples;
};

TEST_F(ReaderTest, DifHeaderCheck) {
  const std::string start = "TABLE\r\n0,1\r\n\"\"\r\n";
  const std::string vectors = "VECTORS\r\n0,2\r\n\"\"\r\n";
  const std::string tuples = "TUPLES\r\n0,3         \r\n\"\"\r\n";
  const std::string data = "DATA\r\n0,0\r\n\"\"\r\n";
  const std::vector<HeaderCase> cases = {
      {start + vectors + tuples + data + "-1,0\r\nBOT\r\n", 0, 3},
      {"table\r\n0,1\r\n\"T\"\r\ntuples\r\n0,7\r\n\"\"\r\ndata\r\n0,0\r\n\"\"\r\n-1,0\r\n", 0, 7},  // any case
      {start + "LABEL\r\n1,0\r\n\"A\"\r\n" + tuples + data + "-1,0\r\n", 0, 3},                     // other items pass
      {"TABLX\r\n", kDifNoTable, -1},
      {"TABLE\r\n0,2\r\n", kDifNoVersion, -1},
      {start + vectors + data + "-1,0\r\n", kDifNoTuples, -1},
      {start + tuples + data + "BOT\r\n", kDifNoDataStart, 3},
      {start + tuples + "DATA2\r\n0,0\r\n\"\"\r\n-1,0\r\n", kDifNoDataStart, 3},  // DATA must stand alone
      // Files that end inside their header.
      {start + vectors, kDifNoTuples, -1},
      {start + tuples, kDifNoDataStart, 3},
      {start + tuples + "DATA", kDifNoDataStart, 3},
      {"TABLE\r\n0,1\r\n", kDifNoTuples, -1},
  };
  for (const HeaderCase &c : cases) {
    PcFile(c.header);
    int error = 0;
    const PcFileHandle file = PcFileOpenRead(path.c_str(), &error);
    PcReader reader;
    StartReading(reader, file);
    char line[81];
    int64_t count = -1;
    EXPECT_EQ(CheckDifHeader(CurrentRun, reader, line, 80, &count), c.code) << c.header;
    EXPECT_EQ(count, c.tuples) << c.header;
    PcFileClose(file);
  }
}

}  // namespace

}  // namespace tarn::program
