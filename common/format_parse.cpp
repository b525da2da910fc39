// Compiling a format text into its flat list of edit items.
#include <cctype>
#include <climits>

#include "common/format_program.hpp"

namespace tyx::fio {

namespace {

// Recursive-descent parser that appends items to out_ as pos_ moves through text_. The lookahead
// helpers skip blanks first, so after peek has found a character, text_[pos_] is that character.
// text_ is a view, so the caller's characters must outlive the parser.
class Parser {
 public:

  Parser(std::string_view text, Format::Impl& out) : text_(text), out_(out) {}

  void parse_all() {
    std::string_view body = strip_outer_parentheses(text_);
    text_ = body;
    pos_ = 0;
    parse_list(/*depth=*/0);
    skip_blanks();
    // At depth 0 parse_list stops at a ')' without consuming it, so text left over here means an
    // unmatched parenthesis.
    if (pos_ != text_.size()) fail("unexpected ')'");
    // This scan waits for the whole parse, since reversion settles only with the last top-level
    // group. In "(I5,(F8.2))" the items are I, begin, F, end, so it starts at 1 and finds the F.
    for (std::size_t i = static_cast<std::size_t>(out_.reversion); i < out_.items.size(); ++i) {
      if (is_data(out_.items[i].op)) out_.reversion_has_data = true;
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw FormatSyntaxError("format \"" + std::string(out_.text) + "\": " + what);
  }

  // "(I5)" and "I5" are the same format; "(I5),(I3)" is a list of two groups.
  static std::string_view strip_outer_parentheses(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    if (a == b || s[a] != '(' || s[b - 1] != ')') return s.substr(a, b - a);
    int depth = 0;
    char quote = 0;
    for (std::size_t i = a; i < b; ++i) {
      char c = s[i];
      if (quote) {
        if (c == quote) quote = 0;  // a doubled quote closes and reopens
        continue;
      }
      // The partner of the first '(' decides: at the last character the pair is removed, earlier
      // the text keeps its parentheses. Quoted parentheses are skipped above, so they do not
      // disturb the depth.
      if (c == '\'' || c == '"') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0) return i == b - 1 ? s.substr(a + 1, b - a - 2) : s.substr(a, b - a);
    }
    return s.substr(a, b - a);
  }

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool at_end() {
    skip_blanks();
    return pos_ >= text_.size();
  }
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_]))) : '\0';
  }
  bool peek_digit() {
    skip_blanks();
    return pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]));
  }
  // An unsigned number (blanks inside are ignored, as Fortran does).
  int number() {
    if (!peek_digit()) fail("number expected at column " + std::to_string(pos_ + 1));
    long long v = 0;
    while (peek_digit()) {
      v = v * 10 + (text_[pos_++] - '0');
      // Tested after each digit, so v never exceeds 10000009 and cannot overflow before the cast
      // to int.
      if (v > 1000000) fail("number too large");
    }
    return static_cast<int>(v);
  }

  void add(const EditItem& item) { out_.items.push_back(item); }

  void parse_literal() {
    // From here the characters are read directly, without peek, because blanks and letter case
    // inside quotes must survive.
    const char quote = text_[pos_++];
    EditItem item{EditOp::literal};
    item.text_begin = static_cast<int>(out_.literals.size());
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated text");
      char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          out_.literals.push_back(quote);
          ++pos_;
          continue;
        }
        break;
      }
      out_.literals.push_back(c);
    }
    item.text_size = static_cast<int>(out_.literals.size()) - item.text_begin;
    add(item);
  }

  // Parses items up to the ')' that closes the current group (or the end).
  void parse_list(int depth) {
    for (;;) {
      if (at_end()) {
        if (depth > 0) fail("missing ')'");
        return;
      }
      char c = peek();
      // Commas are skipped, not required: "I5I3" gives the same items as "I5,I3". Between two
      // numbers one is needed, since number() reads across blanks and "I5 3X" becomes a width of
      // 53.
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') {
        if (depth == 0) return;  // reported by the caller
        return;
      }
      parse_item(depth);
    }
  }

  void parse_item(int depth) {
    char c = peek();
    if (c == '\'' || c == '"') {
      parse_literal();
      return;
    }
    if (c == ':') {
      ++pos_;
      add(EditItem{EditOp::colon});
      return;
    }
    if (c == '/') {
      ++pos_;
      EditItem item{EditOp::slash};
      add(item);
      return;
    }
    bool has_count = false;
    int sign = 1;
    if (c == '-' || c == '+') {
      sign = c == '-' ? -1 : 1;
      ++pos_;
      if (!peek_digit()) fail("number expected after sign");
    }
    int count = 1;
    if (peek_digit()) {
      count = number();
      has_count = true;
    }
    // Not applied to P and X, where 0 has a meaning: 0P clears the scale factor and 0X moves
    // nothing.
    const auto need_repeat = [&] {
      if (count < 1) fail("repeat count must be 1 or more");
    };
    c = peek();
    if (c == 'P') {
      if (!has_count) fail("scale factor without a number");
      ++pos_;
      EditItem item{EditOp::scale};
      item.n = sign * count;
      add(item);
      return;
    }
    if (sign < 0) fail("a negative number is allowed only before P");
    if (c == '(') {
      need_repeat();
      // The reader keeps one counter per open group in an array of kMaxGroupDepth + 1 entries, and
      // this test keeps the nesting within it.
      if (depth + 1 > kMaxGroupDepth) fail("groups nested too deeply");
      ++pos_;
      const int begin = static_cast<int>(out_.items.size());
      EditItem open{EditOp::group_begin};
      open.repeat = count;
      add(open);
      parse_list(depth + 1);
      if (peek() != ')') fail("missing ')'");
      ++pos_;
      EditItem close{EditOp::group_end};
      close.n = begin;
      // The begin item is reached by index because the items added since may have moved the
      // vector. For "2(I5)" the begin item 0 gets n = 2 and the end item 2 has n = 0.
      out_.items[begin].n = static_cast<int>(out_.items.size());
      add(close);
      // Each later top-level group overwrites this, so the last one stays; inner groups leave it
      // alone.
      if (depth == 0) out_.reversion = begin;
      return;
    }
    if (c == '/') {
      need_repeat();
      ++pos_;
      EditItem item{EditOp::slash};
      item.repeat = count;
      add(item);
      return;
    }
    if (c == 'X') {
      ++pos_;
      EditItem item{EditOp::X};
      item.n = count;
      add(item);
      return;
    }
    if (c == 'T' && !has_count) {
      ++pos_;
      EditItem item{EditOp::T};
      char k = peek();
      if (k == 'L') {
        item.op = EditOp::TL;
        ++pos_;
      } else if (k == 'R') {
        item.op = EditOp::TR;
        ++pos_;
      }
      item.n = number();
      if (item.op == EditOp::T && item.n < 1) fail("T needs a column of 1 or more");
      add(item);
      return;
    }
    need_repeat();
    parse_data(count);
  }

  void parse_data(int repeat) {
    char c = peek();
    if (c == '\0') fail("edit descriptor expected");
    ++pos_;
    EditItem item{EditOp::I};
    item.repeat = repeat;
    switch (c) {
      case 'I':
        item.op = EditOp::I;
        item.w = width();
        if (peek() == '.') {
          ++pos_;
          item.d = number();
          item.has_m = true;
        }
        break;
      case 'F':
        item.op = EditOp::F;
        item.w = width();
        item.d = decimals();
        break;
      case 'E':
        item.op = EditOp::E;
        if (peek() == 'S') {
          ++pos_;
          item.op = EditOp::ES;
        }
        item.w = width();
        item.d = decimals();
        item.e = exponent_digits();
        break;
      case 'G':
        item.op = EditOp::G;
        item.w = width();
        item.d = decimals();
        item.e = exponent_digits();
        break;
      case 'L':
        item.op = EditOp::L;
        item.w = width();
        break;
      case 'A':
        item.op = EditOp::A;
        if (peek_digit()) {
          item.w = width();
          item.has_w = true;
        }
        break;
      default:
        fail(std::string("unknown edit descriptor '") + c + "'");
    }
    add(item);
  }

  int width() {
    int w = number();
    if (w < 1) fail("field width must be 1 or more");
    return w;
  }
  int decimals() {
    if (peek() != '.') fail("'.d' expected after the field width");
    ++pos_;
    return number();
  }
  // An E after the decimals is taken as the exponent width even across blanks, so "E12.4 E10.3"
  // fails at ".3" and needs a comma.
  int exponent_digits() {
    if (peek() != 'E') return 0;
    ++pos_;
    int e = number();
    if (e < 1) fail("exponent digits must be 1 or more");
    return e;
  }

  std::string_view text_;
  Format::Impl& out_;
  std::size_t pos_ = 0;
};

}  // namespace

Format::Format(std::string_view text) : impl_(std::make_unique<Impl>()) {
  // Set before parsing because fail quotes it in the message. A syntax error leaves the
  // constructor by exception, so no half-parsed Format comes into being.
  impl_->text = std::string(text);
  Parser(text, *impl_).parse_all();
}
Format::~Format() = default;
// Copies are deep, so two formats share no items. A move leaves impl_ null, so a moved-from Format
// must be assigned to before it is copied or read.
Format::Format(const Format& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Format& Format::operator=(const Format& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

const std::string& Format::text() const { return impl_->text; }

// A final newline adds no empty record: "a\nb\n" gives a and b, then end_of_file, while an empty
// line in the middle is a record of its own.
IoStat StringRecords::next_record(std::string& record) {
  if (next_ >= text_.size()) return IoStat::end_of_file;
  std::size_t end = text_.find('\n', next_);
  if (end == std::string_view::npos) end = text_.size();
  std::string_view r = text_.substr(next_, end - next_);
  if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
  record.assign(r);
  next_ = end + 1;
  return IoStat::ok;
}

}  // namespace tyx::fio
