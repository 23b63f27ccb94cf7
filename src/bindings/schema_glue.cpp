// The Schema class's behaviour and import_ddl, over the schema engine.
#include "bindings/class_methods.hpp"
#include "bindings/convert.hpp"
#include "bindings_common/names.hpp"
#include "bindings_common/schema_ops.hpp"

namespace quorlane::py {
namespace {

namespace b = quorlane::bindings;
using schema::SchemaDefinition;

// Shared end of the loaders: a load error leaves as a Python exception before the value is
// touched.
Ref wrap_loaded(b::BindingResult<SchemaDefinition> loaded) {
  if (!loaded) raise_py_value_err(loaded.error());
  // The definition is allocated with new to match the delete in release_schema_definition.
  return wrap_schema(new SchemaDefinition(std::move(loaded).value()));
}

Ref str_list(const std::vector<std::string>& items) {
  Ref list = Ref::check(PyList_New(static_cast<Py_ssize_t>(items.size())));
  // PyList_SetItem takes over the reference, hence release(). If str throws on invalid UTF-8, the
  // list's Ref frees the items stored so far.
  for (std::size_t i = 0; i < items.size(); ++i) PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), str(items[i]).release());
  return list;
}

}  // namespace

void release_schema_definition(SchemaDefinition* definition) noexcept { delete definition; }

Ref schema_from_yaml(const Args& a) { return wrap_loaded(b::schema_from_yaml(a.text(0))); }
Ref schema_from_json(const Args& a) { return wrap_loaded(b::schema_from_json(a.text(0))); }

Ref schema_from_file(const Args& a) { return wrap_loaded(b::schema_from_file(a.text(0))); }
Ref schema_from_ddl(const Args& a) { return wrap_loaded(b::schema_from_ddl(a.text(0), a.text(1))); }
Ref import_ddl_function(const Args& a) { return wrap_loaded(b::import_ddl(a.text(0), a.text(1))); }

Ref schema_table_names(const SchemaDefinition& def) { return str_list(b::schema_table_names(def)); }

// Gives None when the lookup has no result for the table, which callers can tell apart from an
// empty list.
Ref schema_column_names(const SchemaDefinition& def, const std::string& table) {
  auto names = b::schema_column_names(def, table);
  // None is borrowed with an added reference because the returned Ref will drop one when
  // destroyed.
  if (!names) return Ref::borrow(Py_None);
  return str_list(*names);
}

Ref schema_to_dict(const SchemaDefinition& def) { return json_value_to_py(b::schema_to_dict(def)); }
// Writing JSON can fail, so the result is unwrapped first; schema_to_dict converts its value
// directly.
Ref schema_to_json(const SchemaDefinition& def) { return str(unwrap(b::schema_to_json(def))); }
Ref schema_repr(const SchemaDefinition& def) { return str(b::schema_repr(def)); }
Py_ssize_t schema_len(const SchemaDefinition& def) { return static_cast<Py_ssize_t>(b::schema_len(def)); }

}  // namespace quorlane::py
