// CREATE INDEX, CREATE SCHEMA, CREATE DATABASE, CREATE TYPE and CREATE DOMAIN, ALTER VIEW and
// CREATE TRIGGER.
#include "sql/generator/internal.hpp"

namespace vernatic {

// Writes the clauses in one fixed order, whatever the target: the words before INDEX, the name,
// the table, the method and keys, then INCLUDE, WITH, WHERE and the filegroup. Optional parts
// write their own leading space, so leaving one out leaves no gap.
GenStatus Generator::visit_CreateIndex(const CreateIndex& x) {
  kw("CREATE");
  if (x.unique) sp_kw("UNIQUE");
  // The field holds the word itself, so it is written as found instead of being chosen from a
  // flag.
  if (x.clustered) sp_kw(*x.clustered);
  sp_kw("INDEX");
  if (x.concurrently) sp_kw("CONCURRENTLY");
  if (x.if_not_exists) sp_kw("IF NOT EXISTS");
  // An empty name means that the index has none, and the statement goes straight on to ON, which
  // PostgreSQL accepts and answers by choosing a name.
  if (!x.name.name.empty()) {
    sp();
    QL_GEN_TRY(generate_identifier(x.name));
  }
  sp_kw("ON");
  if (facts_->create_index_on_table) sp_kw("TABLE");
  sp();
  QL_GEN_TRY(generate_table(x.table));
  // A method alone is enough to open the brackets: USING m with no columns gives USING m(). With
  // neither a method nor columns nothing is written, brackets included.
  if (!x.columns.empty() || x.using_) {
    if (x.using_) {
      sp_kw_sp("USING");
      output += *x.using_;
    }
    output += '(';
    {
      // Held for the key list only; it ends with the inner block, before INCLUDE and WHERE are
      // written.
      auto scope = key_part_scope(true);
      QL_GEN_TRY(list(x.columns, ", ", [this](const IndexColumn& c) -> GenStatus {
        if (c.expression) {
          // An expression key is bracketed, as every engine reads one; a plain call stays bare where
          // it cannot read as a column's prefix length.
          const bool bracket = !c.expression->is(Kind::Function) || facts_->index_call_keys_parenthesised;
          if (bracket) output += '(';
          QL_GEN_TRY(generate_subexpression(*c.expression));
          if (bracket) output += ')';
        } else {
          QL_GEN_TRY(generate_identifier(c.column));
          // The length follows a plain column name directly, as in title(10). An expression key
          // never gets here, which is why only calls raise the question of being mistaken for a
          // prefix length.
          if (c.prefix_length) output += "(" + std::to_string(*c.prefix_length) + ")";
        }
        // The operator class stands between the key and its direction, the order PostgreSQL reads:
        // a text_pattern_ops DESC NULLS LAST.
        if (c.opclass) {
          sp();
          output += *c.opclass;
        }
        // With neither flag set no direction is written and the target's default applies; if both
        // were set, DESC would win.
        if (c.desc) {
          sp_kw("DESC");
        } else if (c.asc) {
          sp_kw("ASC");
        }
        // Three states: unset writes nothing, true writes NULLS FIRST and false writes NULLS LAST.
        // Testing the value alone would mix up unset and false.
        if (c.nulls_first) {
          sp_kw("NULLS");
          sp_kw(*c.nulls_first ? "FIRST" : "LAST");
        }
        return {};
      }));
    }
    output += ')';
  }
  if (!x.include_columns.empty()) {
    sp_kw("INCLUDE");
    QL_GEN_TRY(write_identifier_list(x.include_columns));
  }
  write_with_text_options(x.with_options);
  QL_GEN_TRY(sp_kw_value("WHERE", x.where_clause));
  // A second ON, this time for storage; it comes last so that it cannot be taken for the table's
  // ON.
  if (x.on_filegroup) {
    sp_kw_sp("ON");
    output += *x.on_filegroup;
  }
  return {};
}

// Each part is written as an identifier of its own and the dots go between them, so a part that
// needs quotes is quoted alone: "my db".s and not "my db.s".
GenStatus Generator::write_dotted_name(const std::vector<Identifier>& parts) {
  return list(parts, ".", [this](const Identifier& id) { return generate_identifier(id); });
}

GenStatus Generator::visit_CreateSchema(const CreateSchema& s) {
  // The refusal comes before the comments and the keyword, so nothing of the statement is left in
  // the output.
  if (!facts_->create_schema) return refuse("CREATE SCHEMA");
  write_comments_before(s.leading_comments);
  // Lives until the method returns, so the names and properties below are all written under it. It
  // is switched on by the dialect's own rule or by a context that already has it on; dropping the
  // second half would turn it off inside such a context.
  auto scope = athena_ddl_scope(facts_->ddl_hive_quoting || context_.athena_ddl);
  kw("CREATE SCHEMA");
  if (s.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(write_dotted_name(s.name));
  if (s.clone_from) {
    sp_kw_sp("CLONE");
    QL_GEN_TRY(write_dotted_name(*s.clone_from));
  }
  QL_GEN_TRY(sp_value(s.at_clause));
  if (s.authorization) {
    sp_kw_sp("AUTHORIZATION");
    QL_GEN_TRY(generate_identifier(*s.authorization));
  }
  // Key-value properties gather in one WITH list ahead of the others, in their own order.
  std::vector<const Expression*> keyed;
  std::vector<const Expression*> others;
  // Splits the properties into two lists of pointers, each in source order. For p1, c, p2, where
  // only c is not a Property, the result is WITH (p1, p2) followed by c. The pointers refer to the
  // node's own vector, so no expression is copied.
  for (const Expression& p : s.properties) (p.is(Kind::Property) ? keyed : others).push_back(&p);
  if (!keyed.empty()) {
    sp_kw("WITH");
    output += " (";
    QL_GEN_TRY(list(keyed, ", ", [this](const Expression* p) { return generate_subexpression(*p); }));
    output += ')';
  }
  for (const Expression* p : others) {
    sp();
    QL_GEN_TRY(generate_subexpression(*p));
  }
  return {};
}

GenStatus Generator::visit_CreateDatabase(const CreateDatabase& d) {
  kw("CREATE DATABASE");
  if (d.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_identifier(d.name));
  if (d.clone_from) {
    sp_kw_sp("CLONE");
    QL_GEN_TRY(generate_identifier(*d.clone_from));
  }
  QL_GEN_TRY(sp_value(d.at_clause));
  for (const DatabaseOption& o : d.options) {
    // Options come in two sorts: text values are written as string literals, while owner and
    // template are names and go through generate_identifier. Quoting a name as a string would
    // change what it means.
    auto text_option = [this](std::string_view key, const std::string& value) {
      sp_kw(key);
      output += " = ";
      write_string_literal(value);
    };
    auto name_option = [this](std::string_view key, const Identifier& value) {
      sp_kw(key);
      output += " = ";
      return generate_identifier(value);
    };
    if (const auto* c = o.get_if<DatabaseOption::CharacterSet>()) {
      text_option("CHARACTER SET", c->_0);
    } else if (const auto* c2 = o.get_if<DatabaseOption::Collate>()) {
      text_option("COLLATE", c2->_0);
    } else if (const auto* ow = o.get_if<DatabaseOption::Owner>()) {
      QL_GEN_TRY(name_option("OWNER", ow->_0));
    } else if (const auto* t = o.get_if<DatabaseOption::Template>()) {
      QL_GEN_TRY(name_option("TEMPLATE", t->_0));
    } else if (const auto* e = o.get_if<DatabaseOption::Encoding>()) {
      text_option("ENCODING", e->_0);
    } else {
      // Location is what remains after the tests above. std::get throws on any other alternative,
      // so a new option needs a branch before this one.
      text_option("LOCATION", std::get<DatabaseOption::Location>(o.v)._0);
    }
  }
  return {};
}

}  // namespace vernatic

namespace vernatic {

// Writes the shared opening up to AS, then one branch for each sort of definition. The enum,
// composite, range and base branches return by themselves; the domain is handled last, without a
// test of its own.
GenStatus Generator::visit_CreateType(const CreateType& t) {
  using T = TypeDefinition;
  // A domain is its own statement: no engine reads a type alias with a default and checks.
  const auto* domain = t.definition.get_if<T::Domain>();
  // One dialect fact covers both statements; the domain pointer, null for the other definitions,
  // only selects the words.
  if (!facts_->create_type) return refuse(domain ? "CREATE DOMAIN" : "CREATE TYPE");
  kw(domain ? "CREATE DOMAIN" : "CREATE TYPE");
  if (t.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_table(t.name));
  sp_kw_sp("AS");
  if (const auto* e = t.definition.get_if<T::Enum>()) {
    kw("ENUM");
    output += " (";
    // Labels are string literals, not identifiers, so their case is kept. An empty list still
    // writes its brackets: ENUM ().
    bool first = true;
    for (const std::string& label : e->_0) {
      if (!first) output += ", ";
      first = false;
      write_string_literal(label);
    }
    output += ')';
    return {};
  }
  if (const auto* c = t.definition.get_if<T::Composite>()) {
    output += '(';
    QL_GEN_TRY(list(c->_0, ", ", [this](const TypeAttribute& a) -> GenStatus {
      QL_GEN_TRY(generate_identifier(a.name));
      sp();
      QL_GEN_TRY(generate_data_type(a.data_type));
      if (a.collate) {
        sp_kw_sp("COLLATE");
        QL_GEN_TRY(generate_identifier(*a.collate));
      }
      return {};
    }));
    output += ')';
    return {};
  }
  // SUBTYPE is always present and comes first, so each optional part below can start with its own
  // comma.
  if (const auto* r = t.definition.get_if<T::Range>()) {
    kw("RANGE");
    output += " (";
    kw("SUBTYPE");
    output += " = ";
    QL_GEN_TRY(generate_data_type(r->subtype));
    if (r->subtype_diff) {
      output += ", ";
      kw("SUBTYPE_DIFF");
      output += " = ";
      output += *r->subtype_diff;
    }
    if (r->canonical) {
      output += ", ";
      kw("CANONICAL");
      output += " = ";
      output += *r->canonical;
    }
    output += ')';
    return {};
  }
  // INPUT and OUTPUT are always written, and their function names are copied as stored text
  // without identifier quoting.
  if (const auto* b = t.definition.get_if<T::Base>()) {
    output += '(';
    kw("INPUT");
    output += " = ";
    output += b->input;
    output += ", ";
    kw("OUTPUT");
    output += " = ";
    output += b->output;
    if (b->internallength) {
      output += ", ";
      kw("INTERNALLENGTH");
      output += " = ";
      output += std::to_string(*b->internallength);
    }
    output += ')';
    return {};
  }
  // Relies on the four branches above having returned: the domain pointer is null for every other
  // definition. A new sort of definition must get its branch before this line.
  QL_GEN_TRY(generate_data_type(domain->base_type));
  if (domain->default_) {
    // Checked before DEFAULT is written, so a value that is not allowed here ends the method with
    // its error and not with a half-written clause.
    QL_GEN_TRY(generator::row_value_allowed(*this, *domain->default_, "a DEFAULT value"));
    sp_kw_sp("DEFAULT");
    QL_GEN_TRY(generate_subexpression(*domain->default_));
  }
  // Constraints follow one another with spaces and no commas. A named one reads CONSTRAINT c CHECK
  // (...), an unnamed one starts at CHECK, and the brackets are always added here.
  for (const DomainConstraint& c : domain->constraints) {
    sp();
    if (c.name) {
      kw("CONSTRAINT");
      sp();
      QL_GEN_TRY(generate_identifier(*c.name));
      sp();
    }
    QL_GEN_TRY(generator::row_value_allowed(*this, c.check, "a CHECK constraint"));
    kw("CHECK");
    output += " (";
    QL_GEN_TRY(generate_subexpression(c.check));
    output += ')';
  }
  return {};
}

// The algorithm, definer and security options stand between ALTER and VIEW in the order MySQL's
// grammar fixes, so they cannot move behind the name.
GenStatus Generator::visit_AlterView(const AlterView& v) {
  using A = AlterViewAction;
  kw("ALTER");
  if (v.algorithm) {
    sp_kw("ALGORITHM");
    output += " = ";
    kw(*v.algorithm);
  }
  if (v.definer) {
    sp_kw("DEFINER");
    output += " = ";
    // Copied without kw, unlike the algorithm and the security word: a definer is an account, and
    // changing its letter case could name another one.
    output += *v.definer;
  }
  if (v.sql_security) {
    sp_kw("SQL SECURITY");
    output += " = ";
    kw(*v.sql_security);
  }
  sp_kw_sp("VIEW");
  QL_GEN_TRY(generate_table(v.name));
  if (!v.columns.empty()) {
    output += " (";
    QL_GEN_TRY(list(v.columns, ", ", [this](const ViewColumn& c) -> GenStatus {
      QL_GEN_TRY(generate_identifier(c.name));
      if (c.comment) {
        sp_kw_sp("COMMENT");
        write_string_literal(*c.comment);
      }
      return {};
    }));
    output += ')';
  }
  if (v.with_option) {
    sp_kw("WITH");
    sp_kw(*v.with_option);
  }
  // Actions are separated by one space and no comma, in the order of the node's list.
  for (const AlterViewAction& a : v.actions) {
    sp();
    if (const auto* r = a.get_if<A::Rename>()) {
      kw("RENAME TO");
      sp();
      QL_GEN_TRY(generate_table(r->_0));
    } else if (const auto* o = a.get_if<A::OwnerTo>()) {
      // This is the one action tested against the dialect, and the test comes after ALTER VIEW and
      // the name have been written.
      if (!facts_->alter_owner_to) return refuse("ALTER VIEW ... OWNER TO");
      kw("OWNER TO");
      sp();
      QL_GEN_TRY(generate_identifier(o->_0));
    } else if (const auto* s = a.get_if<A::SetSchema>()) {
      kw("SET SCHEMA");
      sp();
      QL_GEN_TRY(generate_identifier(s->_0));
    } else if (const auto* au = a.get_if<A::SetAuthorization>()) {
      kw("SET AUTHORIZATION");
      sp();
      output += au->_0;
    } else if (const auto* c = a.get_if<A::AlterColumn>()) {
      kw("ALTER COLUMN");
      sp();
      QL_GEN_TRY(generate_identifier(c->name));
      sp();
      QL_GEN_TRY(generate_alter_column_action(c->action));
    } else if (const auto* q = a.get_if<A::AsSelect>()) {
      kw("AS");
      sp();
      QL_GEN_TRY(generate_subexpression(q->_0));
    } else if (const auto* st = a.get_if<A::SetTblproperties>()) {
      kw("SET TBLPROPERTIES");
      output += " (";
      bool first = true;
      // Key and value are both string literals, joined without spaces: ('k'='v', 'k2'='v2'). The
      // UNSET form below lists only the keys.
      for (const auto& [key, value] : st->_0) {
        if (!first) output += ", ";
        first = false;
        write_string_literal(key);
        output += '=';
        write_string_literal(value);
      }
      output += ')';
    } else {
      kw("UNSET TBLPROPERTIES");
      output += " (";
      bool first = true;
      // The last alternative is taken without a test. std::get throws if a new action reaches this
      // branch, so its own branch belongs above.
      for (const std::string& key : std::get<A::UnsetTblproperties>(a.v)._0) {
        if (!first) output += ", ";
        first = false;
        write_string_literal(key);
      }
      output += ')';
    }
  }
  return {};
}

// Writes the header, the events, the table, the row and timing options, the condition and the body
// in that order. The body is either a block of stored text or a call to a function, and each of
// the two has its own return.
GenStatus Generator::visit_CreateTrigger(const CreateTrigger& t) {
  kw("CREATE");
  // The two phrases exclude each other; OR ALTER is preferred if both flags are set.
  if (t.or_alter) {
    sp_kw("OR ALTER");
  } else if (t.or_replace) {
    sp_kw("OR REPLACE");
  }
  if (t.constraint) sp_kw("CONSTRAINT");
  sp_kw_sp("TRIGGER");
  QL_GEN_TRY(generate_identifier(t.name));
  switch (t.timing) {
    case TriggerTiming::Before: sp_kw("BEFORE"); break;
    case TriggerTiming::After: sp_kw("AFTER"); break;
    case TriggerTiming::InsteadOf: sp_kw("INSTEAD OF"); break;
  }
  // Events are joined by OR and not by commas, because the commas belong to the column list of
  // UPDATE: INSERT OR UPDATE OF a, b OR DELETE.
  for (std::size_t i = 0; i < t.events.size(); ++i) {
    if (i > 0) sp_kw("OR");
    const TriggerEvent& e = t.events[i];
    if (const auto* u = e.get_if<TriggerEvent::Update>()) {
      sp_kw("UPDATE");
      // Without a column list OF is left out as well, and the trigger then fires for an update of
      // any column.
      if (u->_0) {
        sp_kw("OF");
        bool first = true;
        for (const Identifier& c : *u->_0) {
          // OF is written without a space after it, so the first column brings a space and the
          // later ones a comma and a space.
          output += first ? " " : ", ";
          first = false;
          QL_GEN_TRY(generate_identifier(c));
        }
      }
    } else if (e.is<TriggerEvent::Insert>()) {
      sp_kw("INSERT");
    } else if (e.is<TriggerEvent::Delete>()) {
      sp_kw("DELETE");
    } else {
      sp_kw("TRUNCATE");
    }
  }
  sp_kw_sp("ON");
  QL_GEN_TRY(generate_table(t.table));
  if (t.referencing) {
    const TriggerReferencing& r = *t.referencing;
    sp_kw("REFERENCING");
    // Writes one transition name after its words, or nothing when the name is absent, so the four
    // calls below need no tests. Their order fixes the order in the output: tables before rows,
    // old before new.
    auto name = [this](std::string_view words, const std::optional<Identifier>& id) -> GenStatus {
      if (!id) return {};
      sp_kw_sp(words);
      return generate_identifier(*id);
    };
    QL_GEN_TRY(name("OLD TABLE AS", r.old_table));
    QL_GEN_TRY(name("NEW TABLE AS", r.new_table));
    QL_GEN_TRY(name("OLD ROW AS", r.old_row));
    QL_GEN_TRY(name("NEW ROW AS", r.new_row));
  }
  // Both deferral settings have three states: when unset nothing is written, and an explicit NOT
  // DEFERRABLE or INITIALLY IMMEDIATE from the source is kept even though it may equal the
  // default.
  if (t.deferrable) sp_kw(*t.deferrable ? "DEFERRABLE" : "NOT DEFERRABLE");
  if (t.initially_deferred) sp_kw(*t.initially_deferred ? "INITIALLY DEFERRED" : "INITIALLY IMMEDIATE");
  if (t.for_each) sp_kw(*t.for_each == TriggerForEach::Row ? "FOR EACH ROW" : "FOR EACH STATEMENT");
  if (t.when) {
    sp_kw("WHEN");
    // Follows the source: brackets are written only if it had them, so a condition without them
    // does not gain a pair.
    if (t.when_paren) {
      output += " (";
      QL_GEN_TRY(generate_subexpression(*t.when));
      output += ')';
    } else {
      sp();
      QL_GEN_TRY(generate_subexpression(*t.when));
    }
  }
  sp();
  // The block's text is copied as stored, between BEGIN and END; the statements in it are not
  // generated again and so stay in the source's own form.
  if (const auto* b = t.body.get_if<TriggerBody::Block>()) {
    kw("BEGIN");
    sp();
    output += b->_0;
    sp_kw("END");
    return {};
  }
  const auto& ex = std::get<TriggerBody::Execute>(t.body.v);
  kw("EXECUTE FUNCTION");
  sp();
  QL_GEN_TRY(generate_table(ex.function));
  // The brackets are written even without arguments, since EXECUTE FUNCTION f() needs them in
  // PostgreSQL.
  output += '(';
  QL_GEN_TRY(expressions(ex.args));
  output += ')';
  return {};
}

}  // namespace vernatic
