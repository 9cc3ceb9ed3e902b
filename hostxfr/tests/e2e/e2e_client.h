// HOSTXFR.DLL driven as a Transfer Function application drives it, against
// the tarnhost servers of the test fixture (through the real EHNAPPC.DLL),
// and the helpers that build the records the tests expect.
#ifndef TARN_HOSTXFR_TESTS_E2E_E2E_CLIENT_H
#define TARN_HOSTXFR_TESTS_E2E_E2E_CLIENT_H

#include <windows.h>

#include <string>
#include <vector>

#include "transfer_function.h"

namespace e2e {

using Bytes = std::vector<BYTE>;

// The two hosts the fixture starts: level 0x1414, and one playing level 0x1300.
extern const char kNewHost[];  // fixture name, also the router's system name
extern const char kOldHost[];

// One request of HOSTXFR.DLL (EHNTF_STF bound by name), with the caller's
// buffer and output variables. The destructor ends the conversation.
class Request {
 public:
  explicit Request(const char *host);
  ~Request();
  Request(const Request &) = delete;
  Request &operator=(const Request &) = delete;

  WORD Open(const std::string &statement);
  // Every TemplateRecord up to 8191; the code that ended the list in *end.
  std::vector<TemplateRecord> Templates(WORD *end);
  WORD Record(BYTE conversion, Bytes *record);
  // Every record up to the first code other than 0 and 768; the codes of the
  // records in *codes, the code that ended the loop in *end.
  std::vector<Bytes> Records(BYTE conversion, WORD *end, std::vector<WORD> *codes = nullptr);
  WORD Send(const Bytes &record, BYTE conversion);
  WORD Close();
  WORD EndConversation();

  // The host's message text returned with the last code.
  std::string Message() const;
  DWORD id() const { return id_; }
  WORD returnLength() const { return returnLength_; }
  WORD returnSecond() const { return returnSecond_; }

 private:
  WORD Call(BYTE function, WORD requestLength, BYTE conversion);

  std::string system_;
  PFN_EHNTF_STF stf_ = nullptr;
  HWND window_ = reinterpret_cast<HWND>(0x4711);
  DWORD id_ = 0;
  char buffer_[TF_REQUEST_BUFFER_SIZE] = {};
  char *returnAddress_ = nullptr;
  WORD returnLength_ = 0, returnSecond_ = 0;
};

// Bytes from hexadecimal digits; blanks between them are ignored.
Bytes Hex(const char *digits);
// Hexadecimal digits of bytes, for comparisons whose failures show every byte.
std::string HexOf(const Bytes &bytes);
// A UTF-8 text in a Windows code page (37 EBCDIC, 437 OEM, 1252 ANSI),
// padded with the page's blank to width bytes.
Bytes InCodePage(const std::string &utf8, UINT codePage, size_t width);
// EBCDIC bytes as UTF-8, trailing blanks cut.
std::string FromEbcdic(const BYTE *bytes, size_t n);
std::string NameOf(const TemplateRecord &t);  // trailing blanks cut

// One field of a record in the three forms the tests compare: as the host
// keeps it (codes 0 and 128), converted for the PC (codes 1 and 2) and with
// the DOS sign of code 17 (zoned sign 0x70-0x79, packed left in host form).
struct Field {
  Bytes host, pc, dos;
  int varying = -1;  // current length of a variable-length field, else -1
  bool null = false;
};
Field Text(const std::string &utf8, size_t width);
Field VarText(const std::string &utf8, size_t width);  // variable length, current length = the text's
Field Raw(const char *hex);                            // hexadecimal: never converted
Field Binary(const char *bigEndianHex);                // turned little-endian for the PC
Field Zoned(const char *host, const char *pc, const char *dos);
Field Packed(const char *host, const char *pc);  // code 17 keeps the host form
Field Null(Field f);

enum class Form { Host, Pc, Dos };
// The plain form: every field at its template length, no length prefixes.
Bytes Plain(const std::vector<Field> &fields, Form form);
// The null-map form: offset of the null map, the fields with a little-endian
// length in front of each variable-length one, one null byte per field.
Bytes NullMapped(const std::vector<Field> &fields, Form form);

// The lines of "tarnhost dump" of a member in the database of a fixture host
// (CSV, header line first). Empty with a failure when the dump failed.
std::vector<std::string> DumpMember(const char *host, const std::string &member);

}  // namespace e2e

#endif
