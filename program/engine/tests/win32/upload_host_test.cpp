// Uploads end to end under Wine: TARNXFR.EXE runs upload requests in batch
// mode through HOSTXFR and the router libraries into the host server that
// the test fixture started, and "tarnhost dump" shows what the member holds:
// new files from a reference file and from a record length, new and
// existing members, files downloaded by the suite and sent back, and a
// host that rejects the data.
#include <winsock2.h>

#include <cstdlib>
#include <thread>

#include "resource_ids.h"
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

// The host server of this test's fixture: $TARN_BUILD/fixtures/UPLOAD.
const std::string kBuild = TARN_UPLOAD_BUILD;
const std::string kHostFolder = kBuild + "/fixtures/UPLOAD";

std::string OnDriveZ(const std::string &path) {
  std::string out = "Z:" + path;
  for (char &c : out)
    if (c == '/') c = '\\';
  return out;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// "tarnhost dump" of a member of the fixture's database: its CSV lines,
// the field names first. The native program runs through /bin/sh, which
// writes its exit code last.
std::vector<std::string> Dump(const std::string &member) {
  const std::string out = kHostFolder + "/dump";
  for (const char *ext : {".csv", ".err", ".rc"}) DeleteFileA(OnDriveZ(out + ext).c_str());
  std::string command =
      "/bin/sh -c \"\\\"$0\\\" dump --db \\\"$1\\\" \\\"$2\\\" \\\"$3.csv\\\" 2>\\\"$3.err\\\"; "
      "echo $? >\\\"$3.part\\\"; mv \\\"$3.part\\\" \\\"$3.rc\\\"\"";
  for (const std::string &arg : {kBuild + "/native/bin/tarnhost", kHostFolder + "/host.db", member, out})
    command += " \"" + arg + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start tarnhost dump: " << GetLastError();
    return {};
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const std::string rc = OnDriveZ(out + ".rc");
  for (int i = 0; i < 600 && !Exists(rc); ++i) Sleep(50);
  if (ReadAll(rc).substr(0, 1) != "0") {
    ADD_FAILURE() << "tarnhost dump " << member << ": " << ReadAll(OnDriveZ(out + ".err"));
    return {};
  }
  return Lines(ReadAll(OnDriveZ(out + ".csv")));
}

// A request file's line of a keyword and its value.
std::string Keyword(const char *keyword, const std::string &value) {
  std::string line = keyword;
  line.resize(12, ' ');
  return line + value + "\r\n";
}

struct Upload {
  std::string HostFile;
  std::string PcFile;
  char PcFileType = '1';
  std::string FdfFile;  // empty: no description
  char Create = '3';
  char FileType = '2';
  std::string RecordLength;
  char Authority = '1';
  std::string ReferenceFile;
  std::string FileText;
  std::string MemberText;
  std::string Table;  // the spreadsheet options line
};

// A host that keeps the published conversation exactly and announces
// nothing more in its start-up reply: it takes OPTIONS and one REPLACE of a
// single 20-character field, then never answers again. It records the types
// of the frames the PC sends after the data.
class PublishedHost {
 public:
  PublishedHost() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, 1);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PublishedHost() {
    closesocket(listener_);
    if (peer_ != INVALID_SOCKET) shutdown(peer_, SD_BOTH);
    thread_.join();
    WSACleanup();
  }
  int Port() const { return port_; }
  // Frame types after the first ERROR, and the data bytes before it.
  std::vector<BYTE> AfterError;
  size_t DataBytes = 0;

 private:
  struct Frame {
    BYTE type = 0;
    std::vector<BYTE> payload;
  };
  bool ReadAll(BYTE *into, int n) {
    while (n > 0) {
      const int got = recv(peer_, reinterpret_cast<char *>(into), n, 0);
      if (got <= 0) return false;
      into += got;
      n -= got;
    }
    return true;
  }
  bool Read(Frame &frame) {
    BYTE head[4];
    if (!ReadAll(head, 4)) return false;
    frame.type = head[0];
    frame.payload.resize(head[2] << 8 | head[3]);
    return frame.payload.empty() || ReadAll(frame.payload.data(), static_cast<int>(frame.payload.size()));
  }
  void Write(BYTE type, const std::vector<BYTE> &payload = {}) {
    std::vector<BYTE> frame{type, 0, BYTE(payload.size() >> 8), BYTE(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    send(peer_, reinterpret_cast<const char *>(frame.data()), static_cast<int>(frame.size()), 0);
  }
  // Reads the PC's frames up to its SEND; false when the conversation ends.
  bool UntilSend() {
    Frame frame;
    while (Read(frame))
      if (frame.type == 0x11) return true;
    return false;
  }
  void Serve() {
    peer_ = accept(listener_, nullptr, nullptr);
    if (peer_ == INVALID_SOCKET) return;
    Frame frame;
    if (!Read(frame) || frame.type != 0x01) return;  // ALLOCATE
    Write(0x02, {0, 0});
    // Start-up: the level 0x1414, bytes 8-9 as the PC's own message has them.
    if (!UntilSend()) return;
    Write(0x10, {0x00, 0x0A, 0x14, 0x08, 0xFF, 0x03, 0x14, 0x14, 0x00, 0x10});
    Write(0x11);
    // OPTIONS accepted.
    if (!UntilSend()) return;
    Write(0x10, {0x00, 0x0C, 0x14, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    Write(0x11);
    // REPLACE: one character field LINE of 20.
    if (!UntilSend()) return;
    Write(0x10,
          {0x00, 0x12, 0x14, 0x08, 0x80, 0x00, 0x01, 0x00, 0x0B, 0x02, 0x00, 20, 0x00, 0x04, 0xD3, 0xC9, 0xD5, 0xC5});
    Write(0x11);
    bool ended = false;
    while (Read(frame)) {
      if (ended) {
        AfterError.push_back(frame.type);
      } else if (frame.type == 0x10) {
        DataBytes += frame.payload.size();
      } else if (frame.type == 0x13) {
        ended = true;
        AfterError.push_back(frame.type);
      }
      if (frame.type == 0x14) break;
    }
    closesocket(peer_);
    peer_ = INVALID_SOCKET;
  }

  SOCKET listener_ = INVALID_SOCKET;
  SOCKET peer_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
};

class UploadWithHost : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    for (const char *name : {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"})
      if (!ProvideDeliverable(name)) GTEST_SKIP() << name << " is not built";
    const std::string port = ReadAll(OnDriveZ(kHostFolder + "/port"));
    ASSERT_FALSE(port.empty()) << "no host server";
    RouterSystems("[Systems]\r\nS1=127.0.0.1:" + port.substr(0, port.find_first_of("\r\n")) +
                  "\r\n[Router]\r\nDefault=S1\r\nUserId=QUSER\r\n");
    Settings("[Common]\r\nRouterType=Tarnview\r\n");
    CreateDirectoryA("C:\\TARNUP", nullptr);
  }

  static std::string Pc(const std::string &name) { return "C:\\TARNUP\\" + name; }

  // Runs a request file in batch mode; returns the log of the run.
  std::string RunRequest(const std::string &name, const std::string &text) {
    WriteAll(Pc(name), text);
    const ProgramRun run = RunProgram(Pc(name), false);
    EXPECT_TRUE(run.Exited) << name;
    for (const Box &box : run.Boxes) ADD_FAILURE() << name << ": box " << box.Text;
    return LogText();
  }

  // `table`: the spreadsheet options line of CSV and workbooks.
  std::string Download(const std::string &name, const std::string &from, char pcFileType, const std::string &pcFile,
                       const std::string &fdfFile, const std::string &table = std::string()) {
    return RunRequest(name, std::string("TRTOPC\r\nDownload\r\n") + Keyword("FROM", from) + Keyword("SELECT", "*") +
                                "WHERE\r\nORDER BY\r\n3\r\n" + pcFile + "\r\n" + pcFileType + "311\r\n 8011 661\r\n" +
                                fdfFile + "\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\n" + Keyword("SYSTEM", "S1") +
                                Keyword("OPTIONS", options_) + table + "\x1A");
  }

  // The transfer options of the requests: the separators, the time and
  // the date forms.
  std::string options_ = "2:-.HMSISO";

  std::string RequestText(const Upload &u) const {
    char numbers[8];
    std::snprintf(numbers, sizeof numbers, "%c%c%4s%c", u.Create, u.FileType, u.RecordLength.c_str(), u.Authority);
    return std::string("TRFRPC\r\nUpload\r\n") + Keyword("TO", u.HostFile) + u.PcFile + "\r\n" +
           (u.FdfFile.empty() ? '2' : '1') + u.PcFileType + "\r\n" + u.FdfFile + "\r\n" + numbers + "\r\n" +
           u.ReferenceFile + "\r\n" + u.FileText + "\r\n" + u.MemberText + "\r\n" + Keyword("SYSTEM", "S1") +
           Keyword("OPTIONS", options_) + u.Table + "\x1A";
  }

  std::string Send(const std::string &name, const Upload &u) { return RunRequest(name, RequestText(u)); }

  // Only a completed transfer leaves its statistics in the log.
  static bool Sent(const std::string &log) { return log.find("Number of records transferred: ") != std::string::npos; }
  static bool Says(const std::string &log, const char *line) { return log.find(line) != std::string::npos; }

  // Runs a request file in batch mode and stops it once the progress dialog
  // shows 2000 records done: with Cancel (answering its question Yes), or by
  // ending the program, which breaks the conversation. False when the run
  // ended before.
  bool StopMidway(const std::string &requestPath, bool cancel) {
    PROCESS_INFORMATION process = Start(requestPath);
    bool stopped = false, exited = false;
    std::set<HWND> answered;
    const DWORD start = GetTickCount();
    while (!exited && GetTickCount() - start < 120000) {
      exited = WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
      WindowsOf of{process.dwProcessId, {}};
      EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
      for (HWND window : of.Windows) {
        if (exited || ClassOf(window) != "#32770") continue;
        char text[256] = "";
        if (GetDlgItemTextA(window, 0xFFFF, text, sizeof text) > 0) {
          if (answered.insert(window).second) PostMessageA(window, WM_COMMAND, IDYES, 0);
        } else if (!stopped && GetDlgItemTextA(window, IDC_ST_RECORDS_DONE, text, sizeof text) > 0 &&
                   std::atol(text) >= 2000) {
          stopped = true;
          if (cancel) {
            PostMessageA(GetDlgItem(window, IDC_ST_BUTTON), BM_CLICK, 0, 0);
          } else {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
            exited = true;
          }
        }
      }
    }
    if (!exited) {
      TerminateProcess(process.hProcess, 99);
      ADD_FAILURE() << "TARNXFR did not end in time";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return stopped;
  }

  static const char *OrdersDescription() {
    return "PCFDF\r\nPCFT 3\r\nPCFL ORDNO 2 9\r\nPCFL CUSTNO 2 7\r\nPCFL ORDDATE 1 10\r\nPCFL AMOUNT 2 12/2\r\n"
           "PCFL QTY 2 11\r\n\x1A";
  }
};

// Every PC file type: the orders of 2022 downloaded with their description,
// then sent into a new file made from the same reference file.
TEST_F(UploadWithHost, DownloadedFilesOfEveryTypeComeBackIdentical) {
  const std::vector<std::string> original = Dump("SALES/ORDERS(Y2022)");
  ASSERT_EQ(original.size(), 121u);
  for (char type : {'1', '2', '3', '4', '5', '6', '8'}) {
    SCOPED_TRACE(std::string("PC file type ") + type);
    const std::string pcFile = Pc(std::string("ORDERS.") + type);
    const std::string fdf = Pc(std::string("ORDERS") + type + ".FDF");
    const std::string received = Download("GET.TTO", "SALES/ORDERS(Y2022)", type, pcFile, fdf);
    ASSERT_TRUE(Sent(received)) << received;
    Upload u;
    u.HostFile = std::string("DEMO/ORD") + type;
    u.PcFile = pcFile;
    u.FdfFile = fdf;
    u.Create = '2';
    u.ReferenceFile = "SALES/ORDERS";
    u.Authority = '2';
    u.FileText = "Orders again";
    const std::string log = Send("PUT.TFR", u);
    EXPECT_TRUE(Sent(log)) << log;
    // DIF counts its heading row as a record read.
    const char *count = type == '5' ? "Number of records transferred: 121" : "Number of records transferred: 120";
    EXPECT_NE(log.find(count), std::string::npos) << log;
    EXPECT_EQ(Dump(u.HostFile), original);
  }
}

// Through TLS (SChannel under Wine, to UPTLS, a second server of the same
// database) a download and the upload of what it wrote come out as without.
TEST_F(UploadWithHost, DownloadAndUploadThroughTls) {
  const std::string port = ReadAll(OnDriveZ(kBuild + "/fixtures/UPTLS/port"));
  ASSERT_FALSE(port.empty()) << "no TLS host server";
  RouterSystems("[Systems]\r\nS1=tls:localhost:" + port.substr(0, port.find_first_of("\r\n")) + "\r\n[TLS]\r\nS1=ca:" +
                OnDriveZ(kBuild + "/fixtures/UPTLS/ca.pem") + "\r\n[Router]\r\nDefault=S1\r\nUserId=QUSER\r\n");
  const std::vector<std::string> original = Dump("SALES/ORDERS(Y2022)");
  ASSERT_EQ(original.size(), 121u);
  for (char type : {'1', '3', '6'}) {
    SCOPED_TRACE(std::string("PC file type ") + type);
    const std::string pcFile = Pc(std::string("TLSORD.") + type);
    const std::string fdf = Pc(std::string("TLSORD") + type + ".FDF");
    const std::string received = Download("GET.TTO", "SALES/ORDERS(Y2022)", type, pcFile, fdf);
    ASSERT_TRUE(Sent(received)) << received;
    Upload u;
    u.HostFile = std::string("DEMO/TLS") + type;
    u.PcFile = pcFile;
    u.FdfFile = fdf;
    u.Create = '2';
    u.ReferenceFile = "SALES/ORDERS";
    u.Authority = '2';
    u.FileText = "Orders through TLS";
    const std::string log = Send("PUT.TFR", u);
    EXPECT_NE(log.find("Number of records transferred: 120"), std::string::npos) << log;
    EXPECT_EQ(Dump(u.HostFile), original);
  }
}

// An upload of many data messages through TLS: the router sends them
// gathered, in writes that SChannel cuts into its records, and the host
// takes every record in order.
TEST_F(UploadWithHost, ManyDataMessagesThroughTls) {
  const std::string port = ReadAll(OnDriveZ(kBuild + "/fixtures/UPTLS/port"));
  ASSERT_FALSE(port.empty()) << "no TLS host server";
  RouterSystems("[Systems]\r\nS1=tls:localhost:" + port.substr(0, port.find_first_of("\r\n")) + "\r\n[TLS]\r\nS1=ca:" +
                OnDriveZ(kBuild + "/fixtures/UPTLS/ca.pem") + "\r\n[Router]\r\nDefault=S1\r\nUserId=QUSER\r\n");
  WriteAll(Pc("TLSMANY.FDF"), OrdersDescription());
  std::string lines;
  const int kRecords = 5000;
  for (int i = 1; i <= kRecords; ++i) lines += std::to_string(i) + ",7,\"2024-01-02\",1.00,2\r\n";
  WriteAll(Pc("TLSMANY.BAS"), lines + "\x1A");
  Upload u;
  u.HostFile = "DEMO/TLSMANY";
  u.PcFile = Pc("TLSMANY.BAS");
  u.PcFileType = '3';
  u.FdfFile = Pc("TLSMANY.FDF");
  u.Create = '2';
  u.ReferenceFile = "SALES/ORDERS";
  const std::string log = Send("MANY.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  EXPECT_NE(log.find("Number of records transferred: 5000"), std::string::npos) << log;
  const std::vector<std::string> member = Dump("DEMO/TLSMANY");
  ASSERT_EQ(member.size(), kRecords + 1u);
  for (int i = 1; i <= kRecords; ++i) ASSERT_EQ(member[i].rfind(std::to_string(i) + ",7,", 0), 0u) << member[i];
}

// BASIC sequential carries nulls and varying lengths too: one field of
// every host type comes back as it was.
TEST_F(UploadWithHost, EveryHostTypeThroughBasicSequential) {
  const std::vector<std::string> original = Dump("DEMO/TYPES");
  ASSERT_EQ(original.size(), 25u);
  ASSERT_TRUE(Sent(Download("GET.TTO", "DEMO/TYPES", '3', Pc("TYPES.BAS"), Pc("TYPES.FDF"))));
  Upload u;
  u.HostFile = "DEMO/TYPES2";
  u.PcFile = Pc("TYPES.BAS");
  u.FdfFile = Pc("TYPES.FDF");
  u.Create = '2';
  u.ReferenceFile = "DEMO/TYPES";
  const std::string log = Send("PUT.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  EXPECT_EQ(Dump("DEMO/TYPES2"), original);
}

// CSV files and workbooks: every host type and the orders come back as they
// were, read by their description, and again into the same file by the
// heading row alone.
TEST_F(UploadWithHost, SpreadsheetFilesComeBackIdentical) {
  const struct {
    const char *From, *Reference, *Target;
  } members[] = {{"DEMO/TYPES", "DEMO/TYPES", "DEMO/TYPESS"}, {"SALES/ORDERS(Y2022)", "SALES/ORDERS", "DEMO/ORDS"}};
  for (const auto &m : members) {
    const std::vector<std::string> original = Dump(m.From);
    ASSERT_GT(original.size(), 20u);
    for (const char *table : {"TABLE       111\r\n", "TABLE       124\r\n"}) {
      for (char type : {'C', 'X'}) {
        SCOPED_TRACE(std::string(m.From) + " type " + type + " " + table);
        const std::string pcFile = Pc(type == 'C' ? "TABLE.CSV" : "TABLE.XLSX");
        ASSERT_TRUE(Sent(Download("GET.TTO", m.From, type, pcFile, Pc("TABLE.FDF"), table)));
        Upload u;
        u.HostFile = std::string(m.Target) + type + table[13];
        u.PcFile = pcFile;
        u.PcFileType = type;
        u.FdfFile = Pc("TABLE.FDF");
        u.Create = '2';
        u.ReferenceFile = m.Reference;
        u.Table = table;
        std::string log = Send("PUT.TFR", u);
        EXPECT_TRUE(Sent(log)) << log;
        EXPECT_EQ(Dump(u.HostFile), original);
        u.FdfFile.clear();
        u.Create = '3';
        log = Send("PUT.TFR", u);
        EXPECT_TRUE(Sent(log)) << log;
        EXPECT_EQ(Dump(u.HostFile), original);
      }
    }
  }
}

// Dates, times and timestamps at their edges (before and after the
// 29 February 1900 of the spreadsheets' date system, beyond what a serial
// holds), in every host form with four-digit years, downloaded into a
// workbook and sent back into a new file: the same member.
TEST_F(UploadWithHost, EdgeDatesComeBackFromAWorkbook) {
  const char *const rows[][3] = {
      {"0001-01-01", "00:00:00", "0001-01-01 00:00:00.000000"},
      {"1582-10-15", "00:00:01", "1582-10-15 12:30:00.000000"},
      {"1899-12-31", "12:00:00", "1899-12-31 23:59:59.999999"},
      {"1900-01-01", "23:59:59", "1900-01-01 00:00:00.000000"},
      {"1900-02-28", "24:00:00", "1900-02-28 23:59:59.999999"},
      {"1900-03-01", "00:00:00", "1900-03-01 00:00:00.000001"},
      {"2024-02-29", "13:45:00", "2024-03-01 13:45:00.123456"},
      {"9999-12-31", "00:00:00", "9000-06-30 12:00:00.000001"},
      {"", "00:00:00", "9999-12-31 23:59:59.000000"},
      {"9999-12-31", "23:59:59", "9999-12-31 23:59:59.999999"},
  };
  std::string csv = "CHR,VCHR,HEXF,BIN2,BIN4,ZON,PCK,BIG,DAT,TIM,TMS\r\n";
  for (const auto &row : rows)
    csv += std::string("A,,00000000,0,0,0,,0,") + row[0] + "," + row[1] + "," + row[2] + "\r\n";
  // The description of a CSV file of DEMO/TYPES, for a new file like it.
  const std::string table = "TABLE       111\r\n";
  ASSERT_TRUE(Sent(Download("GET.TTO", "DEMO/TYPES", 'C', Pc("TYPES.CSV"), Pc("EDGE.FDF"), table)));
  WriteAll(Pc("EDGE.CSV"), csv);
  Upload u;
  u.HostFile = "DEMO/EDGE";
  u.PcFile = Pc("EDGE.CSV");
  u.PcFileType = 'C';
  u.FdfFile = Pc("EDGE.FDF");
  u.Create = '2';
  u.ReferenceFile = "DEMO/TYPES";
  u.Table = table;
  const std::string made = Send("PUT.TFR", u);
  ASSERT_TRUE(Sent(made)) << made;
  const std::vector<std::string> original = Dump("DEMO/EDGE");
  // The member holds what the CSV file said, as the host shows it.
  std::vector<std::string> expected = {"CHR,VCHR,HEXF,BIN2,BIN4,ZON,PCK,BIG,DAT,TIM,TMS"};
  for (const auto &row : rows)
    expected.push_back(std::string("\"A\",,\"00000000\",0,0.00,0.00,,0.0000,") +
                       (*row[0] ? std::string("\"") + row[0] + "\"" : std::string()) + ",\"" + row[1] + "\",\"" +
                       row[2] + "\"");
  ASSERT_EQ(original, expected);
  // ISO, USA, EUR and JIS dates; HMS, ISO, EUR and JIS times.
  for (const char *options : {"2:-.HMSISO", "2...ISOUSA", "2. .EUREUR", "2:-.JISJIS"}) {
    SCOPED_TRACE(options);
    options_ = options;
    ASSERT_TRUE(Sent(Download("GET.TTO", "DEMO/EDGE", 'X', Pc("EDGE.XLSX"), Pc("EDGEX.FDF"), table)));
    Upload back = u;
    back.HostFile = std::string("DEMO/EDGE") + options[4];
    back.PcFile = Pc("EDGE.XLSX");
    back.PcFileType = 'X';
    back.FdfFile = Pc("EDGEX.FDF");
    const std::string log = Send("PUT.TFR", back);
    EXPECT_TRUE(Sent(log)) << log;
    EXPECT_FALSE(Says(log, "Data for this field is missing.")) << log;
    EXPECT_EQ(Dump(back.HostFile), original);
  }
}

// Without a description, a text file goes into a new file of one field
// with the record length, data or source.
TEST_F(UploadWithHost, NewFilesWithARecordLength) {
  WriteAll(Pc("NOTES.TXT"), "First note\r\nSecond, longer note\r\n\r\nLast\r\n\x1A");
  Upload u;
  u.HostFile = "DEMO/NOTES";
  u.PcFile = Pc("NOTES.TXT");
  u.Create = '2';
  u.RecordLength = "20";
  u.MemberText = "Notes";
  std::string log = Send("NOTES.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  EXPECT_EQ(Dump("DEMO/NOTES"),
            (std::vector<std::string>{"NOTES", "\"First note\"", "\"Second, longer note\"", "\"\"", "\"Last\""}));

  // A source file: the host numbers the lines.
  u.HostFile = "DEMO/QTXTSRC(README)";
  u.FileType = '1';
  u.RecordLength = "92";
  log = Send("SRC.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  const std::vector<std::string> source = Dump("DEMO/QTXTSRC(README)");
  ASSERT_EQ(source.size(), 5u);
  EXPECT_EQ(source[0], "SRCSEQ,SRCDAT,SRCDTA");
  EXPECT_EQ(source[1].substr(0, 4), "1.00");
  EXPECT_NE(source[2].find("\"Second, longer note\""), std::string::npos);
}

// A new member of an existing file, then the same member replaced.
TEST_F(UploadWithHost, NewMemberThenExistingMember) {
  WriteAll(Pc("CL.TXT"), "PGM\r\nSNDMSG MSG('Hello') TOUSR(QSYSOPR)\r\nENDPGM\r\n\x1A");
  Upload u;
  u.HostFile = "QGPL/QCLSRC(HELLO)";
  u.PcFile = Pc("CL.TXT");
  u.Create = '1';
  u.MemberText = "Says hello";
  std::string log = Send("NEW.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  std::vector<std::string> member = Dump("QGPL/QCLSRC(HELLO)");
  ASSERT_EQ(member.size(), 4u);
  EXPECT_NE(member[2].find("\"SNDMSG MSG('Hello') TOUSR(QSYSOPR)\""), std::string::npos) << member[2];
  // The other members stay as they were.
  EXPECT_EQ(Dump("QGPL/QCLSRC(STARTUP)").size(), 6u);

  WriteAll(Pc("CL.TXT"), "PGM\r\nENDPGM\r\n\x1A");
  u.Create = '3';
  log = Send("OLD.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  member = Dump("QGPL/QCLSRC(HELLO)");
  ASSERT_EQ(member.size(), 3u);
  EXPECT_NE(member[2].find("\"ENDPGM\""), std::string::npos) << member[2];
}

// A record the host cannot take ends the upload; the member keeps what it had.
TEST_F(UploadWithHost, RejectedDataLeavesTheMemberAsItWas) {
  const std::string description =
      "PCFDF\r\nPCFT 3\r\nPCFL ORDNO 2 9\r\nPCFL CUSTNO 2 7\r\nPCFL ORDDATE 1 10\r\nPCFL AMOUNT 2 12/2\r\n"
      "PCFL QTY 2 11\r\n\x1A";
  WriteAll(Pc("BAD.FDF"), description);
  // The bad date first, then enough good records to fill a data message.
  std::string lines = "1,1001,\"2022-13-45\",1.00,1\r\n";
  for (int i = 2; i <= 300; ++i) lines += std::to_string(i) + ",1002,\"2022-05-06\",2.50,3\r\n";
  WriteAll(Pc("BAD.BAS"), lines + "\x1A");
  const std::vector<std::string> before = Dump("SALES/ORDERS(Y2023)");
  Upload u;
  u.HostFile = "SALES/ORDERS(Y2023)";
  u.PcFile = Pc("BAD.BAS");
  u.PcFileType = '3';
  u.FdfFile = Pc("BAD.FDF");
  const std::string log = Send("BAD.TFR", u);
  EXPECT_FALSE(Sent(log)) << log;
  EXPECT_NE(log.find("IWS98"), std::string::npos) << log;
  EXPECT_EQ(Dump("SALES/ORDERS(Y2023)"), before);
}

// A run that stops once the REPLACE is open abandons it: whatever the
// stop, the member is byte for byte what it was, the log says the transfer
// did not complete, and the next request works.
TEST_F(UploadWithHost, FailedUploadsLeaveTheMemberAsItWas) {
  const std::string member = "SALES/ORDERS(Y2023)";
  const std::vector<std::string> before = Dump(member);
  ASSERT_GT(before.size(), 1u);
  WriteAll(Pc("ORD.FDF"), OrdersDescription());
  std::string dif = std::string(OrdersDescription());
  dif.replace(dif.find("PCFT 3"), 6, "PCFT 5");
  WriteAll(Pc("ORDDIF.FDF"), dif);
  const std::string header =
      "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,5\r\n\"\"\r\nTUPLES\r\n0,2\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\n";
  const std::string goodTuple =
      "BOT\r\n0,1\r\nV\r\n0,1001\r\nV\r\n1,0\r\n\"2022-05-06\"\r\n0,1.00\r\nV\r\n0,1\r\nV\r\n-1,0\r\n";
  struct Case {
    const char *what;
    const char *pcFile;
    char type;
    const char *fdf;  // "" for none
    std::string content;
  };
  const Case cases[] = {
      {"PC file missing", "MISSING.BAS", '3', "ORD.FDF", ""},
      {"no description for a file of five fields", "ORD.TXT", '1', "", "1\r\n2\r\n"},
      {"DIF error in record 1", "BAD1.DIF", '5', "ORDDIF.FDF", header + "XOT\r\n"},
      {"DIF error in record 2", "BAD2.DIF", '5', "ORDDIF.FDF", header + goodTuple + "BOT\r\n0,2\r\nX\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(Pc(c.pcFile).c_str());
    if (!c.content.empty()) WriteAll(Pc(c.pcFile), c.content);
    Upload u;
    u.HostFile = member;
    u.PcFile = Pc(c.pcFile);
    u.PcFileType = c.type;
    if (*c.fdf) u.FdfFile = Pc(c.fdf);
    const std::string log = Send("FAIL.TFR", u);
    EXPECT_FALSE(Sent(log)) << log;
    EXPECT_TRUE(Says(log, "The transfer did not complete.")) << log;
    EXPECT_EQ(Dump(member), before);
  }

  // A new file whose records are refused is not left behind: the same
  // request fails the same way again, and with good records it works.
  std::string lines = "1,1001,\"2022-13-45\",1.00,1\r\n";
  WriteAll(Pc("BADNEW.BAS"), lines + "\x1A");
  Upload u;
  u.HostFile = "DEMO/NEWORD";
  u.PcFile = Pc("BADNEW.BAS");
  u.PcFileType = '3';
  u.FdfFile = Pc("ORD.FDF");
  u.Create = '2';
  u.ReferenceFile = "SALES/ORDERS";
  for (int i = 0; i < 2; ++i) {
    const std::string log = Send("NEW.TFR", u);
    EXPECT_FALSE(Sent(log)) << log;
    EXPECT_TRUE(Says(log, "IWS98")) << log;
    EXPECT_FALSE(Says(log, "IWS9815")) << log;
  }
  WriteAll(Pc("BADNEW.BAS"), "7,1001,\"2022-05-06\",1.00,1\r\n\x1A");
  const std::string log = Send("NEW.TFR", u);
  EXPECT_TRUE(Sent(log)) << log;
  EXPECT_TRUE(Says(log, "File sent.")) << log;
  EXPECT_EQ(Dump("DEMO/NEWORD").size(), 2u);
}

// Cancel in the progress dialog, or the program ended, during a large
// upload: the member keeps its old records.
TEST_F(UploadWithHost, StoppedLargeUploadLeavesTheMemberAsItWas) {
  const std::string member = "SALES/ORDERS(Y2023)";
  const std::vector<std::string> before = Dump(member);
  WriteAll(Pc("BIG.FDF"), OrdersDescription());
  std::string lines;
  lines.reserve(1000000 * 24);
  for (int i = 1; i <= 1000000; ++i) lines += std::to_string(i) + ",7,\"2024-01-02\",1,2\r\n";
  WriteAll(Pc("BIG.BAS"), lines);
  Upload u;
  u.HostFile = member;
  u.PcFile = Pc("BIG.BAS");
  u.PcFileType = '3';
  u.FdfFile = Pc("BIG.FDF");
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "Cancel" : "conversation broken");
    const std::string request = Pc("BIG.TFR");
    WriteAll(request, RequestText(u));
    ASSERT_TRUE(StopMidway(request, cancel));
    if (cancel) {
      const std::string log = LogText();
      EXPECT_TRUE(Says(log, "File transfer cancelled.")) << log;
      EXPECT_FALSE(Sent(log)) << log;
    }
    EXPECT_EQ(Dump(member), before);
  }
}

// A request file deep in folders: its path is used whole; one longer than
// a Win32 path is refused with a message that names it.
TEST_F(UploadWithHost, LongRequestPaths) {
  std::string folder = "C:\\TARNUP";
  for (const char *part :
       {"\\SUBDIRECTORY_NUMBER_ONE_WITH_A_LONG_NAME", "\\SUBDIRECTORY_NUMBER_TWO_WITH_A_LONG_NAME"}) {
    folder += part;
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  const std::string request = folder + "\\NOTES.TFR";
  ASSERT_GT(request.size(), 79u);
  WriteAll(Pc("LONG.TXT"), "Long path note\r\n\x1A");
  Upload u;
  u.HostFile = "DEMO/LONGPATH";
  u.PcFile = Pc("LONG.TXT");
  u.Create = '2';
  u.RecordLength = "20";
  WriteAll(request, RequestText(u));
  ProgramRun run = RunProgram(request, false);
  EXPECT_TRUE(run.Exited);
  std::string log = LogText();
  EXPECT_TRUE(Says(log, "File sent.")) << log;
  EXPECT_EQ(Dump("DEMO/LONGPATH"), (std::vector<std::string>{"LONGPATH", "\"Long path note\""}));

  const std::string tooLong = "C:\\" + std::string(300, 'D') + "\\R.TFR";
  run = RunProgram(tooLong, false);
  EXPECT_TRUE(run.Exited);
  log = LogText();
  EXPECT_TRUE(Says(log, ("Path " + tooLong + " is too long.").c_str())) << log;
}

// Against a host that keeps the published sequence, the upload ends with
// the ERROR that closes the data and keeps send control: nothing is waited
// for, and the run ends "File sent.".
TEST_F(UploadWithHost, HostKeepingThePublishedSequenceGetsTheWholeUpload) {
  PublishedHost host;
  RouterSystems("[Systems]\r\nS1=127.0.0.1:" + std::to_string(host.Port()) +
                "\r\n[Router]\r\nDefault=S1\r\nUserId=QUSER\r\n");
  WriteAll(Pc("PUB.TXT"), "First line\r\nSecond line\r\nThird line\r\n\x1A");
  Upload u;
  u.HostFile = "LIB/FILE";
  u.PcFile = Pc("PUB.TXT");
  const DWORD start = GetTickCount();
  const std::string log = Send("PUB.TFR", u);
  EXPECT_LT(GetTickCount() - start, 20000u);
  EXPECT_TRUE(Says(log, "File sent.")) << log;
  EXPECT_TRUE(Says(log, "Number of records transferred: 3")) << log;
  // One data message: its header, three records of 20 bytes and a null map.
  EXPECT_EQ(host.DataBytes, 4u + 3 * (20 + 1));
  // ERROR ends the data; the PC never hands send control back before it
  // deallocates (the program's end closes the request once more).
  ASSERT_FALSE(host.AfterError.empty());
  EXPECT_EQ(host.AfterError.back(), 0x14);
  for (BYTE type : host.AfterError) EXPECT_NE(type, 0x11);
}

}  // namespace
