/*
 * Turns a parsed help document into the bytes of a Windows Help file, all in memory. BuildHelpFile
 * numbers the pictures and lays out the topic stream first, because the context, title and keyword
 * tables name topics by the offsets that layout yields. Each table goes into a byte buffer under
 * its internal file name, several of them as B+ trees. The buffers are then wrapped and strung
 * together behind a 16-byte header, with their directory last. Entries that do not fit the tree
 * pages end the work with std::runtime_error.
 */
#include "hlp_writer.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>

namespace tarn::helpc {

namespace {

// Marks an absent topic, record or block; in the file it reads as -1.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kTopicBlockSize = 4096;
constexpr uint32_t kTopicBlockHeader = 12;
// 4084 bytes. Record positions are counted in a stream without block headers, so dividing by this,
// not by 4096, gives the block a record starts in.
constexpr uint32_t kTopicBlockData = kTopicBlockSize - kTopicBlockHeader;
// Five 32-bit numbers and the type byte that BuildTopicFile writes before Data1: 5 * 4 + 1.
// TopicRecord::Size counts on it, so the two must change together.
constexpr uint32_t kTopicLinkHeader = 21;

// Little-endian bytes, with the format's compressed numbers.
class Bytes {
 public:
  // Keeps the low byte only, which lets U16 and U32 pass their value on unmasked: U16(0x1234)
  // writes 0x34, then 0x12.
  void U8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Text(const std::string &s) { data_.insert(data_.end(), s.begin(), s.end()); }
  void TextZ(const std::string &s) {
    Text(s);
    U8(0);
  }
  void Append(const Bytes &other) { data_.insert(data_.end(), other.data_.begin(), other.data_.end()); }
  void Append(const std::vector<uint8_t> &other) { data_.insert(data_.end(), other.begin(), other.end()); }
  void Zeros(size_t n) { data_.insert(data_.end(), n, 0); }
  // Unsigned in one byte (below 128) or two (below 32768), low bit telling which.
  void CompressedUShort(uint32_t v) {
    // Doubling frees the low bit as the size mark: 100 becomes the single byte 200, while 300
    // becomes 601, an odd number in two bytes (0x59, 0x02).
    if (v < 0x80)
      U8(v * 2);
    else
      U16(v * 2 + 1);
  }
  // Signed in one byte (-64 to 63) or two.
  void CompressedShort(int32_t v) {
    // The bias lifts the signed range to zero and up: -16 gives 0x80 - 32 = 96 in one byte, 100
    // gives 0x8000 + 201 = 0x80C9 in two.
    if (v >= -64 && v < 64)
      U8(static_cast<uint32_t>(0x80 + v * 2));
    else
      U16(static_cast<uint32_t>(0x8000 + v * 2 + 1));
  }
  // Unsigned in two bytes (below 32768) or four.
  void CompressedULong(uint32_t v) {
    if (v < 0x8000)
      U16(v * 2);
    else
      U32(v * 2 + 1);
  }
  // Signed in two bytes (-16384 to 16383) or four.
  void CompressedLong(int32_t v) {
    // The wide form is worked out in unsigned arithmetic, where a negative value wraps around
    // instead of overflowing.
    if (v >= -0x4000 && v < 0x4000)
      U16(static_cast<uint32_t>(0x8000 + v * 2));
    else
      U32(static_cast<uint32_t>(0x80000000u + static_cast<uint32_t>(v) * 2 + 1));
  }
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  size_t Size() const { return data_.size(); }
  const std::vector<uint8_t> &Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// An internal file: its header (reserved and used space, flags) and data.
Bytes InternalFile(const Bytes &data) {
  Bytes file;
  // The 9 bytes are this header itself, two sizes and the flag byte: 100 bytes of data reserve 109
  // and use 100.
  file.U32(static_cast<uint32_t>(data.Size() + 9));
  file.U32(static_cast<uint32_t>(data.Size()));
  file.U8(4);
  file.Append(data);
  return file;
}

// A B+ tree of leaf entries in their order: leaf pages filled in turn and,
// when there is more than one, an index page above them whose entries hold
// the key of each further leaf's first entry and its page number.
struct BTree {
  Bytes Data;
  std::vector<uint32_t> FirstEntryOfPage;  // of each leaf page
};

// Lays the entries out in the order given, without sorting, so the caller must pass them in the
// order of their keys. indexKey takes the number of an entry and returns its key alone, in the
// form the entry starts with.
BTree BuildBTree(uint16_t pageSize, uint16_t flags, const std::string &structure, const std::vector<Bytes> &entries,
                 const std::function<Bytes(size_t entry)> &indexKey) {
  // One leaf exists from the start, so a tree without entries still gets an empty page.
  std::vector<std::vector<size_t>> leaves(1);
  // Each leaf opens with 8 bytes: free space, entry count, previous and next page. A 2048-byte
  // page leaves 2040, room for 255 entries of 8 bytes.
  size_t used = 8;
  for (size_t i = 0; i < entries.size(); ++i) {
    // A new leaf starts only when the current one holds something; an entry too big even for an
    // empty page is refused by the next check.
    if (used + entries[i].Size() > pageSize && !leaves.back().empty()) {
      leaves.emplace_back();
      used = 8;
    }
    if (used + entries[i].Size() > pageSize) throw std::runtime_error("a B+ tree entry is larger than a page");
    leaves.back().push_back(i);
    used += entries[i].Size();
  }
  const auto leafCount = static_cast<uint16_t>(leaves.size());
  const bool indexed = leafCount > 1;
  BTree tree;
  Bytes &out = tree.Data;
  out.U16(0x293B);
  out.U16(flags);
  out.U16(pageSize);
  std::string name = structure;
  name.resize(16, '\0');
  out.Text(name);
  out.U16(0);                                      // must be zero
  out.U16(leafCount - 1);                          // page splits
  // The leaves are pages 0 to leafCount - 1 and the index page follows them. Three leaves give
  // root 3, 4 pages and 2 levels; a lone leaf is itself the root, page 0.
  out.U16(indexed ? leafCount : 0);                // root page
  out.U16(0xFFFF);                                 // must be -1
  out.U16(indexed ? leafCount + 1 : 1);            // total pages
  out.U16(indexed ? 2 : 1);                        // levels
  out.U32(static_cast<uint32_t>(entries.size()));  // entries
  for (uint16_t page = 0; page < leafCount; ++page) {
    Bytes leaf;
    for (size_t i : leaves[page]) leaf.Append(entries[i]);
    // The unused bytes of the page. The same amount is filled with zeros below, so that pages have
    // equal length and can be found by number.
    out.U16(static_cast<uint32_t>(pageSize - 8 - leaf.Size()));
    out.U16(static_cast<uint32_t>(leaves[page].size()));
    out.U16(page == 0 ? 0xFFFF : page - 1);
    out.U16(page + 1 == leafCount ? 0xFFFF : page + 1);
    out.Append(leaf);
    out.Zeros(pageSize - 8 - leaf.Size());
    tree.FirstEntryOfPage.push_back(leaves[page].empty() ? 0 : static_cast<uint32_t>(leaves[page].front()));
  }
  if (indexed) {
    Bytes index;
    for (uint16_t page = 1; page < leafCount; ++page) {
      index.Append(indexKey(leaves[page].front()));
      index.U16(page);
    }
    // The index page's own header takes 6 bytes. Only one index level is written, which caps the
    // tree: a 4-byte key and its page number take 6 bytes, so 340 keys, or 341 leaves, fit a
    // 2048-byte page.
    if (index.Size() + 6 > pageSize) throw std::runtime_error("a B+ tree needs more than one index page");
    out.U16(static_cast<uint32_t>(pageSize - 6 - index.Size()));
    out.U16(leafCount - 1);
    out.U16(0);  // the page left of the first key
    out.Append(index);
    out.Zeros(pageSize - 6 - index.Size());
  }
  return tree;
}

// One record of |TOPIC: a topic header (type 2) or a display text
// paragraph (type 0x20).
struct TopicRecord {
  uint8_t Type = 0x20;
  // In a topic header Data1 holds sizes and links and Data2 the title; in a paragraph Data1 holds
  // the format and commands and Data2 the texts.
  Bytes Data1, Data2;
  uint32_t Characters = 0;  // what the paragraph counts in topic offsets
  size_t TopicIndex = 0;
  uint32_t Size() const { return static_cast<uint32_t>(kTopicLinkHeader + Data1.Size() + Data2.Size()); }
};

// Builds a display text record: texts, each ended by one command.
class ParagraphBuilder {
 public:
  // Except for kCentred, each bit announces a value that Finish writes after the bits, in rising
  // order of the bits.
  enum Bits : uint16_t {
    kSpaceBelow = 0x0004,
    kLeftIndent = 0x0010,
    kFirstIndent = 0x0040,
    kTabs = 0x0200,
    kCentred = 0x0800
  };

  // font_ starts at -1, which no font number equals, so the first font gets its command even when
  // it is font 0.
  explicit ParagraphBuilder(uint16_t font) { Font(font); }

  // Can be called several times for one string, as nothing ends it until a command follows. The
  // text must not hold a zero byte, which would end the string early.
  void Text(const std::string &text) {
    texts_.Text(text);
    characters_ += static_cast<uint32_t>(text.size());
  }
  void Font(uint16_t font) {
    if (font == font_) return;
    EndText();
    commands_.U8(0x80);
    commands_.U16(font);
    font_ = font;
  }
  void Tab() { Counted(0x83); }
  // Must be paired with JumpEnd, which closes the link's text. Neither command counts as a
  // character, so links do not shift topic offsets.
  void JumpStart(int32_t hash) {
    EndText();
    commands_.U8(0xE3);
    commands_.U32(static_cast<uint32_t>(hash));
  }
  void JumpEnd() {
    EndText();
    commands_.U8(0x89);
  }
  void Picture(uint16_t number) {
    EndText();
    commands_.U8(0x86);
    commands_.U8(0x03);
    commands_.CompressedLong(4);
    commands_.U16(0);  // by number: the internal file |bmN
    commands_.U16(number);
    ++characters_;
  }

  // Ends the paragraph and puts the record together. Call it once and last, as it adds the closing
  // commands to the builder. The space below is written whatever `bits` holds, the indents only
  // with their bits. A four-letter title counts 5 characters: the letters and the 0x82 command.
  TopicRecord Finish(uint16_t bits, int spaceBelow, int leftIndent, int firstIndent) {
    Counted(0x82);
    commands_.U8(0xFF);
    Bytes format;
    format.U8(0x00);
    format.U8(0x80);
    format.U16(0);
    format.U16(bits | kSpaceBelow);
    format.CompressedShort(spaceBelow);
    if (bits & kLeftIndent) format.CompressedShort(leftIndent);
    if (bits & kFirstIndent) format.CompressedShort(firstIndent);
    if (bits & kTabs) {
      // One tab stop, at the left indent, so that the text after a bullet's tab lines up with the
      // lines below it.
      format.CompressedShort(1);
      format.CompressedUShort(static_cast<uint32_t>(leftIndent));
    }
    format.Append(commands_);
    TopicRecord record;
    record.Data1.CompressedLong(static_cast<int32_t>(texts_.Size()));
    record.Data1.CompressedUShort(characters_);
    record.Data1.Append(format);
    record.Data2 = texts_;
    record.Characters = characters_;
    return record;
  }

 private:
  // Writes the zero even when the string is empty: two commands in a row still leave two strings,
  // which keeps strings and commands in step.
  void EndText() { texts_.U8(0); }
  void Counted(uint8_t command) {
    EndText();
    commands_.U8(command);
    ++characters_;
  }

  Bytes texts_, commands_;
  uint32_t characters_ = 0;
  int font_ = -1;
};

uint16_t FontOf(TextRun::Look look) {
  switch (look) {
    case TextRun::Look::Bold:
      return kBoldFont;
    case TextRun::Look::Code:
      return kCodeFont;
    case TextRun::Look::Plain:
      break;
  }
  return kBodyFont;
}

// Shows the title as the topic's first paragraph. The title in the topic header is a separate
// copy.
TopicRecord TitleRecord(const Topic &topic) {
  ParagraphBuilder paragraph(kTitleFont);
  paragraph.Text(topic.Title);
  return paragraph.Finish(0, 10, 0, 0);
}

// Each picture named must be in pictureNumbers, as at() throws otherwise; BuildHelpFile fills the
// map from the same topics beforehand.
TopicRecord ParagraphRecord(const Paragraph &source, const std::map<std::string, uint16_t> &pictureNumbers) {
  ParagraphBuilder paragraph(kBodyFont);
  if (source.Type == Paragraph::Kind::Picture) {
    paragraph.Picture(pictureNumbers.at(source.Picture));
    return paragraph.Finish(ParagraphBuilder::kCentred, 6, 0, 0);
  }
  if (source.Type == Paragraph::Kind::Bullet) {
    // 0x95 is the bullet in the Windows ANSI code page. The first line starts at 24 - 16 = 8 and
    // the tab carries the text to 24.
    paragraph.Text("\x95");
    paragraph.Tab();
  }
  for (const TextRun &run : source.Runs) {
    // The font changes before the link opens, so its command stands outside the link's pair.
    paragraph.Font(FontOf(run.Style));
    if (!run.Target.empty()) paragraph.JumpStart(ContextHash(run.Target));
    paragraph.Text(run.Text);
    if (!run.Target.empty()) paragraph.JumpEnd();
  }
  if (source.Type == Paragraph::Kind::Bullet)
    return paragraph.Finish(ParagraphBuilder::kLeftIndent | ParagraphBuilder::kFirstIndent | ParagraphBuilder::kTabs, 3,
                            24, -16);
  return paragraph.Finish(0, 6, 0, 0);
}

// Where a record starting at `at` in the run of topic block data stands:
// block number times 0x4000 plus its place in the block after the header.
uint32_t TopicPos(uint32_t at) { return (at / kTopicBlockData) * 0x4000 + at % kTopicBlockData + kTopicBlockHeader; }

struct TopicFile {
  Bytes Data;
  std::vector<uint32_t> TopicOffsets;  // of each topic, as contexts and keywords name them
};

// Builds the records, works out where each starts, writes them as one stream and cuts that into
// blocks. Records name the positions of their neighbours, and headers the offsets of later topics,
// so the sizes must be final before the writing begins.
TopicFile BuildTopicFile(const HelpDocument &document, const std::map<std::string, uint16_t> &pictureNumbers) {
  std::vector<TopicRecord> records;
  std::vector<size_t> headers;
  for (size_t t = 0; t < document.Topics.size(); ++t) {
    const Topic &topic = document.Topics[t];
    TopicRecord header;
    header.Type = 0x02;
    // Holds the place of the seven 32-bit numbers filled in below, 7 * 4 = 28; another size there
    // would make the computed starts wrong.
    header.Data1.Zeros(28);
    header.Data2.Text(topic.Title);
    header.TopicIndex = t;
    headers.push_back(records.size());
    records.push_back(header);
    records.push_back(TitleRecord(topic));
    for (const Paragraph &paragraph : topic.Paragraphs) records.push_back(ParagraphRecord(paragraph, pictureNumbers));
    for (size_t r = headers.back() + 1; r < records.size(); ++r) records[r].TopicIndex = t;
  }
  // Where each record starts, and each topic's offset: the block of its
  // header and the characters of the block's paragraphs before it.
  std::vector<uint32_t> starts;
  TopicFile file;
  uint32_t at = 0, offsetInBlock = 0, block = kNone;
  for (const TopicRecord &record : records) {
    starts.push_back(at);
    // kNone equals no real block number, so the first record passes through here too. A
    // paragraph's characters count in the block where it starts, even if its bytes run on into the
    // next.
    if (at / kTopicBlockData != block) {
      block = at / kTopicBlockData;
      offsetInBlock = 0;
    }
    // A header in block 1 after 300 characters gets 0x8000 + 300 = 0x812C. With one header per
    // topic, the offsets come out in topic order.
    if (record.Type == 0x02)
      file.TopicOffsets.push_back(block * 0x8000 + offsetInBlock);
    else
      offsetInBlock += record.Characters;
    at += record.Size();
  }
  const auto topicSize = [&](size_t t) {
    const size_t end = t + 1 < headers.size() ? headers[t + 1] : records.size();
    uint32_t size = 0;
    for (size_t r = headers[t]; r < end; ++r) size += records[r].Size();
    return size;
  };
  Bytes stream;
  for (size_t r = 0; r < records.size(); ++r) {
    TopicRecord &record = records[r];
    if (record.Type == 0x02) {
      const size_t t = record.TopicIndex;
      Bytes header;
      header.U32(topicSize(t));
      // Neighbouring topics are named by topic offset, but records by TopicPos; the two kinds of
      // number must not be mixed.
      header.U32(t > 0 ? file.TopicOffsets[t - 1] : kNone);
      header.U32(t + 1 < headers.size() ? file.TopicOffsets[t + 1] : kNone);
      header.U32(static_cast<uint32_t>(t));
      header.U32(kNone);  // no non-scrolling region
      // There is a next record even for the last topic, since a title paragraph follows each
      // header.
      header.U32(TopicPos(starts[r + 1]));
      header.U32(t + 1 < headers.size() ? TopicPos(starts[headers[t + 1]]) : kNone);
      record.Data1 = header;
    }
    stream.U32(record.Size());
    stream.U32(static_cast<uint32_t>(record.Data2.Size()));
    stream.U32(r > 0 ? TopicPos(starts[r - 1]) : kNone);
    stream.U32(r + 1 < records.size() ? TopicPos(starts[r + 1]) : kNone);
    stream.U32(static_cast<uint32_t>(kTopicLinkHeader + record.Data1.Size()));
    stream.U8(record.Type);
    stream.Append(record.Data1);
    stream.Append(record.Data2);
  }
  // The blocks: each a header (last record begun before it, first record
  // begun in it, last topic header begun before it) and 4084 bytes.
  const uint32_t blocks = static_cast<uint32_t>((stream.Size() + kTopicBlockData - 1) / kTopicBlockData);
  for (uint32_t b = 0; b < blocks; ++b) {
    uint32_t lastLink = kNone, firstLink = kNone, lastHeader = kNone;
    // Starts rise from record to record, so the last one before the block wins and the first one
    // in it is kept. A block lying wholly inside one long record has no first record and keeps
    // kNone.
    for (size_t r = 0; r < records.size(); ++r) {
      const uint32_t recordBlock = starts[r] / kTopicBlockData;
      if (recordBlock < b) {
        lastLink = TopicPos(starts[r]);
        if (records[r].Type == 0x02) lastHeader = TopicPos(starts[r]);
      } else if (recordBlock == b && firstLink == kNone) {
        firstLink = TopicPos(starts[r]);
      }
    }
    file.Data.U32(lastLink);
    file.Data.U32(firstLink);
    file.Data.U32(lastHeader);
    const size_t from = static_cast<size_t>(b) * kTopicBlockData;
    const size_t to = std::min(stream.Size(), from + kTopicBlockData);
    file.Data.Append(std::vector<uint8_t>(stream.Data().begin() + from, stream.Data().begin() + to));
    // Only the last block can be short.
    file.Data.Zeros(kTopicBlockData - (to - from));
  }
  return file;
}

// After a fixed start come records of a type, a size and that many bytes: 1 is the title, 3 the
// contents topic's offset, 6 the main window.
Bytes SystemFile(const HelpDocument &document, uint32_t contentsOffset, uint32_t generated) {
  Bytes out;
  out.U16(0x036C);
  out.U16(21);  // Windows Help 3.1
  out.U16(1);
  out.U32(generated);
  out.U16(0);  // topic blocks of 4 KB, not compressed
  Bytes title;
  title.TextZ(document.Title);
  out.U16(1);
  out.U16(static_cast<uint32_t>(title.Size()));
  out.Append(title);
  out.U16(3);
  out.U16(4);
  out.U32(contentsOffset);
  // The main window: its name and caption (the title), the rest the viewer's.
  Bytes window;
  window.U16(0x0002 | 0x0004);
  window.Zeros(10);
  // The caption is cut to 50 bytes so that its 51-byte field keeps a closing zero.
  std::string name = "main", caption = document.Title.substr(0, 50);
  name.resize(9, '\0');
  caption.resize(51, '\0');
  window.Text(name);
  window.Text(caption);
  window.Zeros(18);
  out.U16(6);
  out.U16(static_cast<uint32_t>(window.Size()));
  out.Append(window);
  return out;
}

// Four 16-bit numbers (faces, fonts, where each list starts), then the face names, then 11 bytes a
// font. The names start at 8 and the fonts at 8 + 2 * 32 = 72. The counts are constants, so a new
// face or font needs them changed along with the tables.
Bytes FontFile() {
  struct Face {
    const char *Name;
    uint8_t Family;
  };
  static const Face kFaces[] = {{"Arial", 3}, {"Courier New", 1}};
  struct Font {
    uint8_t Attributes, HalfPoints;
    uint16_t Face;
  };
  // The row is the font number that paragraphs use, so the order must stay that of HelpFont. 20
  // half points are 10 point, 28 are 14 point.
  static const Font kFonts[] = {{0, 20, 0}, {1, 20, 0}, {1, 28, 0}, {0, 20, 1}};  // by HelpFont
  constexpr uint16_t kFaceLength = 32;
  Bytes out;
  out.U16(2);
  out.U16(4);
  out.U16(8);
  out.U16(8 + 2 * kFaceLength);
  for (const Face &face : kFaces) {
    std::string name = face.Name;
    name.resize(kFaceLength, '\0');
    out.Text(name);
  }
  for (const Font &font : kFonts) {
    out.U8(font.Attributes);
    out.U8(font.HalfPoints);
    out.U8(kFaces[font.Face].Family);
    out.U16(font.Face);
    out.Zeros(3);  // black on
    out.U8(0xFF);  // white
    out.U8(0xFF);
    out.U8(0xFF);
  }
  return out;
}

Bytes PictureFile(const Bitmap &bitmap) {
  Bytes head;
  head.U8(6);  // device-independent bitmap
  head.U8(0);  // not packed
  head.CompressedULong(96);
  head.CompressedULong(96);
  head.CompressedUShort(1);
  head.CompressedUShort(bitmap.BitCount);
  head.CompressedULong(bitmap.Width);
  head.CompressedULong(bitmap.Height);
  head.CompressedULong(static_cast<uint32_t>(bitmap.Palette.size() / 4));
  head.CompressedULong(0);
  head.CompressedULong(static_cast<uint32_t>(bitmap.Bits.size()));
  head.CompressedULong(0);  // no hot spots
  // Counted from the start of the picture, 8 bytes into the file. It needs the finished head, as
  // compressed numbers vary in length: a 22-byte head and 16 colours give 22 + 8 + 64 = 94, the 8
  // being the two numbers written after the head.
  const auto bitsAt = static_cast<uint32_t>(head.Size() + 8 + bitmap.Palette.size());
  Bytes out;
  out.U16(0x506C);
  out.U16(1);
  out.U32(8);
  out.Append(head);
  out.U32(bitsAt);
  out.U32(0);
  out.Append(bitmap.Palette);
  out.Append(bitmap.Bits);
  return out;
}

std::string Lower(std::string text) {
  // The cast matters because ANSI letters above 0x7F can be negative in a char, which tolower does
  // not take.
  for (char &c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Links are written as hashes with no look at whether their topic exists, and a missing contents
// topic as kNone, so run CheckHelpDocument first. A picture not in `pictures` throws
// std::out_of_range.
std::vector<uint8_t> BuildHelpFile(const HelpDocument &document, const PictureSet &pictures, uint32_t generated) {
  std::map<std::string, uint16_t> pictureNumbers;
  std::vector<std::string> pictureOrder;
  for (const Topic &topic : document.Topics)
    for (const Paragraph &paragraph : topic.Paragraphs)
      if (paragraph.Type == Paragraph::Kind::Picture && !pictureNumbers.count(paragraph.Picture)) {
        // Numbered by first use, so a picture shown in several topics is stored once.
        pictureNumbers[paragraph.Picture] = static_cast<uint16_t>(pictureOrder.size());
        pictureOrder.push_back(paragraph.Picture);
      }
  const TopicFile topics = BuildTopicFile(document, pictureNumbers);
  const auto offsetOf = [&](const std::string &name) {
    for (size_t t = 0; t < document.Topics.size(); ++t)
      if (document.Topics[t].Name == name) return topics.TopicOffsets[t];
    return kNone;
  };

  // The map's sorting also gives the directory its key order, byte by byte: |TTLBTREE comes before
  // |bm0, and |bm10 before |bm2.
  std::map<std::string, Bytes> files;
  files["|SYSTEM"] = SystemFile(document, offsetOf(document.ContentsTopic), generated);
  files["|FONT"] = FontFile();
  files["|TOPIC"] = topics.Data;

  // Topic names by hash, in the order of the hashes as signed numbers.
  std::vector<std::pair<int32_t, uint32_t>> hashes;
  for (size_t t = 0; t < document.Topics.size(); ++t)
    hashes.push_back({ContextHash(document.Topics[t].Name), topics.TopicOffsets[t]});
  std::sort(hashes.begin(), hashes.end());
  std::vector<Bytes> entries;
  for (const auto &[hash, offset] : hashes) {
    Bytes entry;
    entry.U32(static_cast<uint32_t>(hash));
    entry.U32(offset);
    entries.push_back(entry);
  }
  // The key is read from `hashes`, which must stay in step with `entries`.
  files["|CONTEXT"] = BuildBTree(0x800, 0x0002, "L4", entries, [&](size_t i) {
                        Bytes key;
                        key.U32(static_cast<uint32_t>(hashes[i].first));
                        return key;
                      }).Data;

  std::vector<std::pair<uint32_t, uint32_t>> numbers;
  for (size_t t = 0; t < document.Topics.size(); ++t)
    for (uint32_t number : document.Topics[t].Contexts) numbers.push_back({number, topics.TopicOffsets[t]});
  std::sort(numbers.begin(), numbers.end());
  Bytes map;
  map.U16(static_cast<uint32_t>(numbers.size()));
  for (const auto &[number, offset] : numbers) {
    map.U32(number);
    map.U32(offset);
  }
  files["|CTXOMAP"] = map;

  // No sort is needed: offsets rise with topic order, as the title paragraph between two headers
  // counts at least one character.
  entries.clear();
  for (size_t t = 0; t < document.Topics.size(); ++t) {
    Bytes entry;
    entry.U32(topics.TopicOffsets[t]);
    entry.TextZ(document.Topics[t].Title);
    entries.push_back(entry);
  }
  files["|TTLBTREE"] = BuildBTree(0x800, 0x0002, "Lz", entries, [&](size_t i) {
                         Bytes key;
                         key.U32(topics.TopicOffsets[i]);
                         return key;
                       }).Data;

  // The keyword index: each keyword once (letter case aside), in
  // alphabetical order, with the offsets of its topics in |KWDATA.
  std::map<std::string, std::pair<std::string, std::vector<uint32_t>>> keywords;
  for (size_t t = 0; t < document.Topics.size(); ++t)
    for (const std::string &keyword : document.Topics[t].Keywords) {
      // The lower-case key merges spellings such as Printing and printing and sets the order; the
      // first spelling met is the one shown.
      auto &entry = keywords[Lower(keyword)];
      if (entry.first.empty()) entry.first = keyword;
      if (std::find(entry.second.begin(), entry.second.end(), topics.TopicOffsets[t]) == entry.second.end())
        entry.second.push_back(topics.TopicOffsets[t]);
    }
  Bytes keywordData;
  std::vector<std::string> keywordOrder;
  entries.clear();
  for (const auto &[key, entry] : keywords) {
    Bytes leaf;
    leaf.TextZ(entry.first);
    leaf.U16(static_cast<uint32_t>(entry.second.size()));
    // Taken before this keyword's offsets are added: if the first keyword has two topics it starts
    // at 0 and the next one at 8.
    leaf.U32(static_cast<uint32_t>(keywordData.Size()));
    for (uint32_t offset : entry.second) keywordData.U32(offset);
    entries.push_back(leaf);
    keywordOrder.push_back(entry.first);
  }
  const BTree keywordTree = BuildBTree(0x800, 0x0002, "F24", entries, [&](size_t i) {
    Bytes key;
    key.TextZ(keywordOrder[i]);
    return key;
  });
  files["|KWBTREE"] = keywordTree.Data;
  files["|KWDATA"] = keywordData;
  Bytes keywordMap;
  // For each leaf page, the number of its first keyword and the page number, so that the page of
  // the nth keyword can be found without walking the leaves.
  keywordMap.U16(static_cast<uint32_t>(keywordTree.FirstEntryOfPage.size()));
  for (size_t page = 0; page < keywordTree.FirstEntryOfPage.size(); ++page) {
    keywordMap.U32(keywordTree.FirstEntryOfPage[page]);
    keywordMap.U16(static_cast<uint32_t>(page));
  }
  files["|KWMAP"] = keywordMap;

  for (size_t p = 0; p < pictureOrder.size(); ++p)
    files["|bm" + std::to_string(p)] = PictureFile(pictures.at(pictureOrder[p]));

  // The file: header, the internal files in the directory's order, then
  // the directory.
  Bytes body;
  std::vector<Bytes> directory;
  std::vector<std::string> names;
  const uint32_t headerSize = 16;
  for (const auto &[name, data] : files) {
    Bytes entry;
    entry.TextZ(name);
    // Taken before the data is appended, so it points at the file's own header; the first file
    // stands at 16.
    entry.U32(static_cast<uint32_t>(headerSize + body.Size()));
    directory.push_back(entry);
    names.push_back(name);
    body.Append(InternalFile(data));
  }
  const Bytes directoryFile = InternalFile(BuildBTree(0x400, 0x0402, "z4", directory, [&](size_t i) {
                                             Bytes key;
                                             key.TextZ(names[i]);
                                             return key;
                                           }).Data);
  // Four 32-bit numbers, which headerSize must match: the signature, the directory's place, kNone
  // and the size of the whole file.
  Bytes out;
  out.U32(0x00035F3F);
  out.U32(static_cast<uint32_t>(headerSize + body.Size()));
  out.U32(kNone);
  out.U32(static_cast<uint32_t>(headerSize + body.Size() + directoryFile.Size()));
  out.Append(body);
  out.Append(directoryFile);
  return out.Data();
}

}  // namespace tarn::helpc
