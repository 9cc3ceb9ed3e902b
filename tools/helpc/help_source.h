// The help text in its source form: topics written in our plain-text topic
// format (see resources/help/README.md), read into one document that both
// writers (the Windows Help file and the web pages) take. Texts are in the
// Windows ANSI code page once read.
#ifndef TARN_TOOLS_HELPC_HELP_SOURCE_H
#define TARN_TOOLS_HELPC_HELP_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::helpc {

// Where a piece of the source stands, for the messages.
struct SourcePlace {
  std::string File;
  int Line = 0;
};

// A run of text with one look; a link run jumps to the topic named Target.
struct TextRun {
  enum class Look { Plain, Bold, Code };
  std::string Text;
  Look Style = Look::Plain;
  std::string Target;
  int Line = 0;  // of the source, for a link's message
};

// One paragraph: plain, a bullet of a list, or a picture (Picture names it).
struct Paragraph {
  enum class Kind { Text, Bullet, Picture };
  Kind Type = Kind::Text;
  std::vector<TextRun> Runs;
  std::string Picture;
  SourcePlace Place;
};

struct Topic {
  std::string Name;  // the context string other topics link to
  std::string Title;
  std::vector<uint32_t> Contexts;  // the numbers programs ask for
  std::vector<SourcePlace> ContextPlaces;
  std::vector<std::string> Keywords;
  std::vector<Paragraph> Paragraphs;
  SourcePlace Place;
};

struct HelpDocument {
  std::string Title;          // the help window's caption
  std::string ContentsTopic;  // the topic HELP_CONTENTS shows
  std::vector<Topic> Topics;  // in browse order
};

// A fault in the source: where and what.
struct SourceError {
  SourcePlace Place;
  std::string Message;
  std::string Text() const;
};

// Reads the source files in order into `document`; false with `error` at
// the first fault.
bool ReadHelpSources(const std::vector<std::string> &paths, HelpDocument &document, SourceError &error);

// Reads one source text (the file name only names it in messages).
bool ParseHelpSource(const std::string &file, const std::string &text, HelpDocument &document, SourceError &error);

// The checks across topics: a topic name or context number used twice, a
// link to a topic that does not exist, no contents topic.
bool CheckHelpDocument(const HelpDocument &document, SourceError &error);

// The hash of a context string that Windows Help looks topics up by.
int32_t ContextHash(const std::string &name);

}  // namespace tarn::helpc

#endif
