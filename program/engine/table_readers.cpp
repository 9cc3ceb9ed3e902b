// The CSV and workbook readers of the upload run.
#include "table_readers.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "table_formats.h"
#include "table_text.h"
#include "workbook_parts.h"
#include "xml_check.h"
#include "zip_archive.h"

namespace tarn::program {

namespace {

constexpr BYTE kCtrlZ = 26;

class Csv : public TableReader {
 public:
  Csv(ByteSource source, ByteCounter counter, const TableOptions &options)
      : source_(std::move(source)),
        counter_(std::move(counter)),
        separator_(CsvSeparatorChar(options.Separator)),
        encoding_(options.Encoding),
        utf8_(options.Encoding == kCsvUtf8 || options.Encoding == kCsvUtf8Bom) {}

  bool Next(TableRow *row) override {
    // The row's cells are kept from row to row, with the room of their texts.
    size_t cells = 0;
    const bool got = NextRow(row, &cells);
    row->resize(cells);
    if (pulled_ > 0) counter_(pulled_);
    pulled_ = 0;
    return got;
  }

 private:
  bool NextRow(TableRow *row, size_t *cells) {
    if (error_ != TableError::None || ended_) return false;
    std::string &cell = cell_;
    cell.clear();
    size_t rowBytes = 0;
    bool quoted = false, inQuotes = false, afterQuote = false, any = false;
    auto finishCell = [&] {
      if (*cells == row->size()) row->emplace_back();
      TableCell &out = (*row)[(*cells)++];
      DecodeToOem(cell.data(), cell.size(), encoding_, &out.Text);
      out.Number = out.Boolean = out.NoValue = false;
      cell.clear();
      quoted = afterQuote = false;
    };
    for (;;) {
      if (!afterQuote) {
        // A run of plain text characters at once; what may end it or needs
        // a look is left to the byte at a time below.
        const size_t run = PlainRun(inQuotes, kCsvRowLimit - rowBytes);
        if (run > 0) {
          cell.append(reinterpret_cast<const char *>(piece_ + at_), run);
          at_ += run;
          pulled_ += run;
          position_ += run;
          rowBytes += run;
          any = true;
        }
      }
      BYTE b;
      const int got = Take(&b);
      if (got < 0) return Fail(TableError::ReadError);
      if (got == 0 || (b == kCtrlZ && !inQuotes && AtEnd())) {
        ended_ = true;
        if (inQuotes) return Fail(TableError::OpenQuote);
        if (!any) return false;
        finishCell();
        return true;
      }
      if (++rowBytes > kCsvRowLimit) return Fail(TableError::RowTooLong);
      if (utf8_ && b == 0xEF && Bom()) {
        if (position_ > 3) return Fail(TableError::BomInside);
        continue;  // the mark that opens the file
      }
      any = true;
      const char c = static_cast<char>(b);
      if (inQuotes) {
        if (c != '"') {
          cell += c;
        } else if (Peek() == '"') {
          Take(&b);
          cell += '"';
        } else {
          inQuotes = false;
          afterQuote = true;
        }
        continue;
      }
      if (c == separator_) {
        finishCell();
      } else if (c == '\r' || c == '\n') {
        if (c == '\r' && Peek() == '\n') Take(&b);
        finishCell();
        return true;
      } else if (afterQuote) {
        return Fail(TableError::OpenQuote);
      } else if (c == '"' && cell.empty() && !quoted) {
        quoted = inQuotes = true;
      } else {
        cell += c;
      }
    }
  }

  bool Fail(TableError error) {
    error_ = error;
    return false;
  }

  // The bytes at the start of the piece's rest, at most `most`, that are
  // text to a cell as they stand: none of quote, separator, CR, LF, Ctrl-Z
  // and the first byte of a byte order mark (inside quotes only the quote,
  // Ctrl-Z and that byte). None while bytes wait in the look-ahead.
  size_t PlainRun(bool inQuotes, size_t most) const {
    if (!ahead_.empty()) return 0;
    const size_t end = at_ + std::min(most, fill_ - at_);
    size_t i = at_;
    for (; i < end; ++i) {
      const BYTE b = piece_[i];
      if (b == '"' || b == kCtrlZ || (utf8_ && b == 0xEF)) break;
      if (!inQuotes && (b == static_cast<BYTE>(separator_) || b == '\r' || b == '\n')) break;
    }
    return i - at_;
  }

  // The next byte of the file, from the piece read last: 1, 0 at the end,
  // -1 on a read error.
  int Pull(BYTE *b) {
    if (at_ == fill_) {
      const long n = source_(piece_, sizeof piece_);
      if (n <= 0) return n < 0 ? -1 : 0;
      fill_ = static_cast<size_t>(n);
      at_ = 0;
    }
    *b = piece_[at_++];
    ++pulled_;
    return 1;
  }
  // The next byte, from the look-ahead first.
  int Take(BYTE *b) {
    if (!ahead_.empty()) {
      *b = ahead_.front();
      ahead_.erase(ahead_.begin());
      ++position_;
      return 1;
    }
    const int got = Pull(b);
    if (got > 0) ++position_;
    return got;
  }
  // The byte after the current one without taking it; -1 at the end.
  int Peek(size_t k = 0) {
    while (ahead_.size() <= k) {
      BYTE b;
      if (Pull(&b) <= 0) return -1;
      ahead_.push_back(b);
    }
    return ahead_[k];
  }
  bool AtEnd() { return Peek() < 0; }
  // The byte just taken (0xEF) begins a byte order mark: the rest is taken too.
  bool Bom() {
    if (Peek(0) != 0xBB || Peek(1) != 0xBF) return false;
    BYTE b;
    Take(&b);
    Take(&b);
    return true;
  }

  ByteSource source_;
  ByteCounter counter_;
  const char separator_;
  const char encoding_;
  const bool utf8_;
  BYTE piece_[4096];
  size_t fill_ = 0, at_ = 0;  // bytes in piece_, and the next to take
  size_t pulled_ = 0;         // bytes taken from the pieces since the counter was told
  std::vector<BYTE> ahead_;
  std::string cell_;
  size_t position_ = 0;  // bytes taken from the file
  bool ended_ = false;
};

// The value of attribute `name` in the tag text [tag, end); false when absent.
bool AttributeView(std::string_view xml, size_t tag, size_t end, std::string_view name, std::string_view *value) {
  if (tag == std::string::npos || end == std::string::npos || end <= tag || end > xml.size()) return false;
  const std::string_view text = xml.substr(tag, end - tag);
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const size_t start = at + name.size();
    if (at == 0 || text[at - 1] != ' ' || start + 1 >= text.size() || text[start] != '=' || text[start + 1] != '"')
      continue;
    const size_t close = xml.find('"', tag + start + 2);
    if (close == std::string::npos || close > end) return false;
    *value = xml.substr(tag + start + 2, close - tag - start - 2);
    return true;
  }
  return false;
}

bool Attribute(const std::string &xml, size_t tag, size_t end, const char *name, std::string *value) {
  std::string_view found;
  if (!AttributeView(xml, tag, end, name, &found)) return false;
  value->assign(found.data(), found.size());
  return true;
}

// The end of the start tag at `tag` (its '>'), or npos.
size_t TagEnd(const std::string &xml, size_t tag) { return xml.find('>', tag); }

// The text of every <t> element in [from, to), joined and unescaped, as PC
// characters; the phonetic runs (<rPh>) are a reading aid, not the text.
std::string TextRuns(const std::string &xml, size_t from, size_t to) {
  std::string text;
  for (size_t at = xml.find("<t", from); at != std::string::npos && at < to; at = xml.find("<t", at + 2)) {
    const char after = at + 2 < xml.size() ? xml[at + 2] : '\0';
    if (after != '>' && after != ' ') continue;  // <tag ...> of another name
    const size_t phonetic = std::string_view(xml).substr(from, at - from).rfind("<rPh");
    if (phonetic != std::string_view::npos) {
      const size_t phoneticEnd = xml.find("</rPh>", from + phonetic);
      if (phoneticEnd == std::string::npos || phoneticEnd > at) continue;
    }
    const size_t open = TagEnd(xml, at);
    if (open == std::string::npos || open >= to || xml[open - 1] == '/') continue;
    const size_t close = xml.find("</t>", open);
    if (close == std::string::npos || close > to) break;
    text += XmlUnescape(xml.data() + open + 1, close - open - 1);
    at = close;
  }
  return DecodeToOem(text.data(), text.size(), kCsvUtf8);
}

class Workbook : public TableReader {
 public:
  Workbook(ZipSource source, uint64_t size) {
    if (!zip_.Open(std::move(source), size)) {
      error_ = TableError::NotWorkbook;
      return;
    }
    if (!Found(zip_.Stream(SheetPath(), &sheet_), true)) return;
    ZipMemberStream strings;
    const ZipReader::Status status = zip_.Stream(kSharedStringsPart, &strings);
    // A workbook may lack shared strings, for example when it holds only numbers, so a missing
    // part is no error.
    if (status != ZipReader::Status::Missing && Found(status, false)) ReadSharedStrings(strings);
  }

  // The sheet is inflated as it is read: the window holds the rows not yet
  // read, at least one whole row. After the last row the rest of the sheet
  // is read too: only a sheet that is well-formed to its end is read
  // without an error.
  bool Next(TableRow *row) override {
    while (error_ == TableError::None && !rowsEnded_) {
      if (at_ > kWindowKept) {
        window_.erase(0, at_);
        at_ = 0;
      }
      // The end of the rows, looked for only before the next row.
      const size_t start = window_.find("<row", at_);
      const size_t before = start == std::string::npos ? std::string::npos : start - at_;
      if (std::string_view(window_).substr(at_, before).find("</sheetData>") != std::string_view::npos) break;
      const size_t tagEnd = start == std::string::npos ? start : TagEnd(window_, start);
      if (tagEnd != std::string::npos && window_[tagEnd - 1] == '/') {  // an empty row
        at_ = tagEnd;
        continue;
      }
      const size_t end = tagEnd == std::string::npos ? tagEnd : FindBy(tagEnd, "</row>", 4);
      if (end != std::string::npos) {
        Cells(tagEnd, end, row);
        at_ = end;
        return true;
      }
      if (window_.size() - at_ > kRowLimit) {
        error_ = TableError::RowTooLong;
        break;
      }
      if (!MoreOfSheet()) break;
    }
    row->clear();
    rowsEnded_ = true;
    window_.clear();
    at_ = 0;
    while (error_ == TableError::None && MoreOfSheet()) window_.clear();
    if (error_ == TableError::None && !sheetXml_.Complete()) error_ = TableError::PartDamaged;
    return false;
  }

 private:
  // The columns of a sheet; the most bytes of one row element, the bytes
  // inflated at a time, and the bytes read that are kept before the window
  // moves on.
  static constexpr int kMaxColumns = 16384;
  static constexpr size_t kRowLimit = 4u << 20;
  static constexpr size_t kPiece = 1u << 16;
  static constexpr size_t kWindowKept = 1u << 20;

  // The next piece of the sheet into the window, checked; false at its end
  // and when it is damaged.
  bool MoreOfSheet() {
    const size_t before = window_.size();
    const long n = sheet_.Read(window_, kPiece);
    if (n < 0 || (n > 0 && !sheetXml_.Feed(window_.data() + before, static_cast<size_t>(n))))
      error_ = TableError::PartDamaged;
    return n > 0 && error_ == TableError::None;
  }

  // The cells of the row element [tagEnd, end) into `row`, whose cells are
  // reused: their texts keep their storage from row to row.
  void Cells(size_t tagEnd, size_t end, TableRow *row) const {
    size_t used = 0;
    for (size_t c = window_.find("<c", tagEnd); c != std::string::npos && c < end; c = window_.find("<c", c + 2)) {
      const char after = window_[c + 2];
      if (after != ' ' && after != '>' && after != '/') continue;
      const size_t cellTag = TagEnd(window_, c);
      if (cellTag == std::string::npos || cellTag > end) break;
      std::string_view reference, type;
      const int column = AttributeView(window_, c, cellTag, "r", &reference) ? ColumnOfReference(std::string(reference))
                                                                             : static_cast<int>(used);
      if (column < 0 || column < static_cast<int>(used) || column >= kMaxColumns) continue;
      while (used <= static_cast<size_t>(column)) Clear(Use(row, used++));
      if (window_[cellTag - 1] == '/') continue;  // an empty cell
      const size_t cellEnd = FindBy(cellTag, "</c>", 2);
      if (cellEnd == std::string::npos || cellEnd > end) break;
      AttributeView(window_, c, cellTag, "t", &type);
      Cell(type, cellTag, cellEnd, &(*row)[used - 1]);
      c = cellEnd;
    }
    row->resize(used);
  }

  // Cell k of the row, added when the row has fewer.
  static TableCell &Use(TableRow *row, size_t k) {
    if (k >= row->size()) row->emplace_back();
    return (*row)[k];
  }
  static TableCell &Clear(TableCell &cell) {
    cell.Text.clear();
    cell.Number = cell.Boolean = cell.NoValue = false;
    return cell;
  }

  // Every <si> item of the shared strings, read through a window as the
  // part inflates; all of them together at most kWorkbookPartLimit bytes.
  void ReadSharedStrings(ZipMemberStream &stream) {
    std::string window;
    size_t at = 0, total = 0;
    XmlChecker xml;
    for (;;) {
      const size_t item = window.find("<si", at);
      const size_t end = item == std::string::npos ? item : window.find("</si>", item);
      if (end != std::string::npos) {
        strings_.push_back(TextRuns(window, item, end));
        total += strings_.back().size() + sizeof(std::string);
        if (total > kWorkbookPartLimit) {
          error_ = TableError::PartTooLarge;
          return;
        }
        at = end;
        continue;
      }
      if (at > kWindowKept) {
        window.erase(0, at);
        at = 0;
      }
      if (window.size() - at > kRowLimit) {
        error_ = TableError::PartTooLarge;
        return;
      }
      const size_t before = window.size();
      const long n = stream.Read(window, kPiece);
      if (n < 0 || (n > 0 && !xml.Feed(window.data() + before, static_cast<size_t>(n))) || (n == 0 && !xml.Complete()))
        error_ = TableError::PartDamaged;
      if (n <= 0 || error_ != TableError::None) return;
    }
  }

  bool Found(ZipReader::Status status, bool required) {
    switch (status) {
      case ZipReader::Status::Ok:
        return true;
      case ZipReader::Status::Missing:
        if (!required) return true;
        error_ = TableError::NotWorkbook;
        return false;
      case ZipReader::Status::TooLarge:
        error_ = TableError::PartTooLarge;
        return false;
      default:
        error_ = TableError::PartDamaged;
        return false;
    }
  }

  // The first sheet of the workbook, through its relationship.
  std::string SheetPath() {
    std::string book, rels, id, target;
    if (zip_.Read(kWorkbookPart, kWorkbookPartLimit, &book) == ZipReader::Status::Ok &&
        zip_.Read(kWorkbookRelsPart, kWorkbookPartLimit, &rels) == ZipReader::Status::Ok) {
      const size_t sheet = book.find("<sheet ");
      if (sheet != std::string::npos && Attribute(book, sheet, TagEnd(book, sheet), "r:id", &id)) {
        const size_t found = rels.find("Id=\"" + id + "\"");
        if (found != std::string::npos) {
          // Target may stand before Id in the element, so the attribute search starts at its
          // opening <.
          const size_t tag = rels.rfind('<', found);
          // A target with a leading / counts from the archive root, any other from xl/:
          // worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml.
          if (Attribute(rels, tag, TagEnd(rels, tag), "Target", &target) && !target.empty())
            return target[0] == '/' ? target.substr(1) : "xl/" + target;
        }
      }
    }
    return kWorkbookSheetPart;
  }

  // The first `text` in the window from `from` on, or npos, looked for by
  // its character `key`: one the rows hold little else of, so that a row or
  // a cell is passed over in one stride ('w' of "</row>", 'c' of "</c>").
  size_t FindBy(size_t from, std::string_view text, size_t key) const {
    const char *data = window_.data();
    const size_t size = window_.size();
    for (size_t at = from + key; at < size; ++at) {
      const void *hit = std::memchr(data + at, text[key], size - at);
      if (!hit) break;
      at = static_cast<size_t>(static_cast<const char *>(hit) - data);
      const size_t start = at - key;
      if (start + text.size() <= size && std::memcmp(data + start, text.data(), text.size()) == 0) return start;
    }
    return std::string::npos;
  }

  // Where `text` starts within [from, to) of the window, or npos. Searches
  // stay within the cell: one to the window's end for each cell would read
  // the whole window again for every cell.
  size_t FindIn(size_t from, size_t to, std::string_view text) const {
    const size_t found = std::string_view(window_).substr(from, to - from).find(text);
    return found == std::string_view::npos ? std::string::npos : from + found;
  }

  // The number of a shared string as strtoul reads it whole (blanks and a
  // sign before the digits); one beyond the strings when it is larger.
  bool StringNumber(std::string_view text, size_t *index) const {
    size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r'))) ++k;
    const bool negative = k < text.size() && text[k] == '-';
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (k == text.size()) return false;
    size_t value = 0;
    for (; k < text.size(); ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
      value = value * 10 + static_cast<size_t>(text[k] - '0');
      if (value > strings_.size()) value = strings_.size();
    }
    *index = negative && value != 0 ? strings_.size() : value;
    return true;
  }

  // The cell whose content lies in [from, to), into `cell` (cleared).
  void Cell(std::string_view type, size_t from, size_t to, TableCell *cell) const {
    if (type == "inlineStr") {
      cell->Text = TextRuns(window_, from, to);
      return;
    }
    std::string_view value;
    const size_t v = FindIn(from, to, "<v");
    const bool hasValue = v != std::string::npos && (window_[v + 2] == '>' || window_[v + 2] == ' ');
    if (hasValue) {
      const size_t open = TagEnd(window_, v);
      const size_t close = window_.find("</v>", open);
      if (open < to && window_[open - 1] != '/' && close != std::string::npos && close <= to)
        value = std::string_view(window_).substr(open + 1, close - open - 1);
    }
    // Escapes are rare in a value: it is unescaped only when it has one.
    std::string unescaped;
    if (value.find_first_of("&_") != std::string_view::npos) {
      unescaped = XmlUnescape(value.data(), value.size());
      value = unescaped;
    }
    // An error, a formula whose result was never stored (no value, or an
    // empty one where the result is no text), a string cell without its number.
    const bool formula = FindIn(from, to, "<f") != std::string::npos;
    if (type == "e" || (formula && value.empty() && type != "str")) {
      cell->NoValue = true;
      return;
    }
    if (!hasValue) {
      cell->NoValue = type == "s" || type == "str";
      return;
    }
    if (type == "s") {
      size_t index;
      if (!StringNumber(value, &index) || index >= strings_.size()) {
        cell->NoValue = true;
        return;
      }
      cell->Text = strings_[index];
      return;
    }
    if (type == "b") {
      cell->Text.assign(value.data(), value.size());
      cell->Boolean = true;
      return;
    }
    cell->Number = type.empty() || type == "n";
    if (cell->Number)
      cell->Text.assign(value.data(), value.size());
    else
      cell->Text = DecodeToOem(value.data(), value.size(), kCsvUtf8);
  }

  ZipReader zip_;
  ZipMemberStream sheet_;
  XmlChecker sheetXml_;
  std::string window_;
  size_t at_ = 0;
  bool rowsEnded_ = false;
  std::vector<std::string> strings_;
};

}  // namespace

std::unique_ptr<TableReader> CsvReader(ByteSource source, ByteCounter counter, const TableOptions &options) {
  return std::make_unique<Csv>(std::move(source), std::move(counter), options);
}

// The constructor already reads from the archive, so source must work at this call and for as long
// as the reader is used.
std::unique_ptr<TableReader> WorkbookReader(ZipSource source, uint64_t size) {
  return std::make_unique<Workbook>(std::move(source), size);
}

std::unique_ptr<TableReader> WorkbookReader(const std::string &archive) {
  return WorkbookReader(MemorySource(archive), archive.size());
}

}  // namespace tarn::program
