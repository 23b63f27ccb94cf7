// Binding of a call's positional and keyword arguments to a fixed parameter list, and the
// conversions of the bound objects into the values the operations take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "bindings/py.hpp"
#include "bindings/classes.hpp"

namespace quorlane::py {

// How a parameter's Python object becomes a value.
enum class Conv : std::uint8_t {
  Text,         // str
  TextView,     // str, read in place: for the long texts of the calls made most often
  OptText,      // None, omitted or str
  TextDefault,  // omitted or str; None refused
  Schema,       // a Schema object
  OptSchema,    // None, omitted or a Schema object
  U64,          // an integer (through __index__)
  U64Default,   // omitted or an integer
  List,         // a sequence of str that is not itself a str
  OptList,      // None, omitted or as List
  Bool,         // a bool
  BoolDefault,  // omitted or a bool
};

struct Param {
  const char* name;
  Conv conv;
  const char* default_text = nullptr;
  std::uint64_t default_u64 = 0;
  bool default_bool = false;
};

struct Signature {
  const char* name;                 // the function's Python name
  std::vector<Param> positional;    // positional-or-keyword parameters, in order
  std::size_t required;             // how many of them are required (the first ones)
  std::vector<Param> keyword_only;  // all optional
};

// A str's UTF-8 form, kept in the bytes object the interpreter made of it (no further copy), with
// the str itself (borrowed from the call's arguments, which outlive the call).
struct TextInPlace {
  // The UTF-8 form goes, for a caller that has done reading `text` (which then dangles) and
  // builds a large result: a long script's copy is not held beside it.
  void release_text() const {
    bytes = Ref();
    text = {};
  }

  mutable Ref bytes;
  mutable std::string_view text;
  PyObject* object;
};

using Value =
    std::variant<std::monostate, std::string, SchemaBorrow, std::uint64_t, std::vector<std::string>, bool, TextInPlace>;

// The converted arguments of one call, in parameter order (positional, then keyword-only).
class Args {
 public:
  explicit Args(std::vector<Value> values) : values_(std::move(values)) {}
  const std::string& text(std::size_t i) const { return std::get<std::string>(values_[i]); }
  const TextInPlace& text_in_place(std::size_t i) const { return std::get<TextInPlace>(values_[i]); }
  std::optional<std::string_view> opt_text(std::size_t i) const;
  const schema::SchemaDefinition& schema(std::size_t i) const { return std::get<SchemaBorrow>(values_[i]).get(); }
  const schema::SchemaDefinition* opt_schema(std::size_t i) const;
  std::uint64_t schema_key(std::size_t i) const { return std::get<SchemaBorrow>(values_[i]).key(); }
  std::uint64_t u64(std::size_t i) const { return std::get<std::uint64_t>(values_[i]); }
  const std::vector<std::string>& list(std::size_t i) const { return std::get<std::vector<std::string>>(values_[i]); }
  std::optional<std::vector<std::string>> opt_list(std::size_t i) const;
  bool flag(std::size_t i) const { return std::get<bool>(values_[i]); }

 private:
  std::vector<Value> values_;
};

// Binds and converts; raises (PyErrSet) with the interpreter's usual TypeError texts.
Args bind_arguments(const Signature& sig, PyObject* args, PyObject* kwargs);

}  // namespace quorlane::py
