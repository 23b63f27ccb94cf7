// The reader of the session's JSON documents. The text is first cut into a flat list of
// events by the shared tokenizer (no recursion, nesting bounded); the records are then read
// from the list, so a fault in a record is reported before a syntax fault later in the text,
// as a streaming reader would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_cursor.hpp"
#include "base/json_events.hpp"
#include "engine/data_parity/types.hpp"

namespace quorlane::data_parity::json {

using base::RecordKeys;
using base::json::Event;
using base::json::Kind;
using base::json::kNoMatch;
using base::json::position_text;

// Arrays and objects nest at most this deep; the outer value counts as the first level.
inline constexpr int kMaxDepth = 127;

using base::json::Document;

// A session's documents may hold any bytes in their strings: texts the engines gave back.
inline Document tokenize(std::string_view text) { return base::json::tokenize(text, {.lex = {}, .max_depth = kMaxDepth}); }

using Step = Result<std::size_t>;  // index of the event after the value read

// The reading of a number in a message: a whole float keeps its ".0".
std::string float_text(double value);

class Reader : public base::json::Cursor<Reader> {
 public:
  explicit Reader(const Document& doc) : Cursor(doc.events, doc.text, doc.syntax_error, float_text) {}

  // A record from an object (keys in any order, unknown keys skipped) or from an array of
  // its field values. on_field(field_index, value_event) returns the index after the value.
  template <typename F>
  Step record(std::size_t i, const RecordKeys& keys, F on_field) {
    if (i >= size()) return syntax();
    const Event& e = ev(i);
    if (e.kind == Kind::ArrStart) return array_record(i + 1, keys, on_field);
    if (e.kind != Kind::ObjStart) return fail(e.end, "invalid type: " + describe(i) + ", expected " + std::string(keys.name));
    return base::json::object_fields(*this, i + 1, keys, on_field);
  }

  // The field values of a record written as an array, from its first value up to the ']'.
  template <typename F>
  Step array_record(std::size_t j, const RecordKeys& keys, F on_field) {
    std::size_t f = 0;
    for (; f < keys.field_count; ++f) {
      if (j >= size()) return syntax();
      if (ev(j).kind == Kind::ArrEnd) break;
      Step r = on_field(static_cast<int>(f), j);
      if (!r) return r;
      j = *r;
    }
    if (j >= size()) return syntax();
    for (std::size_t g = f; g < keys.field_count; ++g)
      if (keys.is_required(g))
        return fail(ev(j).end, "invalid length " + std::to_string(f) + ", expected " + std::string(keys.array_name));
    if (ev(j).kind != Kind::ArrEnd) return fail(ev(j).end, "trailing characters");
    return j + 1;
  }

  // An enumeration: "name", or the object form {"name": null}. Gives the position of the
  // name in `names`.
  template <std::size_t N>
  Step variant(std::size_t i, const std::array<std::string_view, N>& names, std::size_t& out) const {
    return variant_of(i, names.data(), N, out);
  }
  Step variant_of(std::size_t i, const std::string_view* names, std::size_t count, std::size_t& out) const;

  // The session's documents are bounded by the tokenizer's depth alone.
  base::Expected<void, std::string> enter(std::size_t) { return {}; }
  void leave() {}
};

std::string unknown_variant_message(std::string_view given, const std::string_view* names, std::size_t count);

}  // namespace quorlane::data_parity::json
