// Facts of the conversation between a Transfer Function provider and the
// host transfer server that both ends (HOSTXFR, tarnhost) and their test
// clients share: the transaction program, the start-up exchange, the open
// reply codes, the level from which the host takes null maps and which host
// types carry characters.
#ifndef TARN_INCLUDE_CONVERSATION_FACTS_H
#define TARN_INCLUDE_CONVERSATION_FACTS_H

#include <cstddef>
#include <cstdint>

#include "transfer_function.h"

namespace tarn::conversation {

// Name of the host transfer server's transaction program, in EBCDIC.
inline constexpr char kTransactionProgram[] = "\x30\xF0\xF1\xF6";
inline constexpr size_t kTransactionProgramLength = sizeof kTransactionProgram - 1;

// Start-up message and reply: length 10, 0x14 0x08, two bytes of their own
// (0xFF 0x03 from the PC), the sender's level (little-endian), two more.
inline constexpr size_t kStartUpLength = 10;
inline constexpr uint8_t kStartUpId[2] = {0x14, 0x08};
inline constexpr size_t kStartUpLevelOffset = 6;

// Level from which the host takes OPTIONS, null maps and the 0x80 codes.
// Levels are 16-bit values the PC compares as signed numbers.
inline constexpr int16_t kLevelNullMap = 0x1414;

// A host that reports its verdict on an upload at the close marks its
// start-up reply: byte 8 kHostMark, byte 9 with kHostVerdictAtClose set.
inline constexpr size_t kHostMarkOffset = 8;
inline constexpr uint8_t kHostMark = 0xE3;
inline constexpr uint8_t kHostVerdictAtClose = 0x01;

// The PC's start-up message: its level 0x1414, 0x00 0x10.
inline constexpr uint8_t kPcStartUpMessage[kStartUpLength] = {0x00, 0x0A, 0x14, 0x08, 0xFF,
                                                              0x03, 0x14, 0x14, 0x00, 0x10};

// Open reply status bytes (byte 4 of the first message).
inline constexpr uint8_t kOpenedData = 0x01;     // SELECT, EXTRACT and unrecognised statements
inline constexpr uint8_t kOpenedCatalog = 0x41;  // EXTRACT
inline constexpr uint8_t kOpenedUpload = 0x80;   // REPLACE
inline constexpr uint8_t kOpenedOptions = 0x00;  // OPTIONS

// Host data types whose data are characters: character, date, time, timestamp.
inline constexpr bool IsCharacterType(uint8_t type) {
  return type == TF_HOST_CHARACTER || type == TF_HOST_DATE || type == TF_HOST_TIME || type == TF_HOST_TIMESTAMP;
}

}  // namespace tarn::conversation

#endif
