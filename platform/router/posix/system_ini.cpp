/*
 * Holds the process's one system table, empty until installed; installing replaces it whole.
 */
#include "system_ini.h"

#include <utility>

namespace tarn::router {

namespace {

SystemTable InstalledTable;

}  // namespace

const SystemTable &current_system_table() { return InstalledTable; }

void install_system_table(SystemTable table) { InstalledTable = std::move(table); }

}  // namespace tarn::router
