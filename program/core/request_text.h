// Transfer request files: the text of a download ("TRTOPC") or upload
// ("TRFRPC") request, line by line, as every build of the program reads and
// writes it. Platform-free; the callers do the file I/O and the OEM/ANSI
// conversion of whole lines.
#ifndef TARN_PROGRAM_CORE_REQUEST_TEXT_H
#define TARN_PROGRAM_CORE_REQUEST_TEXT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "transfer_request.h"

namespace tarn::program {

// Largest request file that is read; a longer one is refused with this code.
constexpr size_t kMaxRequestFileSize = 65534;
constexpr unsigned kRequestFileTooLarge = 65535;

// Keyword lines: a 12-character keyword field, then at most 48 characters of
// value per line.
constexpr size_t kKeywordFieldWidth = 12;
constexpr size_t kKeywordValueWidth = 48;

// Reads a request text (already converted to ANSI, zero bytes already made
// blanks) into the request and, from its OPTIONS line, the options.
// `intlDecimal` is the first character of the Windows decimal setting, or 0
// when that has no text (the decimal character of separator code 3). Returns
// 0, or the format error code 1-26 of the first landmark missing; the fields
// read before the error keep what was read. The lines that may end a file
// (SYSTEM, OPTIONS, TABLE) are read without their line end as well.
unsigned ParseRequestText(const std::string &text, TransferRequest &request, TransferOptions &options,
                          char intlDecimal);

// The value of a keyword section (one or more keyword lines separated by
// "\r\n"): the lines' values joined, a blank in place of each line break
// after a line shorter than 48 characters, nothing after a full line. A line
// holding only its keyword field ends the value.
std::string JoinKeywordSection(const std::string &section);

// The keyword lines of a value: a carriage return is dropped, a line feed,
// the end of the value or a full line of 48 characters ends a line; an empty
// value gives the keyword alone without its trailing blanks.
void AppendKeywordLines(std::vector<std::string> &lines, const char *keywordField, const std::string &value);

// The lines of the request file for the request (without line ends and the
// final 0x1A); the OPTIONS line only when `withOptions`.
std::vector<std::string> FormatRequestLines(const TransferRequest &request, const TransferOptions &options,
                                            bool withOptions);

// Writes the request file through `write` (bytes, count → true when all were
// written): each line converted with `toOem`, then "\r\n"; then the byte
// 0x1A. Stops at the first short write; true when everything was written.
using RequestFileWrite = std::function<bool(const char *bytes, size_t count)>;
using LineConversion = std::function<void(std::string &line)>;
bool WriteRequestLines(const std::vector<std::string> &lines, const LineConversion &toOem,
                       const RequestFileWrite &write);

}  // namespace tarn::program

#endif
