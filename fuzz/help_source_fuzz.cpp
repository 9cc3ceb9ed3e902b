// The help compiler on any source text: read, checked and, when sound,
// written as a help file and as web pages (each picture a one-pixel
// bitmap); the same bytes also as a bitmap file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "bitmap.h"
#include "help_source.h"
#include "hlp_writer.h"
#include "html_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  tarn::helpc::Bitmap decoded;
  std::string reason;
  tarn::helpc::DecodeBitmap(std::vector<uint8_t>(data, data + size), decoded, reason);

  tarn::helpc::HelpDocument document;
  tarn::helpc::SourceError error;
  if (!tarn::helpc::ParseHelpSource("fuzz", text, document, error) || !tarn::helpc::CheckHelpDocument(document, error))
    return 0;
  tarn::helpc::PictureSet pictures;
  tarn::helpc::Bitmap dot;
  dot.Width = dot.Height = 1;
  dot.BitCount = 24;
  dot.Bits = {0, 0, 0, 0};
  for (const auto &topic : document.Topics)
    for (const auto &paragraph : topic.Paragraphs)
      if (paragraph.Type == tarn::helpc::Paragraph::Kind::Picture) pictures[paragraph.Picture] = dot;
  try {
    tarn::helpc::BuildHelpFile(document, pictures, 0);
  } catch (const std::exception &) {
    // an entry larger than a B+ tree page: reported, not written
  }
  tarn::helpc::BuildHtmlPages(document, "../screens");
  return 0;
}
