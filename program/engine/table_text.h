// The texts of spreadsheet files: PC characters (code page 437, the set the
// translation tables of the host give) in the character set of a CSV file,
// or in UTF-8 as workbooks hold them, and back.
#ifndef TARN_PROGRAM_ENGINE_TABLE_TEXT_H
#define TARN_PROGRAM_ENGINE_TABLE_TEXT_H

#include <cstddef>
#include <string>

namespace tarn::program {

// Appends n code page 437 characters in `encoding` (a CsvEncoding code; the
// two UTF-8 codes give UTF-8).
void AppendEncoded(std::string &out, const char *oem, size_t n, char encoding);

// Bytes one code page 437 character takes at most in any encoding.
constexpr size_t kEncodedMax = 3;

// The same into `out`, which has room for kEncodedMax * n bytes. Returns
// the bytes written.
size_t EncodeText(char *out, const char *oem, size_t n, char encoding);

// Text in `encoding` as code page 437 characters; a character that set
// lacks, and a malformed UTF-8 sequence, give '\0'.
std::string DecodeToOem(const char *text, size_t n, char encoding);
// The same into `out`, whose room is kept from one text to the next.
void DecodeToOem(const char *text, size_t n, char encoding, std::string *out);

// One Unicode character in UTF-8.
void AppendUtf8(std::string &out, unsigned long code);
// The same into `out` (room for 4 bytes); returns the bytes written.
size_t PutUtf8(char *out, unsigned long code);

// The byte order mark a UTF-8 text may begin with.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

}  // namespace tarn::program

#endif
