// No international settings outside Windows.
#include "intl_settings.h"

char IntlDecimalChar() { return '\0'; }
