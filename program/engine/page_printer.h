// The page machinery of a printed download: the print line, the column
// table, headings, wrapping or truncating long records, page breaks. The
// printer itself (device context, document and pages, drawing) sits behind
// PrinterDevice; the Windows build drives GDI (win32/gdi_printer.cpp).
#ifndef TARN_PROGRAM_ENGINE_PAGE_PRINTER_H
#define TARN_PROGRAM_ENGINE_PAGE_PRINTER_H

#include <cstddef>
#include <string>
#include <vector>

#include "print_output.h"

namespace tarn::program {

// The three parts of WIN.INI's [windows] "device" entry.
struct PrinterEntry {
  std::string Name, Driver, Port;
};

// Splits "name,driver,port": the name up to the first comma, then the driver
// and the port, each ended by a comma or a blank. False when a part is missing.
bool SplitPrinterEntry(const std::string &device, PrinterEntry *entry);

// The document name of every printed download.
constexpr char kPrintDocumentName[] = "Tarnview Transfer";

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // WIN.INI's [windows] "device" entry (",,," when there is none).
  virtual std::string DeviceEntry() = 0;
  // Creates the printer's device context; false when it cannot be made.
  virtual bool Open(const PrinterEntry &printer) = 0;
  // Selects a fixed-pitch font in which `characters` fit the printable
  // width and `lines` the printable height.
  virtual void SelectFont(size_t characters, int lines) = 0;
  // The font's height plus its external leading, in device units.
  virtual int LineHeight() = 0;
  virtual bool StartDocument(const char *name) = 0;
  virtual bool StartPage() = 0;
  // Draws ANSI text at x = 0, y with the selected font.
  virtual void DrawText(int y, const char *text, size_t length) = 0;
  virtual bool EndPage() = 0;
  virtual void EndDocument() = 0;
  // Ends a document whose pages failed; nothing more of it is printed.
  virtual void AbortDocument() = 0;
  // Releases the device context.
  virtual void Close() = 0;
};

class PagePrinter : public PrintOutput {
 public:
  explicit PagePrinter(PrinterDevice &device) : device_(device) {}

  bool StartPrinting(HWND runWindow, TransferRun &run) override;
  void Write(const char *bytes, size_t count) override;
  void PadToField(int field) override;
  bool PrintLine() override;
  void EndPrinting() override;

  // The field names over their columns, then the line is printed.
  void PrintHeadingLine();
  // Moves down n lines on the page.
  void AdvanceLines(int n);

  // Line buffer size: the longest line length is 230.
  static constexpr size_t kLineBufferSize = 256;

 private:
  // Ends the full page and starts the next with its top lines and heading.
  bool BreakPage();
  bool NewPage();
  void Fail();

  PrinterDevice &device_;
  TransferRun *run_ = nullptr;  // the run being printed, from StartPrinting
  int lineHeight_ = 0;
  char line_[kLineBufferSize] = {};
  size_t column_ = 0;  // characters in the current print line
  int lines_ = 0;      // lines on the page so far
  int y_ = 0;
  std::vector<size_t> columnEnds_;  // per field: end of its column in the record line
  bool failed_ = false;
  bool inHeading_ = false;
  bool dataOnPage_ = false;  // a line other than the heading is on the page
};

}  // namespace tarn::program

#endif
