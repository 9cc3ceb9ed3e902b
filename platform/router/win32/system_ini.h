// EHNAPPC.INI in the Windows directory, shared by EHNAPPC.DLL and EHNRTRW.DLL.
#ifndef TARN_PLATFORM_ROUTER_WIN32_SYSTEM_INI_H
#define TARN_PLATFORM_ROUTER_WIN32_SYSTEM_INI_H

#include "router.h"

namespace tarn::router {

// The system table as the file holds it now: read again whenever the file's
// time or size changed, empty when the file is absent. The caller serialises.
const SystemTable &current_system_table();

}  // namespace tarn::router

#endif
