// What the statements of the host language see of a catalogue: libraries,
// files with their fields, members, and the user's authority to them. The
// SQLite catalogue keeps its own; a catalogue over another database maps
// that database's objects onto these.
#ifndef TARN_HOSTSERVER_DATABASE_HOST_CATALOGUE_H
#define TARN_HOSTSERVER_DATABASE_HOST_CATALOGUE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authority.h"
#include "host_types.h"

namespace tarn::host::db {

struct Library {
  int64_t id = 0;
  std::string name, text;
  std::string owner, pubaut;  // owner "" when made by the administrator
  // What the database lets the server itself do with it, whoever the user.
  Authority reach{Authority::kAll};
};

struct FileInfo {
  int64_t id = 0;
  std::string library, name;
  bool source = false;
  std::string text, pubaut;
  std::vector<FieldDef> fields;
  std::string owner;  // "" when made by the administrator
  // A table of another database: its quoted relation and the column of each
  // field ("" for the tables "data_<id>" of the SQLite catalogue).
  std::string relation{};
  std::vector<std::string> columns{};
  // Of a table that holds several members: the column naming each record's
  // member, and the one that keeps the records' order ("": one member, in
  // the order the table keeps).
  std::string member_column{}, order_column{};
  bool view = false;                 // a logical file: read, never replaced
  Authority reach{Authority::kAll};  // as a library's
  std::string table() const { return relation.empty() ? "data_" + std::to_string(id) : relation; }
  std::string qualified() const { return library + "/" + name; }
};

struct MemberInfo {
  int64_t id = 0;
  std::string name, text, created;
};

class HostCatalogue {
 public:
  virtual ~HostCatalogue() = default;
  virtual std::optional<Library> library(const std::string &name) = 0;
  virtual std::vector<Library> libraries() = 0;
  // Libraries of "*LIBL" (system portion, then user portion) or "*USRLIBL".
  virtual std::vector<std::string> library_list(bool user_only) = 0;
  virtual std::vector<FileInfo> files(const std::string &library) = 0;
  // library "" or "*LIBL" or "*USRLIBL": the first library of the list
  // holding the file. Throws IWS9811 / IWS9812.
  virtual FileInfo resolve_file(const std::string &library, const std::string &name, int offset = -1) = 0;
  virtual std::vector<MemberInfo> members(const FileInfo &file) = 0;
  // name "" or "*FIRST": the oldest member. Throws IWS9813.
  virtual MemberInfo resolve_member(const FileInfo &file, const std::string &name, int offset = -1) = 0;
  virtual int64_t record_count(const FileInfo &file, const MemberInfo &member) = 0;
  virtual Authority authority(const Library &library) = 0;
  virtual Authority authority(const FileInfo &file) = 0;
  // Throw IWS9818 (file) or IWS9819 (library) unless the user holds need; a
  // file also needs *USE of its library.
  virtual void require(const FileInfo &file, Authority need, int offset = -1) = 0;
  virtual void require_library(const std::string &library, Authority need, int offset = -1) = 0;
};

}  // namespace tarn::host::db

#endif
