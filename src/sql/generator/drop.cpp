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
    if (writes_for_a_dialect() && !facts_->drop_table_cascade_constraints)
      return refuse("DROP TABLE ... CASCADE CONSTRAINTS");
    sp_kw("CASCADE CONSTRAINTS");
  } else {
    static constexpr DropWordFacts table{&GeneratorDialectFacts::drop_table_plain,
                                         &GeneratorDialectFacts::drop_table_restrict,
                                         &GeneratorDialectFacts::drop_table_cascade};
    QL_GEN_TRY(write_drop_words(table, "DROP TABLE", d.cascade, d.restrict));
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

// CASCADE or RESTRICT after a DROP, as the target reads them. The target's words must do what the
// source's did: the same word where it means the same there, else another that does, else the
// statement is refused by name. A plain drop that refuses over dependants and one that leaves them
// broken pass for each other (neither takes rows with it); a spelled-out RESTRICT does not.
GenStatus Generator::write_drop_words(const DropWordFacts& kind, std::string_view what, bool cascade, bool restrict) {
  if (!writes_for_a_dialect()) {
    if (cascade) sp_kw("CASCADE");
    if (restrict) sp_kw("RESTRICT");
    return {};
  }
  enum class Word : std::uint8_t { Plain, Restrict, Cascade };
  const auto effect = [&kind](const GeneratorDialectFacts& f, Word w) {
    if (w == Word::Plain) return f.*kind.plain;
    if (w == Word::Cascade) return f.*kind.cascade_word;
    return kind.restrict_word ? f.*kind.restrict_word : DropEffect::NotRead;
  };
  const Word word = cascade ? Word::Cascade : restrict ? Word::Restrict : Word::Plain;
  DropEffect meant = effect(config_->source_dialect ? generator_dialect_facts(*config_->source_dialect) : *facts_, word);
  // A word the source does not read was read in its common meaning.
  if (meant == DropEffect::NotRead) meant = effect(GeneratorDialectFacts{}, word);
  const auto fits = [&](Word w) {
    const DropEffect there = effect(*facts_, w);
    if (there == meant) return true;
    if (w != Word::Plain) return false;
    return (meant == DropEffect::Leaves && there == DropEffect::Protects) ||
           (word == Word::Plain && meant == DropEffect::Protects && there == DropEffect::Leaves);
  };
  for (const Word w : {word, Word::Plain, Word::Cascade, Word::Restrict}) {
    if (!fits(w)) continue;
    if (w == Word::Cascade) sp_kw("CASCADE");
    if (w == Word::Restrict) sp_kw("RESTRICT");
    return {};
  }
  std::string name(what);
  switch (meant) {
    case DropEffect::TakesAll: name += " ... CASCADE"; break;
    case DropEffect::TakesContents: name += " of all the schema holds"; break;
    case DropEffect::Leaves: name += " that leaves what depends on it"; break;
    default: name += word == Word::Restrict ? " ... RESTRICT" : " that refuses while anything depends on it"; break;
  }
  return refuse(name);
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
  static constexpr DropWordFacts schema{&GeneratorDialectFacts::drop_schema_plain, nullptr,
                                        &GeneratorDialectFacts::drop_schema_cascade};
  return write_drop_words(schema, "DROP SCHEMA", d.cascade, false);
}

GenStatus Generator::visit_DropNamespace(const DropNamespace& d) {
  QL_GEN_TRY(write_drop_head("DROP NAMESPACE", d.if_exists, d.name));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_DropDatabase(const DropDatabase& d) {
  // Where the source's database is a schema and the target's is not, it drops the schema.
  if (writes_for_a_dialect() && config_->source_dialect && !facts_->database_is_schema &&
      generator_dialect_facts(*config_->source_dialect).database_is_schema) {
    DropSchema schema;
    schema.name = d.name;
    schema.if_exists = d.if_exists;
    return visit_DropSchema(schema);
  }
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
