/*
 * Turns a parsed SELECT into SQL text for SQLite or PostgreSQL, together with its bound parameters
 * and a description of the result fields. The files named in FROM are resolved first, because the
 * column lookup searches them. The expression trees are then walked recursively, and each node
 * gives back a piece of SQL with its class, field definition and summary flag, from which the node
 * above picks its operators. String and hexadecimal constants stay unbound until the other operand
 * shows which class they should take. Bound values collect in one list shared by the whole
 * statement, and the text refers to them by number. For SQLite, the collation and functions that
 * the text names are registered on the connection separately.
 */
#include "translator.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "decimal_functions.h"
#include "host_error.h"
#include "host_text.h"

namespace tarn::host::db {
namespace {

// The classes that decide what may be compared or combined. Binary, zoned and packed fields all
// fall into kNum, because cls_of sends its default case there. kBool comes from conditions and
// from no field type.
enum class Cls { kChar, kHex, kNum, kDate, kTime, kTimestamp, kBool };

// One translated expression. While pending is set, sql is still empty and the constant's
// characters or bytes are in literal, so settle() has to run before sql is used in a larger piece.
// The aggregate flag is passed upwards, so that a summary function deep inside an expression can
// still be refused in WHERE and GROUP BY.
struct Typed {
  Cls cls = Cls::kChar;
  std::string sql;
  FieldDef def;
  bool pending = false;  // a string or hex constant not yet bound
  bool pending_hex = false;
  std::string literal;
  bool aggregate = false;
  int offset = 0;
};

struct Source {
  FileInfo file;
  MemberInfo member;
  std::string alias;
  bool outer = false;
};

// Longest SQL text one statement may translate into.
constexpr size_t kMaxSqlLength = 1 << 20;

// Offsets count from 0 and messages from 1, so offset 0 reads "at position 1".
std::string pos_text(int offset) { return " at position " + std::to_string(offset + 1); }

// Numbers of up to this many digits are SQLite integers, whose arithmetic
// is exact; longer ones (stored as text) take the dec_ functions.
constexpr int kNativeDigits = 18;

std::string pow10(int k) { return "1" + std::string(k, '0'); }

// Digits are capped before the scale, because the scale may not exceed the digits that remain. A
// binary number takes 2 bytes up to 4 digits and 4 bytes above that; the other types get the
// packed length.
FieldDef number_def(HostType type, int digits, int scale, bool nullable) {
  FieldDef f;
  f.type = type;
  f.digits = std::min(digits, kMaxDigits);
  f.scale = std::min(scale, f.digits);
  f.length = type == kBinary ? (digits <= 4 ? 2 : 4) : packed_bytes(f.digits);
  f.nullable = nullable;
  return f;
}

// The length is at least 1, so an empty string constant still describes a field of one character.
FieldDef char_def(int length, bool nullable) {
  FieldDef f;
  f.type = kChar;
  f.length = std::max(1, length);
  f.nullable = nullable;
  return f;
}

Cls cls_of(const FieldDef &f) {
  switch (f.type) {
    case kChar:
      return Cls::kChar;
    case kHex:
      return Cls::kHex;
    case kDate:
      return Cls::kDate;
    case kTime:
      return Cls::kTime;
    case kTimestamp:
      return Cls::kTimestamp;
    default:
      return Cls::kNum;
  }
}

const char *cls_name(Cls c) {
  switch (c) {
    case Cls::kChar:
      return "character";
    case Cls::kHex:
      return "hexadecimal";
    case Cls::kNum:
      return "numeric";
    case Cls::kDate:
      return "date";
    case Cls::kTime:
      return "time";
    case Cls::kTimestamp:
      return "timestamp";
    case Cls::kBool:
      return "condition";
  }
  return "?";
}

bool is_aggregate_name(const std::string &n) {
  return n == "COUNT" || n == "SUM" || n == "AVG" || n == "MAX" || n == "MIN";
}

// Compares two expressions by structure and ignores their offsets, so that an item in the SELECT
// list can be recognised as a GROUP BY expression written elsewhere in the statement.
bool same_expr(const Expr &a, const Expr &b) {
  if (a.kind != b.kind || a.name != b.name || a.text != b.text || a.op != b.op || a.word != b.word ||
      a.negated != b.negated || a.args.size() != b.args.size())
    return false;
  // A qualifier missing on one side counts as equal: CITY matches CUST.CITY, while CUST.CITY and
  // SUPP.CITY differ.
  if (a.kind == Expr::kColumn && !a.qualifier.empty() && !b.qualifier.empty() && a.qualifier != b.qualifier)
    return false;
  for (size_t i = 0; i < a.args.size(); ++i)
    if (!same_expr(*a.args[i], *b.args[i])) return false;
  return true;
}

// Translates one statement per object. run() adds to sources_ and moves params_ out at its end, so
// a second call on the same object would start from leftovers.
class Translator {
 public:
  Translator(HostCatalogue &catalogue, const DateTimeForms &forms, SqlDialect dialect)
      : catalogue_(catalogue),
        forms_(forms),
        pg_(dialect == SqlDialect::kPostgres),
        native_digits_(pg_ ? 0 : kNativeDigits) {
    // The clock is read once here, so that all CURRENT values in one statement agree, however long
    // the translation takes.
    std::time_t t = std::time(nullptr);
    localtime_r(&t, &now_);
  }

  SelectPlan run(const SelectStatement &s) {
    for (size_t i = 0; i < s.from.size(); ++i) {
      const FileRef &r = s.from[i];
      Source src;
      src.file = catalogue_.resolve_file(r.library, r.file, r.offset);
      catalogue_.require(src.file, Authority::kUse, r.offset);
      src.member = catalogue_.resolve_member(src.file, r.member, r.offset);
      // Aliases follow the position in FROM: t1, t2 and so on. The FROM clause below writes t1 for
      // the first file literally, so the two must stay in step.
      src.alias = "t" + std::to_string(i + 1);
      src.outer = i > 0 && !s.inner;
      sources_.push_back(src);
    }
    // grouped_ has to be final before the items are checked. In SELECT A, SUM(B) it is the second
    // item that makes the statement grouped, and only then is the plain field A refused, so the
    // check needs a pass of its own after this one.
    grouped_ = !s.group_by.empty();
    std::vector<Typed> items;
    if (s.star) {
      for (size_t k = 0; k < sources_.size(); ++k)
        for (size_t c = 0; c < sources_[k].file.fields.size(); ++c) items.push_back(column_of(k, c, false));
    } else {
      for (const ExprPtr &e : s.items) {
        Typed t = value(*e);
        if (t.aggregate) grouped_ = true;
        items.push_back(t);
      }
    }
    if (s.having) grouped_ = true;
    if (grouped_ && !s.star)
      for (const ExprPtr &e : s.items) check_grouped(*e, s.group_by);
    if (grouped_ && s.star)
      throw HostError("IWS9805 SELECT * cannot be used with GROUP BY, HAVING or summary functions.");

    SelectPlan plan;
    std::string sql = "SELECT ";
    int n = 0;
    for (Typed &t : items) {
      if (n) sql += ", ";
      sql += t.sql;
      FieldDef f = t.def;
      // Computed values have no name of their own and are named by position, so an unnamed second
      // item becomes EXPR2.
      if (f.name.empty()) f.name = "EXPR" + std::to_string(n + 1);
      plan.fields.push_back(f);
      ++n;
    }
    if (plan.fields.size() > 255) throw HostError("IWS9807 A statement can return at most 255 fields.");

    // Join conditions of an outer join go to the ON clause of the file they join.
    std::vector<std::vector<const Expr *>> on(sources_.size());
    std::vector<const Expr *> where;
    if (s.where) split_conjuncts(*s.where, &where);
    if (sources_.size() > 1 && !s.inner) {
      std::vector<const Expr *> rest;
      for (const Expr *c : where) {
        // The set is ordered, so its last element is the highest-placed file in FROM. A comparison
        // of t1 with t3 goes to the ON clause of t3, where both files are already known.
        // Conditions on a single file, and ones that are not plain comparisons, such as an OR,
        // stay in WHERE.
        std::set<size_t> used;
        sources_used(*c, &used);
        if (c->kind == Expr::kCompare && used.size() >= 2 && *used.rbegin() > 0)
          on[*used.rbegin()].push_back(c);
        else
          rest.push_back(c);
      }
      where.swap(rest);
    }
    sql += " FROM " + sources_[0].file.table() + " t1";
    for (size_t k = 1; k < sources_.size(); ++k) {
      sql += (sources_[k].outer ? " LEFT JOIN " : " JOIN ") + sources_[k].file.table() + " " + sources_[k].alias +
             " ON " + member_condition(sources_[k]);
      // Within ON, columns are written bare, without the default for missing records. A record
      // missing from an earlier joined file is then null and matches nothing, where its default
      // value might have matched a real record. The flag is cleared again so that WHERE sees the
      // defaults.
      raw_ = true;
      for (const Expr *c : on[k]) sql += " AND " + condition(*c).sql;
      raw_ = false;
    }
    // member_condition() gives a condition even for a file without members (TRUE), so whatever
    // follows can simply be added with AND. The conditions come back in their own parentheses,
    // which keeps an OR inside them from mixing with these ANDs.
    sql += " WHERE " + member_condition(sources_[0]);
    for (const Expr *c : where) {
      Typed t = condition(*c);
      if (t.aggregate)
        throw HostError("IWS9805 Summary functions are not allowed in WHERE" + pos_text(c->offset) + ".", c->offset);
      sql += " AND " + t.sql;
    }
    if (!s.group_by.empty()) {
      sql += " GROUP BY ";
      for (size_t i = 0; i < s.group_by.size(); ++i) {
        Typed t = value(*s.group_by[i]);
        if (t.aggregate)
          throw HostError("IWS9805 Summary functions are not allowed in GROUP BY.", s.group_by[i]->offset);
        // With the collation, SQLite puts character values that host_compare() finds equal into
        // one group, rather than only values equal byte for byte.
        sql += (i ? ", " : "") + t.sql + (t.cls == Cls::kChar && !pg_ ? " COLLATE HOST" : "");
      }
    }
    if (s.having) {
      check_grouped(*s.having, s.group_by);
      sql += " HAVING " + condition(*s.having).sql;
    }
    if (!s.order_by.empty()) {
      sql += " ORDER BY ";
      for (size_t i = 0; i < s.order_by.size(); ++i) {
        const OrderItem &o = s.order_by[i];
        Typed t;
        if (o.expr->kind == Expr::kNumber) {
          // A number in ORDER BY is a position in the SELECT list, counted from 1, so 2 picks
          // items[1]. A number with a decimal point is turned into 0, which the range check below
          // refuses.
          const size_t k = o.expr->text.find('.') == std::string::npos ? std::stoul(o.expr->text) : 0;
          if (k < 1 || k > items.size())
            throw HostError(
                "IWS9806 ORDER BY column " + o.expr->text + " is not in the result" + pos_text(o.expr->offset) + ".",
                o.expr->offset);
          t = items[k - 1];
        } else {
          // Only a written-out expression needs this check; an item picked by position has already
          // passed it.
          if (grouped_) check_grouped(*o.expr, s.group_by);
          t = value(*o.expr);
        }
        std::string key = t.sql;
        if (o.absolute) {
          if (t.cls != Cls::kNum)
            throw HostError("IWS9803 ABS needs a numeric value" + pos_text(o.expr->offset) + ".", o.expr->offset);
          // Wide numbers may be stored as text, where '10' would sort before '9', so they are
          // ordered through dec_key. Narrow ones sort correctly as integers.
          key = wide(t) ? "dec_key(dec_abs(" + t.sql + "))" : "abs(" + t.sql + ")";
        } else if (t.cls == Cls::kChar) {
          key = host_order(key);
        } else if (t.cls == Cls::kNum && wide(t)) {
          key = "dec_key(" + t.sql + ")";
        }
        // Null ranks as the highest value: last when ascending, first when descending. SQLite
        // ranks it lowest unless told otherwise, so both directions are spelled out.
        sql += (i ? ", " : "") + key + (o.descending ? " DESC NULLS FIRST" : " ASC NULLS LAST");
      }
    } else if (!grouped_) {
      // Without ORDER BY the records come in the order of their files, the first file leading, as
      // in t1.rowid, t2.rowid. Views have no such column and are left out, and a grouped statement
      // gets no order here because a group stands for many records.
      std::string keys;
      for (const Source &src : sources_)
        if (!src.file.view) keys += (keys.empty() ? "" : ", ") + src.alias + "." + row_order(src.file);
      if (!keys.empty()) sql += " ORDER BY " + keys;
    }
    plan.sql = sql;
    plan.params = std::move(params_);
    return plan;
  }

 private:
  // Adds the value first and then uses the list's size as its number, so the third value becomes
  // ?3 or $3. Because the markers are numbered, a piece of SQL may be repeated, as BETWEEN does,
  // or placed in another order than it was translated.
  std::string bind(SqlValue v) {
    params_.push_back(std::move(v));
    return (pg_ ? "$" : "?") + std::to_string(params_.size());
  }

  // The records of the member a source reads: a file of the SQLite
  // catalogue keeps its members in one table, a table of another database
  // is a file of one member.
  std::string member_condition(const Source &src) {
    // A filled relation marks a table of another database. Such a table may still keep several
    // members, told apart by a column holding the member name; without that column all its rows
    // belong to the one member.
    if (!src.file.relation.empty())
      return src.file.member_column.empty()
                 ? "TRUE"
                 : src.alias + "." + src.file.member_column + " = " + bind(SqlValue::text(src.member.name));
    return src.alias + ".m = " + bind(SqlValue::integer(src.member.id));
  }

  // The column that keeps a file's records in their order.
  std::string row_order(const FileInfo &f) const {
    // ctid is PostgreSQL's physical row position, which an UPDATE can change, so it serves only
    // when no order column is known. The caller puts the alias in front.
    return !pg_ ? "rowid" : f.order_column.empty() ? "ctid" : f.order_column;
  }

  // Character values in the host's order, blank padded.
  std::string host_order(const std::string &sql) const { return pg_ ? "host_key(" + sql + ")" : sql + " COLLATE HOST"; }

  // native_digits_ is 0 for PostgreSQL, so there a number of even one digit counts as wide and
  // takes the dec_ functions.
  bool wide(const Typed &t) const { return t.def.digits > native_digits_; }

  // A number's SQL at another scale (truncated when it loses decimals).
  std::string scaled(const Typed &t, int to) const {
    // Numbers are carried as unscaled integers: 12.50 at scale 2 is 1250. Scale 3 makes it 1250 *
    // 10 = 12500, and scale 0 makes it 1250 / 100 = 12 by integer division.
    const int from = t.def.scale;
    if (to == from) return t.sql;
    // Room is needed for the added digits as well: a 17-digit number moved up by 2 places would
    // need 19 digits, more than the 18 allowed, so it goes through dec_shift although it is not
    // wide itself.
    if (wide(t) || t.def.digits + (to - from) > native_digits_)
      return "dec_shift(" + t.sql + ", " + std::to_string(to - from) + ")";
    if (to > from) return "(" + t.sql + " * " + pow10(to - from) + ")";
    return "(" + t.sql + " / " + pow10(from - to) + ")";
  }

  // A comparison of two operands made comparable by operands().
  static std::string compared(const std::string &a, const std::string &op, const std::string &b, bool exact) {
    // dec_cmp gives a value to set against 0, so the same operator text serves both forms: a < b
    // becomes dec_cmp(a, b) < 0.
    return exact ? "(dec_cmp(" + a + ", " + b + ") " + op + " 0)" : "(" + a + " " + op + " " + b + ")";
  }

  static void split_conjuncts(const Expr &e, std::vector<const Expr *> *out) {
    // Only ANDs at the top are split: A AND (B OR C) gives A and the whole OR. The pointers lead
    // into the parsed statement, which must outlive the list.
    if (e.kind == Expr::kAnd) {
      split_conjuncts(*e.args[0], out);
      split_conjuncts(*e.args[1], out);
    } else {
      out->push_back(&e);
    }
  }

  void sources_used(const Expr &e, std::set<size_t> *used) {
    // Collects positions in sources_, counted from 0. Unknown or ambiguous field names raise their
    // error from find_column() here, before any condition has been translated.
    if (e.kind == Expr::kColumn) {
      size_t k, c;
      find_column(e, &k, &c);
      used->insert(k);
    }
    for (const ExprPtr &a : e.args) sources_used(*a, used);
  }

  void check_grouped(const Expr &e, const std::vector<ExprPtr> &group_by) {
    // Fields inside a summary function are free, so the descent stops there. Otherwise the whole
    // expression is compared with GROUP BY before its parts are: with GROUP BY A + B, the value (A
    // + B) * 2 passes, while A on its own is refused. Constants pass because they have no parts to
    // check.
    if (e.kind == Expr::kFunction && is_aggregate_name(e.name)) return;
    for (const ExprPtr &g : group_by)
      if (same_expr(e, *g)) return;
    if (e.kind == Expr::kColumn)
      throw HostError("IWS9805 Field " + e.name + pos_text(e.offset) + " must be in GROUP BY or in a summary function.",
                      e.offset);
    for (const ExprPtr &a : e.args) check_grouped(*a, group_by);
  }

  void find_column(const Expr &e, size_t *source, size_t *column) {
    // Searches on after the first hit so that a second one can be reported as ambiguous. The
    // qualifier is compared with the file's name, not with the t1 style alias. The results are
    // written only on a hit; without one the method throws.
    bool found = false;
    for (size_t k = 0; k < sources_.size(); ++k) {
      if (!e.qualifier.empty() && e.qualifier != sources_[k].file.name) continue;
      const auto &fields = sources_[k].file.fields;
      for (size_t c = 0; c < fields.size(); ++c) {
        if (fields[c].name != e.name) continue;
        if (found)
          throw HostError("IWS9804 Field " + e.name + pos_text(e.offset) +
                              " is in more than one file; qualify it with its file name.",
                          e.offset);
        *source = k;
        *column = c;
        found = true;
      }
    }
    if (found) return;
    // Tells a file that is not in FROM from a field the file does not have, so that the message
    // points at the right mistake.
    if (!e.qualifier.empty()) {
      bool known = false;
      for (const Source &s : sources_) known = known || s.file.name == e.qualifier;
      if (!known)
        throw HostError("IWS9804 File " + e.qualifier + pos_text(e.offset) + " is not named in FROM.", e.offset);
    }
    throw HostError(
        "IWS9804 Field " + (e.qualifier.empty() ? "" : e.qualifier + ".") + e.name + pos_text(e.offset) + " not found.",
        e.offset);
  }

  // c counts from 0 and the SQLite catalogue's columns from 1, so the first field is c1. Tables of
  // another database use their own column names and are converted to the same stored form.
  Typed column_of(size_t k, size_t c, bool raw) {
    const Source &s = sources_[k];
    const FieldDef &f = s.file.fields[c];
    Typed t;
    t.cls = cls_of(f);
    t.def = f;
    const std::string col = s.file.relation.empty() ? s.alias + ".c" + std::to_string(c + 1)
                                                    : foreign_column(s.alias + "." + s.file.columns[c], f);
    // A missing record is recognised by its row identifier, not by the field, so a null in a
    // record that does exist stays null. A PostgreSQL view has no ctid, so there the whole row is
    // tested for null.
    if (s.outer && !raw) {
      // A record missing from a joined file shows its fields' defaults.
      const std::string missing = !pg_          ? s.alias + ".rowid IS NULL"
                                  : s.file.view ? s.alias + " IS NULL"
                                                : s.alias + ".ctid IS NULL";
      t.sql = "(CASE WHEN " + missing + " THEN " + bind(default_value(f)) + " ELSE " + col + " END)";
    } else {
      t.sql = col;
    }
    return t;
  }

  // A column of another database's table in the stored forms of the SQLite
  // catalogue: numbers unscaled, fixed-length text blank padded, dates and
  // times as ISO text.
  static std::string foreign_column(const std::string &col, const FieldDef &f) {
    switch (f.type) {
      case kChar:
        return f.varying ? col + "::text" : "rpad(" + col + "::text, " + std::to_string(f.length) + ")";
      case kBinary:
      case kZoned:
      case kPacked:
        // Gives the unscaled form used everywhere else: 12.5 in a field of scale 2 becomes 1250.
        // Decimals beyond the field's scale are cut off, not rounded.
        return f.scale == 0 ? col + "::numeric" : "trunc(" + col + " * " + pow10(f.scale) + ")";
      case kDate:
        return "to_char(" + col + ", 'YYYY-MM-DD')";
      case kTime:
        return "to_char(" + col + ", 'HH24:MI:SS')";
      case kTimestamp:
        return "to_char(" + col + ", 'YYYY-MM-DD HH24:MI:SS.US')";
      default:
        return col;
    }
  }

  // Binds a pending constant as the class the other operand wants.
  void settle(Typed *t, Cls want) {
    // Does nothing for a value that is already bound, so callers need not ask first. The wanted
    // class is not guaranteed afterwards: a string wanted as a number becomes a character value,
    // and callers have to check cls themselves.
    if (!t->pending) return;
    t->pending = false;
    const std::string &v = t->literal;
    if (t->pending_hex) {
      // Against character values the bytes are read as EBCDIC, so X'C1' becomes 'A'. For any other
      // wanted class the constant stays hexadecimal, and the caller's class check then refuses it
      // next to a date or a number.
      if (want == Cls::kChar) {
        t->cls = Cls::kChar;
        t->sql = bind(SqlValue::text(ebcdic_to_utf8(reinterpret_cast<const uint8_t *>(v.data()), v.size())));
        t->def = char_def(static_cast<int>(v.size()), false);
      } else {
        t->cls = Cls::kHex;
        t->sql = bind(SqlValue::blob(v));
        t->def.type = kHex;
        t->def.length = std::max<int>(1, static_cast<int>(v.size()));
      }
      return;
    }
    // The date and time cases fill this with the parsed value, which is bound at the end. The
    // other cases bind for themselves and return early.
    std::string stored;
    switch (want) {
      case Cls::kDate:
        if (!parse_date_constant(v, forms_, &stored))
          throw HostError("IWS9808 '" + v + "'" + pos_text(t->offset) + " is not a valid date.", t->offset);
        t->cls = Cls::kDate;
        t->def.type = kDate;
        break;
      case Cls::kTime:
        if (!parse_time_constant(v, forms_, &stored))
          throw HostError("IWS9808 '" + v + "'" + pos_text(t->offset) + " is not a valid time.", t->offset);
        t->cls = Cls::kTime;
        t->def.type = kTime;
        break;
      case Cls::kTimestamp:
        if (!parse_timestamp(v, &stored))
          throw HostError("IWS9808 '" + v + "'" + pos_text(t->offset) + " is not a valid timestamp.", t->offset);
        t->cls = Cls::kTimestamp;
        t->def.type = kTimestamp;
        break;
      case Cls::kHex: {
        // The reverse of the case above: a string beside a hexadecimal value is compared by its
        // EBCDIC bytes, and its length is counted in those bytes.
        utf8_to_ebcdic(v, &stored);
        t->cls = Cls::kHex;
        t->sql = bind(SqlValue::blob(stored));
        t->def.type = kHex;
        t->def.length = std::max<int>(1, static_cast<int>(stored.size()));
        return;
      }
      default:
        t->cls = Cls::kChar;
        t->sql = bind(SqlValue::text(v));
        t->def = char_def(static_cast<int>(utf8_length(v)), false);
        return;
    }
    t->sql = bind(SqlValue::text(stored));
  }

  [[noreturn]] void mismatch(const Expr &e, const Typed &a, const Typed &b) {
    throw HostError(std::string("IWS9803 Type mismatch") + pos_text(e.offset) + ": " + cls_name(a.cls) + " and " +
                        cls_name(b.cls) + " values cannot be compared or combined.",
                    e.offset);
  }

  void pair(const Expr &e, Typed *a, Typed *b) {
    // A constant takes the class of the side that already has one, so '08:30' beside a time field
    // is parsed as a time. If both sides are constants, neither of these two lines acts and both
    // become character values below.
    if (a->pending && !b->pending) settle(a, b->cls);
    if (b->pending && !a->pending) settle(b, a->cls);
    settle(a, Cls::kChar);
    settle(b, Cls::kChar);
    // Hexadecimal constants also compare with character values.
    if (a->cls != b->cls) mismatch(e, *a, *b);
  }

  // Two operands in one comparable form, for compared(); exact when the
  // numbers need the decimal comparison.
  void operands(const Expr &e, Typed *a, Typed *b, std::string *sa, std::string *sb, bool *exact) {
    pair(e, a, b);
    *exact = false;
    if (a->cls == Cls::kBool)
      throw HostError("IWS9803 A condition cannot be compared" + pos_text(e.offset) + ".", e.offset);
    // Numbers need one common scale first, since their stored integers mean nothing side by side:
    // 1250 at scale 2 and 12500 at scale 3 are equal. For character values SQLite applies the
    // collation written on the left operand to the whole comparison, so the right one goes bare;
    // PostgreSQL needs host_key on both.
    if (a->cls == Cls::kNum) {
      // Takes the larger scale so that no decimals are lost. With 5 digits at scale 2 and 3 digits
      // at scale 0, the comparison needs 3 + 2 = 5 digits and SQLite's integers do; 17 whole
      // digits and scale 2 would need 19 and the decimal comparison.
      const int s = std::max(a->def.scale, b->def.scale);
      *sa = scaled(*a, s);
      *sb = scaled(*b, s);
      *exact = std::max(a->def.digits - a->def.scale, b->def.digits - b->def.scale) + s > native_digits_;
    } else if (a->cls == Cls::kChar) {
      *sa = host_order(a->sql);
      *sb = pg_ ? host_order(b->sql) : b->sql;
    } else {
      *sa = a->sql;
      *sb = b->sql;
    }
  }

  // Conditions [from, to) joined by OR as a balanced tree, so that a long
  // IN list stays shallow for SQLite.
  static std::string any_of(const std::vector<std::string> &conditions, size_t from, size_t to) {
    // The range must hold at least one condition, as halving an empty one would not end. A list of
    // 1000 values nests about 10 levels deep instead of 999, well away from SQLite's limit on
    // expression depth.
    if (to - from == 1) return conditions[from];
    const size_t middle = from + (to - from) / 2;
    return "(" + any_of(conditions, from, middle) + " OR " + any_of(conditions, middle, to) + ")";
  }

  Typed boolean(const std::string &sql, bool aggregate) {
    Typed t;
    t.cls = Cls::kBool;
    t.sql = sql;
    t.aggregate = aggregate;
    return t;
  }

  // Translations of nodes that repeat an operand (BETWEEN, IN, CHAR of a
  // date or time) can grow fast; a statement may build only so much.
  Typed within_limit(Typed t, const Expr &e) {
    // The check runs on each node's result, so runaway growth stops at the first piece above
    // 1048576 bytes, before the nodes above copy it again. CHAR of a time in USA form, for
    // example, repeats its operand five times, so nesting it multiplies the text by five per
    // level.
    if (t.sql.size() > kMaxSqlLength)
      throw HostError("IWS9840 Statement too complex at position " + std::to_string(e.offset + 1) +
                          ": it expands to more than the host can run.",
                      e.offset);
    return t;
  }

  // Recursion goes through condition() and value(), not through the _node methods, as otherwise
  // the inner pieces would escape the limit.
  Typed condition(const Expr &e) { return within_limit(condition_node(e), e); }
  Typed value(const Expr &e) { return within_limit(value_node(e), e); }

  Typed condition_node(const Expr &e) {
    switch (e.kind) {
      case Expr::kAnd:
      case Expr::kOr: {
        Typed a = condition(*e.args[0]), b = condition(*e.args[1]);
        return boolean("(" + a.sql + (e.kind == Expr::kAnd ? " AND " : " OR ") + b.sql + ")",
                       a.aggregate || b.aggregate);
      }
      case Expr::kNot: {
        Typed a = condition(*e.args[0]);
        return boolean("(NOT " + a.sql + ")", a.aggregate);
      }
      case Expr::kCompare: {
        Typed a = value(*e.args[0]), b = value(*e.args[1]);
        std::string sa, sb;
        bool exact;
        operands(e, &a, &b, &sa, &sb, &exact);
        return boolean(compared(sa, e.op, sb, exact), a.aggregate || b.aggregate);
      }
      case Expr::kBetween: {
        Typed a = value(*e.args[0]), lo = value(*e.args[1]), hi = value(*e.args[2]);
        std::string sa, slo, sa2, shi;
        bool exact_lo, exact_hi;
        // The copy has to be made before the first operands() call, which may bind a in place.
        // Each bound then settles and scales its own copy, as the lower and the upper bound can
        // have different scales.
        Typed a2 = a;
        operands(e, &a, &lo, &sa, &slo, &exact_lo);
        operands(e, &a2, &hi, &sa2, &shi, &exact_hi);
        return boolean(std::string("(") + (e.negated ? "NOT " : "") + "(" + compared(sa, ">=", slo, exact_lo) +
                           " AND " + compared(sa2, "<=", shi, exact_hi) + "))",
                       a.aggregate || lo.aggregate || hi.aggregate);
      }
      case Expr::kIn: {
        const Typed a = value(*e.args[0]);
        std::vector<std::string> equals;
        bool agg = a.aggregate;
        // args[0] is the tested value and the list starts at 1. Each entry gets a fresh copy of
        // the tested value, so that it is paired and scaled for that entry alone.
        for (size_t i = 1; i < e.args.size(); ++i) {
          Typed a2 = a, b = value(*e.args[i]);
          std::string sa, sb;
          bool exact;
          operands(e, &a2, &b, &sa, &sb, &exact);
          equals.push_back(compared(sa, "=", sb, exact));
          agg = agg || b.aggregate;
        }
        return boolean(std::string("(") + (e.negated ? "NOT " : "") + any_of(equals, 0, equals.size()) + ")", agg);
      }
      case Expr::kLike: {
        Typed a = value(*e.args[0]), b = value(*e.args[1]);
        // Hexadecimal constants become text here, while fields keep their class and are refused
        // below unless they are character fields. The generated host_like call needs a function of
        // that name in the database that runs the statement.
        settle(&a, Cls::kChar);
        settle(&b, Cls::kChar);
        if (a.cls != Cls::kChar || b.cls != Cls::kChar)
          throw HostError("IWS9803 LIKE needs character values" + pos_text(e.offset) + ".", e.offset);
        return boolean(std::string("(") + (e.negated ? "NOT " : "") + "host_like(" + a.sql + ", " + b.sql + "))",
                       a.aggregate || b.aggregate);
      }
      case Expr::kIsNull: {
        Typed a = value(*e.args[0]);
        // The class does not matter for a null test; this only gives a constant some SQL to test.
        settle(&a, Cls::kChar);
        return boolean("(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"), a.aggregate);
      }
      default:
        throw HostError("IWS9801 Syntax error at position " + std::to_string(e.offset + 1) + ": condition expected.",
                        e.offset);
    }
  }

  Typed value_node(const Expr &e) {
    Typed t;
    t.offset = e.offset;
    switch (e.kind) {
      case Expr::kColumn: {
        size_t k, c;
        find_column(e, &k, &c);
        return column_of(k, c, raw_);
      }
      case Expr::kNumber: {
        // The constant is split at the point and kept unscaled: 12.50 gives 1250 with 4 digits and
        // scale 2. The digit count is raised to the scale if it is smaller, since a field cannot
        // have more decimals than digits.
        const size_t point = e.text.find('.');
        const std::string whole = point == std::string::npos ? e.text : e.text.substr(0, point);
        const std::string frac = point == std::string::npos ? "" : e.text.substr(point + 1);
        Decimal d;
        Decimal::parse_integer(whole + frac, &d);
        const int scale = static_cast<int>(frac.size());
        if (static_cast<int>(d.digits.size()) > kMaxDigits || scale > kMaxDigits)
          throw HostError("IWS9802 Number " + e.text + pos_text(e.offset) + " has more than 31 digits.", e.offset);
        t.cls = Cls::kNum;
        t.def = number_def(kPacked, std::max<int>(static_cast<int>(d.digits.size()), scale), scale, false);
        t.sql = bind(number_value(d));
        return t;
      }
      case Expr::kString:
      case Expr::kHex:
        // Nothing is bound yet, because the same characters may turn out to be a date, a time,
        // bytes or plain text depending on the other operand.
        t.pending = true;
        t.pending_hex = e.kind == Expr::kHex;
        t.literal = e.text;
        t.cls = e.kind == Expr::kHex ? Cls::kHex : Cls::kChar;
        return t;
      case Expr::kNegate: {
        Typed a = value(*e.args[0]);
        if (a.cls != Cls::kNum)
          throw HostError("IWS9803 Only numbers can be negated" + pos_text(e.offset) + ".", e.offset);
        a.sql = wide(a) ? "dec_neg(" + a.sql + ")" : "(-" + a.sql + ")";
        // The result is no longer the field itself, so it gives up the field's name and run()
        // names it by position. Binary and zoned operands are also described as packed, with the
        // length worked out again.
        a.def.name.clear();
        if (a.def.type == kZoned || a.def.type == kBinary)
          a.def = number_def(kPacked, a.def.digits, a.def.scale, a.def.nullable);
        return a;
      }
      case Expr::kArith:
        return arithmetic(e);
      case Expr::kFunction:
        return function(e);
      case Expr::kStar:
        throw HostError(
            "IWS9801 Syntax error at position " + std::to_string(e.offset + 1) + ": * is allowed only in COUNT(*).",
            e.offset);
      // The condition is translated first so that an error inside it is reported in preference to
      // this more general one.
      default: {
        (void)condition(e);
        throw HostError("IWS9803 A condition cannot be used as a value" + pos_text(e.offset) + ".", e.offset);
      }
    }
  }

  Typed arithmetic(const Expr &e) {
    Typed a = value(*e.args[0]), b = value(*e.args[1]);
    // A string constant comes out of this as a character value and is then refused, so 'A' + 1 is
    // an error and strings are not read as numbers.
    settle(&a, Cls::kNum);
    settle(&b, Cls::kNum);
    if (a.cls != Cls::kNum || b.cls != Cls::kNum)
      throw HostError("IWS9803 Arithmetic needs numeric values" + pos_text(e.offset) + ".", e.offset);
    const int p1 = a.def.digits, s1 = a.def.scale, p2 = b.def.digits, s2 = b.def.scale;
    const bool nullable = a.def.nullable || b.def.nullable;
    Typed t;
    t.cls = Cls::kNum;
    t.aggregate = a.aggregate || b.aggregate;
    // Results that may pass 18 digits, and every step on wider operands,
    // are computed exactly in decimal.
    if (e.op == "+" || e.op == "-") {
      // Whole digits and decimals are sized apart, plus one digit for the carry. With 5 digits at
      // scale 2 and 4 digits at scale 0: s = 2 and digits = max(3, 4) + 2 + 1 = 7.
      const int s = std::max(s1, s2), digits = std::max(p1 - s1, p2 - s2) + s + 1;
      t.def = number_def(kPacked, digits, s, nullable);
      const std::string sa = scaled(a, s), sb = scaled(b, s);
      t.sql = digits > native_digits_ ? std::string(e.op == "+" ? "dec_add(" : "dec_sub(") + sa + ", " + sb + ")"
                                      : "(" + sa + " " + e.op + " " + sb + ")";
    } else if (e.op == "*") {
      t.def = number_def(kPacked, p1 + p2, s1 + s2, nullable);
      if (p1 + p2 > native_digits_) {
        t.sql = "dec_mul(" + a.sql + ", " + b.sql + ")";
        // The raw product has scale s1 + s2. If number_def() had to cap the scale, the surplus
        // decimals are shifted away so that the value fits its description: 40 decimals capped at
        // 31 give a shift of -9.
        if (t.def.scale != s1 + s2) t.sql = "dec_shift(" + t.sql + ", " + std::to_string(t.def.scale - (s1 + s2)) + ")";
      } else {
        t.sql = "(" + a.sql + " * " + b.sql + ")";
      }
    } else {
      // The dividend is shifted so that the integer quotient comes out at scale s. For 7.00 / 2.5
      // the stored values are 700 and 25, s = 2 and shift = 2 - 2 + 1 = 1, so 700 * 10 / 25 = 280,
      // which is 2.80. The result is marked nullable whatever the operands are, as SQLite gives
      // null for a division by zero.
      const int s = std::max(s1, s2), shift = s - s1 + s2;
      t.def = number_def(kPacked, (p1 - s1) + s2 + s, s, true);
      t.sql = p1 + shift > native_digits_ || wide(b)
                  ? "dec_div(" + a.sql + ", " + b.sql + ", " + std::to_string(shift) + ")"
                  : "(" + (shift ? "(" + a.sql + " * " + pow10(shift) + ")" : a.sql) + " / " + b.sql + ")";
    }
    return t;
  }

  Typed args_count(const Expr &e, size_t lo, size_t hi) {
    // Both bounds are inclusive. The method is called for its error; the empty result is there to
    // be dropped.
    if (e.args.size() < lo || e.args.size() > hi)
      throw HostError("IWS9806 Wrong number of arguments for " + e.name + pos_text(e.offset) + ".", e.offset);
    return {};
  }

  Typed function(const Expr &e) {
    const std::string &n = e.name;
    Typed t;
    t.offset = e.offset;
    if (is_aggregate_name(n)) {
      if (aggregate_depth_ > 0)
        throw HostError("IWS9805 Summary functions cannot be nested" + pos_text(e.offset) + ".", e.offset);
      args_count(e, 1, 1);
      // The depth is raised only while the argument is translated, so a summary function inside
      // another one finds it above 0 and is refused, while two side by side are fine.
      ++aggregate_depth_;
      // COUNT(*) has to be caught before the argument is translated, since value() refuses a star
      // anywhere.
      if (n == "COUNT" && e.args[0]->kind == Expr::kStar) {
        --aggregate_depth_;
        t.cls = Cls::kNum;
        t.def = number_def(kBinary, 9, 0, false);
        t.def.name = "COUNT";
        t.sql = "COUNT(*)";
        t.aggregate = true;
        return t;
      }
      Typed a = value(*e.args[0]);
      --aggregate_depth_;
      settle(&a, Cls::kChar);
      t.aggregate = true;
      t.def.name = n;
      if (n == "COUNT") {
        t.cls = Cls::kNum;
        t.def = number_def(kBinary, 9, 0, false);
        t.def.name = n;
        t.sql = "COUNT(" + a.sql + ")";
        return t;
      }
      if (n == "MAX" || n == "MIN") {
        t.cls = a.cls;
        t.def = a.def;
        t.def.name = n;
        // A summary over no records is null, even when the field itself cannot be.
        t.def.nullable = true;
        // Wide numbers need dec_max or dec_min because text order is not numeric order. For
        // characters PostgreSQL sorts the values by their host_key and takes the first, which
        // returns the value itself and not its key; nulls sort last, so null results only if there
        // is nothing else. SQLite gets the host's order from the collation.
        if (a.cls == Cls::kNum && wide(a))
          t.sql = (n == "MAX" ? "dec_max(" : "dec_min(") + a.sql + ")";
        else if (a.cls == Cls::kChar && pg_)
          t.sql = "(array_agg(" + a.sql + " ORDER BY " + host_order(a.sql) + (n == "MAX" ? " DESC" : " ASC") +
                  " NULLS LAST))[1]";
        else
          t.sql = n + "(" + (a.cls == Cls::kChar ? a.sql + " COLLATE HOST" : a.sql) + ")";
        return t;
      }
      if (a.cls != Cls::kNum)
        throw HostError("IWS9803 " + n + " needs a numeric value" + pos_text(e.offset) + ".", e.offset);
      t.cls = Cls::kNum;
      if (n == "SUM") {
        // Nine more digits leave room for a billion values of full size. In SQLite a 7-digit field
        // needs 16 and uses SUM, while a 10-digit one needs 19 and uses dec_sum.
        t.def = number_def(kPacked, a.def.digits + 9, a.def.scale, true);
        t.sql = (a.def.digits + 9 > native_digits_ ? "dec_sum(" : "SUM(") + a.sql + ")";
      } else {
        // Two more decimal positions, as far as the integer digits leave room.
        const int digits = std::min(a.def.digits + 2, kMaxDigits);
        // The whole digits are kept and the rest goes to decimals. 5 digits at scale 2 become 7 at
        // scale 4, so dec_avg adds 2 places; when the digit limit leaves no room, fewer or none
        // are added.
        t.def = number_def(kPacked, digits, digits - (a.def.digits - a.def.scale), true);
        t.sql = "dec_avg(" + a.sql + ", " + std::to_string(t.def.scale - a.def.scale) + ")";
      }
      t.def.name = n;
      return t;
    }
    if (n == "CURRENT") return current(e);
    Call c{e, {}, false, t};
    // Arguments are translated before the name is looked up, so an error inside an argument is
    // reported ahead of an unknown function.
    for (const ExprPtr &x : e.args) c.a.push_back(value(*x));
    bool aggregate = false;
    for (const Typed &x : c.a) {
      c.nullable = c.nullable || x.def.nullable;
      aggregate = aggregate || x.aggregate;
    }
    c.t.aggregate = aggregate;
    // The name is set here once, and finish() carries it over into the final definition.
    c.t.def.name = n;
    if (const Builtin translate = builtin(n)) return (this->*translate)(c);
    throw HostError("IWS9806 Function " + n + pos_text(e.offset) + " is not known.", e.offset);
  }

  // A call of a scalar function: its arguments translated, whether any of
  // them may be null, and the result being built.
  struct Call {
    const Expr &e;
    std::vector<Typed> a;
    bool nullable;
    Typed t;
  };
  using Builtin = Typed (Translator::*)(Call &);
  struct BuiltinFunction {
    const char *name;
    Builtin translate;
  };

  // The scalar functions, by name (as SQLite keeps its built-in functions);
  // nullptr for a name that is none of them.
  static Builtin builtin(const std::string &name) {
    // Some entries share a method, which then tells its cases apart by the name in the call. A new
    // date part needs a row here and one in kParts, because part_function() relies on finding the
    // name there.
    static const BuiltinFunction kBuiltinFunctions[] = {
        {"SUBSTR", &Translator::substr_function},
        {"VALUE", &Translator::coalesce_function},
        {"COALESCE", &Translator::coalesce_function},
        {"DIGITS", &Translator::digits_function},
        {"ABS", &Translator::abs_function},
        {"CHAR", &Translator::char_call},
        {"DATE", &Translator::datetime_function},
        {"TIME", &Translator::datetime_function},
        {"TIMESTAMP", &Translator::datetime_function},
        {"YEAR", &Translator::part_function},
        {"MONTH", &Translator::part_function},
        {"DAY", &Translator::part_function},
        {"HOUR", &Translator::part_function},
        {"MINUTE", &Translator::part_function},
        {"SECOND", &Translator::part_function},
        {"MICROSECOND", &Translator::part_function},
        {"DAYS", &Translator::days_function},
    };
    for (const BuiltinFunction &f : kBuiltinFunctions)
      if (name == f.name) return f.translate;
    return nullptr;
  }

  // Argument i must be of class `want`.
  void need(Call &c, size_t i, Cls want, const char *what) {
    // Settles a constant first, so that a string can still become the date or time wanted, and
    // then reports a wrong class at the argument's own position.
    settle(&c.a[i], want);
    if (c.a[i].cls != want)
      throw HostError("IWS9803 " + c.e.name + " needs " + what + pos_text(c.e.args[i]->offset) + ".",
                      c.e.args[i]->offset);
  }

  Typed finish(Call &c, Cls cls, FieldDef def, const std::string &sql) {
    Typed &t = c.t;
    // The name is saved because assigning def would overwrite it. The result is nullable if def
    // says so or if any argument is, so a method that wants another rule has to change c.nullable
    // before calling.
    const std::string name = t.def.name;
    t.cls = cls;
    t.def = def;
    t.def.name = name;
    t.def.nullable = t.def.nullable || c.nullable;
    t.sql = sql;
    return t;
  }

  Typed substr_function(Call &c) {
    const Expr &e = c.e;
    std::vector<Typed> &a = c.a;
    args_count(e, 2, 3);
    settle(&a[0], Cls::kChar);
    if (a[0].cls != Cls::kChar && a[0].cls != Cls::kHex)
      throw HostError("IWS9803 SUBSTR needs a character value" + pos_text(e.offset) + ".", e.offset);
    for (size_t i = 1; i < a.size(); ++i) {
      need(c, i, Cls::kNum, "a whole number");
      // Numbers are passed unscaled, so 2.5 would reach substr as 25.
      if (a[i].def.scale != 0)
        throw HostError("IWS9803 SUBSTR needs a whole number" + pos_text(e.args[i]->offset) + ".", e.args[i]->offset);
    }
    const int full = a[0].def.length;
    // -1 marks a position or length that is not a plain number and is known only when the
    // statement runs; the range check below skips it.
    int start = -1, length = -1;
    if (e.args[1]->kind == Expr::kNumber) start = std::stoi(e.args[1]->text);
    if (a.size() == 3 && e.args[2]->kind == Expr::kNumber) length = std::stoi(e.args[2]->text);
    // For a field of 10, start 4 with length 7 ends at 4 + 7 - 1 = 10 and passes, while length 8
    // ends at 11 and is refused. Without a length, start 4 gives a result of 10 - 4 + 1 = 7; if
    // the start is unknown as well, the full length is the upper limit.
    if ((start != -1 && (start < 1 || start > full)) ||
        (length != -1 && (length < 1 || (start != -1 && start + length - 1 > full))))
      throw HostError("IWS9806 Position or length of SUBSTR" + pos_text(e.offset) + " is outside the field.", e.offset);
    const int result = length != -1 ? length : start != -1 ? full - start + 1 : full;
    FieldDef def = a[0].cls == Cls::kHex ? a[0].def : char_def(result, false);
    def.length = result;
    def.varying = false;
    return finish(c, a[0].cls, def,
                  "substr(" + a[0].sql + ", " + a[1].sql + (a.size() == 3 ? ", " + a[2].sql : std::string()) + ")");
  }

  // VALUE and COALESCE.
  Typed coalesce_function(Call &c) {
    const Expr &e = c.e;
    std::vector<Typed> &a = c.a;
    // There is no upper limit here; the call is made only to raise the usual error.
    if (a.size() < 2) args_count(e, 2, 255);
    Cls cls = Cls::kChar;
    // Constants take the class of the arguments that have one; if all are constants, they become
    // character values. Arguments of differing classes are caught by the check in the loop below.
    for (const Typed &x : a)
      if (!x.pending) cls = x.cls;
    bool all_nullable = true;
    int length = 1, whole = 0, scale = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      settle(&a[i], cls);
      if (a[i].cls != cls) mismatch(e, a[0], a[i]);
      all_nullable = all_nullable && a[i].def.nullable;
      length = std::max(length, a[i].def.length);
      // The largest whole part and the largest scale are found separately: 5 digits at scale 2 and
      // 4 digits at scale 0 give 4 + 2 = 6 digits, which hold either value.
      whole = std::max(whole, a[i].def.digits - a[i].def.scale);
      scale = std::max(scale, a[i].def.scale);
    }
    std::string sql = "COALESCE(";
    for (size_t i = 0; i < a.size(); ++i) sql += (i ? ", " : "") + (cls == Cls::kNum ? scaled(a[i], scale) : a[i].sql);
    FieldDef def = a[0].def;
    if (cls == Cls::kNum)
      def = number_def(kPacked, whole + scale, scale, false);
    else if (cls == Cls::kChar || cls == Cls::kHex)
      def.length = length;
    // One argument that cannot be null is enough to rule null out. finish() would otherwise mark
    // the result nullable because of any single nullable argument.
    c.nullable = false;
    def.nullable = all_nullable;
    return finish(c, cls, def, sql + ")");
  }

  Typed digits_function(Call &c) {
    args_count(c.e, 1, 1);
    need(c, 0, Cls::kNum, "a numeric value");
    const int p = c.a[0].def.digits;
    // The scale is not passed on, so the digits come without a decimal point and the result is as
    // long as the number has digits.
    return finish(c, Cls::kChar, char_def(p, false), "dec_digits(" + c.a[0].sql + ", " + std::to_string(p) + ")");
  }

  Typed abs_function(Call &c) {
    args_count(c.e, 1, 1);
    need(c, 0, Cls::kNum, "a numeric value");
    return finish(c, Cls::kNum, c.a[0].def, (wide(c.a[0]) ? "dec_abs(" : "abs(") + c.a[0].sql + ")");
  }

  Typed char_call(Call &c) { return char_function(c.e, c.a, c.nullable); }

  // DATE, TIME and TIMESTAMP.
  Typed datetime_function(Call &c) {
    const Expr &e = c.e;
    const std::string &n = e.name;
    std::vector<Typed> &a = c.a;
    args_count(e, 1, n == "TIMESTAMP" ? 2 : 1);
    const Cls want = n == "DATE" ? Cls::kDate : n == "TIME" ? Cls::kTime : Cls::kTimestamp;
    FieldDef def;
    def.type = want == Cls::kDate ? kDate : want == Cls::kTime ? kTime : kTimestamp;
    if (a.size() == 2) {
      need(c, 0, Cls::kDate, "a date");
      need(c, 1, Cls::kTime, "a time");
      // Date and time are already in ISO text, so joining them with a blank and zero microseconds
      // gives the stored form of a timestamp.
      return finish(c, want, def, "(" + a[0].sql + " || ' ' || " + a[1].sql + " || '.000000')");
    }
    // A constant is parsed now as the wanted type, so that a bad one fails during translation with
    // its position and not while the statement runs.
    if (a[0].pending) settle(&a[0], want);
    const Typed &x = a[0];
    // In the stored timestamp text the date takes characters 1 to 10 and the time 12 to 19, so
    // both can be cut out by position. A number is a day count in which 1 is the base date itself,
    // hence the 1 taken off for SQLite.
    std::string sql;
    if (x.cls == want)
      sql = x.sql;
    else if (want == Cls::kDate && x.cls == Cls::kTimestamp)
      sql = "substr(" + x.sql + ", 1, 10)";
    else if (want == Cls::kTime && x.cls == Cls::kTimestamp)
      sql = "substr(" + x.sql + ", 12, 8)";
    else if (want == Cls::kTimestamp && x.cls == Cls::kDate)
      sql = "(" + x.sql + " || ' 00:00:00.000000')";
    else if (want == Cls::kDate && x.cls == Cls::kNum)
      sql = pg_ ? "host_date_of_days(" + scaled(x, 0) + ")"
                : "date('0001-01-01', '+' || (" + scaled(x, 0) + " - 1) || ' days')";
    else if (x.cls == Cls::kChar && pg_)
      sql = want == Cls::kDate   ? "host_date(" + x.sql + ")"
            : want == Cls::kTime ? "host_time(" + x.sql + ")"
                                 : "host_timestamp(" + x.sql + ")";
    else if (x.cls == Cls::kChar)
      sql = want == Cls::kDate   ? "date(" + x.sql + ")"
            : want == Cls::kTime ? "time(" + x.sql + ")"
                                 : "strftime('%Y-%m-%d %H:%M:%f000', " + x.sql + ")";
    else
      throw HostError("IWS9803 " + n + " cannot take a " + cls_name(x.cls) + " value" + pos_text(e.offset) + ".",
                      e.offset);
    // Text and numbers are converted only when the statement runs, and SQLite's date functions
    // give null for what they cannot read.
    if (x.cls == Cls::kChar || x.cls == Cls::kNum) c.nullable = true;
    return finish(c, want, def, sql);
  }

  // YEAR to MICROSECOND: one part of a date, time or timestamp.
  Typed part_function(Call &c) {
    struct Part {
      const char *name;
      // Start positions, counted from 1, of the part in the stored text of each type; 0 means that
      // the type has no such part.
      int date_at, time_at, ts_at, length;
    };
    static const Part kParts[] = {{"YEAR", 1, 0, 1, 4},        {"MONTH", 6, 0, 6, 2},   {"DAY", 9, 0, 9, 2},
                                  {"HOUR", 0, 1, 12, 2},       {"MINUTE", 0, 4, 15, 2}, {"SECOND", 0, 7, 18, 2},
                                  {"MICROSECOND", 0, 0, 21, 6}};
    const Expr &e = c.e;
    const std::string &n = e.name;
    // The loop has no end test: builtin() sends only names here that are in the table.
    const Part *p = kParts;
    while (n != p->name) ++p;
    args_count(e, 1, 1);
    settle(&c.a[0], p->date_at ? Cls::kDate : Cls::kTime);
    const Typed &x = c.a[0];
    const int at = x.cls == Cls::kDate        ? p->date_at
                   : x.cls == Cls::kTime      ? p->time_at
                   : x.cls == Cls::kTimestamp ? p->ts_at
                                              : -1;
    // A part the type lacks is an error, as with HOUR of a date. The one exception is MICROSECOND
    // of a time, which is answered with 0.
    if (at < 0 || (at == 0 && !(n == "MICROSECOND" && x.cls == Cls::kTime)))
      throw HostError("IWS9803 " + n + " cannot take a " + cls_name(x.cls) + " value" + pos_text(e.offset) + ".",
                      e.offset);
    const std::string sql = at == 0 ? "0"
                                    : "CAST(substr(" + x.sql + ", " + std::to_string(at) + ", " +
                                          std::to_string(p->length) + ") AS INTEGER)";
    return finish(c, Cls::kNum, number_def(kBinary, 9, 0, false), sql);
  }

  Typed days_function(Call &c) {
    const Expr &e = c.e;
    args_count(e, 1, 1);
    settle(&c.a[0], Cls::kDate);
    if (c.a[0].cls != Cls::kDate && c.a[0].cls != Cls::kTimestamp)
      throw HostError("IWS9803 DAYS needs a date" + pos_text(e.offset) + ".", e.offset);
    // 1721425.5 is the Julian day of the first day of year 1, so that day gives 0 + 1 = 1. This
    // makes DAYS the reverse of DATE with a number, and both must keep the same base. The substr
    // drops the time of a timestamp.
    return finish(c, Cls::kNum, number_def(kBinary, 9, 0, false),
                  pg_ ? "host_days(" + c.a[0].sql + ")"
                      : "(CAST(julianday(substr(" + c.a[0].sql + ", 1, 10)) - 1721425.5 AS INTEGER) + 1)");
  }

  Typed current(const Expr &e) {
    Typed t;
    char b[64];
    FieldDef def;
    if (e.word == "DATE") {
      std::strftime(b, sizeof b, "%Y-%m-%d", &now_);
      t.cls = Cls::kDate;
      def.type = kDate;
    } else if (e.word == "TIME") {
      std::strftime(b, sizeof b, "%H:%M:%S", &now_);
      t.cls = Cls::kTime;
      def.type = kTime;
    } else if (e.word == "TIMESTAMP") {
      // The clock was read in whole seconds, so the microseconds are written as zeros.
      std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S.000000", &now_);
      t.cls = Cls::kTimestamp;
      def.type = kTimestamp;
    } else if (e.word == "TIMEZONE") {
      const long off = now_.tm_gmtoff, a = off < 0 ? -off : off;
      // Packs the offset as hours, minutes and seconds in decimal. For 5 hours 30 minutes west, a
      // = 19800 gives 5 * 10000 + 30 * 100 = 53000, bound as -53000. The sign is taken off first
      // so that the parts are worked out on a positive number.
      const long v = (a / 3600) * 10000 + (a % 3600 / 60) * 100 + a % 60;
      t.cls = Cls::kNum;
      t.def = number_def(kPacked, 6, 0, false);
      t.def.name = "TIMEZONE";
      t.sql = bind(SqlValue::integer(off < 0 ? -v : v));
      return t;
    } else {
      throw HostError("IWS9806 CURRENT(" + e.word + ")" + pos_text(e.offset) + " is not known.", e.offset);
    }
    def.name = e.word;
    t.def = def;
    t.sql = bind(SqlValue::text(b));
    return t;
  }

  Typed char_function(const Expr &e, std::vector<Typed> &a, bool nullable) {
    if (a.size() != 1) args_count(e, 1, 1);
    Typed &x = a[0];
    settle(&x, Cls::kChar);
    const std::string &w = e.word;
    // The format word is checked for all classes, even those such as numbers that make no use of
    // it.
    if (!w.empty() && w != "USA" && w != "ISO" && w != "EUR" && w != "JIS")
      throw HostError("IWS9806 CHAR format " + w + pos_text(e.offset) + " is not known; use USA, ISO, EUR or JIS.",
                      e.offset);
    std::string sql;
    int length = 1;
    const std::string v = x.sql;
    switch (x.cls) {
      case Cls::kDate:
        length = 10;
        // Rearranges the ISO text by position. ISO, JIS and no format at all leave it as stored.
        sql = w == "USA"
                  ? "(substr(" + v + ", 6, 2) || '/' || substr(" + v + ", 9, 2) || '/' || substr(" + v + ", 1, 4))"
              : w == "EUR"
                  ? "(substr(" + v + ", 9, 2) || '.' || substr(" + v + ", 6, 2) || '.' || substr(" + v + ", 1, 4))"
                  : v;
        break;
      case Cls::kTime:
        length = 8;
        if (w == "USA") {
          // The 12-hour form has no hour 0: hours 0, 12 and 24 show as 12, and 13 as 1. PM runs
          // from 12 to 23, so 24 gives 12 AM again. The hour is padded to two digits, which keeps
          // the text at 8 characters, as in 01:30 PM.
          const std::string h = "CAST(substr(" + v + ", 1, 2) AS INTEGER)";
          const std::string hour = "CASE WHEN " + h + " % 12 = 0 THEN 12 ELSE " + h + " % 12 END";
          const std::string noon = "CASE WHEN " + h + " >= 12 AND " + h + " < 24 THEN 'PM' ELSE 'AM' END";
          sql = pg_ ? "(lpad((" + hour + ")::text, 2, '0') || ':' || substr(" + v + ", 4, 2) || ' ' || " + noon + ")"
                    : "printf('%02d:%s %s', " + hour + ", substr(" + v + ", 4, 2), " + noon + ")";
        } else if (w == "JIS") {
          sql = v;
        } else {
          sql = "replace(" + v + ", ':', '.')";
        }
        break;
      case Cls::kTimestamp:
        length = kTimestampLength;
        // Changes the blank after the date into a hyphen and the colons into points; the
        // microseconds start at character 21.
        sql = "(substr(" + v + ", 1, 10) || '-' || substr(" + v + ", 12, 2) || '.' || substr(" + v +
              ", 15, 2) || '.' || substr(" + v + ", 18, 2) || '.' || substr(" + v + ", 21, 6))";
        break;
      case Cls::kNum: {
        // Two more characters leave room for the sign and the decimal point, so 5 digits need 7.
        length = x.def.digits + 2;
        sql = "dec_text(" + v + ", " + std::to_string(x.def.scale) + ")";
        break;
      }
      case Cls::kChar:
        length = x.def.length;
        sql = v;
        break;
      default:
        throw HostError(
            "IWS9803 CHAR cannot take a " + std::string(cls_name(x.cls)) + " value" + pos_text(e.offset) + ".",
            e.offset);
    }
    Typed t;
    t.cls = Cls::kChar;
    t.def = char_def(length, nullable);
    t.def.name = "CHAR";
    t.sql = sql;
    t.aggregate = x.aggregate;
    return t;
  }

  // Both are references, so the catalogue and the forms must outlive the translator.
  HostCatalogue &catalogue_;
  const DateTimeForms &forms_;
  const bool pg_;
  const int native_digits_;  // numbers up to this many digits take the SQL operators
  std::tm now_{};
  // Filled completely before any expression is translated, so that a field found in two files is
  // noticed whichever comes first.
  std::vector<Source> sources_;
  // The markers in the text are positions in this list, so entries may be added at the end but not
  // removed or reordered.
  std::vector<SqlValue> params_;
  bool raw_ = false;
  bool grouped_ = false;
  int aggregate_depth_ = 0;
};

int host_collation(void *, int na, const void *a, int nb, const void *b) {
  // SQLite passes the texts with their lengths and without a closing zero, so the lengths have to
  // go along.
  return host_compare(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

// The characters of a UTF-8 text, each as the offset where it starts.
std::vector<size_t> character_starts(const std::string &s) {
  std::vector<size_t> starts;
  // Bytes of the form 10xxxxxx continue a character and start none. The extra entry at the end
  // lets the length of character i be taken as starts[i + 1] - starts[i], so a text of n
  // characters gives n + 1 entries: a one-byte character followed by a two-byte one gives 0, 1, 3.
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

// LIKE with % (any run) and _ (one character), case-sensitive, over whole
// characters. On a mismatch only the last % is retried one character
// further on, which is enough for these two wildcards: the work is at most
// text length times pattern length.
bool like_match(const std::string &v, const std::string &p) {
  const std::vector<size_t> vs = character_starts(v), ps = character_starts(p);
  const size_t vn = vs.size() - 1, pn = ps.size() - 1;
  auto same = [&](size_t i, size_t j) {
    return p[ps[j]] == '_' || v.compare(vs[i], vs[i + 1] - vs[i], p, ps[j], ps[j + 1] - ps[j]) == 0;
  };
  size_t i = 0, j = 0;
  size_t star = std::string::npos, resume = 0;  // the last % and the text position it covers up to
  while (i < vn) {
    // The pattern's % is tested before the plain comparison, or a % in the text would use it up as
    // an ordinary character.
    if (j < pn && p[ps[j]] == '%') {
      star = j++;
      resume = i;
    } else if (j < pn && same(i, j)) {
      ++i;
      ++j;
    } else if (star != std::string::npos) {
      // Example: '%ab' on 'abab' first matches characters 0 and 1 and runs out of pattern with
      // text left. It goes back to just after the %, fails at character 1, and then matches 2 and
      // 3 to the end.
      j = star + 1;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (j < pn && p[ps[j]] == '%') ++j;
  // Once the text is used up, only % may be left in the pattern. An empty text therefore matches
  // an empty pattern or one made of % alone.
  return j == pn;
}

void host_like(sqlite3_context *ctx, int, sqlite3_value **argv) {
  // A null on either side gives null, so neither LIKE nor NOT LIKE selects such a record.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The text has to be fetched before its byte count, because fetching may convert the value and
  // change its length.
  const auto *v = sqlite3_value_text(argv[0]);
  const std::string value(reinterpret_cast<const char *>(v), sqlite3_value_bytes(argv[0]));
  const auto *p = sqlite3_value_text(argv[1]);
  const std::string pattern(reinterpret_cast<const char *>(p), sqlite3_value_bytes(argv[1]));
  sqlite3_result_int(ctx, like_match(value, pattern));
}

}  // namespace

SelectPlan translate_select(const SelectStatement &s, HostCatalogue &catalogue, const DateTimeForms &forms,
                            SqlDialect dialect) {
  // A new translator for each statement keeps sources, parameters and flags from carrying over,
  // also after an error.
  return Translator(catalogue, forms, dialect).run(s);
}

void register_host_functions(sqlite3 *db) {
  register_decimal_functions(db);
  // The names HOST and host_like are written into the SQL by the translator, so they must match,
  // and a SQLite connection needs this call before it prepares a translated statement.
  sqlite3_create_collation(db, "HOST", SQLITE_UTF8, nullptr, host_collation);
  sqlite3_create_function(db, "host_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, host_like, nullptr, nullptr);
}

}  // namespace tarn::host::db
