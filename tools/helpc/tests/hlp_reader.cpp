/*
 * Takes a Windows Help 3.1 file apart in memory and checks its structure strictly on the way, so
 * that a writer's mistake shows up as a named fault. ReadHelpFile walks the directory tree into a
 * map of bounded views on the caller's bytes, then reads the internal files from these. Order
 * matters: the fonts come before the topics, whose bold marks depend on them, and the topics
 * before contexts, titles and keywords, which are attached to topics by offset. The helpers report
 * a fault by throwing, and ReadHelpFile turns the exception into its false result.
 */
#include "hlp_reader.h"

#include <functional>
#include <stdexcept>

namespace helpc_test {

namespace {

// Reading past the end of what was given is a fault of the file.
struct View {
  // Borrowed, not owned: a view and the parts cut from it by Sub point into the same bytes and are
  // valid as long as those stay in place.
  const uint8_t *Data;
  size_t Size;
  uint32_t At(size_t at, int bytes) const {
    if (at + bytes > Size) throw std::runtime_error("read past the end of a structure");
    uint32_t value = 0;
    // Values are stored low byte first, so the loop runs from the last byte down: 3F 5F 03 00
    // gives 0x00035F3F.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | Data[at + i];
    return value;
  }
  uint32_t W(size_t at) const { return At(at, 2); }
  uint32_t D(size_t at) const { return At(at, 4); }
  // The ending zero is not part of the result, so callers add 1 to the string's size to step over
  // it.
  std::string Z(size_t at) const {
    std::string text;
    while (true) {
      if (at >= Size) throw std::runtime_error("string without its end");
      if (!Data[at]) return text;
      text += static_cast<char>(Data[at++]);
    }
  }
  View Sub(size_t at, size_t size) const {
    if (at + size > Size) throw std::runtime_error("a part reaches past its whole");
    return {Data + at, size};
  }
};

void Check(bool condition, const std::string &what) {
  if (!condition) throw std::runtime_error(what);
}

// Walks a B+ tree's leaf entries in order; `entry` reads one and returns
// its size.
void WalkTree(const View &tree, const std::string &name, const std::function<size_t(const View &, size_t)> &entry) {
  Check(tree.W(0) == 0x293B, name + ": not a B+ tree");
  // The tree's header is 38 bytes long and its pages follow at once. Three pages of 2048 bytes
  // therefore make a file of exactly 38 + 6144 = 6182 bytes.
  const uint32_t pageSize = tree.W(4), root = tree.W(26), levels = tree.W(32), pages = tree.W(30);
  const uint32_t total = tree.D(34);
  Check(tree.W(30) >= 1 && levels >= 1, name + ": no pages");
  Check(38 + static_cast<size_t>(pages) * pageSize == tree.Size, name + ": pages do not fill the file");
  auto page = [&](uint32_t number) {
    Check(number < pages, name + ": page number out of range");
    return tree.Sub(38 + static_cast<size_t>(number) * pageSize, pageSize);
  };
  Check(levels <= 2, name + ": more levels than the writer makes");
  if (levels == 2) {
    // The index page: the first leaf on its left, then each further leaf
    // in turn after its key.
    const View index = page(root);
    Check(index.W(4) == 0, name + ": the index does not start at the first leaf");
    // An index page with n keys leads to n + 1 leaves, and is itself one more page. With 3 leaves
    // there are 2 keys and 4 pages.
    Check(index.W(2) + 2u == pages, name + ": the index does not name every leaf");
  }
  // Goes down by the first child to the leftmost leaf. In a tree of one level the root is that
  // leaf and the loop does not run.
  uint32_t current = root;
  for (uint32_t level = levels; level > 1; --level) current = page(current).W(4);
  uint32_t seen = 0, previous = 0xFFFF;
  while (current != 0xFFFF) {
    const View leaf = page(current);
    // 0xFFFF stands for no page, which the first leaf must give as its predecessor. The check also
    // stops a chain that loops, since a page reached again from elsewhere has the wrong back link.
    Check(leaf.W(4) == previous, name + ": leaf pages are not linked both ways");
    size_t at = 8;
    // Entries begin after the page's 8 byte header. They carry no length of their own, so the size
    // that `entry` returns is what leads to the next one.
    for (uint32_t i = 0, n = leaf.W(2); i < n; ++i) at += entry(leaf, at), ++seen;
    Check(leaf.W(0) == pageSize - at, name + ": a leaf's free space is wrong");
    previous = current;
    current = leaf.W(6);
  }
  Check(seen == total, name + ": the entry count is wrong");
}

// The format's compressed numbers.
struct Cursor {
  // The lowest bit of a number's first byte tells its width: clear for the short form, set for the
  // one twice as long. Halving the value drops that bit.
  View V;
  size_t At;
  uint32_t Byte() { return V.At(At++, 1); }
  // Signed numbers are stored with an offset. In the two byte form 5 is 0x800A, as (0x800A -
  // 0x8000) / 2 = 5, and -1 is 0x7FFE.
  int32_t Long() {
    if (V.At(At, 1) & 1) {
      const uint32_t v = V.D(At);
      At += 4;
      return static_cast<int32_t>((v - 0x80000000u) / 2);
    }
    const uint32_t v = V.W(At);
    At += 2;
    return (static_cast<int32_t>(v) - 0x8000) / 2;
  }
  uint32_t ULong() {
    if (V.At(At, 1) & 1) {
      const uint32_t v = V.D(At);
      At += 4;
      return v / 2;
    }
    const uint32_t v = V.W(At);
    At += 2;
    return v / 2;
  }
  // One byte reaches up to 127. 200 needs two: 200 * 2 + 1 = 0x0191, stored as 91 01, whose first
  // byte is odd.
  uint32_t UShort() {
    if (V.At(At, 1) & 1) {
      const uint32_t v = V.W(At);
      At += 2;
      return v / 2;
    }
    return Byte() / 2;
  }
  int32_t Short() {
    if (V.At(At, 1) & 1) {
      const uint32_t v = V.W(At);
      At += 2;
      return (static_cast<int32_t>(v) - 0x8000) / 2;
    }
    return (static_cast<int32_t>(Byte()) - 0x80) / 2;
  }
};

// One display text paragraph into its topic; returns its character count.
uint32_t ReadParagraph(const View &link, uint32_t dataLen1, ReadTopic &topic, const std::vector<bool> &boldFont) {
  // Two positions advance side by side: `format` over the settings and commands from byte 21 to
  // dataLen1, and `text` over the zero-ended strings from there to the record's end.
  Cursor format{link, 21};
  format.Long();  // size of the texts
  const uint32_t characters = format.UShort();
  format.At += 4;
  // Each of the tested bits announces an optional field. The fields have no tags, so they must be
  // consumed in this order even though their values are not used; missing one would shift the
  // reading of all commands after it.
  const uint32_t bits = format.V.W(format.At);
  format.At += 2;
  if (bits & 0x0001) format.Long();
  for (uint32_t bit : {0x0002u, 0x0004u, 0x0008u, 0x0010u, 0x0020u, 0x0040u})
    if (bits & bit) format.Short();
  if (bits & 0x0100) format.At += 3;
  if (bits & 0x0200) {
    const int32_t tabs = format.Short();
    for (int32_t i = 0; i < tabs; ++i)
      if (format.UShort() & 0x4000) format.UShort();
  }
  size_t text = dataLen1;
  uint32_t counted = 0;
  bool bold = false;
  // Each text is followed by one command; 0xFF ends the commands.
  bool ended = false;
  while (text < link.Size && !ended) {
    Check(format.At < dataLen1, "a paragraph's commands run past its data");
    // Where two commands follow each other directly, the string between them is empty.
    const std::string piece = link.Z(text);
    text += piece.size() + 1;
    topic.Text += piece;
    counted += static_cast<uint32_t>(piece.size());
    const uint32_t command = format.Byte();
    if (command == 0xFF) ended = true;
    if (ended) break;
    switch (command) {
      case 0x80: {
        const uint32_t font = format.V.W(format.At);
        format.At += 2;
        Check(font < boldFont.size(), "a paragraph names a font that does not exist");
        // Marks a change of weight, not of font: going from one plain font to another adds no
        // star.
        if (boldFont[font] != bold) topic.Text += "*";
        bold = boldFont[font];
        break;
      }
      case 0x81:
      case 0x82:
        // Closes an open bold run before the line break, so the star stays on its own line and the
        // next piece starts plain.
        if (bold) topic.Text += "*";
        bold = false;
        topic.Text += "\n";
        ++counted;
        break;
      case 0x83:
        topic.Text += "\t";
        ++counted;
        break;
      case 0x86:
      case 0x87:
      case 0x88: {
        Check(format.Byte() == 0x03, "a picture command of another kind");
        const int32_t size = format.Long();
        Check(size == 4 && format.V.W(format.At) == 0, "a picture not named by number");
        topic.Text += "{bm" + std::to_string(format.V.W(format.At + 2)) + "}";
        format.At += 4;
        ++counted;
        break;
      }
      case 0xE2:
      case 0xE3:
        // The hash of the target topic's name. The marks "<" and ">" are the reader's own, so they
        // do not raise the character count, unlike a tab, a line end or a picture.
        topic.Jumps.push_back(static_cast<int32_t>(format.V.D(format.At)));
        format.At += 4;
        topic.Text += "<";
        break;
      case 0x89:
        topic.Text += ">";
        break;
      default:
        throw std::runtime_error("unknown paragraph command " + std::to_string(command));
    }
  }
  // If the loop met 0xFF, that byte is already consumed; if the strings ran out first, it must be
  // the next one. Either way the commands then have to end exactly at dataLen1.
  Check(ended || format.Byte() == 0xFF, "a paragraph's commands do not end in 0xFF");
  Check(format.At == dataLen1, "a paragraph's commands do not fill its data");
  Check(text == link.Size, "the texts and the commands of a paragraph do not match");
  Check(counted == characters, "a paragraph's character count is wrong");
  return characters;
}

void ReadTopics(const View &topicFile, ReadHelp &help, const std::vector<bool> &boldFont) {
  constexpr size_t kBlock = 4096, kHeader = 12;
  Check(topicFile.Size % kBlock == 0 || topicFile.Size < kBlock, "|TOPIC: a partial block");
  std::vector<uint8_t> run;
  for (size_t at = 0; at < topicFile.Size; at += kBlock) {
    const size_t end = std::min(topicFile.Size, at + kBlock);
    Check(end - at >= kHeader, "|TOPIC: a block without its header");
    // Dropping the block headers joins the data into one run, so a record that crosses a block's
    // end can be read in one piece.
    run.insert(run.end(), topicFile.Data + at + kHeader, topicFile.Data + end);
  }
  const View stream{run.data(), run.size()};
  const size_t blockData = kBlock - kHeader;
  uint32_t position = 0x0C, previous = 0xFFFFFFFF, block = 0xFFFFFFFF, counted = 0;
  ReadTopic *topic = nullptr;
  while (position != 0xFFFFFFFF) {
    // Positions count 0x4000 to a block, though a block holds just 4084 bytes of data. Position
    // 0x4010 means block 1, byte 4, which is 4084 + 4 = 4088 in the joined run.
    const uint32_t number = (position - 0x0C) >> 14, inBlock = (position - 0x0C) & 0x3FFF;
    Check(inBlock < blockData, "|TOPIC: a position past its block's data");
    const size_t start = number * blockData + inBlock;
    // Topic offsets count characters from the start of a block, so the count begins anew with the
    // first record that starts in another block.
    if (number != block) block = number, counted = 0;
    const uint32_t blockSize = stream.D(start), dataLen2 = stream.D(start + 4), dataLen1 = stream.D(start + 16);
    const View link = stream.Sub(start, blockSize);
    Check(link.D(8) == previous, "|TOPIC: a record's back link is wrong");
    Check(dataLen2 == blockSize - dataLen1, "|TOPIC: text that is compressed");
    const uint32_t type = link.At(20, 1);
    if (type == 0x02) {
      help.Topics.push_back(ReadTopic());
      // Taken again after each push_back, which may move the topics and leave an older pointer
      // dangling.
      topic = &help.Topics.back();
      // Block 2 with 150 characters before the topic gives 2 * 0x8000 + 150 = 0x10096.
      topic->Offset = number * 0x8000 + counted;
      topic->Title = std::string(reinterpret_cast<const char *>(link.Data + dataLen1), dataLen2);
      Check(link.D(33) == help.Topics.size() - 1, "|TOPIC: topic numbers out of order");
    } else {
      Check(type == 0x20 && topic, "|TOPIC: a record of an unknown kind, or text before the first topic");
      counted += ReadParagraph(link, dataLen1, *topic, boldFont);
    }
    previous = position;
    position = link.D(12);
  }
}

}  // namespace

// The result points into help.Topics, so it holds until that vector is changed.
const ReadTopic *TopicAt(const ReadHelp &help, uint32_t offset) {
  for (const ReadTopic &topic : help.Topics)
    if (topic.Offset == offset) return &topic;
  return nullptr;
}

// `help` must come in empty, since names and topics are appended and checked against what is
// already there. It is filled along the way, so after false it keeps what was read before the
// fault.
bool ReadHelpFile(const std::vector<uint8_t> &bytes, ReadHelp &help, std::string &fault) {
  try {
    const View file{bytes.data(), bytes.size()};
    Check(file.D(0) == 0x00035F3F, "not a help file");
    Check(file.D(12) == bytes.size(), "the file size in the header is wrong");
    auto internal = [&](uint32_t at) {
      // Each internal file has a 9 byte header, which the reserved size includes and the used size
      // does not.
      const uint32_t reserved = file.D(at), used = file.D(at + 4);
      Check(reserved >= used + 9, "an internal file is larger than its space");
      return file.Sub(at + 9, used);
    };
    std::map<std::string, View> files;
    WalkTree(internal(file.D(4)), "directory", [&](const View &leaf, size_t at) {
      const std::string name = leaf.Z(at);
      // Strictly ascending, so a name that occurs twice is a fault too.
      Check(help.Files.empty() || help.Files.back() < name, "directory: names out of order");
      help.Files.push_back(name);
      files.emplace(name, internal(leaf.D(at + name.size() + 1)));
      return name.size() + 5;
    });
    for (const char *needed : {"|SYSTEM", "|TOPIC", "|FONT", "|CONTEXT"})
      Check(files.count(needed), std::string("no internal file ") + needed);

    const View system = files.at("|SYSTEM");
    Check(system.W(0) == 0x036C && system.W(2) == 21 && system.W(4) == 1, "|SYSTEM: not of Windows Help 3.1");
    Check(system.W(10) == 0, "|SYSTEM: compressed");
    for (size_t at = 12; at < system.Size;) {
      const uint32_t type = system.W(at), size = system.W(at + 2);
      const View data = system.Sub(at + 4, size);
      if (type == 1) help.Title = data.Z(0);
      if (type == 3) help.ContentsOffset = data.D(0);
      if (type == 6) {
        Check(size == 90, "|SYSTEM: a window record of another size");
        if ((data.W(0) & 0x0006) == 0x0006 && data.Z(12) == "main") help.MainCaption = data.Z(21);
      }
      // Records of other types are stepped over by their size.
      at += 4 + size;
    }

    const View fonts = files.at("|FONT");
    const uint32_t faces = fonts.W(0), descriptors = fonts.W(2), faceAt = fonts.W(4), descriptorAt = fonts.W(6);
    Check(faces > 0, "|FONT: no face names");
    // Face names sit in slots of equal length that fill the space up to the descriptors: 96 bytes
    // for 3 faces make slots of 32. The check above keeps the divisor from being zero.
    const uint32_t faceLength = (descriptorAt - faceAt) / faces;
    for (uint32_t i = 0; i < faces; ++i) help.FontFaces.push_back(fonts.Z(faceAt + i * faceLength));
    std::vector<bool> bold;
    for (uint32_t i = 0; i < descriptors; ++i) {
      Check(fonts.W(descriptorAt + i * 11 + 3) < faces, "|FONT: a font names a face that does not exist");
      bold.push_back(fonts.At(descriptorAt + i * 11, 1) & 1);
    }

    ReadTopics(files.at("|TOPIC"), help, bold);

    int32_t lastHash = INT32_MIN;
    bool first = true;
    WalkTree(files.at("|CONTEXT"), "|CONTEXT", [&](const View &leaf, size_t at) {
      const auto hash = static_cast<int32_t>(leaf.D(at));
      // Hashes are compared as signed numbers. `first` is needed because INT32_MIN is itself a
      // possible hash and is not greater than the starting value.
      Check(first || hash > lastHash, "|CONTEXT: hashes out of order");
      first = false;
      lastHash = hash;
      help.Hashes[hash] = leaf.D(at + 4);
      return size_t{8};
    });

    if (files.count("|CTXOMAP")) {
      const View map = files.at("|CTXOMAP");
      for (uint32_t i = 0, n = map.W(0); i < n; ++i) {
        // Pairs of number and offset, 8 bytes each, follow the 2 byte count: pair 1 starts at byte
        // 10 and its offset at 14.
        const uint32_t offset = map.D(2 + i * 8 + 4);
        for (ReadTopic &topic : help.Topics)
          if (topic.Offset == offset) topic.Contexts.push_back(map.D(2 + i * 8));
      }
    }
    if (files.count("|TTLBTREE"))
      WalkTree(files.at("|TTLBTREE"), "|TTLBTREE", [&](const View &leaf, size_t at) {
        const std::string title = leaf.Z(at + 4);
        for (ReadTopic &topic : help.Topics)
          if (topic.Offset == leaf.D(at)) topic.ListedTitle = title;
        return title.size() + 5;
      });
    if (files.count("|KWBTREE")) {
      Check(files.count("|KWDATA") > 0, "|KWBTREE without |KWDATA");
      const View data = files.at("|KWDATA");
      WalkTree(files.at("|KWBTREE"), "|KWBTREE", [&](const View &leaf, size_t at) {
        const std::string keyword = leaf.Z(at);
        // An entry is the keyword, its zero, a 2 byte count and the 4 byte place of its first
        // offset in |KWDATA, which makes the keyword's size plus 7.
        const uint32_t count = leaf.W(at + keyword.size() + 1), first = leaf.D(at + keyword.size() + 3);
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t offset = data.D(first + i * 4);
          bool found = false;
          for (ReadTopic &topic : help.Topics)
            if (topic.Offset == offset) topic.Keywords.push_back(keyword), found = true;
          Check(found, "|KWDATA: an offset of no topic");
        }
        return keyword.size() + 7;
      });
    }
    for (const auto &[name, data] : files) {
      if (name.compare(0, 3, "|bm") != 0) continue;
      Check(data.W(0) == 0x506C && data.W(2) >= 1, name + ": not a picture file");
      Cursor picture{data, data.D(4)};
      const size_t start = picture.At;
      // The order of the two reads is fixed, because && evaluates its left side first.
      Check(picture.Byte() == 6 && picture.Byte() == 0, name + ": not an unpacked device-independent bitmap");
      picture.ULong();
      picture.ULong();
      ReadPicture read;
      Check(picture.UShort() == 1, name + ": planes");
      read.BitCount = picture.UShort();
      read.Width = picture.ULong();
      read.Height = picture.ULong();
      read.Colours = picture.ULong();
      picture.ULong();
      read.Bytes = picture.ULong();
      picture.ULong();
      const uint32_t bitsAt = data.D(picture.At);
      // bitsAt counts from the picture's start. The two 4 byte offsets at the cursor come first,
      // then the palette of 4 bytes a colour, then the bits.
      Check(start + bitsAt - read.Colours * 4 == picture.At + 8, name + ": the palette is not where the header says");
      // Rows are padded to 32 bits: 3 pixels of 4 bits are 12 bits, rounded up to 4 bytes, and two
      // rows give 8.
      Check(((read.Width * read.BitCount + 31) / 32) * 4 * read.Height == read.Bytes, name + ": size of the bits");
      Check(start + bitsAt + read.Bytes == data.Size, name + ": the bits do not end the file");
      help.Pictures[name] = read;
    }
    return true;
  } catch (const std::exception &error) {
    fault = error.what();
    return false;
  }
}

}  // namespace helpc_test
