// Upload data messages: any records for an open REPLACE statement through
// the host's data message decoder. Byte 0 chooses the file and the host
// level (with or without null maps) and whether the header's length is
// left as given; the rest is the message body, cut to whole records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "charset.h"
#include "conversation_facts.h"
#include "demo_host.h"
#include "record_codec.h"

using namespace tarn;

namespace {

struct Target {
  const char *statement;
  const char *library;
  const char *file;
  int field;  // -1: every field; else that field alone
};

const Target kTargets[] = {
    {"REPLACE * INTO DEMO/TYPES(TYPES)", "DEMO", "TYPES", -1},
    {"REPLACE * INTO SALES/CUSTOMER(CUSTOMER)", "SALES", "CUSTOMER", -1},
    {"REPLACE * INTO SALES/ORDERS(Y2023)", "SALES", "ORDERS", -1},
    {"REPLACE SRCDTA INTO QGPL/QCLSRC(STARTUP)", "QGPL", "QCLSRC", 2},
};

std::vector<host::db::FieldDef> Fields(const Target &t) {
  host::db::Db db;
  std::string error;
  if (!db.open(fuzz::DemoDatabase(), false, &error)) return {};
  const auto file = host::db::Catalogue(db).file(t.library, t.file);
  if (!file) return {};
  if (t.field < 0) return file->fields;
  return {file->fields[static_cast<size_t>(t.field)]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 32763) return 0;
  static const std::vector<std::vector<host::db::FieldDef>> fields = [] {
    std::vector<std::vector<host::db::FieldDef>> all;
    for (const Target &t : kTargets) all.push_back(Fields(t));
    return all;
  }();
  const uint8_t choice = data[0];
  const size_t which = choice % 4;
  const bool nullMap = !(choice & 0x10);
  const bool rawLength = choice & 0x20;

  host::StatementEngine &engine = fuzz::DemoEngine();
  const host::SessionInfo info{"S1", "QUSER", uint16_t(nullMap ? conversation::kLevelNullMap : 0x1300),
                               uint16_t(conversation::kLevelNullMap)};
  std::unique_ptr<host::Session> session = engine.open_session(info);
  const std::string text = kTargets[which].statement;
  std::vector<uint8_t> ebcdic(text.size());
  charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(text.data()), ebcdic.data(), text.size());
  fuzz::BoundedReply reply;
  session->statement(ebcdic.data(), ebcdic.size(), reply);

  host::db::UploadForm form;
  form.null_map = nullMap;
  const size_t record = host::db::upload_record_length(fields[which], form);
  size_t body = size - 1;
  if (!rawLength && record > 0) body -= body % record;
  std::vector<uint8_t> message(4 + body);
  const size_t declared = rawLength && size >= 3 ? (size_t(data[1]) << 8 | data[2]) : message.size();
  message[0] = static_cast<uint8_t>(declared >> 8);
  message[1] = static_cast<uint8_t>(declared);
  message[2] = 0x14;
  message[3] = 0x08;
  std::copy(data + 1, data + 1 + body, message.begin() + 4);
  session->data(message.data(), message.size());
  session->end_conversation();  // the upload is abandoned: the member stays
  return 0;
}
