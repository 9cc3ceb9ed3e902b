/*
 * Turns plain text and numbers into what the browsing dialogs show and write, with no window calls
 * and no state kept between calls. For listings, the last name of a list is isolated and put into
 * an EXTRACT TABLES statement, host records become TAB-joined rows, and a picked row is cut back
 * to the name to write. For clauses, a constant table selects the tool buttons, and ApplyTool
 * edits a ClauseEdit in place, mostly through Surround, Replace and AppendToClause. The inserting
 * helpers use Start and End as plain offsets, so callers must keep Start <= End <= Text.size().
 */
#include "browse_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "request_rules.h"
#include "resource_ids.h"

namespace tarn::program {

namespace {

// Both ends belong to the range, so a single control is written with the same id twice. The ranges
// rest on the numeric order of the resource ids: renumbering one can move a button into or out of
// a group without a compile error.
struct ToolRange {
  int First, Last;
};

bool InRanges(int id, std::initializer_list<ToolRange> ranges) {
  for (const ToolRange &range : ranges)
    if (id >= range.First && id <= range.Last) return true;
  return false;
}

// What each tool button inserts: its caption, function names without
// their parentheses.
const char *InsertionText(int id) {
  switch (id) {
    case IDC_FC_AVG:
      return "AVG";
    case IDC_FC_MAX:
      return "MAX";
    case IDC_FC_MIN:
      return "MIN";
    case IDC_FC_SUM:
      return "SUM";
    case IDC_FC_SUBSTR:
      return "SUBSTR";
    case IDC_FC_VALUE:
      return "VALUE";
    // The CURRENT button and the plain function share one word; ApplyTool makes the difference,
    // writing "CURRENT(DATE)" for the first and wrapping "DATE(" and ")" around the selection for
    // the second.
    case IDC_FC_CURRENT_DATE:
    case IDC_FC_DATE:
      return "DATE";
    case IDC_FC_CURRENT_TIME:
    case IDC_FC_TIME:
      return "TIME";
    case IDC_FC_CURRENT_TIMESTAMP:
    case IDC_FC_TIMESTAMP:
      return "TIMESTAMP";
    case IDC_FC_CURRENT_TIMEZONE:
      return "TIMEZONE";
    case IDC_FC_DIGITS:
      return "DIGITS";
    case IDC_FC_CHAR_USA:
      return "USA";
    case IDC_FC_CHAR_ISO:
      return "ISO";
    case IDC_FC_CHAR_EUR:
      return "EUR";
    case IDC_FC_CHAR_JIS:
      return "JIS";
    case IDC_FC_YEAR:
      return "YEAR";
    case IDC_FC_MONTH:
      return "MONTH";
    case IDC_FC_DAY:
      return "DAY";
    case IDC_FC_DAYS:
      return "DAYS";
    case IDC_FC_HOUR:
      return "HOUR";
    case IDC_FC_MINUTE:
      return "MINUTE";
    case IDC_FC_SECOND:
      return "SECOND";
    case IDC_FC_MICROSECOND:
      return "MICROSECOND";
    case IDC_FC_EQ:
      // The comparison operators carry their own blanks, so they can go straight behind a name:
      // "A" becomes "A = ".
      return " = ";
    case IDC_FC_GE:
      return " >= ";
    case IDC_FC_LE:
      return " <= ";
    case IDC_FC_NE:
      return " <> ";
    case IDC_FC_GT:
      return " > ";
    case IDC_FC_LT:
      return " < ";
    case IDC_FC_PERCENT:
      // The two wildcards carry no blanks, because inside a quoted pattern a blank would count as
      // a character to match.
      return "%";
    case IDC_FC_UNDERSCORE:
      return "_";
    case IDC_FC_IS_NULL:
      return " IS NULL";
    case IDC_FC_IS_NOT_NULL:
      return " ISNOT NULL";
    case IDC_FC_PLUS:
      return " + ";
    case IDC_FC_MINUS:
      return " - ";
    case IDC_FC_TIMES:
      return " * ";
    case IDC_FC_DIVIDE:
      return " / ";
    case IDC_FC_AND:
      return " AND ";
    case IDC_FC_OR:
      return " OR ";
    case IDC_FC_NOT:
      return "NOT ";
    default:
      return "";  // the parentheses buttons insert an empty name
  }
}

// These buttons wrap the selection as a call. The two parentheses buttons count as functions with
// an empty name, which is how "A B" becomes "(A B)".
bool IsFunction(int id) {
  return InRanges(id, {{IDC_FC_AVG, IDC_FC_SUM},
                       {IDC_FC_VALUE, IDC_FC_VALUE},
                       {IDC_FC_DIGITS, IDC_FC_DIGITS},
                       {IDC_FC_DATE, IDC_FC_MICROSECOND},
                       {IDC_FC_EXPR_PARENS, IDC_FC_EXPR_PARENS},
                       {IDC_FC_JOINER_PARENS, IDC_FC_JOINER_PARENS}});
}

// These buttons write behind the selection and leave the selected text in place. AND, OR and NOT
// have branches of their own in ApplyTool.
bool InsertsAtEnd(int id) {
  return InRanges(id, {{IDC_FC_EQ, IDC_FC_LT},
                       {IDC_FC_PERCENT, IDC_FC_UNDERSCORE},
                       {IDC_FC_PLUS, IDC_FC_DIVIDE},
                       {IDC_FC_IS_NULL, IDC_FC_IS_NOT_NULL}});
}

// `before` goes in at the start of the selection and `after` behind it;
// the caret lands `caret` characters into `after`, or behind it (npos).
void Surround(ClauseEdit &clause, const std::string &before, const std::string &after, size_t caret) {
  // The later position is filled first, because inserting at Start would shift End. With "A" of "A
  // B" selected, "SUM(" and ")" give "A) B", then "SUM(A) B"; the old End 1 moves to 1 + 4 = 5,
  // and npos puts the caret behind the ")" at 6.
  clause.Text.insert(clause.End, after);
  clause.Text.insert(clause.Start, before);
  const size_t end = clause.End + before.size();
  clause.Start = clause.End = end + (caret == std::string::npos ? after.size() : caret);
}

// The selected text is lost and the caret ends up behind the new text; InsertSelected makes the
// same replacement but keeps the new text selected.
void Replace(ClauseEdit &clause, const std::string &text) {
  clause.Text.replace(clause.Start, clause.End - clause.Start, text);
  clause.Start = clause.End = clause.Start + text.size();
}

}  // namespace

// Counting the comma in lets a new name overwrite the old separator as well; PickedName brings its
// own ", " for that case.
size_t CurrentNameStart(const std::string &names) {
  const size_t comma = LastOuterComma(names);
  return comma == std::string::npos ? 0 : comma;
}

std::string ExtractTablesStatement(bool upload, const std::string &name) {
  // CurrentNameStart leaves the separator in front of the name, so it is skipped here. If only
  // commas and blanks remain, first is npos, which substr would answer with an exception; the
  // statement then ends after its blank.
  const size_t first = name.find_first_not_of(", ");
  return std::string(upload ? "EXTRACT TABLES(PHY) " : "EXTRACT TABLES ") +
         (first == std::string::npos ? std::string() : name.substr(first));
}

ListingKind ListingKindOf(int firstColumnWidth) {
  // The widths must match exactly; a listing with any other first column, such as 12, falls to
  // Other.
  switch (firstColumnWidth) {
    case 10:
      return ListingKind::Libraries;
    case 21:
      return ListingKind::Files;
    case 33:
    case 44:
      return ListingKind::Members;
    default:
      return ListingKind::Other;
  }
}

std::string PickedName(const std::string &row, bool afterOtherNames, bool referenceFile) {
  std::string name = row.substr(0, row.find('\t'));
  // A name without "/" is taken for a library. This looks at the first column only, since a
  // description further along the row may hold a slash of its own.
  if (name.find('/') == std::string::npos) name += '/';
  if (referenceFile) name = name.substr(0, name.find('('));
  return afterOtherNames ? ", " + name : name;
}

// A row with n TABs gives n + 1 columns, empty ones included, so column numbers stay fixed; an
// empty row gives one empty column.
std::vector<std::string> RowColumns(const std::string &row) {
  std::vector<std::string> columns;
  size_t start = 0;
  for (;;) {
    const size_t tab = row.find('\t', start);
    columns.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return columns;
    start = tab + 1;
  }
}

std::vector<int> FileTabStops(const std::vector<int> &widths) {
  std::vector<int> stops;
  // With fewer than two columns there is nothing to align, and the next line needs widths[0] to
  // exist.
  if (widths.size() < 2) return stops;
  stops.push_back(static_cast<int>((widths[0] + 2) * 4.5));
  // Each stop builds on the one before, with two characters of space per column. The last width is
  // left out because no column follows it: {21, 6, 5, 50} gives 103 (103.5 cut down), 103 + 32 =
  // 135 and 135 + 28 = 163.
  for (size_t i = 1; i + 1 < widths.size(); ++i) stops.push_back(stops.back() + (widths[i] + 2) * 4);
  return stops;
}

std::vector<std::string> FromFileEntries(const std::string &from) {
  std::vector<std::string> entries;
  std::string rest = from;
  for (;;) {
    // The list is taken apart from its right end, since LastOuterComma finds only the last
    // separator; inserting at the front restores the order of the text.
    const size_t comma = LastOuterComma(rest);
    const std::string entry = rest.substr(comma == std::string::npos ? 0 : comma + 1);
    const size_t first = entry.find_first_not_of(" \t\r\n");
    if (first != std::string::npos)
      entries.insert(entries.begin(), entry.substr(first, entry.find_last_not_of(" \t\r\n") - first + 1));
    if (comma == std::string::npos) return entries;
    // Drops the comma together with the entry just read, so each pass works on a shorter text and
    // the loop ends.
    rest.resize(comma);
  }
}

std::string FileQualifier(const std::string &entry) {
  const size_t slash = entry.find('/');
  std::string file = entry.substr(slash == std::string::npos ? 0 : slash + 1);
  file = file.substr(0, file.find('('));
  // The blanks are cut after the member, so those between the file name and "(" go too. For a
  // blank name find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an empty string.
  file = file.substr(0, file.find_last_not_of(' ') + 1);
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char &c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return file;
}

ColumnLayout MeasuredColumns(const std::vector<std::vector<int>> &cells, int gap) {
  std::vector<int> widest;
  for (const std::vector<int> &row : cells)
    for (size_t i = 0; i < row.size(); ++i) {
      // Rows may differ in length, so the list grows with the longest one; a missing cell leaves
      // the width of its column unchanged.
      if (widest.size() <= i) widest.resize(i + 1, 0);
      widest[i] = std::max(widest[i], row[i]);
    }
  ColumnLayout layout;
  int start = 0;
  for (size_t i = 0; i < widest.size(); ++i) {
    if (i) {
      start += widest[i - 1] + gap;
      layout.Stops.push_back(start);
    }
    // Overwritten for each column, so the value that remains belongs to the last one. Widest cells
    // 30, 20 and 40 with gap 4 give stops 34 and 58 and extent 98; without cells it stays 0.
    layout.Extent = start + widest[i];
  }
  return layout;
}

namespace {

// Finds the "&" that marks the mnemonic, or npos. The loop stops one short of the end, so a
// trailing "&" never counts and a result always has a character behind it, which MnemonicOf relies
// on.
size_t MnemonicAt(const std::string &text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return i;
    ++i;  // "&&" shows one ampersand
  }
  return std::string::npos;
}

}  // namespace

char MnemonicOf(const std::string &text) {
  const size_t at = MnemonicAt(text);
  return at == std::string::npos ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
}

std::string WithoutMnemonic(const std::string &text) {
  const size_t at = MnemonicAt(text);
  return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + 1);
}

int ColumnWidth(ListingStyle style, bool binary, int digits, int hostLength, int nameLength) {
  if (style == ListingStyle::Files) {
    const int width = binary ? digits : hostLength;
    return width < nameLength ? nameLength : width;
  }
  // A binary column of the field browser starts from five characters whatever `digits` says. A
  // name of 8 over a text column of 6 gives 7, as the name may stick out by one.
  const int width = binary ? 5 : hostLength;
  return width < nameLength - 1 ? nameLength - 1 : width;
}

std::string ListingRow(const uint8_t *record, const std::vector<ListingColumn> &columns, ListingStyle style,
                       const uint8_t ebcdicToAscii[256]) {
  std::string row;
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListingColumn &column = columns[i];
    if (i) row += '\t';
    if (column.Binary) {
      // The cast to int16_t restores the sign: the bytes FF FE make 65534, which becomes -2.
      const int value = static_cast<int16_t>(record[0] << 8 | record[1]);
      char digits[16];
      if (style == ListingStyle::Files) {
        std::snprintf(digits, sizeof digits, "%*d", column.Width, value);
      } else {
        std::snprintf(digits, sizeof digits, "%-d", value);
        // Width 5 and "26" leave 5 - 2 - 1 = 2 empty positions, written as four blanks. The result
        // can be zero or negative when the value fills the column, and then nothing is added.
        const int empty = column.Width - static_cast<int>(std::string(digits).size()) - 1;
        if (empty > 0) row.append(static_cast<size_t>(empty) * 2, ' ');
      }
      row += digits;
    } else {
      std::string text;
      for (int k = 0; k < column.Bytes; ++k) text += static_cast<char>(ebcdicToAscii[record[k]]);
      // Blanks can be cut only after translation, since the record holds them as EBCDIC. A cell of
      // blanks becomes empty, but its TAB stays, so RowColumns still finds every column.
      row += text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // The record carries no length here: the Bytes of all columns together must not exceed what
    // the caller's buffer holds.
    record += column.Bytes;
  }
  return row;
}

namespace {

// The tool buttons each clause's browser shows, range by range in order;
// the value and null tools need the host's OPTIONS support.
struct ClauseTools {
  int BrowseButton;
  bool NeedsOptionsSupport;
  ToolRange Tools;
};

// A clause may have several rows, and its tools are listed in row order. The ranges marked true
// must agree with those in NeedsOptions.
constexpr ClauseTools kClauseTools[] = {
    {IDC_DL_JOINBY_BROWSE, false, {IDC_FC_TEST, IDC_FC_LT}},
    {IDC_DL_JOINBY_BROWSE, false, {IDC_FC_JOINER, IDC_FC_AND}},
    {IDC_DL_GROUPBY_BROWSE, false, {IDC_FC_COMMA_GROUP, IDC_FC_COMMA}},
    {IDC_DL_SELECT_BROWSE, false, {IDC_FC_SUMMARIZE, IDC_FC_SUM}},
    {IDC_DL_SELECT_BROWSE, false, {IDC_FC_COMMA_GROUP, IDC_FC_COMMA}},
    {IDC_DL_WHERE_BROWSE, false, {IDC_FC_SUBSTRING, IDC_FC_SUBSTR}},
    {IDC_DL_WHERE_BROWSE, false, {IDC_FC_TEST, IDC_FC_IN}},
    {IDC_DL_WHERE_BROWSE, false, {IDC_FC_CONSTANT, IDC_FC_JOINER_PARENS}},
    {IDC_DL_WHERE_BROWSE, true, {IDC_FC_VALUE, IDC_FC_MICROSECOND}},
    {IDC_DL_WHERE_BROWSE, true, {IDC_FC_NULL_TEST, IDC_FC_IS_NOT_NULL}},
    {IDC_DL_HAVING_BROWSE, false, {IDC_FC_JOINER, IDC_FC_JOINER_PARENS}},
    {IDC_DL_HAVING_BROWSE, false, {IDC_FC_TEST, IDC_FC_LT}},
    {IDC_DL_HAVING_BROWSE, false, {IDC_FC_CONSTANT, IDC_FC_HEX_STRING}},
    {IDC_DL_HAVING_BROWSE, false, {IDC_FC_SUMMARIZE, IDC_FC_SUM}},
    {IDC_DL_ORDERBY_BROWSE, false, {IDC_FC_SORT_ORDER, IDC_FC_ABSOLUTE}},
    {IDC_DL_ORDERBY_BROWSE, false, {IDC_FC_SUMMARIZE, IDC_FC_SUM}},
    {IDC_DL_ORDERBY_BROWSE, false, {IDC_FC_COMMA_GROUP, IDC_FC_COMMA}},
};

}  // namespace

std::vector<int> ToolsOfClause(int browseButton, bool optionsSupported) {
  std::vector<int> ids;
  for (const ClauseTools &entry : kClauseTools) {
    if (entry.BrowseButton != browseButton || (entry.NeedsOptionsSupport && !optionsSupported)) continue;
    for (int id = entry.Tools.First; id <= entry.Tools.Last; ++id) ids.push_back(id);
  }
  return ids;
}

bool NeedsOptions(int id) {
  // Repeats the two WHERE ranges of kClauseTools that are marked true; change both places
  // together.
  return InRanges(id, {{IDC_FC_VALUE, IDC_FC_MICROSECOND}, {IDC_FC_NULL_TEST, IDC_FC_IS_NOT_NULL}});
}

void InsertSelected(ClauseEdit &clause, const std::string &text) {
  clause.Text.replace(clause.Start, clause.End - clause.Start, text);
  clause.End = clause.Start + text.size();
}

void AppendToClause(ClauseEdit &clause, const std::string &text) {
  clause.Text += text;
  clause.Start = clause.End = clause.Text.size();
}

bool ApplyTool(int id, ClauseEdit &clause) {
  const std::string text = InsertionText(id);
  const bool empty = clause.Start == clause.End;
  if (id == IDC_FC_COUNT) {
    Replace(clause, "COUNT(*)");
  } else if (IsFunction(id)) {
    // VALUE and TIMESTAMP keep the caret before the closing parenthesis even around a selection:
    // "VALUE(A|)" against "SUM(A)|".
    const bool caretInside = empty || id == IDC_FC_VALUE || id == IDC_FC_TIMESTAMP;
    Surround(clause, text + "(", ")", caretInside ? 0 : std::string::npos);
  } else if (id >= IDC_FC_CURRENT_DATE && id <= IDC_FC_CURRENT_TIMEZONE) {
    Replace(clause, "CURRENT(" + text + ")");
  } else if (id >= IDC_FC_CHAR_USA && id <= IDC_FC_CHAR_JIS) {
    Surround(clause, "CHAR(", " " + text + ")", empty ? 0 : std::string::npos);
  } else if (InsertsAtEnd(id)) {
    // Collapses the selection to its end first, so that Replace removes nothing and only inserts.
    clause.Start = clause.End;
    Replace(clause, text);
  } else if (id == IDC_FC_LIKE || id == IDC_FC_BETWEEN || id == IDC_FC_IN) {
    const std::string word = id == IDC_FC_LIKE ? " LIKE " : id == IDC_FC_BETWEEN ? " BETWEEN " : " IN";
    const std::string tail = id == IDC_FC_LIKE ? "''" : id == IDC_FC_BETWEEN ? " AND " : "()";
    // End still marks where the word begins after the insertion. For "A" in "A B", LIKE puts the
    // caret at 1 + 6 + 1 = 8, between the quotes; BETWEEN puts it at 1 + 9 = 10, before " AND ".
    clause.Text.insert(clause.End, word + tail);
    clause.Start = clause.End = clause.End + word.size() + (id == IDC_FC_BETWEEN ? 0 : 1);
  } else if (id == IDC_FC_STRING || id == IDC_FC_HEX_STRING) {
    Surround(clause, id == IDC_FC_STRING ? "'" : "X'", "'", empty ? 0 : std::string::npos);
  } else if (id == IDC_FC_AND || id == IDC_FC_OR) {
    // Joiners go to the end of the whole clause, wherever the selection is.
    AppendToClause(clause, text);
  } else if (id == IDC_FC_NOT) {
    Replace(clause, text);
  } else {
    // The clause is untouched here, so the caller can handle the button in its own way.
    return false;
  }
  return true;
}

SubstringCheck CheckSubstring(const std::string &position, const std::string &length, int fieldLength) {
  // strtol gives 0 for text without leading digits, so an empty position fails the range check as
  // 0 does. The position is judged first, and a bad one is reported whatever the length is.
  const long p = std::strtol(position.c_str(), nullptr, 10);
  if (p < 1 || p > fieldLength) return SubstringCheck::BadPosition;
  const long l = std::strtol(length.c_str(), nullptr, 10);
  // The last character taken is p + l - 1: position 8 and length 3 end at 10, which just fits a
  // field of 10.
  if (l < 1 || p + l - 1 > fieldLength) return SubstringCheck::BadLength;
  return SubstringCheck::Fine;
}

void WrapSubstring(ClauseEdit &clause, const std::string &position, const std::string &length) {
  // Writes both numbers as typed, without checking them; CheckSubstring is the separate step for
  // that.
  Surround(clause, "SUBSTR(", " " + position + " " + length + ")", std::string::npos);
}

std::string SortSuffix(bool descending, bool absolute) {
  return std::string(descending ? " DESC" : "") + (absolute ? " ABS" : "");
}

}  // namespace tarn::program
