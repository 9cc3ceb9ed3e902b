/*
 * Renders a help document as a set of HTML pages held in memory, keyed by file name; writing them
 * out is left to the caller. BuildHtmlPages goes through the topics in browse order, turns
 * paragraphs and runs into markup, and wraps each body in a common frame with navigation links. A
 * second pass gathers the keywords into an index page. Links and page keys both take their names
 * from PageName, so they agree.
 */
#include "html_writer.h"

#include <algorithm>
#include <cctype>

#include "code_page.h"

namespace tarn::helpc {

namespace {

// Converts to UTF-8 first and then escapes byte by byte, which cannot split a character: the four
// escaped ones are ASCII and do not occur inside longer sequences. Quotes are escaped too, so the
// result also fits an attribute.
std::string Escaped(const std::string &ansi) {
  std::string out;
  for (char c : AnsiToUtf8(ansi)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const char kStyle[] =
    "body { font-family: Arial, Helvetica, sans-serif; max-width: 46em; margin: 1em auto; padding: 0 1em;\n"
    "       line-height: 1.4; color: #000; background: #fff; }\n"
    "nav { border-bottom: 1px solid #888; padding-bottom: 0.3em; margin-bottom: 1em; }\n"
    "nav a { margin-right: 1em; }\n"
    "h1 { font-size: 1.4em; }\n"
    "code { font-family: 'Courier New', monospace; }\n"
    "p.picture { text-align: center; }\n"
    "p.picture img { max-width: 100%; border: 1px solid #ccc; }\n"
    "a { color: #006000; }\n";

// Text is escaped before the tags go round it, with the link outermost: a bold run A&B to topic
// files gives <a href="files.html"><b>A&amp;B</b></a>.
std::string Runs(const HelpDocument &document, const Paragraph &paragraph) {
  std::string out;
  for (const TextRun &run : paragraph.Runs) {
    std::string text = Escaped(run.Text);
    if (run.Style == TextRun::Look::Bold) text = "<b>" + text + "</b>";
    if (run.Style == TextRun::Look::Code) text = "<code>" + text + "</code>";
    if (!run.Target.empty()) text = "<a href=\"" + PageName(document, run.Target) + "\">" + text + "</a>";
    out += text;
  }
  return out;
}

// Escapes the two titles only; navigation and body go in as markup, so their text must be escaped
// already.
std::string Page(const HelpDocument &document, const std::string &title, const std::string &navigation,
                 const std::string &body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title) + " - " +
         Escaped(document.Title) + "</title>\n<link rel=\"stylesheet\" href=\"help.css\">\n</head>\n<body>\n<nav>" +
         navigation + "</nav>\n" + body + "</body>\n</html>\n";
}

// Pass npos for a page outside the browse order. It is tested before the addition because npos + 1
// wraps to 0, which would give that page a Next link.
std::string Navigation(const HelpDocument &document, size_t topic) {
  std::string out = "<a href=\"index.html\">Contents</a><a href=\"keywords.html\">Index</a>";
  if (topic != std::string::npos && topic > 0)
    out += "<a href=\"" + PageName(document, document.Topics[topic - 1].Name) + "\">&lt;&lt; Previous</a>";
  if (topic != std::string::npos && topic + 1 < document.Topics.size())
    out += "<a href=\"" + PageName(document, document.Topics[topic + 1].Name) + "\">Next &gt;&gt;</a>";
  return out;
}

std::string Lower(std::string text) {
  for (char &c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string PageName(const HelpDocument &document, const std::string &topic) {
  return topic == document.ContentsTopic ? "index.html" : topic + ".html";
}

std::map<std::string, std::string> BuildHtmlPages(const HelpDocument &document, const std::string &pictureFolder) {
  std::map<std::string, std::string> pages;
  for (size_t t = 0; t < document.Topics.size(); ++t) {
    const Topic &topic = document.Topics[t];
    std::string body = "<h1>" + Escaped(topic.Title) + "</h1>\n";
    bool inList = false;
    for (const Paragraph &paragraph : topic.Paragraphs) {
      const bool bullet = paragraph.Type == Paragraph::Kind::Bullet;
      // Bullets in a row share one list: it opens at the first and closes at the next paragraph of
      // another kind.
      if (bullet && !inList) body += "<ul>\n";
      if (!bullet && inList) body += "</ul>\n";
      inList = bullet;
      if (bullet)
        body += "<li>" + Runs(document, paragraph) + "</li>\n";
      else if (paragraph.Type == Paragraph::Kind::Picture)
        body += "<p class=\"picture\"><img src=\"" + pictureFolder + "/" + paragraph.Picture + ".png\" alt=\"" +
                Escaped(topic.Title) + "\"></p>\n";
      else
        body += "<p>" + Runs(document, paragraph) + "</p>\n";
    }
    // Closes the list of a topic that ends on a bullet.
    if (inList) body += "</ul>\n";
    pages[PageName(document, topic.Name)] = Page(document, topic.Title, Navigation(document, t), body);
  }
  // The keyword index: each keyword with the topics it leads to.
  std::map<std::string, std::pair<std::string, std::vector<size_t>>> keywords;
  for (size_t t = 0; t < document.Topics.size(); ++t)
    for (const std::string &keyword : document.Topics[t].Keywords) {
      // Grouped without regard to case and shown in the first spelling met; a topic is entered
      // once per keyword.
      auto &entry = keywords[Lower(keyword)];
      if (entry.first.empty()) entry.first = keyword;
      if (std::find(entry.second.begin(), entry.second.end(), t) == entry.second.end()) entry.second.push_back(t);
    }
  std::string body = "<h1>Index</h1>\n<ul>\n";
  for (const auto &[key, entry] : keywords) {
    // A colon precedes the first topic and commas the others, which works because no topic number
    // occurs twice in an entry.
    body += "<li>" + Escaped(entry.first);
    for (size_t t : entry.second)
      body += (t == entry.second.front() ? ": " : ", ") + std::string("<a href=\"") +
              PageName(document, document.Topics[t].Name) + "\">" + Escaped(document.Topics[t].Title) + "</a>";
    body += "</li>\n";
  }
  body += "</ul>\n";
  pages["keywords.html"] = Page(document, "Index", Navigation(document, std::string::npos), body);
  // The name must match the style sheet link in Page.
  pages["help.css"] = kStyle;
  return pages;
}

}  // namespace tarn::helpc
