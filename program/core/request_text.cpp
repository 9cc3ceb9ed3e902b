// Reading and writing the text of transfer request files.
#include "request_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "options_rules.h"

namespace tarn::program {

namespace {

// Line ends are searched for as this pair, so each "+ 2" in the parsers steps over it to the start
// of the next line.
const char kCrLf[] = "\r\n";
const char kEndOfFile = 0x1A;

// The text being read: finding a string moves the position to the match.
class RequestReader {
 public:
  explicit RequestReader(const std::string &text) : text_(text) {}

  // Position of `what` at or after `from`, or npos.
  size_t Find(const char *what, size_t from) const { return text_.find(what, from); }
  // Gives the position of the CR, not of the line after it. A `from` beyond the text is harmless:
  // std::string::find then returns npos.
  size_t LineEnd(size_t from) const { return text_.find(kCrLf, from); }
  // The end of a line that may be the last: its CR LF or, when it has none,
  // the end of the text less a final end-of-file byte and carriage return.
  size_t LastLineEnd(size_t from) const {
    // Only one byte of each kind is dropped, the end-of-file byte first since it stands last. A
    // text ending in "S1", CR, 0x1A yields the position just after "S1".
    const size_t end = LineEnd(from);
    if (end != std::string::npos) return end;
    size_t last = text_.size();
    if (last > from && text_[last - 1] == kEndOfFile) --last;
    if (last > from && text_[last - 1] == '\r') --last;
    // Keeps the end from falling before the start, so the slice made from the pair is empty at
    // worst.
    return std::max(last, from);
  }
  // The start of the line after the one that ends at `end`.
  size_t NextLine(size_t end) const { return std::min(end + 2, text_.size()); }
  // std::string::compare throws when `at` lies beyond the text. Callers therefore pass positions
  // from NextLine, which is limited to the text size.
  bool StartsWith(size_t at, const char *what) const { return text_.compare(at, std::strlen(what), what) == 0; }

  // The character at `at` as it stands; 0 past the end of the text.
  char At(size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

  // A reversed range gives an empty string. An OPTIONS line shorter than its 12-character keyword
  // field relies on this: its value would start after its end.
  std::string Slice(size_t from, size_t to) const { return from < to ? text_.substr(from, to - from) : std::string(); }

  // The leading decimal number of `count` characters at `at`, as atoi reads it.
  unsigned Number(size_t at, size_t count) const {
    NumberText field;
    // The slice is limited by the text, not by the line, so on a short line it can take in the CR
    // LF and what follows.
    SetNumberText(field, Slice(at, std::min(at + count, text_.size())));
    return field.Value;
  }

 private:
  // A reference, not a copy: the text must outlive the reader.
  const std::string &text_;
};

// Zero becomes an empty text, which FormatRequestLines pads with blanks. A blank number field thus
// stays blank when read and written again.
std::string FormatNumber(unsigned value) { return value == 0 ? std::string() : std::to_string(value); }

// The options carried by the request's OPTIONS value.
void ReadOptionsValue(const std::string &value, TransferOptions &options, char intlDecimal) {
  // A missing value is taken like "N": the options stay as they are.
  if (value.empty() || value[0] == 'N') return;
  // Positions past the value read as a zero byte, so a short value needs no length check for its
  // single characters.
  auto at = [&](size_t i) { return i < value.size() ? value[i] : '\0'; };
  // Takes the digit's value from its character: '1' is 0x31, which gives 1. Unlike the options
  // below, this one is overwritten even when nothing matches.
  options.IgnoreDecimalErrors = at(0) & 0x0F;
  // FindCode's 0 means no match here, and the option then keeps its former value.
  if (int code = FindCode(kTimeSeparatorChars, at(1))) options.TimeSeparator = code;
  if (int code = FindCode(kDateSeparatorChars, at(2))) options.DateSeparator = code;
  if (int code = FindCode(kDecimalSeparatorChars, at(3))) options.DecimalSeparator = code;
  // Must follow the assignment of DecimalSeparator, from which the decimal character is worked
  // out.
  RecomputeDecimalChar(options, intlDecimal);
  // The value is laid out as one flag, three separators, then two names of three characters at
  // offsets 4 and 7. The length test also keeps substr from throwing on a short value.
  const std::string time = value.size() >= 7 ? value.substr(4, 3) : std::string();
  // Format codes count from 1, hence i + 1. An unknown name changes nothing.
  for (int i = 0; i < 7; ++i)
    if (time == kTimeFormatNames[i]) options.TimeFormat = i + 1;
  const std::string date = value.size() >= 10 ? value.substr(7, 3) : std::string();
  for (int i = 0; i < 10; ++i)
    if (date == kDateFormatNames[i]) options.DateFormat = i + 1;
}

// The TABLE value, up to `end`: heading row, separator and encoding codes.
void ReadTableValue(const RequestReader &in, size_t at, size_t end, TableOptions &table) {
  // Same order as FormatRequestLines writes them; the two must change together.
  char *codes[3] = {&table.HeadingRow, &table.Separator, &table.Encoding};
  for (char *code : codes) {
    // A short value leaves the remaining codes alone: with two characters, Encoding keeps what it
    // had.
    if (at >= end) return;
    *code = in.At(at++);
  }
}

// Walks the landmarks in file order, each search starting at the previous one, so a section out of
// order counts as missing. The searched strings begin with CR LF to match a keyword only at the
// start of a line. With an empty description, the match for FROM lies at line2 itself and the
// slice is empty.
unsigned ParseDownload(const RequestReader &in, size_t line2, TransferRequest &r, size_t &systemLine) {
  size_t from = in.Find("\r\nFROM", line2);
  if (from == std::string::npos) return 3;
  r.Description = in.Slice(line2, from);
  // Moves to the keyword itself, because JoinKeywordSection cuts 12 characters from the start of
  // each line.
  from += 2;
  size_t select = in.Find("\r\nSELECT", from);
  if (select == std::string::npos) return 4;
  r.HostFile = JoinKeywordSection(in.Slice(from, select));
  select += 2;
  size_t where = in.Find("\r\nWHERE", select);
  if (where == std::string::npos) return 5;
  r.Select = JoinKeywordSection(in.Slice(select, where));
  where += 2;
  size_t orderBy = in.Find("\r\nORDER BY", where);
  if (orderBy == std::string::npos) return 6;
  r.Where = JoinKeywordSection(in.Slice(where, orderBy));
  orderBy += 2;

  // The ORDER BY section runs while the following lines begin with its keyword.
  size_t end = in.LineEnd(orderBy);
  if (end == std::string::npos) return 7;
  // Compares the 8 characters after the line end, the length of the keyword. ORDER BY needs this
  // loop because the line after it is a bare device character, not another keyword to search for.
  while (in.Slice(end + 2, end + 10) == "ORDER BY") {
    size_t next = in.LineEnd(end + 2);
    if (next == std::string::npos) return 7;
    end = next;
  }
  r.OrderBy = JoinKeywordSection(in.Slice(orderBy, end));

  size_t line = end + 2;
  // From here to the JOIN BY section, fields are found by line and column, not by keyword.
  // Characters are stored before their line end is checked, so an error return can leave them set.
  r.OutputDevice = in.At(line);
  if ((end = in.LineEnd(line)) == std::string::npos) return 8;
  line = end + 2;
  if ((end = in.LineEnd(line)) == std::string::npos) return 9;
  r.PcFile = in.Slice(line, end);
  line = end + 2;
  r.PcFileType = in.At(line);
  r.ReservedDiskOption = in.At(line + 1);
  r.ReplaceFile = in.At(line + 2);
  r.SaveFdf = in.At(line + 3);
  if ((end = in.LineEnd(line)) == std::string::npos) return 10;
  line = end + 2;
  // Columns 0-2 hold the line length, 3 and 4 single characters, 5-7 the page length and 8 the
  // last character. This mirrors "%3s%c%c%3s%c" in FormatRequestLines.
  r.LineLength.Value = in.Number(line, 3);
  // The text is rebuilt from the number, so "010" becomes "10".
  r.LineLength.Text = FormatNumber(r.LineLength.Value);
  r.TruncateRecords = in.At(line + 3);
  r.PrintHeadings = in.At(line + 4);
  r.PageLength.Value = in.Number(line + 5, 3);
  r.PageLength.Text = FormatNumber(r.PageLength.Value);
  r.ReservedPrintOption = in.At(line + 8);
  if ((end = in.LineEnd(line)) == std::string::npos) return 11;
  line = end + 2;
  if ((end = in.LineEnd(line)) == std::string::npos) return 12;
  r.FdfFile = in.Slice(line, end);
  line = end + 2;
  r.MissingFields = in.At(line);
  r.ReservedJoinOption = in.At(line + 1);

  // The search starts inside the line just read, so that line needs no end check of its own.
  size_t joinBy = in.Find("\r\nJOIN BY", line);
  if (joinBy == std::string::npos) return 13;
  joinBy += 2;
  size_t groupBy = in.Find("\r\nGROUP BY", joinBy);
  if (groupBy == std::string::npos) return 14;
  r.JoinBy = JoinKeywordSection(in.Slice(joinBy, groupBy));
  groupBy += 2;
  size_t having = in.Find("\r\nHAVING", groupBy);
  if (having == std::string::npos) return 15;
  r.GroupBy = JoinKeywordSection(in.Slice(groupBy, having));
  having += 2;
  size_t system = in.Find("\r\nSYSTEM", having);
  if (system == std::string::npos) return 16;
  r.Having = JoinKeywordSection(in.Slice(having, system));
  // Set only on success; the caller must test the return code before using it.
  systemLine = system + 2;
  return 0;
}

// Only TO is searched for by keyword. Everything after it is taken line by line, so one line too
// many or too few shifts all later fields. Errors use codes 18 to 26, apart from the download's 3
// to 16.
unsigned ParseUpload(const RequestReader &in, size_t line2, TransferRequest &r, size_t &systemLine) {
  size_t to = in.Find("\r\nTO", line2);
  if (to == std::string::npos) return 18;
  r.Description = in.Slice(line2, to);
  to += 2;
  size_t end = in.LineEnd(to);
  if (end == std::string::npos) return 19;
  // One line only: continuation lines, which the download sections allow, would be read here as
  // the PC file.
  r.HostFile = JoinKeywordSection(in.Slice(to, end));
  size_t line = end + 2;
  if ((end = in.LineEnd(line)) == std::string::npos) return 20;
  r.PcFile = in.Slice(line, end);
  line = end + 2;
  r.UseFdf = in.At(line);
  r.PcFileType = in.At(line + 1);
  if ((end = in.LineEnd(line)) == std::string::npos) return 21;
  line = end + 2;
  if ((end = in.LineEnd(line)) == std::string::npos) return 22;
  r.FdfFile = in.Slice(line, end);
  line = end + 2;
  // Columns 0 and 1 are single characters, 2-5 the record length and 6 the authority, as
  // "%c%c%4s%c" writes them.
  r.CreateObjects = in.At(line);
  r.HostFileType = in.At(line + 1);
  r.RecordLength.Value = in.Number(line + 2, 4);
  r.RecordLength.Text = FormatNumber(r.RecordLength.Value);
  r.PublicAuthority = in.At(line + 6);
  if ((end = in.LineEnd(line)) == std::string::npos) return 23;
  std::string *texts[3] = {&r.ReferenceFile, &r.FileText, &r.MemberText};
  for (unsigned i = 0; i < 3; ++i) {
    line = end + 2;
    // The index gives each of the three lines its own error code: 24, 25 or 26.
    if ((end = in.LineEnd(line)) == std::string::npos) return 24 + i;
    *texts[i] = in.Slice(line, end);
  }
  // Taken by position: the SYSTEM keyword is not checked, and its 12-character field is simply cut
  // off later.
  systemLine = end + 2;
  return 0;
}

}  // namespace

// Reverses AppendKeywordLines except that line feeds come back as blanks. Two WHERE lines with the
// values "A = 1" and "AND B = 2" give "A = 1 AND B = 2", since the first has 5 characters, fewer
// than 48.
std::string JoinKeywordSection(const std::string &section) {
  std::string value;
  size_t line = 0;
  bool separate = false;  // the previous line was shorter than a full line
  while (line < section.size()) {
    size_t end = section.find(kCrLf, line);
    if (end == std::string::npos) end = section.size();
    // A line of its keyword field alone ends the value.
    if (end - line <= kKeywordFieldWidth) break;
    if (separate) value += ' ';
    const size_t length = end - line - kKeywordFieldWidth;
    value.append(section, line + kKeywordFieldWidth, length);
    separate = length < kKeywordValueWidth;
    // After the last line this passes the section's size and ends the loop.
    line = end + 2;
  }
  return value;
}

unsigned ParseRequestText(const std::string &text, TransferRequest &request, TransferOptions &options,
                          char intlDecimal) {
  // Only the first six characters decide the direction; the rest of the first line is ignored.
  if (text.compare(0, 6, "TRTOPC") == 0)
    request.Direction = Direction::Download;
  else if (text.compare(0, 6, "TRFRPC") == 0)
    request.Direction = Direction::Upload;
  else
    return 1;
  RequestReader in(text);
  const size_t tagEnd = in.LineEnd(0);
  if (tagEnd == std::string::npos) return 2;

  size_t systemLine = 0;
  const unsigned code = request.Direction == Direction::Download ? ParseDownload(in, tagEnd + 2, request, systemLine)
                                                                 : ParseUpload(in, tagEnd + 2, request, systemLine);
  // Leaves before OPTIONS is looked at, so a format error never changes the caller's options.
  if (code != 0) return code;

  // The last lines of a file may lack their line end (editors drop it):
  // each is read up to the end of the text.
  const size_t systemEnd = in.LastLineEnd(systemLine);
  request.SystemName = JoinKeywordSection(in.Slice(systemLine, systemEnd));

  size_t line = in.NextLine(systemEnd);
  // OPTIONS and TABLE are both optional. Without OPTIONS, `line` stays put and the same line is
  // tested for TABLE; what is absent keeps the caller's values.
  if (in.StartsWith(line, "OPTIONS")) {
    const size_t optionsEnd = in.LastLineEnd(line);
    ReadOptionsValue(in.Slice(line + kKeywordFieldWidth, optionsEnd), options, intlDecimal);
    line = in.NextLine(optionsEnd);
  }
  // The spreadsheet options follow, when the file has them.
  if (in.StartsWith(line, "TABLE")) ReadTableValue(in, line + kKeywordFieldWidth, in.LastLineEnd(line), request.Table);
  return 0;
}

void AppendKeywordLines(std::vector<std::string> &lines, const char *keywordField, const std::string &value) {
  if (value.empty()) {
    std::string keyword(keywordField);
    // "FROM" with its padding becomes "FROM" alone. JoinKeywordSection reads any line of 12
    // characters or fewer as the end of the value, so it comes back empty.
    keyword.erase(keyword.find_last_not_of(' ') + 1);
    lines.push_back(keyword);
    return;
  }
  size_t i = 0;
  while (i < value.size()) {
    std::string line(keywordField);
    // Counts value characters only, so a dropped carriage return takes no room. A value of 50
    // plain characters gives lines of 48 and 2.
    size_t used = 0;
    while (i < value.size() && used < kKeywordValueWidth) {
      const char c = value[i++];
      if (c == '\r') continue;
      if (c == '\n') break;
      line += c;
      ++used;
    }
    lines.push_back(line);
  }
}

// Lines and columns must match ParseDownload and ParseUpload exactly, as most of them are read
// back by position.
std::vector<std::string> FormatRequestLines(const TransferRequest &r, const TransferOptions &o, bool withOptions) {
  std::vector<std::string> lines;
  char buffer[64];
  if (r.Direction == Direction::Download) {
    lines.push_back("TRTOPC");
    lines.push_back(r.Description);
    AppendKeywordLines(lines, "FROM        ", r.HostFile);
    AppendKeywordLines(lines, "SELECT      ", r.Select);
    AppendKeywordLines(lines, "WHERE       ", r.Where);
    AppendKeywordLines(lines, "ORDER BY    ", r.OrderBy);
    lines.push_back(std::string(1, r.OutputDevice));
    lines.push_back(r.PcFile);
    // The braces build one string from these characters, one column each.
    lines.push_back({r.PcFileType, r.ReservedDiskOption, r.ReplaceFile, r.SaveFdf});
    // %3s pads on the left but does not cut: a text of more than three characters would shift the
    // columns after it. The single characters must be nonzero, as the buffer is taken up to its
    // first zero byte.
    std::snprintf(buffer, sizeof buffer, "%3s%c%c%3s%c", r.LineLength.Text.c_str(), r.TruncateRecords, r.PrintHeadings,
                  r.PageLength.Text.c_str(), r.ReservedPrintOption);
    lines.push_back(buffer);
    lines.push_back(r.FdfFile);
    lines.push_back({r.MissingFields, r.ReservedJoinOption});
    AppendKeywordLines(lines, "JOIN BY     ", r.JoinBy);
    AppendKeywordLines(lines, "GROUP BY    ", r.GroupBy);
    AppendKeywordLines(lines, "HAVING      ", r.Having);
  } else {
    lines.push_back("TRFRPC");
    lines.push_back(r.Description);
    AppendKeywordLines(lines, "TO          ", r.HostFile);
    lines.push_back(r.PcFile);
    lines.push_back({r.UseFdf, r.PcFileType});
    lines.push_back(r.FdfFile);
    std::snprintf(buffer, sizeof buffer, "%c%c%4s%c", r.CreateObjects, r.HostFileType, r.RecordLength.Text.c_str(),
                  r.PublicAuthority);
    lines.push_back(buffer);
    lines.push_back(r.ReferenceFile);
    lines.push_back(r.FileText);
    lines.push_back(r.MemberText);
  }
  AppendKeywordLines(lines, "SYSTEM      ", r.SystemName);
  if (withOptions) {
    // Ten characters when the flag is one digit and the names have three letters: the offsets
    // ReadOptionsValue uses.
    std::snprintf(buffer, sizeof buffer, "%d%c%c%c%3s%3s", o.IgnoreDecimalErrors,
                  CodeChar(kTimeSeparatorChars, o.TimeSeparator), CodeChar(kDateSeparatorChars, o.DateSeparator),
                  CodeChar(kDecimalSeparatorChars, o.DecimalSeparator), TimeFormatName(o.TimeFormat),
                  DateFormatName(o.DateFormat));
    AppendKeywordLines(lines, "OPTIONS     ", buffer);
  }
  // Depends on the file type alone, not on `withOptions`.
  if (IsTableFileType(r.PcFileType))
    lines.push_back(std::string("TABLE       ") + r.Table.HeadingRow + r.Table.Separator + r.Table.Encoding);
  return lines;
}

bool WriteRequestLines(const std::vector<std::string> &lines, const LineConversion &toOem,
                       const RequestFileWrite &write) {
  // Copied on purpose: the conversion changes the line in place, and the caller's lines stay as
  // they are.
  for (std::string line : lines) {
    // An empty function means no conversion. Line ends are written separately and never pass
    // through it.
    if (toOem) toOem(line);
    if (!write(line.data(), line.size()) || !write(kCrLf, 2)) return false;
  }
  return write(&kEndOfFile, 1);
}

}  // namespace tarn::program
