// Values between PostgreSQL's text forms and the stored forms of the SQLite
// catalogue (numbers unscaled, dates and times as ISO text, bytes as blobs),
// which the record codec reads and writes.
#ifndef TARN_HOSTSERVER_PG_PG_VALUES_H
#define TARN_HOSTSERVER_PG_PG_VALUES_H

#include <string>

#include "host_types.h"
#include "record_codec.h"

namespace tarn::host::pg {

using db::SqlValue;

// A value of a result column (text form) as stored for a field of this
// type: numbers unscaled, bytea as its bytes.
SqlValue stored_value(const char *text, int length, const db::FieldDef &f);

// A stored value in COPY's text form for a column of this field.
std::string copy_text(const SqlValue &v, const db::FieldDef &f);

}  // namespace tarn::host::pg

#endif
