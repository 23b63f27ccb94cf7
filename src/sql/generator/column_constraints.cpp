// Column constraints that stand as nodes of their own, the generic key, reference and named-constraint
// nodes, and the column alteration and rename nodes.
#include <string_view>

#include "sql/generator/generator.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

// ---------------------------------------------------------------- constraint nodes

GenStatus Generator::visit_CheckColumnConstraint(const CheckColumnConstraint& c) {
  // The condition is vetted before any text is written, so a CHECK holding a subquery, or a lambda
  // where the target refuses one, is turned down with nothing of the constraint in output.
  QL_GEN_TRY(generator::row_value_allowed(*this, c.this_, "a CHECK constraint"));
  kw("CHECK");
  output += " (";
  QL_GEN_TRY(generate_subexpression(c.this_));
  output += ')';
  if (c.enforced) sp_kw("ENFORCED");
  return {};
}

GenStatus Generator::visit_AssumeColumnConstraint(const AssumeColumnConstraint& c) {
  kw("ASSUME");
  output += " (";
  QL_GEN_TRY(generate_subexpression(c.this_));
  output += ')';
  return {};
}

// The clause grows from left to right: the NULLS phrase, the name or columns, the index type, the
// conflict clause, then the options. Each piece brings its own leading blank, so an absent one
// leaves no double blank behind.
GenStatus Generator::visit_UniqueColumnConstraint(const UniqueColumnConstraint& c) {
  kw("UNIQUE");
  // These two pieces are always upper case: they read as fixed phrases after the keyword.
  if (c.nulls) write_text(" NULLS NOT DISTINCT");
  QL_GEN_TRY(sp_value(c.this_));
  if (c.index_type) {
    write_text(" USING ");
    QL_GEN_TRY(generate_subexpression(*c.index_type));
  }
  QL_GEN_TRY(sp_value(c.on_conflict));
  for (const Expression& o : c.options) {
    sp();
    QL_GEN_TRY(generate_subexpression(o));
  }
  return {};
}

GenStatus Generator::visit_PrimaryKeyColumnConstraint(const PrimaryKeyColumnConstraint& c) {
  kw("PRIMARY KEY");
  // A direction or options the source gave are kept rather than dropped.
  if (c.desc) {
    // The direction is an expression, not a flag. A Boolean false writes nothing, while a Boolean
    // true or a node of any other kind writes DESC.
    const BooleanLiteral* b = c.desc->get_if<Kind::Boolean>();
    if (!b || b->value) sp_kw("DESC");
  }
  for (const Expression& o : c.options) {
    sp();
    QL_GEN_TRY(generate_subexpression(o));
  }
  return {};
}

GenStatus Generator::visit_NotNullColumnConstraint(const NotNullColumnConstraint& c) {
  kw(c.allow_null ? "NULL" : "NOT NULL");
  return {};
}

GenStatus Generator::visit_CaseSpecificColumnConstraint(const CaseSpecificColumnConstraint& c) {
  kw(c.not_ ? "NOT CASESPECIFIC" : "CASESPECIFIC");
  return {};
}

GenStatus Generator::visit_CompressColumnConstraint(const CompressColumnConstraint& c) {
  kw("COMPRESS");
  // Without a value the bare word stands, and the blank is held back so that nothing trails it.
  if (!c.this_) return {};
  sp();
  return generate_subexpression(*c.this_);
}

GenStatus Generator::visit_EphemeralColumnConstraint(const EphemeralColumnConstraint& c) {
  kw("EPHEMERAL");
  if (!c.this_) return {};
  sp();
  return generate_subexpression(*c.this_);
}

// Two keyword nodes make one clause: a column ts with an expression e reads WATERMARK FOR ts AS e.
GenStatus Generator::visit_WatermarkColumnConstraint(const WatermarkColumnConstraint& c) {
  QL_GEN_TRY(write_keyword_node("WATERMARK FOR", " ", c.this_));
  sp();
  return write_keyword_node("AS", " ", c.expression);
}

GenStatus Generator::visit_DateFormatColumnConstraint(const DateFormatColumnConstraint& c) {
  return write_keyword_node("FORMAT", " ", c.this_);
}

GenStatus Generator::visit_CharacterSetColumnConstraint(const CharacterSetColumnConstraint& c) {
  return write_keyword_node("CHARACTER SET", " ", c.this_);
}

GenStatus Generator::visit_PathColumnConstraint(const PathColumnConstraint& c) {
  return write_keyword_node("PATH", " ", c.this_);
}

GenStatus Generator::visit_MaskingPolicyColumnConstraint(const MaskingPolicyColumnConstraint& c) {
  QL_GEN_TRY(write_keyword_node("MASKING POLICY", " ", c.this_));
  // USING needs at least one entry after it, so an empty list ends the clause at the policy name.
  if (c.expressions.empty()) return {};
  sp();
  return write_keyword_list("USING", c.expressions);
}

GenStatus Generator::visit_InOutColumnConstraint(const InOutColumnConstraint& c) {
  // Both flags must be tested together first; testing input_ alone first would write IN for an IN
  // OUT column. With neither flag set no text is added.
  if (c.input_ && c.output) {
    kw("IN OUT");
  } else if (c.input_) {
    kw("IN");
  } else if (c.output) {
    kw("OUT");
  }
  return {};
}

GenStatus Generator::visit_IndexColumnConstraint(const IndexColumnConstraint& c) {
  // The kind goes in front of INDEX with its own trailing blank, in the text the node holds rather
  // than through the keyword writer: a kind of UNIQUE gives UNIQUE INDEX.
  if (c.kind) {
    write_text(*c.kind);
    sp();
  }
  kw("INDEX");
  QL_GEN_TRY(sp_value(c.this_));
  if (c.index_type) {
    sp();
    QL_GEN_TRY(write_keyword_node("USING", " ", *c.index_type));
  }
  // An empty column list writes no parentheses at all, since "()" would not read back as an index.
  if (!c.expressions.empty()) {
    output += " (";
    QL_GEN_TRY(expressions(c.expressions));
    output += ')';
  }
  for (const Expression& o : c.options) {
    sp();
    QL_GEN_TRY(generate_subexpression(o));
  }
  // ClickHouse data-skipping indexes carry an expression and a granularity.
  QL_GEN_TRY(sp_value(c.expression));
  if (c.granularity) {
    sp();
    QL_GEN_TRY(write_keyword_node("GRANULARITY", " ", *c.granularity));
  }
  return {};
}

GenStatus Generator::visit_IndexConstraintOption(const IndexConstraintOption& o) {
  // One node stands for one option: the first field present in this order is written and the
  // others are not looked at. A block size of 8 gives KEY_BLOCK_SIZE = 8, with the equals sign,
  // while USING, WITH PARSER and COMMENT take a blank only.
  if (o.key_block_size) return write_keyword_node("KEY_BLOCK_SIZE", " = ", *o.key_block_size);
  if (o.using_) return write_keyword_node("USING", " ", *o.using_);
  if (o.parser) return write_keyword_node("WITH PARSER", " ", *o.parser);
  if (o.comment) return write_keyword_node("COMMENT", " ", *o.comment);
  // The visibility node is written as it stands, with no keyword in front, because it carries its
  // own wording.
  if (o.visible) return generate_subexpression(*o.visible);
  if (o.engine_attr) return write_keyword_node("ENGINE_ATTRIBUTE", " = ", *o.engine_attr);
  if (o.secondary_engine_attr) return write_keyword_node("SECONDARY_ENGINE_ATTRIBUTE", " = ", *o.secondary_engine_attr);
  return {};
}

// ---------------------------------------------------------------- keys, references, named constraints

GenStatus Generator::write_parenthesized_nonempty(const std::vector<Expression>& items) {
  // Callers need no test of their own: an empty list adds nothing, and a filled one brings its
  // leading blank along with its parentheses.
  if (items.empty()) return {};
  output += " (";
  QL_GEN_TRY(expressions(items));
  output += ')';
  return {};
}

GenStatus Generator::write_option_run(const std::vector<Expression>& items) {
  // The blank comes before each option rather than between them, so a run can follow any text
  // directly and an empty run leaves no trace.
  for (const Expression& e : items) {
    sp();
    QL_GEN_TRY(generate_subexpression(e));
  }
  return {};
}

GenStatus Generator::visit_ForeignKey(const ForeignKey& f) {
  kw("FOREIGN KEY");
  QL_GEN_TRY(write_parenthesized_nonempty(f.expressions));
  QL_GEN_TRY(sp_value(f.reference));
  // ON DELETE comes out ahead of ON UPDATE whatever order the source used. The inline references
  // clause differs: generate_reference_options follows the order recorded in on_update_first.
  if (f.delete_) {
    sp();
    QL_GEN_TRY(write_keyword_node("ON DELETE", " ", *f.delete_));
  }
  if (f.update) {
    sp();
    QL_GEN_TRY(write_keyword_node("ON UPDATE", " ", *f.update));
  }
  return write_option_run(f.options);
}

GenStatus Generator::visit_PrimaryKey(const PrimaryKey& p) {
  kw("PRIMARY KEY");
  // The optional name stands between the keyword and the column list, so a key named pk starts
  // PRIMARY KEY pk and its columns follow in parentheses.
  QL_GEN_TRY(sp_value(p.this_));
  QL_GEN_TRY(write_parenthesized_nonempty(p.expressions));
  if (p.include) {
    // The index parameters open each of their clauses with their own blank.
    if (!p.include->is(Kind::IndexParameters)) sp();
    QL_GEN_TRY(generate_subexpression(*p.include));
  }
  return write_option_run(p.options);
}

GenStatus Generator::visit_Reference(const Reference& r) {
  QL_GEN_TRY(write_keyword_node("REFERENCES", " ", r.this_));
  // With no columns listed the reference is the table alone, which in SQL points at that table's
  // primary key.
  QL_GEN_TRY(write_parenthesized_nonempty(r.expressions));
  return write_option_run(r.options);
}

GenStatus Generator::visit_Constraint(const Constraint& c) {
  QL_GEN_TRY(write_keyword_node("CONSTRAINT", " ", c.this_));
  // The body pieces are parted by blanks, not commas, because they form one constraint rather than
  // a list of them.
  return write_option_run(c.expressions);
}

// ---------------------------------------------------------------- column alterations

GenStatus Generator::visit_AlterColumn(const AlterColumn& a) {
  QL_GEN_TRY(write_keyword_node("ALTER COLUMN", " ", a.this_));
  // Writes one change after the column name, with its leading blank, and hands the status back so
  // that a failure inside the expression reaches the caller.
  auto change = [this](std::string_view keyword, const Expression& e) {
    sp();
    return write_keyword_node(keyword, " ", e);
  };
  // A type change is the one form that takes further clauses: type TEXT with a USING value v gives
  // ALTER COLUMN c SET DATA TYPE TEXT USING v. COLLATE and USING are looked at only here, and the
  // return keeps the other changes out.
  if (a.dtype) {
    QL_GEN_TRY(change("SET DATA TYPE", *a.dtype));
    if (a.collate) QL_GEN_TRY(change("COLLATE", *a.collate));
    if (a.using_) QL_GEN_TRY(change("USING", *a.using_));
    return {};
  }
  // From here on a node writes a single change. The first field present in this order wins, so a
  // node holding both a default and a comment writes SET DEFAULT only.
  if (a.default_) return change("SET DEFAULT", *a.default_);
  if (a.comment) return change("COMMENT", *a.comment);
  if (a.drop) return change("DROP", *a.drop);
  if (a.visible) {
    sp();
    return generate_subexpression(*a.visible);
  }
  if (a.rename_to) return change("RENAME TO", *a.rename_to);
  // Like visibility, the nullability node brings its own words, so only the blank is added here.
  if (a.allow_null) {
    sp();
    return generate_subexpression(*a.allow_null);
  }
  return {};
}

GenStatus Generator::visit_RenameColumn(const RenameColumn& r) {
  kw("RENAME COLUMN");
  if (r.exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_subexpression(r.this_));
  // Without a new name the statement ends after the old one, and no lone TO is written.
  if (!r.to) return {};
  sp();
  return write_keyword_node("TO", " ", *r.to);
}

}  // namespace vernatic
