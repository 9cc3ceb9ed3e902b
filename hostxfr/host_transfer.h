// HOSTXFR's Transfer Function engine: EHNTF_STF carried over one APPC
// conversation per request with the host transfer server. Platform-free: it
// talks to the router and the system only through Router and Platform, so
// the Windows DLL and native tests drive the same code.
#ifndef TARN_HOSTXFR_HOST_TRANSFER_H
#define TARN_HOSTXFR_HOST_TRANSFER_H

#include <cstddef>

#include "host_request.h"
#include "platform.h"
#include "router_operations.h"

namespace tarn::hostxfr {

// Kind of a statement, told by its first keyword (case ignored, leading
// blanks skipped); texts of 8 characters or fewer are never recognised.
StatementKind DetermineStatementKind(const char *text, WORD length);

class HostTransfer {
 public:
  HostTransfer(Router &router, Platform &platform);
  ~HostTransfer();
  HostTransfer(const HostTransfer &) = delete;
  HostTransfer &operator=(const HostTransfer &) = delete;

  // EHNTF_STF.
  WORD Call(HWND hWindowHandle, TF_WAIT_HOOK lpProcCallBack, DWORD *lpdwRtrConvId, BYTE bFunction,
            char *lpachBufferAddress, WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress,
            BYTE bConversion, char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond);

  // Releases every request without a word to the router (library unload).
  void ReleaseAll();
  size_t RequestCount() const;

 private:
  // Request table.
  HostRequest *Create(HWND window);
  HostRequest *Find(HWND window, DWORD conversation) const;
  void Remove(HostRequest *request);
  void Release(HostRequest *request);
  WORD EndAll(HWND window, const CallParameters &call);

  // Host conversation.
  void CallHook(HostRequest &r);
  void Trace(const char *text);
  void TraceCode(const char *format, unsigned code);
  WORD Receive(HostRequest &r, BYTE *into, WORD maxLength);
  bool ReceiveWhole(HostRequest &r, WORD &code, unsigned &total, bool hookFirst);
  void TakeSendControl(HostRequest &r);
  bool ResolveSystemName(HostRequest &r);
  bool Connect(HostRequest &r);
  // The conversation steps; their trace texts name them with a leading
  // underscore ("_Allocate:: Entry").
  bool Allocate(HostRequest &r);
  bool SendStartUp(HostRequest &r);
  WORD PrepareToReceive(HostRequest &r);
  bool SendTransferRequest(HostRequest &r);
  bool GetNextDataBuffer(HostRequest &r);
  bool ReadErrorReport(HostRequest &r);
  bool SendDataBuffer(HostRequest &r);
  void StatusReport(HostRequest &r);
  void CloseRequest(HostRequest &r);
  void EndRequest(HostRequest &r);
  bool Deallocate(HostRequest &r);

  // Statements, templates and records.
  void Open(HostRequest &r);
  void AcceptStatement(HostRequest &r);
  void AcceptReplace(HostRequest &r);
  void NextTemplate(HostRequest &r);
  bool ReadDescription(HostRequest &r);
  bool AddField(HostRequest &r, const BYTE *description);
  bool ConsumeDescriptions(HostRequest &r);
  void FreeFields(HostRequest &r);
  void EndStatement(HostRequest &r, WORD code);
  bool ReadByte(HostRequest &r, BYTE &value);
  bool FillWork(HostRequest &r, uint32_t target);
  bool DecodeRecord(HostRequest &r);
  void RetrieveRecords(HostRequest &r);
  WORD ConvertToPc(HostRequest &r, BYTE *record, const BYTE *hostRecord);
  void SendRecords(HostRequest &r);
  WORD ConvertToHost(HostRequest &r, BYTE *record);

  Router &router_;
  Platform &platform_;
  HostRequest *table_ = nullptr;
};

}  // namespace tarn::hostxfr

#endif
