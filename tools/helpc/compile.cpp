/*
 * Runs the help compiler from source texts to finished files. The sources are parsed and checked
 * first, then the pictures they name are loaded, then the help file is built in memory, and only
 * then does writing start. The first fault ends the run with one message.
 */
#include "compile.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "hlp_writer.h"
#include "html_writer.h"

namespace tarn::helpc {

namespace {

// Writes a file under a temporary name and gives it its name when complete.
bool WriteWhole(const std::string &path, const std::string &bytes, std::string &message) {
  // The temporary file lies in the same folder as the target, so the rename does not have to cross
  // file systems.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so it must come before the test. Stream errors stick, so that
    // one test covers opening, writing and closing.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      message = path + ": cannot be written";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    message = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace

bool CompileHelp(const CompileRequest &request, std::string &message) {
  HelpDocument document;
  SourceError error;
  if (!ReadHelpSources(request.Sources, document, error)) {
    message = error.Text();
    return false;
  }
  PictureSet pictures;
  for (const Topic &topic : document.Topics)
    for (const Paragraph &paragraph : topic.Paragraphs) {
      // A picture used several times is loaded once; a fault is reported at its first use.
      if (paragraph.Type != Paragraph::Kind::Picture || pictures.count(paragraph.Picture)) continue;
      Bitmap bitmap;
      std::string reason;
      if (!ReadBitmap(request.PictureFolder + "/" + paragraph.Picture + ".bmp", bitmap, reason)) {
        message = SourceError{paragraph.Place, "picture " + paragraph.Picture + ": " + reason}.Text();
        return false;
      }
      pictures[paragraph.Picture] = bitmap;
    }
  std::vector<uint8_t> help;
  // Exceptions thrown while building become an ordinary message here, before the target file is
  // touched.
  try {
    help = BuildHelpFile(document, pictures, request.Generated);
  } catch (const std::exception &fault) {
    message = request.HelpFile + ": " + fault.what();
    return false;
  }
  if (!WriteWhole(request.HelpFile, std::string(help.begin(), help.end()), message)) return false;
  // The help file is already in place by now, and a page that fails leaves the pages before it
  // written.
  if (!request.HtmlFolder.empty())
    for (const auto &[name, text] : BuildHtmlPages(document, request.HtmlPictures))
      if (!WriteWhole(request.HtmlFolder + "/" + name, text, message)) return false;
  return true;
}

}  // namespace tarn::helpc
