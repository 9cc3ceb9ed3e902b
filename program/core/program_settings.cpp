/*
 * Turns the text entries of the settings file into options, switches and numbers, reaching the
 * file solely through the ProfileReader passed in. Each read supplies its own fallback text, so a
 * missing entry passes through the same parsing as a written one. Numbers that can't be used come
 * back as 0 or a default, without a message.
 */
#include "program_settings.h"

#include <cstdio>
#include <cstdlib>

#include "core_platform.h"
#include "intl_settings.h"
#include "messages.h"
#include "program_state.h"
#include "provider_binding.h"
#include "resource_ids.h"
#include "text_format.h"

namespace tarn::program {

void LoadTransferOptions(const ProfileReader &profile, const IntlSettings &intl, TransferOptions &options) {
  SetDefaultOptions(options);
  ApplyIntlSettings(options, intl);
  options.UseAnsi = IsYes(profile("FTS", "ANSI", "No", 8));
  const std::string setting = profile("FTS", "Options", "", 80);
  if (!setting.empty()) ReadOptionsSetting(setting, options);
  // Comes last so that it works on the options as the settings and entries above left them.
  RecomputeDecimalChar(options, IntlDecimalChar());
}

size_t IoBufferSizeSetting(const ProfileReader &profile) {
  const std::string text = profile("FTS", "IOBufferSize", "32768", 16);
  char *end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  // No digits at all, or more than 16 bits, gives 0: "70000" is refused, and "-1" too, as strtoul
  // wraps it to a huge number. Text after the digits is ignored, so "512x" is 512.
  if (end == text.c_str() || value > 0xFFFF) return 0;
  return value;
}

int ReadRouterMode(const ProfileReader &profile, const char *fileName) {
  const std::string routerType = profile("Common", "RouterType", "", 32);
  const int mode = RouterModeOf(routerType);
  if (mode != 0) return mode;
  char text[TARN_TEXT_BUFFER_SIZE + 80];
  if (routerType.empty())
    FormatText<IDS_INI_ENTRY_MISSING>(text, sizeof text, "RouterType", fileName);
  else
    FormatText<IDS_INI_ENTRY_INVALID>(text, sizeof text, "RouterType", fileName, routerType.c_str());
  PlainMessageBox(nullptr, text, kProgramTitle, MB_ICONSTOP);
  return 0;
}

void ReadRunSwitches(const ProfileReader &profile, ProgramSettings &settings) {
  settings.GetRecordCount = IsYes(profile("FTS", "GetRecordCount", "Yes", 8));
  settings.TraceRecords = IsYes(profile("FTS", "TraceRecords", "No", 8));
  settings.TraceFileIO = IsYes(profile("FTS", "TraceFileIO", "No", 8));
  settings.TraceTemplates = IsYes(profile("FTS", "TraceTemplates", "No", 8));
  settings.TraceHOSTXFR = IsYes(profile("FTS", "TraceHOSTXFR", "No", 8));
  settings.TraceFDF = IsYes(profile("FTS", "TraceFDF", "No", 8));
  settings.HostTimeout = HostTimeoutSetting(profile);
}

unsigned HostTimeoutSetting(const ProfileReader &profile) {
  const std::string text = profile("FTS", "HostTimeout", "", 16);
  char *end = nullptr;
  // strtoul wraps a negative number to a huge one, so "-5" would read as no limit without the test
  // for '-' below.
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  // A value that is not a number keeps the default; a huge one is no limit.
  if (end == text.c_str() || text[0] == '-') return kDefaultHostTimeout;
  // The bound is 365 days, 31536000 seconds, which also keeps the cast from cutting off high bits.
  return value > 86400UL * 365 ? 0 : static_cast<unsigned>(value);
}

}  // namespace tarn::program
