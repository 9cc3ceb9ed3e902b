// The host's replies as the PC reads them: open reply header, field
// descriptions and the run-length coded record stream, written as one byte
// stream split into logical records of at most kMaxMessage bytes, each with
// its 4-byte header.
#ifndef TARN_HOSTSERVER_DATABASE_REPLY_STREAM_H
#define TARN_HOSTSERVER_DATABASE_REPLY_STREAM_H

#include <cstdint>
#include <vector>

#include "../statement_engine.h"
#include "datetime_forms.h"
#include "host_types.h"

namespace tarn::host::db {

// Open reply status bytes (byte 4 of the first message).
constexpr uint8_t kSelectAccepted = conversation::kOpenedData;
constexpr uint8_t kExtractAccepted = conversation::kOpenedCatalog;
constexpr uint8_t kReplaceAccepted = conversation::kOpenedUpload;

class ReplyWriter {
 public:
  explicit ReplyWriter(ReplyChannel &channel);
  // Appends bytes to the stream; false once the PC has interrupted.
  bool put(const uint8_t *bytes, size_t n);
  bool put(const std::vector<uint8_t> &bytes) { return put(bytes.data(), bytes.size()); }
  // Sends what is held (also an empty first message). False when interrupted.
  bool finish();
  bool interrupted() const { return interrupted_; }

 private:
  bool flush();
  ReplyChannel &channel_;
  std::vector<uint8_t> buffer_;
  bool interrupted_ = false;
  bool sent_ = false;
};

// Bytes one field takes in a host record (a varying field with its 2-byte
// length in front).
int wire_length(const FieldDef &f, const DateTimeForms &forms);
// Bytes of one host record of these fields, with the null map when asked.
size_t record_length(const std::vector<FieldDef> &fields, const DateTimeForms &forms, bool null_map);
// One FieldDescription.
void append_description(const FieldDef &f, const DateTimeForms &forms, std::vector<uint8_t> *out);
// Open reply: status byte, 0, field count, then the descriptions.
std::vector<uint8_t> open_reply(uint8_t status, const std::vector<FieldDef> &fields, const DateTimeForms &forms);
// Run-length codes one record (runs of at most 63: literal, blank, repeat).
void append_runs(const uint8_t *record, size_t n, std::vector<uint8_t> *out);
// The same into out, which has room for max_runs_length(n) bytes; returns
// the length of the runs. No record codes to more than its bytes and one
// count byte per 63 of them.
size_t code_runs(const uint8_t *record, size_t n, uint8_t *out);
constexpr size_t max_runs_length(size_t n) { return n + n / 63 + 1; }

}  // namespace tarn::host::db

#endif
