// ALTER TABLE with its actions and column alterations, and ALTER INDEX.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

template <typename T>
T copy_of(const T& v) {
  CloneWork work;
  T out;
  clone_val(v, out, work);
  drain_clone(work);
  return out;
}

// Whether an action shares the ADD of the action before it.
bool continues_run(const AlterTableAction& prev, const AlterTableAction& cur) {
  using A = AlterTableAction;
  return (prev.is<A::AddColumn>() && cur.is<A::AddColumn>()) ||
         (prev.is<A::AddConstraint>() && cur.is<A::AddConstraint>());
}

bool same_name(const std::optional<Identifier>& a, const std::optional<Identifier>& b) {
  if (!a || !b) return !a && !b;
  return a->name == b->name && a->quoted == b->quoted;
}

// Whether the schema and catalog of a new table name are those of the table renamed (or absent); an action
// written without its statement has no table to compare with.
bool qualifier_implied(const TableRef& renamed_to, const TableRef* altered) {
  if (!altered || (!renamed_to.schema && !renamed_to.catalog)) return true;
  return same_name(renamed_to.schema, altered->schema) &&
         (!renamed_to.catalog || same_name(renamed_to.catalog, altered->catalog));
}

}  // namespace

GenStatus Generator::visit_AlterTable(const AlterTable& a) {
  auto scope = athena_ddl_scope(facts_->ddl_hive_quoting || context_.athena_ddl);
  kw("ALTER");
  if (a.table_modifier && facts_->alter_table_modifier) sp_kw(*a.table_modifier);
  sp_kw("TABLE");
  if (a.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_table(a.name));
  if (a.on_cluster) {
    sp_kw_sp("ON CLUSTER");
    QL_GEN_TRY(generate_subexpression(a.on_cluster->this_));
  }
  if (a.partition) {
    sp_kw("PARTITION");
    output += '(';
    QL_GEN_TRY(list(*a.partition, ", ", [this](const std::pair<Identifier, Expression>& p) -> GenStatus {
      QL_GEN_TRY(generate_identifier(p.first));
      output += " = ";
      return generate_subexpression(p.second);
    }));
    output += ')';
  }
  if (a.with_check) sp_kw(*a.with_check);
  if (!config_->pretty) {
    for (std::size_t i = 0; i < a.actions.size(); ++i) {
      output += i == 0 ? " " : ", ";
      QL_GEN_TRY(generate_alter_table_action(a.actions[i], i > 0 && continues_run(a.actions[i - 1], a.actions[i]), &a.name));
    }
  } else {
    output += '\n';
    IndentScope in(*this);
    for (std::size_t i = 0; i < a.actions.size(); ++i) {
      if (i > 0) output += ",\n";
      write_indent();
      QL_GEN_TRY(generate_alter_table_action(a.actions[i], i > 0 && continues_run(a.actions[i - 1], a.actions[i]), &a.name));
    }
  }
  if (a.algorithm) {
    output += ", ";
    kw("ALGORITHM");
    output += '=';
    kw(*a.algorithm);
  }
  if (a.lock) {
    output += ", ";
    kw("LOCK");
    output += '=';
    kw(*a.lock);
  }
  return {};
}

GenStatus Generator::generate_alter_column_action(const AlterColumnAction& a) {
  using A = AlterColumnAction;
  if (const auto* t = a.get_if<A::SetDataType>()) {
    kw(facts_->alter_column_type_prefix);
    QL_GEN_TRY(generate_data_type(t->data_type));
    if (t->collate) {
      sp_kw_sp("COLLATE");
      output += *t->collate;
    }
    if (t->using_) {
      sp_kw_sp("USING");
      QL_GEN_TRY(generate_subexpression(*t->using_));
    }
    return {};
  }
  if (const auto* d = a.get_if<A::SetDefault>()) {
    kw("SET DEFAULT");
    sp();
    return generate_subexpression(d->_0);
  }
  if (a.is<A::DropDefault>()) return kw("DROP DEFAULT"), GenStatus{};
  if (a.is<A::SetNotNull>()) return kw("SET NOT NULL"), GenStatus{};
  if (a.is<A::DropNotNull>()) return kw("DROP NOT NULL"), GenStatus{};
  if (const auto* c = a.get_if<A::Comment>()) {
    kw("COMMENT");
    sp();
    write_string_literal(c->_0);
    return {};
  }
  kw(a.is<A::SetVisible>() ? "SET VISIBLE" : "SET INVISIBLE");
  return {};
}

// A column definition of an ALTER TABLE action, through the column writer.
GenStatus Generator::write_added_column(const ColumnDef& c) { return write_column_def(c); }

GenStatus Generator::generate_alter_table_action(const AlterTableAction& action, bool continues,
                                                const TableRef* altered) {
  using A = AlterTableAction;
  auto add_word = [this] { kw(config_->alter_add_column_keyword ? "ADD COLUMN" : "ADD"); };
  auto data_type = [this](const DataType& t) { return generate_data_type(t); };

  if (const auto* a = action.get_if<A::AddColumn>()) {
    if (facts_->add_column_parenthesized) {
      kw("ADD COLUMNS");
      output += " (";
    } else if (facts_->add_column_shares_add) {
      if (!continues) {
        if (facts_->add_column_bare_add) {
          kw("ADD");
        } else {
          add_word();
        }
        sp();
      }
    } else {
      add_word();
      sp();
    }
    if (a->if_not_exists) {
      kw("IF NOT EXISTS");
      sp();
    }
    QL_GEN_TRY(write_added_column(a->column));
    if (facts_->add_column_parenthesized) output += ')';
    if (a->position) {
      if (const auto* after = a->position->get_if<ColumnPosition::After>()) {
        sp_kw_sp("AFTER");
        QL_GEN_TRY(generate_identifier(after->_0));
      } else {
        sp_kw("FIRST");
      }
    }
    return {};
  }
  if (const auto* d = action.get_if<A::DropColumn>()) {
    kw("DROP COLUMN");
    if (d->if_exists) sp_kw("IF EXISTS");
    sp();
    QL_GEN_TRY(generate_identifier(d->name));
    if (d->cascade) sp_kw("CASCADE");
    return {};
  }
  if (const auto* r = action.get_if<A::RenameColumn>()) {
    kw("RENAME COLUMN");
    if (r->if_exists) sp_kw("IF EXISTS");
    sp();
    QL_GEN_TRY(generate_identifier(r->old_name));
    sp_kw_sp("TO");
    return generate_identifier(r->new_name);
  }
  if (const auto* c = action.get_if<A::AlterColumn>()) {
    const auto* set_type = c->action.get_if<AlterColumnAction::SetDataType>();
    // MODIFY read from the source is kept only where the target has that form.
    if ((c->use_modify_keyword && facts_->modify_column_keyword) || (set_type && facts_->alter_column_type_as_modify)) {
      kw("MODIFY COLUMN");
      sp();
      QL_GEN_TRY(generate_identifier(c->name));
      sp();
      if (!set_type) return generate_alter_column_action(c->action);
      QL_GEN_TRY(data_type(set_type->data_type));
      if (set_type->collate) {
        sp_kw_sp("COLLATE");
        write_string_literal(*set_type->collate);
      }
      return {};
    }
    if (set_type && facts_->alter_column_type_as_change) {
      kw("CHANGE COLUMN");
      sp();
      QL_GEN_TRY(generate_identifier(c->name));
      sp();
      QL_GEN_TRY(generate_identifier(c->name));
      sp();
      return data_type(set_type->data_type);
    }
    kw("ALTER COLUMN");
    sp();
    QL_GEN_TRY(generate_identifier(c->name));
    sp();
    return generate_alter_column_action(c->action);
  }
  if (const auto* r = action.get_if<A::RenameTable>()) {
    kw(facts_->rename_table_to ? "RENAME TO" : "RENAME");
    sp();
    // The target names no schema there: one the table already has is left out, another one is kept, so
    // that the engine refuses the move rather than renaming the table where it stands.
    if (!facts_->rename_table_unqualified || !qualifier_implied(r->_0, altered)) return generate_table(r->_0);
    TableRef bare = copy_of(r->_0);
    bare.schema.reset();
    bare.catalog.reset();
    return generate_table(bare);
  }
  if (const auto* c = action.get_if<A::AddConstraint>()) {
    if (!continues || facts_->add_constraint_own_add) {
      kw("ADD");
      sp();
    }
    return generate_table_constraint(c->_0);
  }
  if (const auto* d = action.get_if<A::DropConstraint>()) {
    kw("DROP CONSTRAINT");
    if (d->if_exists) sp_kw("IF EXISTS");
    sp();
    return generate_identifier(d->name);
  }
  if (const auto* d = action.get_if<A::DropForeignKey>()) {
    kw("DROP FOREIGN KEY");
    sp();
    return generate_identifier(d->name);
  }
  if (const auto* d = action.get_if<A::DropPartition>()) return write_drop_partition_action(*d);
  if (const auto* p = action.get_if<A::AddPartition>()) {
    kw("ADD");
    sp();
    if (p->if_not_exists) {
      kw("IF NOT EXISTS");
      sp();
    }
    QL_GEN_TRY(generate_subexpression(p->partition));
    if (p->location) {
      sp_kw_sp("LOCATION");
      QL_GEN_TRY(generate_subexpression(*p->location));
    }
    return {};
  }
  if (const auto* d = action.get_if<A::Delete>()) {
    kw("DELETE");
    sp_kw_sp("WHERE");
    return generate_subexpression(d->where_clause);
  }
  if (const auto* s = action.get_if<A::SwapWith>()) {
    kw("SWAP WITH");
    sp();
    return generate_table(s->_0);
  }
  if (const auto* s = action.get_if<A::SetProperty>()) {
    kw("SET");
    const bool spaced = facts_->set_properties_keyword;
    if (spaced) sp_kw("PROPERTIES");
    for (std::size_t i = 0; i < s->properties.size(); ++i) {
      const auto& [key, value] = s->properties[i];
      if (i > 0) output += ',';
      sp();
      if (key.find(' ') != std::string::npos) {
        write_string_literal(key);
      } else {
        output += key;
      }
      output += spaced ? " = " : "=";
      QL_GEN_TRY(generate_subexpression(value));
    }
    return {};
  }
  if (const auto* u = action.get_if<A::UnsetProperty>()) {
    kw("UNSET");
    write_text_list(u->properties);
    return {};
  }
  if (const auto* c = action.get_if<A::ClusterBy>()) {
    kw("CLUSTER BY");
    output += " (";
    QL_GEN_TRY(expressions(c->expressions));
    output += ')';
    return {};
  }
  if (const auto* s = action.get_if<A::SetTag>()) {
    kw("SET TAG");
    for (std::size_t i = 0; i < s->expressions.size(); ++i) {
      output += i == 0 ? " " : ", ";
      output += s->expressions[i].first;
      output += " = ";
      QL_GEN_TRY(generate_subexpression(s->expressions[i].second));
    }
    return {};
  }
  if (const auto* u = action.get_if<A::UnsetTag>()) {
    kw("UNSET TAG");
    write_text_list(u->names);
    return {};
  }
  if (const auto* s = action.get_if<A::SetOptions>()) {
    kw("SET");
    output += " (";
    QL_GEN_TRY(expressions(s->expressions));
    output += ')';
    return {};
  }
  if (const auto* i = action.get_if<A::AlterIndex>()) {
    kw("ALTER INDEX");
    sp();
    QL_GEN_TRY(generate_identifier(i->name));
    sp_kw(i->visible ? "VISIBLE" : "INVISIBLE");
    return {};
  }
  if (const auto* s = action.get_if<A::SetAttribute>()) {
    kw("SET");
    sp_kw(s->attribute);
    return {};
  }
  if (const auto* s = action.get_if<A::SetStageFileFormat>()) return write_stage_options("STAGE_FILE_FORMAT", s->options);
  if (const auto* s = action.get_if<A::SetStageCopyOptions>()) return write_stage_options("STAGE_COPY_OPTIONS", s->options);
  if (const auto* a = action.get_if<A::AddColumns>()) {
    kw(facts_->add_columns_keyword);
    output += " (";
    QL_GEN_TRY(list(a->columns, ", ", [this](const ColumnDef& c) { return write_added_column(c); }));
    output += ')';
    if (a->cascade) sp_kw("CASCADE");
    return {};
  }
  if (const auto* d = action.get_if<A::DropColumns>()) {
    kw("DROP COLUMNS");
    return write_identifier_list(d->names);
  }
  if (const auto* c = action.get_if<A::ChangeColumn>()) return write_change_column_action(*c);
  if (const auto* s = action.get_if<A::AlterSortKey>()) {
    kw("ALTER");
    if (s->compound) sp_kw("COMPOUND");
    sp_kw_sp("SORTKEY");
    if (s->this_) {
      kw(*s->this_);
    } else if (!s->expressions.empty()) {
      output += '(';
      QL_GEN_TRY(expressions(s->expressions));
      output += ')';
    }
    return {};
  }
  if (const auto* d = action.get_if<A::AlterDistStyle>()) {
    kw("ALTER");
    sp_kw("DISTSTYLE");
    sp_kw(d->style);
    if (d->distkey) {
      sp_kw_sp("DISTKEY");
      QL_GEN_TRY(generate_identifier(*d->distkey));
    }
    return {};
  }
  if (const auto* s = action.get_if<A::SetTableProperties>()) {
    kw("SET TABLE PROPERTIES");
    output += " (";
    QL_GEN_TRY(list(s->properties, ", ", [this](const std::pair<Expression, Expression>& p) -> GenStatus {
      QL_GEN_TRY(generate_subexpression(p.first));
      output += " = ";
      return generate_subexpression(p.second);
    }));
    output += ')';
    return {};
  }
  if (const auto* s = action.get_if<A::SetLocation>()) {
    kw("SET LOCATION");
    sp();
    write_string_literal(s->location);
    return {};
  }
  if (const auto* s = action.get_if<A::SetFileFormat>()) {
    kw("SET FILE FORMAT");
    sp_kw(s->format);
    return {};
  }
  if (const auto* r = action.get_if<A::ReplacePartition>()) {
    kw("REPLACE PARTITION");
    sp();
    QL_GEN_TRY(generate_subexpression(r->partition));
    if (r->source) {
      sp_kw_sp("FROM");
      QL_GEN_TRY(generate_subexpression(*r->source));
    }
    return {};
  }
  output += std::get<A::Raw>(action.v).sql;
  return {};
}

void Generator::write_text_list(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    output += i == 0 ? " " : ", ";
    output += names[i];
  }
}

GenStatus Generator::write_stage_options(std::string_view keyword, const std::optional<Expression>& options) {
  kw("SET");
  sp_kw(keyword);
  output += " = (";
  if (options) {
    if (const auto* t = options->get_if<Kind::Tuple>()) {
      QL_GEN_TRY(expressions(t->expressions, " "));
    } else {
      QL_GEN_TRY(generate_subexpression(*options));
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::write_drop_partition_action(const AlterTableAction::DropPartition& d) {
  kw("DROP");
  if (d.if_exists) sp_kw("IF EXISTS");
  for (std::size_t i = 0; i < d.partitions.size(); ++i) {
    const auto& spec = d.partitions[i];
    if (i > 0) output += ',';
    sp_kw("PARTITION");
    const std::string_view only = spec.size() == 1 ? std::string_view(spec.front().first.name) : std::string_view();
    if (only == "__expr__") {
      sp();
      QL_GEN_TRY(generate_subexpression(spec.front().second));
    } else if (only == "ALL") {
      sp_kw("ALL");
    } else if (only == "ID") {
      sp_kw_sp("ID");
      QL_GEN_TRY(generate_subexpression(spec.front().second));
    } else {
      output += '(';
      QL_GEN_TRY(list(spec, ", ", [this](const std::pair<Identifier, Expression>& p) -> GenStatus {
        QL_GEN_TRY(generate_identifier(p.first));
        output += " = ";
        return generate_subexpression(p.second);
      }));
      output += ')';
    }
  }
  return {};
}

GenStatus Generator::write_change_column_action(const AlterTableAction::ChangeColumn& c) {
  if (facts_->change_column_as_rename) {
    if (c.old_name.name != c.new_name.name) {
      kw("RENAME COLUMN");
      sp();
      QL_GEN_TRY(generate_identifier(c.old_name));
      sp_kw_sp("TO");
      return generate_identifier(c.new_name);
    }
    if (c.comment) {
      kw("ALTER COLUMN");
      sp();
      QL_GEN_TRY(generate_identifier(c.old_name));
      sp_kw_sp("COMMENT");
      write_string_literal(*c.comment);
      return {};
    }
    if (c.data_type) {
      kw("ALTER COLUMN");
      sp();
      QL_GEN_TRY(generate_identifier(c.old_name));
      sp_kw_sp("TYPE");
      return generate_data_type(*c.data_type);
    }
    kw("CHANGE COLUMN");
    sp();
    QL_GEN_TRY(generate_identifier(c.old_name));
    sp();
    return generate_identifier(c.new_name);
  }
  kw(c.data_type ? "CHANGE COLUMN" : "CHANGE");
  sp();
  QL_GEN_TRY(generate_identifier(c.old_name));
  sp();
  QL_GEN_TRY(generate_identifier(c.new_name));
  if (c.data_type) {
    sp();
    QL_GEN_TRY(generate_data_type(*c.data_type));
  }
  if (c.comment) {
    sp_kw_sp("COMMENT");
    write_string_literal(*c.comment);
  }
  if (c.cascade) sp_kw("CASCADE");
  return {};
}

GenStatus Generator::visit_AlterIndex(const AlterIndex& a) {
  kw("ALTER INDEX");
  sp();
  QL_GEN_TRY(generate_identifier(a.name));
  if (a.table) {
    sp_kw_sp("ON");
    QL_GEN_TRY(generate_table(*a.table));
  }
  for (const AlterIndexAction& act : a.actions) {
    sp();
    if (const auto* r = act.get_if<AlterIndexAction::Rename>()) {
      kw("RENAME TO");
      sp();
      QL_GEN_TRY(generate_identifier(r->_0));
    } else if (const auto* t = act.get_if<AlterIndexAction::SetTablespace>()) {
      kw("SET TABLESPACE");
      sp();
      QL_GEN_TRY(generate_identifier(t->_0));
    } else {
      kw(std::get<AlterIndexAction::Visible>(act.v)._0 ? "VISIBLE" : "INVISIBLE");
    }
  }
  return {};
}

}  // namespace vernatic
