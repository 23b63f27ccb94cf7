// What the class methods do, apart from the type machinery in classes.cpp.
#pragma once

#include <memory>
#include <string>

#include "bindings/args.hpp"
#include "bindings/py.hpp"

namespace quorlane::py {

// Schema: constructors take their bound arguments; the rest read a borrowed definition.
Ref schema_from_yaml(const Args& args);
Ref schema_from_json(const Args& args);
Ref schema_from_file(const Args& args);
Ref schema_from_ddl(const Args& args);
Ref schema_table_names(const schema::SchemaDefinition& def);
Ref schema_column_names(const schema::SchemaDefinition& def, const std::string& table);
Ref schema_to_dict(const schema::SchemaDefinition& def);
Ref schema_to_json(const schema::SchemaDefinition& def);
Ref schema_repr(const schema::SchemaDefinition& def);
Py_ssize_t schema_len(const schema::SchemaDefinition& def);

// DataParitySession: the engine's session behind the Python object.
struct ParitySessionBox {
  virtual ~ParitySessionBox() = default;
};
std::unique_ptr<ParitySessionBox> make_parity_session(const std::string& spec_json);
void release_parity_session(ParitySessionBox* session) noexcept;
Ref parity_start(ParitySessionBox& session);
Ref parity_step(ParitySessionBox& session, const std::string& responses_json);

}  // namespace quorlane::py

namespace quorlane::py {
// The module function import_ddl: a new Schema from DDL text.
Ref import_ddl_function(const Args& args);
}  // namespace quorlane::py
