#include "engine/data_parity/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "engine/data_parity/numbers.hpp"

namespace quorlane::data_parity::json {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A single pass over the text with an explicit stack of open containers.
class Tokenizer {
 public:
  explicit Tokenizer(Document& doc) : d_(doc), t_(doc.text) {}

  void run() {
    Want want = Want::Value;
    for (;;) {
      skip_ws();
      if (want == Want::Value && open_.empty() && !d_.events.empty()) {
        // The top-level value is complete.
        if (p_ < t_.size()) return fail(p_ + 1, "trailing characters");
        return;
      }
      if (p_ >= t_.size()) {
        if (open_.empty()) return fail(p_, "EOF while parsing a value");
        if (want == Want::Value) return fail(p_, "EOF while parsing a value");
        return fail(p_, d_.events[open_.back()].kind == Kind::ArrStart ? "EOF while parsing a list"
                                                                     : "EOF while parsing an object");
      }
      char c = t_[p_];
      switch (want) {
        case Want::FirstElem:
          if (c == ']') {
            close(Kind::ArrEnd);
            want = after_value();
            continue;
          }
          want = Want::Value;
          continue;
        case Want::NextElem:
          if (c == ']') {
            close(Kind::ArrEnd);
            want = after_value();
          } else if (c == ',') {
            ++p_;
            skip_ws();
            if (p_ < t_.size() && t_[p_] == ']') return fail(p_ + 1, "trailing comma");
            want = Want::Value;
          } else {
            return fail(p_ + 1, "expected `,` or `]`");
          }
          continue;
        case Want::FirstKey:
          if (c == '}') {
            close(Kind::ObjEnd);
            want = after_value();
            continue;
          }
          want = Want::Key;
          continue;
        case Want::Key: {
          if (c != '"') return fail(p_ + 1, "key must be a string");
          std::string key;
          if (!string_body(key)) return;
          add(Kind::Key).s = std::move(key);
          want = Want::Colon;
          continue;
        }
        case Want::Colon:
          if (c != ':') return fail(p_ + 1, "expected `:`");
          ++p_;
          want = Want::Value;
          continue;
        case Want::NextMember:
          if (c == '}') {
            close(Kind::ObjEnd);
            want = after_value();
          } else if (c == ',') {
            ++p_;
            skip_ws();
            if (p_ < t_.size() && t_[p_] == '}') return fail(p_ + 1, "trailing comma");
            want = Want::Key;
          } else {
            return fail(p_ + 1, "expected `,` or `}`");
          }
          continue;
        case Want::Value:
          break;
      }
      // A value.
      if (c == '[' || c == '{') {
        if (static_cast<int>(open_.size()) + 1 > kMaxDepth) return fail(p_ + 1, "recursion limit exceeded");
        ++p_;
        open_.push_back(d_.events.size());
        add(c == '[' ? Kind::ArrStart : Kind::ObjStart);
        want = c == '[' ? Want::FirstElem : Want::FirstKey;
        continue;
      }
      if (c == '"') {
        std::string s;
        if (!string_body(s)) return;
        add(Kind::String).s = std::move(s);
      } else if (c == '-' || is_digit(c)) {
        if (!number()) return;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!literal()) return;
      } else {
        return fail(p_ + 1, "expected value");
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

  void skip_ws() {
    while (p_ < t_.size() && is_ws(t_[p_])) ++p_;
  }

  Event& add(Kind kind) {
    Event e;
    e.kind = kind;
    e.end = p_;
    d_.events.push_back(std::move(e));
    return d_.events.back();
  }

  void close(Kind kind) {
    ++p_;
    add(kind);
    d_.events[open_.back()].match = d_.events.size() - 1;
    open_.pop_back();
  }

  void fail(std::size_t offset, std::string_view message) {
    if (offset > t_.size()) offset = t_.size();
    d_.syntax_error = std::string(message) + position_text(t_, offset);
  }

  bool hex4(std::uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (p_ >= t_.size()) {
        fail(p_, "EOF while parsing a string");
        return false;
      }
      char h = t_[p_++];
      std::uint32_t v;
      if (h >= '0' && h <= '9') v = static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v = static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v = static_cast<std::uint32_t>(h - 'A' + 10);
      else {
        fail(p_, "invalid escape");
        return false;
      }
      out = out * 16 + v;
    }
    return true;
  }

  // Reads a string starting at its opening quote.
  bool string_body(std::string& out) {
    ++p_;
    for (;;) {
      if (p_ >= t_.size()) {
        fail(p_, "EOF while parsing a string");
        return false;
      }
      char c = t_[p_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) {
        fail(p_, "control character (\\u0000-\\u001F) found while parsing a string");
        return false;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= t_.size()) {
        fail(p_, "EOF while parsing a string");
        return false;
      }
      char e = t_[p_++];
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
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail(p_, "invalid unicode code point");
            return false;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (p_ + 1 >= t_.size() || t_[p_] != '\\' || t_[p_ + 1] != 'u') {
              fail(p_, "invalid unicode code point");
              return false;
            }
            p_ += 2;
            std::uint32_t lo;
            if (!hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) {
              fail(p_, "invalid unicode code point");
              return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          quorlane::base::append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default:
          fail(p_, "invalid escape");
          return false;
      }
    }
  }

  bool number() {
    std::size_t start = p_;
    bool negative = t_[p_] == '-';
    if (negative) ++p_;
    if (p_ >= t_.size()) {
      fail(p_, "EOF while parsing a value");
      return false;
    }
    if (!is_digit(t_[p_])) {
      fail(p_ + 1, "invalid number");
      return false;
    }
    if (t_[p_] == '0' && p_ + 1 < t_.size() && is_digit(t_[p_ + 1])) {
      fail(p_ + 2, "invalid number");
      return false;
    }
    while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
    bool is_float = false;
    if (p_ < t_.size() && t_[p_] == '.') {
      is_float = true;
      ++p_;
      if (p_ >= t_.size() || !is_digit(t_[p_])) {
        fail(p_ + 1, "invalid number");
        return false;
      }
      while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
    }
    if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
      is_float = true;
      ++p_;
      if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
      if (p_ >= t_.size() || !is_digit(t_[p_])) {
        fail(p_ + 1, "invalid number");
        return false;
      }
      while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
    }
    std::string_view digits = t_.substr(start, p_ - start);
    if (!is_float) {
      if (negative) {
        std::int64_t v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
          add(Kind::Int).i = v;
          return true;
        }
      } else {
        std::uint64_t v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
          add(Kind::UInt).u = v;
          return true;
        }
      }
      // Integers beyond 64 bits are read as floating point numbers.
    }
    double v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // Out of range is either too small (read as zero) or too large; the value left behind
    // tells neither, so the digits decide.
    if (r.ec == std::errc::result_out_of_range && below_one(digits)) {
      v = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || !std::isfinite(v)) {
      fail(p_, "number out of range");
      return false;
    }
    add(Kind::Float).f = v;
    return true;
  }

  // Whether a number text out of the double range is below 1 in magnitude: the power of ten
  // of its first significant digit, once the exponent is applied, is negative.
  static bool below_one(std::string_view number) {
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

  bool literal() {
    auto take = [&](std::string_view word) {
      for (std::size_t k = 0; k < word.size(); ++k) {
        if (p_ >= t_.size()) {
          fail(p_, "EOF while parsing a value");
          return false;
        }
        if (t_[p_] != word[k]) {
          fail(p_ + 1, "expected ident");
          return false;
        }
        ++p_;
      }
      return true;
    };
    char c = t_[p_];
    if (c == 't') {
      if (!take("true")) return false;
      add(Kind::Bool).b = true;
    } else if (c == 'f') {
      if (!take("false")) return false;
      add(Kind::Bool).b = false;
    } else {
      if (!take("null")) return false;
      add(Kind::Null);
    }
    return true;
  }

  Document& d_;
  std::string_view t_;
  std::size_t p_ = 0;
  std::vector<std::size_t> open_;
};

}  // namespace

Document tokenize(std::string_view text) {
  Document doc;
  doc.text = text;
  Tokenizer(doc).run();
  return doc;
}

std::string unknown_variant_message(std::string_view given, const std::string_view* names, std::size_t count) {
  std::string out = "unknown variant `" + std::string(given) + "`, expected ";
  if (count == 0) return out + "nothing";
  if (count == 1) return out + "`" + std::string(names[0]) + "`";
  out += "one of ";
  for (std::size_t k = 0; k < count; ++k) {
    if (k) out += ", ";
    out += "`" + std::string(names[k]) + "`";
  }
  return out;
}

Step Reader::fail(std::size_t offset, const std::string& message) const {
  return vernatic::unexpected(message + position_text(d_.text, pinned_ ? *pinned_ : offset));
}

Step Reader::syntax() const {
  if (d_.syntax_error) return vernatic::unexpected(*d_.syntax_error);
  return vernatic::unexpected("EOF while parsing a value" + position_text(d_.text, d_.text.size()));
}

std::size_t Reader::value_end(std::size_t i) const {
  const Event& e = ev(i);
  if ((e.kind == Kind::ArrStart || e.kind == Kind::ObjStart) && e.match != kNoMatch) return ev(e.match).end;
  return e.end;
}

Step Reader::skip(std::size_t i) const {
  if (i >= size()) return syntax();
  const Event& e = ev(i);
  if (e.kind == Kind::ArrStart || e.kind == Kind::ObjStart) {
    if (e.match == kNoMatch) return syntax();
    return e.match + 1;
  }
  return i + 1;
}

std::string Reader::describe(std::size_t i) const {
  const Event& e = ev(i);
  switch (e.kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return std::string("boolean `") + (e.b ? "true" : "false") + "`";
    case Kind::UInt: return "integer `" + std::to_string(e.u) + "`";
    case Kind::Int: return "integer `" + std::to_string(e.i) + "`";
    case Kind::Float: {
      std::string t = format_double(e.f);
      if (t.find('.') == std::string::npos) t += ".0";
      return "floating point `" + t + "`";
    }
    case Kind::String: return "string \"" + e.s + "\"";
    case Kind::ArrStart: return "sequence";
    case Kind::ObjStart: return "map";
    default: return "value";
  }
}

Step Reader::text(std::size_t i, std::string& out) const {
  if (i >= size()) return syntax();
  if (ev(i).kind != Kind::String) return fail(ev(i).end, "invalid type: " + describe(i) + ", expected a string");
  out = ev(i).s;
  return i + 1;
}

Step Reader::boolean(std::size_t i, bool& out) const {
  if (i >= size()) return syntax();
  if (ev(i).kind != Kind::Bool) return fail(ev(i).end, "invalid type: " + describe(i) + ", expected a boolean");
  out = ev(i).b;
  return i + 1;
}

Step Reader::u64(std::size_t i, std::uint64_t& out) const {
  if (i >= size()) return syntax();
  const Event& e = ev(i);
  if (e.kind == Kind::UInt) {
    out = e.u;
    return i + 1;
  }
  if (e.kind == Kind::Int) return fail(e.end, "invalid value: integer `" + std::to_string(e.i) + "`, expected u64");
  return fail(e.end, "invalid type: " + describe(i) + ", expected u64");
}

Step Reader::f64(std::size_t i, double& out) const {
  if (i >= size()) return syntax();
  const Event& e = ev(i);
  switch (e.kind) {
    case Kind::UInt: out = static_cast<double>(e.u); return i + 1;
    case Kind::Int: out = static_cast<double>(e.i); return i + 1;
    case Kind::Float: out = e.f; return i + 1;
    default: return fail(e.end, "invalid type: " + describe(i) + ", expected f64");
  }
}

Step Reader::variant_of(std::size_t i, const std::string_view* names, std::size_t count, std::size_t& out) const {
  if (i >= size()) return syntax();
  auto lookup = [&](const Event& name) -> Step {
    for (std::size_t k = 0; k < count; ++k)
      if (names[k] == name.s) {
        out = k;
        return std::size_t{0};
      }
    return fail(name.end, unknown_variant_message(name.s, names, count));
  };
  const Event& e = ev(i);
  if (e.kind == Kind::String) {
    Step r = lookup(e);
    if (!r) return r;
    return i + 1;
  }
  if (e.kind == Kind::ObjStart) {
    // The object form of a unit variant: {"name": null}.
    if (i + 1 >= size()) return syntax();
    const Event& key = ev(i + 1);
    if (key.kind != Kind::Key) return fail(key.end, "expected value");
    Step r = lookup(key);
    if (!r) return r;
    if (i + 2 >= size()) return syntax();
    if (ev(i + 2).kind != Kind::Null)
      return fail(ev(i + 2).end, "invalid type: " + describe(i + 2) + ", expected unit variant");
    if (i + 3 >= size()) return syntax();
    if (ev(i + 3).kind != Kind::ObjEnd) return fail(ev(i + 3).end, "expected `}`");
    return i + 4;
  }
  return fail(e.end, "expected value");
}

}  // namespace quorlane::data_parity::json
