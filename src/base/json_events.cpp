#include "base/json_events.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/utf8.hpp"

namespace quorlane::base::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a number text out of the double range is below 1 in magnitude: the power of ten
// of its first significant digit, once the exponent is applied, is negative.
bool below_one(std::string_view number) {
  std::size_t e = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, e);
  if (!mantissa.empty() && mantissa[0] == '-') mantissa.remove_prefix(1);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view t = number.substr(e + 1);
    bool minus = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
    for (char c : t) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
    if (minus) exponent = -exponent;
  }
  std::size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  std::int64_t place;
  if (std::size_t j = whole.find_first_not_of('0'); j != std::string_view::npos) {
    place = static_cast<std::int64_t>(whole.size() - j) - 1;
  } else if (std::size_t k = fraction.find_first_not_of('0'); k != std::string_view::npos) {
    place = -static_cast<std::int64_t>(k) - 1;
  } else {
    return true;  // zero
  }
  return place + exponent < 0;
}

// One past the first byte of the malformed UTF-8 sequence at p that breaks it (the text's size
// + 1 where the text ends inside it), byte by byte by the ranges each position allows.
std::size_t utf8_fault_end(std::string_view t, std::size_t p) {
  const auto b0 = static_cast<unsigned char>(t[p]);
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t n;
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 1;
  else if (b0 >= 0xE0 && b0 <= 0xEF) n = 2;
  else if (b0 >= 0xF0 && b0 <= 0xF4) n = 3;
  else return p + 1;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  for (std::size_t k = 1; k <= n; ++k) {
    if (p + k >= t.size()) return t.size() + 1;
    const auto b = static_cast<unsigned char>(t[p + k]);
    if (b < lo || b > hi) return p + k + 1;
    lo = 0x80, hi = 0xBF;
  }
  return p + n + 1;
}

}  // namespace


std::string_view fault_message(Fault f) { return kEventWording.faults[static_cast<std::size_t>(f)]; }

bool Lexer::hex4(std::uint32_t& out) {
  out = 0;
  for (int k = 0; k < 4; ++k) {
    if (p_ >= t_.size()) return fail(Fault::HexEnd, p_);
    const char h = t_[p_];
    std::uint32_t v;
    if (h >= '0' && h <= '9') v = static_cast<std::uint32_t>(h - '0');
    else if (h >= 'a' && h <= 'f') v = static_cast<std::uint32_t>(h - 'a' + 10);
    else if (h >= 'A' && h <= 'F') v = static_cast<std::uint32_t>(h - 'A' + 10);
    else return fail(Fault::BadHexDigit, p_);
    out = out * 16 + v;
    ++p_;
  }
  return true;
}

bool Lexer::string(std::string& out) {
  ++p_;
  return characters(out, true);
}

bool Lexer::string_body(std::string& out) { return characters(out, false); }

bool Lexer::characters(std::string& out, bool quoted) {
  for (;;) {
    if (p_ >= t_.size()) return quoted ? fail(Fault::StringEnd, p_) : true;
    const char c = t_[p_];
    if (quoted && c == '"') {
      ++p_;
      return true;
    }
    if (quoted && static_cast<unsigned char>(c) < 0x20) return fail(Fault::ControlCharacter, p_);
    if (c != '\\') {
      if (!rules_.utf8_only || static_cast<unsigned char>(c) < 0x80) {
        out += c;
        ++p_;
        continue;
      }
      char32_t cp;
      const std::size_t n = decode_utf8_at(t_, p_, cp);
      if (n == 0) return fail(Fault::BadUtf8, p_, utf8_fault_end(t_, p_));
      out.append(t_.substr(p_, n));
      p_ += n;
      continue;
    }
    ++p_;
    if (p_ >= t_.size()) return fail(Fault::EscapeEnd, p_);
    const char e = t_[p_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t cp;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(Fault::BadCodePoint, p_, p_);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (p_ + 1 >= t_.size() || t_[p_] != '\\' || t_[p_ + 1] != 'u') {
            const bool ends = p_ >= t_.size() || (t_[p_] == '\\' && p_ + 1 >= t_.size());
            // Read up to the first character that is not the `\u` wanted.
            const std::size_t read = ends ? t_.size() + 1 : t_[p_] == '\\' ? p_ + 2 : p_ + 1;
            return fail(ends ? Fault::SurrogateEnd : Fault::LoneSurrogate, p_, read);
          }
          p_ += 2;
          std::uint32_t low;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail(Fault::BadCodePoint, p_, p_);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(cp));
        break;
      }
      default: return fail(Fault::BadEscape, p_ - 1);
    }
  }
}

bool Lexer::number(Event& out) {
  const std::size_t start = p_;
  const bool negative = t_[p_] == '-';
  if (negative) ++p_;
  if (p_ >= t_.size()) return fail(Fault::NumberEnd, p_);
  if (!is_digit(t_[p_])) return fail(Fault::BadNumber, p_);
  if (t_[p_] == '0' && p_ + 1 < t_.size() && is_digit(t_[p_ + 1]) && !rules_.zero_ends_number) {
    ++p_;
    return fail(Fault::BadNumber, p_);
  }
  if (t_[p_] == '0') ++p_;
  else while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
  bool is_float = false;
  if (p_ < t_.size() && t_[p_] == '.') {
    is_float = true;
    ++p_;
    if (p_ >= t_.size() || !is_digit(t_[p_])) return fail(Fault::BadNumber, p_);
    while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
  }
  if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
    is_float = true;
    ++p_;
    if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
    if (p_ >= t_.size() || !is_digit(t_[p_])) return fail(Fault::BadNumber, p_);
    while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
  }
  const std::string_view digits = t_.substr(start, p_ - start);
  const char* last = digits.data() + digits.size();
  if (!is_float) {
    if (!negative) {
      const auto r = std::from_chars(digits.data(), last, out.u);
      if (r.ec == std::errc() && r.ptr == last) {
        out.kind = Kind::UInt;
        return true;
      }
    } else if (!rules_.negative_zero_float || digits != "-0") {
      const auto r = std::from_chars(digits.data(), last, out.i);
      if (r.ec == std::errc() && r.ptr == last) {
        out.kind = Kind::Int;
        return true;
      }
    }
    // Integers beyond 64 bits are read as floating point numbers.
  }
  double v = 0;
  const auto r = std::from_chars(digits.data(), last, v);
  // Out of range is either too small (read as zero) or too large; the value left behind
  // tells neither, so the digits decide.
  if (r.ec == std::errc::result_out_of_range && below_one(digits)) {
    v = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || !std::isfinite(v)) {
    return fail(Fault::NumberRange, start, p_);
  }
  out.kind = Kind::Float;
  out.f = v;
  return true;
}

bool Lexer::literal(std::string_view word) {
  for (const char c : word) {
    if (p_ >= t_.size()) return fail(Fault::LiteralEnd, p_);
    if (t_[p_] != c) return fail(Fault::BadLiteral, p_);
    ++p_;
  }
  return true;
}

namespace {

// A single pass over the text with an explicit stack of open containers.
class Tokenizer {
 public:
  Tokenizer(Document& doc, const TokenizeRules& rules)
      : d_(doc), rules_(rules), words_(*rules.wording), lex_(doc.text, rules.lex) {}

  void run() {
    if (rules_.byte_order_mark && !skip_byte_order_mark()) return;
    Want want = Want::Value;
    for (;;) {
      lex_.skip_ws();
      const std::size_t p = lex_.pos();
      const bool ended = text_ends_here();
      if (want == Want::Value && open_.empty() && !d_.events.empty()) {
        // The top-level value is complete.
        if (!ended) return misplaced(Situation::TrailingCharacters, p);
        return;
      }
      if (ended) {
        const std::size_t at = lex_.at_end() ? p : p + 1;
        if (open_.empty() || want == Want::Value) return fail(at, Situation::EndInValue);
        return fail(at, d_.events[open_.back()].kind == Kind::ArrStart ? Situation::EndInList : Situation::EndInObject);
      }
      const char c = lex_.peek();
      switch (want) {
        case Want::FirstElem:
        case Want::FirstKey: {
          const bool list = want == Want::FirstElem;
          if (c == (list ? ']' : '}')) {
            close(list ? Kind::ArrEnd : Kind::ObjEnd);
            want = after_value();
          } else {
            want = list ? Want::Value : Want::Key;
          }
          continue;
        }
        case Want::NextElem:
        case Want::NextMember: {
          const bool list = want == Want::NextElem;
          const char end = list ? ']' : '}';
          if (c == end) {
            close(list ? Kind::ArrEnd : Kind::ObjEnd);
            want = after_value();
          } else if (c == ',') {
            lex_.advance();
            lex_.skip_ws();
            if (!lex_.at_end() && lex_.peek() == end) return fail(lex_.pos() + 1, Situation::TrailingComma);
            want = list ? Want::Value : Want::Key;
          } else {
            return misplaced(list ? Situation::ExpectedListNext : Situation::ExpectedObjectNext, p);
          }
          continue;
        }
        case Want::Key: {
          if (c != '"') return misplaced(Situation::KeyNotString, p);
          std::string key;
          token_ = p;
          if (!lex_.string(key)) return lex_fail(Situation::KeyNotString);
          add(Kind::Key).s = std::move(key);
          want = Want::Colon;
          continue;
        }
        case Want::Colon:
          if (c != ':') return misplaced(Situation::ExpectedColon, p);
          lex_.advance();
          want = Want::Value;
          continue;
        case Want::Value:
          break;
      }
      // A value.
      if (c == '[' || c == '{') {
        if (rules_.max_depth > 0 && static_cast<int>(open_.size()) + 1 > rules_.max_depth)
          return fail(p + 1, Situation::TooDeep);
        lex_.advance();
        open_.push_back(d_.events.size());
        add(c == '[' ? Kind::ArrStart : Kind::ObjStart);
        want = c == '[' ? Want::FirstElem : Want::FirstKey;
        continue;
      }
      if (c == '"') {
        std::string s;
        token_ = p;
        if (!lex_.string(s)) return lex_fail(std::nullopt);
        add(Kind::String).s = std::move(s);
      } else if (c == '-' || is_digit(c)) {
        Event n;
        token_ = p;
        if (!lex_.number(n)) return lex_fail(std::nullopt);
        Event& e = add(n.kind);
        e.u = n.u;
        e.i = n.i;
        e.f = n.f;
        if (!lex_.at_end() && rules_.number_end_takes.find(lex_.peek()) != std::string_view::npos) ++e.end;
      } else if (c == 't' || c == 'f' || c == 'n') {
        const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
        if (!lex_.literal(word)) return lex_fail(std::nullopt);
        add(c == 'n' ? Kind::Null : Kind::Bool).b = c == 't';
      } else if (rules_.placement == Placement::NextToken && c == ':') {
        return fail(p + 1, Situation::StrayColon);
      } else if ((c == ']' || c == '}') && after_comma(p)) {
        return fail(p + 1, Situation::CloserAfterComma);
      } else if (c == ']' || c == '}' || c == ',') {
        return fail(p + 1, Situation::ExpectedValue);
      } else {
        return value_fail(p + 1, words(Situation::ExpectedValue));  // no token starts with it
      }
      want = after_value();
    }
  }

 private:
  enum class Want { Value, FirstElem, NextElem, FirstKey, Key, Colon, NextMember };

  // What may follow a complete value: the end of the text, or the next element or member
  // of the innermost open container.
  Want after_value() const {
    if (open_.empty()) return Want::Value;
    return d_.events[open_.back()].kind == Kind::ArrStart ? Want::NextElem : Want::NextMember;
  }

  bool text_ends_here() const { return lex_.at_end() || (rules_.nul_ends_text && lex_.peek() == '\0'); }

  bool after_comma(std::size_t p) const {
    while (p > 0 && is_ws(d_.text[p - 1])) --p;
    return p > 0 && d_.text[p - 1] == ',';
  }
  static bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  // The byte order mark is skipped; a first byte that starts it and is not followed by the rest
  // is a fault, placed after the first byte that differs.
  bool skip_byte_order_mark() {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    const std::string_view t = d_.text;
    if (t.empty() || t[0] != kMark[0]) return true;
    for (std::size_t k = 1; k < kMark.size(); ++k) {
      if (k >= t.size() || t[k] != kMark[k]) {
        fail(k + 1, Situation::ByteOrderMark);
        return false;
      }
    }
    lex_.seek(kMark.size());
    return true;
  }

  Event& add(Kind kind) {
    Event e;
    e.kind = kind;
    e.end = lex_.pos();
    d_.events.push_back(std::move(e));
    return d_.events.back();
  }

  void close(Kind kind) {
    lex_.advance();
    add(kind);
    d_.events[open_.back()].match = d_.events.size() - 1;
    open_.pop_back();
  }

  void fail(std::size_t offset, std::string_view message) {
    offset = std::min(offset, d_.text.size());
    d_.syntax_error = std::string(message) + position_text(d_.text, offset);
  }
  void fail(std::size_t offset, Situation s) { fail(offset, words(s)); }
  std::string_view words(Situation s) const { return words_.situations[static_cast<std::size_t>(s)]; }
  std::string_view words(Fault f) const { return words_.faults[static_cast<std::size_t>(f)]; }

  // A fault in reading a value's token, which a reader may word by the `\u` written since the
  // last string or number began.
  void value_fail(std::size_t offset, std::string_view message) {
    if (!words_.after_unicode_escape.empty() && token_ != kNoMatch &&
        d_.text.substr(token_, offset - std::min(offset, token_)).find("\\u") != std::string_view::npos)
      message = words_.after_unicode_escape;
    fail(offset, message);
  }

  // A character at p that cannot stand where it does. A reader that places faults after the
  // token there reads it whole first; a fault in reading it is the place's fault, but for a
  // string the text cuts off, and a colon is a stray colon but after the outer value.
  void misplaced(Situation s, std::size_t p) {
    if (rules_.placement == Placement::NextCharacter) return fail(p + 1, s);
    Lexer lex(d_.text, rules_.lex);
    lex.seek(p);
    const char c = d_.text[p];
    bool ok = true;
    std::string text;
    Event number;
    if (c == '"' || c == '-' || is_digit(c)) token_ = p;
    if (c == '"') ok = lex.string(text);
    else if (c == '-' || is_digit(c)) ok = lex.number(number);
    else if (c == 't' || c == 'f' || c == 'n') ok = lex.literal(c == 't' ? "true" : c == 'f' ? "false" : "null");
    else lex.advance();
    if (c == ':' && s != Situation::TrailingCharacters) s = Situation::StrayColon;
    if (ok) return fail(lex.pos(), s);
    if (lex.fault().fault == Fault::StringEnd) return fail(lex.fault().read, words(Fault::StringEnd));
    fail(lex.fault().read, s);
  }

  // A scalar's fault. `place`: the situation of a key, which a token-placing reader words by its
  // place. A reader that places after the character words a \u escape's fault after its digits
  // and a number out of range at its end; one that places after the token, where reading stopped.
  void lex_fail(std::optional<Situation> place) {
    const LexFault& f = lex_.fault();
    if (rules_.placement == Placement::NextToken) {
      if (place && f.fault != Fault::StringEnd) return fail(f.read, *place);
      if (place || f.fault == Fault::StringEnd || f.fault == Fault::ControlCharacter || f.fault == Fault::NumberRange)
        return fail(f.read, words(f.fault));
      return value_fail(f.read, words(f.fault));
    }
    switch (f.fault) {
      case Fault::BadCodePoint:
      case Fault::LoneSurrogate:
      case Fault::SurrogateEnd: return fail(f.at, words(f.fault));
      case Fault::NumberRange: return fail(f.end, words(f.fault));
      default: return fail(f.at + 1, words(f.fault));
    }
  }

  Document& d_;
  const TokenizeRules& rules_;
  const Wording& words_;
  Lexer lex_;
  std::vector<std::size_t> open_;
  std::size_t token_ = kNoMatch;  // where the last string or number began
};

}  // namespace

Document tokenize(std::string_view text, const TokenizeRules& rules) {
  Document doc;
  doc.text = text;
  Tokenizer(doc, rules).run();
  return doc;
}

std::string position_text(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < offset; ++k)
    if (text[k] == '\n') ++line, line_start = k + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

}  // namespace quorlane::base::json
