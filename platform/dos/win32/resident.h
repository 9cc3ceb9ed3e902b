// The resident programs of the machine. Each serves its software interrupt:
// the real-mode registers come in and go back in `call`; the memory they
// point at is the machine's. Their code runs in the calling program, over
// the machine's shared memory; what lives in their own segments (the
// router's tables, KVAWIN's hooks) is machine-wide.
#ifndef TARN_PLATFORM_DOS_WIN32_RESIDENT_H
#define TARN_PLATFORM_DOS_WIN32_RESIDENT_H

#include "dos_machine.h"
#include "machine.h"

namespace tarn::dos {

// STF.EXE: the Transfer Function register interface, carried to the host by
// HOSTXFR's engine over the router transport.
void ServeStf(Machine &machine, DPMI_REALMODE_CALL &call);
// The emulator's DOS APPC router: AX 0200h a verb block at DS:DX, AX 0100h a
// service block at DS:0.
void ServeAppcRouter(Machine &machine, DPMI_REALMODE_CALL &call);
// KVAWIN: AX 0300h obtains a memory hook (ES:BX, or AX FFFFh), AX 0400h
// releases the hook ES:BX. The caller holds the machine lock.
void ServeKvawin(Machine &machine, DPMI_REALMODE_CALL &call);

// The registers' 8- and 16-bit parts.
inline WORD Low16(DWORD reg) { return static_cast<WORD>(reg & 0xFFFF); }
inline BYTE Low8(DWORD reg) { return static_cast<BYTE>(reg & 0xFF); }
inline BYTE High8(DWORD reg) { return static_cast<BYTE>((reg >> 8) & 0xFF); }
inline void SetLow16(DWORD &reg, WORD value) { reg = (reg & 0xFFFF0000u) | value; }

}  // namespace tarn::dos

#endif
