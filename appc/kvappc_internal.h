// KVAPPC's parts: detection and memory (kvappc_memory.cpp), the verbs
// (kvappc_verbs.cpp), the library's load and exit (kvappc_dll.cpp).
#ifndef TARN_APPC_KVAPPC_INTERNAL_H
#define TARN_APPC_KVAPPC_INTERNAL_H

#include "kvappc_state.h"

namespace kvappc {

// At load: the router's interrupt and version, the support module.
void Detect(State &s);
// The three areas in the calling task; 0, or 1 when one could not be had.
WORD AllocateAreas(State &s);
// The areas exist, KVGHOST started and asked for them if need be.
bool EnsureMemory(State &s);
// KVAWIN's memory hooks: a hook (offset low, segment high), 0 for none.
DWORD ObtainHook(State &s);
void ReleaseHook(State &s, DWORD hook);
void RecordHook(State &s, DWORD conversation, DWORD hook);
void ReleaseConversationHook(State &s, DWORD conversation);
// When the library is freed by its last program: KVGHOST is told to end.
void ExitRoutine(State &s);

}  // namespace kvappc

#endif
