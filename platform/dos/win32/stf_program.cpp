// STF.EXE, the Transfer Function resident program: AL function, AH
// conversion, ES:DI the system text (0:0 for none), DS:BX the request
// buffer of DX bytes, CX the request length; back come AX the return code,
// BX the offset of the returned data in the buffer, CX its length and DX the
// secondary code. The calls go to HOSTXFR's engine, which reaches the host
// over the router transport through the systems of EHNAPPC.INI. As a DOS
// program it speaks the OEM set: statements come in OEM, field names and
// host messages go back in OEM.
//
// STF.EXE keeps one request, as it is told of no conversation: its
// identifier is taken at the first open and given up when the request ends.
#include <windows.h>

#include <cstring>
#include <mutex>

#include "appc_router.h"
#include "charset.h"
#include "host_transfer.h"
#include "resident.h"
#include "router.h"
#include "system_ini.h"

namespace tarn::dos {
namespace {

using router::Conversation;

// How long a receive waits for the first bytes before answering 7.
constexpr int kReceiveWaitMs = 5;

SHORT Translate(size_t (*translate)(const uint8_t *, uint8_t *, size_t), const BYTE *source, BYTE *target, WORD length,
                WORD *converted) {
  if (!router::current_system_table().running()) return APPC_CONVERT_NO_ROUTER;
  if (converted) *converted = length;
  const size_t position = length ? translate(source, target, length) : 0;
  return static_cast<SHORT>(position > 32767 ? 32767 : position);
}

class StfRouter : public hostxfr::Router {
 public:
  WORD Allocate(HWND, WORD, WORD, WORD, const char *systemName, const char *tpName, WORD, WORD, WORD,
                DWORD *conversation) override {
    uint32_t id = 0;
    const WORD rc = table_.allocate(router::current_system_table(), systemName, tpName, &id);
    if (rc == APPC_OK) *conversation = id;
    return rc;
  }
  WORD Deallocate(HWND, DWORD conversation, WORD type) override {
    return table_.deallocate(conversation, static_cast<uint8_t>(type > 255 ? 255 : type));
  }
  WORD Flush(HWND, DWORD id) override {
    return On(id, [](Conversation &c) { return c.flush(); });
  }
  WORD PrepareToReceive(HWND, DWORD id) override {
    return On(id, [](Conversation &c) { return c.prepare_to_receive(); });
  }
  WORD ReceiveImmediate(HWND, DWORD id, WORD fill, WORD maxLength, BYTE *buffer, BYTE *whatReceived,
                        BYTE *requestToSend, WORD *receivedLength) override {
    return On(id, [&](Conversation &c) -> WORD {
      if (fill != 1) return APPC_BAD_ARGUMENT;
      size_t length = 0;
      const WORD rc = c.receive(buffer, maxLength, whatReceived, &length, requestToSend, kReceiveWaitMs);
      *receivedLength = static_cast<WORD>(length);
      return rc;
    });
  }
  WORD RequestToSend(HWND, DWORD id) override {
    return On(id, [](Conversation &c) { return c.request_to_send(); });
  }
  WORD SendData(HWND, DWORD id, WORD length, const BYTE *buffer, BYTE *requestToSend) override {
    return On(id, [&](Conversation &c) { return c.send_data(buffer, length, requestToSend); });
  }
  WORD SendError(HWND, DWORD id, BYTE *requestToSend) override {
    return On(id, [&](Conversation &c) { return c.send_error(requestToSend); });
  }
  SHORT ConvertDataToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return Translate(charset::oem_to_ebcdic, source, target, length, converted);
  }
  SHORT ConvertDataToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return Translate(charset::ebcdic_to_oem, source, target, length, converted);
  }
  SHORT ConvertTextToPc(HWND h, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return ConvertDataToPc(h, source, target, length, converted);
  }
  SHORT ConvertTextToHost(HWND h, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return ConvertDataToHost(h, source, target, length, converted);
  }
  WORD IsRouterActive(HWND) override { return router::current_system_table().running() ? 1 : 0; }
  WORD GetDefaultSystem(HWND, char *systemName) override {
    const std::string name = router::current_system_table().default_name();
    if (name.empty()) return router::kRouterNotRunning;
    std::memset(systemName, ' ', APPC_SYSTEM_NAME_SIZE - 1);
    std::memcpy(systemName, name.data(), name.size());
    systemName[APPC_SYSTEM_NAME_SIZE - 1] = '\0';
    return APPC_OK;
  }

 private:
  template <typename F>
  WORD On(DWORD id, F f) {
    Conversation *c = table_.find(id);
    return c ? f(*c) : APPC_BAD_CONVERSATION;
  }

  router::ConversationTable table_;
};

// Every address STF.EXE hands the engine is in the machine's memory.
class StfPlatform : public hostxfr::Platform {
 public:
  bool CanRead(const void *address, size_t) override { return address != nullptr; }
  bool CanWrite(void *address, size_t) override { return address != nullptr; }
  bool CanCall(TF_WAIT_HOOK hook) override { return hook != nullptr; }
  void Trace(const char *) override {}
};

struct Stf {
  StfRouter router;
  StfPlatform platform;
  hostxfr::HostTransfer transfer{router, platform};
  DWORD conversation = 0;
};

}  // namespace

void ServeStf(Machine &machine, DPMI_REALMODE_CALL &call) {
  static Stf stf;
  const BYTE function = Low8(call.eax), conversion = High8(call.eax);
  const WORD bufferLength = Low16(call.edx), requestLength = Low16(call.ecx);
  const char *system = nullptr;
  if (call.es || Low16(call.edi)) system = reinterpret_cast<const char *>(machine.real(call.es, Low16(call.edi), 17));
  char *buffer = reinterpret_cast<char *>(machine.real(call.ds, Low16(call.ebx), bufferLength ? bufferLength : 1));
  char *returned = buffer;
  WORD returnedLength = 0, second = 0;
  const WORD rc = stf.transfer.Call(nullptr, nullptr, &stf.conversation, function, buffer, bufferLength, requestLength,
                                    system, conversion, &returned, &returnedLength, &second);
  if (function == TF_END_ALL || function == TF_END_CONVERSATION || rc == TF_RC_HOST_ENDED ||
      rc == TF_RC_UNKNOWN_REQUEST)
    stf.conversation = 0;
  SetLow16(call.eax, rc);
  SetLow16(call.ebx, static_cast<WORD>(Low16(call.ebx) + (returned && buffer ? returned - buffer : 0)));
  SetLow16(call.ecx, returnedLength);
  SetLow16(call.edx, second);
}

}  // namespace tarn::dos
