// The machine's image: configuration, the resident programs' vectors and
// signatures, DOS memory blocks and descriptors, and what ended owners leave.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "machine.h"

namespace tarn::dos {
namespace {

// A machine booted on an image of its own, with the defaults unless told otherwise. The image is
// over a megabyte, hence the heap, and it is declared before machine, which holds a reference to
// it.
struct Booted {
  std::unique_ptr<MachineImage> image = std::make_unique<MachineImage>();
  Machine machine{*image};
  explicit Booted(const Configuration &c = Configuration()) { machine.boot(c); }
  std::string At(uint16_t segment, uint16_t offset, size_t n) {
    return std::string(reinterpret_cast<const char *>(machine.real(segment, offset, n)), n);
  }
};

TEST(DosMachineConfiguration, DefaultsAndWhatTheFileLists) {
  const Configuration none = parse_configuration("", false);
  EXPECT_EQ(0x61, none.stf);
  EXPECT_EQ(0x68, none.router);
  EXPECT_EQ(0x6F, none.kvawin);
  EXPECT_EQ(WindowsMode::Enhanced, none.mode);

  // A section without entries is enough to turn the three default programs off: what a present
  // file does not list is not loaded.
  const Configuration empty = parse_configuration("[Resident]\r\n", true);
  EXPECT_EQ(-1, empty.stf);
  EXPECT_EQ(-1, empty.router);
  EXPECT_EQ(-1, empty.kvawin);

  // One file mixes the number bases: FreeMemory is decimal, while STF, APPC, Hooks and FailDpmi
  // are hexadecimal. It also has lower-case words, a quoted number and a blank after a comma, none
  // of which may raise a problem.
  const Configuration c = parse_configuration(
      "[Machine]\r\nMode=standard\r\nFreeMemory=4000\r\nFailDpmi=0300, 8\r\n"
      "[Resident]\r\nSTF=69\r\nAPPC=\"65\"\r\nPCSWIN=69:f\r\nHooks=1\r\nUserId=ABCDEFGHIJKL\r\n",
      true);
  EXPECT_EQ(WindowsMode::Standard, c.mode);
  EXPECT_EQ(4000u, c.freeMemory);
  EXPECT_EQ((std::vector<uint16_t>{0x300, 0x8}), c.failingServices);
  EXPECT_EQ(0x69, c.stf);
  EXPECT_EQ(0x65, c.router);
  EXPECT_TRUE(c.problems.empty());
  EXPECT_EQ(PcswinAt::Int69At00F, c.pcswin);
  EXPECT_EQ(1, c.hooks);
  EXPECT_TRUE(c.userIdSet);
  EXPECT_EQ("ABCDEFGHIJKL", c.userId);
}

// Read as Windows reads it: a ';' after a value belongs to the value, so
// such a value cannot be used; it keeps the default and is reported.
TEST(DosMachineConfiguration, ValuesThatCannotBeUsedAreReported) {
  struct Case {
    const char *entries;
    const char *problem;
  };
  // Each text spoils one entry and so yields exactly one problem. STF=10000 is a valid number,
  // 0x10000, but one past the range; [resident] hooks is reported as [Resident] Hooks because the
  // names come from the parser, not the file.
  const Case cases[] = {
      {"[Resident]\r\nAPPC=65 ; the router\r\n",
       "DOSMACH.INI [Resident] APPC: \"65 ; the router\" is not a hexadecimal number of at most FFFF."},
      {"[Resident]\r\nSTF=10000\r\n",
       "DOSMACH.INI [Resident] STF: \"10000\" is not a hexadecimal number of at most FFFF."},
      {"[resident]\r\nhooks=x\r\n", "DOSMACH.INI [Resident] Hooks: \"x\" is not a hexadecimal number of at most FFFF."},
      {"[Resident]\r\nPCSWIN=69:7 ; int 69\r\n",
       "DOSMACH.INI [Resident] PCSWIN: \"69:7 ; int 69\" is not 103, 3, 69:7 or 69:F."},
      {"[Machine]\r\nMode=standard ; 286\r\n",
       "DOSMACH.INI [Machine] Mode: \"standard ; 286\" is not Real, Standard or Enhanced."},
      {"[Machine]\r\nFreeMemory=4000 bytes\r\n",
       "DOSMACH.INI [Machine] FreeMemory: \"4000 bytes\" is not a number of bytes."},
      {"[Machine]\r\nFailDpmi=0300, zz\r\n",
       "DOSMACH.INI [Machine] FailDpmi: \"0300, zz\" is not a list of hexadecimal numbers."},
  };
  const Configuration defaults;
  for (const Case &c : cases) {
    const Configuration read = parse_configuration(c.entries, true);
    ASSERT_EQ(1u, read.problems.size()) << c.entries;
    EXPECT_EQ(c.problem, ini::describe(read.problems[0]));
    EXPECT_EQ(defaults.mode, read.mode) << c.entries;
    EXPECT_EQ(defaults.freeMemory, read.freeMemory) << c.entries;
    EXPECT_EQ(defaults.hooks, read.hooks) << c.entries;
  }
  // For a resident program the fallback with a file present is -1, not the default 0x68, so the
  // router is checked apart from the defaults; the list of services keeps its good item.
  EXPECT_EQ(-1, parse_configuration(cases[0].entries, true).router);
  EXPECT_EQ(PcswinAt::None, parse_configuration(cases[3].entries, true).pcswin);
  EXPECT_EQ((std::vector<uint16_t>{0x300}), parse_configuration(cases[6].entries, true).failingServices);
}

TEST(DosMachine, ResidentProgramsSitAtTheirVectorsWithTheirSignatures) {
  Configuration c;
  c.pcswin = PcswinAt::Router103;
  Booted m(c);
  uint16_t segment, offset;
  m.machine.vector(0x61, &segment, &offset);
  EXPECT_EQ(Program::Stf, m.machine.program_at(segment, offset));
  EXPECT_EQ("STF", m.At(segment, offset + 15, 3));
  m.machine.vector(0x68, &segment, &offset);
  EXPECT_EQ(Program::AppcRouter, m.machine.program_at(segment, offset));
  // The version follows directly on the signature: entry + 5 and four letters reach entry + 9.
  EXPECT_EQ("APPC0100", m.At(segment, offset + 5, 8));
  // segment still holds the router's, read from vector 0x68, and 0x103 counts from that segment,
  // not from the entry.
  EXPECT_EQ("PCSWIN", m.At(segment, 0x103, 6));
  m.machine.vector(0x6F, &segment, &offset);
  EXPECT_EQ("KVAWIN", m.At(segment, offset + 0x129, 6));
  // Nothing is loaded at 0x60, so its vector keeps the zeros boot left, and 0:0 is no program's
  // entry.
  m.machine.vector(0x60, &segment, &offset);
  EXPECT_EQ(0, segment | offset);
  EXPECT_EQ(Program::None, m.machine.program_at(0, 0));
}

TEST(DosMachine, DosBlocksAreFirstFitAndEndWhereTheFreeMemoryEnds) {
  Configuration c;
  // This makes 0x300 paragraphs, so the arena runs from segment 0x1000 to 0x1300. Two blocks of
  // 0x100 paragraphs leave one more such stretch; 0x1001 bytes round up to 0x101 paragraphs and
  // are refused.
  c.freeMemory = 0x3000;
  Booted m(c);
  const uint32_t a = m.machine.dos_allocate(0x1000, 1), b = m.machine.dos_allocate(0x1000, 1);
  ASSERT_NE(0u, a);
  EXPECT_EQ(kArenaStart, a >> 16);
  EXPECT_EQ(kArenaStart + 0x100, b >> 16);
  EXPECT_EQ(0u, m.machine.dos_allocate(0x1001, 1));  // 0x1000 bytes left
  EXPECT_TRUE(m.machine.dos_free(static_cast<uint16_t>(a)));
  EXPECT_FALSE(m.machine.dos_free(static_cast<uint16_t>(a)));
  // 17 bytes take 2 paragraphs, which fit at 0x1000 before the block still held at 0x1100.
  EXPECT_EQ(kArenaStart, m.machine.dos_allocate(17, 1) >> 16);  // the freed room first
  EXPECT_EQ(0u, m.machine.dos_allocate(0, 1));
}

TEST(DosMachine, SelectorsReachTheirMemoryUpToTheirLimit) {
  Booted m;
  // 100 bytes occupy 7 paragraphs, 112 bytes, yet the limit is 99: the bytes left over from
  // rounding cannot be reached.
  const uint32_t block = m.machine.dos_allocate(100, 7);
  const uint16_t selector = static_cast<uint16_t>(block);
  EXPECT_EQ(7, selector & 7);
  EXPECT_EQ(m.machine.real(static_cast<uint16_t>(block >> 16), 0, 100), m.machine.through(selector, 0, 100));
  EXPECT_NE(nullptr, m.machine.through(selector, 99, 1));
  EXPECT_EQ(nullptr, m.machine.through(selector, 99, 2));
  EXPECT_EQ(nullptr, m.machine.through(selector, 100, 1));
  EXPECT_EQ(nullptr, m.machine.through(0, 0, 1));

  const uint16_t other = m.machine.allocate_descriptor(7);
  // The limit alone would allow far more than 4 bytes here, so this exercises the check against
  // the megabyte's end in linear().
  m.machine.descriptor(other)->base = kMemorySize - 4;
  m.machine.descriptor(other)->limit = 0xFFFF;
  EXPECT_NE(nullptr, m.machine.through(other, 0, 4));
  EXPECT_EQ(nullptr, m.machine.through(other, 0, 5));  // beyond the megabyte
  EXPECT_TRUE(m.machine.free_descriptor(other));
  EXPECT_EQ(nullptr, m.machine.descriptor(other));
}

TEST(DosMachine, WhatAnEndedOwnerHeldIsFreed) {
  Booted m;
  // Each takes 4 paragraphs, so gone sits at 0x1004. The last line finds that room again because
  // kept still holds 0x1000.
  const uint32_t kept = m.machine.dos_allocate(64, 1), gone = m.machine.dos_allocate(64, 2);
  const uint16_t selector = m.machine.allocate_descriptor(2);
  m.machine.reclaim([](uint32_t owner) { return owner == 1; });
  EXPECT_NE(nullptr, m.machine.block_of(static_cast<uint16_t>(kept)));
  EXPECT_EQ(nullptr, m.machine.block_of(static_cast<uint16_t>(gone)));
  EXPECT_EQ(nullptr, m.machine.descriptor(selector));
  EXPECT_EQ(gone >> 16, m.machine.dos_allocate(64, 1) >> 16);
}

// GlobalDosAlloc's result read as a block and back: the segment in the high
// word, the selector in the low; the machine's entry for a block it gave
// out holds the same block.
TEST(DosBlock, GlobalDosAllocResultAndBack) {
  const struct {
    uint32_t allocation;
    uint16_t segment, selector;
    bool held;
  } cases[] = {
      {0x10020017, 0x1002, 0x0017, true},
      {0x9FFF0FFF, 0x9FFF, 0x0FFF, true},
      {0, 0, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.allocation);
    const DosBlock block = DosBlock::FromAllocation(c.allocation);
    EXPECT_EQ(c.segment, block.Segment);
    EXPECT_EQ(c.selector, block.Selector);
    EXPECT_EQ(c.held, block.Held());
    EXPECT_EQ(c.allocation, block.Allocation());
  }
  Booted m;
  // Pushes the next block off the arena's start: 100 bytes take 7 paragraphs, and 300 bytes need
  // 19 (300 + 15 = 315, divided by 16).
  m.machine.dos_allocate(100, 1);
  const DosBlock given = DosBlock::FromAllocation(m.machine.dos_allocate(300, 1));
  const BlockEntry *entry = m.machine.block_of(given.Selector);
  ASSERT_NE(nullptr, entry);
  const DosBlock kept = entry->block;  // the image is packed: a copy to read it by
  EXPECT_EQ(given.Allocation(), kept.Allocation());
  EXPECT_EQ(kArenaStart + 7, given.Segment);
  EXPECT_EQ(19u, entry->paragraphs);
}

// An owner that ends gives back every block and descriptor it held, and
// only those: what the others hold stays where it is.
TEST(DosMachine, AnOwnerThatEndsGivesBackWhatItHeld) {
  Booted m;
  // In address order these lie at 0x1000 (4 paragraphs), 0x1004 (64), 0x1044 (4) and 0x1048 (17),
  // so the ending owner's blocks sit between and behind the others'.
  const uint32_t before = m.machine.dos_allocate(64, 1), ending = m.machine.dos_allocate(1024, 2),
                 after = m.machine.dos_allocate(64, 3), second = m.machine.dos_allocate(258, 2);
  const uint16_t descriptor = m.machine.allocate_descriptor(2), others = m.machine.allocate_descriptor(3);
  m.machine.release(2);
  for (const uint32_t block : {ending, second}) EXPECT_EQ(nullptr, m.machine.block_of(static_cast<uint16_t>(block)));
  EXPECT_EQ(nullptr, m.machine.descriptor(descriptor));
  for (const uint32_t block : {before, after}) EXPECT_NE(nullptr, m.machine.block_of(static_cast<uint16_t>(block)));
  EXPECT_NE(nullptr, m.machine.descriptor(others));
  // 1024 bytes fill the gap from 0x1004 to 0x1044 exactly, an edge the first-fit search has to
  // accept.
  EXPECT_EQ(ending >> 16, m.machine.dos_allocate(1024, 4) >> 16) << "the room it left is free";
}

}  // namespace
}  // namespace tarn::dos
