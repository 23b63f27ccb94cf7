// Described records straight to Python objects, without a structured value in between: the
// same objects json_value_to_py makes of the record's structured value (record.hpp), dict keys
// in byte order. Keys are made once per text, and so are Names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings/args.hpp"
#include "bindings/convert.hpp"
#include "bindings/py.hpp"
#include "engine/common/record.hpp"

namespace quorlane::py {

// A field's value made by the caller beforehand, which the writer takes in place of the
// record's own (a text the record left empty, or one already made a str and let go).
struct TakenField {
  record::Key key;
  PyObject* value;  // borrowed
};

class DictWriter {
 public:
  // `input`, the call's text when known: a text value equal to it is that str itself (the
  // usual case for the record's copy of its input). `taken`: fields whose values the caller
  // made, matched by key at any depth (for records that hold no others).
  explicit DictWriter(const TextInPlace* input = nullptr, std::span<const TakenField> taken = {})
      : input_(input), taken_(taken) {}

  template <class T>
  void field(record::Key key, const T& value) {
    for (const TakenField& t : taken_)
      if (t.key.hash() == key.hash() && t.key.text() == key.text()) {
        pending_.push_back({key, Ref::borrow(t.value)});
        return;
      }
    Ref v = value_of(value);
    pending_.push_back({key, std::move(v)});
  }
  template <class T>
  void field_if_present(record::Key key, const T& value) {
    if (record::is_present(value)) field(key, value);
  }

  template <class T>
  Ref value_of(const T& value);

 private:
  struct Entry {
    record::Key key;
    Ref value;
  };
  // The dict of the fields written since `from`, which it takes off the pending list.
  Ref close(std::size_t from);
  Ref text(std::string_view s) const;

  const TextInPlace* input_;
  std::span<const TakenField> taken_;
  std::vector<Entry> pending_;
};

// The str of a Name, made once per text (for the small sets Names come from).
Ref name_str(std::string_view text);

template <class T>
Ref DictWriter::value_of(const T& value) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return json_value_to_py(value);
  } else if constexpr (std::is_same_v<T, record::Name>) {
    return name_str(value.text);
  } else if constexpr (std::is_same_v<T, bool>) {
    return py_bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    return py_int(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return py_int(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return py_float(static_cast<double>(value));
  } else if constexpr (record::Text<T>) {
    return text(std::string_view(value));
  } else if constexpr (record::is_optional<T>::value) {
    return value ? value_of(*value) : Ref::borrow(Py_None);
  } else if constexpr (record::is_vector<T>::value) {
    Ref list = Ref::check(PyList_New(static_cast<Py_ssize_t>(value.size())));
    Py_ssize_t i = 0;
    for (const auto& item : value) PyList_SetItem(list.get(), i++, value_of(item).release());  // steals
    return list;
  } else if constexpr (record::is_text_map<T>::value) {
    Ref dict = Ref::check(PyDict_New());
    for (const auto& [k, item] : value) {
      Ref v = value_of(item);
      check_status(PyDict_SetItem(dict.get(), str(k).get(), v.get()));
    }
    return dict;
  } else if constexpr (record::Described<T>) {
    const std::size_t from = pending_.size();
    describe(value, *this);
    return close(from);
  } else {
    static_assert(!sizeof(T), "no Python form for this field type: describe it, or write it as a Name");
  }
}

// A record (or any value a record holds) as a Python object.
template <class T>
Ref to_py(const T& value, const TextInPlace* input = nullptr) {
  DictWriter w(input);
  return w.value_of(value);
}

// A record as a dict, with the values of some of its fields made by the caller.
template <class T>
Ref to_py_taking(const T& record, std::span<const TakenField> taken) {
  DictWriter w(nullptr, taken);
  return w.value_of(record);
}

}  // namespace quorlane::py
