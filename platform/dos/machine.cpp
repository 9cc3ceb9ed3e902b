/*
 * Turns the text of DOSMACH.INI into a Configuration and runs a machine held in one flat image:
 * parse_configuration yields the settings, boot writes them into the image, and the other Machine
 * methods work on that image. The state lives there, so boot has to come first, and several
 * Machine objects over one image see the same vectors, descriptors and blocks. A DOS block is a
 * pair of entries, one in the block table and one in the descriptor table, tied by the selector
 * and given the same owner.
 */
#include "machine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "charset.h"
#include "ini_file.h"

namespace tarn::dos {
namespace {

constexpr char kFileName[] = "DOSMACH.INI";

// The entries of DOSMACH.INI as Windows reads them; a value that is given
// but cannot be used keeps the default and is listed in `problems`.
class ConfigurationFile {
 public:
  ConfigurationFile(const std::string &text, std::vector<ini::SettingProblem> *problems)
      : file_(text), problems_(problems) {}

  // The value in upper case; empty when absent.
  std::string word(const char *section, const char *key) const { return ini::upper(file_.get(section, key, "")); }
  // A hexadecimal number of 16 bits, or `absent`.
  int hex(const char *section, const char *key, int absent) const {
    const std::string value = file_.get(section, key, "");
    if (value.empty()) return absent;
    const int number = hex_number(value);
    if (number < 0) report(section, key, value, "a hexadecimal number of at most FFFF");
    return number < 0 ? absent : number;
  }
  // A list of hexadecimal numbers separated by commas.
  std::vector<uint16_t> hex_list(const char *section, const char *key) const {
    std::vector<uint16_t> numbers;
    const std::string value = file_.get(section, key, "");
    for (size_t p = 0; p < value.size();) {
      size_t comma = value.find(',', p);
      if (comma == std::string::npos) comma = value.size();
      const std::string item = ini::trim(value.substr(p, comma - p));
      const int number = item.empty() ? -1 : hex_number(item);
      if (number >= 0) numbers.push_back(static_cast<uint16_t>(number));
      // A bad item drops out alone and the good ones stay: "0300, zz" gives 0x300 and one report
      // quoting the whole value. Empty items, as in "8,,9", are skipped without a report.
      if (number < 0 && !item.empty()) report(section, key, value, "a list of hexadecimal numbers");
      p = comma + 1;
    }
    return numbers;
  }
  const std::string *find(const char *section, const char *key) const { return file_.find(section, key); }
  void report(const char *section, const char *key, const std::string &value, const char *expected) const {
    problems_->push_back({kFileName, section, key, "\"" + value + "\" is not " + expected});
  }

 private:
  static int hex_number(const std::string &text) {
    char *end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 16);
    // The whole text has to be consumed, so "65 ; the router" gives -1 because strtol stops at the
    // blank; "10000" is read in full but passes FFFF and gives -1 too.
    return *end == '\0' && number >= 0 && number <= 0xFFFF ? static_cast<int>(number) : -1;
  }

  ini::IniFile file_;
  std::vector<ini::SettingProblem> *problems_;
};

// Index 0 gives 0x000F and index 1 gives 0x0017. Counting from index + 1 keeps 0 free to mean
// failure; descriptor() undoes the same formula.
constexpr uint16_t selector_of(size_t index) { return static_cast<uint16_t>(((index + 1) << 3) | 7); }

}  // namespace

Configuration parse_configuration(const std::string &text, bool present) {
  Configuration c;
  if (!present) return c;
  const ConfigurationFile file(text, &c.problems);
  const std::string mode = file.word("Machine", "Mode");
  if (mode == "REAL") c.mode = WindowsMode::Real;
  if (mode == "STANDARD") c.mode = WindowsMode::Standard;
  if (!mode.empty() && mode != "REAL" && mode != "STANDARD" && mode != "ENHANCED")
    file.report("Machine", "Mode", *file.find("Machine", "Mode"), "Real, Standard or Enhanced");
  if (const std::string *free = file.find("Machine", "FreeMemory"); free && !free->empty()) {
    char *end = nullptr;
    const unsigned long bytes = std::strtoul(free->c_str(), &end, 10);
    // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge number, so the
    // first character has to be a digit.
    if (*end == '\0' && std::isdigit(static_cast<unsigned char>((*free)[0])) && bytes <= 0xFFFFFFFFul)
      c.freeMemory = static_cast<uint32_t>(bytes);
    else
      file.report("Machine", "FreeMemory", *free, "a number of bytes");
  }
  c.failingServices = file.hex_list("Machine", "FailDpmi");
  // The fallback here is -1, not the member's default, so with a file present a program is loaded
  // only when its entry gives a usable number.
  c.stf = file.hex("Resident", "STF", -1);
  c.router = file.hex("Resident", "APPC", -1);
  c.kvawin = file.hex("Resident", "KVAWIN", -1);
  const std::string pcswin = file.word("Resident", "PCSWIN");
  if (pcswin == "103") c.pcswin = PcswinAt::Router103;
  if (pcswin == "3") c.pcswin = PcswinAt::Router003;
  if (pcswin == "69:7") c.pcswin = PcswinAt::Int69At007;
  if (pcswin == "69:F") c.pcswin = PcswinAt::Int69At00F;
  if (!pcswin.empty() && c.pcswin == PcswinAt::None)
    file.report("Resident", "PCSWIN", *file.find("Resident", "PCSWIN"), "103, 3, 69:7 or 69:F");
  // Hooks is hexadecimal too: 10 means 16 hooks, and 20 (32) is cut to kMaxHooks without a report.
  c.hooks = static_cast<uint16_t>(std::min<int>(file.hex("Resident", "Hooks", c.hooks), kMaxHooks));
  if (const std::string *user = file.find("Resident", "UserId")) {
    c.userId = user->substr(0, kUserIdSize);
    c.userIdSet = true;
  }
  return c;
}

// Records the program, points its interrupt vector at the entry and marks the entry byte. A vector
// is four bytes, offset first, low byte first: STF at 0x61 fills address 0x184 with 00 01 00 0A
// for 0A00:0100. An interrupt above 0xFF or a full table installs nothing.
void Machine::install(Program program, int interrupt, uint16_t segment, uint16_t offset) {
  MachineControl &c = image_.control;
  if (interrupt < 0 || interrupt > 0xFF || c.residentCount == kMaxResident) return;
  c.resident[c.residentCount++] = {static_cast<uint8_t>(program), static_cast<uint8_t>(interrupt), segment, offset};
  uint8_t *vector = image_.memory + interrupt * 4;
  vector[0] = static_cast<uint8_t>(offset);
  vector[1] = static_cast<uint8_t>(offset >> 8);
  vector[2] = static_cast<uint8_t>(segment);
  vector[3] = static_cast<uint8_t>(segment >> 8);
  image_.memory[segment * 16u + offset] = 0xCF;  // IRET for anyone who jumps there
}

void Machine::boot(const Configuration &configuration) {
  std::memset(&image_, 0, sizeof image_);
  MachineControl &c = image_.control;
  c.mode = static_cast<uint8_t>(configuration.mode);
  for (uint16_t service : configuration.failingServices)
    if (c.failingCount < 8) c.failing[c.failingCount++] = service;
  c.arenaStart = kArenaStart;
  // Memory is counted in whole paragraphs of 16 bytes: 4000 bytes give 250, so the arena ends at
  // segment 0x10FA. A larger value is cut at kArenaEnd.
  c.arenaEnd =
      static_cast<uint16_t>(kArenaStart + std::min<uint32_t>(configuration.freeMemory / 16, kArenaEnd - kArenaStart));
  c.hookCount = configuration.hooks;
  c.userIdSet = configuration.userIdSet;
  // The field has one byte more than is ever copied, and the memset above left it zero, so
  // user_id() finds an end.
  std::memcpy(c.userId, configuration.userId.data(), std::min(configuration.userId.size(), kUserIdSize));

  const auto put = [this](uint16_t segment, uint16_t offset, const void *bytes, size_t n) {
    std::memcpy(real(segment, offset, static_cast<uint32_t>(n)), bytes, n);
  };
  // Order matters where two programs name the same interrupt: both get a resident entry, but the
  // vector keeps the one installed last.
  if (configuration.stf >= 0) {
    install(Program::Stf, configuration.stf, kStfSegment, kStfEntry);
    put(kStfSegment, kStfEntry + 15, "STF", 3);
  }
  if (configuration.router >= 0) {
    install(Program::AppcRouter, configuration.router, kRouterSegment, kRouterEntry);
    put(kRouterSegment, kRouterEntry + 5, "APPC", 4);
    put(kRouterSegment, kRouterVersionOffset, kRouterVersion, 4);
    // The tables every router hands out, so that both router modes give the
    // same bytes.
    put(kRouterSegment, kRouterEbcdicToAscii, charset::kEbcdicToOemTable, 256);
    put(kRouterSegment, kRouterAsciiToEbcdic, charset::kOemToEbcdicTable, 256);
    if (configuration.pcswin == PcswinAt::Router103) put(kRouterSegment, 0x103, "PCSWIN", 6);
    if (configuration.pcswin == PcswinAt::Router003) put(kRouterSegment, 0x003, "PCSWIN", 6);
  }
  if (configuration.pcswin == PcswinAt::Int69At007 || configuration.pcswin == PcswinAt::Int69At00F) {
    install(Program::Pcswin, 0x69, kPcswinSegment, 0x0040);
    put(kPcswinSegment, configuration.pcswin == PcswinAt::Int69At007 ? 0x007 : 0x00F, "PCSWIN", 6);
  }
  if (configuration.kvawin >= 0) {
    install(Program::Kvawin, configuration.kvawin, kKvawinSegment, kKvawinEntry);
    put(kKvawinSegment, kKvawinEntry + 0x129, "KVAWIN", 6);
  }
  // Set last, so booted() turns true only once the image is completely filled.
  c.magic = kMachineMagic;
}

bool Machine::fails(uint16_t service) const {
  const MachineControl &c = image_.control;
  return std::find(c.failing, c.failing + c.failingCount, service) != c.failing + c.failingCount;
}

uint8_t *Machine::linear(uint32_t base, uint32_t length) {
  if (base >= kMemorySize || length > kMemorySize - base) return nullptr;
  return image_.memory + base;
}

uint8_t *Machine::real(uint16_t segment, uint16_t offset, uint32_t length) {
  // Addresses do not wrap at the megabyte: FFFF:0010 is 0x100000 and gives null.
  return linear(segment * 16u + offset, length);
}

void Machine::vector(uint8_t interrupt, uint16_t *segment, uint16_t *offset) const {
  const uint8_t *v = image_.memory + interrupt * 4;
  *offset = static_cast<uint16_t>(v[0] | v[1] << 8);
  *segment = static_cast<uint16_t>(v[2] | v[3] << 8);
}

Program Machine::program_at(uint16_t segment, uint16_t offset) const {
  const MachineControl &c = image_.control;
  for (size_t i = 0; i < c.residentCount; ++i)
    if (c.resident[i].segment == segment && c.resident[i].offset == offset)
      return static_cast<Program>(c.resident[i].program);
  return Program::None;
}

// Takes the lowest free entry. Base and limit start at 0, which lets the selector reach a single
// byte at address 0 until the caller sets them.
uint16_t Machine::allocate_descriptor(uint32_t owner) {
  for (size_t i = 0; i < kMaxDescriptors; ++i) {
    Descriptor &d = image_.control.descriptors[i];
    if (d.used) continue;
    d = {0, 0, owner, 1};
    return selector_of(i);
  }
  return 0;
}

Descriptor *Machine::descriptor(uint16_t selector) {
  if ((selector & 7) != 7) return nullptr;
  const size_t index = (selector >> 3);
  if (index == 0 || index > kMaxDescriptors) return nullptr;
  Descriptor &d = image_.control.descriptors[index - 1];
  return d.used ? &d : nullptr;
}

bool Machine::free_descriptor(uint16_t selector) {
  Descriptor *d = descriptor(selector);
  if (!d) return false;
  *d = Descriptor{};
  return true;
}

uint8_t *Machine::through(uint16_t selector, uint32_t offset, uint32_t length) {
  const Descriptor *d = descriptor(selector);
  // The limit is the last valid offset, not a size. A block of 100 bytes has limit 99: offset 99
  // passes with length 1 and fails with length 2. Subtracting, instead of adding offset and
  // length, avoids overflow.
  if (!d || length == 0 || offset > d->limit || length - 1 > d->limit - offset) return nullptr;
  return linear(d->base + offset, length);
}

uint32_t Machine::dos_allocate(uint32_t bytes, uint32_t owner) {
  MachineControl &c = image_.control;
  if (bytes == 0 || bytes > kMemorySize) return 0;
  const uint32_t paragraphs = (bytes + 15) / 16;
  // First fit between the blocks in use, in address order.
  std::vector<const BlockEntry *> used;
  BlockEntry *slot = nullptr;
  for (BlockEntry &b : c.blocks) {
    if (b.used)
      used.push_back(&b);
    else if (!slot)
      slot = &b;
  }
  if (!slot) return 0;
  // The table is in slot order, which reuse mixes up, while the gap search below needs ascending
  // segments.
  std::sort(used.begin(), used.end(),
            [](const BlockEntry *a, const BlockEntry *b) { return a->block.Segment < b->block.Segment; });
  uint32_t start = c.arenaStart;
  for (const BlockEntry *b : used) {
    // Stops at the first gap that is large enough, an exact fit included; otherwise the search
    // goes on behind this block. start is 32 bits wide, so the sum cannot wrap at a segment's 16
    // bits.
    if (b->block.Segment >= start + paragraphs) break;
    start = std::max<uint32_t>(start, b->block.Segment + b->paragraphs);
  }
  if (start + paragraphs > c.arenaEnd) return 0;
  // Taken only once room and slot are certain, so a refusal leaves no descriptor behind.
  const uint16_t selector = allocate_descriptor(owner);
  if (!selector) return 0;
  Descriptor *d = descriptor(selector);
  d->base = start * 16;
  // The limit follows the bytes asked for, not the rounded paragraphs.
  d->limit = bytes - 1;
  const DosBlock block{static_cast<uint16_t>(start), selector};
  *slot = {block, static_cast<uint16_t>(paragraphs), owner, 1};
  std::memset(image_.memory + start * 16, 0, paragraphs * 16);
  return block.Allocation();
}

const BlockEntry *Machine::block_of(uint16_t selector) const {
  for (const BlockEntry &b : image_.control.blocks)
    if (b.used && b.block.Selector == selector) return &b;
  return nullptr;
}

bool Machine::dos_free(uint16_t selector) {
  BlockEntry *b = const_cast<BlockEntry *>(block_of(selector));
  // A selector without a block entry gives false, and its descriptor is left alone.
  if (!b) return false;
  *b = BlockEntry{};
  free_descriptor(selector);
  return true;
}

void Machine::release(uint32_t owner) {
  reclaim([owner](uint32_t o) { return o != owner; });
}

void Machine::reclaim(const std::function<bool(uint32_t owner)> &alive) {
  // Remembers each owner's answer, so alive is asked once per owner and cannot answer differently
  // for two entries within a sweep.
  std::map<uint32_t, bool> known;
  const auto ended = [&](uint32_t owner) {
    auto it = known.find(owner);
    if (it == known.end()) it = known.emplace(owner, alive(owner)).first;
    return !it->second;
  };
  for (BlockEntry &b : image_.control.blocks)
    if (b.used && ended(b.owner)) b = BlockEntry{};
  // Selectors of the blocks freed above carry the same owner and go here, along with descriptors
  // allocated on their own.
  for (Descriptor &d : image_.control.descriptors)
    if (d.used && ended(d.owner)) d = Descriptor{};
}

std::string Machine::user_id() const { return std::string(image_.control.userId); }

}  // namespace tarn::dos
