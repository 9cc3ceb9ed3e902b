/* Transfer Function API: the one entry point EHNTF_STF through which
   AS/400 data moves, and the marker EHNTF_TARN of this suite's provider. */
#ifndef TARN_INCLUDE_TRANSFER_FUNCTION_H
#define TARN_INCLUDE_TRANSFER_FUNCTION_H

#include "tarn_wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Function codes (bFunction). */
#define TF_OPEN_TRANSFER    1
#define TF_GET_TEMPLATE     2
#define TF_GET_RECORDS      3
#define TF_CLOSE_TRANSFER   4
#define TF_END_ALL          5
#define TF_SEND_RECORDS     6
#define TF_END_CONVERSATION 7

/* Size of the caller's RequestBuffer. */
#define TF_REQUEST_BUFFER_SIZE 4096

/* Host data types (TemplateRecord byte 0). */
#define TF_HOST_HEX       0
#define TF_HOST_BINARY    1
#define TF_HOST_CHARACTER 2
#define TF_HOST_ZONED     3
#define TF_HOST_PACKED    4
#define TF_HOST_DATE      11
#define TF_HOST_TIME      12
#define TF_HOST_TIMESTAMP 13

/* TemplateRecord flags (byte 34). */
#define TF_FLAG_VARYING 0x40
#define TF_FLAG_HOST    0x80

/* Conversion codes (bConversion). Bit 0x80 selects the null-map record form. */
#define TF_CONV_NONE        0
#define TF_CONV_TRANSLATE   1
#define TF_CONV_TRANSLATE_Q 2  /* untranslatable characters become '?' */
#define TF_CONV_DOS_SIGN    17 /* zoned sign written 0x70-0x79, packed left in host form */
#define TF_CONV_DOS_SIGN_Q  18
#define TF_CONV_NULL_MAP    0x80

/* Return codes. */
#define TF_RC_OK                  0
#define TF_RC_STF_NOT_LOADED      254
#define TF_RC_UNKNOWN_REQUEST     259
#define TF_RC_UNTRANSLATABLE_IN   768
#define TF_RC_UNTRANSLATABLE_OUT  770
#define TF_RC_HOST_WARNING        1024
#define TF_RC_END_OF_DATA         8191
#define TF_RC_BAD_DECIMAL         8195
#define TF_RC_RECORD_TOO_LONG     8200
#define TF_RC_BUSY                8201
#define TF_RC_NO_STATEMENT        8208
#define TF_RC_NO_TEMPLATES        8209
#define TF_RC_GET_ON_REPLACE      8210
#define TF_RC_SEND_ON_SELECT      8211
#define TF_RC_BAD_CONV_ID_PTR     8217
#define TF_RC_UNKNOWN_FUNCTION    8224
#define TF_RC_BAD_BUFFER          8225
#define TF_RC_NULL_BUFFER         8228
#define TF_RC_BAD_RETURN_ADDRESS  8229
#define TF_RC_BAD_RETURN_LENGTH   8230
#define TF_RC_BAD_RETURN_SECOND   8231
#define TF_RC_BAD_SYSTEM          8232
#define TF_RC_OPTIONS_UNSUPPORTED 8240
#define TF_RC_HOST_ERROR_OFFSET   12288
#define TF_RC_HOST_ERROR          12544
#define TF_RC_ROUTER_NOT_RUNNING  20546
#define TF_RC_CONNECT_FAILED      20552
#define TF_RC_SYSTEM_TOO_LONG     20560
#define TF_RC_HOST_ENDED          20564
#define TF_RC_NO_MEMORY           20593
#define TF_RC_CONVERSATION_FAILED 21504
#define TF_RC_BAD_CONVERSION      39321

/* TemplateRecord: one field description, 40 bytes. */
#pragma pack(push, 1)
typedef struct TemplateRecord {
  BYTE hostType;    /* host data type */
  BYTE length[2];   /* types 1, 3, 4: bytes, decimal positions; else length, little-endian */
  char name[30];    /* ASCII, blank padded, not terminated */
  BYTE digits;      /* types 1, 3, 4; else 0 */
  BYTE flags;       /* TF_FLAG_VARYING, TF_FLAG_HOST */
  BYTE reserved[5]; /* zero */
} TemplateRecord;
#pragma pack(pop)

/* Wait hook: called each time the provider waits for the host. */
typedef void(WINAPI *TF_WAIT_HOOK)(void);

WORD WINAPI EHNTF_STF(HWND hWindowHandle, TF_WAIT_HOOK lpProcCallBack, DWORD *lpdwRtrConvId, BYTE bFunction,
                      char *lpachBufferAddress, WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress,
                      BYTE bConversion, char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond);
WORD WINAPI EHNTF_TARN(void);

typedef WORD(WINAPI *PFN_EHNTF_STF)(HWND, TF_WAIT_HOOK, DWORD *, BYTE, char *, WORD, WORD, const char *, BYTE, char **,
                                    WORD *, WORD *);
typedef WORD(WINAPI *PFN_EHNTF_TARN)(void);

#ifdef __cplusplus
}
#endif

#endif
