// The REPLACE statement of an upload, piece by piece.
#include "replace_statement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tarn::program {

namespace {

// One row holds the parts of a request and the exact statement they must give, blanks included.
struct StatementCase {
  std::vector<const char *> fields;  // empty: no description
  // Decides which clauses appear: the file type, authority and file text are written only when
  // files are created, so the first row's authority leaves no trace.
  char create;
  char fileType;
  const char *hostFile;
  const char *recordLength;
  char authority;
  const char *reference;
  const char *fileText;
  const char *memberText;
  const char *statement;
};

// The parts end in a blank of their own, which explains the two blanks before CRTMBR and the one
// at the end. Text clauses appear only for texts that are not empty. Rows that create files give
// either a record length or a reference file, which become RCDLEN or REFFILE in the same place.
// Names keep their case, as lib/new(m) shows.
TEST(ReplaceStatement, EveryCreateForm) {
  const std::vector<StatementCase> cases = {
      {{"CUST", "NAME", "AMT"},
       kCreateNothing,
       kHostDataFile,
       "LIB/FILE(MBR)",
       "",
       kAuthorityReadWrite,
       "",
       "",
       "",
       "REPLACE CUST,NAME,AMT INTO LIB/FILE(MBR) CRTFILE(NO)  CRTMBR(NO) "},
      {{},
       kCreateMembers,
       kHostDataFile,
       "LIB/FILE(M2)",
       "",
       kAuthorityReadWrite,
       "",
       "",
       "Weekly",
       "REPLACE * INTO LIB/FILE(M2) CRTFILE(NO)  CRTMBR(YES) MBRTEXT('Weekly') "},
      {{},
       kCreateFiles,
       kHostSourceFile,
       "LIB/SRC",
       "92",
       kAuthorityAll,
       "",
       "Data",
       "",
       "REPLACE * INTO LIB/SRC CRTFILE(YES) FILETYPE(SOURCE) RCDLEN(92) PUBAUT(ALL) FILETEXT('Data')  CRTMBR(YES) "},
      {{"A", "B"},
       kCreateFiles,
       kHostDataFile,
       "LIB/NEW",
       "",
       kAuthorityReadOnly,
       "LIB/REF",
       "",
       "",
       "REPLACE A,B INTO LIB/NEW CRTFILE(YES) FILETYPE(DATA) REFFILE(LIB/REF) PUBAUT(READ)  CRTMBR(YES) "},
      {{"A"},
       kCreateFiles,
       kHostDataFile,
       "lib/new(m)",
       "",
       kAuthorityReadWrite,
       "lib/ref",
       "",
       "Mixed Case",
       "REPLACE A INTO lib/new(m) CRTFILE(YES) FILETYPE(DATA) REFFILE(lib/ref) PUBAUT(READ/WRITE)  CRTMBR(YES) "
       "MBRTEXT('Mixed Case') "},
      {{},
       kCreateFiles,
       kHostDataFile,
       "LIB/NEW",
       "80",
       kAuthorityNone,
       "",
       "",
       "",
       "REPLACE * INTO LIB/NEW CRTFILE(YES) FILETYPE(DATA) RCDLEN(80) PUBAUT(NONE)  CRTMBR(YES) "},
      // Texts go in as typed: apostrophes the user doubled stay doubled,
      // and a single one is not doubled.
      {{},
       kCreateFiles,
       kHostDataFile,
       "LIB/NEW",
       "80",
       kAuthorityAll,
       "",
       "O''Brien",
       "Bob's",
       "REPLACE * INTO LIB/NEW CRTFILE(YES) FILETYPE(DATA) RCDLEN(80) PUBAUT(ALL) FILETEXT('O''Brien')  CRTMBR(YES) "
       "MBRTEXT('Bob's') "},
  };
  for (const StatementCase &c : cases) {
    TransferRequest r;
    r.CreateObjects = c.create;
    r.HostFileType = c.fileType;
    r.HostFile = c.hostFile;
    SetNumberText(r.RecordLength, c.recordLength);
    r.PublicAuthority = c.authority;
    r.ReferenceFile = c.reference;
    r.FileText = c.fileText;
    r.MemberText = c.memberText;
    // Without field names the vector is empty and its data pointer may be null. The count is then
    // 0 and the last argument false, and the statement must say * in place of a field list.
    std::vector<FieldTemplate> fields(c.fields.size());
    // strcpy checks no length, so a name added to the table must fit in Name with its terminating
    // zero.
    for (size_t i = 0; i < c.fields.size(); ++i) std::strcpy(fields[i].Name, c.fields[i]);
    EXPECT_EQ(BuildReplaceStatement(r, fields.data(), static_cast<int>(fields.size()), !c.fields.empty()), c.statement);
  }
}

}  // namespace

}  // namespace tarn::program
