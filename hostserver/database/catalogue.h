// The host catalogue on SQLite: libraries, physical files (data and source)
// with their fields, and members. Each file keeps its records in one SQLite
// table "data_<id>" whose column "m" names the member and whose columns
// "c1".."cn" hold the fields; the rowid keeps arrival order.
#ifndef TARN_HOSTSERVER_DATABASE_CATALOGUE_H
#define TARN_HOSTSERVER_DATABASE_CATALOGUE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authority.h"
#include "host_catalogue.h"
#include "host_types.h"
#include "sql.h"

namespace tarn::host::db {

enum class ListPortion { kNone = 0, kSystem = 1, kUser = 2 };

// The fields of a new file named name, lengths following from types.
// Throws IWS9816 unless they make a file.
std::vector<FieldDef> normalized_fields(const std::string &name, const std::vector<FieldDef> &given);

// Names of the three fields of a source file.
extern const char kSourceSequence[], kSourceDate[], kSourceData[];
std::vector<FieldDef> source_fields(int record_length);

class Catalogue : public HostCatalogue, public AuthorityStore {
 public:
  explicit Catalogue(Db &db) : db_(db) {}
  // Creates the catalogue tables when missing.
  void ensure_schema();

  std::optional<Library> library(const std::string &name) override;
  std::vector<Library> libraries() override;
  // Libraries of "*LIBL" (system portion, then user portion) or "*USRLIBL".
  std::vector<std::string> library_list(bool user_only) override;
  int64_t create_library(const std::string &name, const std::string &text, ListPortion portion);

  std::optional<FileInfo> file(const std::string &library, const std::string &name);
  std::vector<FileInfo> files(const std::string &library) override;
  // library "" or "*LIBL" or "*USRLIBL": the first library of the list
  // holding the file. Throws IWS9811 / IWS9812.
  FileInfo resolve_file(const std::string &library, const std::string &name, int offset = -1) override;
  // The fields a new file would have, lengths following from types; throws
  // unless the file can be created.
  std::vector<FieldDef> new_file_fields(const std::string &library, const std::string &name,
                                        const std::vector<FieldDef> &given);
  FileInfo create_file(const std::string &library, const std::string &name, bool source, const std::string &text,
                       const std::string &pubaut, const std::vector<FieldDef> &fields, const std::string &owner = "");

  std::vector<MemberInfo> members(const FileInfo &file) override;
  std::optional<MemberInfo> member(const FileInfo &file, const std::string &name);
  // name "" or "*FIRST": the oldest member. Throws IWS9813.
  MemberInfo resolve_member(const FileInfo &file, const std::string &name, int offset = -1) override;
  MemberInfo create_member(const FileInfo &file, const std::string &name, const std::string &text);
  int64_t record_count(const FileInfo &file, const MemberInfo &member) override;

  // From now on the authority of user (upper case) is checked; until then
  // every object is open to all (authority.cpp).
  void check_authority_of(const std::string &user);
  Authority authority(const Library &library) override;
  Authority authority(const FileInfo &file) override;
  // Throw IWS9818 (file) or IWS9819 (library) unless the user holds need; a
  // file also needs *USE of its library.
  void require(const FileInfo &file, Authority need, int offset = -1) override;
  void require_library(const std::string &library, Authority need, int offset = -1) override;

 protected:
  // The authorities kept in tarn_library, tarn_file and tarn_authority.
  Facts authority_facts(const std::string &object) override;
  std::optional<Authority> private_authority(const std::string &object, const std::string &user) override;
  void set_public_authority(const std::string &object, Authority a) override;
  void set_private_authority(const std::string &object, const std::string &user,
                             const std::optional<Authority> &a) override;

 private:
  std::vector<FieldDef> load_fields(int64_t file_id);
  Authority authority_of(const std::string &object, const std::string &owner, const std::string &pubaut);
  Db &db_;
  bool checking_ = false;
  std::string user_;
};

}  // namespace tarn::host::db

#endif
