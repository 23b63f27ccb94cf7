// The schema document from JSON text. The shared tokenizer cuts it into a flat event list;
// the records are read from the list, so deep nesting never recurses beyond the budget
// and a fault early in the document is reported before a syntax fault later on.
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json_cursor.hpp"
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

class JsonSource : public json::Cursor<JsonSource> {
 public:
  JsonSource(const std::vector<JEvent>& ev, std::string_view text, std::optional<std::string> syntax)
      : Cursor(ev, text, std::move(syntax), yaml::display_float) {}

  template <typename F>
  Step record(std::size_t i, const RecordKeys& keys, F on_field) {
    if (i >= size()) return syntax();
    const JEvent& e = ev(i);
    if (e.kind == JK::ArrStart) {
      if (auto d = enter(i); !d) return base::unexpected(std::move(d).error());
      std::size_t j = i + 1, f = 0;
      for (; f < keys.array_count(); ++f) {
        if (j >= size()) return syntax();
        if (ev(j).kind == JK::ArrEnd) break;
        Step r = on_field(static_cast<int>(f), j);
        if (!r) return r;
        j = *r;
      }
      for (std::size_t g = f; g < keys.array_count(); ++g)
        if (keys.is_required(g))
          return fail(j < size() ? ev(j).end : text().size(),
                      "invalid length " + std::to_string(g) + ", expected " + std::string(keys.name) + " with " +
                          std::to_string(keys.array_count()) + " elements");
      if (j >= size()) return syntax();
      if (ev(j).kind != JK::ArrEnd) return fail(ev(j - 1).end + 1, surplus_message(ev(j - 1).end));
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
  Step map(std::size_t i, F on_entry) {
    if (i >= size()) return syntax();
    if (ev(i).kind != JK::ObjStart) return fail(ev(i).end, "invalid type: " + describe(i) + ", expected a map");
    if (auto d = enter(i); !d) return base::unexpected(std::move(d).error());
    std::size_t j = i + 1;
    // A key written twice would silently drop the first entry.
    std::unordered_set<std::string> seen;
    for (;;) {
      if (j >= size()) return syntax();
      if (ev(j).kind == JK::ObjEnd) break;
      if (!seen.insert(ev(j).s).second) return fail(ev(j).end, "duplicate key `" + ev(j).s + "`");
      Step r = on_entry(ev(j).s, j + 1);
      if (!r) return r;
      j = *r;
    }
    leave();
    return j + 1;
  }

  Step dialect(std::size_t i, SqlDialect& out) const {
    return unit(i, [&](const std::string& name) -> std::optional<std::string> {
      const auto d = sql_dialect_from_spelling(name);
      if (!d) return detail::unknown_dialect_message(name);
      out = *d;
      return std::nullopt;
    });
  }

  // Each list, record and map goes one level deeper, up to the budget.
  base::Expected<void, std::string> enter(std::size_t i) {
    if (--budget_ <= 0) return base::unexpected("recursion limit exceeded" + position_text(text(), ev(i).end));
    return {};
  }
  void leave() { ++budget_; }

 private:
  // More values than the record has fields.
  std::string surplus_message(std::size_t after) const {
    const std::string_view t = text();
    std::size_t p = after;
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\n' || t[p] == '\r')) ++p;
    if (p < t.size() && t[p] == ',') {
      std::size_t q = p + 1;
      while (q < t.size() && (t[q] == ' ' || t[q] == '\t' || t[q] == '\n' || t[q] == '\r')) ++q;
      if (q < t.size() && t[q] == ']') return "trailing comma";
    }
    return "trailing characters";
  }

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
