// The XML of a workbook: any shared strings and sheet, put into a valid
// archive (so that every input reaches the parsers past the checksums),
// read row by row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "table_readers.h"
#include "workbook_parts.h"
#include "zip_archive.h"

using namespace tarn::program;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The shared strings up to the first zero byte, the sheet after it.
  const char *text = reinterpret_cast<const char *>(data);
  const void *zero = std::memchr(text, 0, size);
  const size_t split = zero ? static_cast<size_t>(static_cast<const char *>(zero) - text) : size;
  std::string archive;
  ZipWriter writer([&](const void *bytes, size_t n) {
    archive.append(static_cast<const char *>(bytes), n);
    return true;
  });
  writer.StartMember(kSharedStringsPart);
  writer.Write(text, split);
  writer.EndMember();
  writer.StartMember(kWorkbookSheetPart);
  if (split < size) writer.Write(text + split + 1, size - split - 1);
  writer.EndMember();
  writer.Finish();
  auto reader = WorkbookReader(archive);
  TableRow row;
  for (int rows = 0; rows < 100000 && reader->Next(&row); ++rows) {
  }
  return 0;
}
