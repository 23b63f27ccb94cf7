// The one JSON tokenizer of the readers of outside JSON. A Lexer reads the scalars (strings
// with their escapes, numbers, the three words) for every reader; tokenize() cuts a whole text
// into a flat list of events with it, the form the document readers read records from: no
// recursion over the text, containers matched by index, every event's end offset kept for the
// messages. Each document reader gives where its syntax faults are placed and how they are worded
// (TokenizeRules, Wording). A reader that reads as it goes (the policy) drives the Lexer itself.
#pragma once

#include <array>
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
  EscapeEnd,         // the text ends right after a string's backslash
  ControlCharacter,  // a raw control character inside a string
  BadEscape,         // a backslash before no escape
  BadHexDigit,       // a \u escape with a digit that is not hex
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
inline constexpr std::size_t kFaults = static_cast<std::size_t>(Fault::BadLiteral) + 1;

// `at` is the index of the character at fault (the text's size where the text ended); `end`
// is where the scan stopped, which the event readers place a range fault at; `read` is one past
// the last character the scan looked at (the text's size + 1 where it looked past the end): a
// malformed UTF-8 sequence is read up to its first wrong byte, a leading surrogate up to what
// stands where its trailing escape should.
struct LexFault {
  Fault fault = Fault::StringEnd;
  std::size_t at = 0;
  std::size_t end = 0;
  std::size_t read = 0;
};

// The words of a fault as the event readers give them.
std::string_view fault_message(Fault f);

// Where the readers differ in what they take.
struct LexRules {
  bool utf8_only = false;            // a string's raw bytes must be UTF-8
  bool negative_zero_float = false;  // -0 is the floating -0.0, not the integer 0
  bool zero_ends_number = false;     // a leading 0 is a whole number: 01 is 0, then 1
};

class Lexer {
 public:
  Lexer(std::string_view text, LexRules rules) : t_(text), rules_(rules) {}

  std::string_view text() const { return t_; }
  std::size_t pos() const { return p_; }
  bool at_end() const { return p_ >= t_.size(); }
  char peek() const { return t_[p_]; }
  void advance() { ++p_; }
  void seek(std::size_t p) { p_ = p; }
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
  bool fail(Fault f, std::size_t at) { return fail(f, at, at + 1); }
  bool fail(Fault f, std::size_t at, std::size_t read) {
    fault_ = {f, at, p_, read};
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

// Where a syntax fault is placed.
enum class Placement : std::uint8_t {
  NextCharacter,  // after the first character that cannot stand where it stands
  NextToken,      // after the whole token that stands there, or where reading that token failed
};

// What went wrong in the text's structure, as a reader words it.
enum class Situation : std::uint8_t {
  EndInValue,          // the text ends where a value is wanted
  EndInList,           // the text ends inside a list
  EndInObject,         // the text ends inside an object
  TrailingCharacters,  // more than the outer value
  TrailingComma,       // a list's `]` or an object's `}` right after a comma
  CloserAfterComma,    // the other container's closing bracket where a value follows a comma
  ExpectedListNext,    // after an element, neither `,` nor `]`
  ExpectedObjectNext,  // after a member, neither `,` nor `}`
  KeyNotString,
  ExpectedColon,
  ExpectedValue,       // a character no value starts with
  TooDeep,
  ByteOrderMark,       // a first byte that starts the UTF-8 byte order mark, which does not follow
  StrayColon,          // a colon where a key, a value or what follows one is wanted, by a token-placing reader
};
inline constexpr std::size_t kSituations = static_cast<std::size_t>(Situation::StrayColon) + 1;

// A reader's words for each situation and for each fault of a value's scalar. A fault of a token
// read whole where no such token may stand is worded by its place, and a string cut off by the
// end of the text by its fault.
struct Wording {
  std::array<std::string_view, kSituations> situations;
  std::array<std::string_view, kFaults> faults;
  // Where not empty: the words of a fault in reading a value's token (a character no token starts
  // with among them), but for a string the text cuts off, a raw control character and a number out
  // of range, when the text from the start of the last string or number up to the fault holds `\u`.
  std::string_view after_unicode_escape = {};
};

constexpr bool complete(const Wording& w) {
  for (const std::string_view s : w.situations)
    if (s.empty()) return false;
  for (const std::string_view s : w.faults)
    if (s.empty()) return false;
  return true;
}

// The words the event readers share.
inline constexpr Wording kEventWording = {
    .situations = {
        "EOF while parsing a value",  // EndInValue
        "EOF while parsing a list",  // EndInList
        "EOF while parsing an object",  // EndInObject
        "trailing characters",  // TrailingCharacters
        "trailing comma",  // TrailingComma
        "expected value",  // CloserAfterComma
        "expected `,` or `]`",  // ExpectedListNext
        "expected `,` or `}`",  // ExpectedObjectNext
        "key must be a string",  // KeyNotString
        "expected `:`",  // ExpectedColon
        "expected value",  // ExpectedValue
        "recursion limit exceeded",  // TooDeep
        "expected value",  // ByteOrderMark
        "expected value",  // StrayColon
    },
    .faults = {
        "EOF while parsing a string",  // StringEnd
        "EOF while parsing a string",  // EscapeEnd
        "control character (\\u0000-\\u001F) found while parsing a string",  // ControlCharacter
        "invalid escape",  // BadEscape
        "invalid escape",  // BadHexDigit
        "EOF while parsing a string",  // HexEnd
        "invalid unicode code point",  // BadCodePoint
        "invalid unicode code point",  // LoneSurrogate
        "invalid unicode code point",  // SurrogateEnd
        "invalid unicode code point",  // BadUtf8
        "EOF while parsing a value",  // NumberEnd
        "invalid number",  // BadNumber
        "number out of range",  // NumberRange
        "EOF while parsing a value",  // LiteralEnd
        "expected ident",  // BadLiteral
    },
};
static_assert(complete(kEventWording));

struct TokenizeRules {
  LexRules lex;
  int max_depth = 0;  // arrays and objects nest at most this deep (the outer value is the first level); 0: no bound
  Placement placement = Placement::NextCharacter;
  const Wording* wording = &kEventWording;
  bool nul_ends_text = false;    // a NUL byte where a token would start ends the text
  bool byte_order_mark = false;  // the text may start with the UTF-8 byte order mark, which is skipped
  // Where the character right after a number is one of these, the number's event ends after it.
  std::string_view number_end_takes = {};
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
