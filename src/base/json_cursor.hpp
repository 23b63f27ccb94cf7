// The reading of records from a tokenized JSON document, shared by the readers of the schema
// and of the session documents: the values, the lists and their messages, each placed in the
// text. A reader derives from it and says how deep it may go (enter, leave) and how a float is
// shown in a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "base/json_events.hpp"

namespace quorlane::base::json {

// Reads typed values out of the flat event list made from a JSON text. A read takes the index of
// an event, checks its kind and gives back the index just past the value, so a caller chains reads
// by passing each result to the next. A value of the wrong kind or range goes through fail, which
// adds the position; an index past the last event goes through syntax, since the events stop at
// the text's first fault. Self is the deriving reader, whose enter and leave are called by list
// without virtual functions.
template <class Self>
class Cursor {
 public:
  using Step = Expected<std::size_t, std::string>;  // index of the event after the value read
  using FloatText = std::string (*)(double);

  Cursor(const std::vector<Event>& events, std::string_view text, std::optional<std::string> syntax,
         FloatText float_text)
      : ev_(events), text_(text), syntax_(std::move(syntax)), float_text_(float_text) {}

  // on_elem gets the index of an element's first event and must return the index after that
  // element, or the loop would lose its place. For `[7,8]` at i = 0 it is called with 1 and then
  // 2, the closing event is 3, and the result is 4.
  template <typename F>
  Step list(std::size_t i, F on_elem) {
    if (i >= size()) return syntax();
    if (ev(i).kind != Kind::ArrStart) return fail(ev(i).end, "invalid type: " + describe(i) + ", expected a sequence");
    // Asked before any element is read, so a refused depth stops the descent here.
    if (auto d = self().enter(i); !d) return unexpected(std::move(d).error());
    std::size_t j = i + 1;
    for (;;) {
      // The events ran out before the closing one, so the text's own fault is reported.
      if (j >= size()) return syntax();
      if (ev(j).kind == Kind::ArrEnd) break;
      Step r = on_elem(j);
      if (!r) return r;
      j = *r;
    }
    // Reached only at the closing event: an error in an element returns earlier, with the level
    // still entered.
    self().leave();
    return j + 1;
  }

  // False past the last event as well, so the read that follows reports the syntax fault.
  bool is_null(std::size_t i) const { return i < size() && ev(i).kind == Kind::Null; }
  std::size_t size() const { return ev_.size(); }
  const Event& ev(std::size_t i) const { return ev_[i]; }
  std::string_view text() const { return text_; }

  // The stored message already holds its position, so neither the pin nor a second position
  // applies to it.
  Step syntax() const {
    return unexpected(syntax_ ? *syntax_ : "EOF while parsing a value" + position_text(text_, text_.size()));
  }
  Step fail(std::size_t offset, const std::string& message) const {
    return unexpected(message + position_text(text_, pinned_ ? *pinned_ : offset));
  }
  // Messages of values read from a buffered value are placed at the end of that value.
  void pin_position(std::optional<std::size_t> offset) { pinned_ = offset; }

  // Steps over a container in one move through its match index, however much it holds. In
  // `[1,[2]]` the inner list opens at event 2 and closes at 4, so skip(2) gives 5.
  Step skip(std::size_t i) const {
    if (i >= size()) return syntax();
    const Event& e = ev(i);
    if (e.kind == Kind::ArrStart || e.kind == Kind::ObjStart) {
      // An opening event without a match belongs to a container the text never closed.
      if (e.match == kNoMatch) return syntax();
      return e.match + 1;
    }
    return i + 1;
  }
  // The end of the whole value starting at event i (its closing event for containers).
  std::size_t value_end(std::size_t i) const {
    // Has no bounds check: i must be below size(). An unclosed container gives the end of its
    // opening bracket.
    const Event& e = ev(i);
    if ((e.kind == Kind::ArrStart || e.kind == Kind::ObjStart) && e.match != kNoMatch) return ev(e.match).end;
    return e.end;
  }

  Step text(std::size_t i, std::string& out) const {
    if (i >= size()) return syntax();
    if (ev(i).kind != Kind::String) return fail(ev(i).end, "invalid type: " + describe(i) + ", expected a string");
    out = ev(i).s;
    return i + 1;
  }
  Step boolean(std::size_t i, bool& out) const {
    if (i >= size()) return syntax();
    if (ev(i).kind != Kind::Bool) return fail(ev(i).end, "invalid type: " + describe(i) + ", expected a boolean");
    out = ev(i).b;
    return i + 1;
  }
  Step u64(std::size_t i, std::uint64_t& out) const {
    return unsigned_value(i, out, "u64", std::numeric_limits<std::uint64_t>::max());
  }
  Step i64(std::size_t i, std::int64_t& out) const {
    if (i >= size()) return syntax();
    const Event& e = ev(i);
    if (e.kind == Kind::Int) {
      out = e.i;
      return i + 1;
    }
    // The lexer gives UInt to integers without a minus sign, so both kinds must be taken.
    // 9223372036854775807 fits, and one more is refused before the cast could change its value.
    if (e.kind == Kind::UInt) {
      if (e.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(e.end, "invalid value: integer `" + std::to_string(e.u) + "`, expected i64");
      out = static_cast<std::int64_t>(e.u);
      return i + 1;
    }
    return fail(e.end, "invalid type: " + describe(i) + ", expected i64");
  }
  Step u32(std::size_t i, std::uint32_t& out) const {
    std::uint64_t v = 0;
    // Checked at 64 bits before narrowing, so 4294967296 is refused and named in full, not cut to
    // 0. out is left alone on failure.
    Step r = unsigned_value(i, v, "u32", std::numeric_limits<std::uint32_t>::max());
    if (r) out = static_cast<std::uint32_t>(v);
    return r;
  }
  Step f64(std::size_t i, double& out) const {
    if (i >= size()) return syntax();
    const Event& e = ev(i);
    switch (e.kind) {
      // Integers are taken too; beyond 2^53 the conversion may round.
      case Kind::UInt: out = static_cast<double>(e.u); return i + 1;
      case Kind::Int: out = static_cast<double>(e.i); return i + 1;
      case Kind::Float: out = e.f; return i + 1;
      default: return fail(e.end, "invalid type: " + describe(i) + ", expected f64");
    }
  }

  // A unit value: "name", or the object form {"name": null}. `lookup` checks the name and
  // gives its message where it is unknown.
  template <typename F>
  Step unit(std::size_t i, F lookup) const {
    if (i >= size()) return syntax();
    const Event& e = ev(i);
    if (e.kind == Kind::String) {
      if (auto bad = lookup(e.s)) return fail(e.end, *bad);
      return i + 1;
    }
    if (e.kind == Kind::ObjStart) {
      if (i + 1 >= size()) return syntax();
      const Event& key = ev(i + 1);
      // An empty object has its ObjEnd here in place of a key.
      if (key.kind != Kind::Key) return fail(key.end, "expected value");
      if (auto bad = lookup(key.s)) return fail(key.end, *bad);
      if (i + 2 >= size()) return syntax();
      if (ev(i + 2).kind != Kind::Null)
        return fail(ev(i + 2).end, "invalid type: " + describe(i + 2) + ", expected unit variant");
      if (i + 3 >= size()) return syntax();
      // Exactly one member is allowed: a second one puts a Key here. The whole form is four events
      // (start, key, null, end), hence i + 4.
      if (ev(i + 3).kind != Kind::ObjEnd) return fail(ev(i + 3).end, "expected `}`");
      return i + 4;
    }
    return fail(e.end, "expected value");
  }

  std::string describe(std::size_t i) const {
    const Event& e = ev(i);
    switch (e.kind) {
      case Kind::Null: return "null";
      case Kind::Bool: return std::string("boolean `") + (e.b ? "true" : "false") + "`";
      case Kind::UInt: return "integer `" + std::to_string(e.u) + "`";
      case Kind::Int: return "integer `" + std::to_string(e.i) + "`";
      case Kind::Float: return "floating point `" + float_text_(e.f) + "`";
      case Kind::String: return "string \"" + e.s + "\"";
      case Kind::ArrStart: return "sequence";
      case Kind::ObjStart: return "map";
      // Keys and closing events, which start no value.
      default: return "value";
    }
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }

  Step unsigned_value(std::size_t i, std::uint64_t& out, const char* name, std::uint64_t max) const {
    if (i >= size()) return syntax();
    const Event& e = ev(i);
    if (e.kind == Kind::UInt) {
      if (e.u > max) return fail(e.end, "invalid value: integer `" + std::to_string(e.u) + "`, expected " + name);
      out = e.u;
      return i + 1;
    }
    // The lexer makes Int only from a number with a minus sign, so it is an integer of the wrong
    // range and gets "invalid value", where a string or a float gets "invalid type".
    if (e.kind == Kind::Int) return fail(e.end, "invalid value: integer `" + std::to_string(e.i) + "`, expected " + name);
    return fail(e.end, "invalid type: " + describe(i) + ", expected " + name);
  }

  // Held by reference, as text_ is a view: the events and the text's bytes must both outlive the
  // cursor.
  const std::vector<Event>& ev_;
  std::string_view text_;
  std::optional<std::string> syntax_;
  FloatText float_text_;
  std::optional<std::size_t> pinned_;
};

}  // namespace quorlane::base::json
