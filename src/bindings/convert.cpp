#include "bindings/convert.hpp"
#include "bindings/records.hpp"

#include "engine/common/sql_dialect.hpp"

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

// The keys of the record dicts and the dialect names, made once as interned strs: building a
// dict from C strings would make, hash and intern a new str per key and call.
enum RecordKey : std::size_t { kDialect, kError, kFormattedSql, kOriginalSql, kSourceDialect, kSuccess,
                               kTargetDialect, kTranspiledSql, kKeyCount };
constexpr const char* kKeyTexts[kKeyCount] = {"dialect", "error", "formatted_sql", "original_sql", "source_dialect",
                                              "success", "target_dialect", "transpiled_sql"};

PyObject* interned(PyObject*& slot, const char* text) {
  // Made on first use, with the interpreter lock held, and kept for the life of the process.
  if (!slot) slot = PyUnicode_InternFromString(text);
  if (!slot) throw PyErrSet{};
  return slot;
}

PyObject* key(RecordKey k) {
  static PyObject* keys[kKeyCount] = {};
  return interned(keys[k], kKeyTexts[k]);
}

// A dialect name of the record as a str: the engine's names come from one table.
Ref dialect_str(std::string_view name) {
  static PyObject* names[kSqlDialectNames.size()] = {};
  for (std::size_t i = 0; i < kSqlDialectNames.size(); ++i)
    if (kSqlDialectNames[i] == name) return Ref::borrow(interned(names[i], kSqlDialectNames[i].data()));
  return str(name);
}

// The caller's own str when the record's text is that str's text (the usual case: the record
// repeats its input), else a new one.
Ref same_or_str(std::string_view text, const TextInPlace* input) {
  if (input && PyUnicode_CheckExact(input->object) && input->text == text) return Ref::borrow(input->object);
  return str(text);
}

void set_item(PyObject* dict, RecordKey k, Ref value) { check_status(PyDict_SetItem(dict, key(k), value.get())); }

Ref boolean(bool b) { return Ref::borrow(b ? Py_True : Py_False); }

}  // namespace

Ref transpile_result_to_py(const ::quorlane::vernatic::TranspileResult& r, const TextInPlace* sql) {
  Ref dict = Ref::check(PyDict_New());
  if (r.error) set_item(dict.get(), kError, str(*r.error));
  set_item(dict.get(), kOriginalSql, same_or_str(r.original_sql, sql));
  set_item(dict.get(), kSourceDialect, dialect_str(r.source_dialect));
  set_item(dict.get(), kSuccess, boolean(r.success));
  set_item(dict.get(), kTargetDialect, dialect_str(r.target_dialect));
  Ref list = Ref::check(PyList_New(static_cast<Py_ssize_t>(r.transpiled_sql.size())));
  for (std::size_t i = 0; i < r.transpiled_sql.size(); ++i)
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), str(r.transpiled_sql[i]).release());  // steals
  set_item(dict.get(), kTranspiledSql, std::move(list));
  return dict;
}

Ref format_result_to_py(const ::quorlane::vernatic::FormatResult& r, const TextInPlace* sql) {
  Ref dict = Ref::check(PyDict_New());
  set_item(dict.get(), kDialect, dialect_str(r.dialect));
  if (r.error) set_item(dict.get(), kError, str(*r.error));
  set_item(dict.get(), kFormattedSql, str(r.formatted_sql));
  set_item(dict.get(), kOriginalSql, same_or_str(r.original_sql, sql));
  set_item(dict.get(), kSuccess, boolean(r.success));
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
