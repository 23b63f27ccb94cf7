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
  if (d.names.size() > 1 && writes_for_a_dialect() && !facts_->drop_several_tables)
    return refuse("DROP TABLE of several tables");
  auto scope = athena_ddl_scope(facts_->ddl_hive_quoting || context_.athena_ddl);
  write_comments_before(d.leading_comments);
  kw(d.iceberg ? "DROP ICEBERG TABLE" : "DROP TABLE");
  if (d.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(tables());
  if (d.cascade_constraints) {
    sp_kw("CASCADE CONSTRAINTS");
  } else {
    QL_GEN_TRY(write_drop_words(&GeneratorDialectFacts::drop_table_cascade, "DROP TABLE", d.cascade, d.restrict));
  }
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

// CASCADE or RESTRICT after a DROP, as the target reads them. What the source's drop takes with the
// object (with CASCADE, or always) the target's must take too: CASCADE is written where the target's
// takes it, left out where its plain drop takes it anyway, and the statement is refused by name
// where the target would keep it. A source's CASCADE that takes nothing stays only where the
// target's takes nothing either; RESTRICT, the plain drop's meaning, stays where it is read.
GenStatus Generator::write_drop_words(DropCascade GeneratorDialectFacts::*kind, std::string_view what, bool cascade,
                                      bool restrict) {
  if (!writes_for_a_dialect()) {
    if (cascade) sp_kw("CASCADE");
    if (restrict) sp_kw("RESTRICT");
    return {};
  }
  const DropCascade to = facts_->*kind;
  const DropCascade from = config_->source_dialect ? generator_dialect_facts(*config_->source_dialect).*kind : to;
  const bool takes_dependents = cascade ? from != DropCascade::Ignored : from == DropCascade::Always;
  if (takes_dependents) {
    if (to == DropCascade::Drops) sp_kw("CASCADE");
    if (to == DropCascade::Ignored || to == DropCascade::Absent) return refuse(std::string(what) + " ... CASCADE");
    return {};
  }
  if (cascade && to == DropCascade::Ignored) sp_kw("CASCADE");
  else if (restrict && (to == DropCascade::Drops || to == DropCascade::Ignored)) sp_kw("RESTRICT");
  return {};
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
  if (writes_for_a_dialect() && !facts_->create_schema) return refuse("DROP SCHEMA");
  QL_GEN_TRY(write_drop_head("DROP SCHEMA", d.if_exists, d.name));
  return write_drop_words(&GeneratorDialectFacts::drop_schema_cascade, "DROP SCHEMA", d.cascade, false);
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
