// The international settings from WIN.INI.
#include "intl_settings.h"

#include <windows.h>

namespace tarn::program {

char IntlDecimalChar() {
  char value[8] = "";
  GetProfileStringA("Intl", "sDecimal", "", value, sizeof value);
  return value[0];
}

}  // namespace tarn::program
