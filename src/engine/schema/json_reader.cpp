// The schema document from JSON text. The shared tokenizer cuts it into a flat event list;
// the records are read from the list, so deep nesting never recurses beyond the budget
// and a fault early in the document is reported before a syntax fault later on.
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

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

namespace json = base::json;

// The schema's JSON: strings of UTF-8, no depth bound (the record reader keeps its own budget),
// a byte order mark skipped and a NUL where a token would start read as the end of the text, a
// leading 0 a whole number; a fault is placed after the token that stands where it is found, and
// worded as below. A number's event ends after a following character that could go on a number.
constexpr json::Wording kSchemaWording = {
    .situations = {
        "EOF while parsing a value",  // EndInValue
        "EOF while parsing a list",  // EndInList
        "EOF while parsing an object",  // EndInObject
        "trailing characters",  // TrailingCharacters
        "trailing comma",  // TrailingComma
        "trailing comma",  // CloserAfterComma
        "expected `,` or `]`",  // ExpectedListNext
        "expected `,` or `}`",  // ExpectedObjectNext
        "key must be a string",  // KeyNotString
        "expected `:`",  // ExpectedColon
        "expected value",  // ExpectedValue
        "recursion limit exceeded",  // TooDeep
        "expected value",  // ByteOrderMark
        "expected `:`",  // StrayColon
    },
    .faults = {
        "EOF while parsing a string",  // StringEnd
        "invalid escape",  // EscapeEnd
        "control character (\\u0000-\\u001F) found while parsing a string",  // ControlCharacter
        "invalid escape",  // BadEscape
        "invalid unicode code point",  // BadHexDigit
        "invalid unicode code point",  // HexEnd
        "invalid unicode code point",  // BadCodePoint
        "invalid unicode code point",  // LoneSurrogate
        "invalid unicode code point",  // SurrogateEnd
        "invalid escape",  // BadUtf8
        "invalid number",  // NumberEnd
        "invalid number",  // BadNumber
        "number out of range",  // NumberRange
        "expected ident",  // LiteralEnd
        "expected ident",  // BadLiteral
    },
    .after_unicode_escape = "invalid unicode code point",
};
const json::TokenizeRules kSchemaJson = {
    .lex = {.utf8_only = true, .zero_ends_number = true},
    .placement = json::Placement::NextToken,
    .wording = &kSchemaWording,
    .nul_ends_text = true,
    .byte_order_mark = true,
    .number_end_takes = "0123456789.eE+-",
};
static_assert(json::complete(kSchemaWording));

class JsonSource {
 public:
  JsonSource(const std::vector<JEvent>& ev, std::string_view text, std::optional<std::string> syntax)
      : ev_(ev), text_(text), syntax_(std::move(syntax)) {}

  template <typename F>
  Step record(std::size_t i, const RecordKeys& keys, F on_field) {
    if (i >= ev_.size()) return syntax();
    const JEvent& e = ev_[i];
    if (e.kind == JK::ArrStart) {
      if (auto d = enter(i); !d) return base::unexpected(std::move(d).error());
      std::size_t j = i + 1, f = 0;
      for (; f < keys.array_count(); ++f) {
        if (j >= ev_.size()) return syntax();
        if (ev_[j].kind == JK::ArrEnd) break;
        Step r = on_field(static_cast<int>(f), j);
        if (!r) return r;
        j = *r;
      }
      for (std::size_t g = f; g < keys.array_count(); ++g)
        if (keys.is_required(g))
          return fail(j < ev_.size() ? ev_[j].end : text_.size(),
                      "invalid length " + std::to_string(g) + ", expected " + std::string(keys.name) + " with " +
                          std::to_string(keys.array_count()) + " elements");
      if (j >= ev_.size()) return syntax();
      if (ev_[j].kind != JK::ArrEnd) return fail(ev_[j - 1].end + 1, surplus_message(ev_[j - 1].end));
      leave();
      return j + 1;
    }
    if (e.kind != JK::ObjStart) return fail(e.end, "invalid type: " + describe(i) + ", expected " + std::string(keys.name));
    if (auto d = enter(i); !d) return base::unexpected(std::move(d).error());
    Step r = base::json::object_fields(*this, i + 1, keys, on_field);
    leave();
    return r;
  }

  template <typename F>
  Step list(std::size_t i, F on_elem) {
    if (i >= ev_.size()) return syntax();
    if (ev_[i].kind != JK::ArrStart) return fail(ev_[i].end, "invalid type: " + describe(i) + ", expected a sequence");
    if (auto d = enter(i); !d) return base::unexpected(std::move(d).error());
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
    if (auto d = enter(i); !d) return base::unexpected(std::move(d).error());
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
    return base::unexpected(syntax_ ? *syntax_ : "EOF while parsing a value" + position_text(text_, text_.size()));
  }
  Step fail(std::size_t offset, const std::string& msg) const {
    return base::unexpected(msg + position_text(text_, offset));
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

  base::Expected<void, std::string> enter(std::size_t i) {
    if (--budget_ <= 0) return base::unexpected("recursion limit exceeded" + position_text(text_, ev_[i].end));
    return {};
  }
  void leave() { ++budget_; }


  const std::vector<JEvent>& ev_;
  std::string_view text_;
  std::optional<std::string> syntax_;
  int budget_ = 128;
};

}  // namespace

base::Expected<SchemaDefinition, std::string> read_json_document(std::string_view text) {
  const json::Document doc = json::tokenize(text, kSchemaJson);
  JsonSource src(doc.events, text, doc.syntax_error);
  detail::RecordReader<JsonSource> reader(src);
  SchemaDefinition out;
  Step r = reader.schema(0, out);
  if (!r) return base::unexpected(std::move(r).error());
  if (doc.syntax_error) return base::unexpected(*doc.syntax_error);
  return out;
}

}  // namespace quorlane::schema
