// The fixed parts of a workbook, its styles, cell references and XML text.
#include "workbook_parts.h"

#include <cstdio>
#include <cstring>

#include "hex_digits.h"
#include "table_text.h"
#include "transfer_function.h"

namespace tarn::program {

// The relationships below spell these paths again, relative to their own folder, so a renamed part
// must be changed there as well.
const char kWorkbookPart[] = "xl/workbook.xml";
const char kWorkbookRelsPart[] = "xl/_rels/workbook.xml.rels";
const char kWorkbookSheetPart[] = "xl/worksheets/sheet1.xml";
const char kSharedStringsPart[] = "xl/sharedStrings.xml";
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kSpreadsheetNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Repeats the text of kXmlDeclaration and kSpreadsheetNamespace, and must stay in step with them.
const char kSheetStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const char kSheetEnd[] = "</sheetData></worksheet>";

namespace {

// Indexes into the cellXfs list that Styles writes: 0 is the plain cell, 1 the bold one, then the
// three temporal styles, then one number style for each scale from 0 to 30.
constexpr int kDateStyle = 2, kTimeStyle = 3, kTimestampStyle = 4, kFirstNumberStyle = 5;
constexpr int kMaxStyledScale = 30;
constexpr int kFirstNumberFormat = 164;  // the first id of a workbook's own formats

const char kRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPackageRelationships[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// Builds two lists in step: the number formats and the cell styles that use them. There are 3
// temporal and 31 number formats, so the ids run from 164 to 197 and cellXfs holds 36 entries with
// the two fixed ones. Scale 2 gets format "0.00" with id 169 and style index 7.
std::string Styles() {
  const char *const temporal[] = {"yyyy\\-mm\\-dd", "hh:mm:ss", "yyyy\\-mm\\-dd hh:mm:ss"};
  std::string formats, cells;
  int id = kFirstNumberFormat;
  // The id is raised only after both strings have used it, so a format and its cell style share
  // one id.
  auto add = [&](const std::string &code) {
    formats += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    cells += "<xf numFmtId=\"" + std::to_string(id++) +
             "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
             "applyNumberFormat=\"1\"/>";
  };
  // The order of these calls fixes the style indexes; it must match kDateStyle, kTimeStyle,
  // kTimestampStyle and kFirstNumberStyle.
  for (const char *code : temporal) add(code);
  for (int scale = 0; scale <= kMaxStyledScale; ++scale) add(scale == 0 ? "0" : "0." + std::string(scale, '0'));
  const int count = id - kFirstNumberFormat;
  // The schema prescribes the order of these sections. The count of cellXfs adds 2 for the plain
  // and bold entries written ahead of the generated ones.
  return std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + kSpreadsheetNamespace + "\"><numFmts count=\"" +
         std::to_string(count) + "\">" + formats +
         "</numFmts><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"" +
         std::to_string(count + 2) +
         "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>" +
         cells +
         "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

// The sheet's r:id must be the id that WorkbookRelationships gives the worksheet.
std::string Workbook() {
  return std::string(kXmlDeclaration) + "<workbook xmlns=\"" + kSpreadsheetNamespace + "\" xmlns:r=\"" +
         kRelationships + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The arguments go into the attributes unescaped, so they must hold no XML special characters.
std::string Relationship(const char *id, const char *type, const char *target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelationships + "/" + type + "\" Target=\"" +
         target + "\"/>";
}

// Targets are relative to the xl folder, where the workbook part lies.
std::string WorkbookRelationships() {
  return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kPackageRelationships + "\">" +
         Relationship("rId1", "worksheet", "worksheets/sheet1.xml") + Relationship("rId2", "styles", "styles.xml") +
         Relationship("rId3", "sharedStrings", "sharedStrings.xml") + "</Relationships>";
}

std::string PackageRelationships() {
  return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kPackageRelationships + "\">" +
         Relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>";
}

// An Override names its part from the package root, hence the slash put before each name. The
// .rels parts are covered by the Default for their extension.
std::string ContentTypes() {
  const std::string sheetml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  auto part = [&](const char *name, const char *type) {
    return std::string("<Override PartName=\"/") + name + "\" ContentType=\"" + sheetml + type + "\"/>";
  };
  return std::string(kXmlDeclaration) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         part(kWorkbookPart, "sheet.main+xml") + part(kWorkbookSheetPart, "worksheet+xml") +
         part("xl/styles.xml", "styles+xml") + part(kSharedStringsPart, "sharedStrings+xml") + "</Types>";
}

bool WriteMember(ZipWriter &zip, const char *name, const std::string &text) {
  return zip.StartMember(name) && zip.Write(text.data(), text.size()) && zip.EndMember();
}

// The character of the entity or _xHHHH_ escape at text[*at] (its first
// character already known), appended to out; false when it is none.
bool TakeEscape(const char *text, size_t n, size_t *at, std::string &out) {
  // Neither *at nor out is changed when the result is false; XmlUnescape relies on this to copy
  // the character as it stands.
  const char *start = text + *at;
  const size_t left = n - *at;
  if (*start == '_') {
    // The length is tested first, so the fixed positions 1 to 6 are within the text.
    if (left < 7 || start[1] != 'x' || start[6] != '_') return false;
    unsigned long code = 0;
    for (int k = 2; k < 6; ++k) {
      const int digit = HexDigitValue(start[k], HexLetters::AnyCase);
      if (digit < 0) return false;
      code = code * 16 + static_cast<unsigned long>(digit);
    }
    AppendUtf8(out, code);
    *at += 7;
    return true;
  }
  // The search covers at most 12 characters from the ampersand, enough for "&#x10FFFF;" with its
  // 10, so a stray ampersand does not pair with a distant semicolon.
  const void *semicolon = std::memchr(start, ';', left < 12 ? left : 12);
  if (!semicolon) return false;
  // The name leaves out the ampersand and the semicolon, which the final step adds back as 2:
  // "&amp;" gives "amp" and moves *at by 5.
  const std::string name(start + 1, static_cast<const char *>(semicolon) - start - 1);
  static const struct {
    const char *Name;
    char Character;
  } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  bool known = false;
  for (const auto &entity : kEntities) {
    if (name == entity.Name) {
      out += entity.Character;
      known = true;
    }
  }
  if (!known) {
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    unsigned long code = 0;
    for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
      const int digit =
          hex ? HexDigitValue(name[k], HexLetters::AnyCase) : (name[k] >= '0' && name[k] <= '9' ? name[k] - '0' : -1);
      if (digit < 0 || code > 0x10FFFF) return false;
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    AppendUtf8(out, code);
  }
  *at += name.size() + 2;
  return true;
}

}  // namespace

// A scale outside 0 to 30 is clamped to the nearest style: -1 gives 5, 2 gives 7 and 40 gives 35.
int NumberStyle(int scale) {
  if (scale < 0) scale = 0;
  return kFirstNumberStyle + (scale > kMaxStyledScale ? kMaxStyledScale : scale);
}

// Any type other than date and time gets the timestamp style, so the caller must have settled that
// the column is temporal.
int TemporalStyle(BYTE hostType) {
  if (hostType == TF_HOST_DATE) return kDateStyle;
  return hostType == TF_HOST_TIME ? kTimeStyle : kTimestampStyle;
}

// Stops at the first member that fails. The sheet and the shared strings are not written here,
// though the relationships and content types name both; the caller has to add them.
bool WriteWorkbookParts(ZipWriter &zip) {
  return WriteMember(zip, "xl/styles.xml", Styles()) && WriteMember(zip, kWorkbookPart, Workbook()) &&
         WriteMember(zip, kWorkbookRelsPart, WorkbookRelationships()) &&
         WriteMember(zip, "_rels/.rels", PackageRelationships()) &&
         WriteMember(zip, "[Content_Types].xml", ContentTypes());
}

// The column counts from 0. The letters have no zero digit, hence the n - 1 in each step: 25 gives
// "Z", and 26 starts with n = 27 and gives "AA".
std::string ColumnName(int column) {
  std::string name;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

// The inverse of ColumnName; the row digits are ignored. "AB12" gives 1 * 26 + 2 = 28, so column
// 27. Without a leading capital letter the result is -1.
int ColumnOfReference(const std::string &reference) {
  int column = 0;
  size_t i = 0;
  // The bound on column ends the loop before a long run of letters can overflow the int.
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && column < (1 << 20); ++i)
    column = column * 26 + (reference[i] - 'A' + 1);
  return i == 0 ? -1 : column - 1;
}

// Escapes text for element content; quotes are left alone, so the result does not suit an
// attribute value. XmlUnescape reverses it.
std::string XmlText(const std::string &text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '_': {
        // An underscore that would read as an escape is escaped itself.
        std::string escaped;
        // Only a trial: at itself stays put, so the characters after the underscore are written in
        // their turn. "_x0041_" becomes "_x005F_x0041_", which reads back as the original text.
        size_t after = at;
        out += TakeEscape(text.data(), text.size(), &after, escaped) ? "_x005F_" : "_";
        break;
      }
      default:
        // XML 1.0 does not allow most control characters. A carriage return is allowed, but a
        // parser would turn it into a line feed, so it is written as "_x000D_".
        if (c < 0x20 && c != '\t' && c != '\n') {
          char escape[8];
          std::snprintf(escape, sizeof escape, "_x%04X_", c);
          out += escape;
        } else {
          // Bytes from 0x80 up pass unchanged, so the text must already be UTF-8.
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// A single pass whose output is not read again: "&amp;lt;" gives "&lt;", not "<". An ampersand or
// underscore that starts no escape is kept.
std::string XmlUnescape(const char *text, size_t n) {
  std::string out;
  for (size_t at = 0; at < n;) {
    const char c = text[at];
    if ((c == '&' || c == '_') && TakeEscape(text, n, &at, out)) continue;
    out += c;
    ++at;
  }
  return out;
}

}  // namespace tarn::program
