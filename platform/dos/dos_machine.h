/* The DOS machine as Windows 3.1 programs in protected mode reach it
   (DOSMACH.DLL): the KERNEL services for DOS memory and selectors that
   Win32 lacks, and the DPMI host's INT 31h services. Conventional memory,
   the interrupt vectors and the descriptors are one for every program of
   the machine. A selector's memory is reached with DosSelectorPointer, the
   stand-in for a far pointer selector:offset. */
#ifndef TARN_PLATFORM_DOS_DOS_MACHINE_H
#define TARN_PLATFORM_DOS_DOS_MACHINE_H

#include "tarn_wintypes.h"

#ifdef __cplusplus
#include "dos_block.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* GetWinFlags bits. */
#define WF_PMODE    0x0001
#define WF_CPU286   0x0002
#define WF_CPU386   0x0004
#define WF_CPU486   0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020

/* DPMI error codes (AX with the carry set). */
#define DPMI_DESCRIPTOR_UNAVAILABLE    0x8011
#define DPMI_LINEAR_MEMORY_UNAVAILABLE 0x8012
#define DPMI_INVALID_VALUE             0x8021
#define DPMI_INVALID_SELECTOR          0x8022

#pragma pack(push, 1)
/* The real-mode register set of service 0300h, 50 bytes. */
typedef struct DPMI_REALMODE_CALL {
  DWORD edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  WORD flags, es, ds, fs, gs, ip, cs, sp, ss;
} DPMI_REALMODE_CALL;
#pragma pack(pop)

/* KERNEL. GlobalDosAlloc: real-mode segment in the high word, selector in
   the low word, 0 when there is no room; the block belongs to the calling
   program and goes when it ends. The others return 0 on success (the
   selector itself on failure), AllocSelector the new selector or 0
   (AllocSelector(0): a new selector with base and limit 0). */
DWORD WINAPI GlobalDosAlloc(DWORD bytes);
WORD WINAPI GlobalDosFree(WORD selector);
WORD WINAPI AllocSelector(WORD selector);
WORD WINAPI SetSelectorBase(WORD selector, DWORD base); /* the selector, or 0 */
WORD WINAPI SetSelectorLimit(WORD selector, DWORD limit);
WORD WINAPI FreeSelector(WORD selector);
DWORD WINAPI GetWinFlags(void);

/* The memory at selector:offset for length bytes; NULL where a real
   access would fault (no such selector, beyond its limit or the megabyte). */
BYTE *WINAPI DosSelectorPointer(WORD selector, DWORD offset, DWORD length);

/* INT 31h. Each returns 0 when the carry comes back clear, else the error
   code the host leaves in AX. */
WORD WINAPI DpmiAllocateDescriptors(WORD count, WORD *selector);                /* 0000h */
WORD WINAPI DpmiFreeDescriptor(WORD selector);                                  /* 0001h */
WORD WINAPI DpmiSetSegmentBase(WORD selector, DWORD base);                      /* 0007h */
WORD WINAPI DpmiSetSegmentLimit(WORD selector, DWORD limit);                    /* 0008h */
WORD WINAPI DpmiGetRealModeVector(BYTE interrupt, WORD *segment, WORD *offset); /* 0200h */
/* BL = interrupt, BH = flags, CX = words to copy, ES:DI = call. */
WORD WINAPI DpmiSimulateRealModeInterrupt(BYTE interrupt, BYTE flags, WORD stackWords,
                                          DPMI_REALMODE_CALL *call); /* 0300h */
/* AH.AL version, BX flags (bit 0 32-bit host, bit 1 real mode for
   reflected interrupts, bit 2 virtual memory), CL processor. */
WORD WINAPI DpmiGetVersion(BYTE *major, BYTE *minor, WORD *flags, BYTE *processor); /* 0400h */

#ifdef __cplusplus
}

namespace tarn::dos {

/* GlobalDosAlloc into a block: no block (Held false) when there is no room. */
inline DosBlock AllocateDosBlock(DWORD bytes) { return DosBlock::FromAllocation(GlobalDosAlloc(bytes)); }
/* GlobalDosFree of a held block; the block is no block afterwards. */
inline void FreeDosBlock(DosBlock &block) {
  if (block.Held()) GlobalDosFree(block.Selector);
  block = DosBlock{};
}
/* The block's first `length` bytes through its selector. */
inline BYTE *DosBlockBytes(const DosBlock &block, DWORD length) {
  return DosSelectorPointer(block.Selector, 0, length);
}

}  // namespace tarn::dos
#endif

#endif
