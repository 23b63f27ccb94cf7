/*
 * Works out from lexed tokens, without a syntax tree, whether an SQL condition has the same truth
 * for any row. Reader values an operand by recursive descent on one shared cursor, each level
 * passing a Value up. What depends on the row or cannot be decided for the dialect is unknown,
 * though AND and OR may still settle it from the other side. The entry points build a Reader at a
 * token index, read, check that the cursor stopped at a proper end, and then ask for the truth.
 * row_free_operand scans the tokens first and uses Reader to rule conditions out.
 */
#include "engine/safety/constant.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "base/utf8.hpp"
#include "engine/text/function_classes.hpp"

namespace quorlane::safety {
namespace {

// Words that end an operand. Reader also refuses them as the start of a value, so a condition that
// breaks off before such a word stays unknown.
constexpr std::string_view kClauseWords[] = {
#define QL_CLAUSE_WORD(word) word,
#include "engine/safety/scan_names.def"
};

// Deeper parentheses than this, or a condition longer than this many tokens, is not valued:
// the condition is unknown. Each OR's operand is read on its own, so the bound keeps a text of
// many nested ORs linear.
constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxTokens = 4096;

// A default Value is Unknown, which lets code give up by returning {}. Only the fields of the
// current kind mean anything, except that a Num with hex_text set also carries its bytes in str.
struct Value {
  enum class Kind : std::uint8_t { Unknown, Null, Bool, Num, Str };
  Kind kind = Kind::Unknown;
  bool b = false;
  long double num = 0;
  std::string exact;  // an integer's canonical digits (sign, no leading zeros), empty when not exact
  std::string str;
  bool hex_text = false;  // a hex number that is also a string of its bytes (compared with strings so)
  // The text of the row's column: not NULL, equal to no literal of the condition, above the
  // empty text, with no leading number. Nothing else of it is known.
  bool row = false;

  static Value unknown() { return {}; }
  static Value null() { return {Kind::Null}; }
  static Value boolean(bool v) {
    Value x{Kind::Bool};
    x.b = v;
    return x;
  }
  static Value string(std::string s) {
    Value x{Kind::Str};
    x.str = std::move(s);
    return x;
  }
  // str stays empty here, so code that reads str for its content must test `row` first. Where a
  // leading number is wanted, the empty str gives 0, which fits a text without one.
  static Value row_text() {
    Value x{Kind::Str};
    x.row = true;
    return x;
  }
  bool known() const { return kind != Kind::Unknown; }
};

// "007" gives "7", or "-7" when negative. Zero loses its sign, so -0 and 0 have the same digits
// and compare as equal.
std::string canonical_digits(std::string_view digits, bool negative) {
  const std::size_t nz = digits.find_first_not_of('0');
  if (nz == std::string_view::npos) return "0";
  return (negative ? "-" : "") + std::string(digits.substr(nz));
}

// The digits are kept whole at any length, while num is only an approximation once they outgrow a
// long double. `digits` must hold nothing but 0 to 9.
Value number_from_integer(std::string_view digits, bool negative) {
  Value v{Value::Kind::Num};
  v.exact = canonical_digits(digits, negative);
  long double d = 0;
  for (char c : digits) d = d * 10 + (c - '0');
  v.num = negative ? -d : d;
  return v;
}

Value number_from_int64(std::int64_t i) {
  Value v{Value::Kind::Num};
  v.exact = std::to_string(i);
  v.num = static_cast<long double>(i);
  return v;
}

Value number_from_double(long double d) {
  Value v{Value::Kind::Num};
  v.num = d;
  // Whole values below this bound are exact even in a double, so they get digits too: 1e3 becomes
  // "1000" and compares exactly with 1000. 1.5 and 1e20 keep only num.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15L) v.exact = std::to_string(static_cast<std::int64_t>(d));
  return v;
}

std::optional<std::int64_t> as_int64(const Value& v) {
  // Nothing comes back for a value without exact digits, such as 1.5, or for an integer outside 64
  // bits, such as 99999999999999999999. from_chars must use up all the digits.
  if (v.exact.empty()) return std::nullopt;
  std::int64_t out = 0;
  const auto [p, ec] = std::from_chars(v.exact.data(), v.exact.data() + v.exact.size(), out);
  if (ec != std::errc() || p != v.exact.data() + v.exact.size()) return std::nullopt;
  return out;
}

// -1, 0 or 1 for two numbers: exactly for integers of any length, else by value.
int compare_numbers(const Value& a, const Value& b) {
  if (!a.exact.empty() && !b.exact.empty()) {
    const bool na = a.exact[0] == '-', nb = b.exact[0] == '-';
    if (na != nb) return na ? -1 : 1;
    // The sign is dropped, then the longer number is the larger, then the digits decide: 9 is
    // below 10 by length. This needs digits without leading zeros. For two negatives the result is
    // turned round, so -9 is above -10.
    const std::string_view x = std::string_view(a.exact).substr(na), y = std::string_view(b.exact).substr(nb);
    int c = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : (x < y ? -1 : (x > y ? 1 : 0));
    return na ? -c : c;
  }
  return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
}

// A number literal's text (digits, a fraction, an exponent) as a value.
std::optional<Value> parse_number_text(std::string_view t) {
  // The whole text must be a number: "12abc" gives nothing. leading_number cuts a prefix out
  // before calling this.
  if (t.empty()) return std::nullopt;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  std::size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const std::size_t int_end = i;
  bool fraction = false, exponent = false;
  if (i < t.size() && t[i] == '.') {
    fraction = true;
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  }
  // Without integer digits there must be a digit after the point: ".5" passes with i at 2, while
  // "." stops at 1 and an empty rest at 0.
  if (int_end == 0 && i <= 1) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t digits_at = j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    // An exponent mark needs digits after it, so "1e" and "1e+" are refused as a whole.
    if (j == digits_at) return std::nullopt;
    exponent = true;
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  // A plain integer skips the floating-point path, so a long one keeps all its digits for
  // compare_numbers.
  if (!fraction && !exponent) return number_from_integer(t.substr(0, int_end), negative);
  const std::string text(t);
  char* end = nullptr;
  const long double d = std::strtold(text.c_str(), &end);
  // strtold must reach the end of the text, and a value too large for a long double comes back
  // infinite; both cases give nothing.
  if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
  return number_from_double(negative ? -d : d);
}

bool ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && ascii_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The number a string gives where the engine reads its leading number, and 0 without one.
Value leading_number(std::string_view s) {
  while (!s.empty() && ascii_blank(s.front())) s.remove_prefix(1);
  // Finds the longest prefix that is a number: "12abc" gives 12, "-3.5x" gives -3.5, "1e" gives 1
  // because the exponent has no digits, and "abc" gives 0.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits_at = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  std::size_t end = i;
  if (i < s.size() && s[i] == '.') {
    std::size_t j = i + 1;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j > i + 1 || i > digits_at) end = j;
  }
  if (end < s.size() && (s[end] == 'e' || s[end] == 'E') && end > digits_at) {
    std::size_t j = end + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t exp_digits = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j > exp_digits) end = j;
  }
  if (auto v = parse_number_text(s.substr(0, end))) return *v;
  return number_from_int64(0);
}

// Only ASCII letters change; the bytes of other characters pass through, so É and é stay
// different.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string folded(std::string_view s, bool strip_trailing_blanks) {
  std::string out;
  for (char c : s) out += fold(c);
  // With the flag set, trailing spaces do not count: 'A  ' and 'a' both become "a". Tabs and line
  // ends are kept.
  if (strip_trailing_blanks)
    while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool equals_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Use a new Reader for each operand: compared_ and saw_string_ only accumulate, and early exits
// may leave depth_ and top_ changed. A method can give up in the middle of the text, so a value
// means something only together with position() and a boundary test. From loosest to tightest the
// levels are OR, AND, NOT, comparisons, concatenation, bitwise, additive, multiplicative, caret,
// unary and primary.
class Reader {
 public:
  Reader(const Lexed& lexed, std::size_t from)
      : r_(lexed), d_(*lexed.dialect), i_(from), end_(std::min(lexed.code.size(), from + kMaxTokens)) {}

  // The column that starts at code token `at` is read as the row's text (Value::row_text).
  void read_row_at(std::size_t at) { row_at_ = at; }

  // One predicate: a comparison chain and its IS tests, up to AND, OR or the end of the condition.
  Value comparison_chain() {
    // Neither NOT nor AND is read at this level, so the cursor is left on an AND that follows the
    // chain.
    top_ = true;
    return predicate();
  }

  std::size_t position() const { return i_; }

  // The operand of an OR: a chain of AND at the top, or with `first_conjunct` only its first.
  Value operand(ConditionShape& shape, bool first_conjunct = false) {
    top_ = true;
    // Decided before reading, because reading moves the cursor. A leading NOT fixes the shape,
    // whatever is compared after it.
    if (word_at("not") || (d_.pipes_are_or && op_at("!"))) shape = ConditionShape::Not;
    // Reading also sets compared_ and saw_string_, from which the shape is then taken: 1 has shape
    // Bare, 1 = 1 is Numeric and 'a' = 'a' is String.
    Value v = first_conjunct ? not_term() : and_chain();
    if (shape != ConditionShape::Not)
      shape = !compared_ ? ConditionShape::Bare : (saw_string_ ? ConditionShape::String : ConditionShape::Numeric);
    return v;
  }

  // Whether the operand ends where an operand of OR ends.
  bool at_boundary() const {
    // The end of the text is tested before the token bound, because the first is a proper end and
    // the second is not. For a 5000-token text read from 0, stopping at 4096 answers false.
    if (i_ >= r_.code.size()) return true;
    if (i_ >= end_) return false;
    const Token& t = tok();
    const std::string_view text = r_.text(t);
    if (t.kind == Tok::Punct) return text == ")" || text == ";" || text == ",";
    // A closing parenthesis here belongs to something opened before the operand, since primary()
    // consumes the pairs it opens itself.
    if (t.kind == Tok::Operator) return d_.pipes_are_or && text == "||";
    if (t.kind != Tok::Word) return false;
    for (std::string_view w : kClauseWords)
      if (equals_word(text, w)) return true;
    return false;
  }

  // Whether the reading ends where a conjunct ends: an operand's end, or AND.
  bool at_conjunct_boundary() const { return at_boundary() || word_at("and") || op_at("&&"); }

 private:
  const Token& tok() const { return r_.code_token(i_); }
  bool more() const { return i_ < end_; }
  bool word_at(std::string_view w) const { return more() && tok().kind == Tok::Word && equals_word(r_.text(tok()), w); }
  bool op_at(std::string_view op) const { return more() && tok().kind == Tok::Operator && r_.text(tok()) == op; }
  bool punct_at(char c) const { return more() && tok().kind == Tok::Punct && r_.sql[tok().start] == c; }
  bool booleans_are_numbers() const { return d_.numbers_are_conditions; }

  // The truth of a value standing as a condition: true, false, or nothing (NULL, or a value the
  // engine refuses as a condition).
 public:
  std::optional<bool> truth(const Value& v, bool& is_null) const {
    // An empty result has two meanings, and is_null tells them apart: set for NULL, clear when the
    // truth is not known. Callers must look at both.
    is_null = false;
    switch (v.kind) {
      case Value::Kind::Unknown: return std::nullopt;
      case Value::Kind::Null: is_null = true; return std::nullopt;
      case Value::Kind::Bool: return v.b;
      case Value::Kind::Num:
        if (!d_.numbers_are_conditions) return std::nullopt;
        return v.num != 0;
      case Value::Kind::Str:
        // The same text can differ by dialect: '1abc' is no boolean word and gives nothing here,
        // but by its leading number 1 it is true on the next line.
        if (d_.strings_are_conditions) return string_boolean(v.str);
        if (d_.numeric_prefix_strings) return leading_number(v.str).num != 0;
        return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  static std::optional<bool> string_boolean(std::string_view s) {
    // The whole trimmed word must match, in any letter case: ' TRUE ' is true, 'tr' is nothing.
    const std::string w = folded(trim_ascii(s), false);
    for (std::string_view t : {"t", "true", "y", "yes", "on", "1"})
      if (w == t) return true;
    for (std::string_view f : {"f", "false", "n", "no", "off", "0"})
      if (w == f) return false;
    return std::nullopt;
  }

  // Three-valued logic over known truths; an unknown part leaves the result unknown unless the
  // other part decides it.
  Value logic(const Value& a, const Value& b, bool is_and) const {
    bool na = false, nb = false;
    const auto ta = truth(a, na), tb = truth(b, nb);
    // A side is known when it has a truth or is NULL. The deciding side is tested first, so
    // unknown AND false is false and NULL OR true is true. Only then does unknown win over NULL:
    // NULL AND unknown is unknown.
    const bool ka = ta || na, kb = tb || nb;
    if (is_and) {
      if ((ta && !*ta) || (tb && !*tb)) return Value::boolean(false);
      if (!ka || !kb) return Value::unknown();
      if (na || nb) return Value::null();
      return Value::boolean(true);
    }
    if ((ta && *ta) || (tb && *tb)) return Value::boolean(true);
    if (!ka || !kb) return Value::unknown();
    if (na || nb) return Value::null();
    return Value::boolean(false);
  }

  Value or_chain() {
    Value v = and_chain();
    while (more() && (word_at("or") || (d_.pipes_are_or && op_at("||")))) {
      ++i_;
      // The right side is read even when the left is already true, because the cursor has to pass
      // over it.
      v = logic(v, and_chain(), false);
    }
    return v;
  }

  Value and_chain() {
    Value v = not_term();
    while (more() && (word_at("and") || op_at("&&"))) {
      ++i_;
      // Both sides are NOT terms, so AND binds tighter than OR: 1=1 OR 1=2 AND 1=2 is true OR
      // (false AND false), which is true.
      v = logic(v, not_term(), true);
    }
    return v;
  }

  Value negate(const Value& v) const {
    bool is_null = false;
    const auto t = truth(v, is_null);
    // NOT NULL as an expression stays NULL, and only a decided truth is turned round.
    if (is_null) return Value::null();
    if (!t) return Value::unknown();
    return Value::boolean(!*t);
  }

  Value not_term() {
    if (word_at("not")) {
      ++i_;
      if (!deeper()) return Value::unknown();
      // The recursion takes NOT NOT x, and the operand is a whole predicate, so NOT 1 = 2 is NOT
      // (1 = 2), which is true.
      Value v = negate(not_term());
      --depth_;
      return v;
    }
    return predicate();
  }

  // One more level of nesting, unless the bound is reached (the condition is then unknown).
  bool deeper() {
    // A caller that gets true must lower depth_ again once its part is read, or parts standing
    // side by side would use up the bound meant for nesting.
    if (depth_ >= kMaxDepth) return false;
    ++depth_;
    return true;
  }

  // Where `a` and `b` are both strings, or a string and a number, how they compare: -1, 0, 1;
  // nothing when they do not compare or the engine refuses to.
  std::optional<int> compare(const Value& a, const Value& b) {
    using K = Value::Kind;
    // Only a comparison at the operand's top makes its shape String. Callers therefore restore
    // top_ after reading the right side and before comparing.
    if (a.kind == K::Str || b.kind == K::Str) saw_string_ = saw_string_ || top_;
    if (a.kind == K::Num && b.kind == K::Num) return compare_numbers(a, b);
    if (a.row || b.row) {
      // The row's text orders only against the empty text, which is below it.
      const Value& other = a.row ? b : a;
      // Where the dialect's strings ignore case and trailing spaces, '  ' is an empty text too.
      // Beside a plain number the row's text goes on to the number rules below, with its empty
      // str.
      if (other.kind == K::Str && !other.row && (d_.ci_strings ? folded(other.str, true) : other.str).empty())
        return a.row ? 1 : -1;
      if (other.kind == K::Str || other.hex_text) return std::nullopt;
    }
    if (a.kind == K::Str && b.kind == K::Str) {
      const std::string x = d_.ci_strings ? folded(a.str, true) : a.str;
      const std::string y = d_.ci_strings ? folded(b.str, true) : b.str;
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    if ((a.kind == K::Str && b.kind == K::Num) || (a.kind == K::Num && b.kind == K::Str)) {
      const Value& s = a.kind == K::Str ? a : b;
      const Value& n0 = a.kind == K::Num ? a : b;
      // A hex number beside a string compares by its bytes: 0x41 holds "A" in str, so 0x41 = 'A'
      // gives 0. Both operands have str filled in this case.
      if (n0.hex_text) {
        const int c = a.str.compare(b.str);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      Value n;
      // With leading numbers, '1abc' and 1 compare as equal. In the other branch the whole trimmed
      // text must be a number, so '1abc' gives no result while ' 1 ' does.
      if (d_.numeric_prefix_strings) {
        n = leading_number(s.str);
      } else if (d_.strings_are_conditions) {
        auto parsed = parse_number_text(std::string(trim_ascii(s.str)));
        if (!parsed) return std::nullopt;
        n = *parsed;
      } else {
        return std::nullopt;
      }
      // The converted text takes the place its string had, so that the order of the operands, and
      // with it the sign of the result, is kept.
      return a.kind == K::Str ? compare_numbers(n, b) : compare_numbers(a, n);
    }
    if (a.kind == K::Bool || b.kind == K::Bool) {
      const auto as_number = [&](const Value& v) -> std::optional<Value> {
        if (v.kind == K::Bool) return booleans_are_numbers() ? std::optional(number_from_int64(v.b)) : std::nullopt;
        if (v.kind == K::Num && booleans_are_numbers()) return v;
        return std::nullopt;
      };
      if (a.kind == K::Bool && b.kind == K::Bool) return a.b == b.b ? 0 : (a.b ? 1 : -1);
      if (auto x = as_number(a), y = as_number(b); x && y) return compare_numbers(*x, *y);
      // A truth is the number 0 or 1 where booleans are numbers, and a text beside it its leading number.
      if (booleans_are_numbers() && d_.numeric_prefix_strings && (a.kind == K::Str || b.kind == K::Str)) {
        // With both-boolean and both-number pairs handled above, the side that is no string is a
        // boolean here. as_number has a value for it because booleans are numbers in this branch.
        const Value x = a.kind == K::Str ? leading_number(a.str) : *as_number(a);
        const Value y = b.kind == K::Str ? leading_number(b.str) : *as_number(b);
        return compare_numbers(x, y);
      }
      const Value& s = a.kind == K::Str ? a : b;
      if (s.kind == K::Str && d_.strings_are_conditions)
        if (auto t = string_boolean(s.str)) {
          // The string becomes a truth, and false is below true: 't' beside true gives 0, and 'f'
          // beside true gives -1.
          const bool x = a.kind == K::Bool ? a.b : *t, y = b.kind == K::Bool ? b.b : *t;
          return x == y ? 0 : (x ? 1 : -1);
        }
    }
    return std::nullopt;
  }

  Value comparison(const Value& a, const Value& b, std::string_view op) {
    using K = Value::Kind;
    // An unknown side is tested before NULL, so unknown = NULL stays unknown.
    if (!a.known() || !b.known()) return Value::unknown();
    if (op == "<=>") {
      // The null-aware operator has an answer for NULL: NULL <=> NULL is true and NULL <=> 1 is
      // false. It is also how IS DISTINCT FROM and IS with a plain value are worked out.
      if (a.kind == K::Null || b.kind == K::Null) return Value::boolean(a.kind == b.kind);
    } else if (a.kind == K::Null || b.kind == K::Null) {
      return Value::null();
    }
    // Row text equals no literal, so equality with a string is settled here. compare() could give
    // an order only against the empty text, and < and > still go there.
    if ((a.row || b.row) && a.kind == K::Str && b.kind == K::Str && (op == "=" || op == "==" || op == "<=>"))
      return Value::boolean(false);
    if ((a.row || b.row) && a.kind == K::Str && b.kind == K::Str && (op == "<>" || op == "!="))
      return Value::boolean(true);
    const auto c = compare(a, b);
    if (!c) return Value::unknown();
    if (op == "=" || op == "==" || op == "<=>") return Value::boolean(*c == 0);
    if (op == "<>" || op == "!=") return Value::boolean(*c != 0);
    if (op == "<") return Value::boolean(*c < 0);
    if (op == ">") return Value::boolean(*c > 0);
    if (op == "<=") return Value::boolean(*c <= 0);
    if (op == ">=") return Value::boolean(*c >= 0);
    return Value::unknown();
  }

  Value like(const Value& a, const Value& b, bool fold_case) {
    using K = Value::Kind;
    if (!a.known() || !b.known()) return Value::unknown();
    if (a.kind == K::Null || b.kind == K::Null) return Value::null();
    // Numbers are not turned into text for LIKE, and of the row's text too little is known to
    // match a pattern.
    if (a.kind != K::Str || b.kind != K::Str || a.row || b.row) return Value::unknown();
    saw_string_ = saw_string_ || top_;
    return Value::boolean(like_matches(a.str, b.str, fold_case || d_.ci_like));
  }

  // A value with the LIKE, BETWEEN and IN tests that bind to it before a comparison does:
  // a = b LIKE c is a = (b LIKE c).
  Value membership() {
    // In this mode predicate() stops before a comparison operator or IS and leaves it to the outer
    // loop, which makes chains group from the left: 1 = 2 = 0 is (1 = 2) = 0, true where booleans
    // are numbers. The old mode is put back because these calls nest.
    const bool outer = postfix_only_;
    postfix_only_ = true;
    Value v = predicate();
    postfix_only_ = outer;
    return v;
  }

  Value predicate() {
    // top_ is cleared while a right-hand part is read and then set back to this saved value, so
    // that only the operand's own comparisons shape it.
    const bool top = top_;
    Value v = concat();
    while (more()) {
      const Token& t = tok();
      const std::string_view text = r_.text(t);
      if (t.kind == Tok::Operator &&
          (text == "=" || text == "==" || text == "<>" || text == "!=" || text == "<" || text == ">" || text == "<=" ||
           text == ">=" || text == "<=>")) {
        if (postfix_only_) break;
        ++i_;
        top_ = false;
        Value rhs = membership();
        top_ = top;
        compared_ = compared_ || top;
        v = comparison(v, rhs, text);
        continue;
      }
      bool negated = false;
      // NOT is consumed on trial. If no LIKE, BETWEEN or IN follows, the cursor returns to it and
      // the predicate ends there.
      const std::size_t save = i_;
      if (word_at("not")) {
        negated = true;
        ++i_;
      }
      if (word_at("like") || word_at("ilike")) {
        const bool ci = word_at("ilike");
        ++i_;
        top_ = false;
        Value rhs = concat();
        top_ = top;
        // like_matches knows no escape character, so a pattern with an ESCAPE clause is not
        // valued.
        if (word_at("escape")) return Value::unknown();
        compared_ = compared_ || top;
        v = like(v, rhs, ci);
        if (negated) v = negate(v);
        continue;
      }
      if (word_at("between")) {
        ++i_;
        top_ = false;
        if (word_at("symmetric") || word_at("asymmetric")) return Value::unknown();
        Value lo = concat();
        // This AND belongs to BETWEEN. The bounds are read with concat(), which does not take AND,
        // so the lower bound cannot run into the upper one.
        if (!word_at("and")) return Value::unknown();
        ++i_;
        Value hi = concat();
        top_ = top;
        compared_ = compared_ || top;
        // 2 BETWEEN 1 AND 3 becomes 2 >= 1 AND 2 <= 3. Through logic(), one false half decides
        // even when the other bound is NULL or unknown.
        v = logic(comparison(v, lo, ">="), comparison(v, hi, "<="), true);
        if (negated) v = negate(v);
        continue;
      }
      if (word_at("in")) {
        ++i_;
        if (!punct_at('(')) return Value::unknown();
        ++i_;
        top_ = false;
        // IN is an OR of equalities that starts at false: 1 IN (1, NULL) is true, while 1 IN (2,
        // NULL) is NULL and so is its NOT IN. An unknown item does not hide a match elsewhere in
        // the list.
        Value any = Value::boolean(false);
        while (true) {
          Value item = concat();
          any = logic(any, comparison(v, item, "="), false);
          if (punct_at(',')) {
            ++i_;
            continue;
          }
          break;
        }
        top_ = top;
        if (!punct_at(')')) return Value::unknown();
        ++i_;
        compared_ = compared_ || top;
        v = negated ? negate(any) : any;
        continue;
      }
      if (negated) {
        i_ = save;
        break;
      }
      // On the right side of a comparison, IS is left to the outer loop, so a = b IS NULL tests
      // the result of a = b.
      if (postfix_only_) break;
      if (word_at("is")) {
        ++i_;
        bool is_not = false;
        if (word_at("not")) {
          is_not = true;
          ++i_;
        }
        compared_ = compared_ || top;
        Value result;
        if (word_at("null")) {
          ++i_;
          if (!v.known()) return Value::unknown();
          // The row's text is a string Value, so the column that read_row_at marks is not NULL and
          // its IS NOT NULL is true.
          result = Value::boolean(v.kind == Value::Kind::Null);
        } else if (word_at("unknown")) {
          ++i_;
          bool is_null = false;
          const auto t = truth(v, is_null);
          if (!t && !is_null) return Value::unknown();
          // IS UNKNOWN is true only for NULL. A value the reader cannot decide was already turned
          // away on the line before.
          result = Value::boolean(is_null);
        } else if (word_at("true") || word_at("false")) {
          const bool want = word_at("true");
          ++i_;
          bool is_null = false;
          const auto t = truth(v, is_null);
          if (!t && !is_null) return Value::unknown();
          // For NULL, t is empty and the result is false, so NULL IS TRUE is false and, after the
          // negation below, NULL IS NOT TRUE is true.
          result = Value::boolean(t && *t == want);
        } else if (word_at("distinct")) {
          ++i_;
          if (!word_at("from")) return Value::unknown();
          ++i_;
          top_ = false;
          Value rhs = concat();
          top_ = top;
          // Distinct is the opposite of null-aware equality: 1 IS DISTINCT FROM NULL has `same`
          // false and so is true.
          const Value same = comparison(v, rhs, "<=>");
          result = same.known() ? Value::boolean(!same.b) : Value::unknown();
        } else {
          top_ = false;
          Value rhs = concat();
          top_ = top;
          result = comparison(v, rhs, "<=>");
        }
        v = is_not ? negate(result) : result;
        continue;
      }
      break;
    }
    return v;
  }

  Value concat() {
    Value v = bit_or();
    // Where || means OR in the dialect, this loop does not run and the operator is left to
    // or_chain() or to the boundary test. Only two plain strings are joined; a number beside a
    // string gives unknown.
    while (!d_.pipes_are_or && op_at("||")) {
      ++i_;
      Value rhs = bit_or();
      using K = Value::Kind;
      if (!v.known() || !rhs.known()) {
        v = Value::unknown();
      } else if (v.kind == K::Null || rhs.kind == K::Null) {
        v = Value::null();
      } else if (v.kind == K::Str && rhs.kind == K::Str && !v.row && !rhs.row) {
        v = Value::string(v.str + rhs.str);
      } else {
        v = Value::unknown();
      }
    }
    return v;
  }

  Value arithmetic(const Value& a, const Value& b, std::string_view op) {
    using K = Value::Kind;
    if (!a.known() || !b.known()) return Value::unknown();
    if (a.kind == K::Null || b.kind == K::Null) return Value::null();
    // A value with no number in this dialect makes the result unknown. '5 apples' + 1 is 6 only
    // where texts are read by their leading number.
    const auto numeric = [&](const Value& v) -> std::optional<Value> {
      if (v.kind == K::Num) return v;
      if (v.kind == K::Str && d_.numeric_prefix_strings) return leading_number(v.str);
      if (v.kind == K::Bool && booleans_are_numbers()) return number_from_int64(v.b);
      return std::nullopt;
    };
    const auto x = numeric(a), y = numeric(b);
    if (!x || !y) return Value::unknown();
    const auto xi = as_int64(*x), yi = as_int64(*y);
    if (op == "+" || op == "-" || op == "*") {
      if (xi && yi) {
        std::int64_t r = 0;
        const bool overflow = op == "+"   ? __builtin_add_overflow(*xi, *yi, &r)
                              : op == "-" ? __builtin_sub_overflow(*xi, *yi, &r)
                                          : __builtin_mul_overflow(*xi, *yi, &r);
        // An overflowing integer result falls through to long double: 9223372036854775807 + 1 is
        // then about 9.2e18, without exact digits.
        if (!overflow) return number_from_int64(r);
      }
      const long double r = op == "+" ? x->num + y->num : op == "-" ? x->num - y->num : x->num * y->num;
      return std::isfinite(r) ? number_from_double(r) : Value::unknown();
    }
    // Division and remainder agree across engines only on integers that divide evenly.
    if (!xi || !yi || *yi == 0 || (*xi == INT64_MIN && *yi == -1)) return Value::unknown();
    if (op == "%" || equals_word(op, "mod")) return number_from_int64(*xi % *yi);
    if (*xi % *yi != 0) return Value::unknown();
    return number_from_int64(*xi / *yi);
  }

  // The bitwise operators, of whole numbers not below zero (a text read as one where the engine
  // reads texts as numbers); | below &, below the shifts, below + and -.
  Value bitwise(const Value& a, const Value& b, std::string_view op) {
    using K = Value::Kind;
    if (!a.known() || !b.known()) return Value::unknown();
    if (a.kind == K::Null || b.kind == K::Null) return Value::null();
    const auto whole = [&](const Value& v) -> std::optional<std::int64_t> {
      const Value n = v.kind == K::Str && d_.numeric_prefix_strings ? leading_number(v.str) : v;
      if (n.kind == K::Bool && booleans_are_numbers()) return n.b ? 1 : 0;
      if (n.kind != K::Num) return std::nullopt;
      const auto i = as_int64(n);
      // Negative numbers are left out, so the shifts below never meet a sign bit. Fractions and
      // integers beyond 64 bits are refused by as_int64.
      if (!i || *i < 0) return std::nullopt;
      return i;
    };
    const auto x = whole(a), y = whole(b);
    if (!x || !y) return Value::unknown();
    if (op == "&") return number_from_int64(*x & *y);
    if (op == "|") return number_from_int64(*x | *y);
    if (op == "^") return number_from_int64(*x ^ *y);
    // Shifting a 64-bit value by 64 or more is undefined in C++, so the amount is bounded before
    // either shift.
    if (*y >= 63) return Value::unknown();
    if (op == ">>") return number_from_int64(*x >> *y);
    // The left shift is done only if the result fits: for a shift by 62 the largest allowed value
    // is 1, and 2 gives unknown.
    if (*x > (INT64_MAX >> *y)) return Value::unknown();
    return number_from_int64(*x << *y);
  }

  // The levels of the bitwise operators, lowest first; past the last, + and -.
  static constexpr std::array<std::array<std::string_view, 2>, 3> kBitLevels{{{"|", ""}, {"&", ""}, {"<<", ">>"}}};

  Value bit_or(std::size_t level = 0) {
    if (level == kBitLevels.size()) return additive();
    // Each level reads its operands one level tighter: 1 | 2 & 3 is 1 | 2, which is 3, and 1 << 2
    // + 1 is 1 << 3, which is 8. An empty string in kBitLevels only pads a level with one
    // operator.
    Value v = bit_or(level + 1);
    while (true) {
      const auto& ops = kBitLevels[level];
      const auto op = std::find_if(ops.begin(), ops.end(), [&](std::string_view o) { return !o.empty() && op_at(o); });
      if (op == ops.end()) return v;
      ++i_;
      v = bitwise(v, bit_or(level + 1), *op);
    }
  }

  Value additive() {
    Value v = multiplicative();
    while (op_at("+") || op_at("-")) {
      const std::string_view op = r_.text(tok());
      ++i_;
      // The result so far is the left operand, which groups from the left: 5 - 2 - 1 is 3 - 1,
      // which is 2.
      v = arithmetic(v, multiplicative(), op);
    }
    return v;
  }

  Value multiplicative() {
    Value v = caret();
    while (op_at("*") || op_at("/") || op_at("%") || word_at("div") || word_at("mod")) {
      std::string_view op = r_.text(tok());
      // DIV takes the rule for /, so 6 DIV 2 is 3 and 7 DIV 2 is unknown.
      if (equals_word(op, "div")) op = "/";
      ++i_;
      v = arithmetic(v, caret(), op);
    }
    return v;
  }

  // a ^ b, binding tighter than * and /, as the dialect computes it: a power, or an XOR.
  Value caret() {
    Value v = unary();
    // Grouped from the left: as a power, 2 ^ 3 ^ 2 is 8 ^ 2, which is 64. The operands are unary,
    // so -2 ^ 2 is (-2) ^ 2, which is 4.
    while (op_at("^")) {
      ++i_;
      Value rhs = unary();
      if (d_.caret == Caret::Xor) {
        v = bitwise(v, rhs, "^");
      } else if (d_.caret == Caret::Power && v.kind == Value::Kind::Num && rhs.kind == Value::Kind::Num) {
        const long double p = std::pow(v.num, rhs.num);
        // A power without a finite value, such as 0 ^ -1, is unknown.
        v = std::isfinite(p) ? number_from_double(p) : Value::unknown();
      } else {
        v = (v.kind == Value::Kind::Null || rhs.kind == Value::Kind::Null) && v.known() && rhs.known() ? Value::null()
                                                                                                    : Value::unknown();
      }
    }
    return v;
  }

  Value unary() {
    if (op_at("-") || op_at("+")) {
      const bool minus = op_at("-");
      ++i_;
      if (!deeper()) return Value::unknown();
      Value v = unary();
      --depth_;
      if (!minus) return v;
      // Minus is computed as 0 - v, so NULL, texts and booleans follow the same dialect rules as
      // in a subtraction.
      return arithmetic(number_from_int64(0), v, "-");
    }
    if (d_.pipes_are_or && op_at("!")) {
      ++i_;
      if (!deeper()) return Value::unknown();
      // Unlike NOT, ! binds to the unary value only: ! 1 = 0 is (! 1) = 0, while NOT 1 = 0 is NOT
      // (1 = 0).
      Value v = negate(unary());
      --depth_;
      return v;
    }
    Value v = primary();
    // Casts bind tighter than a sign and can be chained: in -'1'::int the string is cast before
    // the minus applies.
    while (op_at("::")) {
      ++i_;
      v = cast(v);
    }
    return v;
  }

  Value cast(const Value& v) {
    if (!more() || tok().kind != Tok::Word) return Value::unknown();
    const std::string_view type = r_.text(tok());
    // The type word is consumed even if the value is unknown, so that reading can go on behind it.
    // Only one word is taken; a length in parentheses stays unread.
    ++i_;
    if (!v.known()) return v;
    if (v.kind == Value::Kind::Null) return v;
    for (std::string_view t : {"int", "integer", "int2", "int4", "int8", "bigint", "smallint", "numeric", "decimal"}) {
      if (!equals_word(type, t)) continue;
      if (v.kind == Value::Kind::Num) return v;
      if (v.kind == Value::Kind::Str)
        if (auto n = parse_number_text(std::string(trim_ascii(v.str)))) return *n;
      return Value::unknown();
    }
    for (std::string_view t : {"text", "varchar"}) {
      if (!equals_word(type, t)) continue;
      if (v.kind == Value::Kind::Str) return v;
      // Only an exact number has a sure text: 12 gives '12', while for 1.5 or 1e20 the value is
      // kept but not its digits.
      if (v.kind == Value::Kind::Num && !v.exact.empty()) return Value::string(v.exact);
      return Value::unknown();
    }
    for (std::string_view t : {"bool", "boolean"}) {
      if (!equals_word(type, t)) continue;
      if (v.kind == Value::Kind::Bool) return v;
      if (v.kind == Value::Kind::Str)
        if (auto b = string_boolean(v.str)) return Value::boolean(*b);
      return Value::unknown();
    }
    return Value::unknown();
  }

  // Steps over a balanced parenthesised run starting at '('; false when it does not close.
  bool skip_parens() {
    int depth = 0;
    while (more()) {
      if (punct_at('(')) ++depth;
      if (punct_at(')') && --depth == 0) {
        ++i_;
        return true;
      }
      ++i_;
    }
    return false;
  }

  // CASE [x] WHEN c THEN v ... [ELSE v] END, at its CASE: the value of the first branch whose
  // test the engine finds true, the ELSE's (NULL without one) where none is; unknown once a test
  // before the deciding one is.
  Value case_value() {
    ++i_;
    if (!deeper()) return Value::unknown();
    // Comparisons inside the CASE must not shape the operand, and its parts are full conditions
    // even on the right side of a comparison. Both settings are put back after END.
    const bool top = top_, outer = postfix_only_;
    top_ = false;
    postfix_only_ = false;
    std::optional<Value> subject;
    if (!word_at("when")) subject = or_chain();
    std::optional<Value> result;
    bool unknown = false;
    // Once a test the row decides is met, the values the row may get: each branch from it on
    // that is not ruled out, up to the first whose test always holds, else the ELSE too.
    std::vector<Value> reachable;
    bool closed = false;
    while (word_at("when")) {
      ++i_;
      Value test = or_chain();
      // A CASE with a subject compares by =, so a NULL subject takes no WHEN branch, not even WHEN
      // NULL.
      if (subject) test = comparison(*subject, test, "=");
      if (!word_at("then")) return left_case();
      ++i_;
      Value v = or_chain();
      bool is_null = false;
      const auto t = truth(test, is_null);
      const bool maybe = !t && !is_null, sure = t && *t;
      if (maybe) unknown = unknown || !result;
      // For CASE WHEN a = 1 THEN 2 WHEN 1 = 1 THEN 2 END, the first test is undecided and adds 2,
      // the second is sure, adds 2 and closes the list; the CASE is then 2. Later branches are
      // still read, to move the cursor, but add nothing.
      if (unknown && !result && !closed && (maybe || sure)) {
        reachable.push_back(v);
        closed = sure;
      }
      if (sure && !result && !unknown) result = std::move(v);
    }
    Value otherwise = Value::null();
    if (word_at("else")) {
      ++i_;
      otherwise = or_chain();
    }
    if (!word_at("end")) return left_case();
    ++i_;
    --depth_;
    top_ = top;
    postfix_only_ = outer;
    if (unknown) {
      // Without a sure branch the ELSE can be reached as well. If there is none, NULL joins the
      // list, and a CASE whose branches are 2 becomes unknown.
      if (!closed) reachable.push_back(std::move(otherwise));
      return one_value(reachable);
    }
    return result ? *result : otherwise;
  }

  // IF(c, a, b) and IIF(c, a, b), at the name: a where the engine finds c true, b where false or
  // NULL, and where the row decides, their value if they have one.
  Value if_value() {
    // Steps over the name and its opening parenthesis, which primary() has already checked. Other
    // than three arguments ends in left_case().
    i_ += 2;
    if (!deeper()) return Value::unknown();
    const bool top = top_, outer = postfix_only_;
    top_ = false;
    postfix_only_ = false;
    Value parts[3];
    for (int k = 0; k < 3; ++k) {
      parts[k] = or_chain();
      if (!punct_at(k < 2 ? ',' : ')')) return left_case();
      ++i_;
    }
    --depth_;
    top_ = top;
    postfix_only_ = outer;
    bool is_null = false;
    const auto t = truth(parts[0], is_null);
    // NULL takes the third argument just as false does.
    if (t || is_null) return t && *t ? parts[1] : parts[2];
    return one_value({parts[1], parts[2]});
  }

  // The one value all of `values` are (constants alike in kind and value), else unknown.
  static Value one_value(const std::vector<Value>& values) {
    const auto same = [](const Value& a, const Value& b) {
      // Row text is not the same as anything, because its content is not known, and a hex number
      // differs from a plain one because it compares with strings in another way.
      if (a.kind != b.kind || a.row || b.row || a.hex_text != b.hex_text) return false;
      switch (a.kind) {
        case Value::Kind::Null: return true;
        case Value::Kind::Bool: return a.b == b.b;
        case Value::Kind::Num: return !a.exact.empty() && !b.exact.empty() ? a.exact == b.exact : a.num == b.num;
        case Value::Kind::Str: return a.str == b.str;
        case Value::Kind::Unknown: return false;
      }
      return false;
    };
    if (values.empty()) return Value::unknown();
    for (const Value& v : values)
      if (!same(values.front(), v)) return Value::unknown();
    return values.front();
  }

  // A CASE the reading cannot follow to its END: unknown, and read no further.
  Value left_case() {
    // With the cursor at end_, more() is false and the loops of the levels above stop.
    i_ = end_;
    return Value::unknown();
  }

  Value primary() {
    if (!more()) return Value::unknown();
    const Token& t = tok();
    const std::string_view text = r_.text(t);
    switch (t.kind) {
      case Tok::Number: {
        ++i_;
        if (t.prefix == 'x' || t.prefix == 'b') {
          std::uint64_t n = 0;
          for (char c : text.substr(2)) {
            const int digit = c <= '9' ? c - '0' : fold(c) - 'a' + 10;
            // Tested before the multiplication, so that n cannot wrap round; a value above the
            // signed 64-bit range is refused after the loop.
            if (n > (UINT64_MAX >> 4)) return Value::unknown();
            n = n * (t.prefix == 'x' ? 16 : 2) + static_cast<std::uint64_t>(digit);
          }
          if (n > static_cast<std::uint64_t>(INT64_MAX)) return Value::unknown();
          Value v = number_from_int64(static_cast<std::int64_t>(n));
          if (t.prefix == 'x' && d_.hex_strings) {
            std::string digits(text.substr(2));
            // An odd number of digits gets a leading zero to make whole bytes: 0x141 becomes 01
            // 41.
            if (digits.size() % 2) digits.insert(digits.begin(), '0');
            for (std::size_t k = 0; k + 1 < digits.size(); k += 2)
              v.str += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
            v.hex_text = true;
          }
          return v;
        }
        if (auto v = parse_number_text(text)) return *v;
        return Value::unknown();
      }
      case Tok::String: {
        ++i_;
        if ((t.prefix == 'x' && !d_.hex_strings) || t.prefix == 'b' || !t.closed) return Value::unknown();
        std::string v = token_value(r_, t);
        // U&'..' escapes are the dialect's own; one without escapes is the plain string.
        if (t.prefix == 'u' && v.find('\\') != std::string::npos) return Value::unknown();
        return Value::string(std::move(v));
      }
      case Tok::QuotedName: {
        // Noted before the cursor moves. The rest of a dotted name is then stepped over, and a
        // name followed by a parenthesis is a call, not the row's column.
        const bool row = i_ == row_at_;
        ++i_;
        while (row && punct_at('.') && i_ + 1 < r_.code.size()) i_ += 2;
        return row && !punct_at('(') ? Value::row_text() : Value::unknown();
      }
      case Tok::Param:
        ++i_;
        return Value::unknown();
      case Tok::Punct:
        if (text != "(") return Value::unknown();
        if (depth_ >= kMaxDepth) return Value::unknown();
        {
          const std::size_t open = i_;
          ++i_;
          if (word_at("select") || word_at("with") || word_at("values") || word_at("table")) {
            // A subquery is not valued, but it is skipped as a whole, so a comparison or an OR
            // after it can still be read.
            i_ = open;
            skip_parens();
            return Value::unknown();
          }
          const bool top = top_, outer = postfix_only_;
          ++depth_;
          // Parentheses hold a full condition again, even on the right side of a comparison: 1 =
          // (2 = 3). top_ is not cleared, so (1 = 1) has the same shape as 1 = 1.
          postfix_only_ = false;
          Value v = or_chain();
          postfix_only_ = outer;
          --depth_;
          top_ = top;
          if (!punct_at(')')) {
            // Content that is not one condition, such as the row value (1, 2), is taken back to
            // its opening parenthesis and skipped whole.
            i_ = open;
            skip_parens();
            return Value::unknown();
          }
          ++i_;
          return v;
        }
      case Tok::Word: {
        if (equals_word(text, "null")) {
          ++i_;
          return Value::null();
        }
        if (equals_word(text, "true") || equals_word(text, "false")) {
          ++i_;
          // Where booleans are numbers, TRUE is the number 1, so TRUE + 1 can be computed and TRUE
          // = 1 compares as numbers.
          if (booleans_are_numbers()) return number_from_int64(equals_word(text, "true"));
          return Value::boolean(equals_word(text, "true"));
        }
        // A character-set introducer before a string: the string.
        if (text.size() > 1 && text[0] == '_' && i_ + 1 < r_.code.size()) {
          const Token& next = r_.code_token(i_ + 1);
          // The string must touch the introducer. With a space between them the word is read as a
          // name.
          if (next.kind == Tok::String && next.start == t.end) {
            ++i_;
            return primary();
          }
        }
        if (equals_word(text, "case")) return case_value();
        if ((equals_word(text, "if") || equals_word(text, "iif")) && i_ + 1 < end_ &&
            r_.code_token(i_ + 1).kind == Tok::Punct && r_.sql[r_.code_token(i_ + 1).start] == '(')
          return if_value();
        if (equals_word(text, "not") || equals_word(text, "exists") ||
            equals_word(text, "interval") || equals_word(text, "date") || equals_word(text, "timestamp"))
          return Value::unknown();
        for (std::string_view w : kClauseWords)
          if (equals_word(text, w)) return Value::unknown();
        // A name or a call: a value of the row.
        const bool row = i_ == row_at_;
        ++i_;
        while (punct_at('.') && i_ + 1 < r_.code.size()) i_ += 2;
        if (punct_at('(')) {
          // The arguments are stepped over unread: a call is unknown even when they are constants.
          skip_parens();
          return Value::unknown();
        }
        return row ? Value::row_text() : Value::unknown();
      }
      default: return Value::unknown();
    }
  }

  const Lexed& r_;
  const LexDialect& d_;
  std::size_t i_;
  std::size_t end_;  // the reading stops here
  int depth_ = 0;
  bool top_ = true;        // reading the operand's own comparison, not one nested inside it
  bool compared_ = false;  // the operand compares at its top
  bool saw_string_ = false;
  bool postfix_only_ = false;               // reading a comparison's right side
  std::size_t row_at_ = static_cast<std::size_t>(-1);  // where the row's column stands, if anywhere
};

}  // namespace

std::optional<ConstantCondition> always_true_operand(const Lexed& lexed, std::size_t from) {
  if (from >= lexed.code.size()) return std::nullopt;
  Reader reader(lexed, from);
  ConditionShape shape = ConditionShape::Bare;
  const Value v = reader.operand(shape);
  // If nothing was read, or reading stopped short of a proper end, the rest could change the
  // result. For 1 = 1 foo the value is true but the cursor stands on foo, so there is no answer.
  if (reader.position() == from || !reader.at_boundary()) return std::nullopt;
  bool is_null = false;
  const auto t = reader.truth(v, is_null);
  if (!t || !*t) return std::nullopt;
  return ConstantCondition{reader.position(), shape};
}

// For 1 = 1 AND x = 2 this reads 1 = 1 and returns the index of the AND.
std::optional<ConstantCondition> always_true_leading_conjunct(const Lexed& lexed, std::size_t from) {
  if (from >= lexed.code.size()) return std::nullopt;
  Reader reader(lexed, from);
  ConditionShape shape = ConditionShape::Bare;
  const Value v = reader.operand(shape, true);
  // An end of the whole operand is refused here: the condition must be followed by AND. The case
  // without one is left to always_true_operand.
  if (reader.position() == from || reader.at_boundary() || !reader.at_conjunct_boundary()) return std::nullopt;
  bool is_null = false;
  const auto t = reader.truth(v, is_null);
  if (!t || !*t) return std::nullopt;
  return ConstantCondition{reader.position(), shape};
}

std::optional<ConstantCondition> always_true_past_literal(const Lexed& lexed, std::size_t from, std::size_t literal) {
  if (literal + 1 >= lexed.code.size()) return std::nullopt;
  Reader reader(lexed, from);
  // The name at `from` becomes text equal to no literal. Where booleans are numbers, name = 'x' =
  // 0 is then (false) = 0, which is true for such a row.
  reader.read_row_at(from);
  const Value v = reader.comparison_chain();
  // The chain must go on behind the literal. With `from` 0 and the literal at 2, name = 'x' ends
  // at 3 and is refused, while name = 'x' = 0 ends at 5.
  if (reader.position() <= literal + 1 || !reader.at_conjunct_boundary()) return std::nullopt;
  bool is_null = false;
  const auto t = reader.truth(v, is_null);
  if (!t || !*t) return std::nullopt;
  return ConstantCondition{reader.position(), ConditionShape::String};
}

bool always_false_operand(const Lexed& lexed, std::size_t from, bool lone_constants) {
  if (from >= lexed.code.size()) return false;
  Reader reader(lexed, from);
  ConditionShape shape = ConditionShape::Bare;
  const Value v = reader.operand(shape);
  if (reader.position() == from || !reader.at_boundary()) return false;
  // A constant standing alone, such as 0 or NULL, counts only if the caller asks for it; 1 = 2
  // counts either way.
  if (shape == ConditionShape::Bare && !lone_constants) return false;
  bool is_null = false;
  const auto t = reader.truth(v, is_null);
  // NULL counts as false, since a WHERE keeps no row for it. An undecided truth does not.
  return is_null || (t && !*t);
}

namespace {

// Words of the expression grammar, never a column of the row.
constexpr std::string_view kOperatorWords[] = {
    "and", "not", "is", "null", "true", "false", "unknown", "like", "ilike", "rlike", "regexp", "similar", "to",
    "sounds", "between", "symmetric", "in", "any", "some", "all", "exists", "cast", "as", "collate", "escape",
    "distinct", "div", "mod", "select", "binary", "array", "row", "interval", "glob", "match"};

// An aggregate or window function: a call of one is a value of the group's (or the window's) rows,
// whatever its arguments (COUNT(*), RANK()).
bool groups_rows(std::string_view word) { return text::aggregates_for(text::AggregateReader::Constant, word); }

bool among_words(std::string_view text, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (equals_word(text, w)) return true;
  return false;
}

}  // namespace

// Accepts an operand whose tokens name nothing of a row, even if its value cannot be computed,
// such as length('abc') > 2. It returns the index of the token that ends the operand.
std::optional<ConstantCondition> row_free_operand(const Lexed& lexed, std::size_t from) {
  const LexDialect& d = *lexed.dialect;
  const std::size_t end = std::min(lexed.code.size(), from + kMaxTokens);
  // Out-of-range indexes, including one before the first token, give Other, so neighbours can be
  // asked for freely. text_at has no such check and must follow a kind test.
  const auto kind_at = [&](std::size_t k) { return k < lexed.code.size() ? lexed.code_token(k).kind : Tok::Other; };
  const auto text_at = [&](std::size_t k) { return lexed.text(lexed.code_token(k)); };
  const auto punct_at = [&](std::size_t k, std::string_view p) { return kind_at(k) == Tok::Punct && text_at(k) == p; };
  const auto word_at = [&](std::size_t k, std::string_view w) { return kind_at(k) == Tok::Word && equals_word(text_at(k), w); };
  int depth = 0, cases = 0;
  bool strings = false;
  std::size_t i = from;
  // In this switch `continue` accepts the token and goes on, while `break` reaches the break below
  // it and ends the scan with i on the ending token.
  for (; i < end; ++i) {
    const Token& t = lexed.code_token(i);
    const std::string_view text = lexed.text(t);
    // Inside parentheses or an open CASE, a clause word or || does not end the operand.
    const bool top = depth == 0 && cases == 0;
    switch (t.kind) {
      case Tok::Punct:
        if (text == "(") {
          ++depth;
          continue;
        }
        if (text == ")") {
          if (depth == 0) break;
          --depth;
          continue;
        }
        if (text == ";" || (text == "," && depth == 0)) break;
        continue;
      case Tok::Operator:
        if (top && d.pipes_are_or && text == "||") break;
        continue;
      case Tok::Number: continue;
      case Tok::String:
        if (!t.closed) return std::nullopt;
        strings = true;
        continue;
      case Tok::QuotedName:
        // A quoted call, or a collation's name.
        if (punct_at(i + 1, "(") || (i > from && word_at(i - 1, "collate"))) continue;
        return std::nullopt;
      case Tok::Word: {
        if (equals_word(text, "case")) {
          ++cases;
          continue;
        }
        if (cases > 0 && (equals_word(text, "when") || equals_word(text, "then") || equals_word(text, "else"))) continue;
        if (cases > 0 && equals_word(text, "end")) {
          --cases;
          continue;
        }
        if (top && among_words(text, kClauseWords)) break;
        if (equals_word(text, "from")) {
          if (i > from && word_at(i - 1, "distinct")) continue;  // IS DISTINCT FROM
          return std::nullopt;                                     // a subquery reads a table
        }
        if (among_words(text, kOperatorWords)) continue;
        if (depth > 0 && among_words(text, kClauseWords)) continue;
        // A call, a type (after :: or AS), a collation, or a typed literal (int4 '1').
        if (punct_at(i + 1, "(") && groups_rows(text)) return std::nullopt;
        if (punct_at(i + 1, "(") || kind_at(i + 1) == Tok::String) continue;
        if (i > from && ((kind_at(i - 1) == Tok::Operator && text_at(i - 1) == "::") || word_at(i - 1, "as") ||
                         word_at(i - 1, "collate")))
          continue;
        return std::nullopt;  // a column, or a value of the session (current_date)
      }
      case Tok::Param:
        if (text.starts_with("@@")) continue;  // a variable of the server, the same for every row
        return std::nullopt;                  // a value the application binds
      default: return std::nullopt;  // a byte no engine reads
    }
    break;
  }
  // Nothing read, a condition longer than the bound, or one left open is not judged.
  if (i == from || (i == end && end < lexed.code.size()) || depth != 0 || cases != 0) return std::nullopt;
  // The second reading can only veto. 1 = 2 is known and not true and is dropped, while a call is
  // unknown and stays accepted.
  Reader reader(lexed, from);
  ConditionShape shape = ConditionShape::Bare;
  const Value v = reader.operand(shape);
  bool is_null = false;
  const auto truth = reader.truth(v, is_null);
  // Valued here and not true: false, NULL, or a value the engine refuses as a condition.
  if (reader.position() == i && v.known() && !(truth && *truth)) return std::nullopt;
  // If Reader stopped early, its shape covers only a part, so the shape is chosen by whether the
  // scan met a string.
  if (reader.position() != i) shape = strings ? ConditionShape::String : ConditionShape::Numeric;
  return ConstantCondition{i, shape};
}

bool like_matches(std::string_view text, std::string_view pattern, bool fold_case) {
  // Matching goes by code point, so _ stands for one character, not one byte: 'é' matches '_'. A
  // backslash is an ordinary character here.
  std::u32string t = base::decode_utf8_all(text), p = base::decode_utf8_all(pattern);
  if (fold_case) {
    for (auto& c : t)
      if (c >= U'A' && c <= U'Z') c += 32;
    for (auto& c : p)
      if (c >= U'A' && c <= U'Z') c += 32;
  }
  // Greedy wildcard matching with one resume point: the last % seen.
  std::size_t ti = 0, pi = 0, star = std::u32string::npos, resume = 0;
  while (ti < t.size()) {
    // A % in the pattern is left to the next branch even when the text holds a % at that place, or
    // it would match only itself.
    if (pi < p.size() && (p[pi] == U'_' || p[pi] == t[ti]) && p[pi] != U'%') {
      ++ti, ++pi;
    } else if (pi < p.size() && p[pi] == U'%') {
      star = pi++;
      resume = ti;
    } else if (star != std::u32string::npos) {
      // On a mismatch the last % takes one more character. For 'abc' and '%c', resume goes from 0
      // to 1 to 2, then c matches. Earlier % signs need no second try, because a later one can
      // take up any slack.
      pi = star + 1;
      ti = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'%') ++pi;
  // Once the text is used up, only % signs may remain in the pattern: 'ab' matches 'ab%' but not
  // 'ab_'.
  return pi == p.size();
}

}  // namespace quorlane::safety
