// Partitioning, distribution and index clauses: PARTITION lists, partition bounds, PARTITIONED BY
// and the partition transforms, list and range partitioning, CLUSTERED BY, DISTRIBUTED BY, key
// properties, and index definitions with their parameters.
#include <string_view>

#include "base/utf8.hpp"
#include "sql/generator/generator.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

// ---------------------------------------------------------------- partitions

GenStatus Generator::visit_Partition(const Partition& p) {
  // The flag changes the keyword alone; both forms put the same expression list in one pair of
  // brackets.
  kw(p.subpartition ? "SUBPARTITION" : "PARTITION");
  return parens([&] { return expressions(p.expressions); });
}

// The partition's name stands between the two keywords, so a node named p1 with values 1 and 2
// comes out as PARTITION p1 VALUES IN (1, 2). The brackets are written here, whatever the list
// holds.
GenStatus Generator::visit_PartitionList(const PartitionList& p) {
  QL_GEN_TRY(write_keyword_node("PARTITION", " ", p.this_));
  sp_kw("VALUES IN");
  output += " (";
  QL_GEN_TRY(expressions(p.expressions));
  output += ')';
  return {};
}

namespace {

// A numeric text that reads back as a number: digits, minus signs and points only.
bool is_bare_interval_amount(std::string_view text) {
  // An empty amount must fail here: the loop would accept it, and INTERVAL would then be followed
  // by no amount at all.
  if (text.empty()) return false;
  // One other character is enough to refuse the text: 10 and -1.5 pass, while 1 day fails at its
  // blank and +1 at its sign.
  for (unsigned char c : text)
    if (!generator::is_digit(c) && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

// Writes an interval with its amount unquoted where that is possible: a string literal 1 with the
// unit DAY becomes INTERVAL 1 DAY. A step that is not an interval node goes through the ordinary
// expression path unchanged. The dynamic range partitioning below uses this for its step.
GenStatus Generator::generate_partition_interval(const Expression& e) {
  const Interval* i = e.get_if<Kind::Interval>();
  if (!i) return generate_subexpression(e);
  kw("INTERVAL");
  if (i->this_) {
    sp();
    const Literal* l = i->this_->get_if<Kind::Literal>();
    // Only a string literal gives a text to test. A number literal, or an amount that is no
    // literal, leaves s null and is written as an ordinary expression.
    const auto* s = l ? l->get_if<Literal::String>() : nullptr;
    if (s && is_bare_interval_amount(s->_0)) {
      write_text(s->_0);
    } else {
      QL_GEN_TRY(generate_subexpression(*i->this_));
    }
  }
  if (i->unit) {
    sp();
    QL_GEN_TRY(generate_interval_unit_spec(*i->unit));
  }
  return {};
}

// The fields that are set choose one of three forms: WITH (MODULUS ..., REMAINDER ...), IN (...),
// or FROM (...) TO (...). The words FOR VALUES are not written here; visit_PartitionedOfProperty
// puts them in front.
GenStatus Generator::visit_PartitionBoundSpec(const PartitionBoundSpec& b) {
  // The pair has to be tested before this_ alone, since this_ is set in both forms: with the tests
  // swapped, a modulus and remainder would come out as an IN list and lose the remainder.
  if (b.this_ && b.expression) {
    kw("WITH");
    output += " (";
    QL_GEN_TRY(write_keyword_node("MODULUS", " ", *b.this_));
    output += ", ";
    QL_GEN_TRY(write_keyword_node("REMAINDER", " ", *b.expression));
    output += ')';
    return {};
  }
  if (b.this_) {
    kw("IN");
    output += " (";
    QL_GEN_TRY(generate_unwrapped_tuple(*b.this_));
    output += ')';
    return {};
  }
  // Both ends are required; with just one of them set, nothing is written and the call still
  // succeeds.
  if (b.from_expressions && b.to_expressions) {
    kw("FROM");
    output += " (";
    QL_GEN_TRY(generate_unwrapped_tuple(*b.from_expressions));
    output += ") ";
    kw("TO");
    output += " (";
    QL_GEN_TRY(generate_unwrapped_tuple(*b.to_expressions));
    output += ')';
  }
  return {};
}

// The kind of the expression alone decides the ending: a bound spec is written after FOR VALUES,
// and any other kind gives DEFAULT without its content being written.
GenStatus Generator::visit_PartitionedOfProperty(const PartitionedOfProperty& p) {
  QL_GEN_TRY(write_keyword_node("PARTITION OF", " ", p.this_));
  sp();
  if (p.expression.kind() == Kind::PartitionBoundSpec) return write_keyword_node("FOR VALUES", " ", p.expression);
  kw("DEFAULT");
  return {};
}

GenStatus Generator::visit_PartitionedByProperty(const PartitionedByProperty& p) {
  kw(facts().partitioned_by_as_partition_by ? "PARTITION BY" : "PARTITIONED BY");
  sp();
  const Tuple* t = p.this_.get_if<Kind::Tuple>();
  // Only a tuple in pretty mode is laid out one item per line. In that case the brackets are
  // written here and the items are passed on without their tuple, which would otherwise add a
  // second pair.
  if (!config().pretty || !t) return generate_subexpression(p.this_);
  output += "(\n";
  QL_GEN_TRY(write_item_lines(t->expressions));
  output += "\n)";
  return {};
}

GenStatus Generator::visit_PartitionByProperty(const PartitionByProperty& p) {
  kw("PARTITION BY");
  sp();
  // Unlike the bucket and truncate transforms below, this list gets no brackets of its own here.
  return expressions(p.expressions);
}

GenStatus Generator::visit_PartitionedByBucket(const PartitionedByBucket& p) {
  kw("BUCKET");
  return parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(p.this_));
    output += ", ";
    return generate_subexpression(p.expression);
  });
}

// The operands go out in the reverse of the bucket order: expression first, then this_. With this_
// holding c and expression holding 4, the result is TRUNCATE(4, c), whereas the bucket form would
// give BUCKET(c, 4).
GenStatus Generator::visit_PartitionByTruncate(const PartitionByTruncate& p) {
  kw("TRUNCATE");
  return parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(p.expression));
    output += ", ";
    return generate_subexpression(p.this_);
  });
}

// Writes the inside of the definitions' brackets, which the caller supplies. A Partition item in
// the tuple gives only its expressions, without the PARTITION keyword and brackets that
// visit_Partition would add.
GenStatus Generator::write_partition_definitions(const Expression& e) {
  const Tuple* t = e.get_if<Kind::Tuple>();
  if (!t) return generate_subexpression(e);
  return list(t->expressions, ", ", [this](const Expression& item) -> GenStatus {
    if (const Partition* p = item.get_if<Kind::Partition>()) return expressions(p->expressions);
    return generate_subexpression(item);
  });
}

// Shared by the LIST and RANGE properties, which differ only in the keyword. The partitioning
// expressions and the partition definitions each get their own brackets, in that order, and either
// group is left out when unset.
GenStatus Generator::write_list_or_range_partitioning(std::string_view keyword,
                                                      const std::optional<Expression>& partition_expressions,
                                                      const std::optional<Expression>& create_expressions) {
  kw(keyword);
  if (partition_expressions) {
    output += " (";
    QL_GEN_TRY(generate_unwrapped_tuple(*partition_expressions));
    output += ')';
  }
  if (create_expressions) {
    output += " (";
    QL_GEN_TRY(write_partition_definitions(*create_expressions));
    output += ')';
  }
  return {};
}

GenStatus Generator::visit_PartitionByListProperty(const PartitionByListProperty& p) {
  return write_list_or_range_partitioning("PARTITION BY LIST", p.partition_expressions, p.create_expressions);
}

GenStatus Generator::visit_PartitionByRangeProperty(const PartitionByRangeProperty& p) {
  return write_list_or_range_partitioning("PARTITION BY RANGE", p.partition_expressions, p.create_expressions);
}

// One flag switches the whole spelling: START (a) END (b) EVERY (INTERVAL 1 DAY) when it is set,
// FROM (a) TO (b) INTERVAL 1 DAY when it is not. Each of the three parts is optional.
GenStatus Generator::visit_PartitionByRangePropertyDynamic(const PartitionByRangePropertyDynamic& p) {
  const bool start_end = p.use_start_end;
  if (p.start) {
    kw(start_end ? "START" : "FROM");
    output += " (";
    QL_GEN_TRY(generate_subexpression(*p.start));
    output += ')';
  }
  if (p.end) {
    sp_kw(start_end ? "END" : "TO");
    output += " (";
    QL_GEN_TRY(generate_subexpression(*p.end));
    output += ')';
  }
  if (p.every) {
    sp();
    // The FROM and TO spelling takes the step bare, with neither the EVERY keyword nor brackets,
    // so it ends here.
    if (!start_end) return generate_partition_interval(*p.every);
    kw("EVERY");
    output += " (";
    QL_GEN_TRY(generate_partition_interval(*p.every));
    output += ')';
  }
  return {};
}

// ---------------------------------------------------------------- clustering and distribution

GenStatus Generator::visit_ClusteredByProperty(const ClusteredByProperty& p) {
  QL_GEN_TRY(write_keyword_list("CLUSTERED BY", p.expressions));
  if (p.sorted_by) {
    sp_kw("SORTED BY");
    output += " (";
    // The brackets are already written, so a tuple has to give its items without its own pair.
    QL_GEN_TRY(generate_unwrapped_tuple(*p.sorted_by));
    output += ')';
  }
  if (p.buckets) {
    sp_kw_sp("INTO");
    QL_GEN_TRY(generate_subexpression(*p.buckets));
    sp_kw("BUCKETS");
  }
  return {};
}

GenStatus Generator::visit_ClusterByColumnsProperty(const ClusterByColumnsProperty& p) {
  kw("CLUSTER BY");
  sp();
  return list(p.columns, ", ", [this](const Identifier& id) { return generate_identifier(id); });
}

GenStatus Generator::visit_DistributedByProperty(const DistributedByProperty& p) {
  kw("DISTRIBUTED BY");
  sp();
  write_text(p.kind);
  // With no expressions the brackets are left out too, and the kind stands alone before the bucket
  // count.
  if (!p.expressions.empty()) {
    output += " (";
    QL_GEN_TRY(expressions(p.expressions));
    output += ')';
  }
  QL_GEN_TRY(sp_kw_value("BUCKETS", p.buckets));
  QL_GEN_TRY(sp_value(p.order));
  return {};
}

GenStatus Generator::visit_DuplicateKeyProperty(const DuplicateKeyProperty& p) {
  return write_keyword_list("DUPLICATE KEY", p.expressions);
}

GenStatus Generator::visit_UniqueKeyProperty(const UniqueKeyProperty& p) {
  return write_keyword_list("UNIQUE KEY", p.expressions);
}

// ---------------------------------------------------------------- indexes

GenStatus Generator::visit_Index(const Index& i) {
  if (i.unique) {
    kw("UNIQUE");
    sp();
  }
  if (i.primary) {
    kw("PRIMARY");
    sp();
  }
  if (i.amp) {
    kw("AMP");
    sp();
  }
  // INDEX is written only when no table is set. A unique index i on table t comes out as UNIQUE i
  // ON t, and without the table as UNIQUE INDEX i.
  if (!i.table) {
    kw("INDEX");
    sp();
  }
  if (i.this_) {
    QL_GEN_TRY(generate_subexpression(*i.this_));
    sp();
  }
  if (i.table) QL_GEN_TRY(write_keyword_node("ON", " ", *i.table));
  // An index without parameters ends here, so that no empty brackets follow it.
  if (i.params.empty()) return {};
  return parens([&] { return expressions(i.params); });
}

GenStatus Generator::visit_IndexParameters(const IndexParameters& p) {
  if (p.using_) QL_GEN_TRY(write_keyword_node("USING", " ", *p.using_));
  if (!p.columns.empty()) QL_GEN_TRY(parens([&] { return expressions(p.columns); }));
  if (p.partition_by) {
    sp();
    QL_GEN_TRY(write_keyword_node("PARTITION BY", " ", *p.partition_by));
  }
  // No keyword is added for the condition, so the node itself has to bring it.
  QL_GEN_TRY(sp_value(p.where_));
  // A list of several stands in one tuple, whose items the clause's own parentheses hold.
  auto bare_list = [this](const Expression& e) -> GenStatus {
    if (const Tuple* t = e.get_if<Kind::Tuple>()) return expressions(t->expressions);
    return generate_subexpression(e);
  };
  if (p.include) {
    sp_kw("INCLUDE");
    output += " (";
    QL_GEN_TRY(bare_list(*p.include));
    output += ')';
  }
  if (p.with_storage) {
    sp_kw("WITH");
    output += " (";
    QL_GEN_TRY(bare_list(*p.with_storage));
    output += ')';
  }
  if (p.tablespace) {
    sp();
    QL_GEN_TRY(write_keyword_node("USING INDEX TABLESPACE", " ", *p.tablespace));
  }
  // The index's own ON clause is written by the statement; a stray one is kept, not dropped.
  if (p.on) {
    sp();
    QL_GEN_TRY(write_keyword_node("ON", " ", *p.on));
  }
  return {};
}

GenStatus Generator::visit_IncludeProperty(const IncludeProperty& p) {
  QL_GEN_TRY(write_keyword_node("INCLUDE", " ", p.this_));
  QL_GEN_TRY(sp_value(p.column_def));
  if (p.alias) {
    sp_kw_sp("AS");
    write_text(*p.alias);
  }
  return {};
}

// Pairs an operand with an operator, as in c WITH &&. The operator goes through the same keyword
// writer as WITH itself.
GenStatus Generator::visit_WithOperator(const WithOperator& w) {
  QL_GEN_TRY(generate_subexpression(w.this_));
  sp_kw("WITH");
  sp_kw(w.op);
  return {};
}

// Puts the second operand in brackets after the first: a column name with 10 gives name(10).
GenStatus Generator::visit_ColumnPrefix(const ColumnPrefix& c) {
  QL_GEN_TRY(generate_subexpression(c.this_));
  return parens([&] { return generate_subexpression(c.expression); });
}

GenStatus Generator::visit_ProjectionDef(const ProjectionDef& p) {
  QL_GEN_TRY(write_keyword_node("PROJECTION", " ", p.this_));
  output += " (";
  QL_GEN_TRY(generate_subexpression(p.expression));
  output += ')';
  return {};
}

}  // namespace vernatic
