// The program's settings in TARN.INI ([Common], [FTS]), read the same way
// whatever reads the file: GetPrivateProfileString on Windows, the native
// front end's own reader elsewhere.
#ifndef TARN_PROGRAM_CORE_PROGRAM_SETTINGS_H
#define TARN_PROGRAM_CORE_PROGRAM_SETTINGS_H

#include <cstddef>
#include <functional>
#include <string>

#include "options_rules.h"

namespace tarn::program {

// One entry of the settings file: its value, or `fallback` when absent, at
// most size - 1 characters.
using ProfileReader =
    std::function<std::string(const char *section, const char *key, const char *fallback, size_t size)>;

struct ProgramSettings;

// The transfer options: defaults, the international settings, then the
// [FTS] ANSI and Options entries.
void LoadTransferOptions(const ProfileReader &profile, const IntlSettings &intl, TransferOptions &options);

// The "%u" value of [FTS] IOBufferSize; 0 for a value that is not a 16-bit
// number.
size_t IoBufferSizeSetting(const ProfileReader &profile);

// The router mode of [Common] RouterType (RouterModeOf); 0 after the stop
// box that says the entry of `fileName` is missing or not valid.
int ReadRouterMode(const ProfileReader &profile, const char *fileName);

// The [FTS] switches GetRecordCount and Trace*, and HostTimeout.
void ReadRunSwitches(const ProfileReader &profile, ProgramSettings &settings);
// [FTS] HostTimeout in seconds: 0 no limit; missing or not a number, the default.
unsigned HostTimeoutSetting(const ProfileReader &profile);

}  // namespace tarn::program

#endif
