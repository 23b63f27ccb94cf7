#include "engine/data_parity/json_reader.hpp"

#include "engine/data_parity/numbers.hpp"

namespace quorlane::data_parity::json {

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
  return base::unexpected(message + position_text(d_.text, pinned_ ? *pinned_ : offset));
}

Step Reader::syntax() const {
  if (d_.syntax_error) return base::unexpected(*d_.syntax_error);
  return base::unexpected("EOF while parsing a value" + position_text(d_.text, d_.text.size()));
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
