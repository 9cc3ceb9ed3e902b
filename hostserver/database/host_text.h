// Character data as the host database keeps it: EBCDIC on the wire, UTF-8
// text in SQLite (so that dumps and CSV files are readable). The mapping runs
// EBCDIC 37 -> ANSI 1252 -> Unicode and is bijective over all 256 bytes, so
// every byte of a field survives a round trip.
#ifndef TARN_HOSTSERVER_DATABASE_HOST_TEXT_H
#define TARN_HOSTSERVER_DATABASE_HOST_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn::host::db {

// EBCDIC bytes -> UTF-8 text.
std::string ebcdic_to_utf8(const uint8_t *bytes, size_t n);
// The same into *out, replacing what it held (its storage is reused).
void ebcdic_to_utf8(const uint8_t *bytes, size_t n, std::string *out);
// UTF-8 text -> EBCDIC bytes appended to out. Returns false when the text
// holds a character outside the host set (it is then stored as 0x3F).
bool utf8_to_ebcdic(const std::string &text, std::string *out);
// The same into out, which has room for n bytes (a character takes at most
// one); returns the bytes written and sets *ok to false as above.
size_t utf8_to_ebcdic(const char *text, size_t n, uint8_t *out, bool *ok);
// The same, stopping once room bytes are written: the rest of the text is cut.
size_t utf8_to_ebcdic(const char *text, size_t n, uint8_t *out, size_t room, bool *ok);
// ANSI 1252 bytes (statement texts) <-> UTF-8.
std::string ansi_to_utf8(const std::string &ansi);
// Returns false when a character has no ANSI code ('?' stands for it).
bool utf8_to_ansi(const std::string &text, std::string *out);
// Number of characters of UTF-8 text.
size_t utf8_length(const std::string &text);
// Compares two UTF-8 texts as the host does: by their EBCDIC codes, the
// shorter one padded with blanks.
int host_compare(const char *a, size_t na, const char *b, size_t nb);

}  // namespace tarn::host::db

#endif
