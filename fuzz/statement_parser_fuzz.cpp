// Host statements: any text through the lexer and the parser of the kind
// its first word tells.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "lexer.h"
#include "parser.h"

using namespace tarn::host::db;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 32763) return 0;
  const std::string ansi(reinterpret_cast<const char *>(data), size);
  // The host answers a statement it cannot take with a status report: every
  // exception is an answer, only a crash or a hang is a fault.
  try {
    tokenize(ansi);
  } catch (const std::exception &) {
  }
  try {
    switch (statement_kind(ansi)) {
      case StatementKind::kSelect:
        parse_select(ansi);
        break;
      case StatementKind::kExtract:
        parse_extract(ansi);
        break;
      case StatementKind::kReplace:
        parse_replace(ansi);
        break;
      case StatementKind::kOptions:
        parse_options(ansi);
        break;
      case StatementKind::kUnknown:
        break;
    }
  } catch (const std::exception &) {
  }
  return 0;
}
