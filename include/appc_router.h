/* APPC router interface (EHNAPPC.DLL, EHNRTRW.DLL): conversations with the
   host transfer server and EBCDIC/PC translation. HOSTXFR binds the EHNAPPC
   operations by ordinal (given beside each); TARNXFR binds by name.
   Results are 16-bit, 0 = success, unless stated. */
#ifndef TARN_INCLUDE_APPC_ROUTER_H
#define TARN_INCLUDE_APPC_ROUTER_H

#include "tarn_wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* WhatReceived values. */
#define APPC_WR_COMPLETE 1 /* the bytes complete a logical record */
#define APPC_WR_PART     2 /* more of the record follows */
#define APPC_WR_SEND     6 /* send control passed to this side */

/* Router results. */
#define APPC_OK                0
#define APPC_DEALLOCATED       1 /* partner deallocated normally */
#define APPC_PARTNER_ERROR     2 /* partner sent an error report */
#define APPC_NOTHING_YET       7
#define APPC_STATE_CHECK       41 /* receive while holding send control */
#define APPC_ABENDED           70 /* partner abended or connection lost */
#define APPC_BAD_CONVERSATION  50 /* 50..59: local failures, no deallocation needed */
#define APPC_BAD_ARGUMENT      51
#define APPC_CONVERT_NO_ROUTER (-4)

/* Length of a system name field: 8 characters, blank padded, then NUL. */
#define APPC_SYSTEM_NAME_SIZE 9
/* Size of one EHNAPPC_QuerySystems entry: a NUL-terminated name. */
#define APPC_SYSTEM_ENTRY_SIZE 10

WORD WINAPI EHNAPPC_Allocate(HWND hwnd, WORD type, WORD syncLevel, WORD returnControl, const char *systemName,
                             const char *tpName, WORD reserved1, WORD reserved2, WORD reserved3,
                             DWORD *conversation);                        /* @3 */
WORD WINAPI EHNAPPC_Deallocate(HWND hwnd, DWORD conversation, WORD type); /* @6 */
WORD WINAPI EHNAPPC_Flush(HWND hwnd, DWORD conversation);                 /* @7 */
WORD WINAPI EHNAPPC_PrepareToReceive(HWND hwnd, DWORD conversation);      /* @9 */
WORD WINAPI EHNAPPC_ReceiveImmediate(HWND hwnd, DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer,
                                     BYTE *whatReceived, BYTE *requestToSend, WORD *receivedLength); /* @10 */
WORD WINAPI EHNAPPC_RequestToSend(HWND hwnd, DWORD conversation);                                    /* @12 */
WORD WINAPI EHNAPPC_SendData(HWND hwnd, DWORD conversation, WORD length, const BYTE *buffer,
                             BYTE *requestToSend);                                 /* @13 */
WORD WINAPI EHNAPPC_SendError(HWND hwnd, DWORD conversation, BYTE *requestToSend); /* @14 */
/* Convert: 0 all translated; -4 router not running; else the 1-based position
   of the first untranslatable byte (the rest is still translated). */
SHORT WINAPI EHNAPPC_ConvertDataToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length,
                                       WORD *converted); /* @15 */
SHORT WINAPI EHNAPPC_ConvertDataToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length,
                                     WORD *converted);             /* @16 */
WORD WINAPI EHNAPPC_IsRouterActive(HWND hwnd);                     /* @20 */
WORD WINAPI EHNAPPC_GetDefaultSystem(HWND hwnd, char *systemName); /* @25 */
SHORT WINAPI EHNAPPC_ConvertTextToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length,
                                     WORD *converted); /* @26 */
SHORT WINAPI EHNAPPC_ConvertTextToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length,
                                       WORD *converted); /* @27 */
WORD WINAPI EHNAPPC_ISROUTERLOADED(HWND hwnd);
/* *count: on entry the number of APPC_SYSTEM_ENTRY_SIZE entries the buffer
   holds, on return the number written. */
WORD WINAPI EHNAPPC_QuerySystems(HWND hwnd, WORD *count, char *entries);

/* EHNRTRW.DLL: 256-byte tables indexed by the source code; NULL when the
   router is not started. */
const BYTE *WINAPI EHNDT_GetEBCDICToASCIITable(HWND hwnd);
const BYTE *WINAPI EHNDT_GetASCIIToEBCDICTable(HWND hwnd);

#ifdef __cplusplus
}
#endif

#endif
