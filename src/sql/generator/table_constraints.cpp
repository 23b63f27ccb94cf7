// Table-level constraints: keys, foreign keys, checks, index entries, LIKE, periods, exclusion
// constraints and tags, with their characteristics.
#include "sql/generator/internal.hpp"

#include <type_traits>

namespace vernatic {

namespace {

// A constraint name may stand before the key words (CONSTRAINT pk PRIMARY KEY) or after them
// (PRIMARY KEY pk), as the source had it.
struct KeyName {
  // A reference to the constraint's own name, not a copy, so a KeyName must not outlive the
  // constraint it was built from.
  const std::optional<Identifier>& name;
  // True puts the name before the key words with CONSTRAINT, false puts it after them.
  bool leading;
};

// The reference's options belong to the column writers; the table-level form stands in where they
// are not part of the generator.
template <typename G>
GenStatus reference_options_through(G& g, const ForeignKeyRef& r) {
  // The test depends on G, so it is settled at compile time and the branch not taken is never
  // instantiated. That is why this is a template although it serves a single generator class.
  if constexpr (requires { g.generate_reference_options(r); }) {
    if constexpr (std::is_void_v<decltype(g.generate_reference_options(r))>) {
      // A void writer has no status to pass on, so the empty status stands for success.
      g.generate_reference_options(r);
      return {};
    } else {
      return g.generate_reference_options(r);
    }
  } else {
    g.write_reference_tail(r);
    return {};
  }
}

}  // namespace

// Brings its own leading space, so callers go straight from the preceding word to this call: KEY
// becomes KEY (a, b).
GenStatus Generator::write_identifier_list(const std::vector<Identifier>& ids) {
  output += " (";
  QL_GEN_TRY(list(ids, ", ", [this](const Identifier& id) { return generate_identifier(id); }));
  output += ')';
  return {};
}

// Key columns may carry a prefix length and a direction inside their stored names.
GenStatus Generator::write_key_part_list(const std::vector<Identifier>& ids) {
  // The scope has to stay in a named variable: a temporary would end with this statement, before
  // the columns are written.
  auto scope = key_part_scope(true);
  return write_identifier_list(ids);
}

// Ends with a space so that the caller can write its key words directly, as in CONSTRAINT pk
// PRIMARY KEY. Without a name it writes nothing, not even the space.
GenStatus Generator::write_constraint_name_prefix(const std::optional<Identifier>& name) {
  if (!name) return {};
  kw("CONSTRAINT");
  sp();
  QL_GEN_TRY(generate_identifier(*name));
  sp();
  return {};
}

// Writes the action's words alone; callers add ON DELETE or ON UPDATE and the spacing first.
void Generator::write_referential_action(ReferentialAction a) {
  switch (a) {
    case ReferentialAction::Cascade: return kw("CASCADE");
    case ReferentialAction::SetNull: return kw("SET NULL");
    case ReferentialAction::SetDefault: return kw("SET DEFAULT");
    case ReferentialAction::Restrict: return kw("RESTRICT");
    case ReferentialAction::NoAction: return kw("NO ACTION");
  }
}

// The options a foreign key reference carries after its columns: the match type, the actions in
// their source order and the deferrability.
void Generator::write_reference_tail(const ForeignKeyRef& r) {
  auto write_match = [this, &r] {
    if (!r.match_type) return;
    sp_kw("MATCH");
    switch (*r.match_type) {
      case MatchType::Full: return sp_kw("FULL");
      case MatchType::Partial: return sp_kw("PARTIAL");
      case MatchType::Simple: return sp_kw("SIMPLE");
    }
  };
  auto write_action = [this](std::string_view words, const std::optional<ReferentialAction>& a) {
    if (!a) return;
    sp_kw_sp(words);
    write_referential_action(*a);
  };
  // This test and its opposite after the actions make sure that the match type is written once, on
  // the side where the source had it.
  if (!r.match_after_actions) write_match();
  if (r.on_update_first) {
    write_action("ON UPDATE", r.on_update);
    write_action("ON DELETE", r.on_delete);
  } else {
    write_action("ON DELETE", r.on_delete);
    write_action("ON UPDATE", r.on_update);
  }
  if (r.match_after_actions) write_match();
  // Three states: unset writes nothing, true writes DEFERRABLE and false writes NOT DEFERRABLE.
  if (r.deferrable) sp_kw(*r.deferrable ? "DEFERRABLE" : "NOT DEFERRABLE");
}

// Shared by the key and index writers, so a change of order here shows in both. For enforced,
// deferrable and initially_deferred, unset means silence while a stored false writes the negative
// form, such as NOT ENFORCED.
void Generator::write_shared_constraint_modifiers(const ConstraintModifiers& m) {
  if (m.enforced) sp_kw(*m.enforced ? "ENFORCED" : "NOT ENFORCED");
  if (m.deferrable) sp_kw(*m.deferrable ? "DEFERRABLE" : "NOT DEFERRABLE");
  if (m.initially_deferred) sp_kw(*m.initially_deferred ? "INITIALLY DEFERRED" : "INITIALLY IMMEDIATE");
  if (m.norely) sp_kw("NORELY");
  if (m.rely) sp_kw("RELY");
  if (m.not_valid) sp_kw("NOT VALID");
  if (m.on_conflict) {
    sp_kw("ON CONFLICT");
    sp_kw(*m.on_conflict);
  }
}

// WITH (key=value, ...) of index and key options kept as text; nothing when there are none.
void Generator::write_with_text_options(const std::vector<std::pair<std::string, std::string>>& options) {
  // Returning here avoids an empty WITH () in the text.
  if (options.empty()) return;
  sp_kw("WITH");
  output += " (";
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) output += ", ";
    // Keys and values go out as stored, without quoting or keyword case: a pair of fillfactor and
    // 70 gives WITH (fillfactor=70).
    output += options[i].first;
    output += '=';
    output += options[i].second;
  }
  output += ')';
}

// The order is fixed: USING, index tablespace, characteristics, WITH options, then the filegroup.
// Key constraints that carry options come through key_modifiers, which writes USING and WITH
// itself and clears them so they are not repeated here.
GenStatus Generator::generate_constraint_modifiers(const ConstraintModifiers& m) {
  if (m.using_) {
    sp_kw("USING");
    sp_kw(*m.using_);
  }
  // The key's index place comes before its characteristics, which may not precede it.
  if (m.using_index_tablespace && facts_->key_index_tablespace) {
    sp_kw_sp("USING INDEX TABLESPACE");
    QL_GEN_TRY(generate_identifier(*m.using_index_tablespace));
  }
  write_shared_constraint_modifiers(m);
  write_with_text_options(m.with_options);
  if (m.on_filegroup) {
    sp_kw_sp("ON");
    QL_GEN_TRY(generate_identifier(*m.on_filegroup));
  }
  return {};
}

// Leaves USING to write_index_constraint, which knows on which side of the columns it belongs. It
// returns no status because none of its steps reports one.
void Generator::generate_index_constraint_modifiers(const ConstraintModifiers& m) {
  write_shared_constraint_modifiers(m);
  if (m.comment) {
    sp_kw_sp("COMMENT");
    // The comment and the engine attribute are written as string literals, while the parser name
    // below is appended bare.
    write_string_literal(*m.comment);
  }
  if (m.visible) sp_kw(*m.visible ? "VISIBLE" : "INVISIBLE");
  if (m.engine_attribute) {
    sp_kw("ENGINE_ATTRIBUTE");
    output += " = ";
    write_string_literal(*m.engine_attribute);
  }
  if (m.with_parser) {
    sp_kw_sp("WITH PARSER");
    output += *m.with_parser;
  }
}

// Tests the alternatives one after another, and each branch returns, so just one constraint is
// written per call. Branches for keys and checks add their modifiers last.
GenStatus Generator::generate_table_constraint(const TableConstraint& c) {
  // Works as a pair with key_name_after: the two test opposite values of leading, so a name is
  // written at most once. A leading pk gives CONSTRAINT pk PRIMARY KEY; otherwise PRIMARY KEY pk.
  auto key_head = [this](std::string_view words, const KeyName& n, const ConstraintModifiers& m) -> GenStatus {
    if (n.leading) QL_GEN_TRY(write_constraint_name_prefix(n.name));
    kw(words);
    if (m.clustered) sp_kw(*m.clustered);
    return {};
  };
  auto key_name_after = [this](const KeyName& n) -> GenStatus {
    if (n.name && !n.leading) {
      sp();
      QL_GEN_TRY(generate_identifier(*n.name));
    }
    return {};
  };

  // A key's index parameters (WITH, USING INDEX TABLESPACE) stand before its characteristics.
  auto key_modifiers = [this](const ConstraintModifiers& m) -> GenStatus {
    // Without options the usual order is already right, and the copy below is avoided.
    if (m.with_options.empty()) return generate_constraint_modifiers(m);
    // A copy, because m is const and the parts written here must be removed before the rest is
    // handed on.
    ConstraintModifiers rest = m;
    if (rest.using_) {
      sp_kw("USING");
      sp_kw(*rest.using_);
      // Cleared so that generate_constraint_modifiers does not write USING a second time. The same
      // holds for with_options below. A deferrable key thus reads WITH (fillfactor=70) DEFERRABLE,
      // not the other way round.
      rest.using_.reset();
    }
    write_with_text_options(rest.with_options);
    rest.with_options.clear();
    return generate_constraint_modifiers(rest);
  };

  if (const auto* pk = c.get_if<TableConstraint::PrimaryKey>()) {
    const KeyName n{pk->name, pk->has_constraint_keyword};
    QL_GEN_TRY(key_head("PRIMARY KEY", n, pk->modifiers));
    QL_GEN_TRY(key_name_after(n));
    QL_GEN_TRY(write_key_part_list(pk->columns));
    // Where the dialect has no INCLUDE for keys the extra columns are left out; they do not take
    // part in the key itself.
    if (!pk->include_columns.empty() && facts_->key_include_columns) {
      sp_kw("INCLUDE");
      QL_GEN_TRY(write_identifier_list(pk->include_columns));
    }
    return key_modifiers(pk->modifiers);
  }
  if (const auto* u = c.get_if<TableConstraint::Unique>()) {
    const KeyName n{u->name, u->has_constraint_keyword};
    QL_GEN_TRY(key_head("UNIQUE", n, u->modifiers));
    // Upper case whatever the keyword case: engines that read it compare it so.
    if (u->nulls_not_distinct) output += " NULLS NOT DISTINCT";
    QL_GEN_TRY(key_name_after(n));
    if (u->columns_parenthesized) {
      QL_GEN_TRY(write_key_part_list(u->columns));
    } else {
      // The bare form, as in UNIQUE a, bypasses write_key_part_list and so has to open the key
      // part scope itself.
      auto scope = key_part_scope(true);
      for (const Identifier& id : u->columns) {
        sp();
        QL_GEN_TRY(generate_identifier(id));
      }
    }
    return key_modifiers(u->modifiers);
  }
  if (const auto* fk = c.get_if<TableConstraint::ForeignKey>()) {
    QL_GEN_TRY(write_constraint_name_prefix(fk->name));
    kw("FOREIGN KEY");
    QL_GEN_TRY(write_identifier_list(fk->columns));
    // Without a REFERENCES part the actions come from the constraint itself, ON DELETE first. With
    // one, they come from the reference and keep its stored order.
    if (!fk->references) {
      if (fk->on_delete) {
        sp_kw_sp("ON DELETE");
        write_referential_action(*fk->on_delete);
      }
      if (fk->on_update) {
        sp_kw_sp("ON UPDATE");
        write_referential_action(*fk->on_update);
      }
    } else {
      const ForeignKeyRef& r = *fk->references;
      sp_kw_sp("REFERENCES");
      QL_GEN_TRY(generate_table(r.table));
      // An empty column list is skipped, so a reference to the table alone stays REFERENCES t
      // without empty parentheses.
      if (!r.columns.empty()) QL_GEN_TRY(write_referenced_columns(r.columns));
      QL_GEN_TRY(reference_options_through(*this, r));
    }
    return generate_constraint_modifiers(fk->modifiers);
  }
  if (const auto* ch = c.get_if<TableConstraint::Check>()) {
    // Checked before anything is appended, so a refused row value leaves no half-written
    // constraint behind.
    QL_GEN_TRY(generator::row_value_allowed(*this, ch->expression, "a CHECK constraint"));
    QL_GEN_TRY(write_constraint_name_prefix(ch->name));
    kw("CHECK");
    output += " (";
    QL_GEN_TRY(generate_subexpression(ch->expression));
    output += ')';
    return generate_constraint_modifiers(ch->modifiers);
  }
  if (const auto* a = c.get_if<TableConstraint::Assume>()) {
    QL_GEN_TRY(write_constraint_name_prefix(a->name));
    kw("ASSUME");
    output += " (";
    QL_GEN_TRY(generate_subexpression(a->expression));
    output += ')';
    return {};
  }
  // Reads value first, then column: DEFAULT 0 FOR a. The row value check again comes before any
  // text.
  if (const auto* d = c.get_if<TableConstraint::Default>()) {
    QL_GEN_TRY(generator::row_value_allowed(*this, d->expression, "a DEFAULT value"));
    QL_GEN_TRY(write_constraint_name_prefix(d->name));
    kw("DEFAULT");
    sp();
    QL_GEN_TRY(generate_subexpression(d->expression));
    sp_kw_sp("FOR");
    return generate_identifier(d->column);
  }
  if (const auto* ix = c.get_if<TableConstraint::Index>()) return write_index_constraint(*ix);
  if (const auto* p = c.get_if<TableConstraint::Projection>()) {
    kw("PROJECTION");
    sp();
    QL_GEN_TRY(generate_identifier(p->name));
    output += " (";
    QL_GEN_TRY(generate_subexpression(p->expression));
    output += ')';
    return {};
  }
  if (const auto* l = c.get_if<TableConstraint::Like>()) {
    kw("LIKE");
    sp();
    QL_GEN_TRY(generate_table(l->source));
    // Options keep their stored order, each with its own word, as in LIKE t INCLUDING DEFAULTS
    // EXCLUDING INDEXES.
    for (const auto& [action, option] : l->options) {
      sp_kw(action == LikeOptionAction::Including ? "INCLUDING" : "EXCLUDING");
      sp_kw(option);
    }
    return {};
  }
  if (const auto* p = c.get_if<TableConstraint::PeriodForSystemTime>()) {
    kw("PERIOD FOR SYSTEM_TIME");
    output += " (";
    QL_GEN_TRY(generate_identifier(p->start_col));
    output += ", ";
    QL_GEN_TRY(generate_identifier(p->end_col));
    output += ')';
    return {};
  }
  if (const auto* ex = c.get_if<TableConstraint::Exclude>()) return write_exclude_constraint(*ex);
  if (const auto* t = c.get_if<TableConstraint::Tags>()) {
    kw("TAG");
    output += " (";
    QL_GEN_TRY(expressions(t->_0.expressions));
    output += ')';
    return {};
  }
  // The one alternative left after the tests above. std::get throws if the variant holds something
  // else, so a new kind of constraint needs its own branch before this line.
  const auto& d = std::get<TableConstraint::InitiallyDeferred>(c.v);
  kw("INITIALLY");
  sp_kw(d.deferred ? "DEFERRED" : "IMMEDIATE");
  return {};
}

// In pretty mode each column gets its own line; otherwise this is the ordinary one-line list.
GenStatus Generator::write_referenced_columns(const std::vector<Identifier>& columns) {
  if (!config_->pretty) return write_identifier_list(columns);
  output += " (\n";
  {
    // The inner block ends the scope before the closing parenthesis is written, which puts that
    // parenthesis back at the outer indent.
    IndentScope in(*this);
    QL_GEN_TRY(list(columns, ",\n", [this](const Identifier& id) {
      write_indent();
      return generate_identifier(id);
    }));
  }
  output += '\n';
  write_indent();
  output += ')';
  return {};
}

// Handles two grammars. An entry with an expression is written like INDEX i x TYPE minmax
// GRANULARITY 4 and returns early; otherwise it is a key entry over columns, like KEY k (a).
GenStatus Generator::write_index_constraint(const TableConstraint::Index& ix) {
  if (ix.expression) {
    kw("INDEX");
    if (ix.name) {
      sp();
      QL_GEN_TRY(generate_identifier(*ix.name));
    }
    sp();
    QL_GEN_TRY(generate_subexpression(*ix.expression));
    if (ix.index_type) {
      sp_kw_sp("TYPE");
      QL_GEN_TRY(generate_subexpression(*ix.index_type));
    }
    if (ix.granularity) {
      sp_kw_sp("GRANULARITY");
      QL_GEN_TRY(generate_subexpression(*ix.granularity));
    }
    return {};
  }
  // KEY survives only if the source used it and the dialect does not turn it into INDEX.
  const std::string_view word = ix.use_key_keyword && !facts_->key_index_as_index ? "KEY" : "INDEX";
  // The kind comes before the index word: FULLTEXT with KEY gives FULLTEXT KEY ft (a), while
  // UNIQUE gives UNIQUE u (a).
  if (ix.kind) {
    kw(*ix.kind);
    // A UNIQUE entry is its own index word.
    if (*ix.kind != "UNIQUE") sp_kw(word);
  } else {
    kw(word);
  }
  if (ix.name) {
    sp();
    QL_GEN_TRY(generate_identifier(*ix.name));
  }
  const auto& m = ix.modifiers;
  // This condition and the one after the columns exclude each other, so USING appears once, on the
  // side recorded in using_before_columns.
  if (m.using_ && m.using_before_columns) {
    sp_kw("USING");
    sp_kw(*m.using_);
  }
  QL_GEN_TRY(write_key_part_list(ix.columns));
  if (m.using_ && !m.using_before_columns) {
    sp_kw("USING");
    sp_kw(*m.using_);
  }
  generate_index_constraint_modifiers(m);
  return {};
}

// Elements, operators and the access method are stored as text and appended as they are; just the
// WHERE condition is a generated expression. A typical result is EXCLUDE USING gist(room WITH =,
// during WITH &&).
GenStatus Generator::write_exclude_constraint(const TableConstraint::Exclude& ex) {
  QL_GEN_TRY(write_constraint_name_prefix(ex.name));
  kw("EXCLUDE");
  if (ex.using_) {
    sp_kw_sp("USING");
    output += *ex.using_;
    output += '(';
  } else {
    output += " (";
  }
  bool first = true;
  for (const ExcludeElement& el : ex.elements) {
    if (!first) output += ", ";
    first = false;
    output += el.expression;
    sp_kw_sp("WITH");
    output += el.operator_;
  }
  output += ')';
  if (!ex.include_columns.empty()) {
    sp_kw("INCLUDE");
    QL_GEN_TRY(write_identifier_list(ex.include_columns));
  }
  write_with_text_options(ex.with_params);
  if (ex.using_index_tablespace) {
    sp_kw_sp("USING INDEX TABLESPACE");
    // Plain text here, unlike the tablespace of a key, which goes through generate_identifier.
    output += *ex.using_index_tablespace;
  }
  if (ex.where_clause) {
    sp_kw("WHERE");
    // The parentheses are part of the clause in PostgreSQL's grammar, so they are written whatever
    // the condition is.
    output += " (";
    QL_GEN_TRY(generate_subexpression(*ex.where_clause));
    output += ')';
  }
  return {};
}

}  // namespace vernatic
