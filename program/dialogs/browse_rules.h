// The rules of the host browsers that need no window: which name of a FROM
// list is browsed, the EXTRACT TABLES statement, the listing kind, what a
// picked row writes, the column layout and the cells of a listed record,
// the tool groups of each clause and how each tool button edits a clause.
// Platform-free.
#ifndef TARN_PROGRAM_DIALOGS_BROWSE_RULES_H
#define TARN_PROGRAM_DIALOGS_BROWSE_RULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn::program {

// Where the last name of a comma-separated list starts: at the last comma
// outside parentheses (the comma included), or 0 when there is none.
size_t CurrentNameStart(const std::string &names);

// "EXTRACT TABLES " (a download) or "EXTRACT TABLES(PHY) " (an upload)
// followed by the name, its leading commas and blanks skipped.
std::string ExtractTablesStatement(bool upload, const std::string &name);

// What a listing holds, told by the width of its first column.
enum class ListingKind { Libraries, Files, Members, Other };
ListingKind ListingKindOf(int firstColumnWidth);

// The text a picked row writes over the current name: its first column,
// "/" appended to a library, the member dropped for a reference file, and
// ", " in front when it follows other names of a download's list.
std::string PickedName(const std::string &row, bool afterOtherNames, bool referenceFile);

// The columns of a row, split at TAB characters.
std::vector<std::string> RowColumns(const std::string &row);

// Tab stops in dialog units (one less than the columns) of the file
// browser, from the column widths. (The field browser measures its
// columns: MeasuredColumns.)
std::vector<int> FileTabStops(const std::vector<int> &widths);

// The files a FROM text names: its entries between the commas outside
// parentheses, blanks trimmed; empty entries left out.
std::vector<std::string> FromFileEntries(const std::string &from);
// What a field of a FROM entry is qualified with when FROM names several
// files: the file's name, without library and member, in capitals
// ("sales/customer(m1)" gives "CUSTOMER").
std::string FileQualifier(const std::string &entry);

// Columns laid out from the widths of their cells (in any unit): each
// column after the first starts `gap` after the widest cell of the column
// before it. `cells` holds one list of cell widths per row, the heading
// among them; rows may have fewer cells. Stops: one per column after the
// first, from the row's start; Extent: where the widest last cell ends.
struct ColumnLayout {
  std::vector<int> Stops;
  int Extent = 0;
};
ColumnLayout MeasuredColumns(const std::vector<std::vector<int>> &cells, int gap);

// The character a control's text makes its mnemonic (after a single '&',
// in lower case), or '\0'; and the text without it ("&&" stays).
char MnemonicOf(const std::string &text);
std::string WithoutMnemonic(const std::string &text);

// The two browsers differ in how they lay out columns: the file browser
// prints a binary column right-aligned in its width ("%*d") and makes a
// column as wide as its name; the field browser writes two blanks per
// position a binary value leaves empty and lets a name stick out by one.
enum class ListingStyle { Files, Fields };

// The characters a column takes in a row.
int ColumnWidth(ListingStyle style, bool binary, int digits, int hostLength, int nameLength);

// One column of a listed record, as the host sent it (conversion code 0).
struct ListingColumn {
  bool Binary;  // a 16-bit integer, most significant byte first
  int Bytes;    // bytes it takes in the record
  int Width;    // characters it takes in the row
};
// The row of a record: columns joined by TAB characters, text columns
// translated with `ebcdicToAscii` and cut after their last non-blank
// character. The row is in the OEM set.
std::string ListingRow(const uint8_t *record, const std::vector<ListingColumn> &columns, ListingStyle style,
                       const uint8_t ebcdicToAscii[256]);

// The tool controls the field browser shows for the clause of a Browse
// button (113 JOIN BY ... 163 ORDER BY); WHERE adds the functions, CURRENT,
// CHAR and the null tests when the host accepts OPTIONS.
std::vector<int> ToolsOfClause(int browseButton, bool optionsSupported);
// The controls of the WHERE groups that depend on OPTIONS.
bool NeedsOptions(int id);

// A clause and its selection [Start, End).
struct ClauseEdit {
  std::string Text;
  size_t Start = 0, End = 0;
};
// What a tool button does to the clause (the buttons of the operator,
// function, constant and joiner groups; not SUBSTR and the comma, which
// need the field list). False for any other id.
bool ApplyTool(int id, ClauseEdit &clause);
// Replaces the selection with `text` and selects it.
void InsertSelected(ClauseEdit &clause, const std::string &text);
// Appends at the end of the clause; the caret goes there.
void AppendToClause(ClauseEdit &clause, const std::string &text);

// SUBSTR of a field of `fieldLength` characters: position and length
// checked, the call written around the selection.
enum class SubstringCheck { Fine, BadPosition, BadLength };
SubstringCheck CheckSubstring(const std::string &position, const std::string &length, int fieldLength);
void WrapSubstring(ClauseEdit &clause, const std::string &position, const std::string &length);

// The end of an ORDER BY item: " DESC" and " ABS" as checked.
std::string SortSuffix(bool descending, bool absolute);

}  // namespace tarn::program

#endif
