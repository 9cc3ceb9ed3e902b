// The screens of a download to the display: the heading line and tab stops
// of the field table, and the text of the records, fetched a screenful at a
// time into one buffer that is allocated once and kept. The dialog around
// it is win32/display_dialog.cpp.
#ifndef TARN_PROGRAM_ENGINE_DISPLAY_SCREEN_H
#define TARN_PROGRAM_ENGINE_DISPLAY_SCREEN_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// The text buffer holds a screen of at least kDisplayChunk characters: the
// screen ends with the record that reaches it.
constexpr size_t kDisplayBufferSize = 16384;
constexpr size_t kDisplayChunk = 8192;

// Widens the field table to the names and returns the tab stops, in dialog
// units, of fields 0 .. n-2.
std::vector<int> DisplayTabStops(TransferRun &run);

// The field names separated by tabs, each in its PC length (numbers' names
// right-aligned), then CR LF.
std::string DisplayHeading(TransferRun &run);

// The display text of one record in the plain record format: the fields
// separated by tabs, then CR LF, in the OEM character set. Returns its length.
size_t DisplayRecordText(TransferRun &run, HWND window, const BYTE *record, size_t length, std::string *text);

// How filling a screen ended.
enum class ScreenEnd {
  Full,       // at least kDisplayChunk characters; the host has more
  Finished,   // the host ended the data (LastCode 8191) or failed
  Cancelled,  // the run was cancelled
};

class DisplayScreen {
 public:
  // The buffer, zero-filled on first use and kept. False when no memory.
  bool Allocate();
  // No text and no return code yet: a new display starts.
  void Reset() {
    length_ = 0;
    lastCode_ = 0;
  }
  // Empties the screen and fetches records with TF_GET_RECORDS (pending
  // messages dispatched before each) until it is full, the host ends or the
  // user cancels. The text ends with NUL and is in the ANSI character set.
  ScreenEnd Fill(TransferRun &run, HWND window);
  const char *Text() const { return buffer_.get(); }
  size_t Length() const { return length_; }
  // The return code of the last TF_GET_RECORDS.
  WORD LastCode() const { return lastCode_; }

 private:
  std::unique_ptr<char[]> buffer_;
  size_t length_ = 0;
  WORD lastCode_ = 0;
  std::string record_;  // the text of the record being added
};

}  // namespace tarn::program

#endif
