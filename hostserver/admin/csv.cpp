/*
 * Turns a member's stored records into CSV text and back. Writing goes through csv_line, which
 * formats each value by its field's type; reading goes through CsvReader, which splits the text
 * into cells, finds each column's field from the heading and has parse_cell build the stored
 * value. A cell remembers whether it was quoted, because an empty cell means null or default while
 * "" is an empty value. Numbers are held as unscaled integers, so 12.34 in a field of scale 2 is
 * 1234. Loading replaces the records in one transaction, begun after the heading has been
 * accepted.
 */
#include "csv.h"

#include "decimal.h"
#include "datetime_forms.h"
#include "hex_digits.h"
#include "host_error.h"
#include "host_text.h"
#include "record_codec.h"

namespace tarn::host::admin {

using namespace db;

namespace {

// A quote inside the value is doubled, which read_record undoes: a"b becomes "a""b".
std::string quote(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string hex_text(const std::string &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

struct Cell {
  std::string text;
  bool quoted = false;
};

// Reads one CSV record (quoted values may hold commas, quotes and line ends).
bool read_record(std::istream &in, std::vector<Cell> *cells, long *line) {
  cells->clear();
  int c = in.peek();
  // Nothing after the last line end means no further record. A last line without a line end is
  // still read, as the loop below stops at EOF too.
  if (c == EOF) return false;
  Cell cell;
  bool in_quotes = false;
  // Counts the record's first line; line ends inside quotes add to it below, so *line finishes on
  // the record's last line and messages name that one.
  ++*line;
  for (;;) {
    c = in.get();
    if (c == EOF) break;
    if (in_quotes) {
      if (c == '"') {
        if (in.peek() == '"') {
          in.get();
          cell.text += '"';
        } else {
          in_quotes = false;
        }
      } else {
        if (c == '\n') ++*line;
        cell.text += static_cast<char>(c);
      }
      continue;
    }
    // A quote opens a quoted value at the start of a cell; elsewhere it is kept as text, so 5"x
    // stays as it is. The quoted flag prevents a second opening after an empty quoted value.
    if (c == '"' && cell.text.empty() && !cell.quoted) {
      in_quotes = cell.quoted = true;
    } else if (c == ',') {
      cells->push_back(cell);
      cell = Cell();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      cell.text += static_cast<char>(c);
    }
  }
  if (in_quotes) throw HostError("line " + std::to_string(*line) + ": quoted value not ended");
  cells->push_back(cell);
  return true;
}

SqlValue parse_cell(const Cell &cell, const FieldDef &f, const std::string &where) {
  // Without quotes, empty means null, or the default where the field takes no nulls. With quotes
  // it goes on to the type's own checks, so "" gives blanks in a fixed character field.
  if (!cell.quoted && cell.text.empty()) return f.nullable ? SqlValue() : default_value(f);
  const std::string &t = cell.text;
  auto bad = [&](const std::string &what) { return HostError(where + ": " + what + " for field " + f.name); };
  switch (f.type) {
    case kChar: {
      std::string e;
      if (!utf8_to_ebcdic(t, &e)) throw bad("character outside the host character set");
      if (static_cast<int>(e.size()) > f.length) throw bad("value too long");
      std::string v = t;
      // The length is in EBCDIC bytes, so the blanks are counted from e and not from the UTF-8
      // text: Zoë has 4 bytes in t but 3 in e, and a length of 5 adds 2 blanks.
      if (!f.varying) v.append(f.length - e.size(), ' ');
      return SqlValue::text(v);
    }
    case kHex: {
      // Two digits make one byte: 0A1 is refused for its odd count, while 0A1B gives two bytes,
      // which a fixed field of length 4 fills up with two zero bytes.
      if (t.size() % 2 != 0 || static_cast<int>(t.size() / 2) > f.length) throw bad("hexadecimal value not valid");
      std::string bytes;
      for (size_t i = 0; i < t.size(); i += 2) {
        const int hi = HexDigitValue(t[i], HexLetters::AnyCase), lo = HexDigitValue(t[i + 1], HexLetters::AnyCase);
        if (hi < 0 || lo < 0) throw bad("hexadecimal value not valid");
        bytes += static_cast<char>(hi << 4 | lo);
      }
      if (!f.varying) bytes.append(f.length - bytes.size(), '\0');
      return SqlValue::blob(bytes);
    }
    case kBinary:
    case kZoned:
    case kPacked: {
      Decimal d;
      if (!parse_fixed(t, f.scale, &d)) throw bad("number not valid");
      // Binary fields are bounded by their bytes, decimals by their digits.
      if (f.type != kBinary && static_cast<int>(d.digits.size()) > f.digits) throw bad("number too large");
      if (f.type == kBinary) {
        uint8_t b[4];
        // Called for its range check; the bytes in b are dropped.
        if (!encode_binary(d, f.length, b)) throw bad("number too large");
      }
      return number_value(d);
    }
    default: {
      std::string stored;
      DateTimeForms stored_forms;  // ISO dates, times as HH:MM:SS
      stored_forms.time = TimeFormat::kJis;
      const bool ok = f.type == kDate   ? parse_date(t, stored_forms, &stored)
                      : f.type == kTime ? parse_time(t, stored_forms, &stored)
                                        : parse_timestamp(t, &stored);
      if (!ok) throw bad("value not valid");
      return SqlValue::text(stored);
    }
  }
}

}  // namespace

std::string csv_heading(const std::vector<FieldDef> &fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i].name;
  return out + "\r\n";
}

std::string csv_line(const std::vector<SqlValue> &values, const std::vector<FieldDef> &fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef &f = fields[i];
    const SqlValue &v = values[i];
    if (i) out += ',';
    // The comma is already written, so a null leaves an empty cell without quotes, which
    // parse_cell reads back as null for a nullable field.
    if (v.kind == SqlValue::kNull) continue;
    const std::string text = v.kind == SqlValue::kInt ? std::to_string(v.i) : v.s;
    switch (f.type) {
      case kChar: {
        std::string t = text;
        if (!f.varying) t.erase(t.find_last_not_of(' ') + 1);  // npos + 1 == 0: all blanks
        out += quote(t);
        break;
      }
      case kHex:
        out += quote(hex_text(v.s));
        break;
      case kBinary:
      case kZoned:
      case kPacked: {
        Decimal d = Decimal::from_int(v.i);
        // A number held as text of its digits replaces what was taken from v.i.
        if (v.kind != SqlValue::kInt) Decimal::parse_integer(v.s, &d);
        out += format_fixed(d, f.scale);
        break;
      }
      default:
        out += quote(text);
    }
  }
  return out + "\r\n";
}

void dump_csv(Db &db, const FileInfo &file, const MemberInfo &member, std::ostream &out) {
  out << csv_heading(file.fields);
  Stmt s(db, "SELECT * FROM " + file.table() + " WHERE m = ? ORDER BY rowid");
  s.bind(1, member.id);
  std::vector<SqlValue> values;
  while (s.step()) {
    values.clear();
    // Column 0 is the member id, so field i is column i + 1; load_csv inserts in the same layout.
    for (size_t i = 0; i < file.fields.size(); ++i) values.push_back(column_value(s.handle(), static_cast<int>(i + 1)));
    out << csv_line(values, file.fields);
  }
}

// Keeps references to in and file, so both must outlive the reader. With fields A, B, C, a heading
// of c,a gives order_ = {2, 0}, and next() fills in B.
CsvReader::CsvReader(std::istream &in, const FileInfo &file) : in_(in), file_(file) {
  std::vector<Cell> cells;
  if (!read_record(in_, &cells, &line_)) throw HostError("the CSV text is empty");
  for (const Cell &c : cells) {
    int k = -1;
    for (size_t i = 0; i < file.fields.size(); ++i)
      if (file.fields[i].name == upper(c.text)) k = static_cast<int>(i);
    if (k < 0) throw HostError("line 1: " + c.text + " is not a field of " + file.qualified());
    order_.push_back(k);
  }
}

bool CsvReader::next(std::vector<SqlValue> *values) {
  std::vector<Cell> cells;
  for (;;) {
    if (!read_record(in_, &cells, &line_)) return false;
    if (!(cells.size() == 1 && cells[0].text.empty() && !cells[0].quoted)) break;  // empty line
  }
  const std::string where = "line " + std::to_string(line_);
  if (cells.size() != order_.size())
    throw HostError(where + ": " + std::to_string(cells.size()) + " values, " + std::to_string(order_.size()) +
                    " expected");
  values->clear();
  // Fields without a column keep these values; the cells then overwrite the others through order_.
  for (const FieldDef &f : file_.fields) values->push_back(f.nullable ? SqlValue() : default_value(f));
  for (size_t i = 0; i < cells.size(); ++i) (*values)[order_[i]] = parse_cell(cells[i], file_.fields[order_[i]], where);
  return true;
}

long load_csv(Db &db, const FileInfo &file, const MemberInfo &member, std::istream &in) {
  // The heading is read before the transaction begins, so a wrong one throws before the delete. A
  // bad record throws before commit(), leaving the delete and the inserts uncommitted.
  CsvReader reader(in, file);
  Transaction tx(db);
  Stmt clear(db, "DELETE FROM " + file.table() + " WHERE m = ?");
  clear.bind(1, member.id).run();
  std::string sql = "INSERT INTO " + file.table() + " VALUES(?1";
  for (size_t i = 0; i < file.fields.size(); ++i) sql += ", ?" + std::to_string(i + 2);
  Stmt insert(db, sql + ")");
  long records = 0;
  std::vector<SqlValue> values;
  while (reader.next(&values)) {
    insert.bind(1, member.id);
    for (size_t i = 0; i < values.size(); ++i) bind_value(insert.handle(), static_cast<int>(i + 2), values[i]);
    insert.run();
    ++records;
  }
  tx.commit();
  return records;
}

}  // namespace tarn::host::admin
