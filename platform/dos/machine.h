// The simulated DOS machine under Windows 3.1: one megabyte of conventional
// memory with the real-mode interrupt vector table, the descriptor table that
// every Windows program shares, the DOS memory blocks of GlobalDosAlloc and
// the resident programs the configuration loads. Platform-free: the image is
// plain memory (a named file mapping under Win32, shared by every process of
// the machine), and the caller tells which owners are still alive.
#ifndef TARN_PLATFORM_DOS_MACHINE_H
#define TARN_PLATFORM_DOS_MACHINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos_block.h"
#include "ini_file.h"

namespace tarn::dos {

constexpr uint32_t kMemorySize = 0x100000;  // real-mode address space
constexpr size_t kMaxDescriptors = 512;
constexpr size_t kMaxBlocks = 128;
constexpr size_t kMaxResident = 8;
constexpr size_t kUserIdSize = 32;

// Resident programs and where their signatures sit (offsets in their segment).
enum class Program : uint8_t { None, Stf, AppcRouter, Kvawin, Pcswin };

constexpr uint16_t kStfSegment = 0x0A00, kStfEntry = 0x0100;        // "STF" at entry + 15
constexpr uint16_t kRouterSegment = 0x0800, kRouterEntry = 0x0200;  // "APPC" at entry + 5
constexpr uint16_t kRouterVersionOffset = kRouterEntry + 9;         // 4 bytes
constexpr uint16_t kRouterEbcdicToAscii = 0x0400, kRouterAsciiToEbcdic = 0x0500;
constexpr uint16_t kKvawinSegment = 0x0900, kKvawinEntry = 0x0100;  // "KVAWIN" at entry + 0x129
constexpr uint16_t kKvawinHookState = 0x0300;                       // one byte a hook: 1 in use
constexpr uint16_t kKvawinHooks = 0x0400;                           // the hooks, 0x40 bytes each
constexpr uint16_t kPcswinSegment = 0x0B00;                         // the program at interrupt 0x69
constexpr uint16_t kArenaStart = 0x1000, kArenaEnd = 0xA000;        // free memory, segments
constexpr char kRouterVersion[] = "0100";
constexpr uint16_t kMaxHooks = 16;

// Where "PCSWIN" is found, when it is loaded.
enum class PcswinAt : uint8_t { None, Router103, Router003, Int69At007, Int69At00F };

enum class WindowsMode : uint8_t { Real, Standard, Enhanced };

// DOSMACH.INI. Without the file the machine is the one users run: STF.EXE at
// 0x61, the APPC router at 0x68 and KVAWIN at 0x6F; with it, what it lists.
struct Configuration {
  WindowsMode mode = WindowsMode::Enhanced;
  uint32_t freeMemory = (kArenaEnd - kArenaStart) * 16u;  // bytes for GlobalDosAlloc
  std::vector<uint16_t> failingServices;                  // DPMI services answered with carry
  int stf = 0x61, router = 0x68, kvawin = 0x6F;           // -1: not loaded
  PcswinAt pcswin = PcswinAt::None;
  uint16_t hooks = 8;  // memory hooks KVAWIN has
  std::string userId;  // the DOS router's; empty: the router library's
  bool userIdSet = false;
  std::vector<ini::SettingProblem> problems;  // entries given that cannot be used
};

// Parses DOSMACH.INI ([Machine] Mode, FreeMemory, FailDpmi; [Resident] STF,
// APPC, KVAWIN, PCSWIN, Hooks, UserId); `present` false gives the defaults.
// Interrupt numbers and services are hexadecimal; a value that cannot be
// used leaves its default and is listed in `problems`.
Configuration parse_configuration(const std::string &text, bool present);

#pragma pack(push, 1)
struct Descriptor {
  uint32_t base, limit, owner;
  uint8_t used;
};
// A block the machine gave out, and to whom.
struct BlockEntry {
  DosBlock block;
  uint16_t paragraphs;
  uint32_t owner;
  uint8_t used;
};
struct ResidentEntry {
  uint8_t program, interrupt;
  uint16_t segment, offset;
};
struct MachineControl {
  uint32_t magic;
  uint8_t mode;
  uint8_t failingCount;
  uint16_t failing[8];
  uint16_t arenaStart, arenaEnd;
  uint8_t residentCount;
  ResidentEntry resident[kMaxResident];
  uint16_t hookCount;
  uint8_t userIdSet;
  char userId[kUserIdSize + 1];
  Descriptor descriptors[kMaxDescriptors];
  BlockEntry blocks[kMaxBlocks];
};
struct MachineImage {
  uint8_t memory[kMemorySize];
  MachineControl control;
};
#pragma pack(pop)

constexpr uint32_t kMachineMagic = 0x534F4454;  // "TDOS"

// Operations on an image. The caller serialises them across processes.
class Machine {
 public:
  explicit Machine(MachineImage &image) : image_(image) {}

  bool booted() const { return image_.control.magic == kMachineMagic; }
  // Clears the image and loads the resident programs of the configuration.
  void boot(const Configuration &configuration);

  WindowsMode mode() const { return static_cast<WindowsMode>(image_.control.mode); }
  bool fails(uint16_t service) const;

  // Memory by real-mode address or linear address; null when the range
  // leaves the megabyte.
  uint8_t *real(uint16_t segment, uint16_t offset, uint32_t length);
  uint8_t *linear(uint32_t base, uint32_t length);
  void vector(uint8_t interrupt, uint16_t *segment, uint16_t *offset) const;
  // The resident program whose entry is segment:offset.
  Program program_at(uint16_t segment, uint16_t offset) const;

  // Descriptors: selectors are (index + 1) * 8 + 7. 0 when none is free.
  uint16_t allocate_descriptor(uint32_t owner);
  bool free_descriptor(uint16_t selector);
  Descriptor *descriptor(uint16_t selector);
  // Memory through a selector: null when the range passes its limit.
  uint8_t *through(uint16_t selector, uint32_t offset, uint32_t length);

  // GlobalDosAlloc: segment in the high word, selector in the low; 0 when
  // there is no room or no descriptor.
  uint32_t dos_allocate(uint32_t bytes, uint32_t owner);
  bool dos_free(uint16_t selector);
  const BlockEntry *block_of(uint16_t selector) const;

  // Frees the blocks and descriptors of an owner that ends.
  void release(uint32_t owner);
  // Frees the blocks and descriptors of owners that have ended.
  void reclaim(const std::function<bool(uint32_t owner)> &alive);

  std::string user_id() const;
  bool user_id_set() const { return image_.control.userIdSet != 0; }
  uint16_t hook_count() const { return image_.control.hookCount; }

 private:
  void install(Program program, int interrupt, uint16_t segment, uint16_t offset);

  MachineImage &image_;
};

}  // namespace tarn::dos

#endif
