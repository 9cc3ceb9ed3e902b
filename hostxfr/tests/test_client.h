// A Transfer Function caller for native tests: the engine over a scripted
// router and a platform whose bad pointers, failing allocations and trace
// are set by the test.
#ifndef TARN_HOSTXFR_TESTS_TEST_CLIENT_H
#define TARN_HOSTXFR_TESTS_TEST_CLIENT_H

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host_script.h"
#include "host_transfer.h"

namespace tarn::hostxfr::testing {

class TestPlatform : public Platform {
 public:
  std::set<const void *> bad;       // neither readable nor writable
  std::set<const void *> readOnly;  // readable only
  std::set<TF_WAIT_HOOK> uncallable;
  std::vector<std::string> traces;
  long allocationsLeft = -1;  // allocations that succeed; -1: all

  bool CanRead(const void *p, size_t) override { return p && !bad.count(p); }
  bool CanWrite(void *p, size_t) override { return p && !bad.count(p) && !readOnly.count(p); }
  bool CanCall(TF_WAIT_HOOK hook) override { return !uncallable.count(hook); }
  void Trace(const char *text) override { traces.emplace_back(text); }
  void *Allocate(size_t size) override {
    if (allocationsLeft == 0) return nullptr;
    if (allocationsLeft > 0) --allocationsLeft;
    return Platform::Allocate(size);
  }
  bool Traced(const std::string &text) const {
    for (const auto &t : traces)
      if (t == text) return true;
    return false;
  }
};

// The wait hook is a bare function: what it does is set here.
inline int g_hookCalls = 0;
inline std::function<void()> g_hookAction;
inline void WINAPI CountingHook() {
  ++g_hookCalls;
  if (g_hookAction) {
    auto action = g_hookAction;
    g_hookAction = nullptr;  // once
    action();
  }
}

constexpr WORD kLevel = conversation::kLevelNullMap;
constexpr WORD kOldLevel = 0x1410;

class Client {
 public:
  ScriptedRouter router;
  TestPlatform platform;
  HostTransfer tf{router, platform};

  alignas(4) char buffer[TF_REQUEST_BUFFER_SIZE] = {};
  char *returnAddress = nullptr;
  WORD returnLength = 0xFFFF;
  WORD returnSecond = 0xFFFF;
  DWORD id = 0;
  HWND window = reinterpret_cast<HWND>(0x1234);
  TF_WAIT_HOOK hook = CountingHook;
  const char *system = "SYSTEM(S1      )";

  Client() {
    g_hookCalls = 0;
    g_hookAction = nullptr;
  }

  WORD Call(BYTE function, WORD requestLength = 0, BYTE conversion = 0) {
    return tf.Call(window, hook, &id, function, buffer, sizeof buffer, requestLength, system, conversion,
                   &returnAddress, &returnLength, &returnSecond);
  }
  WORD Open(const std::string &statement) {
    std::memcpy(buffer, statement.data(), statement.size());
    return Call(TF_OPEN_TRANSFER, WORD(statement.size()));
  }
  WORD Send(const Bytes &record, BYTE conversion = 0) {
    std::memcpy(buffer, record.data(), record.size());
    return Call(TF_SEND_RECORDS, WORD(record.size()), conversion);
  }
  // The bytes returned by the last call.
  Bytes Returned() const {
    return Bytes(reinterpret_cast<const BYTE *>(buffer), reinterpret_cast<const BYTE *>(buffer) + returnLength);
  }
  std::string Text() const { return std::string(buffer, returnLength); }

  // Host side of a new conversation up to the reply of its first statement:
  // the start-up reply, send control at the end of it, then the messages.
  void ScriptConnect(WORD level = kLevel, bool verdictAtClose = false) {
    router.PushMessage(StartUpReply(level, verdictAtClose));
    router.PushSend();
  }
  void ScriptReply(const std::vector<Bytes> &messages, bool passSend = true) {
    for (const Bytes &m : messages) router.PushMessage(m);
    if (passSend) router.PushSend();
  }
  // Opens a SELECT of these fields whose reply carries the descriptions and
  // the record stream, cut into messages of bodySize bytes. On a level
  // 0x1414 host each record of the stream ends with its null map.
  WORD OpenSelect(const std::vector<Field> &fields, const Bytes &stream, WORD level = kLevel, size_t bodySize = 32000,
                  const std::string &statement = "SELECT * FROM LIB/FILE") {
    ScriptConnect(level);
    // The first message holds at least the reply's status and field count.
    std::vector<Bytes> messages = Messages(Descriptions(fields) + stream, bodySize);
    const Bytes head{0x01, 0x00, BYTE(fields.size())};
    if (messages.empty())
      messages.push_back(Message(head));
    else
      messages[0] = Message(head + Bytes(messages[0].begin() + 4, messages[0].end()));
    ScriptReply(messages);
    return Open(statement);
  }
};

}  // namespace tarn::hostxfr::testing

#endif
