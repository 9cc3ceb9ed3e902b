/*
 * Parses the help sources into a HelpDocument and checks that its parts fit together. A
 * SourceReader handles one file: each line is converted to ANSI, then taken as a comment, a blank,
 * a directive or paragraph text. Paragraph lines gather in a buffer until something ends the
 * paragraph, and only then is the markup split into runs. Several files fill the same document, so
 * names and links are checked after the last one has been read. Errors travel back as a false
 * result with the place and message in SourceError.
 */
#include "help_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "code_page.h"

namespace tarn::helpc {

namespace {

// A text shorter than the start compares unequal, so no length test is needed.
bool StartsWith(const std::string &text, const std::string &start) { return text.compare(0, start.size(), start) == 0; }

// Strips spaces only; tabs in source lines have already become spaces in Utf8ToAnsi.
std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Topic names: what a context string may hold. Picture names: file names.
bool ValidName(const std::string &name, const char *others = "_.") {
  if (name.empty()) return false;
  for (char c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && !strchr(others, c)) return false;
  return true;
}

// Reads one source text line by line; fills the document.
class SourceReader {
 public:
  SourceReader(const std::string &file, HelpDocument &document, SourceError &error)
      : file_(file), document_(document), error_(error) {}

  bool Read(const std::string &text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      ++line_;
      // The carriage return must go before the conversion, which refuses control characters.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A byte order mark would otherwise fail as a character outside the code page.
      if (line_ == 1 && StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
      std::string ansi;
      size_t column = 0;
      // Runs before the line is classified, so comment lines must convert as well.
      if (!Utf8ToAnsi(line, ansi, column))
        return Fail("character " + std::to_string(column) + " is outside the Windows ANSI code page (1252)");
      if (!Line(ansi)) return false;
    }
    // The last paragraph may have no blank line after it, so it is closed here.
    return EndParagraph();
  }

 private:
  bool Line(const std::string &line) {
    // A comment line leaves an open paragraph open, so the text after it carries on the same
    // paragraph.
    if (StartsWith(line, "#")) return true;
    if (Trimmed(line).empty()) return EndParagraph();
    if (StartsWith(line, "@")) {
      // The paragraph must be stored before the directive acts, since @topic would switch topic_
      // and @picture would add its paragraph ahead of it.
      if (!EndParagraph()) return false;
      return Directive(line);
    }
    if (!topic_) return Fail("text before the first @topic");
    if (StartsWith(line, "- ")) {
      if (!EndParagraph()) return false;
      StartParagraph(Paragraph::Kind::Bullet);
      Append(line.substr(2));
    } else if (pending_ && pending_->Type == Paragraph::Kind::Bullet && StartsWith(line, "  ")) {
      Append(Trimmed(line));
    } else {
      // Any other line joins the open paragraph, or starts a text paragraph when none is open.
      if (!pending_) StartParagraph(Paragraph::Kind::Text);
      Append(Trimmed(line));
    }
    return true;
  }

  bool Directive(const std::string &line) {
    const size_t space = line.find(' ');
    // For "@topic main" the space is at 6, so 5 characters from position 1 give "topic".
    const std::string word = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    const std::string value = space == std::string::npos ? "" : Trimmed(line.substr(space + 1));
    if (word == "help") {
      if (value.empty() || value.size() > 50) return Fail("@help needs the help window's title, at most 50 characters");
      document_.Title = value;
    } else if (word == "contents") {
      if (!ValidName(value)) return Fail("@contents needs a topic name");
      document_.ContentsTopic = value;
    } else if (word == "topic") {
      if (!ValidName(value)) return Fail("a topic name is made of letters, digits, '_' and '.'");
      document_.Topics.push_back(Topic());
      // Taken again after each push_back, because growth of the list may move the topics.
      topic_ = &document_.Topics.back();
      topic_->Name = value;
      topic_->Place = Here();
    } else if (!topic_) {
      return Fail("@" + word + " before the first @topic");
    } else if (word == "title") {
      if (value.empty()) return Fail("@title needs a text");
      topic_->Title = value;
    } else if (word == "context") {
      std::istringstream numbers(value);
      std::string number;
      while (numbers >> number) {
        // At most 9 digits, so the largest value, 999999999, fits 32 bits and stoul cannot throw.
        if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
          return Fail("a context number is a whole number: " + number);
        topic_->Contexts.push_back(static_cast<uint32_t>(std::stoul(number)));
        // Kept in step with Contexts: CheckHelpDocument uses the same index in both to place a
        // duplicate.
        topic_->ContextPlaces.push_back(Here());
      }
    } else if (word == "keywords") {
      std::istringstream keywords(value);
      std::string keyword;
      while (std::getline(keywords, keyword, ';'))
        if (!Trimmed(keyword).empty()) topic_->Keywords.push_back(Trimmed(keyword));
    } else if (word == "picture") {
      if (!ValidName(value, "_.-")) return Fail("@picture needs a picture name");
      Paragraph picture;
      picture.Type = Paragraph::Kind::Picture;
      picture.Picture = value;
      picture.Place = Here();
      topic_->Paragraphs.push_back(picture);
    } else {
      return Fail("unknown directive @" + word);
    }
    return true;
  }

  // Resets the shared buffers, so a paragraph still open must go through EndParagraph first or its
  // text is lost.
  void StartParagraph(Paragraph::Kind kind) {
    paragraph_ = Paragraph();
    paragraph_.Type = kind;
    paragraph_.Place = Here();
    pending_ = &paragraph_;
    text_.clear();
    lineStarts_.clear();
  }

  void Append(const std::string &text) {
    if (!text_.empty()) text_ += ' ';
    lineStarts_.push_back({text_.size(), line_});
    text_ += text;
  }

  int LineAt(size_t offset) const {
    int line = paragraph_.Place.Line;
    for (const auto &[start, number] : lineStarts_)
      if (start <= offset) line = number;
    return line;
  }

  // Splits the paragraph's text into runs: **bold**, `code`, [text](topic).
  bool EndParagraph() {
    if (!pending_) return true;
    pending_ = nullptr;
    TextRun run;
    bool bold = false, code = false, inLink = false;
    size_t linkStart = 0;
    std::vector<TextRun> runs;
    // Stores the finished run under the style it began with, then sets the style for the next one.
    // Callers therefore switch bold or code first and flush afterwards: in "**b** c", the second
    // ** stores "b" as bold and leaves " c" to be plain.
    const auto flush = [&] {
      if (!run.Text.empty()) runs.push_back(run);
      run.Text.clear();
      run.Style = bold ? TextRun::Look::Bold : code ? TextRun::Look::Code : TextRun::Look::Plain;
    };
    for (size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      // A backslash makes the next character literal, inside code too; one at the very end of the
      // text stands for itself.
      if (c == '\\' && i + 1 < text_.size()) {
        run.Text += text_[++i];
      } else if (c == '`' && !bold) {
        code = !code;
        flush();
      } else if (!code && c == '*' && i + 1 < text_.size() && text_[i + 1] == '*') {
        ++i;
        bold = !bold;
        flush();
      } else if (!code && c == '[' && !inLink) {
        // Stores the text before the link separately, so that the target set at the closing
        // bracket does not cover it.
        flush();
        inLink = true;
        linkStart = i;
      } else if (!code && c == ']' && inLink) {
        const size_t close = text_.find(')', i);
        if (i + 1 >= text_.size() || text_[i + 1] != '(' || close == std::string::npos)
          return FailAt(LineAt(i), "a link is written [text](topic)");
        // In "[Save](file.save)" i is 5 and close is 16, so 9 characters from position 7 give
        // "file.save".
        const std::string target = text_.substr(i + 2, close - i - 2);
        if (!ValidName(target)) return FailAt(LineAt(i), "a link needs a topic name: [text](topic)");
        run.Target = target;
        // The link counts as being on the line of its opening bracket, even when it wraps onto the
        // next.
        run.Line = LineAt(linkStart);
        if (run.Text.empty()) return FailAt(run.Line, "a link needs a text");
        // The flush must come between setting and clearing Target, so that this run alone carries
        // it.
        flush();
        run.Target.clear();
        inLink = false;
        i = close;
      } else {
        run.Text += c;
      }
    }
    // Reported at the paragraph's first line, as the place of the unclosed sign is not kept for
    // all three.
    if (bold || code || inLink) return FailAt(paragraph_.Place.Line, "** or ` or [ left open in this paragraph");
    flush();
    paragraph_.Runs = runs;
    topic_->Paragraphs.push_back(paragraph_);
    return true;
  }

  SourcePlace Here() const { return {file_, line_}; }
  bool Fail(const std::string &message) { return FailAt(line_, message); }
  // Always returns false, so a caller can record the error and leave in one statement.
  bool FailAt(int line, const std::string &message) {
    error_ = {{file_, line}, message};
    return false;
  }

  std::string file_;
  HelpDocument &document_;
  SourceError &error_;
  int line_ = 0;
  // Null until this file's first @topic. Each file has its own reader, so a file cannot continue
  // the last topic of the one before.
  Topic *topic_ = nullptr;
  Paragraph paragraph_;
  // Either null or the address of paragraph_; it tells whether a paragraph is open.
  Paragraph *pending_ = nullptr;
  std::string text_;
  // Offset in text_ and source line number for each line appended.
  std::vector<std::pair<size_t, int>> lineStarts_;
};

}  // namespace

std::string SourceError::Text() const { return Place.File + ":" + std::to_string(Place.Line) + ": " + Message; }

bool ParseHelpSource(const std::string &file, const std::string &text, HelpDocument &document, SourceError &error) {
  return SourceReader(file, document, error).Read(text);
}

bool ReadHelpSources(const std::vector<std::string> &paths, HelpDocument &document, SourceError &error) {
  for (const std::string &path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = {{path, 0}, "cannot be read"};
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseHelpSource(path, text.str(), document, error)) return false;
  }
  return CheckHelpDocument(document, error);
}

// Goes over the topics twice: the first pass collects all names, so the second can accept links to
// topics that come later or stand in another file. The maps point into the document, which must
// not change meanwhile.
bool CheckHelpDocument(const HelpDocument &document, SourceError &error) {
  std::map<std::string, const Topic *> names;
  std::map<int32_t, const Topic *> hashes;
  std::map<uint32_t, const Topic *> contexts;
  for (const Topic &topic : document.Topics) {
    if (topic.Title.empty()) {
      error = {topic.Place, "topic " + topic.Name + " has no @title"};
      return false;
    }
    if (names.count(topic.Name)) {
      error = {topic.Place, "topic name " + topic.Name + " is used twice (also at line " +
                                std::to_string(names[topic.Name]->Place.Line) + " of " + names[topic.Name]->Place.File +
                                ")"};
      return false;
    }
    names[topic.Name] = &topic;
    const int32_t hash = ContextHash(topic.Name);
    // Distinct names can share a hash. Letter case does not count in it, so "Main" and "main" pass
    // the name test but fail here.
    if (hashes.count(hash)) {
      error = {topic.Place, "topic name " + topic.Name + " has the hash of " + hashes[hash]->Name + ": rename one"};
      return false;
    }
    hashes[hash] = &topic;
    for (size_t i = 0; i < topic.Contexts.size(); ++i) {
      const uint32_t number = topic.Contexts[i];
      if (contexts.count(number)) {
        error = {topic.ContextPlaces[i], "context number " + std::to_string(number) + " is used twice (also by topic " +
                                             contexts[number]->Name + ")"};
        return false;
      }
      contexts[number] = &topic;
    }
  }
  for (const Topic &topic : document.Topics)
    for (const Paragraph &paragraph : topic.Paragraphs)
      for (const TextRun &run : paragraph.Runs)
        if (!run.Target.empty() && !names.count(run.Target)) {
          error = {{paragraph.Place.File, run.Line}, "link to a topic that does not exist: " + run.Target};
          return false;
        }
  if (document.Title.empty()) {
    error = {{}, "no @help title"};
    return false;
  }
  // A missing @contents fails here too, since parsed topic names are never empty.
  if (!names.count(document.ContentsTopic)) {
    error = {{}, "the @contents topic does not exist: " + document.ContentsTopic};
    return false;
  }
  return true;
}

int32_t ContextHash(const std::string &name) {
  // Unsigned, so that long names wrap around at 32 bits in a defined way; the cast at the end can
  // make the result negative.
  uint32_t hash = 0;
  for (char c : name) {
    uint32_t value = 0;
    if (c >= 'A' && c <= 'Z') value = c - 'A' + 17;
    if (c >= 'a' && c <= 'z') value = c - 'a' + 17;
    if (c >= '1' && c <= '9') value = c - '0';
    if (c == '0') value = 10;
    if (c == '.') value = 12;
    if (c == '_') value = 13;
    // Base 43 with letters from 17: "ab" gives 17 * 43 + 18 = 749. Characters without a value are
    // skipped.
    if (value) hash = hash * 43 + value;
  }
  return static_cast<int32_t>(hash);
}

}  // namespace tarn::helpc
