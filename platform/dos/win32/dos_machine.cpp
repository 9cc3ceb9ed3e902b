// DOSMACH.DLL: the machine's image in a named file mapping that every
// process of the machine maps, booted from DOSMACH.INI in the Windows
// directory by the first process that finds it empty; a named mutex
// serialises the tables. Blocks and descriptors belong to the process that
// took them and go when it ends, as Windows frees a task's: a process that
// ends with this library loaded gives them back then; those of one that had
// let the library go (KVGHOST does, once its areas are made) or was killed
// are taken back before any program reaches them or allocates again.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "dos_machine.h"
#include "machine.h"
#include "resident.h"

using tarn::dos::Machine;
using tarn::dos::MachineImage;
using tarn::dos::Program;

namespace {

HANDLE g_lock;
HANDLE g_mapping;
MachineImage *g_image;

class Held {
 public:
  Held() { WaitForSingleObject(g_lock, INFINITE); }
  ~Held() { ReleaseMutex(g_lock); }
};

std::string ConfigurationText(bool *present) {
  char dir[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  std::ifstream in(std::string(dir, n < MAX_PATH ? n : 0) + "\\DOSMACH.INI", std::ios::binary);
  *present = in.good();
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Alive(uint32_t owner) {
  if (owner == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, owner);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// The machine, booted; null when the mapping cannot be made.
Machine *TheMachine() {
  static Machine *machine;
  if (machine) return machine;
  if (!g_lock) g_lock = CreateMutexA(nullptr, FALSE, "TarnDosMachine.Lock");
  if (!g_lock) return nullptr;
  Held held;
  g_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(MachineImage),
                                 "TarnDosMachine.Memory");
  if (!g_mapping) return nullptr;
  g_image = static_cast<MachineImage *>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(MachineImage)));
  if (!g_image) return nullptr;
  static Machine instance(*g_image);
  if (!instance.booted()) {
    bool present = false;
    const std::string text = ConfigurationText(&present);
    const tarn::dos::Configuration configuration = tarn::dos::parse_configuration(text, present);
    for (const auto &problem : configuration.problems)
      OutputDebugStringA(("DOSMACH: " + tarn::ini::describe(problem) + "\n").c_str());
    instance.boot(configuration);
  }
  machine = &instance;
  return machine;
}

// The machine with its lock held, for the table services.
template <typename F>
auto Locked(F f, decltype(f(*static_cast<Machine *>(nullptr))) failure) {
  Machine *m = TheMachine();
  if (!m) return failure;
  Held held;
  return f(*m);
}

WORD Failing(Machine &m, WORD service, WORD error) { return m.fails(service) ? error : 0; }

// DPMI services 0007h and 0008h: one field of a descriptor.
template <typename F>
WORD SetDescriptor(WORD service, WORD selector, F set) {
  return Locked(
      [&](Machine &m) -> WORD {
        if (WORD error = Failing(m, service, DPMI_INVALID_SELECTOR)) return error;
        tarn::dos::Descriptor *d = m.descriptor(selector);
        if (!d) return DPMI_INVALID_SELECTOR;
        set(*d);
        return 0;
      },
      WORD{DPMI_INVALID_SELECTOR});
}

}  // namespace

extern "C" {

DWORD WINAPI GlobalDosAlloc(DWORD bytes) {
  return Locked(
      [&](Machine &m) {
        m.reclaim(Alive);
        return m.dos_allocate(bytes, GetCurrentProcessId());
      },
      DWORD{0});
}

WORD WINAPI GlobalDosFree(WORD selector) {
  return Locked([&](Machine &m) { return m.dos_free(selector) ? WORD{0} : selector; }, selector);
}

WORD WINAPI AllocSelector(WORD selector) {
  return Locked(
      [&](Machine &m) -> WORD {
        if (m.fails(0x0000)) return 0;
        m.reclaim(Alive);
        const tarn::dos::Descriptor *source = selector ? m.descriptor(selector) : nullptr;
        if (selector && !source) return 0;
        const tarn::dos::Descriptor copy = source ? *source : tarn::dos::Descriptor{};
        const WORD made = m.allocate_descriptor(GetCurrentProcessId());
        if (made && source) {
          m.descriptor(made)->base = copy.base;
          m.descriptor(made)->limit = copy.limit;
        }
        return made;
      },
      WORD{0});
}

// The selector services are the DPMI host's underneath.
WORD WINAPI SetSelectorBase(WORD selector, DWORD base) {
  return DpmiSetSegmentBase(selector, base) == 0 ? selector : 0;
}

WORD WINAPI SetSelectorLimit(WORD selector, DWORD limit) {
  return DpmiSetSegmentLimit(selector, limit) == 0 ? 0 : selector;
}

WORD WINAPI FreeSelector(WORD selector) { return DpmiFreeDescriptor(selector) == 0 ? 0 : selector; }

DWORD WINAPI GetWinFlags(void) {
  Machine *m = TheMachine();
  switch (m ? m->mode() : tarn::dos::WindowsMode::Real) {
    case tarn::dos::WindowsMode::Enhanced:
      return WF_PMODE | WF_ENHANCED | WF_CPU486;
    case tarn::dos::WindowsMode::Standard:
      return WF_PMODE | WF_STANDARD | WF_CPU386;
    case tarn::dos::WindowsMode::Real:
      break;
  }
  return WF_CPU286;
}

BYTE *WINAPI DosSelectorPointer(WORD selector, DWORD offset, DWORD length) {
  return Locked(
      [&](Machine &m) {
        // Another program's selector leads nowhere once that program has ended.
        const tarn::dos::Descriptor *d = m.descriptor(selector);
        if (d && !Alive(d->owner)) m.reclaim(Alive);
        return m.through(selector, offset, length);
      },
      static_cast<BYTE *>(nullptr));
}

WORD WINAPI DpmiAllocateDescriptors(WORD count, WORD *selector) {
  return Locked(
      [&](Machine &m) -> WORD {
        if (WORD error = Failing(m, 0x0000, DPMI_DESCRIPTOR_UNAVAILABLE)) return error;
        if (count != 1 || !selector) return DPMI_INVALID_VALUE;  // one at a time is all the callers need
        m.reclaim(Alive);
        *selector = m.allocate_descriptor(GetCurrentProcessId());
        return *selector ? 0 : DPMI_DESCRIPTOR_UNAVAILABLE;
      },
      WORD{DPMI_DESCRIPTOR_UNAVAILABLE});
}

WORD WINAPI DpmiFreeDescriptor(WORD selector) {
  return Locked(
      [&](Machine &m) -> WORD {
        if (WORD error = Failing(m, 0x0001, DPMI_INVALID_SELECTOR)) return error;
        return !m.block_of(selector) && m.free_descriptor(selector) ? 0 : DPMI_INVALID_SELECTOR;
      },
      WORD{DPMI_INVALID_SELECTOR});
}

WORD WINAPI DpmiSetSegmentBase(WORD selector, DWORD base) {
  return SetDescriptor(0x0007, selector, [&](tarn::dos::Descriptor &d) { d.base = base; });
}

WORD WINAPI DpmiSetSegmentLimit(WORD selector, DWORD limit) {
  return SetDescriptor(0x0008, selector, [&](tarn::dos::Descriptor &d) { d.limit = limit; });
}

WORD WINAPI DpmiGetRealModeVector(BYTE interrupt, WORD *segment, WORD *offset) {
  return Locked(
      [&](Machine &m) -> WORD {
        if (WORD error = Failing(m, 0x0200, DPMI_INVALID_VALUE)) return error;
        m.vector(interrupt, segment, offset);
        return 0;
      },
      WORD{DPMI_INVALID_VALUE});
}

WORD WINAPI DpmiSimulateRealModeInterrupt(BYTE interrupt, BYTE flags, WORD stackWords, DPMI_REALMODE_CALL *call) {
  Machine *m = TheMachine();
  if (!m) return DPMI_LINEAR_MEMORY_UNAVAILABLE;
  Program program;
  {
    Held held;
    if (WORD error = Failing(*m, 0x0300, DPMI_LINEAR_MEMORY_UNAVAILABLE)) return error;
    if (!call || flags != 0 || stackWords != 0) return DPMI_INVALID_VALUE;
    WORD segment, offset;
    m->vector(interrupt, &segment, &offset);
    program = m->program_at(segment, offset);
    // KVAWIN's hooks are machine-wide: served under the lock.
    if (program == Program::Kvawin) {
      tarn::dos::ServeKvawin(*m, *call);
      return 0;
    }
  }
  // The others may wait for the host: served without it. An interrupt
  // nobody serves returns at once, its registers unchanged.
  if (program == Program::Stf) tarn::dos::ServeStf(*m, *call);
  if (program == Program::AppcRouter) tarn::dos::ServeAppcRouter(*m, *call);
  return 0;
}

WORD WINAPI DpmiGetVersion(BYTE *major, BYTE *minor, WORD *flags, BYTE *processor) {
  Machine *m = TheMachine();
  const bool enhanced = !m || m->mode() == tarn::dos::WindowsMode::Enhanced;
  if (major) *major = 0;
  if (minor) *minor = 90;
  if (flags) *flags = enhanced ? 0x0005 : 0x0002;
  if (processor) *processor = enhanced ? 4 : 3;
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  // The process ends: what it held goes back to the machine. A program that
  // only lets the library go keeps what it holds, as a task keeps its memory.
  if (reason == DLL_PROCESS_DETACH && reserved && g_image) {
    Held held;
    Machine(*g_image).release(GetCurrentProcessId());
  }
  // Freed by the program: the machine goes when its last program lets it go.
  if (reason == DLL_PROCESS_DETACH && !reserved) {
    if (g_image) UnmapViewOfFile(g_image);
    if (g_mapping) CloseHandle(g_mapping);
    if (g_lock) CloseHandle(g_lock);
  }
  return TRUE;
}

}  // extern "C"
