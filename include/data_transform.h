/* Data transform API (KVDTW): one-field conversions between the AS/400
   forms (zoned, packed, binary), the DOS forms of zoned and packed decimal,
   and ASCII text. Every routine is exported by name; the window handle is
   not used. Lengths and decimal positions are signed 16-bit values. */
#ifndef TARN_INCLUDE_DATA_TRANSFORM_H
#define TARN_INCLUDE_DATA_TRANSFORM_H

#include "tarn_wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result of the text-to-number routines when the integer part does not fit. */
#define EHNDT_TOO_MANY_DIGITS (-2)

SHORT WINAPI EHNDT_DOSTOZONED(HWND hwnd, BYTE *target, const BYTE *source, SHORT length);
SHORT WINAPI EHNDT_PACKEDTODOS(HWND hwnd, BYTE *target, const BYTE *source, SHORT length);
SHORT WINAPI EHNDT_PACKEDTOASCII(HWND hwnd, char *target, const BYTE *source, SHORT length, SHORT decimals);
SHORT WINAPI EHNDT_ASCIITOHEX(HWND hwnd, BYTE *target, const char *source, SHORT count);
SHORT WINAPI EHNDT_ASCIITOPACKED(HWND hwnd, BYTE *target, const char *source, SHORT length, SHORT decimals);
SHORT WINAPI EHNDT_ASCII6TOBIN2(HWND hwnd, BYTE *target, const char *source);
SHORT WINAPI EHNDT_ASCII11TOBIN4(HWND hwnd, BYTE *target, const char *source);
SHORT WINAPI EHNDT_DOSTOPACKED(HWND hwnd, BYTE *target, const BYTE *source, SHORT length);
SHORT WINAPI EHNDT_ZONEDTOASCII(HWND hwnd, char *target, const BYTE *source, SHORT digits, SHORT decimals);
SHORT WINAPI EHNDT_ASCIITOZONED(HWND hwnd, BYTE *target, const char *source, SHORT digits, SHORT decimals);
SHORT WINAPI EHNDT_ZONEDTODOS(HWND hwnd, BYTE *target, const BYTE *source, SHORT length);

#ifdef __cplusplus
}
#endif

#endif
