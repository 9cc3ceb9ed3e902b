// The printer behind the download run's output sink. The page printer
// (page_printer.h) installs itself here; without one, printing fails at its
// start and the run ends quietly, as with a printer that cannot be opened.
//
// A printing run converts as ASCII text ('1'). The run never changes the
// request's PcFileType for it, so there is nothing to restore at the end.
#ifndef TARN_PROGRAM_ENGINE_PRINT_OUTPUT_H
#define TARN_PROGRAM_ENGINE_PRINT_OUTPUT_H

#include <cstddef>

#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

class PrintOutput {
 public:
  virtual ~PrintOutput() = default;
  // Printer device context, document start, column table of the run's
  // field table, first page with headings. False when no printer can be used.
  virtual bool StartPrinting(HWND runWindow, TransferRun &run) = 0;
  // Characters into the current print line; bytes == nullptr places blanks.
  // Printed characters count as transferred bytes.
  virtual void Write(const char *bytes, size_t count) = 0;
  // Blanks up to the end of the previous field's column (field > 0).
  virtual void PadToField(int field) = 0;
  // Prints the line of the finished record. False once the printer has
  // failed (a page could not be started or ended): the run stops.
  virtual bool PrintLine() = 0;
  // Page and document end, device context released, column table released.
  virtual void EndPrinting() = 0;
};

// The installed printer, or nullptr.
extern PrintOutput *Printer;

}  // namespace tarn::program

#endif
