// A JSON text as a flat list of events, the form both document readers read records from: no
// recursion over the text, containers matched by index, every event's end offset kept for the
// messages. Each reader has its tokenizer (their messages differ); they share the events and
// the reading of a record's object form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
