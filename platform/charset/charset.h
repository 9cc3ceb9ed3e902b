// Character sets of the suite: the host's EBCDIC (CCSID 37), the PC's OEM
// code page 437 (record data, request and description files) and the
// Windows ANSI code page 1252 (statements, names, host message texts).
//
// The EBCDIC tables are bijective: every byte survives a round trip. A code
// whose character the other set lacks still maps to a unique left-over code,
// and is flagged untranslatable; the router stand-ins report such bytes by
// their 1-based position (return codes 768 and 770 of the Transfer Function).
// The 256-byte tables handed to PC programs (kEbcdicToOemTable,
// kOemToEbcdicTable) say which codes those are: a PC code without a
// counterpart gives 0, an EBCDIC code without one '?'.
// ANSI <-> OEM are the best-fit conversions of AnsiToOem/OemToAnsi, for
// native builds; Windows builds call the platform's.
#ifndef TARN_PLATFORM_CHARSET_CHARSET_H
#define TARN_PLATFORM_CHARSET_CHARSET_H

#include <cstddef>
#include <cstdint>

namespace tarn::charset {

// 256-byte tables indexed by the source code.
extern const uint8_t kEbcdicToOem[256], kOemToEbcdic[256];
extern const uint8_t kEbcdicToAnsi[256], kAnsiToEbcdic[256];
extern const uint8_t kAnsiToOem[256], kOemToAnsi[256];
// 1 where the source code's character has no counterpart in the target set.
extern const uint8_t kEbcdicNotInOem[256], kOemNotInEbcdic[256];
extern const uint8_t kEbcdicNotInAnsi[256], kAnsiNotInEbcdic[256];
// The OEM tables as handed out: translatable codes as above, the others
// marked ('?' from EBCDIC, 0 from OEM).
extern const uint8_t kEbcdicToOemTable[256], kOemToEbcdicTable[256];

// Translates n bytes (source and target may be the same). Returns 0 when all
// were translatable, else the 1-based position of the first that was not;
// every byte is translated either way.
size_t ebcdic_to_oem(const uint8_t *source, uint8_t *target, size_t n);
size_t oem_to_ebcdic(const uint8_t *source, uint8_t *target, size_t n);
size_t ebcdic_to_ansi(const uint8_t *source, uint8_t *target, size_t n);
size_t ansi_to_ebcdic(const uint8_t *source, uint8_t *target, size_t n);

// Best-fit PC conversions, in place or into a target of n bytes.
void ansi_to_oem(const uint8_t *source, uint8_t *target, size_t n);
void oem_to_ansi(const uint8_t *source, uint8_t *target, size_t n);

}  // namespace tarn::charset

#endif
