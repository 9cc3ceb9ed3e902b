// Host statements end to end: any text, as the PC sends it in EBCDIC,
// through the lexer, parser, translator and SQLite against a small
// demonstration database, with the reply stream and status reports.
#include <cstddef>
#include <cstdint>
#include <string>

#include "charset.h"
#include "conversation_facts.h"
#include "demo_host.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 32763) return 0;
  host::StatementEngine &engine = fuzz::DemoEngine();
  const host::SessionInfo info{"S1", "QUSER", uint16_t(conversation::kLevelNullMap),
                               uint16_t(conversation::kLevelNullMap)};
  std::unique_ptr<host::Session> session = engine.open_session(info);
  std::vector<uint8_t> ebcdic(size);
  charset::ansi_to_ebcdic(data, ebcdic.data(), size);
  fuzz::BoundedReply reply;
  session->statement(ebcdic.data(), ebcdic.size(), reply);
  // Nothing is committed: an open upload is abandoned.
  session->end_conversation();
  return 0;
}
