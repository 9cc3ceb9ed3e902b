// The well-formedness check of workbook XML.
#include "xml_check.h"

#include <cstring>

#include "hex_digits.h"

namespace tarn::program {

namespace {

// Bounds that no workbook part comes near: nesting, names, references.
constexpr size_t kMaxDepth = 256;
constexpr size_t kMaxName = 1024;
constexpr size_t kMaxReference = 32;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names by the ASCII letters, digits and marks; every byte of a UTF-8
// sequence counts as a letter.
bool NameStart(char c) {
  // `char` may be signed, which would make the bytes of a UTF-8 sequence negative; the cast lets
  // them meet the 0x80 test.
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

// Cuts may fall anywhere between calls: all progress is in the members, so a tag split over two
// buffers resumes where it stopped. The strides pass over bytes that would not change the state,
// and Step takes the byte that ends each one. `fed_` leaves those strides out; it matters only for
// the first three bytes of the document, where no stride has run yet.
bool XmlChecker::Feed(const char *bytes, size_t n) {
  for (size_t i = 0; i < n && !failed_; ++i) {
    // Character data inside the root and attribute values, the bulk of a
    // sheet, in one stride.
    if (state_ == State::Content && !open_.empty()) {
      while (i < n && bytes[i] != '<' && bytes[i] != '&') ++i;
      if (i == n) break;
    } else if (state_ == State::Value) {
      while (i < n && bytes[i] != quote_ && bytes[i] != '<' && bytes[i] != '&') ++i;
      if (i == n) break;
    } else if (state_ == State::StartName || (state_ == State::EndName && !name_.empty())) {
      // The rest of a tag's name, and an attribute's name, likewise.
      size_t end = i;
      while (end < n && NameChar(bytes[end])) ++end;
      // The limit is tested before appending, against what earlier calls already put in `name_`.
      // An end tag whose name is still empty does not come here, because Step must first test its
      // opening character with NameStart.
      if (name_.size() + (end - i) > kMaxName) return Fail();
      name_.append(bytes + i, end - i);
      i = end;
      if (i == n) break;
    } else if (state_ == State::AttrName) {
      while (i < n && NameChar(bytes[i])) ++i;
      if (i == n) break;
    }
    // PlainTag does no check for a second root, so it is tried only while an element is open. The
    // root's own start tag goes through Step.
    if (state_ == State::Content && bytes[i] == '<' && !open_.empty()) {
      const size_t taken = PlainTag(bytes + i, n - i);
      if (taken > 0) {
        fed_ += taken;
        // One less than was taken, because the loop's own increment adds the last byte.
        i += taken - 1;
        continue;
      }
    }
    Step(bytes[i]);
    ++fed_;
  }
  return !failed_;
}

// Changes nothing unless the whole tag is there, so after a 0 Step can start again at the '<'. `<c
// r="A1">` gives 10 and opens "c", `</c>` gives 4 and closes it, while `<c r="A` at the end of a
// buffer gives 0 and is carried over by Step's states.
size_t XmlChecker::PlainTag(const char *bytes, size_t n) {
  size_t k = 1;
  const bool end = k < n && bytes[k] == '/';
  if (end) ++k;
  const size_t name = k;
  if (k >= n || !NameStart(bytes[k])) return 0;
  while (k < n && NameChar(bytes[k])) ++k;
  const size_t length = k - name;
  if (length > kMaxName) return 0;
  if (end) {
    // A name that differs from the innermost open element is not refused here; the 0 sends it to
    // Step, where CloseElement fails it. The caller has made sure that `open_` is not empty.
    if (k >= n || bytes[k] != '>' || open_.back().compare(0, std::string::npos, bytes + name, length) != 0) return 0;
    open_.pop_back();
    return k + 1;
  }
  while (k < n && bytes[k] == ' ') {
    ++k;
    if (k >= n || !NameStart(bytes[k])) return 0;
    while (k < n && NameChar(bytes[k])) ++k;
    if (k + 1 >= n || bytes[k] != '=' || bytes[k + 1] != '"') return 0;
    k += 2;
    while (k < n && bytes[k] != '"' && bytes[k] != '<' && bytes[k] != '&') ++k;
    if (k >= n || bytes[k] != '"') return 0;
    ++k;
  }
  if (k < n && bytes[k] == '>') {
    // At the depth limit the tag is likewise left to Step, which fails at its '>'.
    if (open_.size() >= kMaxDepth) return 0;
    open_.emplace_back(bytes + name, length);
    return k + 1;
  }
  if (k + 1 < n && bytes[k] == '/' && bytes[k + 1] == '>') return k + 2;
  return 0;
}

// The state must be Content again, so a document that stops inside a comment or instruction behind
// its root is not whole.
bool XmlChecker::Complete() const { return !failed_ && rootSeen_ && open_.empty() && state_ == State::Content; }

// A failure is final: Feed takes no further bytes once `failed_` is set. Returning false lets
// callers write `return Fail()`.
bool XmlChecker::Fail() {
  failed_ = true;
  return false;
}

// Only the innermost element may be closed: in `<a><b></a>` the name "a" meets "b" and fails. An
// end tag with nothing open fails as well.
bool XmlChecker::CloseElement() {
  if (open_.empty() || open_.back() != name_) return Fail();
  open_.pop_back();
  state_ = State::Content;
  return true;
}

bool XmlChecker::KnownReference() const {
  for (const char *entity : {"amp", "lt", "gt", "quot", "apos"})
    if (reference_ == entity) return true;
  // More than two characters are needed, so "#x" without digits is not taken as hexadecimal; its
  // 'x' then fails the decimal test. "#x41" is checked from index 2, "#65" from index 1.
  const bool hex = reference_.size() > 2 && reference_[1] == 'x';
  if (reference_.size() < 2 || reference_[0] != '#') return false;
  for (size_t k = hex ? 2 : 1; k < reference_.size(); ++k) {
    const char c = reference_[k];
    if (hex ? HexDigitValue(c, HexLetters::AnyCase) < 0 : c < '0' || c > '9') return false;
  }
  return true;
}

bool XmlChecker::Step(char c) {
  switch (state_) {
    case State::Content:
      if (c == '<') {
        state_ = State::Markup;
      } else if (c == '&') {
        if (open_.empty()) return Fail();
        referenceFrom_ = State::Content;
        reference_.clear();
        state_ = State::Reference;
      } else if (open_.empty() && !Blank(c)) {
        // Outside the root only blanks, and a byte order mark first.
        const unsigned char u = static_cast<unsigned char>(c);
        // `fed_` is still the position of this byte, as Feed counts it after Step. The bound comes
        // before the index, which keeps the lookup within the three bytes of the mark.
        const bool mark = !rootSeen_ && fed_ < 3 && u == static_cast<unsigned char>("\xEF\xBB\xBF"[fed_]);
        if (!mark) return Fail();
      }
      return true;
    case State::Reference:
      if (c == ';') {
        if (!KnownReference()) return Fail();
        // References occur in text and in attribute values, so the state to go back to was noted
        // at the '&'.
        state_ = referenceFrom_;
      } else if (reference_.size() < kMaxReference && (NameChar(c) || (c == '#' && reference_.empty()))) {
        reference_ += c;
      } else {
        return Fail();
      }
      return true;
    case State::Markup:
      // `name_` serves tag names and the keyword after "<!", and `run_` serves comments, CDATA
      // sections and instructions, so both start afresh at each '<'.
      name_.clear();
      run_ = 0;
      if (c == '/') {
        state_ = State::EndName;
      } else if (c == '?') {
        state_ = State::Instruction;
      } else if (c == '!') {
        state_ = State::Bang;
      } else if (NameStart(c)) {
        if (open_.empty() && rootSeen_) return Fail();  // a second root
        name_ += c;
        state_ = State::StartName;
      } else {
        return Fail();
      }
      return true;
    case State::StartName:
    case State::InTag:
    case State::AfterValue:
      // Three states share these branches. Only StartName lengthens the name, and only InTag,
      // reached through a blank, may begin an attribute: `a="1"b="2"` fails at the 'b'.
      if (state_ == State::StartName && NameChar(c)) {
        if (name_.size() >= kMaxName) return Fail();
        name_ += c;
      } else if (Blank(c)) {
        state_ = State::InTag;
      } else if (c == '>') {
        if (open_.size() >= kMaxDepth) return Fail();
        open_.push_back(name_);
        rootSeen_ = true;
        state_ = State::Content;
      } else if (c == '/') {
        state_ = State::EmptyEnd;
      } else if (state_ == State::InTag && NameStart(c)) {
        // The attribute's name is not stored: `name_` must keep the element's name until '>'
        // pushes it onto `open_`.
        state_ = State::AttrName;
      } else {
        return Fail();
      }
      return true;
    case State::AttrName:
    case State::AfterAttr:
      if (c == '=') {
        state_ = State::BeforeValue;
      } else if (Blank(c)) {
        state_ = State::AfterAttr;
      } else if (state_ != State::AttrName || !NameChar(c)) {
        return Fail();
      }
      return true;
    case State::BeforeValue:
      if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::Value;
      } else if (!Blank(c)) {
        return Fail();
      }
      return true;
    case State::Value:
      if (c == quote_) {
        state_ = State::AfterValue;
      } else if (c == '&') {
        referenceFrom_ = State::Value;
        reference_.clear();
        state_ = State::Reference;
      } else if (c == '<') {
        return Fail();
      }
      return true;
    case State::EmptyEnd:
      if (c != '>') return Fail();
      // An empty element is never pushed, so the root has to be noted here too; `<a/>` alone is a
      // whole document.
      rootSeen_ = true;
      state_ = State::Content;
      return true;
    case State::EndName:
      if (NameChar(c) && (!name_.empty() || NameStart(c))) {
        if (name_.size() >= kMaxName) return Fail();
        name_ += c;
        return true;
      }
      // Refuses `</>` and a blank before the name, as in `</ a>`.
      if (name_.empty()) return Fail();
      if (c == '>') return CloseElement();
      if (!Blank(c)) return Fail();
      state_ = State::AfterEndName;
      return true;
    case State::AfterEndName:
      if (c == '>') return CloseElement();
      return Blank(c) ? true : Fail();
    case State::Bang: {
      static const char kComment[] = "--", kCdata[] = "[CDATA[";
      // The keyword grows byte by byte and must stay a prefix of "--" or "[CDATA[": "[C" goes on,
      // "-x" fails at its second byte.
      name_ += c;
      if (name_ == kComment) {
        state_ = State::Comment;
      } else if (name_ == kCdata) {
        if (open_.empty()) return Fail();
        state_ = State::Cdata;
      } else if (std::strncmp(kComment, name_.c_str(), name_.size()) != 0 &&
                 std::strncmp(kCdata, name_.c_str(), name_.size()) != 0) {
        return Fail();  // a document type declaration, or no markup at all
      }
      return true;
    }
    case State::Comment:
    case State::Cdata: {
      // `run_` stops at 2, so "--->" and "]]]>" still close. It is 0 on entry, so the dashes that
      // open a comment do not count towards its end.
      const char mark = state_ == State::Comment ? '-' : ']';
      if (c == '>' && run_ >= 2)
        state_ = State::Content;
      else
        run_ = c == mark ? (run_ < 2 ? run_ + 1 : 2) : 0;
      return true;
    }
    case State::Instruction:
      if (c == '>' && run_ == 1)
        state_ = State::Content;
      else
        run_ = c == '?' ? 1 : 0;
      return true;
  }
  return Fail();
}

}  // namespace tarn::program
