// The host's side of a conversation, as bytes for a ScriptedRouter: replies,
// status messages, field descriptions and the run-length coded record
// stream.
#ifndef TARN_HOSTXFR_TESTS_HOST_SCRIPT_H
#define TARN_HOSTXFR_TESTS_HOST_SCRIPT_H

#include <string>
#include <vector>

#include "scripted_router.h"

namespace tarn::hostxfr::testing {

Bytes Ebcdic(const std::string &ansi);
std::string Ansi(const Bytes &ebcdic);
Bytes operator+(Bytes a, const Bytes &b);

// A message: 2-byte length (header included), 0x14 0x08, the body.
Bytes Message(const Bytes &body);
// Start-up reply with the host's level in bytes 6 (low) and 7 (high); a
// host that reports its verdict on uploads at the close marks bytes 8-9.
Bytes StartUpReply(WORD level, bool verdictAtClose = false);
// Open reply: byte 4 the form (0x01, 0x41, 0x80, 0x00), byte 6 the field
// count, then whatever follows in the same message.
Bytes OpenReply(BYTE form, BYTE fieldCount, const Bytes &rest = {});
// Status message: the status, then the text length and the text in EBCDIC.
Bytes StatusMessage(WORD status, const std::string &text);

struct Field {
  BYTE type;
  unsigned length;  // as the host sends it: a variable-length field counts its prefix
  BYTE decimals = 0;
  BYTE digits = 0;
  BYTE flags = 0;
  std::string name = "F";
};
Bytes Description(const Field &field);
Bytes Descriptions(const std::vector<Field> &fields);

// Runs of the record stream.
Bytes Literal(const Bytes &bytes);  // as many runs of up to 63 as needed
Bytes Blanks(unsigned n);           // n <= 63
Bytes Repeat(unsigned n, BYTE value);
// Codes any bytes compactly: blank runs, repeats of three or more, literals.
Bytes Encode(const Bytes &bytes);

// Cuts a stream into messages carrying at most bodySize bytes each.
std::vector<Bytes> Messages(const Bytes &stream, size_t bodySize);

}  // namespace tarn::hostxfr::testing

#endif
