// One run of the help compiler: the sources read and checked, the pictures
// read, then the help file (and, when asked, the web pages) written. A fault
// anywhere stops the run before anything is written.
#ifndef TARN_TOOLS_HELPC_COMPILE_H
#define TARN_TOOLS_HELPC_COMPILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::helpc {

struct CompileRequest {
  std::vector<std::string> Sources;
  std::string PictureFolder;                // NAME.bmp for @picture NAME
  std::string HelpFile;                     // the .hlp file to write
  std::string HtmlFolder;                   // empty: no web pages
  std::string HtmlPictures = "../screens";  // where the pages find NAME.png
  uint32_t Generated = 0;                   // the help file's time stamp
};

// True when everything was written; otherwise `message` says where the
// source is at fault ("FILE:LINE: what") or what could not be written.
bool CompileHelp(const CompileRequest &request, std::string &message);

}  // namespace tarn::helpc

#endif
