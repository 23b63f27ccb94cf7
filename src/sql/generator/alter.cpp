// ALTER TABLE with its actions and column alterations, and ALTER INDEX.
#include "sql/dialect_semantics.hpp"
#include "sql/generator/internal.hpp"

#include "base/ascii.hpp"

namespace vernatic {

namespace {

// The clone runs in two steps that share a work list, and the copy is handed out only after the
// list has been drained. T must be default constructible.
template <typename T>
T copy_of(const T& v) {
  CloneWork work;
  T out;
  clone_val(v, out, work);
  drain_clone(work);
  return out;
}

// Whether an action shares the ADD of the action before it.
bool continues_run(const AlterTableAction& prev, const AlterTableAction& cur, bool items_share_add) {
  using A = AlterTableAction;
  // Without items_share_add, only neighbours of the same sort form a run; with it, columns and
  // constraints mix. ADD COLUMN a INT followed by ADD CONSTRAINT k continues the run in the second
  // case only. Any other action in between ends the run, since just the direct predecessor is
  // looked at.
  const auto added = [](const AlterTableAction& a) { return a.is<A::AddColumn>() || a.is<A::AddConstraint>(); };
  return (prev.is<A::AddColumn>() && cur.is<A::AddColumn>()) ||
         (prev.is<A::AddConstraint>() && cur.is<A::AddConstraint>()) || (items_share_add && added(prev) && added(cur));
}

// Whether a constraint written after a comma reads back as one without its own ADD: the reader takes
// only those that open with one of these words, not INDEX ix (a), CHECK (...) or the like.
bool reads_without_add(std::string_view written) {
  // The word ends at the first space or parenthesis, so UNIQUE(a) gives UNIQUE and CHECK (a > 0)
  // gives CHECK. If neither character occurs, find_first_of returns npos and the whole text is the
  // word.
  const std::size_t end = written.find_first_of(" (");
  const std::string_view word = written.substr(0, end);
  for (std::string_view w : {"CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE"})
    if (generator::name_is(word, w)) return true;
  return false;
}

bool same_name(const std::optional<Identifier>& a, const std::optional<Identifier>& b) {
  // Two absent names are equal, one absent name differs from any present one. The quoting flag is
  // compared too and no case is folded, so a name written with quotes does not match the same name
  // without them.
  if (!a || !b) return !a && !b;
  return a->name == b->name && a->quoted == b->quoted;
}

// Whether the schema and catalog of a new table name are those of the table renamed (or absent); an action
// written without its statement has no table to compare with.
bool qualifier_implied(const TableRef& renamed_to, const TableRef* altered) {
  // For an altered table db.t, the new name db.u is implied and other.u is not. A new name with a
  // schema but no catalog passes on the schema alone, whatever catalog the altered table has.
  if (!altered || (!renamed_to.schema && !renamed_to.catalog)) return true;
  return same_name(renamed_to.schema, altered->schema) &&
         (!renamed_to.catalog || same_name(renamed_to.catalog, altered->catalog));
}

}  // namespace

GenStatus Generator::visit_AlterTable(const AlterTable& a) {
  // The scope object is held until the function returns, so it also covers the names written by
  // the actions. Letting it go earlier would split one statement between two settings.
  auto scope = athena_ddl_scope(facts_->ddl_hive_quoting || context_.athena_ddl);
  kw("ALTER");
  // The modifier goes between ALTER and TABLE. A target without the fact gets a plain ALTER TABLE.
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
  // The two layouts differ only in white space: actions on one line, or one indented line each.
  // Both compute the continues flag in the same way and have to stay in step, or the pretty text
  // would carry different ADD words.
  if (!config_->pretty) {
    for (std::size_t i = 0; i < a.actions.size(); ++i) {
      output += i == 0 ? " " : ", ";
      // The first action has no predecessor, and the i > 0 test keeps the index from running below
      // zero. When the flag is set and the target shares ADD, two columns give ALTER TABLE t ADD a
      // INT, b INT.
      const bool continues = i > 0 && continues_run(a.actions[i - 1], a.actions[i], facts_->added_items_share_add);
      QL_GEN_TRY(generate_alter_table_action(a.actions[i], continues, &a.name));
    }
  } else {
    output += '\n';
    IndentScope in(*this);
    for (std::size_t i = 0; i < a.actions.size(); ++i) {
      if (i > 0) output += ",\n";
      write_indent();
      const bool continues = i > 0 && continues_run(a.actions[i - 1], a.actions[i], facts_->added_items_share_add);
      QL_GEN_TRY(generate_alter_table_action(a.actions[i], continues, &a.name));
    }
  }
  // These options continue the comma list of the actions and are not clauses of their own, hence
  // the leading comma: ALTER TABLE t ADD COLUMN a INT, ALGORITHM=INPLACE, LOCK=NONE.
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

// Writes only what follows the column name; the caller has already written ALTER COLUMN or MODIFY
// COLUMN, the name and a space.
GenStatus Generator::generate_alter_column_action(const AlterColumnAction& a) {
  using A = AlterColumnAction;
  if (const auto* t = a.get_if<A::SetDataType>()) {
    // The words between the column name and the new type come from the target, since engines do
    // not agree on them.
    kw(facts_->alter_column_type_prefix);
    QL_GEN_TRY(generate_data_type(t->data_type));
    if (t->collate) {
      sp_kw_sp("COLLATE");
      output += *t->collate;
    }
    // Where the change restates whether the column takes NULL; elsewhere a SET NOT NULL follows.
    if (t->not_null && dialect_semantics(config_->dialect).type_change_sets_nullability) sp_kw("NOT NULL");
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
  // The comma operator writes the keyword and then yields an empty status, which means success.
  // The next two lines work in the same way.
  if (a.is<A::DropDefault>()) return kw("DROP DEFAULT"), GenStatus{};
  if (a.is<A::SetNotNull>()) return kw("SET NOT NULL"), GenStatus{};
  if (a.is<A::DropNotNull>()) return kw("DROP NOT NULL"), GenStatus{};
  if (const auto* c = a.get_if<A::Comment>()) {
    kw("COMMENT");
    sp();
    write_string_literal(c->_0);
    return {};
  }
  if (const auto* add = a.get_if<A::AddIdentity>()) {
    if (!facts_->alter_column_add_identity)
      return refuse("ALTER COLUMN ... ADD GENERATED AS IDENTITY");
    kw(add->always ? "ADD GENERATED ALWAYS AS IDENTITY" : "ADD GENERATED BY DEFAULT AS IDENTITY");
    // The options are kept as source text and appended directly after IDENTITY, so the text has to
    // bring its own leading space.
    if (add->options) output += *add->options;
    return {};
  }
  // Only the two visibility actions are meant to reach this point. A new kind of action needs its
  // own branch above, or it would be written as SET INVISIBLE.
  kw(a.is<A::SetVisible>() ? "SET VISIBLE" : "SET INVISIBLE");
  return {};
}

// A column definition of an ALTER TABLE action, through the column writer.
GenStatus Generator::write_added_column(const ColumnDef& c) { return write_column_def(c); }

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AddColumn& a, AlterPlace place) {
  const auto add_word = [this] { kw(config_->alter_add_column_keyword ? "ADD COLUMN" : "ADD"); };
  // Three shapes are possible. A parenthesised target gets ADD COLUMNS (a INT) for each action; a
  // sharing target gets ADD on the first of a run and nothing on the later ones; the rest repeat
  // their ADD word every time.
  if (facts_->add_column_parenthesized) {
    kw("ADD COLUMNS");
    output += " (";
  } else if (facts_->add_column_shares_add) {
    if (!place.continues) {
      // Here the sharing target takes ADD without COLUMN whatever alter_add_column_keyword says.
      // Otherwise add_word follows that setting.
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
  if (a.if_not_exists) {
    kw("IF NOT EXISTS");
    sp();
  }
  QL_GEN_TRY(write_added_column(a.column));
  // The parenthesis closes before the position, so AFTER or FIRST stands outside the column list.
  // The same fact opened it above, and both tests must agree.
  if (facts_->add_column_parenthesized) output += ')';
  if (a.position) {
    if (const auto* after = a.position->get_if<ColumnPosition::After>()) {
      sp_kw_sp("AFTER");
      QL_GEN_TRY(generate_identifier(after->_0));
    } else {
      sp_kw("FIRST");
    }
  }
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::DropColumn& d, AlterPlace) {
  kw("DROP COLUMN");
  if (d.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_identifier(d.name));
  if (d.cascade) sp_kw("CASCADE");
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::RenameColumn& r, AlterPlace) {
  kw("RENAME COLUMN");
  if (r.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_identifier(r.old_name));
  sp_kw_sp("TO");
  return generate_identifier(r.new_name);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AlterColumn& c, AlterPlace) {
  // Null when the action is not a type change, and the branches below rely on that. MODIFY is
  // tried first, then CHANGE, and ALTER COLUMN takes what is left.
  const auto* set_type = c.action.get_if<AlterColumnAction::SetDataType>();
  // MODIFY read from the source is kept only where the target has that form.
  if ((c.use_modify_keyword && facts_->modify_column_keyword) || (set_type && facts_->alter_column_type_as_modify)) {
    kw("MODIFY COLUMN");
    sp();
    QL_GEN_TRY(generate_identifier(c.name));
    sp();
    // A MODIFY that does not change the type has nothing to restate, so the general writer
    // finishes it. From here on set_type is known to be non-null.
    if (!set_type) return generate_alter_column_action(c.action);
    QL_GEN_TRY(generate_data_type(set_type->data_type));
    if (set_type->collate) {
      sp_kw_sp("COLLATE");
      write_string_literal(*set_type->collate);
    }
    // MODIFY restates the column: what it held beside its type is written again or lost.
    if (set_type->not_null) sp_kw("NOT NULL");
    if (set_type->default_) {
      sp_kw_sp("DEFAULT");
      QL_GEN_TRY(generator::write_default_value(*this, *set_type->default_));
    }
    if (set_type->numbered) {
      // A throwaway column with nothing but auto_increment set lets generate_auto_increment choose
      // the words of the target, so the spelling is not repeated here.
      ColumnDef numbered;
      numbered.auto_increment = true;
      sp();
      QL_GEN_TRY(generate_auto_increment(numbered));
    }
    return {};
  }
  if (set_type && facts_->alter_column_type_as_change) {
    kw("CHANGE COLUMN");
    sp();
    QL_GEN_TRY(generate_identifier(c.name));
    sp();
    // CHANGE COLUMN takes the old and the new name. The column keeps its name here, so it is
    // written twice: CHANGE COLUMN c c BIGINT.
    QL_GEN_TRY(generate_identifier(c.name));
    sp();
    return generate_data_type(set_type->data_type);
  }
  kw("ALTER COLUMN");
  sp();
  QL_GEN_TRY(generate_identifier(c.name));
  sp();
  return generate_alter_column_action(c.action);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::RenameTable& r, AlterPlace place) {
  kw(facts_->rename_table_to ? "RENAME TO" : "RENAME");
  sp();
  // The target names no schema there: one the table already has is left out, another one is kept, so
  // that the engine refuses the move rather than renaming the table where it stands.
  if (!facts_->rename_table_unqualified || !qualifier_implied(r._0, place.altered)) return generate_table(r._0);
  // The action is const and may still be written for another target, so the qualifiers are removed
  // from a copy. For an altered db.t, RENAME TO db.u becomes RENAME TO u.
  TableRef bare = copy_of(r._0);
  bare.schema.reset();
  bare.catalog.reset();
  return generate_table(bare);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AddConstraint& c, AlterPlace place) {
  // The first constraint of a run, or any constraint on a target that wants one each, gets its own
  // ADD straight away and needs no look at its text.
  if (!place.continues || facts_->add_constraint_own_add) {
    kw("ADD");
    sp();
    return generate_table_constraint(c._0);
  }
  // Marks where the constraint starts. Its opening word depends on how the target spells it, so
  // the constraint is written first and judged by its text afterwards.
  const std::size_t at = output.size();
  QL_GEN_TRY(generate_table_constraint(c._0));
  if (reads_without_add(std::string_view(output).substr(at))) return {};
  // The text is copied before the cut because output is the buffer that holds it; a view would
  // point at erased characters. Traced for a later CHECK (a > 0): it opens with CHECK, is taken
  // back, and returns as ADD CHECK (a > 0).
  std::string written = output.substr(at);
  output.resize(at);
  forget_call_closes();
  kw("ADD");
  sp();
  output += written;
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::DropConstraint& d, AlterPlace) {
  kw("DROP CONSTRAINT");
  if (d.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_identifier(d.name));
  // Elsewhere a constraint others depend on is not dropped at all: the target refuses it.
  if (d.cascade && facts_->drop_constraint_cascade) sp_kw("CASCADE");
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::DropIndex& d, AlterPlace) {
  kw("DROP INDEX");
  if (d.if_exists) sp_kw("IF EXISTS");
  sp();
  return generate_identifier(d.name);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::DropForeignKey& d, AlterPlace) {
  kw("DROP FOREIGN KEY");
  sp();
  return generate_identifier(d.name);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::DropPartition& d, AlterPlace) {
  return write_drop_partition_action(d);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AddPartition& p, AlterPlace) {
  kw("ADD");
  // Nothing here writes the word PARTITION, so the partition expression has to supply it.
  sp();
  if (p.if_not_exists) {
    kw("IF NOT EXISTS");
    sp();
  }
  QL_GEN_TRY(generate_subexpression(p.partition));
  if (p.location) {
    sp_kw_sp("LOCATION");
    QL_GEN_TRY(generate_subexpression(*p.location));
  }
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::Delete& d, AlterPlace) {
  kw("DELETE");
  sp_kw_sp("WHERE");
  return generate_subexpression(d.where_clause);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SwapWith& s, AlterPlace) {
  kw("SWAP WITH");
  sp();
  return generate_table(s._0);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetProperty& s, AlterPlace) {
  kw("SET");
  // The fact changes both the opening word and the spacing around the equals sign: SET PROPERTIES
  // a = 1, b = 2 or SET a=1, b=2.
  const bool spaced = facts_->set_properties_keyword;
  if (spaced) sp_kw("PROPERTIES");
  for (std::size_t i = 0; i < s.properties.size(); ++i) {
    const auto& [key, value] = s.properties[i];
    if (i > 0) output += ',';
    sp();
    // A key containing a space could not be read back as one bare word, so it becomes a string
    // literal. Other keys are written as they are held.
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

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::UnsetProperty& u, AlterPlace) {
  kw("UNSET");
  // No space is written here because write_text_list puts one before its first item.
  write_text_list(u.properties);
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::ClusterBy& c, AlterPlace) {
  kw("CLUSTER BY");
  output += " (";
  QL_GEN_TRY(expressions(c.expressions));
  output += ')';
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetTag& s, AlterPlace) {
  kw("SET TAG");
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    output += i == 0 ? " " : ", ";
    output += s.expressions[i].first;
    output += " = ";
    QL_GEN_TRY(generate_subexpression(s.expressions[i].second));
  }
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::UnsetTag& u, AlterPlace) {
  kw("UNSET TAG");
  write_text_list(u.names);
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetOptions& s, AlterPlace) {
  kw("SET");
  output += " (";
  QL_GEN_TRY(expressions(s.expressions));
  output += ')';
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AlterIndex& i, AlterPlace) {
  kw("ALTER INDEX");
  sp();
  QL_GEN_TRY(generate_identifier(i.name));
  sp_kw(i.visible ? "VISIBLE" : "INVISIBLE");
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetAttribute& s, AlterPlace) {
  kw("SET");
  sp_kw(s.attribute);
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetStageFileFormat& s, AlterPlace) {
  return write_stage_options("STAGE_FILE_FORMAT", s.options);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetStageCopyOptions& s, AlterPlace) {
  return write_stage_options("STAGE_COPY_OPTIONS", s.options);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AddColumns& a, AlterPlace) {
  // Unlike a run of single ADD actions, this one action holds several columns in one list: with
  // the keyword ADD COLUMNS, the text is ADD COLUMNS (a INT, b INT). CASCADE follows the list.
  kw(facts_->add_columns_keyword);
  output += " (";
  QL_GEN_TRY(list(a.columns, ", ", [this](const ColumnDef& c) { return write_added_column(c); }));
  output += ')';
  if (a.cascade) sp_kw("CASCADE");
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::DropColumns& d, AlterPlace) {
  kw("DROP COLUMNS");
  return write_identifier_list(d.names);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::ChangeColumn& c, AlterPlace) {
  return write_change_column_action(c);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AlterSortKey& s, AlterPlace) {
  kw("ALTER");
  if (s.compound) sp_kw("COMPOUND");
  sp_kw_sp("SORTKEY");
  // A keyword form wins over a column list, and only one of them is written: ALTER SORTKEY AUTO or
  // ALTER COMPOUND SORTKEY (a, b).
  if (s.this_) {
    kw(*s.this_);
  } else if (!s.expressions.empty()) {
    output += '(';
    QL_GEN_TRY(expressions(s.expressions));
    output += ')';
  }
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::AlterDistStyle& d, AlterPlace) {
  kw("ALTER");
  sp_kw("DISTSTYLE");
  sp_kw(d.style);
  if (d.distkey) {
    sp_kw_sp("DISTKEY");
    QL_GEN_TRY(generate_identifier(*d.distkey));
  }
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetTableProperties& s, AlterPlace) {
  kw("SET TABLE PROPERTIES");
  output += " (";
  QL_GEN_TRY(list(s.properties, ", ", [this](const std::pair<Expression, Expression>& p) -> GenStatus {
    QL_GEN_TRY(generate_subexpression(p.first));
    output += " = ";
    return generate_subexpression(p.second);
  }));
  output += ')';
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetLocation& s, AlterPlace) {
  kw("SET LOCATION");
  sp();
  write_string_literal(s.location);
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::SetFileFormat& s, AlterPlace) {
  kw("SET FILE FORMAT");
  sp_kw(s.format);
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::ReplacePartition& r, AlterPlace) {
  kw("REPLACE PARTITION");
  sp();
  QL_GEN_TRY(generate_subexpression(r.partition));
  if (r.source) {
    sp_kw_sp("FROM");
    QL_GEN_TRY(generate_subexpression(*r.source));
  }
  return {};
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::OwnerTo& o, AlterPlace) {
  // The refusal comes before the keyword, so no part of this action has been written when it is
  // returned.
  if (!facts_->alter_owner_to) return refuse("ALTER TABLE ... OWNER TO");
  kw("OWNER TO");
  sp();
  return generate_identifier(o._0);
}

template <>
GenStatus Generator::write_alter_action(const AlterTableAction::Raw& r, AlterPlace) {
  // A column restated whole (its NOT NULL, DEFAULT, place) is kept as written: a target without
  // the form would read none of it.
  const std::string_view head = std::string_view(r.sql).substr(0, std::string_view(r.sql).find(' '));
  // Only the first word is compared, without regard to case. If the text holds no space, find
  // returns npos and the whole text is the word. Every other raw action is copied through
  // unchanged.
  if (!facts_->modify_column_keyword && quorlane::base::ascii_iequals(head, "MODIFY")) return refuse("ALTER TABLE ... MODIFY");
  if (!facts_->change_column_keyword && quorlane::base::ascii_iequals(head, "CHANGE")) return refuse("ALTER TABLE ... CHANGE");
  output += r.sql;
  return {};
}

GenStatus Generator::generate_alter_table_action(const AlterTableAction& action, bool continues,
                                                const TableRef* altered) {
  // The variant picks the write_alter_action overload at compile time, so a new alternative needs
  // a specialisation above. The place carries the run flag and the altered table; that pointer may
  // be null, and only the rename passes it on.
  return std::visit([&](const auto& a) { return write_alter_action(a, AlterPlace{continues, altered}); }, action.v);
}

void Generator::write_text_list(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first item gets a space and the later ones a comma, so callers write their keyword
    // without a trailing space. The names go out as held, without quoting. An empty list writes
    // nothing.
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
      // The items of a tuple are separated by spaces and lose the parentheses of the tuple, since
      // one pair is already open. Without options the text ends in = ().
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
  // IF EXISTS is written once, ahead of the whole list, while PARTITION is repeated for each
  // entry: DROP IF EXISTS PARTITION(a = 1), PARTITION(a = 2).
  if (d.if_exists) sp_kw("IF EXISTS");
  for (std::size_t i = 0; i < d.partitions.size(); ++i) {
    const auto& spec = d.partitions[i];
    if (i > 0) output += ',';
    sp_kw("PARTITION");
    // A spec with exactly one pair may carry a marker in place of a column name: __expr__ for a
    // bare expression, ALL, or ID. The match is exact, so a lower-case id is an ordinary column.
    // With several pairs the view stays empty and the column form is used.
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
    // On these targets the first matching case decides and returns: a changed name, then a
    // comment, then a type. Only the name text is compared, so a difference in quoting alone is
    // not a rename.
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
    // Reached when the names are equal and there is neither a comment nor a type, leaving just the
    // two names to write.
    kw("CHANGE COLUMN");
    sp();
    QL_GEN_TRY(generate_identifier(c.old_name));
    sp();
    return generate_identifier(c.new_name);
  }
  // Tested after the rename path, so a target that turns CHANGE into other actions does not need
  // the keyword itself.
  if (!facts_->change_column_keyword) return refuse("ALTER TABLE ... CHANGE");
  // COLUMN is added only when a type follows. With all parts present the text is CHANGE COLUMN a b
  // INT COMMENT 'x' CASCADE.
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
    // Each action starts with a space, and no comma is written between two of them.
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
      // Only Visible is left at this point. For any other alternative std::get would throw
      // std::bad_variant_access, so a new action needs a branch above.
      kw(std::get<AlterIndexAction::Visible>(act.v)._0 ? "VISIBLE" : "INVISIBLE");
    }
  }
  return {};
}

}  // namespace vernatic
