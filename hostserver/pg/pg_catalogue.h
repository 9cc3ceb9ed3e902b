// The host catalogue over a PostgreSQL database that the server did not
// create: a schema is a library, a table a physical file of one member of
// the file's own name, a view a logical file (read, never replaced). Names
// that are host names (upper case, at most 10 characters) are used as they
// are; others get a system name kept in the server's own schema. Columns of
// a type the host has no field for are left out, and named in the log.
// Authorities are the host's, kept in the server's schema: a table or
// schema the server did not create has no owner and public authority *USE
// until the administrator grants more; the role's own privileges limit
// every user's.
#ifndef TARN_HOSTSERVER_PG_PG_CATALOGUE_H
#define TARN_HOSTSERVER_PG_PG_CATALOGUE_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue.h"
#include "host_catalogue.h"
#include "pg_connection.h"

namespace tarn::host::pg {

using db::Authority;
using db::FieldDef;
using db::FileInfo;
using db::Library;
using db::MemberInfo;

// The host field of a column of the given type (pg_type.typname) and type
// modifier; false for a type the host has no field for.
bool host_field_of(const std::string &type, int typmod, FieldDef *out);

// The system name of the n-th long name beginning as sql_name does: its
// first five characters that are host name characters, upper case, then n
// in five digits ("postal_code", 1: "POSTA00001").
std::string system_name(const std::string &sql_name, int n);

class PgCatalogue : public db::HostCatalogue, public db::AuthorityStore {
 public:
  // list: the schemas of the role's search path, which make "*LIBL".
  PgCatalogue(PgConn &conn, std::vector<std::string> list) : conn_(conn), list_(std::move(list)) {}

  std::optional<Library> library(const std::string &name) override;
  std::vector<Library> libraries() override;
  std::vector<std::string> library_list(bool user_only) override;
  std::vector<FileInfo> files(const std::string &library) override;
  FileInfo resolve_file(const std::string &library, const std::string &name, int offset = -1) override;
  std::vector<MemberInfo> members(const FileInfo &file) override;
  MemberInfo resolve_member(const FileInfo &file, const std::string &name, int offset = -1) override;
  int64_t record_count(const FileInfo &file, const MemberInfo &member) override;
  // From now on the authority of user (upper case) is checked; until then
  // only the role's own privileges apply.
  void check_authority_of(const std::string &user);
  Authority authority(const Library &library) override;
  Authority authority(const FileInfo &file) override;
  void require(const FileInfo &file, Authority need, int offset = -1) override;
  void require_library(const std::string &library, Authority need, int offset = -1) override;

  // What the administrator and REPLACE create: a library is a schema
  // (public authority *CHANGE), a file a table partitioned by member name
  // (column tarn_member, with the records' order in tarn_rrn) whose host
  // fields are kept in the server's schema, a member one partition. Throw
  // HostError as the SQLite catalogue does, PgError when the database refuses.
  void create_library(const std::string &name, const std::string &text, db::ListPortion portion);
  FileInfo create_file(const std::string &library, const std::string &name, bool source, const std::string &text,
                       const std::string &pubaut, const std::vector<FieldDef> &fields, const std::string &owner = "");
  MemberInfo create_member(const FileInfo &file, const std::string &name, const std::string &text);
  // Appends records (stored values, one a field) to a member (of a file the
  // server created: numbered on from first_rrn).
  void append_records(const FileInfo &file, const MemberInfo &member, const std::vector<std::vector<SqlValue>> &rows,
                      int64_t first_rrn = 1);
  // The schema and table names of a file.
  std::pair<std::string, std::string> sql_names(const FileInfo &file);

 protected:
  // The authorities kept in tarnhost.authorities.
  Facts authority_facts(const std::string &object) override;
  std::optional<Authority> private_authority(const std::string &object, const std::string &user) override;
  void set_public_authority(const std::string &object, Authority a) override;
  void set_private_authority(const std::string &object, const std::string &user,
                             const std::optional<Authority> &a) override;

 private:
  struct Schema {
    Library library;
    std::string sql_name;
  };
  std::vector<Schema> schemas();
  std::optional<Schema> schema(const std::string &host_name);
  // The host names of SQL names of one kind ('L' library, 'F' file, 'C'
  // field) within one parent, giving system names where needed.
  std::vector<std::string> host_names(char kind, const std::string &parent, const std::vector<std::string> &names);
  // The public authorities granted, by object.
  std::map<std::string, std::string> public_authorities();
  Authority authority_of(const std::string &object, const std::string &owner, const std::string &pubaut,
                         Authority reach);

  PgConn &conn_;
  std::vector<std::string> list_;
  bool checking_ = false;
  std::string user_;
};

}  // namespace tarn::host::pg

#endif
