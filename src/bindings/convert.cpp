/*
 * Turns operation results into Python objects and operation errors into Python exceptions.
 * json_value_to_py walks a structured value recursively, leaving booleans and numbers to the py_
 * functions, and holds what it builds in Refs, so a failure part way frees it. The two raise
 * functions differ in the exception that an Engine or Serialization error becomes.
 */
#include "bindings/convert.hpp"

#include <cmath>
#include <cstdint>

namespace quorlane::py {
namespace {

[[noreturn]] void raise_not_available(const bindings::BindingError& error) {
  raise(PyExc_NotImplementedError, error.message);
}

}  // namespace

Ref py_bool(bool b) { return Ref::borrow(b ? Py_True : Py_False); }

Ref py_int(std::uint64_t v) {
  // 9223372036854775807 still gives an int; 9223372036854775808 gives a float.
  if (v > static_cast<std::uint64_t>(INT64_MAX)) return Ref::check(PyFloat_FromDouble(static_cast<double>(v)));
  return Ref::check(PyLong_FromUnsignedLongLong(v));
}

Ref py_int(std::int64_t v) { return Ref::check(PyLong_FromLongLong(v)); }

Ref py_float(double d) {
  if (!std::isfinite(d)) return Ref::borrow(Py_None);
  return Ref::check(PyFloat_FromDouble(d));
}

Ref json_value_to_py(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded:
      return Ref::borrow(Py_None);
    case T::boolean:
      return py_bool(value.get<bool>());
    case T::number_unsigned:
      return py_int(value.get<std::uint64_t>());
    case T::number_integer:
      return py_int(value.get<std::int64_t>());
    case T::number_float:
      return py_float(value.get<double>());
    case T::string:
      return str(value.get_ref<const std::string&>());
    case T::array: {
      Ref list = Ref::check(PyList_New(static_cast<Py_ssize_t>(value.size())));
      Py_ssize_t i = 0;
      for (const auto& item : value) {
        Ref converted = json_value_to_py(item);
        PyList_SetItem(list.get(), i++, converted.release());  // steals
      }
      return list;
    }
    case T::object: {
      Ref dict = Ref::check(PyDict_New());
      for (const auto& [key, item] : value.items()) {
        Ref converted = json_value_to_py(item);
        Ref k = str(key);
        // PyDict_SetItem takes its own references, unlike the list call above, so both Refs keep
        // theirs and drop them here.
        check_status(PyDict_SetItem(dict.get(), k.get(), converted.get()));
      }
      return dict;
    }
    case T::binary:
      break;
  }
  raise(PyExc_RuntimeError, "serialization error: binary values have no Python form");
}

void raise_py_err(const bindings::BindingError& error) {
  using K = bindings::BindingError::Kind;
  switch (error.kind) {
    // raise does not return, so no case runs into the next.
    case K::InvalidInput: raise(PyExc_ValueError, error.message);
    case K::NotAvailable: raise_not_available(error);
    case K::Engine:
    case K::Serialization: break;
  }
  raise(PyExc_RuntimeError, error.text());
}

// NotAvailable is tested first and stays a NotImplementedError; the other kinds share one
// ValueError.
void raise_py_value_err(const bindings::BindingError& error) {
  if (error.kind == bindings::BindingError::Kind::NotAvailable) raise_not_available(error);
  raise(PyExc_ValueError, error.text());
}

}  // namespace quorlane::py
