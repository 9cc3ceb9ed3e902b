// The Windows Help 3.1 file of a help document (the .hlp format WinHelp and
// Wine's winhlp32 read), written without compression:
//   file header and internal file system with its B+ tree directory;
//   |SYSTEM (title, contents topic, the main window's caption), |FONT, |TOPIC (topic headers and
//   display text records in 4 KB topic blocks), |CONTEXT (topic names by
//   hash), |CTXOMAP (context numbers), |TTLBTREE (titles), |KWBTREE,
//   |KWDATA and |KWMAP (the keyword index), and one |bmN per picture.
#ifndef TARN_TOOLS_HELPC_HLP_WRITER_H
#define TARN_TOOLS_HELPC_HLP_WRITER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bitmap.h"
#include "help_source.h"

namespace tarn::helpc {

using PictureSet = std::map<std::string, Bitmap>;

// The file's bytes. `generated` is its time stamp (seconds since 1970).
// Every picture the topics name must be in `pictures`.
std::vector<uint8_t> BuildHelpFile(const HelpDocument &document, const PictureSet &pictures, uint32_t generated);

// The fonts the topics are written in, by their number in |FONT.
enum HelpFont : uint16_t { kBodyFont = 0, kBoldFont = 1, kTitleFont = 2, kCodeFont = 3 };

}  // namespace tarn::helpc

#endif
