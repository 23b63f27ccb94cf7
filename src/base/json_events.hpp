// The one JSON tokenizer of the readers of outside JSON. A Lexer reads the scalars (strings
// with their escapes, numbers, the three words) for every reader; tokenize() cuts a whole text
// into a flat list of events with it, the form the document readers read records from: no
// recursion over the text, containers matched by index, every event's end offset kept for the
// messages. A reader that reads as it goes (the policy) drives the Lexer itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.hpp"
#include "base/record_keys.hpp"

namespace quorlane::base::json {

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, ArrStart, ArrEnd, ObjStart, ObjEnd, Key };

inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

struct Event {
  Kind kind = Kind::Null;
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string s;
  std::size_t end = 0;           // byte offset just after the event's text
  std::size_t match = kNoMatch;  // ArrStart/ObjStart: index of the closing event
};

// What the lexer found wrong in a scalar.
enum class Fault : std::uint8_t {
  StringEnd,         // the text ends inside a string
  ControlCharacter,  // a raw control character inside a string
  BadEscape,         // a backslash before no escape, or a \u escape with a digit that is not hex
  HexEnd,            // the text ends inside the digits of a \u escape
  BadCodePoint,      // a \u escape that gives no character: a trailing surrogate first, or a
                     // leading one followed by an escape that is no trailing one
  LoneSurrogate,     // a leading surrogate followed by no \u escape
  SurrogateEnd,      // a leading surrogate where the text ends (or ends after a backslash)
  BadUtf8,           // raw bytes that are no UTF-8, where the reader's rules refuse them
  NumberEnd,         // the text ends after a minus sign
  BadNumber,
  NumberRange,       // a number beyond the floating range
  LiteralEnd,        // the text ends inside true, false or null
  BadLiteral,
};

// `at` is the index of the character at fault (the text's size where the text ended); `end`
// is where the scan stopped, which the event readers place a range fault at.
struct LexFault {
  Fault fault = Fault::StringEnd;
  std::size_t at = 0;
  std::size_t end = 0;
};

// The words of a fault as the event readers give them.
std::string_view fault_message(Fault f);

// Where the readers differ in what they take.
struct LexRules {
  bool utf8_only = false;            // a string's raw bytes must be UTF-8
  bool negative_zero_float = false;  // -0 is the floating -0.0, not the integer 0
};

class Lexer {
 public:
  Lexer(std::string_view text, LexRules rules) : t_(text), rules_(rules) {}

  std::string_view text() const { return t_; }
  std::size_t pos() const { return p_; }
  bool at_end() const { return p_ >= t_.size(); }
  char peek() const { return t_[p_]; }
  void advance() { ++p_; }
  void skip_ws() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }

  // Each reads one scalar at the current position (a string from its opening quote, a number
  // from its sign or first digit) and moves past it; false with fault() set when it is faulty.
  bool string(std::string& out);
  // The characters from the current position to the end of the text, read as a string's body
  // with its escapes: a JSON string written inside another text (a path's key in SQL), where a
  // quote or a raw control character is one more character.
  bool string_body(std::string& out);
  bool number(Event& out);  // kind UInt, Int or Float, with its value
  bool literal(std::string_view word);

  const LexFault& fault() const { return fault_; }

 private:
  bool fail(Fault f, std::size_t at) {
    fault_ = {f, at, p_};
    return false;
  }
  bool hex4(std::uint32_t& out);
  // A string's characters: up to its closing quote when `quoted`, else to the end of the text.
  bool characters(std::string& out, bool quoted);

  std::string_view t_;
  LexRules rules_;
  std::size_t p_ = 0;
  LexFault fault_;
};

struct Document {
  std::string_view text;
  std::vector<Event> events;
  std::optional<std::string> syntax_error;  // complete with its position
};

struct TokenizeRules {
  LexRules lex;
  int max_depth = 0;  // arrays and objects nest at most this deep (the outer value is the first level); 0: no bound
};

// The events of a whole text, up to its first syntax fault (kept in syntax_error).
Document tokenize(std::string_view text, const TokenizeRules& rules);

// The index of the event after the value read, or the message.
using Step = Expected<std::size_t, std::string>;

// " at line L column C" for a byte offset (the column counts the bytes of the line read).
std::string position_text(std::string_view text, std::size_t offset);

// The members of a record's object form, from the event after its '{' up to its '}': keys in any
// order, unknown keys skipped, each field at most once, the required ones present. on_field(field,
// value_index) reads one value. Src gives size(), ev(j), skip(j), fail(offset, message) and
// syntax() (the text's own fault, or the end of input).
template <typename Src, typename F>
Step object_fields(const Src& src, std::size_t j, const RecordKeys& keys, F&& on_field) {
  std::uint32_t seen = 0;
  for (;;) {
    if (j >= src.size()) return src.syntax();
    if (src.ev(j).kind == Kind::ObjEnd) break;
    const Event& key = src.ev(j);
    const int f = keys.field_index(key.s);
    Step r = Step(j + 1);
    if (f < 0) {
      r = src.skip(j + 1);
    } else {
      if (seen & (1U << f)) return src.fail(key.end, "duplicate field `" + key.s + "`");
      seen |= 1U << f;
      r = on_field(f, j + 1);
    }
    if (!r) return r;
    j = *r;
  }
  for (std::size_t f = 0; f < keys.field_count; ++f)
    if (keys.is_required(f) && !(seen & (1U << f)))
      return src.fail(src.ev(j).end, "missing field `" + std::string(keys.fields[f]) + "`");
  return j + 1;
}

}  // namespace quorlane::base::json
