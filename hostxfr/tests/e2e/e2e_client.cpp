/*
 * Drives the EHNTF_STF entry of HOSTXFR.DLL for the end-to-end tests and builds the bytes they
 * expect back. Request sends its operations through Call, which shares one buffer, one
 * conversation id and one set of return values, so a reply has to be copied before the next call.
 * The field builders keep a value in host, PC and DOS form, and Plain and NullMapped join one form
 * into a record. DumpMember bypasses the DLL and reads a member through the tarnhost program.
 */
#include "e2e_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {

const char kNewHost[] = "HXFRNEW";
const char kOldHost[] = "HXFROLD";

namespace {

// Resolved once by the static initializer; a failed load is remembered as null as well.
PFN_EHNTF_STF LoadTransferFunction() {
  static PFN_EHNTF_STF stf = [] {
    HMODULE module = LoadLibraryA("HOSTXFR.DLL");
    return module ? reinterpret_cast<PFN_EHNTF_STF>(reinterpret_cast<void *>(GetProcAddress(module, "EHNTF_STF")))
                  : nullptr;
  }();
  return stf;
}

BYTE Blank(UINT codePage) { return codePage == 37 ? 0x40 : 0x20; }

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A Linux path as Wine's drive Z: shows it.
std::string OnDriveZ(const std::string &path) { return "Z:" + path; }

}  // namespace

Request::Request(const char *host) {
  char system[32];
  // Pads the name to eight characters: HXFRNEW gives "SYSTEM(HXFRNEW )".
  std::snprintf(system, sizeof system, "SYSTEM(%-8s)", host);
  system_ = system;
  stf_ = LoadTransferFunction();
  EXPECT_NE(stf_, nullptr) << "HOSTXFR.DLL or its EHNTF_STF";
}

Request::~Request() {
  if (id_ != 0) EndConversation();
}

// The id goes in by address, so the conversation that one call starts serves the later ones.
// 0xFFFF stands for a missing DLL entry.
WORD Request::Call(BYTE function, WORD requestLength, BYTE conversion) {
  if (!stf_) return 0xFFFF;
  return stf_(window_, nullptr, &id_, function, buffer_, sizeof buffer_, requestLength, system_.c_str(), conversion,
              &returnAddress_, &returnLength_, &returnSecond_);
}

WORD Request::Open(const std::string &statement) {
  // The statement and its null must fit buffer_; the length passed leaves the null out.
  std::memcpy(buffer_, statement.data(), statement.size());
  buffer_[statement.size()] = '\0';
  return Call(TF_OPEN_TRANSFER, WORD(statement.size()), TF_CONV_NONE);
}

// Any code but TF_RC_OK ends the loop and is left in end, so the caller can tell the end of data
// from an error.
std::vector<TemplateRecord> Request::Templates(WORD *end) {
  std::vector<TemplateRecord> out;
  for (;;) {
    *end = Call(TF_GET_TEMPLATE, 0, TF_CONV_NONE);
    if (*end != TF_RC_OK) return out;
    EXPECT_EQ(returnAddress_, buffer_);
    EXPECT_EQ(returnLength_, sizeof(TemplateRecord));
    TemplateRecord t;
    std::memcpy(&t, returnAddress_, sizeof t);
    out.push_back(t);
  }
}

// A record with untranslatable characters is still delivered; every other failure leaves it empty.
WORD Request::Record(BYTE conversion, Bytes *record) {
  const WORD code = Call(TF_GET_RECORDS, 0, conversion);
  record->clear();
  if (code == TF_RC_OK || code == TF_RC_UNTRANSLATABLE_IN) {
    EXPECT_EQ(returnAddress_, buffer_);
    record->assign(returnAddress_, returnAddress_ + returnLength_);
  }
  return code;
}

std::vector<Bytes> Request::Records(BYTE conversion, WORD *end, std::vector<WORD> *codes) {
  std::vector<Bytes> out;
  for (;;) {
    Bytes record;
    *end = Record(conversion, &record);
    if (*end != TF_RC_OK && *end != TF_RC_UNTRANSLATABLE_IN) return out;
    // Keeps codes parallel to the records; the code that ends the loop goes to end alone.
    if (codes) codes->push_back(*end);
    out.push_back(record);
  }
}

WORD Request::Send(const Bytes &record, BYTE conversion) {
  std::memcpy(buffer_, record.data(), record.size());
  return Call(TF_SEND_RECORDS, WORD(record.size()), conversion);
}

WORD Request::Close() { return Call(TF_CLOSE_TRANSFER, 0, TF_CONV_NONE); }

WORD Request::EndConversation() {
  const WORD code = Call(TF_END_CONVERSATION, 0, TF_CONV_NONE);
  // Cleared whatever the code, so the destructor does not end the conversation a second time.
  id_ = 0;
  return code;
}

// Reads what the last call returned, so take the text before calling again.
std::string Request::Message() const {
  return returnAddress_ ? std::string(returnAddress_, returnLength_) : std::string();
}

Bytes Hex(const char *digits) {
  Bytes out;
  // Holds the first digit of a pair, or -1 between pairs: for "0D", 0 waits here and D completes
  // the byte 0x0D. Lower-case digits are rejected.
  int high = -1;
  for (const char *p = digits; *p; ++p) {
    if (*p == ' ') continue;
    const char c = *p;
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    EXPECT_GE(v, 0) << "not a hexadecimal digit in " << digits;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(BYTE(high << 4 | v));
      high = -1;
    }
  }
  EXPECT_LT(high, 0) << "odd number of digits in " << digits;
  return out;
}

std::string HexOf(const Bytes &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (BYTE b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Converts by way of UTF-16 and pads with the code page's blank; width 0 means no padding. "Åke"
// at width 12 in code page 37 is three bytes and nine 0x40.
Bytes InCodePage(const std::string &utf8, UINT codePage, size_t width) {
  Bytes out;
  // The Windows conversion fails on zero length, so empty text goes straight to the padding.
  if (!utf8.empty()) {
    wchar_t wide[512];
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide, 512);
    char bytes[512];
    const int m = WideCharToMultiByte(codePage, 0, wide, n, bytes, sizeof bytes, nullptr, nullptr);
    EXPECT_GT(m, 0) << "code page " << codePage << " for " << utf8;
    out.assign(bytes, bytes + (m > 0 ? m : 0));
  }
  EXPECT_LE(out.size(), width == 0 ? out.size() : width) << utf8;
  if (out.size() < width) out.resize(width, Blank(codePage));
  return out;
}

std::string FromEbcdic(const BYTE *bytes, size_t n) {
  while (n > 0 && bytes[n - 1] == 0x40) --n;
  if (n == 0) return "";
  wchar_t wide[512];
  const int w = MultiByteToWideChar(37, 0, reinterpret_cast<const char *>(bytes), int(n), wide, 512);
  char utf8[1024];
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide, w, utf8, sizeof utf8, nullptr, nullptr);
  return std::string(utf8, m > 0 ? m : 0);
}

std::string NameOf(const TemplateRecord &t) {
  std::string name(t.name, sizeof t.name);
  // For an all-blank name npos + 1 wraps to 0 and everything is erased.
  return name.erase(name.find_last_not_of(' ') + 1);
}

Field Text(const std::string &utf8, size_t width) {
  Field f;
  f.host = InCodePage(utf8, 37, width);
  f.pc = f.dos = InCodePage(utf8, 437, width);
  return f;
}

Field VarText(const std::string &utf8, size_t width) {
  Field f = Text(utf8, width);
  // Counts host bytes without padding, not UTF-8 bytes: "Zürich" gives 6, not 7.
  f.varying = int(InCodePage(utf8, 37, 0).size());
  return f;
}

Field Raw(const char *hex) {
  Field f;
  f.host = f.pc = f.dos = Hex(hex);
  return f;
}

Field Binary(const char *bigEndianHex) {
  Field f;
  f.host = Hex(bigEndianHex);
  // The PC form reverses the bytes: FBA9 becomes A9FB.
  f.pc.assign(f.host.rbegin(), f.host.rend());
  f.dos = f.pc;
  return f;
}

Field Zoned(const char *host, const char *pc, const char *dos) {
  Field f;
  f.host = Hex(host);
  f.pc = Hex(pc);
  f.dos = Hex(dos);
  return f;
}

Field Packed(const char *host, const char *pc) {
  Field f;
  f.host = f.dos = Hex(host);
  f.pc = Hex(pc);
  return f;
}

// Only the mark changes; the field keeps its bytes, since a null field still occupies its place in
// the record.
Field Null(Field f) {
  f.null = true;
  return f;
}

namespace {

const Bytes &InForm(const Field &f, Form form) { return form == Form::Host ? f.host : form == Form::Pc ? f.pc : f.dos; }

void PutLE16(Bytes &out, size_t value) {
  out.push_back(BYTE(value));
  out.push_back(BYTE(value >> 8));
}

}  // namespace

Bytes Plain(const std::vector<Field> &fields, Form form) {
  Bytes out;
  for (const Field &f : fields) {
    const Bytes &b = InForm(f, form);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes NullMapped(const std::vector<Field> &fields, Form form) {
  Bytes data;
  for (const Field &f : fields) {
    // Zero counts as varying, so an empty variable-length field still gets its length prefix.
    if (f.varying >= 0) PutLE16(data, f.varying);
    const Bytes &b = InForm(f, form);
    data.insert(data.end(), b.begin(), b.end());
  }
  Bytes out;
  // The offset includes its own two bytes and so points at the first null byte: 119 bytes of data
  // give 121, stored as 79 00.
  PutLE16(out, 2 + data.size());
  out.insert(out.end(), data.begin(), data.end());
  for (const Field &f : fields) out.push_back(f.null ? 0xF1 : 0xF0);
  return out;
}

// Wine starts a Linux program but does not wait for it, nor report its exit
// code. So a shell runs the dump and then renames a file holding the exit
// code into place; the test waits for that file, which appears whole.
std::vector<std::string> DumpMember(const char *host, const std::string &member) {
  const std::string build = TARN_E2E_BUILD;
  const std::string tarnhost = build + "/native/bin/tarnhost";
  const std::string db = build + "/fixtures/" + host + "/host.db";
  const std::string out = std::string(TARN_E2E_DIR) + "/dump-" + host;
  // A leftover .rc file would end the wait below before the new dump had finished.
  for (const char *ext : {".csv", ".err", ".part", ".rc"}) DeleteFileA(OnDriveZ(out + ext).c_str());

  // The paths and the member arrive as $0 to $3, so the parentheses in a member name are not read
  // as shell syntax.
  std::string command =
      "/bin/sh -c \"\\\"$0\\\" dump --db \\\"$1\\\" \\\"$2\\\" \\\"$3.csv\\\" 2>\\\"$3.err\\\"; "
      "echo $? >\\\"$3.part\\\"; mv \\\"$3.part\\\" \\\"$3.rc\\\"\"";
  for (const std::string &arg : {tarnhost, db, member, out}) command += " \"" + arg + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
    return {};
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const std::string rcFile = OnDriveZ(out + ".rc");
  // Waits up to 600 times 50 ms, about 30 seconds. After that the file reads as empty, which
  // counts as failure.
  for (int i = 0; i < 600 && GetFileAttributesA(rcFile.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  const std::string rc = ReadWhole(rcFile);
  // The empty test is needed because atoi would turn an empty text into 0, the code for success.
  if (rc.empty() || std::atoi(rc.c_str()) != 0) {
    ADD_FAILURE() << "tarnhost dump " << member << " of " << host << " failed (" << rc
                  << "): " << ReadWhole(OnDriveZ(out + ".err"));
    return {};
  }
  std::vector<std::string> lines;
  const std::string csv = ReadWhole(OnDriveZ(out + ".csv"));
  for (size_t at = 0; at < csv.size();) {
    size_t end = csv.find("\r\n", at);
    // A last line without CR LF is kept, while a final CR LF adds no empty line.
    if (end == std::string::npos) end = csv.size();
    lines.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace e2e
