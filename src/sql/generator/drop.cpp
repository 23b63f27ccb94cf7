// DROP TABLE in its common and guarded forms, the DROP statements of the other schema objects,
// and UNDROP.
#include "sql/generator/internal.hpp"

namespace vernatic {

GenStatus Generator::visit_DropTable(const DropTable& d) {
  auto tables = [this, &d] {
    return list(d.names, ", ", [this](const TableRef& t) { return generate_table(t); });
  };
  if (d.object_id_args && facts_->drop_table_object_id_guard) {
    kw("IF NOT OBJECT_ID");
    output += '(';
    output += *d.object_id_args;
    output += ") ";
    kw("IS NULL BEGIN DROP TABLE");
    sp();
    QL_GEN_TRY(tables());
    output += "; ";
    kw("END");
    return {};
  }
  if (d.cascade && !d.cascade_constraints && writes_for_a_dialect() && !facts_->drop_table_cascade)
    return refuse("DROP TABLE ... CASCADE");
  auto scope = athena_ddl_scope(facts_->ddl_hive_quoting || context_.athena_ddl);
  write_comments_before(d.leading_comments);
  kw(d.iceberg ? "DROP ICEBERG TABLE" : "DROP TABLE");
  if (d.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(tables());
  if (d.cascade_constraints) {
    sp_kw("CASCADE CONSTRAINTS");
  } else if (d.cascade) {
    sp_kw("CASCADE");
  }
  if (d.restrict) sp_kw("RESTRICT");
  if (d.purge) sp_kw("PURGE");
  if (d.sync) sp_kw("SYNC");
  return {};
}

// The shared frame of the small DROP statements: the words, IF EXISTS and the name.
template <typename Name>
GenStatus Generator::write_drop_head(std::string_view words, bool if_exists, const Name& name) {
  kw(words);
  if (if_exists) sp_kw("IF EXISTS");
  sp();
  if constexpr (std::is_same_v<Name, Identifier>) {
    return generate_identifier(name);
  } else {
    return generate_table(name);
  }
}

GenStatus Generator::write_drop_on_table(const std::optional<TableRef>& table) {
  if (!table) return {};
  sp_kw_sp("ON");
  return generate_table(*table);
}

GenStatus Generator::write_drop_parameters(const std::optional<std::vector<DataType>>& parameters) {
  // An empty list stays: DROP FUNCTION f () names the overload without arguments.
  if (!parameters) return {};
  output += " (";
  QL_GEN_TRY(list(*parameters, ", ", [this](const DataType& t) { return generate_data_type(t); }));
  output += ')';
  return {};
}

GenStatus Generator::visit_DropIndex(const DropIndex& d) {
  kw("DROP INDEX");
  if (d.concurrently) sp_kw("CONCURRENTLY");
  if (d.if_exists) sp_kw("IF EXISTS");
  sp();
  if (d.table && !facts_->drop_index_on_table) {
    // Without ON, the index is found in the schema of its table.
    if (d.table->catalog) {
      QL_GEN_TRY(generate_identifier(*d.table->catalog));
      output += '.';
    }
    if (d.table->schema) {
      QL_GEN_TRY(generate_identifier(*d.table->schema));
      output += '.';
    }
    return generate_identifier(d.name);
  }
  QL_GEN_TRY(generate_identifier(d.name));
  return write_drop_on_table(d.table);
}

GenStatus Generator::visit_DropView(const DropView& d) {
  kw("DROP");
  if (d.materialized) sp_kw("MATERIALIZED");
  sp();
  return write_drop_head("VIEW", d.if_exists, d.name);
}

GenStatus Generator::visit_DropType(const DropType& d) {
  QL_GEN_TRY(write_drop_head("DROP TYPE", d.if_exists, d.name));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropSchema(const DropSchema& d) {
  QL_GEN_TRY(write_drop_head("DROP SCHEMA", d.if_exists, d.name));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropNamespace(const DropNamespace& d) {
  QL_GEN_TRY(write_drop_head("DROP NAMESPACE", d.if_exists, d.name));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropDatabase(const DropDatabase& d) {
  QL_GEN_TRY(write_drop_head("DROP DATABASE", d.if_exists, d.name));
  if (d.sync) sp_kw("SYNC");
  return {};
}

GenStatus Generator::visit_DropTrigger(const DropTrigger& d) {
  QL_GEN_TRY(write_drop_head("DROP TRIGGER", d.if_exists, d.name));
  QL_GEN_TRY(write_drop_on_table(d.table));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropFunction(const DropFunction& d) {
  QL_GEN_TRY(write_drop_head("DROP FUNCTION", d.if_exists, d.name));
  QL_GEN_TRY(write_drop_parameters(d.parameters));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropProcedure(const DropProcedure& d) {
  QL_GEN_TRY(write_drop_head("DROP PROCEDURE", d.if_exists, d.name));
  QL_GEN_TRY(write_drop_parameters(d.parameters));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropSequence(const DropSequence& d) {
  QL_GEN_TRY(write_drop_head("DROP SEQUENCE", d.if_exists, d.name));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_Undrop(const Undrop& u) {
  kw("UNDROP");
  sp_kw(u.kind);
  if (u.if_exists) sp_kw("IF EXISTS");
  sp();
  return generate_table(u.name);
}

}  // namespace vernatic
