// Syntax trees of the host statements (SELECT, EXTRACT, REPLACE, OPTIONS).
#ifndef TARN_HOSTSERVER_DATABASE_STATEMENT_AST_H
#define TARN_HOSTSERVER_DATABASE_STATEMENT_AST_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datetime_forms.h"

namespace tarn::host::db {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum Kind {
    kColumn,    // qualifier.name or name
    kNumber,    // text: the digits as written ("12.50")
    kString,    // text: UTF-8 value
    kHex,       // text: the bytes
    kStar,      // the * of COUNT(*)
    kFunction,  // name(args); for CHAR and CURRENT, word holds the keyword
    kNegate,    // -args[0]
    kArith,     // args[0] op args[1], op one of + - * /
    kCompare,   // op one of = <> < > <= >=
    kLike,      // args[0] LIKE args[1]
    kBetween,   // args[0] BETWEEN args[1] AND args[2]
    kIn,        // args[0] IN (args[1..])
    kIsNull,    // args[0] IS NULL
    kAnd,
    kOr,
    kNot,
  } kind;
  int offset = 0;
  int depth = 1;  // levels of the tree from this node down
  std::string name, qualifier, text, op, word;
  bool negated = false;  // NOT LIKE, NOT BETWEEN, NOT IN, IS NOT NULL
  std::vector<ExprPtr> args;
};

struct FileRef {
  std::string library;  // "" when not given
  std::string file;
  std::string member;  // "" when not given
  int offset = 0;
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
  bool absolute = false;
};

struct SelectStatement {
  bool star = false;
  std::vector<ExprPtr> items;
  std::vector<FileRef> from;
  bool inner = false;
  ExprPtr where;
  std::vector<ExprPtr> group_by;
  ExprPtr having;
  std::vector<OrderItem> order_by;
};

struct ExtractStatement {
  bool columns = false;   // EXTRACT COLUMNS, else EXTRACT TABLES
  bool physical = false;  // TABLES(PHY)
  std::string name;       // TABLES: the name as written (blanks trimmed)
  int name_offset = 0;
  std::vector<FileRef> files;  // COLUMNS
};

struct ReplaceStatement {
  bool star = false;
  std::vector<std::string> fields;
  std::vector<int> field_offsets;
  FileRef into;
  bool create_file = false;
  bool source = false;
  int record_length = 0;  // RCDLEN, 0 when not given
  std::optional<FileRef> reference;
  std::string pubaut = "*CHANGE";
  std::string file_text;
  bool create_member = false;
  std::string member_text;
};

struct OptionsStatement {
  std::optional<bool> ignore_decimal_errors;
  std::optional<TimeFormat> time;
  std::optional<char> time_sep;  // 0 = none
  std::optional<DateFormat> date;
  std::optional<char> date_sep;
};

}  // namespace tarn::host::db

#endif
