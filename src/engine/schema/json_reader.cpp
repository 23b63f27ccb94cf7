// The schema document from JSON text. The parser only tokenises into a flat event list;
// the records are read from the list, so deep nesting never recurses beyond the budget
// and a fault early in the document is reported before a syntax fault later on.
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_events.hpp"
#include "engine/schema/model.hpp"
#include "engine/schema/record_reader.hpp"
#include "engine/schema/yaml_events.hpp"

namespace quorlane::schema {

namespace {

using detail::RecordKeys;
using detail::Step;

using base::json::position_text;
using JEvent = base::json::Event;
using JK = base::json::Kind;
constexpr std::size_t kNone = base::json::kNoMatch;

// Lets the SAX handler know how far the parser has read.
struct ReadMark {
  const char* base = nullptr;
  const char* last = nullptr;  // the last character handed to the parser
  std::size_t offset() const { return last ? static_cast<std::size_t>(last - base) + 1 : 0; }
};

struct TrackingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* p = nullptr;
  ReadMark* mark = nullptr;
  reference operator*() const {
    mark->last = p;
    return *p;
  }
  TrackingIterator& operator++() {
    ++p;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator t = *this;
    ++p;
    return t;
  }
  bool operator==(const TrackingIterator& o) const { return p == o.p; }
  bool operator!=(const TrackingIterator& o) const { return p != o.p; }
};

class Collector : public nlohmann::json_sax<nlohmann::json> {
 public:
  Collector(std::vector<JEvent>& out, ReadMark& mark) : out_(out), mark_(mark) {}

  bool null() override { return add(JK::Null); }
  bool boolean(bool v) override {
    add(JK::Bool);
    out_.back().b = v;
    return true;
  }
  bool number_integer(number_integer_t v) override {
    add_number(JK::Int);
    out_.back().i = v;
    return true;
  }
  bool number_unsigned(number_unsigned_t v) override {
    add_number(JK::UInt);
    out_.back().u = v;
    return true;
  }
  bool number_float(number_float_t v, const string_t&) override {
    if (!std::isfinite(v)) {
      range_error_ = true;
      return false;
    }
    add_number(JK::Float);
    out_.back().f = v;
    return true;
  }
  bool string(string_t& v) override {
    add(JK::String);
    out_.back().s = std::move(v);
    return true;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    open_.push_back(out_.size());
    return add(JK::ObjStart);
  }
  bool key(string_t& v) override {
    add(JK::Key);
    out_.back().s = std::move(v);
    return true;
  }
  bool end_object() override { return close(JK::ObjEnd); }
  bool start_array(std::size_t) override {
    open_.push_back(out_.size());
    return add(JK::ArrStart);
  }
  bool end_array() override { return close(JK::ArrEnd); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    error_position_ = position;
    error_text_ = ex.what();
    return false;
  }

  bool range_error() const { return range_error_; }
  std::size_t error_position() const { return error_position_; }
  const std::string& error_text() const { return error_text_; }
  std::optional<JK> last_kind() const {
    if (out_.empty()) return std::nullopt;
    return out_.back().kind;
  }

 private:
  bool add(JK kind) {
    JEvent e{kind};
    e.end = mark_.offset();
    out_.push_back(std::move(e));
    return true;
  }
  // A number ends one character before the parser's look-ahead.
  void add_number(JK kind) {
    add(kind);
    if (out_.back().end > 0 && mark_.last && !is_digitish(*mark_.last)) --out_.back().end;
  }
  static bool is_digitish(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }
  bool close(JK kind) {
    add(kind);
    if (!open_.empty()) {
      out_[open_.back()].match = out_.size() - 1;
      open_.pop_back();
    }
    return true;
  }

  std::vector<JEvent>& out_;
  ReadMark& mark_;
  std::vector<std::size_t> open_;
  bool range_error_ = false;
  std::size_t error_position_ = 0;
  std::string error_text_;
};

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The parser's fault in the wording the documents use.
std::string syntax_message(const Collector& c, std::string_view text) {
  const std::string& e = c.error_text();
  std::size_t at = c.error_position() == 0 ? 0 : c.error_position() - 1;
  if (at > text.size()) at = text.size();
  auto prev_non_ws = [&](std::size_t pos) -> char {
    while (pos > 0) {
      char ch = text[--pos];
      if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') return ch;
    }
    return '\0';
  };
  const char cur = at < text.size() ? text[at] : '\0';
  std::string msg;
  if (c.range_error() || contains(e, "number overflow")) {
    msg = "number out of range";
  } else if (contains(e, "unexpected end of input") || contains(e, "missing closing quote")) {
    if (contains(e, "missing closing quote") || contains(e, "invalid string")) msg = "EOF while parsing a string";
    else if (contains(e, "parsing object")) msg = "EOF while parsing an object";
    else if (contains(e, "parsing array")) msg = "EOF while parsing a list";
    else if (c.last_kind() == JK::ArrStart) msg = "EOF while parsing a list";
    else if (c.last_kind() == JK::ObjStart) msg = "EOF while parsing an object";
    else msg = "EOF while parsing a value";
  } else if (contains(e, "expected end of input")) {
    msg = "trailing characters";
  } else if (contains(e, "expected ':'")) {
    msg = "expected `:`";
  } else if (contains(e, "while parsing object key")) {
    msg = (cur == '}' && prev_non_ws(at) == ',') ? "trailing comma" : "key must be a string";
  } else if (contains(e, "while parsing object")) {
    msg = "expected `,` or `}`";
  } else if (contains(e, "while parsing array")) {
    msg = "expected `,` or `]`";
  } else if (contains(e, "control character")) {
    msg = "control character (\\u0000-\\u001F) found while parsing a string";
  } else if (contains(e, "surrogate") || contains(e, "\\u")) {
    msg = "invalid unicode code point";
  } else if (contains(e, "invalid string")) {
    msg = "invalid escape";
  } else if (contains(e, "invalid number") || contains(e, "invalid literal")) {
    // The token that failed starts at the last structural boundary.
    std::size_t start = at;
    while (start > 0) {
      char ch = text[start - 1];
      if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == ',' || ch == ':' || ch == '[' || ch == '{') break;
      --start;
    }
    char first = start < text.size() ? text[start] : '\0';
    if (first == 't' || first == 'f' || first == 'n') msg = "expected ident";
    else if (first == '-' || (first >= '0' && first <= '9')) msg = "invalid number";
    else msg = "expected value";
  } else if ((cur == ']' || cur == '}') && prev_non_ws(at) == ',') {
    msg = "trailing comma";
  } else {
    msg = "expected value";
  }
  return msg + position_text(text, c.error_position());
}

class JsonSource {
 public:
  JsonSource(const std::vector<JEvent>& ev, std::string_view text, std::optional<std::string> syntax)
      : ev_(ev), text_(text), syntax_(std::move(syntax)) {}

  template <typename F>
  Step record(std::size_t i, const RecordKeys& keys, F on_field) {
    if (i >= ev_.size()) return syntax();
    const JEvent& e = ev_[i];
    if (e.kind == JK::ArrStart) {
      if (auto d = enter(i); !d) return vernatic::unexpected(std::move(d).error());
      std::size_t j = i + 1, f = 0;
      for (; f < keys.field_count; ++f) {
        if (j >= ev_.size()) return syntax();
        if (ev_[j].kind == JK::ArrEnd) break;
        Step r = on_field(static_cast<int>(f), j);
        if (!r) return r;
        j = *r;
      }
      for (std::size_t g = f; g < keys.field_count; ++g)
        if (keys.is_required(g))
          return fail(j < ev_.size() ? ev_[j].end : text_.size(),
                      "invalid length " + std::to_string(g) + ", expected " + std::string(keys.name) + " with " +
                          std::to_string(keys.field_count) + " elements");
      if (j >= ev_.size()) return syntax();
      if (ev_[j].kind != JK::ArrEnd) return fail(ev_[j - 1].end + 1, surplus_message(ev_[j - 1].end));
      leave();
      return j + 1;
    }
    if (e.kind != JK::ObjStart) return fail(e.end, "invalid type: " + describe(i) + ", expected " + std::string(keys.name));
    if (auto d = enter(i); !d) return vernatic::unexpected(std::move(d).error());
    Step r = base::json::object_fields(*this, i + 1, keys, on_field);
    leave();
    return r;
  }

  template <typename F>
  Step list(std::size_t i, F on_elem) {
    if (i >= ev_.size()) return syntax();
    if (ev_[i].kind != JK::ArrStart) return fail(ev_[i].end, "invalid type: " + describe(i) + ", expected a sequence");
    if (auto d = enter(i); !d) return vernatic::unexpected(std::move(d).error());
    std::size_t j = i + 1;
    for (;;) {
      if (j >= ev_.size()) return syntax();
      if (ev_[j].kind == JK::ArrEnd) break;
      Step r = on_elem(j);
      if (!r) return r;
      j = *r;
    }
    leave();
    return j + 1;
  }

  template <typename F>
  Step map(std::size_t i, F on_entry) {
    if (i >= ev_.size()) return syntax();
    if (ev_[i].kind != JK::ObjStart) return fail(ev_[i].end, "invalid type: " + describe(i) + ", expected a map");
    if (auto d = enter(i); !d) return vernatic::unexpected(std::move(d).error());
    std::size_t j = i + 1;
    // A key written twice would silently drop the first entry.
    std::unordered_set<std::string> seen;
    for (;;) {
      if (j >= ev_.size()) return syntax();
      if (ev_[j].kind == JK::ObjEnd) break;
      if (!seen.insert(ev_[j].s).second) return fail(ev_[j].end, "duplicate key `" + ev_[j].s + "`");
      Step r = on_entry(ev_[j].s, j + 1);
      if (!r) return r;
      j = *r;
    }
    leave();
    return j + 1;
  }

  bool is_null(std::size_t i) const { return i < ev_.size() && ev_[i].kind == JK::Null; }
  std::size_t size() const { return ev_.size(); }
  const JEvent& ev(std::size_t i) const { return ev_[i]; }
  Step syntax() const {
    return vernatic::unexpected(syntax_ ? *syntax_ : "EOF while parsing a value" + position_text(text_, text_.size()));
  }
  Step fail(std::size_t offset, const std::string& msg) const {
    return vernatic::unexpected(msg + position_text(text_, offset));
  }

  Step skip(std::size_t i) const {
    if (i >= ev_.size()) return syntax();
    const JEvent& e = ev_[i];
    if (e.kind == JK::ArrStart || e.kind == JK::ObjStart) {
      if (e.match == kNone) return syntax();
      return e.match + 1;
    }
    return i + 1;
  }

  Step text(std::size_t i, std::string& out) const {
    if (i >= ev_.size()) return syntax();
    if (ev_[i].kind != JK::String) return fail(ev_[i].end, "invalid type: " + describe(i) + ", expected a string");
    out = ev_[i].s;
    return i + 1;
  }

  Step boolean(std::size_t i, bool& out) const {
    if (i >= ev_.size()) return syntax();
    if (ev_[i].kind != JK::Bool) return fail(ev_[i].end, "invalid type: " + describe(i) + ", expected a boolean");
    out = ev_[i].b;
    return i + 1;
  }

  Step u64(std::size_t i, std::uint64_t& out) const { return unsigned_value(i, out, "u64", std::numeric_limits<std::uint64_t>::max()); }
  Step u32(std::size_t i, std::uint32_t& out) const {
    std::uint64_t v = 0;
    Step r = unsigned_value(i, v, "u32", std::numeric_limits<std::uint32_t>::max());
    if (r) out = static_cast<std::uint32_t>(v);
    return r;
  }

  Step f64(std::size_t i, double& out) const {
    if (i >= ev_.size()) return syntax();
    const JEvent& e = ev_[i];
    switch (e.kind) {
      case JK::UInt: out = static_cast<double>(e.u); return i + 1;
      case JK::Int: out = static_cast<double>(e.i); return i + 1;
      case JK::Float: out = e.f; return i + 1;
      default: return fail(e.end, "invalid type: " + describe(i) + ", expected f64");
    }
  }

  Step dialect(std::size_t i, SqlDialect& out) const {
    if (i >= ev_.size()) return syntax();
    const JEvent& e = ev_[i];
    if (e.kind == JK::String) {
      if (auto d = sql_dialect_from_spelling(e.s)) {
        out = *d;
        return i + 1;
      }
      return fail(e.end, detail::unknown_dialect_message(e.s));
    }
    if (e.kind == JK::ObjStart) {
      // The object form of a unit value: {"snowflake": null}.
      if (i + 1 >= ev_.size()) return syntax();
      const JEvent& key = ev_[i + 1];
      if (key.kind != JK::Key) return fail(key.end, "expected value");
      auto d = sql_dialect_from_spelling(key.s);
      if (!d) return fail(key.end, detail::unknown_dialect_message(key.s));
      if (i + 2 >= ev_.size()) return syntax();
      if (ev_[i + 2].kind != JK::Null)
        return fail(ev_[i + 2].end, "invalid type: " + describe(i + 2) + ", expected unit variant");
      if (i + 3 >= ev_.size()) return syntax();
      if (ev_[i + 3].kind != JK::ObjEnd) return fail(ev_[i + 3].end, "expected `}`");
      out = *d;
      return i + 4;
    }
    return fail(e.end, "expected value");
  }

 private:
  Step unsigned_value(std::size_t i, std::uint64_t& out, const char* name, std::uint64_t max) const {
    if (i >= ev_.size()) return syntax();
    const JEvent& e = ev_[i];
    if (e.kind == JK::UInt) {
      if (e.u > max)
        return fail(e.end, "invalid value: integer `" + std::to_string(e.u) + "`, expected " + name);
      out = e.u;
      return i + 1;
    }
    if (e.kind == JK::Int)
      return fail(e.end, "invalid value: integer `" + std::to_string(e.i) + "`, expected " + name);
    return fail(e.end, "invalid type: " + describe(i) + ", expected " + name);
  }

  std::string describe(std::size_t i) const {
    const JEvent& e = ev_[i];
    switch (e.kind) {
      case JK::Null: return "null";
      case JK::Bool: return std::string("boolean `") + (e.b ? "true" : "false") + "`";
      case JK::UInt: return "integer `" + std::to_string(e.u) + "`";
      case JK::Int: return "integer `" + std::to_string(e.i) + "`";
      case JK::Float: return "floating point `" + yaml::display_float(e.f) + "`";
      case JK::String: return "string \"" + e.s + "\"";
      case JK::ArrStart: return "sequence";
      case JK::ObjStart: return "map";
      default: return "value";
    }
  }

  // More values than the record has fields.
  std::string surplus_message(std::size_t after) const {
    std::size_t p = after;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t' || text_[p] == '\n' || text_[p] == '\r')) ++p;
    if (p < text_.size() && text_[p] == ',') {
      std::size_t q = p + 1;
      while (q < text_.size() && (text_[q] == ' ' || text_[q] == '\t' || text_[q] == '\n' || text_[q] == '\r')) ++q;
      if (q < text_.size() && text_[q] == ']') return "trailing comma";
    }
    return "trailing characters";
  }

  vernatic::Expected<void, std::string> enter(std::size_t i) {
    if (--budget_ <= 0) return vernatic::unexpected("recursion limit exceeded" + position_text(text_, ev_[i].end));
    return {};
  }
  void leave() { ++budget_; }


  const std::vector<JEvent>& ev_;
  std::string_view text_;
  std::optional<std::string> syntax_;
  int budget_ = 128;
};

}  // namespace

vernatic::Expected<SchemaDefinition, std::string> read_json_document(std::string_view text) {
  std::vector<JEvent> events;
  ReadMark mark;
  mark.base = text.data();
  Collector collector(events, mark);
  TrackingIterator first{text.data(), &mark}, last{text.data() + text.size(), &mark};
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(first, last, &collector, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    ok = false;
  }
  std::optional<std::string> syntax;
  if (!ok) syntax = collector.range_error() ? "number out of range" + position_text(text, mark.offset())
                                            : syntax_message(collector, text);
  JsonSource src(events, text, syntax);
  detail::RecordReader<JsonSource> reader(src);
  SchemaDefinition out;
  Step r = reader.schema(0, out);
  if (!r) return vernatic::unexpected(std::move(r).error());
  if (syntax) return vernatic::unexpected(*syntax);
  return out;
}

}  // namespace quorlane::schema
