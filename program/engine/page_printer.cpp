// The page machinery of a printed download. The position in the record line
// (characters of the current record so far, across wrapped lines) is the
// run's RecordBytes, which the record writer clears at each record's start;
// the column table places each field relative to it.
#include "page_printer.h"

#include <algorithm>
#include <cstring>

#include "field_table.h"
#include "pc_charset.h"
#include "program_state.h"
#include "transfer_request.h"
#include "transfer_run.h"

namespace tarn::program {

namespace {

// A part of the entry from `at`: leading blanks skipped, ended by one of `ends`.
std::string EntryPart(const std::string &device, size_t *at, const char *ends) {
  size_t start = *at;
  while (start < device.size() && device[start] == ' ') ++start;
  size_t end = device.find_first_of(ends, start);
  if (end == std::string::npos) end = device.size();
  *at = end < device.size() ? end + 1 : end;
  return device.substr(start, end - start);
}

size_t LineLength(const TransferRequest &request) {
  const long length = request.LineLength.Value;
  return length < 1 ? 1 : std::min(static_cast<size_t>(length), PagePrinter::kLineBufferSize);
}

// A page holds at least its top lines, the heading, the blank line and one
// line of data, whatever the request file says.
int PageLength(const TransferRequest &request) { return std::max(static_cast<int>(request.PageLength.Value), 5); }

}  // namespace

bool SplitPrinterEntry(const std::string &device, PrinterEntry *entry) {
  const size_t comma = device.find(',');
  if (comma == std::string::npos) return false;
  entry->Name = device.substr(0, comma);
  size_t at = comma + 1;
  entry->Driver = EntryPart(device, &at, ", ");
  entry->Port = EntryPart(device, &at, ", ");
  return !entry->Name.empty() && !entry->Driver.empty() && !entry->Port.empty();
}

bool PagePrinter::StartPrinting(HWND, TransferRun &run) {
  run_ = &run;
  PrinterEntry printer;
  if (!SplitPrinterEntry(device_.DeviceEntry(), &printer) || !device_.Open(printer)) return false;
  device_.SelectFont(LineLength(run.Request), PageLength(run.Request));
  lineHeight_ = device_.LineHeight();
  column_ = 0;
  lines_ = 0;
  y_ = 0;
  failed_ = false;
  dataOnPage_ = false;
  run_->RecordBytes = 0;
  if (!device_.StartDocument(kPrintDocumentName)) {
    device_.Close();
    return false;
  }
  WidenPcLengthsToNames(*run_);
  columnEnds_.clear();
  size_t end = 0;
  for (int i = 0; i < run_->FieldCount; ++i) {
    end += run_->Fields[i].PcLength + 2;
    columnEnds_.push_back(end);
  }
  if (!device_.StartPage()) {
    device_.AbortDocument();
    device_.Close();
    return false;
  }
  AdvanceLines(2);
  PrintHeadingLine();
  AdvanceLines(1);
  return true;
}

void PagePrinter::Write(const char *bytes, size_t count) {
  const size_t lineLength = LineLength(run_->Request);
  for (size_t i = 0; i < count && !failed_; ++i) {
    if (column_ >= lineLength) {
      if (run_->Request.TruncateRecords == kYes) return;
      PrintLine();
      if (failed_) return;
    }
    line_[column_++] = bytes ? bytes[i] : ' ';
    ++run_->RecordBytes;
    ++run_->BytesTransferred;
    ++run_->BytesSinceUpdate;
  }
}

void PagePrinter::PadToField(int field) {
  if (field < 1 || static_cast<size_t>(field) > columnEnds_.size()) return;
  const size_t end = columnEnds_[field - 1];
  if (end > run_->RecordBytes) Write(nullptr, end - run_->RecordBytes);
}

bool PagePrinter::PrintLine() {
  if (failed_) return false;
  // A full page is ended only when there is a line for the next one, so a
  // printout never ends with a page that holds only its heading. A page
  // holds at least one line of data, however long its heading.
  if (lines_ >= PageLength(run_->Request) && dataOnPage_ && !inHeading_ && !BreakPage()) return false;
  OemToAnsiBytes(reinterpret_cast<uint8_t *>(line_), column_);
  device_.DrawText(y_, line_, column_);
  column_ = 0;
  AdvanceLines(1);
  if (!inHeading_) dataOnPage_ = true;
  return !failed_;
}

bool PagePrinter::BreakPage() {
  y_ = 0;
  lines_ = 0;
  dataOnPage_ = false;
  if (!NewPage()) return false;
  AdvanceLines(2);
  if (run_->Request.PrintHeadings == kYes) {
    // The heading goes through the line buffer, which holds the waiting
    // line; a record wrapped over the page end goes on in its own columns.
    char waiting[kLineBufferSize];
    const size_t waitingLength = column_;
    std::memcpy(waiting, line_, waitingLength);
    const size_t record = run_->RecordBytes;
    column_ = 0;
    PrintHeadingLine();
    run_->RecordBytes = record;
    std::memcpy(line_, waiting, waitingLength);
    column_ = waitingLength;
  } else {
    AdvanceLines(1);
  }
  AdvanceLines(1);
  return !failed_;
}

void PagePrinter::PrintHeadingLine() {
  // A heading wrapped over many lines stays on its page.
  inHeading_ = true;
  run_->RecordBytes = 0;
  for (int i = 0; i < run_->FieldCount; ++i) {
    const FieldTemplate &field = run_->Fields[i];
    if (i > 0) PadToField(i);
    const size_t name = std::strlen(field.Name);
    if (IsNumericType(field.HostDataType) && field.PcLength > name) Write(nullptr, field.PcLength - name);
    Write(field.Name, name);
  }
  PrintLine();
  run_->RecordBytes = 0;
  inHeading_ = false;
}

void PagePrinter::AdvanceLines(int n) {
  if (n <= 0) return;
  lines_ += n;
  y_ += n * lineHeight_;
}

void PagePrinter::EndPrinting() {
  if (!failed_) {
    if (device_.EndPage())
      device_.EndDocument();
    else
      device_.AbortDocument();
  }
  device_.Close();
  columnEnds_.clear();
}

bool PagePrinter::NewPage() {
  if (!device_.EndPage() || !device_.StartPage()) {
    Fail();
    return false;
  }
  return true;
}

void PagePrinter::Fail() {
  if (failed_) return;
  failed_ = true;
  device_.AbortDocument();
}

}  // namespace tarn::program
