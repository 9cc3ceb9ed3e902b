// Host field types and the field definitions of the catalogue.
#ifndef TARN_HOSTSERVER_DATABASE_HOST_TYPES_H
#define TARN_HOSTSERVER_DATABASE_HOST_TYPES_H

#include <cstdint>
#include <string>
#include <vector>

#include "transfer_function.h"

namespace tarn::host::db {

// Host data type codes as the PC sees them.
enum HostType : uint8_t {
  kHex = TF_HOST_HEX,
  kBinary = TF_HOST_BINARY,
  kChar = TF_HOST_CHARACTER,
  kZoned = TF_HOST_ZONED,
  kPacked = TF_HOST_PACKED,
  kDate = TF_HOST_DATE,
  kTime = TF_HOST_TIME,
  kTimestamp = TF_HOST_TIMESTAMP,
};

constexpr uint8_t kFlagVarying = 0x40;
constexpr uint8_t kFlagNullCapable = 0x80;
constexpr int kMaxDigits = 31;
constexpr size_t kMaxNameLength = 10;

struct FieldDef {
  std::string name;
  HostType type = kChar;
  // Characters or bytes of data (the data area of a varying field); for
  // zoned and packed fields the number of digits decides it (see
  // data_length); for date, time and timestamp it follows the date and time
  // forms of the conversation.
  int length = 1;
  int digits = 0;  // binary, zoned, packed
  int scale = 0;   // binary, zoned, packed
  bool varying = false;
  bool nullable = false;
  std::string text;
};

// Bytes of a zoned or packed field of this many digits.
inline int packed_bytes(int digits) { return digits / 2 + 1; }
// Default digits of a binary field of 2 or 4 bytes.
inline int binary_digits(int bytes) { return bytes == 2 ? 4 : 9; }

// A field definition from its parts; `length` as FieldDef keeps it.
inline FieldDef field_def(const std::string &name, HostType type, int length, int digits = 0, int scale = 0,
                          bool nullable = false, bool varying = false, const std::string &text = std::string()) {
  FieldDef f;
  f.name = name;
  f.type = type;
  f.length = length;
  f.digits = digits;
  f.scale = scale;
  f.nullable = nullable;
  f.varying = varying;
  f.text = text;
  return f;
}

bool is_numeric(HostType t);
bool is_datetime(HostType t);
// Checks a definition; on failure returns the reason.
bool check_field(const FieldDef &f, std::string *why);
// A host name: 1 to 10 characters of A-Z 0-9 $ # @ _, not starting with a digit.
bool valid_name(const std::string &name);
std::string upper(std::string s);
// Catalogue type names ("CHAR", "PACKED", ...) and back.
const char *type_name(const FieldDef &f);
bool parse_type_name(const std::string &name, HostType *type, bool *varying);

}  // namespace tarn::host::db

#endif
