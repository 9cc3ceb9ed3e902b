// GDI behind the page printer: CreateDC on WIN.INI's printer, its text
// metrics, StartDoc and StartPage, TextOut with the context's current font.
#include "gdi_printer.h"

#include <windows.h>

#include "page_printer.h"

namespace tarn::program {

namespace {

class GdiPrinter : public PrinterDevice {
 public:
  std::string DeviceEntry() override {
    char device[81];
    GetProfileStringA("windows", "device", ",,,", device, sizeof device);
    return device;
  }
  bool Open(const PrinterEntry &printer) override {
    dc_ = CreateDCA(printer.Driver.c_str(), printer.Name.c_str(), printer.Port.c_str(), nullptr);
    return dc_ != nullptr;
  }
  int LineHeight() override {
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc_, &metrics);
    return metrics.tmHeight + metrics.tmExternalLeading;
  }
  bool StartDocument(const char *name) override {
    DOCINFOA document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = name;
    return StartDocA(dc_, &document) > 0;
  }
  bool StartPage() override { return ::StartPage(dc_) > 0; }
  void DrawText(int y, const char *text, size_t length) override {
    TextOutA(dc_, 0, y, text, static_cast<int>(length));
  }
  bool EndPage() override { return ::EndPage(dc_) > 0; }
  void EndDocument() override { EndDoc(dc_); }
  void AbortDocument() override { AbortDoc(dc_); }
  void Close() override {
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
};

GdiPrinter TheGdiPrinter;
PagePrinter ThePagePrinter(TheGdiPrinter);

}  // namespace

void InstallWindowsPrinter() { Printer = &ThePagePrinter; }

}  // namespace tarn::program
