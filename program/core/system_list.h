// The host systems the router reaches, as the request dialogs list them in
// their system name combo box.
#ifndef TARN_PROGRAM_CORE_SYSTEM_LIST_H
#define TARN_PROGRAM_CORE_SYSTEM_LIST_H

#include <string>
#include <vector>

#include "tarn_wintypes.h"

namespace tarn::program {

// The systems of the bound router support library: with the DOS bridge
// (Provider.Bridge) the 8-character EBCDIC names of fAPPCSYSLIST, translated
// with EbcdicToAsciiTable, up to the first zero byte; otherwise the entries of
// EHNAPPC_QuerySystems asked with `owner`. A nonzero return code is shown
// ("Unable to list host systems.\r\nReturn code = %u.", stop icon, the
// program title), leaves the list empty and is returned.
WORD ListHostSystems(HWND owner, std::vector<std::string> &systems);

}  // namespace tarn::program

#endif
