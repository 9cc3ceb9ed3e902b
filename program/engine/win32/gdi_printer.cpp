// GDI behind the page printer: CreateDC on WIN.INI's printer, its text
// metrics, StartDoc and StartPage, TextOut in a fixed-pitch font that fits
// the request's line length.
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
  // The driver's own font may be too large for a line of the request (Wine's
  // PostScript driver starts with about 33 points); a fixed-pitch font of
  // the width a full line needs is used instead, lower when the page would
  // not hold its lines.
  void SelectFont(size_t characters, int lines) override {
    const int width = GetDeviceCaps(dc_, HORZRES) / static_cast<int>(characters ? characters : 1);
    int height = width * 5 / 3;
    const int pageLine = GetDeviceCaps(dc_, VERTRES) / (lines > 0 ? lines : 1);
    if (pageLine > 0 && height > pageLine) height = pageLine;
    font_ = CreateFontA(-height * 5 / 6, width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    if (font_) previousFont_ = SelectObject(dc_, font_);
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
    if (dc_ && previousFont_) SelectObject(dc_, previousFont_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    font_ = nullptr;
    previousFont_ = nullptr;
  }

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};

GdiPrinter TheGdiPrinter;
PagePrinter ThePagePrinter(TheGdiPrinter);

}  // namespace

void InstallWindowsPrinter() { Printer = &ThePagePrinter; }

}  // namespace tarn::program
