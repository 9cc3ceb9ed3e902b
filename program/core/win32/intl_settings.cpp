// The international settings from WIN.INI.
#include "intl_settings.h"

#include <windows.h>

char IntlDecimalChar() {
  char value[8] = "";
  GetProfileStringA("Intl", "sDecimal", "", value, sizeof value);
  return value[0];
}
