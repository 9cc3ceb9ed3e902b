// Building the REPLACE statement.
#include "replace_statement.h"

namespace tarn::program {

namespace {

// A quoted text piece, the text as typed: an apostrophe in it is written
// doubled by the user, as the host expects, and one left single makes the
// host refuse the statement.
void AppendQuoted(std::string &statement, const char *keyword, const std::string &text) {
  statement += keyword;
  statement += "('";
  statement += text;
  statement += "') ";
}

}  // namespace

std::string BuildReplaceStatement(const TransferRequest &request, const FieldTemplate *fields, int count,
                                  bool described) {
  std::string text = "REPLACE ";
  if (described) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ',';
      text += fields[i].Name;
    }
  } else {
    text += '*';
  }
  text += " INTO ";
  text += request.HostFile;
  text += " CRTFILE";
  if (request.CreateObjects == kCreateFiles) {
    text += request.HostFileType == kHostSourceFile ? "(YES) FILETYPE(SOURCE) " : "(YES) FILETYPE(DATA) ";
    if (described) {
      text += "REFFILE(";
      text += request.ReferenceFile;
    } else {
      text += "RCDLEN(";
      text += request.RecordLength.Text;
    }
    text += ") ";
    switch (request.PublicAuthority) {
      case kAuthorityReadWrite:
        text += "PUBAUT(READ/WRITE) ";
        break;
      case kAuthorityReadOnly:
        text += "PUBAUT(READ) ";
        break;
      case kAuthorityAll:
        text += "PUBAUT(ALL) ";
        break;
      case kAuthorityNone:
        text += "PUBAUT(NONE) ";
        break;
      default:
        break;
    }
    if (!request.FileText.empty()) AppendQuoted(text, "FILETEXT", request.FileText);
  } else {
    text += "(NO) ";
  }
  text += " CRTMBR";
  if (request.CreateObjects == kCreateNothing) {
    text += "(NO) ";
  } else {
    text += "(YES) ";
    if (!request.MemberText.empty()) AppendQuoted(text, "MBRTEXT", request.MemberText);
  }
  return text;
}

}  // namespace tarn::program
