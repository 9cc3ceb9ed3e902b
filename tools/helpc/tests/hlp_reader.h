// A reader of Windows Help 3.1 files for the tests, written from the
// format's description on its own (it shares nothing with the writer): the
// internal file system and its directory, |SYSTEM, |TOPIC, |CONTEXT,
// |CTXOMAP, |TTLBTREE, |KWBTREE with |KWDATA, and the |bmN pictures.
#ifndef TARN_TOOLS_HELPC_TESTS_HLP_READER_H
#define TARN_TOOLS_HELPC_TESTS_HLP_READER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace helpc_test {

struct ReadPicture {
  uint32_t Width = 0, Height = 0, BitCount = 0;
  size_t Colours = 0, Bytes = 0;
};

struct ReadTopic {
  uint32_t Offset = 0;  // the topic offset contexts and keywords name
  std::string Title;    // of the topic header
  // The paragraphs' text: a paragraph ends in "\n", a tab is "\t", a
  // picture "{bmN}", a jump's text is framed "<" and ">", bold runs "*".
  std::string Text;
  std::vector<int32_t> Jumps;  // hashes of the topics its jumps lead to
  std::vector<uint32_t> Contexts;
  std::vector<std::string> Keywords;
  std::string ListedTitle;  // its entry in |TTLBTREE
};

struct ReadHelp {
  std::string Title;
  std::string MainCaption;  // of the window named "main"
  uint32_t ContentsOffset = 0xFFFFFFFF;
  std::vector<std::string> Files;  // the internal files, in directory order
  std::vector<ReadTopic> Topics;
  std::map<int32_t, uint32_t> Hashes;  // |CONTEXT
  std::map<std::string, ReadPicture> Pictures;
  std::vector<std::string> FontFaces;
};

// Reads a help file; false with the first fault found.
bool ReadHelpFile(const std::vector<uint8_t> &file, ReadHelp &help, std::string &fault);

// The topic with that offset, or nullptr.
const ReadTopic *TopicAt(const ReadHelp &help, uint32_t offset);

}  // namespace helpc_test

#endif
