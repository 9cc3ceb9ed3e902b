// PC file description files: any text through the description parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake_program.h"
#include "fdf_reader.h"
#include "field_table.h"

using namespace tarn::program;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size >= static_cast<size_t>(kFdfSizeLimit)) return 0;
  static const bool ready = [] {
    ResetFakeProgram(4096);
    return AllocateFieldTable(CurrentRun, kFdfMaxFields);
  }();
  if (!ready) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);  // stops at a zero byte, as the reader does
  ParseFdfText(CurrentRun, nullptr, text.c_str(), size % 2 ? ',' : '\0');
  Program().Messages.clear();
  return 0;
}
