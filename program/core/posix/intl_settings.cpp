// No international settings outside Windows.
#include "intl_settings.h"

namespace tarn::program {

char IntlDecimalChar() { return '\0'; }

}  // namespace tarn::program
