// The parts of the workbooks the suite writes and reads (Office Open XML
// spreadsheets): their names, the fixed parts, cell styles and references,
// XML text escapes.
#ifndef TARN_PROGRAM_ENGINE_WORKBOOK_PARTS_H
#define TARN_PROGRAM_ENGINE_WORKBOOK_PARTS_H

#include <string>

#include "tarn_wintypes.h"
#include "zip_archive.h"

namespace tarn::program {

extern const char kWorkbookPart[];       // "xl/workbook.xml"
extern const char kWorkbookRelsPart[];   // "xl/_rels/workbook.xml.rels"
extern const char kWorkbookSheetPart[];  // "xl/worksheets/sheet1.xml"
extern const char kSharedStringsPart[];  // "xl/sharedStrings.xml"
extern const char kXmlDeclaration[];
extern const char kSpreadsheetNamespace[];
// The sheet's member around its rows.
extern const char kSheetStart[], kSheetEnd[];

// The rows a sheet holds, its heading row among them: spreadsheet programs
// open no more.
constexpr unsigned long kSheetRows = 1048576;

// Cell styles (indexes into the written styles).
constexpr int kHeadingStyle = 1;   // bold
int NumberStyle(int scale);        // as many decimals as the scale
int TemporalStyle(BYTE hostType);  // date, time or date and time

// The styles, the workbook with its one sheet, the relationships and the
// content types.
bool WriteWorkbookParts(ZipWriter &zip);

// "A" for column 0, "Z", "AA", ...; and the column of a cell reference
// ("B7" gives 1), -1 when it has no letters.
std::string ColumnName(int column);
int ColumnOfReference(const std::string &reference);

// UTF-8 text as XML character data, control characters as _xHHHH_ and an
// underscore that would read as such an escape as _x005F_; and back.
std::string XmlText(const std::string &text);
std::string XmlUnescape(const char *text, size_t n);

}  // namespace tarn::program

#endif
