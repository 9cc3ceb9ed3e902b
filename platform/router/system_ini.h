// The system table the router operations reach: on Windows EHNAPPC.INI in
// the Windows directory (win32/system_ini.cpp), shared by EHNAPPC.DLL and
// EHNRTRW.DLL; on POSIX the table the program installs (posix/system_ini.cpp).
#ifndef TARN_PLATFORM_ROUTER_SYSTEM_INI_H
#define TARN_PLATFORM_ROUTER_SYSTEM_INI_H

#include "router.h"

namespace tarn::router {

// The system table as the file holds it now: read again whenever the file's
// time or size changed, empty when the file is absent. The caller serialises.
const SystemTable &current_system_table();

#ifndef _WIN32
// Replaces the table of the native programs; the caller serialises.
void install_system_table(SystemTable table);
#endif

}  // namespace tarn::router

#endif
