// Printed downloads of TARNXFR.EXE under Wine: SALES/CUSTOMER of the
// demonstration database from the host server DLDEMO, printed in batch
// mode on the printer WIN.INI names, which demo-fixture.sh set up (CUPS
// with cups-pdf, reached through Wine's PostScript driver). The PDF is read
// back with pdftotext: each page's lines, placed in their character columns
// by the positions of their words, are compared with expected/.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>

#include "resource_ids.h"
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

// One printed page: its lines as text in character columns, and the line
// number of each counted from the page's first printed line.
struct Page {
  std::vector<std::string> Lines;
  std::vector<int> Numbers;
};

std::string UnixPath(std::string path) {
  if (path.size() > 1 && path[1] == ':') path = path.substr(2);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Unescaped(std::string text) {
  const std::pair<const char *, const char *> entities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&#39;", "'"}, {"\xC2\xAD", "-"},
                                                            {"&amp;", "&"}};
  for (const auto &e : entities)
    for (size_t at; (at = text.find(e.first)) != std::string::npos;) text.replace(at, std::strlen(e.first), e.second);
  return text;
}

// Characters (not bytes) of UTF-8 text.
size_t Characters(const std::string &text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The pages of pdftotext's word boxes (-bbox): words on one line share
// their top; a word's column is its distance from the page's left edge in
// character widths (the PDF printer's printable area is the whole page).
std::vector<Page> PagesOf(const std::string &boxes) {
  struct Word {
    double Left, Top;
    std::string Text;
  };
  std::vector<std::vector<Word>> pages;
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  double characterWidth = 0;
  size_t widest = 0;
  for (size_t at = 0; (at = boxes.find("<page", at)) != std::string::npos; ++at) {
    const size_t end = boxes.find("</page>", at);
    const std::string page = boxes.substr(at, end - at);
    pages.emplace_back();
    for (std::sregex_iterator w(page.begin(), page.end(), word), none; w != none; ++w) {
      const Word box{std::stod((*w)[1]), std::stod((*w)[2]), Unescaped((*w)[4])};
      const size_t n = Characters(box.Text);
      if (n > widest) {
        widest = n;
        characterWidth = (std::stod((*w)[3]) - box.Left) / static_cast<double>(n);
      }
      pages.back().push_back(box);
    }
  }
  std::vector<Page> result;
  for (const auto &words : pages) {
    std::map<long, std::vector<Word>> lines;  // by top, in hundredths of a point
    for (const Word &w : words) lines[std::lround(w.Top * 100)].push_back(w);
    // The line height: the smallest distance between two lines.
    double lineHeight = 0, previous = -1;
    for (const auto &line : lines) {
      const double top = line.first / 100.0;
      if (previous >= 0 && (lineHeight == 0 || top - previous < lineHeight)) lineHeight = top - previous;
      previous = top;
    }
    Page page;
    const double firstTop = lines.empty() ? 0 : lines.begin()->first / 100.0;
    for (auto &line : lines) {
      std::sort(line.second.begin(), line.second.end(), [](const Word &a, const Word &b) { return a.Left < b.Left; });
      std::string text;
      size_t column = 0;
      for (const Word &w : line.second) {
        const size_t at = static_cast<size_t>(std::lround(w.Left / characterWidth));
        if (at > column) text.append(at - column, ' ');
        text += w.Text;
        column = std::max(at, column) + Characters(w.Text);
      }
      page.Lines.push_back(text);
      page.Numbers.push_back(
          lineHeight > 0 ? static_cast<int>(std::lround((line.first / 100.0 - firstTop) / lineHeight)) : 0);
    }
    result.push_back(page);
  }
  return result;
}

class Printing : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(UseFixtureHost("DLDEMO"));
    CreateDirectoryA("C:\\TARNPR", nullptr);
    pdfFolder_ = ReadAll(Directory(Directory(tests_)) + "\\fixtures\\pdf-printer\\folder");
    pdfFolder_ = pdfFolder_.substr(0, pdfFolder_.find_first_of("\r\n"));
    ASSERT_FALSE(pdfFolder_.empty()) << "no PDF printer";
  }

  // The documents cups-pdf made of this test's prints.
  std::vector<std::string> Documents() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const std::string pattern = "Z:" + pdfFolder_ + "/*Tarnview_Transfer*.pdf";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

  // Starts a Linux program; `start /unix` does not wait for it.
  void StartUnix(const std::string &commandLine) {
    std::string line = "cmd /c start /unix " + commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                               &process));
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  // The text of a file once it ends with `end`, at most 60 seconds; "" when it does not.
  static std::string WhenComplete(const std::string &path, const std::string &end) {
    for (int i = 0; i < 600; ++i) {
      const std::string text = ReadAll(path);
      if (text.find(end, text.size() > 64 ? text.size() - 64 : 0) != std::string::npos) return text;
      Sleep(100);
    }
    return "";
  }

  // Prints the request in batch mode and reads the document back.
  std::vector<Page> Print(const std::string &request) {
    for (const std::string &name : Documents()) DeleteFileA(("Z:" + pdfFolder_ + "/" + name).c_str());
    const std::string path = "C:\\TARNPR\\PRINT.TTO";
    WriteAll(path, request);
    const ProgramRun run = RunProgram(path, false);
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box " << box.Caption << ": " << box.Text;
    // cups-pdf takes a few seconds; the document is whole once it ends with %%EOF.
    std::string pdf;
    for (int i = 0; i < 600 && pdf.empty(); ++i) {
      const std::vector<std::string> documents = Documents();
      if (!documents.empty()) pdf = documents[0];
      if (pdf.empty()) Sleep(100);
    }
    if (pdf.empty() || WhenComplete("Z:" + pdfFolder_ + "/" + pdf, "%%EOF").empty()) {
      ADD_FAILURE() << "no document in " << pdfFolder_;
      return {};
    }
    const std::string boxes = UnixPath(tests_) + "/print-boxes.html";
    DeleteFileA(("Z:" + boxes).c_str());
    StartUnix("/usr/bin/pdftotext -bbox \"" + pdfFolder_ + "/" + pdf + "\" \"" + boxes + "\"");
    const std::vector<Page> pages = PagesOf(WhenComplete("Z:" + boxes, "</html>"));
    if (!HasFailure()) DeleteFileA(("Z:" + pdfFolder_ + "/" + pdf).c_str());
    return pages;
  }

  std::string pdfFolder_;
};

// A download request for the printer: line length, '1' truncate or '2'
// wrap, '1' headings on every page or '2' on the first, page length.
std::string PrintRequest(const char *where, const char *lineLength, char truncate, char headings,
                         const char *pageLength) {
  std::string text = "TRTOPC\r\nCustomers printed\r\nFROM        SALES/CUSTOMER\r\nSELECT      *\r\n";
  text += std::string("WHERE") + (*where ? "       " : "") + where + "\r\nORDER BY    CUSTNO\r\n2\r\n\r\n1311\r\n";
  text += std::string(lineLength) + truncate + headings + pageLength + "1\r\n\r\n12\r\n";
  return text + "JOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      DLDEMO\r\nOPTIONS     2:-.HMSISO\r\n\x1A";
}

// The pages as text: each line at its line number, pages separated by a form feed.
std::string Text(const std::vector<Page> &pages) {
  std::string text;
  for (const Page &page : pages) {
    int number = 0;
    for (size_t i = 0; i < page.Lines.size(); ++i) {
      for (; number < page.Numbers[i]; ++number) text += "\n";
      text += page.Lines[i] + "\n";
      ++number;
    }
    text += "\f\n";
  }
  return text;
}

std::string Expected(const std::string &name) {
  return ReadAll(std::string(TARN_DOWNLOAD_FIXTURES) + "/expected/" + name);
}

// The 60 customers on 80-character lines, 30 lines a page. A record of 99
// characters goes on in its columns on a second line, so does the heading;
// every page starts with the heading and a blank line, and a record wrapped
// over a page end goes on after the next page's heading.
TEST_F(Printing, CustomersWrappedWithHeadingsOnEveryPage) {
  const std::vector<Page> pages = Print(PrintRequest("", " 80", '2', '1', " 30"));
  ASSERT_EQ(5u, pages.size());
  for (const Page &page : pages) {
    ASSERT_GE(page.Lines.size(), 2u);
    EXPECT_EQ(" CUSTNO  NAME                            CITY                  COUNTRY        BA", page.Lines[0]);
    EXPECT_EQ("LANCE  SINCE", page.Lines[1]);
    for (const std::string &line : page.Lines) EXPECT_LE(Characters(line), 80u) << line;
  }
  EXPECT_EQ(Expected("print-wrapped.txt"), Text(pages));
}

// Cut at 80 characters, the heading on the first page only.
TEST_F(Printing, CustomersTruncatedWithHeadingsOnTheFirstPage) {
  const std::vector<Page> pages = Print(PrintRequest("", " 80", '1', '2', " 30"));
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ(27u, pages[0].Lines.size());  // the heading and 26 customers
  EXPECT_EQ(0u, pages[1].Lines[0].find("   1027")) << pages[1].Lines[0];
  EXPECT_EQ(8u, pages[2].Lines.size());
  EXPECT_EQ(Expected("print-truncated.txt"), Text(pages));
}

// No customer matches: the page has the heading alone.
TEST_F(Printing, NoRecordsPrintsTheHeading) {
  const std::vector<Page> pages = Print(PrintRequest("CUSTNO = 0", "132", '1', '1', " 66"));
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ((std::vector<std::string>{
                " CUSTNO  NAME                            CITY                  COUNTRY        BALANCE  SINCE"}),
            pages[0].Lines);
}

}  // namespace
