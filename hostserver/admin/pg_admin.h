// The administration commands on a PostgreSQL database: each in one
// transaction, objects made as tarnhost serve --pg makes them.
#ifndef TARN_HOSTSERVER_ADMIN_PG_ADMIN_H
#define TARN_HOSTSERVER_ADMIN_PG_ADMIN_H

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pg_catalogue.h"

namespace tarn::host::admin {

// Each throws HostError or pg::PgError, changing nothing.
class PgAdmin {
 public:
  // Connects and prepares the server's schema; false with *error.
  bool open(const std::string &conninfo, std::string *error);
  void create_library(const std::string &name, const std::string &text, db::ListPortion portion);
  // The host's authorities, as AuthorityStore's grant and revoke.
  void grant(const std::string &object, const std::string &user, db::Authority a);
  void revoke(const std::string &object, const std::string &user, db::Authority a);
  void create_file(const std::string &library, const std::string &file, bool source, const std::string &text,
                   const std::vector<db::FieldDef> &fields);
  void create_member(const std::string &library, const std::string &file, const std::string &member,
                     const std::string &text);
  // Replaces the member's records by those of the CSV text; their number.
  long load(const std::string &library, const std::string &file, const std::string &member, std::istream &in);
  void dump(const std::string &library, const std::string &file, const std::string &member, std::ostream &out);
  // The demonstration database (build_demo_db's) in this database.
  void demo(long big_records);

 private:
  // Runs f in a transaction, rolled back when it throws.
  template <typename F>
  void transaction(F f);
  pg::PgConn conn_;
  std::unique_ptr<pg::PgCatalogue> catalogue_;
};

}  // namespace tarn::host::admin

#endif
