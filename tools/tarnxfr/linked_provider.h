// The Transfer Function provider of the native front end: HOSTXFR's engine
// and the router operations linked into the program, offered to the
// program's provider binding as if they were its libraries, with the
// failing return codes of the run noted for its outcome.
#ifndef TARN_TOOLS_TARNXFR_LINKED_PROVIDER_H
#define TARN_TOOLS_TARNXFR_LINKED_PROVIDER_H

#include "provider_binding.h"

namespace tarn::tarnxfr {

class LinkedLoader : public program::ProviderLoader {
 public:
  uintptr_t Load(const char *name) override;
  void *Find(uintptr_t module, const char *name) override;
  void Free(uintptr_t) override {}
  std::string ModulePath(uintptr_t module) override;
  void StopBox(const std::string &text) override;
};

// The last return code of a Transfer Function call that failed (not 0, end
// of data, a host warning or OPTIONS refused) since ForgetFailures; ending a
// conversation does not count. 0 when none failed.
WORD LastFailure();
void ForgetFailures();

// Return codes that mean the conversation is gone or never came up.
bool IsBrokenConversation(WORD rc);

}  // namespace tarn::tarnxfr

#endif
