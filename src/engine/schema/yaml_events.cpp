/*
 * Turns the first YAML document of a text into a flat list of events and decides what its plain
 * words mean. parse_first_document runs yaml-cpp over a Collector, which appends events and links
 * starts to ends and aliases to anchored nodes by index. load_generic then walks the list to build
 * a JSON value, and describe words a single event for messages; both resolve scalars through the
 * same word and number parsers. A syntax error does not discard the events gathered before it, so
 * whoever walks the list must look at syntax_error as well.
 */
#include "engine/schema/yaml_events.hpp"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <map>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <sstream>

#include "engine/schema/model.hpp"

namespace quorlane::schema::yaml {

namespace {

constexpr std::string_view kCoreTag = "tag:yaml.org,2002:";

bool plain_terminator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','
                                       || c == ']' || c == '}' || c == '#'; }

// yaml-cpp reports every null-looking plain scalar without its text; the document still
// has it at the event's position. An empty node's position is that of the next token, which
// may itself start with a null word, so a word followed by ": " is a key, not this value.
std::string recover_null_text(std::string_view src, std::size_t pos, bool is_key) {
  if (pos >= src.size()) return "";
  std::size_t p = pos;
  // Node properties (anchor, tag) may precede the scalar.
  while (p < src.size() && (src[p] == '&' || src[p] == '!')) {
    while (p < src.size() && !plain_terminator(src[p])) ++p;
    while (p < src.size() && (src[p] == ' ' || src[p] == '\t')) ++p;
  }
  for (std::string_view w : {"null", "Null", "NULL", "~"}) {
    if (src.substr(p, w.size()) != w) continue;
    std::size_t q = p + w.size();
    if (q < src.size() && !plain_terminator(src[q]) && src[q] != ':') continue;
    std::size_t r = q;
    while (r < src.size() && (src[r] == ' ' || src[r] == '\t')) ++r;
    const bool key_follows = r < src.size() && src[r] == ':' &&
                             (r + 1 >= src.size() || src[r + 1] == ' ' || src[r + 1] == '\n' || src[r + 1] == '\r');
    // Take an empty value "a:" with the line "null: 1" below it: the position found is that of
    // null, but the colon shows it is the next key, so the value's text is empty. When the word is
    // itself the key being read, it is returned.
    if (key_follows) return is_key ? std::string(w) : "";
    if (q < src.size() && src[q] == ':') continue;
    return std::string(w);
  }
  return "";
}

// Builds the event list while yaml-cpp calls it node by node. An event is known by its index in
// out_: open_, anchors_ and `target` hold such indices, which stay valid when the vector grows,
// where pointers would not.
class Collector : public YAML::EventHandler {
 public:
  Collector(std::string_view src, std::vector<Event>& out) : src_(src), out_(out) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Event e = make(Event::Kind::Scalar, mark, anchor);
    e.plain = true;
    // The key or value state is read before push, which flips it.
    e.text = recover_null_text(src_, static_cast<std::size_t>(mark.pos), in_key_position());
    push(std::move(e), anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Event e = make(Event::Kind::Alias, mark, 0);
    auto it = anchors_.find(anchor);
    e.target = it == anchors_.end() ? kNoMatch : it->second;
    out_.push_back(std::move(e));
    node_done();
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Event e = make(Event::Kind::Scalar, mark, anchor);
    set_tag(e, tag);
    e.text = value;
    push(std::move(e), anchor);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Event e = make(Event::Kind::SeqStart, mark, anchor);
    set_tag(e, tag);
    // Taken before push appends, so it is the index of the start event itself. push adds the
    // matching value_next_ entry, which keeps that stack as long as open_.
    std::size_t at = out_.size();
    push(std::move(e), anchor);
    open_.push_back(at);
  }
  void OnSequenceEnd() override { close(Event::Kind::SeqEnd); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Event e = make(Event::Kind::MapStart, mark, anchor);
    set_tag(e, tag);
    std::size_t at = out_.size();
    push(std::move(e), anchor);
    open_.push_back(at);
  }
  void OnMapEnd() override { close(Event::Kind::MapEnd); }

 private:
  static Event make(Event::Kind kind, const YAML::Mark& mark, YAML::anchor_t) {
    Event e;
    e.kind = kind;
    // yaml-cpp counts lines and columns from 0, events count from 1; a negative position is raised
    // to 0 first and so becomes 1.
    e.line = static_cast<std::size_t>(mark.line < 0 ? 0 : mark.line) + 1;
    e.column = static_cast<std::size_t>(mark.column < 0 ? 0 : mark.column) + 1;
    return e;
  }
  // yaml-cpp gives ? for an untagged plain node and ! for a quoted scalar. The latter leaves both
  // plain and tag unset, and that pair marks a scalar as text whatever it looks like.
  static void set_tag(Event& e, const std::string& tag) {
    if (tag == "?") {
      e.plain = true;
    } else if (tag != "!") {
      e.tag = tag;
    }
  }
  // In a mapping, nodes alternate between key and value.
  bool in_key_position() const { return !open_.empty() && out_[open_.back()].kind == Event::Kind::MapStart && !value_next_.back(); }
  // Runs once for each finished node and does nothing inside a list. For {a: [1]} the flag turns
  // after a and again when the list closes, not when it starts.
  void node_done() {
    if (!open_.empty() && out_[open_.back()].kind == Event::Kind::MapStart) value_next_.back() = !value_next_.back();
  }
  void push(Event e, YAML::anchor_t anchor) {
    const bool opens = e.kind == Event::Kind::SeqStart || e.kind == Event::Kind::MapStart;
    if (anchor) anchors_[anchor] = out_.size();
    out_.push_back(std::move(e));
    if (opens) {
      value_next_.push_back(false);
    } else {
      node_done();
    }
  }
  void close(Event::Kind kind) {
    Event e;
    e.kind = kind;
    if (!open_.empty()) {
      // The start event learns the index of its end. For [a, b] starting at 5 the end is at 8, so
      // spend_alias can tell the size, 8 - 5 + 1 = 4 events, without walking them.
      out_[open_.back()].target = out_.size();
      open_.pop_back();
      value_next_.pop_back();
    }
    out_.push_back(std::move(e));
    node_done();  // the closed collection was one node of its parent
  }

  // A view of the text copy held by parse_first_document, which must outlive the collector.
  std::string_view src_;
  std::vector<Event>& out_;
  std::vector<std::size_t> open_;
  std::vector<bool> value_next_;  // per open collection
  std::map<YAML::anchor_t, std::size_t> anchors_;
};

class NullHandler : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

std::string syntax_text(const YAML::ParserException& e) {
  std::string msg = e.msg;
  if (msg == YAML::ErrorMsg::UNKNOWN_ANCHOR) msg = "unknown anchor";
  if (dynamic_cast<const YAML::DeepRecursion*>(&e) != nullptr) msg = "recursion limit exceeded";
  if (e.mark.is_null()) return msg;
  return msg + " at line " + std::to_string(e.mark.line + 1) + " column " + std::to_string(e.mark.column + 1);
}

// Gives a value only when from_chars consumes the whole text and the number fits T, so 12ab and an
// overflowing number both give nothing. from_chars takes no leading +, and a minus for signed
// types alone.
template <typename T>
std::optional<T> from_radix(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  T v{};
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
  if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
  return v;
}

bool starts_with_sign(std::string_view s) { return !s.empty() && (s[0] == '+' || s[0] == '-'); }

}  // namespace

namespace {
// Generous for anchors that share column lists between tables, far below what a text of
// nested aliases would expand to.
constexpr std::size_t kExpansionFactor = 16;
constexpr std::size_t kExpansionFloor = 4096;
}  // namespace

// Charges an alias with the number of events its target spans, 1 for a scalar, before the target
// is replayed. `spent` belongs to the caller and adds up over calls, so many small repeats count
// like one large one.
bool spend_alias(const Document& doc, std::size_t index, std::size_t& spent) {
  const std::size_t target = doc.events[index].target;
  std::size_t size = 1;
  if (target < doc.events.size()) {
    const Event& e = doc.events[target];
    const bool collection = e.kind == Event::Kind::SeqStart || e.kind == Event::Kind::MapStart;
    if (collection && e.target != kNoMatch && e.target > target) size = e.target - target + 1;
  }
  spent += size;
  return spent <= doc.expansion_budget;
}

base::Expected<Document, std::string> parse_first_document(std::string_view text) {
  Document doc;
  // Grows with the text: 100 bytes allow 16 * 100 + 4096 = 5696 events to be replayed through
  // aliases.
  doc.expansion_budget = kExpansionFactor * text.size() + kExpansionFloor;
  std::string owned(text);
  std::istringstream in(owned);
  YAML::Parser parser(in);
  Collector collector(owned, doc.events);
  bool found = false;
  try {
    found = parser.HandleNextDocument(collector);
  } catch (const YAML::ParserException& e) {
    // The failure is recorded, not returned: the events so far are kept with the message, and
    // `found` is set so that the text is not reported as empty.
    doc.syntax_error = syntax_text(e);
    found = true;
  } catch (const std::exception& e) {
    doc.syntax_error = e.what();
    found = true;
  }
  if (!found) return base::unexpected(std::string("EOF while parsing a value"));
  // After a syntax error the parser is not asked for more. Otherwise a second call shows whether
  // another document follows; an exception there means there was further content, so it counts as
  // one.
  if (!doc.syntax_error) {
    try {
      NullHandler ignore;
      doc.more_documents = parser.HandleNextDocument(ignore);
    } catch (const std::exception&) {
      doc.more_documents = true;
    }
  }
  return doc;
}

bool is_null_word(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> parse_bool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

// Digits behind a needless leading zero, as in 007 or -01, are to be read as text, which keeps
// their zeros. A lone 0 is a number.
bool digits_but_not_number(std::string_view s) {
  if (starts_with_sign(s)) s.remove_prefix(1);
  if (s.size() <= 1 || s[0] != '0') return false;
  for (char c : s.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

// Tries the 0x, 0o and 0b prefixes, then decimal; one leading + is allowed. 0x1F gives 31, while
// -5, +-5 and 007 give nothing.
std::optional<std::uint64_t> parse_unsigned(std::string_view s) {
  std::string_view u = s;
  if (!u.empty() && u[0] == '+') u.remove_prefix(1);
  for (auto [prefix, base] : {std::pair<std::string_view, int>{"0x", 16}, {"0o", 8}, {"0b", 2}}) {
    if (u.substr(0, 2) == prefix) {
      std::string_view rest = u.substr(2);
      if (starts_with_sign(rest)) return std::nullopt;
      if (auto v = from_radix<std::uint64_t>(rest, base)) return v;
    }
  }
  if (starts_with_sign(u)) return std::nullopt;
  if (digits_but_not_number(s)) return std::nullopt;
  return from_radix<std::uint64_t>(u, 10);
}

std::optional<std::int64_t> parse_signed(std::string_view s) {
  std::string_view u = s;
  if (!u.empty() && u[0] == '+') {
    u.remove_prefix(1);
    if (starts_with_sign(u)) return std::nullopt;
  }
  for (auto [prefix, base] : {std::pair<std::string_view, int>{"0x", 16}, {"0o", 8}, {"0b", 2}}) {
    if (u.substr(0, 2) == prefix) {
      std::string_view rest = u.substr(2);
      // 0x-5 would otherwise pass as -5, since from_chars takes a minus for a signed type.
      if (starts_with_sign(rest)) return std::nullopt;
      if (auto v = from_radix<std::int64_t>(rest, base)) return v;
    }
    if (s.size() > 3 && s[0] == '-' && s.substr(1, 2) == prefix) {
      std::string_view rest = s.substr(3);
      if (starts_with_sign(rest)) return std::nullopt;
      // The minus is joined to the digits before conversion so that the lowest value fits:
      // 0x8000000000000000 alone is above the signed range, but with the minus it is exactly the
      // minimum.
      std::string neg = "-" + std::string(rest);
      if (auto v = from_radix<std::int64_t>(neg, base)) return v;
    }
  }
  if (digits_but_not_number(s)) return std::nullopt;
  if (u.size() != s.size()) return from_radix<std::int64_t>(u, 10);  // "+5" fits unsigned already
  return from_radix<std::int64_t>(s, 10);
}

__extension__ typedef unsigned __int128 WideUnsigned;

// Finds integers past 64 bits that still fit in 128, such as 18446744073709551616, so that callers
// can tell them from floats and text. Larger ones give false, and a decimal one is then left to
// parse_float.
bool is_wide_integer(std::string_view s) {
  if (parse_unsigned(s) || parse_signed(s) || digits_but_not_number(s)) return false;
  std::string_view u = s;
  bool neg = false;
  if (!u.empty() && (u[0] == '+' || u[0] == '-')) {
    neg = u[0] == '-';
    u.remove_prefix(1);
  }
  int base = 10;
  if (u.substr(0, 2) == "0x") base = 16, u.remove_prefix(2);
  else if (u.substr(0, 2) == "0o") base = 8, u.remove_prefix(2);
  else if (u.substr(0, 2) == "0b") base = 2, u.remove_prefix(2);
  if (u.empty()) return false;
  WideUnsigned v = 0;
  const WideUnsigned max = ~static_cast<WideUnsigned>(0);
  for (char c : u) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    // Tested before multiplying, since v * base + d would wrap round: v may be at most (max - d) /
    // base.
    if (v > (max - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (neg && v > (static_cast<WideUnsigned>(1) << 127)) return false;
  return true;
}

// Takes the YAML words for infinity and NaN, then decimal numerals. The scan by hand comes before
// from_chars because that also reads words such as inf and nan, which are text here. 007 would
// pass as 7, so callers test digits_but_not_number first.
std::optional<double> parse_float(std::string_view s) {
  std::string_view u = s;
  if (!u.empty() && u[0] == '+') {
    u.remove_prefix(1);
    if (starts_with_sign(u)) return std::nullopt;
  }
  if (u == ".inf" || u == ".Inf" || u == ".INF") return std::numeric_limits<double>::infinity();
  if (s == "-.inf" || s == "-.Inf" || s == "-.INF") return -std::numeric_limits<double>::infinity();
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  // Decimal numerals only: sign, digits, optional fraction, optional exponent.
  std::string_view d = u;
  std::size_t i = 0;
  if (i < d.size() && (d[i] == '-' || d[i] == '+')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < d.size() && d[i] >= '0' && d[i] <= '9') ++i, ++int_digits;
  if (i < d.size() && d[i] == '.') {
    ++i;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9') ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < d.size() && (d[i] == 'e' || d[i] == 'E')) {
    ++i;
    if (i < d.size() && (d[i] == '-' || d[i] == '+')) ++i;
    std::size_t exp_digits = 0;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != d.size()) return std::nullopt;
  std::string_view body = d;
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (p != body.data() + body.size()) return std::nullopt;
  // from_chars gives the same code for both directions and leaves v unchanged, so strtod tells
  // them apart: 1e-400 gives 0, while 1e400 gives infinity and is refused.
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as (nearly) zero; overflow is no float.
    double t = std::strtod(std::string(body).c_str(), nullptr);
    if (!std::isfinite(t)) return std::nullopt;
    return t;
  }
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string display_float(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, ec == std::errc() ? p : buf);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// Words a node for a message. The order of tests must match GenericLoader::scalar, or a message
// would name another type than the one loaded: null, boolean, integer, float, then text. !!float 5
// skips the integer test and is described as a floating point value.
std::string describe(const Document& doc, std::size_t index) {
  std::size_t guard = 0;
  while (index < doc.events.size() && doc.events[index].kind == Event::Kind::Alias &&
         doc.events[index].target != kNoMatch && guard++ < doc.events.size())
    index = doc.events[index].target;
  if (index >= doc.events.size()) return "unit value";
  const Event& e = doc.events[index];
  switch (e.kind) {
    case Event::Kind::SeqStart: return "sequence";
    case Event::Kind::MapStart: return "map";
    case Event::Kind::Scalar: break;
    default: return "unit value";
  }
  auto quoted = [&] { return "string \"" + e.text + "\""; };
  std::string kind;
  if (e.plain) {
    kind = "?";
  } else if (e.tag.rfind(kCoreTag, 0) == 0) {
    kind = e.tag.substr(kCoreTag.size());
  } else {
    return quoted();
  }
  if (kind == "str") return quoted();
  if ((kind == "?" || kind == "null") && is_null_word(e.text)) return "unit value";
  if (kind == "?" || kind == "bool")
    if (auto b = parse_bool(e.text)) return std::string("boolean `") + (*b ? "true" : "false") + "`";
  if (kind == "?" || kind == "int") {
    if (auto u = parse_unsigned(e.text)) return "integer `" + std::to_string(*u) + "`";
    if (auto i = parse_signed(e.text)) return "integer `" + std::to_string(*i) + "`";
    if (is_wide_integer(e.text)) return "integer `" + e.text + "`";
  }
  if (kind == "?" || kind == "float")
    if (!digits_but_not_number(e.text))
      if (auto f = parse_float(e.text)) return "floating point `" + display_float(*f) + "`";
  return quoted();
}

namespace {

// Turns events into a JSON value by recursion. node reads the one at `i` into `out` and returns
// the index after it, which is how the list and map loops step over nested content. `expanded`
// sums the alias costs of the whole load.
struct GenericLoader {
  const Document& doc;
  std::size_t expanded = 0;

  base::Expected<std::size_t, std::string> node(std::size_t i, int budget, nlohmann::ordered_json& out) {
    // Events run out before a node is complete when parsing stopped at a syntax error, so there is
    // a message to return.
    if (i >= doc.events.size()) return base::unexpected(*doc.syntax_error);
    const Event* e = &doc.events[i];
    std::size_t target = i;
    if (e->kind == Event::Kind::Alias) {
      if (e->target == kNoMatch) return base::unexpected(std::string("unknown anchor"));
      if (!spend_alias(doc, i, expanded)) return base::unexpected(std::string(kRepetitionLimit));
      target = e->target;
      // The target is replayed with the same budget, and each collection entered takes one from
      // it, so a list that holds an alias to itself ends in an error instead of endless recursion.
      // The next index follows the alias, not the target.
      auto r = node(target, budget, out);
      if (!r) return r;
      return i + 1;
    }
    switch (e->kind) {
      case Event::Kind::Scalar: {
        auto v = scalar(*e);
        if (!v) return base::unexpected(std::move(v).error());
        out = std::move(*v);
        return i + 1;
      }
      case Event::Kind::SeqStart: {
        if (budget <= 0) return base::unexpected(std::string("recursion limit exceeded"));
        out = nlohmann::ordered_json::array();
        std::size_t j = i + 1;
        for (;;) {
          if (j >= doc.events.size()) return base::unexpected(*doc.syntax_error);
          if (doc.events[j].kind == Event::Kind::SeqEnd) return j + 1;
          nlohmann::ordered_json item;
          auto r = node(j, budget - 1, item);
          if (!r) return r;
          out.push_back(std::move(item));
          j = *r;
        }
      }
      case Event::Kind::MapStart: {
        if (budget <= 0) return base::unexpected(std::string("recursion limit exceeded"));
        out = nlohmann::ordered_json::object();
        std::size_t j = i + 1;
        for (;;) {
          if (j >= doc.events.size()) return base::unexpected(*doc.syntax_error);
          if (doc.events[j].kind == Event::Kind::MapEnd) return j + 1;
          // A repeated key overwrites the earlier value but keeps its first place in the order.
          nlohmann::ordered_json key, value;
          auto k = node(j, budget - 1, key);
          if (!k) return k;
          auto v = node(*k, budget - 1, value);
          if (!v) return v;
          // Only text keys can be looked up by name; other keys are kept out.
          if (key.is_string()) out[key.get<std::string>()] = std::move(value);
          j = *v;
        }
      }
      default: return base::unexpected(std::string("unexpected end of collection"));
    }
  }

  // A quoted scalar, or one with a tag outside the core set, is text at once. Unsigned is tried
  // before signed, so values up to 2^64 - 1 fit and -5 falls to the signed parser.
  static base::Expected<nlohmann::ordered_json, std::string> scalar(const Event& e) {
    std::string kind;
    if (e.plain) kind = "?";
    else if (e.tag.rfind(kCoreTag, 0) == 0) kind = e.tag.substr(kCoreTag.size());
    else return nlohmann::ordered_json(e.text);
    if (kind == "str") return nlohmann::ordered_json(e.text);
    if ((kind == "?" || kind == "null") && is_null_word(e.text)) return nlohmann::ordered_json(nullptr);
    if (kind == "?" || kind == "bool")
      if (auto b = parse_bool(e.text)) return nlohmann::ordered_json(*b);
    if (kind == "?" || kind == "int") {
      if (auto u = parse_unsigned(e.text)) return nlohmann::ordered_json(*u);
      if (auto i = parse_signed(e.text)) return nlohmann::ordered_json(*i);
      // Without this error the float test below would take a decimal integer of this size and lose
      // digits.
      if (is_wide_integer(e.text))
        return base::unexpected("invalid type: integer `" + e.text + "`, expected any YAML value");
    }
    if (kind == "?" || kind == "float")
      if (!digits_but_not_number(e.text))
        if (auto f = parse_float(e.text)) {
          // NaN is kept positive.
          double v = std::isnan(*f) ? std::fabs(*f) : *f;
          return nlohmann::ordered_json(v);
        }
    return nlohmann::ordered_json(e.text);
  }
};

}  // namespace

// The checks have an order: first an error met in the walk, then a syntax error, which may lie
// after a root that was read whole, and last the presence of further documents.
base::Expected<nlohmann::ordered_json, std::string> load_generic(std::string_view text) {
  auto doc = parse_first_document(text);
  if (!doc) return base::unexpected(std::move(doc).error());
  GenericLoader loader{*doc};
  nlohmann::ordered_json out;
  auto r = loader.node(0, kNestingBudget, out);
  if (!r) return base::unexpected(std::move(r).error());
  if (doc->syntax_error) return base::unexpected(*doc->syntax_error);
  if (doc->more_documents) return base::unexpected(std::string(kMoreThanOneDocument));
  return out;
}

}  // namespace quorlane::schema::yaml
