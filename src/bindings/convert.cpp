#include "bindings/convert.hpp"
#include "bindings/records.hpp"

#include <cmath>
#include <cstdint>

namespace quorlane::py {
namespace {

[[noreturn]] void raise_not_available(const bindings::BindingError& error) {
  raise(PyExc_NotImplementedError, error.message);
}

}  // namespace

Ref json_value_to_py(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded:
      return Ref::borrow(Py_None);
    case T::boolean:
      return Ref::borrow(value.get<bool>() ? Py_True : Py_False);
    case T::number_unsigned: {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(INT64_MAX)) return Ref::check(PyFloat_FromDouble(static_cast<double>(v)));
      return Ref::check(PyLong_FromUnsignedLongLong(v));
    }
    case T::number_integer:
      return Ref::check(PyLong_FromLongLong(value.get<std::int64_t>()));
    case T::number_float: {
      double d = value.get<double>();
      if (!std::isfinite(d)) return Ref::borrow(Py_None);
      return Ref::check(PyFloat_FromDouble(d));
    }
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
        check_status(PyDict_SetItem(dict.get(), k.get(), converted.get()));
      }
      return dict;
    }
    case T::binary:
      break;
  }
  raise(PyExc_RuntimeError, "serialization error: binary values have no Python form");
}

namespace {

void set_item(PyObject* dict, const char* key, Ref value) { check_status(PyDict_SetItemString(dict, key, value.get())); }

Ref boolean(bool b) { return Ref::borrow(b ? Py_True : Py_False); }

}  // namespace

Ref transpile_result_to_py(const ::quorlane::vernatic::TranspileResult& r) {
  Ref dict = Ref::check(PyDict_New());
  if (r.error) set_item(dict.get(), "error", str(*r.error));
  set_item(dict.get(), "original_sql", str(r.original_sql));
  set_item(dict.get(), "source_dialect", str(r.source_dialect));
  set_item(dict.get(), "success", boolean(r.success));
  set_item(dict.get(), "target_dialect", str(r.target_dialect));
  Ref list = Ref::check(PyList_New(static_cast<Py_ssize_t>(r.transpiled_sql.size())));
  for (std::size_t i = 0; i < r.transpiled_sql.size(); ++i)
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), str(r.transpiled_sql[i]).release());  // steals
  set_item(dict.get(), "transpiled_sql", std::move(list));
  return dict;
}

Ref format_result_to_py(const ::quorlane::vernatic::FormatResult& r) {
  Ref dict = Ref::check(PyDict_New());
  set_item(dict.get(), "dialect", str(r.dialect));
  if (r.error) set_item(dict.get(), "error", str(*r.error));
  set_item(dict.get(), "formatted_sql", str(r.formatted_sql));
  set_item(dict.get(), "original_sql", str(r.original_sql));
  set_item(dict.get(), "success", boolean(r.success));
  return dict;
}

void raise_py_err(const bindings::BindingError& error) {
  using K = bindings::BindingError::Kind;
  switch (error.kind) {
    case K::InvalidInput: raise(PyExc_ValueError, error.message);
    case K::NotAvailable: raise_not_available(error);
    case K::Engine:
    case K::Serialization: break;
  }
  raise(PyExc_RuntimeError, error.text());
}

void raise_py_value_err(const bindings::BindingError& error) {
  if (error.kind == bindings::BindingError::Kind::NotAvailable) raise_not_available(error);
  raise(PyExc_ValueError, error.text());
}

}  // namespace quorlane::py
