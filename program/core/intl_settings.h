// The Windows international settings the program reads besides its own.
#ifndef TARN_PROGRAM_CORE_INTL_SETTINGS_H
#define TARN_PROGRAM_CORE_INTL_SETTINGS_H

namespace tarn::program {

// The decimal character of WIN.INI "Intl" "sDecimal"; '\0' when none is set,
// and on systems without those settings (win32/ and posix/intl_settings.cpp).
char IntlDecimalChar();

}  // namespace tarn::program

#endif
