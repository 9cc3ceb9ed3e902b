// Members as CSV text: a heading line with the field names, then one line
// per record. Character, hexadecimal, date and time values are quoted,
// numbers are not, and an empty unquoted value is NULL. Text is UTF-8;
// fixed-length character values are written without their trailing blanks.
#ifndef TARN_HOSTSERVER_ADMIN_CSV_H
#define TARN_HOSTSERVER_ADMIN_CSV_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "record_codec.h"
#include "sql.h"

namespace tarn::host::admin {

// The heading line, and the line of one record of stored values.
std::string csv_heading(const std::vector<db::FieldDef> &fields);
std::string csv_line(const std::vector<db::SqlValue> &values, const std::vector<db::FieldDef> &fields);

// Reads the records of CSV text for the fields of a file: its heading
// names the fields of its columns, the others take their defaults.
class CsvReader {
 public:
  // Reads the heading; throws HostError when it is not valid.
  CsvReader(std::istream &in, const db::FileInfo &file);
  // The next record's stored values, false at the end; throws HostError
  // naming the line that is not valid.
  bool next(std::vector<db::SqlValue> *values);

 private:
  std::istream &in_;
  const db::FileInfo &file_;
  std::vector<int> order_;  // field of each column
  long line_ = 0;
};

// Writes the member's records. Throws on database errors.
void dump_csv(db::Db &db, const db::FileInfo &file, const db::MemberInfo &member, std::ostream &out);
// Replaces the member's records by those of the CSV text, in one
// transaction. Returns the number of records, or throws HostError naming
// the line that is not valid (the member is then unchanged).
long load_csv(db::Db &db, const db::FileInfo &file, const db::MemberInfo &member, std::istream &in);

}  // namespace tarn::host::admin

#endif
