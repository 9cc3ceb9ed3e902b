// HOSTXFR's side of a statement: the open reply, the field descriptions,
// the run-length coded record stream and status reports, played by the
// scripted router from any bytes.
//
// Byte 0: bits 0-1 the statement (SELECT, EXTRACT, REPLACE, OPTIONS); bit 2
// an old host level; bit 3 raw messages (headers as given, lengths may lie);
// bit 4 a message that arrives in two parts. Byte 1: the open reply's form
// byte (status high byte). Byte 2: its field count. Byte 3: the conversion
// code of the record calls. Byte 4: the body size of the messages the rest is
// cut into (0: one message). The rest: descriptions and records, or in raw
// mode messages each preceded by one length byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "test_client.h"

using namespace tarn::hostxfr::testing;

namespace {

const char *const kStatements[] = {"SELECT * FROM LIB/FILE", "EXTRACT TABLES FROM LIB",
                                   "REPLACE * INTO LIB/FILE CRTFILE(NO)", "OPTIONS TIME(*HMS)"};

std::vector<Bytes> RawMessages(const uint8_t *data, size_t size) {
  std::vector<Bytes> out;
  size_t at = 0;
  while (at < size) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    out.emplace_back(data + at, data + at + take);
    at += take;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  const uint8_t mode = data[0];
  const uint8_t form = data[1], fields = data[2], conversion = data[3], body = data[4];
  const uint8_t *rest = data + 5;
  const size_t restSize = size - 5;

  Client client;
  client.ScriptConnect(mode & 0x04 ? kOldLevel : kLevel);
  std::vector<Bytes> messages;
  if (mode & 0x08) {
    messages = RawMessages(rest, restSize);
  } else {
    messages = Messages(Bytes(rest, rest + restSize), body ? body : 32000);
    const Bytes head{form, 0x00, fields};
    if (messages.empty())
      messages.push_back(Message(head));
    else
      messages[0] = Message(head + Bytes(messages[0].begin() + 4, messages[0].end()));
  }
  for (size_t i = 0; i < messages.size(); ++i) {
    const Bytes &m = messages[i];
    if ((mode & 0x10) && i == 0 && m.size() > 1) {
      client.router.PushMessage(Bytes(m.begin(), m.begin() + m.size() / 2), APPC_WR_PART);
      client.router.PushMessage(Bytes(m.begin() + m.size() / 2, m.end()));
    } else {
      client.router.PushMessage(m);
    }
  }
  client.router.PushSend();

  const std::string statement = kStatements[mode & 3];
  if (client.Open(statement) == 0) {
    for (int i = 0; i < 300 && client.Call(TF_GET_TEMPLATE) == 0; ++i) {
    }
    if ((mode & 3) == 2) {
      const Bytes record(64, 0xF1);
      for (int i = 0; i < 4; ++i) client.Send(record, conversion);
    } else {
      for (int i = 0; i < 5000; ++i) {
        const WORD rc = client.Call(TF_GET_RECORDS, 0, conversion);
        if (rc != 0 && rc != TF_RC_UNTRANSLATABLE_IN) break;
      }
    }
  }
  client.Call(TF_END_CONVERSATION);
  return 0;
}
