// The settings file reader and the two tables built on it: any bytes as
// EHNAPPC.INI and as DOSMACH.INI. The answers must hold what the reader
// promises: a value found is what get() gives, listed keys are found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ini_file.h"
#include "machine.h"
#include "router.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const tarn::ini::IniFile file(text);
  for (const char *section : {"Systems", "Router", "Machine", "Resident", ""})
    for (const std::string &key : file.keys(section))
      if (!file.find(section, key) || file.get(section, key, "-") != *file.find(section, key)) std::abort();
  const tarn::router::SystemTable table = tarn::router::system_table_of(file, "EHNAPPC.INI");
  for (const tarn::router::SystemEntry &e : table.systems)
    if (e.port == 0 || e.name.empty() || e.name.size() > 8 || !table.find(e.name)) std::abort();
  for (const tarn::ini::SettingProblem &p : table.problems) tarn::ini::describe(p);
  tarn::dos::parse_configuration(text, true);
  return 0;
}
