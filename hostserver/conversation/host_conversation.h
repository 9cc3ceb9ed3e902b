// The host side of one transfer conversation: ALLOCATE check, start-up
// exchange, then statements and upload data until the PC ends it.
#ifndef TARN_HOSTSERVER_CONVERSATION_HOST_CONVERSATION_H
#define TARN_HOSTSERVER_CONVERSATION_HOST_CONVERSATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "../statement_engine.h"
#include "conversation_facts.h"
#include "conversation.h"
#include "host_server.h"

namespace tarn::host {

// The transaction program this host serves (conversation::kTransactionProgram).
extern const std::vector<uint8_t> kTransferProgram;

// Start-up reply: length 10, 0x14 0x08, status 0, the host level low byte
// then high byte, then this host's mark and the extensions it offers:
// kVerdictAtClose, the verdict on an upload given at its close
// (PROTOCOL.md beside this file).
using conversation::kHostMark;
constexpr uint8_t kVerdictAtClose = conversation::kHostVerdictAtClose;
std::vector<uint8_t> startup_reply(uint16_t level);

// A text of the PC as the log shows it: control characters as '.', so that
// every event stays one line.
std::string printable(std::string s);

// The answer to an ALLOCATE on what it names: system and transaction
// program checked; full: the server serves as many conversations as it may
// (result 4). The user is judged next, by verify_sign_on (sign_on.h).
uint16_t judge_allocate(const router::AllocateFields &fields, const ServerOptions &options, bool full);

// Logs an ALLOCATE with its answer and sends the answer.
void answer_allocate(router::Conversation &conversation, const router::AllocateFields &fields, uint16_t result,
                     ConversationLog &log, unsigned number);

// Runs a conversation whose ALLOCATE judge_allocate accepted on the calling
// thread until it ends: the sign-on and ALLOCATED, the start-up, then
// statements and data.
void serve_conversation(router::Conversation &conversation, const router::AllocateFields &fields,
                        StatementEngine &engine, const ServerOptions &options, ConversationLog &log, unsigned number,
                        ReplyMeter &meter);

}  // namespace tarn::host

#endif
