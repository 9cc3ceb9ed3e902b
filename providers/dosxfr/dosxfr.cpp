// DOSXFR.DLL: the Transfer Function handed to the DOS resident program
// STF.EXE. Every call is copied into DOS memory, passed to the program's
// software interrupt through the DPMI host (service 0300h) and copied back;
// texts cross between the ANSI and OEM sets on the way. The library keeps
// one DOS request buffer, and so one conversation identifier (1), for all
// its callers.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "dos_machine.h"
#include "transfer_function.h"

namespace {

constexpr WORD kSystemBufferSize = 17;
const char kTraceCaption[] = "PC Support/400 Transfer Function DOS API Trace";

BYTE StfInterrupt;
bool StfPresent;
bool TraceSTF;

using tarn::dos::DosBlock;

DosBlock RequestBuffer;

char *Bytes(const DosBlock &block, DWORD length) {
  return reinterpret_cast<char *>(tarn::dos::DosBlockBytes(block, length));
}

void FindStf() {
  // A data selector to look at each handler through.
  const WORD selector = AllocSelector(0);
  if (!selector) return;
  for (BYTE interrupt = 0x60; interrupt <= 0x69; ++interrupt) {
    WORD segment = 0, offset = 0;
    if (DpmiGetRealModeVector(interrupt, &segment, &offset) != 0) continue;
    if (segment == 0 && offset == 0) continue;
    SetSelectorBase(selector, static_cast<DWORD>(segment) * 16);
    if (SetSelectorLimit(selector, 0xFFFF) != 0) break;
    const BYTE *signature = DosSelectorPointer(selector, offset + 15u, 3);
    if (signature && std::memcmp(signature, "STF", 3) == 0) {
      StfInterrupt = interrupt;
      StfPresent = true;
      break;
    }
  }
  if (FreeSelector(selector) != 0) StfPresent = false;
}

void ReadTraceSwitch() {
  char value[16] = "";
  GetPrivateProfileStringA("FTS", "TraceSTF", "No", value, sizeof value, "TARN.INI");
  TraceSTF = _strnicmp(value, "yes", 3) == 0;
}

// The trace box; Cancel ends the trace until the library is unloaded.
void Trace(HWND owner, const char *when, const DPMI_REALMODE_CALL &r, const char *system, const char *buffer) {
  if (!TraceSTF) return;
  char text[TF_REQUEST_BUFFER_SIZE + 512];
  std::snprintf(text, sizeof text,
                "%s software interrupt %02X\nAL\t= %02X\nAH\t= %02X\nDI\t= %04X\nES\t= %04X\nBX\t= %04X\nDS\t= %04X\n"
                "CX\t= %04X\nDX\t= %04X\nSystem\t= \"%s\"\nBuffer\t= \"%.*s\"",
                when, StfInterrupt, static_cast<unsigned>(r.eax & 0xFF), static_cast<unsigned>((r.eax >> 8) & 0xFF),
                static_cast<unsigned>(r.edi & 0xFFFF), r.es, static_cast<unsigned>(r.ebx & 0xFFFF), r.ds,
                static_cast<unsigned>(r.ecx & 0xFFFF), static_cast<unsigned>(r.edx & 0xFFFF), system ? system : "",
                static_cast<int>(strnlen(buffer, TF_REQUEST_BUFFER_SIZE)), buffer);
  if (MessageBoxA(owner, text, kTraceCaption, MB_ICONEXCLAMATION | MB_OKCANCEL) == IDCANCEL) TraceSTF = false;
}

// Length of a text of at most `limit` characters, or limit + 1 when longer.
size_t BoundedLength(const char *text, size_t limit) { return strnlen(text, limit + 1); }

// The caller's buffer holds `length` bytes it lets this library change.
bool Writable(char *buffer, size_t length) { return buffer && !IsBadWritePtr(buffer, length); }

// What STF.EXE returns beside a nonzero code is a host message text, which
// comes in the OEM set, except with 768: then it is the record, still
// returned, which stays as the record of a 0 would.
bool ReturnsMessageText(WORD code) { return code != TF_RC_OK && code != TF_RC_UNTRANSLATABLE_IN; }

WORD Call(HWND window, DWORD *conversationId, BYTE function, char *buffer, WORD bufferLength, WORD requestLength,
          const char *system, BYTE conversion, char **returnAddress, WORD *returnLength, WORD *returnSecond,
          DosBlock &systemBuffer) {
  if (!StfPresent) return TF_RC_STF_NOT_LOADED;
  if (!returnAddress) return TF_RC_BAD_RETURN_ADDRESS;
  if (!returnLength) return TF_RC_BAD_RETURN_LENGTH;
  if (!returnSecond) return TF_RC_BAD_RETURN_SECOND;

  DPMI_REALMODE_CALL r = {};
  if (system) {
    const size_t length = BoundedLength(system, kSystemBufferSize - 1);
    if (length >= kSystemBufferSize) return TF_RC_SYSTEM_TOO_LONG;
    systemBuffer = tarn::dos::AllocateDosBlock(kSystemBufferSize);
    if (!systemBuffer.Held()) return TF_RC_NO_MEMORY;
    std::memcpy(Bytes(systemBuffer, kSystemBufferSize), system, length + 1);
    r.es = systemBuffer.Segment;
  }
  if (function == TF_OPEN_TRANSFER) {
    if (!RequestBuffer.Held()) {
      RequestBuffer = tarn::dos::AllocateDosBlock(TF_REQUEST_BUFFER_SIZE);
      if (!RequestBuffer.Held()) return TF_RC_NO_MEMORY;
      if (conversationId) *conversationId = 1;
    }
    // The statement goes to the DOS program in the OEM set, converted in
    // place, as far as the caller's lengths and buffer allow.
    const WORD statement = requestLength < bufferLength ? requestLength : bufferLength;
    if (Writable(buffer, statement)) CharToOemBuffA(buffer, buffer, statement);
  }
  if (!buffer) return TF_RC_NULL_BUFFER;
  // The whole buffer goes to the DOS program and comes back over it.
  if (bufferLength != TF_REQUEST_BUFFER_SIZE || !Writable(buffer, TF_REQUEST_BUFFER_SIZE)) return TF_RC_BAD_BUFFER;
  if (!RequestBuffer.Held()) return TF_RC_NO_STATEMENT;

  char *dosBuffer = Bytes(RequestBuffer, TF_REQUEST_BUFFER_SIZE);
  std::memcpy(dosBuffer, buffer, TF_REQUEST_BUFFER_SIZE);
  r.eax = static_cast<DWORD>(conversion) << 8 | function;
  r.ds = RequestBuffer.Segment;
  r.ecx = requestLength;
  r.edx = bufferLength;
  Trace(window, "Invoking", r, system, dosBuffer);
  const WORD dpmiError = DpmiSimulateRealModeInterrupt(StfInterrupt, 0, 0, &r);
  Trace(window, "Returned from", r, system, dosBuffer);
  std::memcpy(buffer, dosBuffer, TF_REQUEST_BUFFER_SIZE);

  if (function == TF_GET_TEMPLATE) OemToCharBuffA(buffer + 3, buffer + 3, 30);
  if (function == TF_END_ALL || function == TF_END_CONVERSATION) {
    tarn::dos::FreeDosBlock(RequestBuffer);
    if (conversationId) *conversationId = 0;
  }
  if (dpmiError) return dpmiError;

  const WORD code = LOWORD(r.eax), offset = LOWORD(r.ebx), length = LOWORD(r.ecx);
  const WORD inBuffer = offset < TF_REQUEST_BUFFER_SIZE ? offset : TF_REQUEST_BUFFER_SIZE;
  *returnAddress = buffer + inBuffer;
  *returnLength = length;
  *returnSecond = LOWORD(r.edx);
  if (ReturnsMessageText(code) && length != 0) {
    const WORD room = TF_REQUEST_BUFFER_SIZE - inBuffer;
    OemToCharBuffA(*returnAddress, *returnAddress, length < room ? length : room);
  }
  return code;
}

}  // namespace

extern "C" {

WORD WINAPI WEP(int) { return 1; }

WORD WINAPI EHNTF_STF(HWND hWindowHandle, TF_WAIT_HOOK, DWORD *lpdwRtrConvId, BYTE bFunction, char *lpachBufferAddress,
                      WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress, BYTE bConversion,
                      char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond) {
  DosBlock systemBuffer = {};  // for this call only
  const WORD code =
      Call(hWindowHandle, lpdwRtrConvId, bFunction, lpachBufferAddress, nBufferLength, nRequestLength,
           lpachSystemAddress, bConversion, lplpachReturnAddress, lpnReturnLength, lpnReturnCodeSecond, systemBuffer);
  tarn::dos::FreeDosBlock(systemBuffer);
  return code;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    FindStf();
    ReadTraceSwitch();
  } else if (reason == DLL_PROCESS_DETACH) {
    tarn::dos::FreeDosBlock(RequestBuffer);
  }
  return TRUE;
}

}  // extern "C"
