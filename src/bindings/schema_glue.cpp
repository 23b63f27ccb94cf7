#include "bindings/class_methods.hpp"
#include "bindings/convert.hpp"
#include "bindings_common/names.hpp"

namespace quorlane::py {

[[noreturn]] static void schema_missing(const char* what) {
  raise_py_err(bindings::BindingError::not_available(what));
}

void release_schema_definition(schema::SchemaDefinition*) noexcept {}

Ref schema_from_yaml(const Args&) { schema_missing("Schema.from_yaml"); }
Ref schema_from_json(const Args&) { schema_missing("Schema.from_json"); }
Ref schema_from_file(const Args&) { schema_missing("Schema.from_file"); }
Ref schema_from_ddl(const Args&) { schema_missing("Schema.from_ddl"); }
Ref schema_table_names(const schema::SchemaDefinition&) { schema_missing("Schema.table_names"); }
Ref schema_column_names(const schema::SchemaDefinition&, const std::string&) { schema_missing("Schema.column_names"); }
Ref schema_to_dict(const schema::SchemaDefinition&) { schema_missing("Schema.to_dict"); }
Ref schema_to_json(const schema::SchemaDefinition&) { schema_missing("Schema.to_json"); }
Ref schema_repr(const schema::SchemaDefinition&) { schema_missing("Schema.__repr__"); }
Py_ssize_t schema_len(const schema::SchemaDefinition&) { schema_missing("Schema.__len__"); }

}  // namespace quorlane::py

namespace quorlane::py {

Ref import_ddl_function(const Args& a) {
  auto dialect = bindings::parse_dialect(a.text(1));
  if (!dialect) raise_py_value_err(dialect.error());
  raise_py_value_err(bindings::BindingError::not_available("import_ddl"));
}

}  // namespace quorlane::py
