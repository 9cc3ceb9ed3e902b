// The tracing build of HOSTXFR.DLL loaded by name under Wine, beside
// stand-ins for the real library (EHNTF_.DLL) and the router's table library
// (EHNRTRW.DLL) that each test puts in this program's folder: the records of
// the calls byte for byte, the start of a new trace at each load, and the
// failure rules. The trace goes to the prefix's Windows directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "call_tracer.h"
#include "charset.h"

namespace {

using Bytes = std::vector<BYTE>;

std::string Folder(const std::string &path) { return path.substr(0, path.find_last_of('\\')); }

Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian numbers at the offsets of the record layout.
unsigned U16(const Bytes &b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
unsigned U32(const Bytes &b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
unsigned Address(const void *p) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(p)); }

// The records of a trace after `start`, cut by the length at their start,
// each checked against the length at its end.
std::vector<Bytes> Records(const Bytes &file, size_t start) {
  std::vector<Bytes> records;
  for (size_t at = start; at < file.size();) {
    const size_t length = U16(file, at);
    EXPECT_GE(length, 82u);
    EXPECT_LE(at + length, file.size());
    if (length < 82 || at + length > file.size()) break;
    Bytes record(file.begin() + at, file.begin() + at + length);
    EXPECT_EQ(length, U16(record, length - 2)) << "record at " << at;
    records.push_back(record);
    at += length;
  }
  return records;
}

Bytes Table() { return Bytes(tarn::charset::kEbcdicToOem, tarn::charset::kEbcdicToOem + 256); }

// One caller's variables, passed the way TARNXFR passes them.
struct Caller {
  HWND window = reinterpret_cast<HWND>(0x1234);
  DWORD conversation = 0;
  char buffer[TF_REQUEST_BUFFER_SIZE] = {};
  char system[20] = "SYSTEM(TRCHOST )";
  char *returnAddress = nullptr;
  WORD returnLength = 0xBEEF;
  WORD secondCode = 0xBEEF;
};

void WINAPI WaitHook() {}

class TraceBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    folder_ = Folder(path);
    GetWindowsDirectoryA(path, MAX_PATH);
    trace_ = std::string(path) + "\\hostxfr.trc";
    // Libraries come from this folder and the system only, as for a program
    // of its own.
    SetEnvironmentVariableA("PATH", (std::string(path) + "\\system32;" + path).c_str());
    ASSERT_TRUE(
        CopyFileA((Folder(Folder(folder_)) + "\\trace\\HOSTXFR.DLL").c_str(), Here("HOSTXFR.DLL").c_str(), FALSE))
        << "the tracing build is not built";
    Provide("fake_real_library.dll", "EHNTF_.DLL");
    Provide("fake_router_tables.dll", "EHNRTRW.DLL");
    DeleteFileA(trace_.c_str());
  }

  void TearDown() override {
    Unload();
    for (const char *name : {"HOSTXFR.DLL", "EHNTF_.DLL", "EHNRTRW.DLL"}) DeleteFileA(Here(name).c_str());
    DeleteFileA(trace_.c_str());
    RemoveDirectoryA(trace_.c_str());
  }

  std::string Here(const char *name) const { return folder_ + "\\" + name; }

  void Provide(const char *fake, const char *name) {
    ASSERT_TRUE(CopyFileA((folder_ + "\\fakes\\" + fake).c_str(), Here(name).c_str(), FALSE)) << fake;
  }

  void Load() {
    module_ = LoadLibraryA("HOSTXFR.DLL");
    ASSERT_NE(nullptr, module_);
    stf_ = reinterpret_cast<PFN_EHNTF_STF>(reinterpret_cast<void *>(GetProcAddress(module_, "EHNTF_STF")));
    ASSERT_NE(nullptr, stf_);
  }

  void Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

  WORD Call(Caller &c, BYTE function, const std::string &request, TF_WAIT_HOOK hook = WaitHook) {
    std::memcpy(c.buffer, request.data(), request.size());
    return stf_(c.window, hook, &c.conversation, function, c.buffer, sizeof c.buffer, WORD(request.size()), c.system,
                TF_CONV_NULL_MAP, &c.returnAddress, &c.returnLength, &c.secondCode);
  }

  // What the stand-in of the real library received: the last call, and
  // how many calls there were.
  template <typename Result>
  Result Received(const char *what) {
    const HMODULE real = GetModuleHandleA("EHNTF_.DLL");
    EXPECT_NE(nullptr, real);
    if (!real) return Result{};
    return reinterpret_cast<Result(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(real, what)))();
  }
  tarn::trace::TransferCall LastReceived() { return *Received<const tarn::trace::TransferCall *>("FakeLastCall"); }
  int CallsReceived() { return Received<int>("FakeCallCount"); }

  std::string folder_, trace_;
  HMODULE module_ = nullptr;
  PFN_EHNTF_STF stf_ = nullptr;
};

// Two calls give the table and four records, before and after each call in
// call order; the caller gets what the real library gave, and the real
// library got the parameters as they were passed.
TEST_F(TraceBuild, TwoCallsGiveTheTableAndFourRecordsByteForByte) {
  const HMODULE tables = LoadLibraryA("EHNRTRW.DLL");  // kept loaded to ask it afterwards
  Load();
  Caller c;
  const DWORD before = GetTickCount();
  const time_t now = time(nullptr);
  const std::string statement = "SELECT * FROM DEMO/CUSTOMER";
  EXPECT_EQ(TF_RC_HOST_WARNING, Call(c, TF_OPEN_TRANSFER, statement));
  EXPECT_EQ(0xC0FFEEu, c.conversation);
  EXPECT_EQ(c.buffer, c.returnAddress);
  EXPECT_EQ(6, c.returnLength);
  EXPECT_EQ(3, c.secondCode);
  EXPECT_EQ(1, CallsReceived());
  const tarn::trace::TransferCall got = LastReceived();
  EXPECT_EQ(c.window, got.window);
  EXPECT_EQ(WaitHook, got.callback);
  EXPECT_EQ(&c.conversation, got.conversation);
  EXPECT_EQ(TF_OPEN_TRANSFER, got.function);
  EXPECT_EQ(c.buffer, got.buffer);
  EXPECT_EQ(sizeof c.buffer, got.bufferLength);
  EXPECT_EQ(statement.size(), got.requestLength);
  EXPECT_EQ(c.system, got.system);
  EXPECT_EQ(TF_CONV_NULL_MAP, got.conversion);
  EXPECT_EQ(&c.returnAddress, got.returnAddress);
  EXPECT_EQ(&c.returnLength, got.returnLength);
  EXPECT_EQ(&c.secondCode, got.secondCode);
  EXPECT_EQ(TF_RC_HOST_WARNING, Call(c, TF_GET_TEMPLATE, "", nullptr));
  EXPECT_LT(GetTickCount() - before, 10000u);
  auto askedWith =
      reinterpret_cast<HWND(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(tables, "FakeTableAskedWith")));
  EXPECT_EQ(c.window, askedWith());
  FreeLibrary(tables);

  const Bytes file = ReadFile(trace_);
  ASSERT_GE(file.size(), 256u);
  EXPECT_EQ(Table(), Bytes(file.begin(), file.begin() + 256));
  const std::vector<Bytes> records = Records(file, 256);
  ASSERT_EQ(4u, records.size());

  // The open, before: the statement as data.
  const Bytes &open = records[0];
  EXPECT_EQ(statement.size() + 82, open.size());
  EXPECT_LE(U32(open, 2) - static_cast<unsigned>(now), 5u);
  EXPECT_LT(U16(open, 6), 1000u);
  EXPECT_EQ(1, open[12]);
  EXPECT_EQ(0x1234u, U16(open, 13));
  EXPECT_EQ(Address(reinterpret_cast<void *>(WaitHook)), U32(open, 15));
  EXPECT_EQ(Address(&c.conversation), U32(open, 19));
  EXPECT_EQ(0u, U32(open, 23));
  EXPECT_EQ(TF_OPEN_TRANSFER, open[27]);
  EXPECT_EQ(Address(c.buffer), U32(open, 28));
  EXPECT_EQ(4096u, U16(open, 32));
  EXPECT_EQ(statement.size(), U16(open, 34));
  EXPECT_EQ(Address(c.system), U32(open, 36));
  EXPECT_EQ(std::string("SYSTEM(TRCHOST )") + std::string(1, '\0'), std::string(open.begin() + 40, open.begin() + 57));
  EXPECT_EQ(TF_CONV_NULL_MAP, open[57]);
  EXPECT_EQ(Address(&c.returnAddress), U32(open, 58));
  EXPECT_EQ(0u, U32(open, 62));
  EXPECT_EQ(Address(&c.returnLength), U32(open, 66));
  EXPECT_EQ(0xBEEFu, U16(open, 70));
  EXPECT_EQ(Address(&c.secondCode), U32(open, 72));
  EXPECT_EQ(0xBEEFu, U16(open, 76));
  EXPECT_EQ(0u, U16(open, 78));
  EXPECT_EQ(statement, std::string(open.begin() + 80, open.end() - 2));

  // The open, after: the values behind the pointers as the call left them,
  // the result, and *lpnReturnLength bytes of the buffer.
  const Bytes &opened = records[1];
  EXPECT_EQ(6u + 82, opened.size());
  EXPECT_EQ(2, opened[12]);
  EXPECT_EQ(Address(&c.conversation), U32(opened, 19));
  EXPECT_EQ(0xC0FFEEu, U32(opened, 23));
  EXPECT_EQ(Address(c.buffer), U32(opened, 62));
  EXPECT_EQ(6u, U16(opened, 70));
  EXPECT_EQ(3u, U16(opened, 76));
  EXPECT_EQ(unsigned(TF_RC_HOST_WARNING), U16(opened, 78));
  EXPECT_EQ("ANSWER", std::string(opened.begin() + 80, opened.end() - 2));
  EXPECT_GE(U32(opened, 2), U32(open, 2));

  // The second call's pair follows: no hook, no request data.
  EXPECT_EQ(82u, records[2].size());
  EXPECT_EQ(1, records[2][12]);
  EXPECT_EQ(TF_GET_TEMPLATE, records[2][27]);
  EXPECT_EQ(0u, U32(records[2], 15));
  EXPECT_EQ(0xC0FFEEu, U32(records[2], 23));
  EXPECT_EQ(2, records[3][12]);
  EXPECT_EQ(TF_GET_TEMPLATE, records[3][27]);
  EXPECT_EQ("ANSWER", std::string(records[3].begin() + 80, records[3].end() - 2));
}

// Null pointers and pointers that cannot be read are recorded as passed,
// with 0 behind them and no data; the call still reaches the real library,
// which answers for them as it sees fit.
TEST_F(TraceBuild, PointersThatCannotBeReadAreRecordedWithZeroBehindThem) {
  Load();
  Caller c;
  DWORD *const unreadable = reinterpret_cast<DWORD *>(0x10);
  EXPECT_EQ(0, stf_(c.window, nullptr, unreadable, TF_END_ALL, nullptr, 4096, 20, nullptr, 0, &c.returnAddress, nullptr,
                    &c.secondCode));
  EXPECT_EQ(unreadable, LastReceived().conversation);
  const std::vector<Bytes> records = Records(ReadFile(trace_), 256);
  ASSERT_EQ(2u, records.size());
  for (const Bytes &record : records) {
    EXPECT_EQ(82u, record.size());
    EXPECT_EQ(0x10u, U32(record, 19));
    EXPECT_EQ(0u, U32(record, 23));
    EXPECT_EQ(0u, U32(record, 28));
    EXPECT_EQ(20u, U16(record, 34));
    EXPECT_EQ(0u, U32(record, 36));
    EXPECT_EQ(Bytes(17, 0), Bytes(record.begin() + 40, record.begin() + 57));
    EXPECT_EQ(0u, U32(record, 66));
    EXPECT_EQ(0u, U16(record, 70));
  }
}

// Every load starts the trace anew, at its first call.
TEST_F(TraceBuild, ReloadingStartsANewTraceFile) {
  Caller c;
  for (int load = 0; load < 2; ++load) {
    Load();
    Call(c, TF_GET_TEMPLATE, "");
    Call(c, TF_GET_TEMPLATE, "");
    Unload();
  }
  // A call without request data: 82 bytes before, 88 after.
  EXPECT_EQ(256u + 2 * (82 + 88), ReadFile(trace_).size());
  Load();
  EXPECT_EQ(256u + 2 * (82 + 88), ReadFile(trace_).size()) << "the file is restarted at the first call, not at load";
  Call(c, TF_GET_TEMPLATE, "");
  EXPECT_EQ(256u + 82 + 88, ReadFile(trace_).size());
}

// A trace file that cannot be created (a folder of its name is in the way):
// no trace, the calls are still forwarded.
TEST_F(TraceBuild, WithoutATraceFileCallsAreStillForwarded) {
  ASSERT_TRUE(CreateDirectoryA(trace_.c_str(), nullptr));
  Load();
  Caller c;
  EXPECT_EQ(TF_RC_HOST_WARNING, Call(c, TF_OPEN_TRANSFER, "SELECT"));
  EXPECT_EQ(TF_RC_HOST_WARNING, Call(c, TF_GET_TEMPLATE, ""));
  EXPECT_EQ(2, CallsReceived());
  EXPECT_EQ(6, c.returnLength);
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(trace_.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// Without the real library, or without its entry, every call returns 0,
// leaves the caller's variables alone, and is traced all the same.
TEST_F(TraceBuild, WithoutTheRealLibraryCallsReturnZeroAndAreTraced) {
  for (const char *realLibrary : {"", "fake_router_tables.dll"}) {
    SCOPED_TRACE(*realLibrary ? "EHNTF_.DLL without EHNTF_STF" : "no EHNTF_.DLL");
    DeleteFileA(Here("EHNTF_.DLL").c_str());
    if (*realLibrary) Provide(realLibrary, "EHNTF_.DLL");
    Load();
    Caller c;
    c.returnLength = 5;
    EXPECT_EQ(0, Call(c, TF_OPEN_TRANSFER, "SELECT"));
    EXPECT_EQ(0u, c.conversation);
    EXPECT_EQ(5, c.returnLength);
    EXPECT_EQ(0xBEEF, c.secondCode);
    const std::vector<Bytes> records = Records(ReadFile(trace_), 256);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("SELECT", std::string(records[0].begin() + 80, records[0].end() - 2));
    EXPECT_EQ(2, records[1][12]);
    EXPECT_EQ(0u, U16(records[1], 78));
    EXPECT_EQ(5u, U16(records[1], 70));
    EXPECT_EQ("SELEC", std::string(records[1].begin() + 80, records[1].end() - 2));
    Unload();
  }
}

// Without the router library, or without its table function, the file
// starts directly with the records.
TEST_F(TraceBuild, WithoutTheTableTheFileStartsWithTheRecords) {
  for (const char *router : {"", "fake_real_library.dll"}) {
    SCOPED_TRACE(*router ? "EHNRTRW.DLL without the table function" : "no EHNRTRW.DLL");
    DeleteFileA(Here("EHNRTRW.DLL").c_str());
    if (*router) Provide(router, "EHNRTRW.DLL");
    Load();
    Caller c;
    EXPECT_EQ(TF_RC_HOST_WARNING, Call(c, TF_OPEN_TRANSFER, "SELECT"));
    const std::vector<Bytes> records = Records(ReadFile(trace_), 0);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1, records[0][12]);
    EXPECT_EQ(2, records[1][12]);
    Unload();
  }
}

// The exports at their ordinals; the exit routine gives the real library
// back, and so does unloading.
TEST_F(TraceBuild, ExportsAndTheExitRoutine) {
  Load();
  const auto byOrdinal = [this](WORD ordinal) {
    return reinterpret_cast<void *>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
  };
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module_, "WEP")), byOrdinal(1));
  EXPECT_EQ(reinterpret_cast<void *>(stf_), byOrdinal(2));
  const auto marker = reinterpret_cast<PFN_EHNTF_TARN>(byOrdinal(3));
  ASSERT_NE(nullptr, marker);
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module_, "EHNTF_TARN")), reinterpret_cast<void *>(marker));
  EXPECT_NE(0, marker());

  Caller c;
  Call(c, TF_END_ALL, "");
  EXPECT_NE(nullptr, GetModuleHandleA("EHNTF_.DLL"));
  const auto exitRoutine = reinterpret_cast<int(WINAPI *)(int)>(byOrdinal(1));
  EXPECT_EQ(1, exitRoutine(0));
  EXPECT_EQ(nullptr, GetModuleHandleA("EHNTF_.DLL"));

  Unload();
  Load();
  Call(c, TF_END_ALL, "");
  EXPECT_NE(nullptr, GetModuleHandleA("EHNTF_.DLL"));
  Unload();
  EXPECT_EQ(nullptr, GetModuleHandleA("EHNTF_.DLL"));
}

// The data of a record are at most nBufferLength bytes: a call that leaves
// *lpnReturnLength as it was (the real library's end-all here) or names more
// than the buffer holds gets no bytes from beyond the buffer.
TEST_F(TraceBuild, RecordDataAreBoundedByTheBufferLength) {
  struct Case {
    const char *name;
    BYTE function;
    WORD bufferLength, requestLength, returnLength;
    size_t before, after;  // data bytes of the two records
  } cases[] = {
      {"end-all leaves a length above the buffer", TF_END_ALL, 4096, 0, 43690, 0, 4096},
      {"a buffer of 100 bytes", TF_END_ALL, 100, 0, 43690, 0, 100},
      {"a request longer than the buffer", TF_OPEN_TRANSFER, 4096, 5000, 0, 4096, 6},
      {"lengths within the buffer", TF_END_ALL, 4096, 20, 30, 20, 30},
  };
  Load();
  size_t at = 256;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<char> buffer(4096, 'b');
    Caller c;
    c.returnLength = k.returnLength;
    stf_(c.window, nullptr, &c.conversation, k.function, buffer.data(), k.bufferLength, k.requestLength, nullptr, 0,
         &c.returnAddress, &c.returnLength, &c.secondCode);
    const Bytes file = ReadFile(trace_);
    const std::vector<Bytes> records = Records(file, at);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(k.before + 82, records[0].size());
    EXPECT_EQ(k.requestLength, U16(records[0], 34));
    EXPECT_EQ(k.after + 82, records[1].size());
    EXPECT_EQ(c.returnLength, U16(records[1], 70)) << "the length as the call left it";
    at = file.size();
  }
}

// Programs that trace while another has the library: the trace is started
// once, by the first, and every program's records are added whole, in the
// order they were written, however the programs run side by side.
TEST_F(TraceBuild, ProgramsTracingAtOnceAddWholeRecordsToOneTrace) {
  Load();
  Caller c;
  const std::string first = "SELECT * FROM FIRST/PROGRAM";
  Call(c, TF_OPEN_TRANSFER, first);

  constexpr int kCalls = 150;
  constexpr size_t kLength = 3000;
  const char *event = "TraceBuildTest.Go";
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, event);
  ASSERT_NE(nullptr, go);
  std::vector<PROCESS_INFORMATION> programs;
  for (const char *window : {"b01", "c02"}) {
    std::string command = "\"" + Here("trace_caller.exe") + "\" " + window + " " + std::to_string(kCalls) + " " +
                          std::to_string(kLength) + " " + event;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup, &process))
        << GetLastError();
    CloseHandle(process.hThread);
    programs.push_back(process);
  }
  SetEvent(go);
  for (const PROCESS_INFORMATION &process : programs) {
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 120000));
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(process.hProcess);
  }
  CloseHandle(go);
  Call(c, TF_GET_TEMPLATE, "");

  const Bytes file = ReadFile(trace_);
  ASSERT_GE(file.size(), 256u);
  EXPECT_EQ(Table(), Bytes(file.begin(), file.begin() + 256));
  const std::vector<Bytes> records = Records(file, 256);
  ASSERT_EQ(2u + 4 * kCalls + 2, records.size());
  EXPECT_EQ(first, std::string(records[0].begin() + 80, records[0].end() - 2)) << "the first program's open is kept";
  EXPECT_EQ(TF_GET_TEMPLATE, records[records.size() - 2][27]);
  std::map<unsigned, int> opens;
  for (size_t i = 2; i < records.size() - 2; ++i) {
    const Bytes &r = records[i];
    if (r[12] != 1) continue;
    const unsigned window = U16(r, 13);
    ++opens[window];
    ASSERT_EQ(kLength + 82, r.size());
    EXPECT_EQ(std::string(kLength, static_cast<char>('A' + window % 26)), std::string(r.begin() + 80, r.end() - 2))
        << "record " << i;
  }
  EXPECT_EQ((std::map<unsigned, int>{{0xb01, kCalls}, {0xc02, kCalls}}), opens);
}

}  // namespace
