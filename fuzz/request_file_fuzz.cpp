// Request files: any text through the reader of .tto and .tfr files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "request_text.h"
#include "transfer_request.h"

using namespace tarn::program;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxRequestFileSize) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  // The caller turns zero bytes into blanks before parsing.
  for (char &c : text)
    if (c == '\0') c = ' ';
  TransferRequest request;
  TransferOptions options;
  ParseRequestText(text, request, options, size % 2 ? ',' : '\0');
  // What was read must write back out.
  FormatRequestLines(request, options, true);
  return 0;
}
