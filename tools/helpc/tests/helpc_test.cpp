// The help compiler: what it writes reads back with the independent reader
// (every topic's title, text, contexts and keywords), faulty sources stop it
// with their file and line and no file, and the shipped help covers every
// context the program asks for.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "compile.h"
#include "help_source.h"
#include "hlp_reader.h"

namespace {

using tarn::helpc::CompileHelp;
using tarn::helpc::CompileRequest;
using tarn::helpc::ContextHash;

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps the bytes as they are. ReadBytes builds on this, so an absent help file reaches
// ReadHelpFile as an empty vector and fails there at the first read.
std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::vector<uint8_t> ReadBytes(const std::string &path) {
  const std::string text = ReadText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}
void WriteText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
bool Exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}
// readdir gives names in no fixed order, so they are sorted before two folders are compared.
// Skipping names that begin with a dot also drops "." and "..", and a folder that cannot be opened
// gives an empty list.
std::vector<std::string> FilesIn(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A 3 x 2 bitmap of 4 bits a pixel with a palette of 16 colours.
std::string SmallBitmap() {
  std::string bmp = "BM";
  auto put = [&](uint32_t v, int bytes) {
    // Low byte first, as the bitmap format wants: put(118, 4) appends 76 00 00 00.
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  // The bits start after the 14 byte file header, the 40 byte info header and 16 palette entries
  // of 4 bytes, at 118. A row of 3 pixels needs 12 bits but is padded to 4 bytes, so two rows take
  // 8 and the file has 126.
  const uint32_t bitsAt = 14 + 40 + 16 * 4, bits = 4 * 2;
  put(bitsAt + bits, 4), put(0, 4), put(bitsAt, 4);
  put(40, 4), put(3, 4), put(2, 4), put(1, 2), put(4, 2), put(0, 4), put(bits, 4), put(0, 4), put(0, 4), put(16, 4),
      put(0, 4);
  for (uint32_t i = 0; i < 16; ++i) put(i * 0x111111, 4);
  // The length is given because the rows contain zero bytes, at which a plain C string would end.
  bmp += std::string("\x01\x23\x40\x00\x56\x78\x90\x00", 8);
  return bmp;
}

// Gives each test a temporary folder of its own, holding dot.bmp for sources that say "@picture
// dot", and removes it with everything the test wrote.
class HelpCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char folder[] = "/tmp/helpc_test.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    folder_ = folder;
    WriteText(folder_ + "/dot.bmp", SmallBitmap());
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  // Writes the sources to disk and lists their full paths in the order given; fault messages start
  // with such a path. HtmlFolder stays unset, so no web pages are asked for.
  CompileRequest Request(const std::vector<std::pair<std::string, std::string>> &sources) {
    CompileRequest request;
    for (const auto &[name, text] : sources) {
      WriteText(folder_ + "/" + name, text);
      request.Sources.push_back(folder_ + "/" + name);
    }
    request.PictureFolder = folder_;
    request.HelpFile = folder_ + "/OUT.HLP";
    return request;
  }

  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. After a failure the caller gets an empty or partly filled help, so a test should
  // ASSERT the number of topics before it indexes them.
  helpc_test::ReadHelp Compiled(const CompileRequest &request) {
    std::string message;
    EXPECT_TRUE(CompileHelp(request, message)) << message;
    helpc_test::ReadHelp help;
    std::string fault;
    EXPECT_TRUE(helpc_test::ReadHelpFile(ReadBytes(request.HelpFile), help, fault)) << fault;
    return help;
  }

  std::string folder_;
};

// Packs the source format's special cases together: a paragraph and a list item that go on over a
// line break, escaped stars, a UTF-8 character that exists in the ANSI code page, two context
// numbers on one line, and a keyword spelled with two capitalisations. The two topics link to each
// other, so both jumps have a target.
const char kSmallHelp[] =
    "# a comment line\n"
    "@help Small Help\n"
    "@contents start\n"
    "\n"
    "@topic start\n"
    "@title Contents of the small help\n"
    "@context 3 17\n"
    "@keywords contents; overview\n"
    "\n"
    "Read **the options** and `FROM LIB/FILE`, then\n"
    "[the second topic](second.one).\n"
    "\n"
    "- one item\n"
    "  that goes on\n"
    "- two \\*stars\\*\n"
    "@picture dot\n"
    "\n"
    "@topic second.one\n"
    "@title Second \xC2\xBB topic\n"
    "@context 200\n"
    "@keywords Overview; options\n"
    "\n"
    "Back to [the contents](start).\n";

TEST_F(HelpCompiler, EveryTopicReadsBack) {
  const helpc_test::ReadHelp help = Compiled(Request({{"small.txt", kSmallHelp}}));
  EXPECT_EQ("Small Help", help.Title);
  EXPECT_EQ("Small Help", help.MainCaption);
  // Directory order is byte order, in which capitals come before small letters; that puts |bm0
  // last.
  EXPECT_EQ((std::vector<std::string>{"|CONTEXT", "|CTXOMAP", "|FONT", "|KWBTREE", "|KWDATA", "|KWMAP", "|SYSTEM",
                                      "|TOPIC", "|TTLBTREE", "|bm0"}),
            help.Files);
  ASSERT_EQ(2u, help.Topics.size());
  const helpc_test::ReadTopic &start = help.Topics[0], &second = help.Topics[1];
  EXPECT_EQ(help.ContentsOffset, start.Offset);
  EXPECT_EQ("Contents of the small help", start.Title);
  EXPECT_EQ(start.Title, start.ListedTitle);
  // The title comes back as the first paragraph, in bold. \x95 is the bullet of the ANSI code
  // page. The stars around "stars" are text from the escapes, while those around "the options" are
  // the reader's marks for bold.
  EXPECT_EQ(
      "*Contents of the small help*\n"
      "Read *the options* and FROM LIB/FILE, then <the second topic>.\n"
      "\x95\tone item that goes on\n"
      "\x95\ttwo *stars*\n"
      "{bm0}\n",
      start.Text);
  EXPECT_EQ((std::vector<uint32_t>{3, 17}), start.Contexts);
  // The reader adds keywords while it walks the index, so they come in index order and not in
  // source order: the second topic lists "Overview; options" and reads back options first.
  EXPECT_EQ((std::vector<std::string>{"contents", "overview"}), start.Keywords);
  EXPECT_EQ((std::vector<int32_t>{ContextHash("second.one")}), start.Jumps);

  EXPECT_EQ("Second \xBB topic", second.Title);  // in the ANSI code page
  EXPECT_EQ((std::vector<uint32_t>{200}), second.Contexts);
  EXPECT_EQ((std::vector<std::string>{"options", "overview"}), second.Keywords);  // the first spelling wins
  EXPECT_EQ((std::vector<int32_t>{ContextHash("start")}), second.Jumps);

  // Two independent routes must agree: the offset stored in |CONTEXT under the name's hash, and
  // the one the reader counts up while it walks |TOPIC.
  EXPECT_EQ(start.Offset, help.Hashes.at(ContextHash("start")));
  EXPECT_EQ(second.Offset, help.Hashes.at(ContextHash("second.one")));
  ASSERT_EQ(1u, help.Pictures.count("|bm0"));
  EXPECT_EQ(3u, help.Pictures.at("|bm0").Width);
  EXPECT_EQ(2u, help.Pictures.at("|bm0").Height);
  EXPECT_EQ(4u, help.Pictures.at("|bm0").BitCount);
  EXPECT_EQ(16u, help.Pictures.at("|bm0").Colours);
}

// Enough text for many topic blocks and keywords for several index pages:
// offsets of topics beyond the first block, and B+ trees of two levels.
TEST_F(HelpCompiler, ManyTopicsSpanBlocksAndIndexPages) {
  std::ostringstream source;
  source << "@help Big Help\n@contents topic0\n";
  const int kTopics = 120;
  for (int t = 0; t < kTopics; ++t) {
    source << "\n@topic topic" << t << "\n@title Topic number " << t << "\n@context " << 1000 + t << "\n@keywords ";
    // The last "; " leaves an empty keyword at the end of the line. The test expects it to be
    // dropped, since it counts exactly four keywords for a topic.
    for (int k = 0; k < 4; ++k) source << "keyword " << t << " of a long index, part " << k << "; ";
    source << "\n\n";
    // The modulo closes the ring: topic 119 links to topic 0, so no link lacks its target.
    for (int p = 0; p < 3; ++p)
      source << "Paragraph " << p << " of topic " << t << " says a good deal, so that the topics fill block after "
             << "block of the topic file. [Next](topic" << (t + 1) % kTopics << ").\n\n";
  }
  const helpc_test::ReadHelp help = Compiled(Request({{"big.txt", source.str()}}));
  ASSERT_EQ(static_cast<size_t>(kTopics), help.Topics.size());
  std::set<uint32_t> offsets;
  for (int t = 0; t < kTopics; ++t) {
    const helpc_test::ReadTopic &topic = help.Topics[t];
    EXPECT_EQ("Topic number " + std::to_string(t), topic.Title);
    EXPECT_EQ(topic.Title, topic.ListedTitle);
    EXPECT_EQ((std::vector<uint32_t>{static_cast<uint32_t>(1000 + t)}), topic.Contexts);
    EXPECT_EQ(4u, topic.Keywords.size()) << topic.Title;
    // Paragraph 2 is the topic's last, so finding it shows that the text was not cut off at a
    // block's end.
    EXPECT_NE(std::string::npos, topic.Text.find("Paragraph 2 of topic " + std::to_string(t) + " says"));
    EXPECT_EQ(topic.Offset, help.Hashes.at(ContextHash("topic" + std::to_string(t))));
    offsets.insert(topic.Offset);
  }
  // A set drops duplicates, so equal sizes mean that no two topics share an offset.
  EXPECT_EQ(static_cast<size_t>(kTopics), offsets.size());
  // An offset holds the block number above its low 15 bits: 0x58010 >> 15 is 11.
  EXPECT_GT(help.Topics.back().Offset >> 15, 10u) << "the topics should fill more than ten blocks";
}

struct BadSource {
  const char *Case;
  std::string Text;
  std::string Expected;  // the message after "helpc: "
};

TEST_F(HelpCompiler, FaultySourcesStopWithTheirLineAndWriteNothing) {
  const std::string head = "@help H\n@contents a\n@topic a\n@title A\n@context 3\n\nText.\n";
  // Columns count characters from 1, not bytes: "An arrow " has nine, so the arrow is character
  // 10. The 51 letters of the last case are one more than the limit. Some expected messages stop
  // early, since they are compared as a prefix.
  const std::vector<BadSource> cases = {
      {"context used twice", head + "@topic b\n@title B\n@context 4 3\n", "bad.txt:10: context number 3 is used twice"},
      {"link to a missing topic", head + "\nSee\n[nowhere](missing) now.\n",
       "bad.txt:10: link to a topic that does not exist: missing"},
      {"missing picture", head + "@picture absent\n", "bad.txt:8: picture absent: the picture file cannot be read"},
      {"picture that is no bitmap", head + "@picture broken\n", "bad.txt:8: picture broken: "},
      {"character outside the code page", head + "\nAn arrow \xE2\x86\x92 here.\n",
       "bad.txt:9: character 10 is outside the Windows ANSI code page (1252)"},
      {"malformed UTF-8", head + "@title \xC3\n", "bad.txt:8: character 8 is outside"},
      {"topic name used twice", head + "@topic a\n@title Again\n", "bad.txt:8: topic name a is used twice"},
      {"link left open", head + "\nSee [this\n", "bad.txt:9: ** or ` or [ left open"},
      {"unknown directive", head + "@colour red\n", "bad.txt:8: unknown directive @colour"},
      {"title longer than a caption", head + "@help " + std::string(51, 'T') + "\n",
       "bad.txt:8: @help needs the help window's title, at most 50 characters"},
  };
  // It has the BM signature but just 51 bytes, fewer than the 54 of the two headers. It must exist
  // before the loop, as one of the cases names it.
  WriteText(folder_ + "/broken.bmp", "BM this is not a bitmap at all, it is far too short");
  for (const BadSource &bad : cases) {
    SCOPED_TRACE(bad.Case);
    CompileRequest request = Request({{"bad.txt", bad.Text}});
    std::string message;
    EXPECT_FALSE(CompileHelp(request, message));
    // Position 0 means the message starts with the expected text. The path is the one given in
    // Sources, folder included.
    EXPECT_EQ(0u, message.find(folder_ + "/" + bad.Expected)) << message;
    EXPECT_FALSE(Exists(request.HelpFile));
    EXPECT_FALSE(Exists(request.HelpFile + ".new"));
  }
}

TEST_F(HelpCompiler, AFaultLeavesAnEarlierHelpFileAsItWas) {
  // Repeating a number within one topic is a fault as well, not just sharing it between two.
  CompileRequest request = Request({{"bad.txt", "@help H\n@contents a\n@topic a\n@title A\n@context 1 1\n"}});
  WriteText(request.HelpFile, "the earlier file");
  std::string message;
  EXPECT_FALSE(CompileHelp(request, message));
  EXPECT_EQ("the earlier file", ReadText(request.HelpFile));
}

// The help file the build installs beside TARNXFR.EXE.
class ShippedHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string fault;
    ASSERT_TRUE(helpc_test::ReadHelpFile(ReadBytes(TARN_HELP_FILE), help_, fault)) << fault;
  }
  helpc_test::ReadHelp help_;
};

// Every context the program sends opens the topic of its window.
TEST_F(ShippedHelp, EveryContextTheProgramSendsHasItsTopic) {
  // Several numbers may open one topic: 102, 605 and 626 share the file browser's, and 113 to 163
  // in steps of ten share the field browser's.
  const std::vector<std::pair<uint32_t, std::string>> contexts = {
      {3, "The main window"},
      {200, "The download request dialog"},
      {300, "The upload request dialog"},
      {400, "Disk Output Options"},
      {445, "Spreadsheet File Options"},
      {500, "Print Output Options"},
      {600, "File Transfer Options"},
      {102, "Browsing the host's files"},
      {605, "Browsing the host's files"},
      {626, "Browsing the host's files"},
      {113, "The field browser and criteria builder"},
      {123, "The field browser and criteria builder"},
      {133, "The field browser and criteria builder"},
      {143, "The field browser and criteria builder"},
      {153, "The field browser and criteria builder"},
      {163, "The field browser and criteria builder"},
  };
  for (const auto &[context, title] : contexts) {
    const helpc_test::ReadTopic *found = nullptr;
    for (const helpc_test::ReadTopic &topic : help_.Topics)
      for (uint32_t number : topic.Contexts)
        if (number == context) found = &topic;
    ASSERT_TRUE(found) << "no topic for context " << context;
    EXPECT_EQ(title, found->Title) << context;
    // The reader frames bold text in stars, so a bold title paragraph reads as "*Print Output
    // Options*" and a line break.
    EXPECT_EQ(0u, found->Text.find("*" + title + "*\n")) << "the topic begins with its title";
  }
  const helpc_test::ReadTopic *contents = helpc_test::TopicAt(help_, help_.ContentsOffset);
  ASSERT_TRUE(contents);
  EXPECT_EQ("Tarnview Transfer Help", help_.Title);
  EXPECT_EQ("Contents", contents->Title);
}

TEST_F(ShippedHelp, EveryTopicHasKeywordsAndEveryJumpLands) {
  for (const helpc_test::ReadTopic &topic : help_.Topics) {
    EXPECT_FALSE(topic.Keywords.empty()) << topic.Title;
    for (int32_t jump : topic.Jumps) EXPECT_EQ(1u, help_.Hashes.count(jump)) << topic.Title;
  }
  const helpc_test::ReadTopic *contents = helpc_test::TopicAt(help_, help_.ContentsOffset);
  ASSERT_TRUE(contents);
  // The contents lead to every other topic, directly or through others.
  std::set<uint32_t> reached = {contents->Offset};
  // The topics still to be followed. An offset enters `reached` when its topic is pushed, and
  // insert reports whether it was new, so a topic is pushed once and the walk ends even where
  // topics link back to each other.
  std::vector<const helpc_test::ReadTopic *> open = {contents};
  while (!open.empty()) {
    const helpc_test::ReadTopic *topic = open.back();
    open.pop_back();
    for (int32_t jump : topic->Jumps)
      if (reached.insert(help_.Hashes.at(jump)).second)
        open.push_back(helpc_test::TopicAt(help_, help_.Hashes.at(jump)));
  }
  // `reached` holds distinct offsets, so a smaller number than that of the topics means some topic
  // cannot be reached from the contents.
  EXPECT_EQ(help_.Topics.size(), reached.size());
}

// docs/help holds what the sources give today.
TEST_F(HelpCompiler, TheWebPagesAreThoseOfTheSources) {
  CompileRequest request;
  std::istringstream sources(TARN_HELP_SOURCES);
  // The build passes the source paths as one string parted by '|': "a.txt|b.txt" gives two
  // sources, in that order.
  for (std::string source; std::getline(sources, source, '|');) request.Sources.push_back(source);
  request.PictureFolder = TARN_HELP_PICTURES;
  // The fixture serves here just for its folder: help file and pages go there, so the test leaves
  // docs/help as it is.
  request.HelpFile = folder_ + "/TARNXFRH.US";
  request.HtmlFolder = folder_ + "/html";
  mkdir(request.HtmlFolder.c_str(), 0755);
  std::string message;
  ASSERT_TRUE(CompileHelp(request, message)) << message;
  const std::vector<std::string> pages = FilesIn(request.HtmlFolder);
  // Comparing the names first finds a page that is missing from docs/help or left over there; the
  // loop below goes through the newly made pages alone and would miss a leftover.
  EXPECT_EQ(pages, FilesIn(TARN_HELP_PAGES)) << "regenerate docs/help with tools/helpc/make-pages.sh";
  for (const std::string &page : pages)
    EXPECT_EQ(ReadText(request.HtmlFolder + "/" + page), ReadText(std::string(TARN_HELP_PAGES) + "/" + page))
        << page << ": regenerate docs/help with tools/helpc/make-pages.sh";
}

}  // namespace
