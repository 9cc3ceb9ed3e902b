// Whether the XML of a workbook part is one whole, well-formed document,
// checked as its bytes arrive: elements nested and closed in order, tags,
// attributes, references, comments, processing instructions and CDATA
// sections complete. A document type declaration is refused: the parts of
// a workbook carry none.
#ifndef TARN_PROGRAM_ENGINE_XML_CHECK_H
#define TARN_PROGRAM_ENGINE_XML_CHECK_H

#include <cstddef>
#include <string>
#include <vector>

namespace tarn::program {

class XmlChecker {
 public:
  // The next bytes of the document; false once what was given cannot be
  // the start of a well-formed document.
  bool Feed(const char *bytes, size_t n);
  // True when the bytes given so far are a whole document: its root
  // element closed, nothing left open after it.
  bool Complete() const;

 private:
  enum class State {
    Content,       // character data, or before and after the root element
    Reference,     // after '&'
    Markup,        // after '<'
    StartName,     // the name of a start tag
    InTag,         // between the attributes of a start tag
    AttrName,      // an attribute's name
    AfterAttr,     // between the name and '='
    BeforeValue,   // after '=', before the quote
    Value,         // inside the quotes
    AfterValue,    // after the closing quote
    EmptyEnd,      // after the '/' of an empty-element tag
    EndName,       // the name of an end tag
    AfterEndName,  // blanks after it, before '>'
    Bang,          // after "<!"
    Comment,       // inside "<!--"
    Cdata,         // inside "<![CDATA["
    Instruction,   // inside "<?"
  };
  bool Step(char c);
  // A whole start, empty-element or end tag of the plain form at `bytes`
  // (names, attributes in double quotes without references, single
  // blanks), taken at once inside the root: the bytes it took, or 0 when
  // it is of another form or not all there, for Step to take byte by byte.
  size_t PlainTag(const char *bytes, size_t n);
  bool Fail();
  bool CloseElement();
  // True for the predefined entities and character references.
  bool KnownReference() const;

  State state_ = State::Content;
  std::vector<std::string> open_;  // the elements open, outermost first
  std::string name_;               // the name or keyword being read
  char quote_ = 0;                 // the quote of the attribute value
  int run_ = 0;                    // the closing characters seen of a comment, section or instruction
  std::string reference_;          // the reference being read, after its '&'
  State referenceFrom_ = State::Content;
  bool rootSeen_ = false;
  bool failed_ = false;
  size_t fed_ = 0;
};

}  // namespace tarn::program

#endif
