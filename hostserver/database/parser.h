// Recursive-descent parser of the host statements into syntax trees.
// Every error throws HostError with the offset of the offending token.
#ifndef TARN_HOSTSERVER_DATABASE_PARSER_H
#define TARN_HOSTSERVER_DATABASE_PARSER_H

#include <string>

#include "statement_ast.h"

namespace tarn::host::db {

enum class StatementKind { kSelect, kExtract, kReplace, kOptions, kUnknown };

// The kind told by the first word (case-insensitive).
StatementKind statement_kind(const std::string &ansi);

SelectStatement parse_select(const std::string &ansi);
ExtractStatement parse_extract(const std::string &ansi);
ReplaceStatement parse_replace(const std::string &ansi);
OptionsStatement parse_options(const std::string &ansi);

}  // namespace tarn::host::db

#endif
