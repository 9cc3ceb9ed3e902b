// The objects and the table of authorities that the authority tests of each
// catalogue share: SALES (public *CHANGE) holds four files owned by OWNER,
// each public authority once, each with one member of one record; LOCKED
// (public *USE) and HIDDEN (public *EXCLUDE) hold one file open to all.
// GRANTED holds private authorities: *EXCLUDE to PUBALL, *CHANGE to PUBEXC,
// *USE to HIDDEN. OTHER holds none.
#ifndef TARN_HOSTSERVER_DATABASE_TESTS_AUTHORITY_CASES_H
#define TARN_HOSTSERVER_DATABASE_TESTS_AUTHORITY_CASES_H

#include "authority.h"
#include "catalogue.h"

namespace tarn::host::db::test {

// Builds them in catalogue c (create_library, create_file, create_member,
// grant as the catalogues have them); add_record(file, member) stores the
// member's one record, "one".
template <typename C, typename AddRecord>
void build_access_objects(C &c, AddRecord add_record) {
  c.create_library("SALES", "", ListPortion::kUser);
  c.create_library("LOCKED", "", ListPortion::kUser);
  c.create_library("HIDDEN", "", ListPortion::kUser);
  c.grant("LOCKED", kPublicUser, Authority::kUse);
  c.grant("HIDDEN", kPublicUser, Authority::kExclude);
  auto file = [&](const char *library, const char *name, const char *pubaut, const char *owner) {
    FieldDef f;
    f.name = "TEXT";
    f.type = kChar;
    f.length = 10;
    const FileInfo info = c.create_file(library, name, false, "", pubaut, {f}, owner);
    add_record(info, c.create_member(info, name, ""));
  };
  file("SALES", "PUBALL", "*ALL", "OWNER");
  file("SALES", "PUBCHG", "*CHANGE", "OWNER");
  file("SALES", "PUBUSE", "*USE", "OWNER");
  file("SALES", "PUBEXC", "*EXCLUDE", "OWNER");
  file("LOCKED", "OPEN", "*ALL", "");
  file("HIDDEN", "OPEN", "*ALL", "");
  c.grant("SALES/PUBALL", "GRANTED", Authority::kExclude);
  c.grant("SALES/PUBEXC", "GRANTED", Authority::kChange);
  c.grant("HIDDEN", "GRANTED", Authority::kUse);
}

// Statements on a file of SALES (%s: the file) and the authority each needs.
struct AuthorityStatement {
  const char *text;
  Authority needs;
};
inline const AuthorityStatement kAuthorityStatements[] = {
    {"SELECT * FROM SALES/%s", Authority::kUse},
    {"EXTRACT COLUMNS SALES/%s", Authority::kUse},
    {"EXTRACT TABLES SALES/%s(*)", Authority::kUse},
    {"REPLACE * INTO SALES/%s(%s) CRTFILE(NO)  CRTMBR(NO) ", Authority::kChange},
    {"REPLACE * INTO SALES/%s(NEWMBR) CRTFILE(NO)  CRTMBR(YES) ", Authority::kChange},
};

// What each user holds to each file of SALES.
struct HeldAuthority {
  const char *user;
  const char *file;
  Authority held;
};
inline const HeldAuthority kHeldAuthorities[] = {
    {"OWNER", "PUBALL", Authority::kAll},       {"OWNER", "PUBCHG", Authority::kAll},
    {"OWNER", "PUBUSE", Authority::kAll},       {"OWNER", "PUBEXC", Authority::kAll},
    {"OTHER", "PUBALL", Authority::kAll},       {"OTHER", "PUBCHG", Authority::kChange},
    {"OTHER", "PUBUSE", Authority::kUse},       {"OTHER", "PUBEXC", Authority::kExclude},
    {"GRANTED", "PUBALL", Authority::kExclude}, {"GRANTED", "PUBCHG", Authority::kChange},
    {"GRANTED", "PUBUSE", Authority::kUse},     {"GRANTED", "PUBEXC", Authority::kChange},
};

// Statements on the libraries, who runs them and the answer: "ok" or the
// refusal (kNewFile completes a REPLACE that creates a file).
inline const char kNewFile[] = " CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(NONE)  CRTMBR(YES) ";
struct LibraryCase {
  const char *user;
  const char *statement;
  const char *expected;
};
inline const LibraryCase kLibraryCases[] = {
    {"OTHER", "SELECT * FROM LOCKED/OPEN", "ok"},
    {"OTHER", "REPLACE * INTO LOCKED/OPEN(OPEN) CRTFILE(NO)  CRTMBR(NO) ", "ok"},
    {"OTHER", "REPLACE * INTO LOCKED/OPEN(NEWMBR) CRTFILE(NO)  CRTMBR(YES) ",
     "IWS9819 Not authorized to library LOCKED: *CHANGE authority needed."},
    {"OTHER", "REPLACE * INTO LOCKED/NEW CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(NONE)  CRTMBR(YES) ",
     "IWS9819 Not authorized to library LOCKED: *CHANGE authority needed."},
    {"OTHER", "SELECT * FROM HIDDEN/OPEN", "IWS9819 Not authorized to library HIDDEN: *USE authority needed."},
    {"OTHER", "EXTRACT TABLES HIDDEN/*", "IWS9819 Not authorized to library HIDDEN: *USE authority needed."},
    {"GRANTED", "SELECT * FROM HIDDEN/OPEN", "ok"},
};

}  // namespace tarn::host::db::test

#endif
