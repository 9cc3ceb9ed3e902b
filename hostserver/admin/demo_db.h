// The demonstration database: a few libraries, files of every host type
// (with nulls, varying fields, negative and fractional numbers, national
// characters), a file with several members, a source file, and a large
// file of a chosen size for benchmarks. The same arguments give the same
// contents.
#ifndef TARN_HOSTSERVER_ADMIN_DEMO_DB_H
#define TARN_HOSTSERVER_ADMIN_DEMO_DB_H

#include <string>

namespace tarn::host::admin {

// Builds the database in a new file. false with *error when it cannot.
bool build_demo_db(const std::string &path, long big_records, std::string *error);

}  // namespace tarn::host::admin

#endif
