// Calls of FormatText whose values do not suit their text: each case, chosen
// by its macro, must fail to compile; with RIGHT alone the file compiles.
#include "text_format.h"

namespace tarn::program {

void Calls(char *out, size_t size) {
  FormatText<IDS_ERROR_READING_FILE>(out, size, "C:\\IN.TXT");
  FormatTextOf<IDS_FIELD_TOO_LONG, IDS_FIELD_TOO_SHORT>(IDS_FIELD_TOO_LONG, out, size, 1L, "CUSTNO");
#if defined(WRONG_TYPE)
  FormatText<IDS_ERROR_READING_FILE>(out, size, 96);
#elif defined(TOO_FEW)
  FormatText<IDS_DIF_INVALID>(out, size, "A.DIF", 4u, 12L);
#elif defined(TOO_MANY)
  FormatText<IDS_SYSTEM_LIST_FAILED>(out, size, 7u, "more");
#elif defined(WRONG_WIDTH)
  FormatText<IDS_TABLE_TOO_MANY_ROWS>(out, size, "A.XLSX", 5u);
#elif defined(ONE_OF_SEVERAL)
  FormatTextOf<IDS_EXTRA_RECORD_DATA, IDS_FIELD_DATA_MISSING>(IDS_FIELD_DATA_MISSING, out, size, 1L, "CUSTNO");
#endif
}

}  // namespace tarn::program
