/* APPC verbs API (KVAPPC.DLL): one function per APPC verb and the service
   functions, on top of the emulator's DOS-resident APPC router. Ordinals are
   given beside each export; names may be looked up in any case. Results are
   16-bit; primary and secondary point to the caller's return code variables. */
#ifndef TARN_INCLUDE_APPC_VERBS_H
#define TARN_INCLUDE_APPC_VERBS_H

#include "tarn_wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Function results. */
#define FAPPC_OK              0
#define FAPPC_PRIMARY_NOT_OK  100 /* see the primary and secondary codes */
#define FAPPC_NO_ROUTER       101
#define FAPPC_NO_MEMORY       111 /* memory areas or allocation memory hook */
#define FAPPC_DPMI_ERROR      112
#define FAPPC_BAD_TABLE_TYPE  113
#define FAPPC_LENGTH_TOO_LONG 114 /* a length above FAPPC_MAX_DATA */

/* Secondary codes of the checks answered without calling the router
   (primary code 1, result FAPPC_PRIMARY_NOT_OK). */
#define FAPPC_SEC_NO_CONVERSATION 2
#define FAPPC_SEC_NO_DATA         6
#define FAPPC_SEC_BAD_TP_NAME     16
#define FAPPC_SEC_BAD_ARGUMENT_2  17
#define FAPPC_SEC_BAD_ARGUMENT_3  18

#define FAPPC_MAX_DATA     8192
#define FAPPC_MAX_TP_NAME  64
#define FAPPC_VERSION_SIZE 23

/* FAPPCGETXLAT table types (low byte). */
#define FAPPC_XLAT_ASCII_TO_EBCDIC 8
#define FAPPC_XLAT_EBCDIC_TO_ASCII 9

WORD WINAPI FAPPCVER(BYTE *version); /* @2 */
WORD WINAPI FAPPCALLOCATE(WORD bufferSize, WORD argument2, WORD argument3, const char *partnerSystem,
                          const char *tpName, WORD initLength, const BYTE *initData, DWORD *conversation, WORD *primary,
                          DWORD *secondary);                                                        /* @3 */
WORD WINAPI FAPPCCONFIRM(DWORD conversation, BYTE *requestToSend, WORD *primary, DWORD *secondary); /* @4 */
WORD WINAPI FAPPCCONFIRMED(DWORD conversation, WORD *primary, DWORD *secondary);                    /* @5 */
WORD WINAPI FAPPCDEALLOC(DWORD conversation, WORD type, WORD *primary, DWORD *secondary);           /* @6 */
WORD WINAPI FAPPCFLUSH(DWORD conversation, WORD *primary, DWORD *secondary);                        /* @7 */
WORD WINAPI FAPPCGETATTR(DWORD conversation, BYTE *value, char *firstName, char *secondName, char *text, WORD *primary,
                         DWORD *secondary);                                  /* @8 */
WORD WINAPI FAPPCPPRCV(DWORD conversation, WORD *primary, DWORD *secondary); /* @9 */
WORD WINAPI FAPPCRCVIMMD(DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, WORD *receivedLength,
                         BYTE *requestToSend, BYTE *whatReceived, WORD *primary, DWORD *secondary); /* @10 */
WORD WINAPI FAPPCRCVWAIT(DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, WORD *receivedLength,
                         BYTE *requestToSend, BYTE *whatReceived, WORD *primary, DWORD *secondary); /* @11 */
WORD WINAPI FAPPCRTS(DWORD conversation, WORD *primary, DWORD *secondary);                          /* @12 */
WORD WINAPI FAPPCSENDDATA(DWORD conversation, WORD length, const BYTE *data, BYTE *requestToSend, WORD *primary,
                          DWORD *secondary);                                                        /* @13 */
WORD WINAPI FAPPCSENDERR(DWORD conversation, BYTE *requestToSend, WORD *primary, DWORD *secondary); /* @14 */
WORD WINAPI FAPPCGETXLAT(WORD tableType, BYTE *table256);                                           /* @15 */
WORD WINAPI FAPPCSYSLIST(BYTE *systems256);                                                         /* @16 */
/* length: out, 0 to 10; userId: at least 11 bytes; system: EBCDIC name or NULL. */
WORD WINAPI FAPPCUSERID(BYTE *length, char *userId, const BYTE *system); /* @23 */

#ifdef __cplusplus
}
#endif

#endif
