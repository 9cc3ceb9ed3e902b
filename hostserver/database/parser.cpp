/*
 * Turns statement text into statement structures by recursive descent over the lexer's tokens.
 * Each parse function creates its own Parser, whose constructor tokenizes the whole text, and then
 * drives it clause by clause; the token position only moves forward. Expression nodes are built
 * from the operands up: make counts them, joined measures their depth, and Nesting guards bound
 * the recursion. A parse function returns a complete statement or throws HostError.
 */
#include "parser.h"

#include <algorithm>
#include <cctype>

#include "host_error.h"
#include "host_types.h"
#include "lexer.h"

namespace tarn::host::db {
namespace {

// How deeply a statement may nest (parentheses, signs, NOT, function
// arguments), how deep its expression trees may grow (a sum of many terms is
// a deep tree too) and how many nodes it may build. They keep the parser,
// the translator and the database within their stacks; deeper statements are
// refused like any other error.
constexpr int kMaxNesting = 32;
constexpr int kMaxTreeDepth = 128;
constexpr int kMaxNodes = 8192;

// Holds the token cursor and the grammar rules the statement kinds share. It keeps only a
// reference to the text, which messages quote from, so the string passed in has to outlive the
// parser.
class Parser {
 public:
  explicit Parser(const std::string &text) : text_(text), tokens_(tokenize(text)) {}

  // One level of nesting for the lifetime of the guard.
  class Nesting {
   public:
    // Guards the two rules that call themselves directly, negation and unary. Parentheses and
    // function arguments are reached through unary, so ((A)) takes three levels: one for each
    // parenthesis and one for A.
    explicit Nesting(Parser &p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting)
        p_.too_complex(p_.peek().offset, "it is nested more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    ~Nesting() { --p_.nesting_; }
    // A copy would count the same level down a second time.
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

   private:
    Parser &p_;
  };

  [[noreturn]] void too_complex(int offset, const std::string &why) const {
    throw HostError("IWS9840 Statement too complex at position " + std::to_string(offset + 1) + ": " + why + ".",
                    offset);
  }

  const Token &peek(size_t ahead = 0) const {
    // Looking past the last token yields kEnd again, so rules can look ahead without checking how
    // many tokens are left.
    const size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token &next() {
    // The reference stays valid after later calls, because tokens_ does not change once the
    // constructor is done; several rules keep one across next(). At kEnd the position stays put.
    const Token &t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool at_end() const { return peek().kind == Token::kEnd; }
  bool is_word(const char *w, size_t ahead = 0) const {
    return peek(ahead).kind == Token::kName && peek(ahead).text == w;
  }
  bool is_symbol(const char *s, size_t ahead = 0) const {
    return peek(ahead).kind == Token::kSymbol && peek(ahead).text == s;
  }
  bool accept_word(const char *w) {
    if (!is_word(w)) return false;
    next();
    return true;
  }
  bool accept_symbol(const char *s) {
    if (!is_symbol(s)) return false;
    next();
    return true;
  }
  [[noreturn]] void fail(const std::string &what) const { fail_at(peek(), what); }
  [[noreturn]] void fail_at(const Token &t, const std::string &what) const {
    // Names and hex constants are quoted from the source by their offsets, since the token text is
    // already folded to upper case or decoded.
    const std::string found = t.kind == Token::kEnd      ? "the end of the statement"
                              : t.kind == Token::kString ? "a string constant"
                                                         : "'" + text_.substr(t.offset, t.end - t.offset) + "'";
    throw HostError("IWS9801 Syntax error at position " + std::to_string(t.offset + 1) + ": " + what + " expected, " +
                        found + " found.",
                    t.offset);
  }
  void expect_word(const char *w) {
    if (!accept_word(w)) fail(w);
  }
  void expect_symbol(const char *s) {
    if (!accept_symbol(s)) fail(std::string("'") + s + "'");
  }
  // "*WORD" written without a blank between the star and the word.
  bool is_special(const char *w) const {
    return is_symbol("*") && peek(1).kind == Token::kName && peek(1).offset == peek().end && peek(1).text == w;
  }
  // Returns the word with its star, or an empty string with nothing consumed when no such word
  // comes next.
  std::string special_name() {
    if (is_symbol("*") && peek(1).kind == Token::kName && peek(1).offset == peek().end) {
      next();
      return "*" + next().text;
    }
    return "";
  }
  std::string name(const char *what) {
    if (peek().kind != Token::kName) fail(what);
    return next().text;
  }
  void expect_end() {
    if (!at_end()) fail("end of statement");
  }

  // LIB/FILE(MEMBER), each part optional but the file.
  FileRef file_ref() {
    FileRef r;
    r.offset = peek().offset;
    std::string first = special_name();
    if (first.empty()) first = name("file name");
    if (accept_symbol("/")) {
      r.library = first;
      r.file = name("file name");
    } else {
      // A special name can stand for a library or a member but not for the file: *LIBL/CUST is
      // accepted, *LIBL alone is refused. The name has been consumed by now, so the error points
      // one token back.
      if (first[0] == '*') fail_at(tokens_[pos_ - 1], "file name");
      r.file = first;
    }
    if (accept_symbol("(")) {
      r.member = special_name();
      if (r.member.empty()) r.member = name("member name");
      expect_symbol(")");
    }
    return r;
  }

  std::vector<FileRef> file_list() {
    std::vector<FileRef> out{file_ref()};
    while (accept_symbol(",")) out.push_back(file_ref());
    return out;
  }

  // All nodes are created here, so nodes_ counts those of the whole statement.
  ExprPtr make(Expr::Kind k, int offset) {
    if (++nodes_ > kMaxNodes) too_complex(offset, "it has more than " + std::to_string(kMaxNodes) + " terms");
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->offset = offset;
    return e;
  }
  // A node whose operands are complete: its depth is checked.
  ExprPtr joined(ExprPtr e) {
    // A node lies one level above its deepest operand. In A + B + C the second plus is the parent
    // of the first, so a long chain grows deep although its loop does not recurse and Nesting does
    // not notice it.
    for (const ExprPtr &a : e->args) e->depth = std::max(e->depth, a->depth + 1);
    if (e->depth > kMaxTreeDepth)
      too_complex(e->offset, "its expressions are more than " + std::to_string(kMaxTreeDepth) + " operations deep");
    return e;
  }

  // Conditions: OR < AND < NOT < predicates.
  // The continuations take what has been parsed already (a first operand
  // read before it was known to start a condition), so nothing is parsed
  // twice.
  ExprPtr condition(ExprPtr first = nullptr) {
    // Groups to the left: A OR B OR C becomes (A OR B) OR C. AND is used up inside conjunction and
    // therefore binds tighter.
    ExprPtr left = conjunction(std::move(first));
    while (is_word("OR")) {
      const int at = next().offset;
      ExprPtr e = make(Expr::kOr, at);
      e->args.push_back(std::move(left));
      e->args.push_back(conjunction());
      left = joined(std::move(e));
    }
    return left;
  }
  ExprPtr conjunction(ExprPtr first = nullptr) {
    // An operand handed in cannot have a NOT in front of it, since condition_or_expression looks
    // for NOT before it reads an expression. That is why negation is skipped for it.
    ExprPtr left = first ? predicate(std::move(first)) : negation();
    while (is_word("AND")) {
      const int at = next().offset;
      ExprPtr e = make(Expr::kAnd, at);
      e->args.push_back(std::move(left));
      e->args.push_back(negation());
      left = joined(std::move(e));
    }
    return left;
  }
  ExprPtr negation() {
    Nesting level(*this);
    // NOT covers the whole predicate after it: NOT A = 1 means NOT (A = 1), because the inner call
    // reads the comparison too.
    if (is_word("NOT")) {
      const int at = next().offset;
      ExprPtr e = make(Expr::kNot, at);
      e->args.push_back(negation());
      return joined(std::move(e));
    }
    return predicate(expression());
  }
  // A predicate whose first operand has been read.
  ExprPtr predicate(ExprPtr left) {
    // Relies on the order of Expr::Kind: kinds from kCompare on count as conditions, so a new kind
    // of value has to be placed before it.
    if (left->kind >= Expr::kCompare) return left;  // a parenthesised condition came back whole
    const Token &t = peek();
    if (t.kind == Token::kSymbol &&
        (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" || t.text == ">=")) {
      next();
      ExprPtr e = make(Expr::kCompare, t.offset);
      e->op = t.text;
      e->args.push_back(std::move(left));
      e->args.push_back(expression());
      return joined(std::move(e));
    }
    bool negated = false;
    // Taken before NOT is consumed, so a negated predicate carries the position of its NOT.
    const int at = t.offset;
    // NOT is consumed only when one of these words follows; otherwise it stays in place and the
    // call ends in the error at the bottom.
    if (is_word("NOT") && (is_word("LIKE", 1) || is_word("BETWEEN", 1) || is_word("IN", 1))) {
      next();
      negated = true;
    }
    if (accept_word("LIKE")) {
      ExprPtr e = make(Expr::kLike, at);
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(expression());
      return joined(std::move(e));
    }
    if (accept_word("BETWEEN")) {
      ExprPtr e = make(Expr::kBetween, at);
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(expression());
      // This AND belongs to BETWEEN and is used up here, as expression() stops in front of it. In
      // A BETWEEN 1 AND 5 AND B = 2 only the second AND reaches conjunction.
      expect_word("AND");
      e->args.push_back(expression());
      return joined(std::move(e));
    }
    if (accept_word("IN")) {
      ExprPtr e = make(Expr::kIn, at);
      e->negated = negated;
      // The tested value is args[0] and the list starts at args[1]. An empty list is refused,
      // because one expression is required.
      e->args.push_back(std::move(left));
      expect_symbol("(");
      e->args.push_back(expression());
      while (accept_symbol(",")) e->args.push_back(expression());
      expect_symbol(")");
      return joined(std::move(e));
    }
    if (is_word("IS") || is_word("ISNOT")) {
      ExprPtr e = make(Expr::kIsNull, at);
      // IS NULL gives false, IS NOT NULL and ISNOT NULL give true, and a NOT after ISNOT turns it
      // back to false.
      e->negated = next().text == "ISNOT";
      if (accept_word("NOT")) e->negated = !e->negated;
      expect_word("NULL");
      e->args.push_back(std::move(left));
      return joined(std::move(e));
    }
    fail("comparison operator");
  }

  // Expressions: + - < * / < unary < primary.
  ExprPtr expression() {
    // The loop groups operators of equal rank to the left: 9 - 3 - 2 becomes (9 - 3) - 2, which is
    // 4, and not 9 - (3 - 2).
    ExprPtr left = term();
    while (is_symbol("+") || is_symbol("-")) {
      const Token &t = next();
      ExprPtr e = make(Expr::kArith, t.offset);
      e->op = t.text;
      e->args.push_back(std::move(left));
      e->args.push_back(term());
      left = joined(std::move(e));
    }
    return left;
  }
  ExprPtr term() {
    ExprPtr left = unary();
    // *INNER written together ends the term and is left for the caller. With a blank, A * INNER
    // multiplies by a column called INNER.
    while ((is_symbol("*") &&
            !(peek(1).kind == Token::kName && peek(1).offset == peek().end && peek(1).text == "INNER")) ||
           is_symbol("/")) {
      const Token &t = next();
      ExprPtr e = make(Expr::kArith, t.offset);
      e->op = t.text;
      e->args.push_back(std::move(left));
      e->args.push_back(unary());
      left = joined(std::move(e));
    }
    return left;
  }
  ExprPtr unary() {
    Nesting level(*this);
    if (is_symbol("-") || is_symbol("+")) {
      const Token &t = next();
      ExprPtr operand = unary();
      // A plus sign leaves no node, though it has taken a nesting level. Signs bind tighter than
      // the star, so -A * B is (-A) * B.
      if (t.text == "+") return operand;
      ExprPtr e = make(Expr::kNegate, t.offset);
      e->args.push_back(std::move(operand));
      return joined(std::move(e));
    }
    return primary();
  }

  // Arguments of a function: separated by commas or, as the criteria
  // builder writes SUBSTR(NAME 2 5), by blanks.
  void arguments(Expr *f) {
    if (accept_symbol(")")) return;
    // The caller has consumed the opening parenthesis. A blank separates only where the next token
    // cannot continue the expression: SUBSTR(NAME 2 5) has three arguments, but F(A -1) has one, a
    // subtraction.
    for (;;) {
      f->args.push_back(expression());
      if (accept_symbol(")")) return;
      accept_symbol(",");
      // Without this test a missing parenthesis would be reported as a missing operand by the next
      // expression().
      if (at_end()) fail("')'");
    }
  }

  ExprPtr primary() {
    const Token &t = peek();
    switch (t.kind) {
      case Token::kNumber: {
        next();
        ExprPtr e = make(Expr::kNumber, t.offset);
        e->text = t.text;
        return e;
      }
      case Token::kString:
      case Token::kHex: {
        next();
        ExprPtr e = make(t.kind == Token::kString ? Expr::kString : Expr::kHex, t.offset);
        e->text = t.text;
        return e;
      }
      case Token::kName:
        break;
      case Token::kSymbol:
        if (t.text == "(") {
          next();
          // The inner node is returned as it is, so parentheses survive only in the shape of the
          // tree.
          ExprPtr inner = condition_or_expression();
          expect_symbol(")");
          return inner;
        }
        [[fallthrough]];
      default:
        fail("field name, constant or function");
    }
    next();
    // A name is a qualified column before a point, a function before a parenthesis and a plain
    // column otherwise. Function names are not checked here, so F(A) parses whatever F is.
    if (accept_symbol(".")) {
      ExprPtr e = make(Expr::kColumn, t.offset);
      e->qualifier = t.text;
      e->name = name("field name");
      return e;
    }
    if (!is_symbol("(")) {
      ExprPtr e = make(Expr::kColumn, t.offset);
      e->name = t.text;
      return e;
    }
    next();
    ExprPtr f = make(Expr::kFunction, t.offset);
    f->name = t.text;
    // COUNT(*) needs a branch of its own, as a star cannot start an expression.
    if (t.text == "COUNT" && is_symbol("*")) {
      next();
      f->args.push_back(make(Expr::kStar, t.offset));
      expect_symbol(")");
    } else if (t.text == "CURRENT") {
      f->word = name("DATE, TIME, TIMESTAMP or TIMEZONE");
      expect_symbol(")");
    } else if (t.text == "CHAR") {
      // The word may follow a blank or a comma: CHAR(D ISO) and CHAR(D, ISO) both leave D in args
      // and ISO in word. Read as an ordinary argument, ISO would become a column.
      f->args.push_back(expression());
      if (peek().kind == Token::kName) f->word = next().text;
      accept_symbol(",");
      if (f->word.empty() && peek().kind == Token::kName) f->word = next().text;
      expect_symbol(")");
    } else {
      arguments(f.get());
    }
    return joined(std::move(f));
  }

  // Inside parentheses: a condition when a predicate or a joiner shows up
  // after the first expression, which is then its first operand.
  ExprPtr condition_or_expression() {
    // NOT can only open a condition. Otherwise the token after the first expression decides: (A +
    // 1) is closed at once and stays a value, while in (A + 1 > B) the sum becomes the left side
    // of the comparison. In ((A = 1) OR B = 2) the first operand is a condition already, and
    // predicate passes it through.
    if (is_word("NOT")) return condition();
    ExprPtr e = expression();
    if (is_symbol(")")) return e;
    return condition(std::move(e));
  }

  size_t pos_ = 0;
  int nesting_ = 0;
  int nodes_ = 0;
  const std::string &text_;
  std::vector<Token> tokens_;
};

// The word must be given in upper case. Only the beginning is compared, so SELECTED passes as
// SELECT here and is refused later by expect_word, which compares the whole token.
bool keyword_at(const std::string &s, size_t at, const char *word) {
  size_t i = 0;
  for (; word[i]; ++i)
    if (at + i >= s.size() || std::toupper(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  return true;
}

// Strips blanks only; tabs and line ends stay.
std::string trimmed(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

StatementKind statement_kind(const std::string &s) {
  // Looks at the raw text without tokenizing it, so text the lexer would refuse still gets a kind.
  // Empty or blank text gives kUnknown.
  const size_t at = s.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return StatementKind::kUnknown;
  if (keyword_at(s, at, "SELECT")) return StatementKind::kSelect;
  if (keyword_at(s, at, "EXTRACT")) return StatementKind::kExtract;
  if (keyword_at(s, at, "REPLACE")) return StatementKind::kReplace;
  if (keyword_at(s, at, "OPTIONS")) return StatementKind::kOptions;
  return StatementKind::kUnknown;
}

SelectStatement parse_select(const std::string &text) {
  Parser p(text);
  SelectStatement s;
  p.expect_word("SELECT");
  // The star is the select list only when FROM comes next; in other places the list has to start
  // with an expression.
  if (p.is_symbol("*") && (p.is_word("FROM", 1))) {
    p.next();
    s.star = true;
  } else {
    s.items.push_back(p.expression());
    while (p.accept_symbol(",")) s.items.push_back(p.expression());
  }
  p.expect_word("FROM");
  s.from = p.file_list();
  if (p.is_special("INNER")) {
    p.special_name();
    s.inner = true;
  }
  // The clauses are tried once each in this fixed order. One that is repeated or out of place is
  // left over and stopped by expect_end.
  if (p.accept_word("WHERE")) s.where = p.condition();
  if (p.accept_word("GROUP")) {
    p.expect_word("BY");
    s.group_by.push_back(p.expression());
    while (p.accept_symbol(",")) s.group_by.push_back(p.expression());
  }
  if (p.accept_word("HAVING")) s.having = p.condition();
  if (p.accept_word("ORDER")) {
    p.expect_word("BY");
    do {
      OrderItem item;
      item.expr = p.expression();
      // The words may come in any order, and the later of ASC and DESC wins: ORDER BY A ABS DESC
      // sets both absolute and descending.
      for (;;) {
        if (p.accept_word("ASC"))
          item.descending = false;
        else if (p.accept_word("DESC"))
          item.descending = true;
        else if (p.accept_word("ABS"))
          item.absolute = true;
        else
          break;
      }
      s.order_by.push_back(std::move(item));
    } while (p.accept_symbol(","));
  }
  p.expect_end();
  return s;
}

ExtractStatement parse_extract(const std::string &text) {
  Parser p(text);
  ExtractStatement s;
  p.expect_word("EXTRACT");
  if (p.accept_word("COLUMNS")) {
    s.columns = true;
    s.files = p.file_list();
    p.expect_end();
    return s;
  }
  if (!p.is_word("TABLES")) p.fail("TABLES or COLUMNS");
  const Token &tables = p.next();
  // The name is cut from the raw text and not built from tokens, which keeps its case and inner
  // blanks. The constructor has still tokenized it, so a character outside the language has thrown
  // by now.
  size_t rest = tables.end;
  // The parenthesis must touch TABLES; after a blank it counts as part of the name. In EXTRACT
  // TABLES(PHY) MYLIB, rest becomes 19 and name_offset 20.
  if (p.is_symbol("(") && p.peek().offset == tables.end) {
    p.next();
    p.expect_word("PHY");
    if (!p.is_symbol(")")) p.fail("')'");
    rest = p.next().end;
    s.physical = true;
  }
  s.name = trimmed(text.substr(rest));
  s.name_offset = static_cast<int>(
      text.find_first_not_of(' ', rest) == std::string::npos ? rest : text.find_first_not_of(' ', rest));
  return s;
}

ReplaceStatement parse_replace(const std::string &text) {
  Parser p(text);
  ReplaceStatement s;
  p.expect_word("REPLACE");
  if (p.accept_symbol("*")) {
    s.star = true;
  } else {
    do {
      // fields and field_offsets run in parallel, and the offset has to be read before name()
      // moves on.
      s.field_offsets.push_back(p.peek().offset);
      s.fields.push_back(p.name("field name or *"));
    } while (p.accept_symbol(","));
  }
  p.expect_word("INTO");
  s.into = p.file_ref();
  auto yes_no = [&]() {
    p.expect_symbol("(");
    bool yes = false;
    if (p.accept_word("YES"))
      yes = true;
    else if (!p.accept_word("NO"))
      p.fail("YES or NO");
    p.expect_symbol(")");
    return yes;
  };
  auto text_value = [&]() {
    p.expect_symbol("(");
    if (p.peek().kind != Token::kString) p.fail("string constant");
    std::string v = p.next().text;
    p.expect_symbol(")");
    return v;
  };
  bool seen_crtfile = false, seen_crtmbr = false;
  // The options need no commas and may come in any order; a repeated CRTFILE, RCDLEN or FILETEXT
  // replaces the earlier value.
  while (!p.at_end()) {
    const Token &t = p.peek();
    if (p.accept_word("CRTFILE")) {
      s.create_file = yes_no();
      seen_crtfile = true;
    } else if (p.accept_word("CRTMBR")) {
      s.create_member = yes_no();
      seen_crtmbr = true;
    } else if (p.accept_word("FILETYPE")) {
      p.expect_symbol("(");
      if (p.accept_word("SOURCE"))
        s.source = true;
      else if (!p.accept_word("DATA"))
        p.fail("SOURCE or DATA");
      p.expect_symbol(")");
    } else if (p.accept_word("RCDLEN")) {
      p.expect_symbol("(");
      const Token &n = p.peek();
      // At most five digits keep std::stoi in range, 99999 being the largest value. A sign is a
      // symbol token and is refused here as well.
      if (n.kind != Token::kNumber || n.text.find('.') != std::string::npos || n.text.size() > 5)
        p.fail("record length");
      s.record_length = std::stoi(p.next().text);
      p.expect_symbol(")");
    } else if (p.accept_word("REFFILE")) {
      p.expect_symbol("(");
      s.reference = p.file_ref();
      p.expect_symbol(")");
    } else if (p.accept_word("PUBAUT")) {
      p.expect_symbol("(");
      const std::string a = p.name("READ/WRITE, READ, ALL or NONE");
      // READ/WRITE arrives as three tokens, so the slash has to be looked for before plain READ is
      // accepted.
      if (a == "READ" && p.accept_symbol("/")) {
        if (!p.accept_word("WRITE")) p.fail("WRITE");
        s.pubaut = "*CHANGE";
      } else if (a == "READ") {
        s.pubaut = "*USE";
      } else if (a == "ALL") {
        s.pubaut = "*ALL";
      } else if (a == "NONE") {
        s.pubaut = "*EXCLUDE";
      } else {
        p.fail_at(t, "READ/WRITE, READ, ALL or NONE");
      }
      p.expect_symbol(")");
    } else if (p.accept_word("FILETEXT")) {
      s.file_text = text_value();
    } else if (p.accept_word("MBRTEXT")) {
      s.member_text = text_value();
    } else {
      p.fail("CRTFILE, FILETYPE, RCDLEN, REFFILE, PUBAUT, FILETEXT, CRTMBR or MBRTEXT");
    }
  }
  (void)seen_crtfile;
  (void)seen_crtmbr;
  return s;
}

OptionsStatement parse_options(const std::string &text) {
  Parser p(text);
  OptionsStatement s;
  p.expect_word("OPTIONS");
  // Takes a one-character string from the allowed set, or one of two words. NUL yields 0, and the
  // marker 1 cannot clash with an allowed character, as both callers pass printable ones.
  auto separator = [&](const char *allowed) -> char {
    if (p.peek().kind == Token::kString) {
      const Token &t = p.next();
      if (t.text.size() != 1 || std::string(allowed).find(t.text[0]) == std::string::npos) p.fail_at(t, "separator");
      return t.text[0];
    }
    if (p.accept_word("NUL")) return 0;
    if (p.accept_word("DFT")) return 1;  // replaced by the format's default below
    p.fail("separator");
  };
  while (!p.at_end()) {
    const Token &key = p.peek();
    const std::string k = p.name("option keyword");
    p.expect_symbol("(");
    if (k == "IGNDECERR") {
      if (p.accept_word("Y"))
        s.ignore_decimal_errors = true;
      else if (p.accept_word("N"))
        s.ignore_decimal_errors = false;
      else
        p.fail("Y or N");
    } else if (k == "TIMFMT") {
      // DDS and DFT lead to ISO as well, so the result does not tell which word was written.
      static const std::pair<const char *, TimeFormat> kFormats[] = {
          {"HMS", TimeFormat::kHms}, {"ISO", TimeFormat::kIso}, {"USA", TimeFormat::kUsa}, {"EUR", TimeFormat::kEur},
          {"JIS", TimeFormat::kJis}, {"DDS", TimeFormat::kIso}, {"DFT", TimeFormat::kIso}};
      const Token &t = p.peek();
      const std::string v = p.name("time format");
      for (const auto &f : kFormats)
        if (v == f.first) s.time = f.second;
      if (!s.time) p.fail_at(t, "time format");
    } else if (k == "TIMSEP") {
      const char c = separator(":., ");
      s.time_sep = c == 1 ? ':' : c;
    } else if (k == "DATFMT") {
      static const std::pair<const char *, DateFormat> kFormats[] = {
          {"MDY", DateFormat::kMdy}, {"DMY", DateFormat::kDmy}, {"YMD", DateFormat::kYmd}, {"JUL", DateFormat::kJul},
          {"ISO", DateFormat::kIso}, {"USA", DateFormat::kUsa}, {"EUR", DateFormat::kEur}, {"JIS", DateFormat::kJis},
          {"DDS", DateFormat::kIso}, {"DFT", DateFormat::kIso}};
      const Token &t = p.peek();
      const std::string v = p.name("date format");
      for (const auto &f : kFormats)
        if (v == f.first) s.date = f.second;
      if (!s.date) p.fail_at(t, "date format");
    } else if (k == "DATSEP") {
      const char c = separator("/-., ");
      // DATSEP(DFT) becomes a slash, while DATSEP(NUL) keeps the 0.
      s.date_sep = c == 1 ? '/' : c;
    } else {
      // The parenthesis after the keyword has been consumed already, so the error is tied to the
      // saved key token.
      p.fail_at(key, "IGNDECERR, TIMFMT, TIMSEP, DATFMT or DATSEP");
    }
    p.expect_symbol(")");
  }
  return s;
}

}  // namespace tarn::host::db
