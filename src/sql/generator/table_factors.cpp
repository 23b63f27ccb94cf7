// Table-valued FROM items and the suffixes of a table reference: VALUES, ROWS FROM, TABLE(...),
// table aliases with columns, partition ranges, time travel and table hints.
#include "sql/generator/internal.hpp"

namespace vernatic {

GenStatus Generator::visit_Values(const Values& v) {
  kw("VALUES");
  bool first = true;
  for (const Tuple& row : v.expressions) {
    if (!first) output += ',';
    first = false;
    output += " (";
    QL_GEN_TRY(expressions(row.expressions));
    output += ')';
  }
  if (v.alias) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(*v.alias));
    if (!v.column_aliases.empty())
      QL_GEN_TRY(parens([&] {
        return list(v.column_aliases, ", ", [this](const Identifier& n) { return generate_identifier(n); });
      }));
  }
  return {};
}

GenStatus Generator::visit_RowsFrom(const RowsFrom& r) {
  kw("ROWS FROM");
  output += " (";
  QL_GEN_TRY(list(r.expressions, ", ", [this](const Expression& e) -> GenStatus {
    // A pair is a function with its column definition list.
    if (const Tuple* t = e.get_if<Kind::Tuple>(); t && t->expressions.size() == 2) {
      QL_GEN_TRY(generate_subexpression(t->expressions[0]));
      sp_kw_sp("AS");
      return generate_subexpression(t->expressions[1]);
    }
    return generate_subexpression(e);
  }));
  output += ')';
  if (r.ordinality) sp_kw("WITH ORDINALITY");
  if (r.alias) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_subexpression(*r.alias));
  }
  return {};
}

GenStatus Generator::visit_TableFromRows(const TableFromRows& t) {
  kw("TABLE");
  QL_GEN_TRY(parens([&] { return generate_subexpression(t.this_); }));
  if (t.alias) {
    sp_kw_sp("AS");
    output += *t.alias;
  }
  return {};
}

GenStatus Generator::visit_TableAlias(const TableAlias& t) {
  if (t.this_) QL_GEN_TRY(generate_subexpression(*t.this_));
  if (!t.columns.empty()) QL_GEN_TRY(parens([&] { return expressions(t.columns); }));
  return {};
}

GenStatus Generator::visit_PartitionRange(const PartitionRange& p) {
  if (p.expressions.empty() && p.expression) {
    QL_GEN_TRY(generate_subexpression(p.this_));
    sp_kw_sp("TO");
    return generate_subexpression(*p.expression);
  }
  kw("PARTITION");
  sp();
  QL_GEN_TRY(generate_subexpression(p.this_));
  sp();
  if (p.expressions.empty()) return {};
  if (p.expressions.size() == 1) {
    kw("VALUES LESS THAN");
    sp();
    // The bare bound is a keyword: quoted or in parentheses it reads back as a name.
    const Identifier* bound = p.expressions[0].get_if<Kind::Identifier>();
    if (bound && !bound->quoted && bound->name == "MAXVALUE") {
      kw("MAXVALUE");
      return {};
    }
    return parens([&] { return generate_subexpression(p.expressions[0]); });
  }
  // A two-bound range: a square bracket opens it and a parenthesis closes it.
  kw("VALUES");
  output += " [";
  QL_GEN_TRY(list(p.expressions, ", ", [this](const Expression& e) {
    return parens([&]() -> GenStatus {
      if (const Tuple* t = e.get_if<Kind::Tuple>()) return expressions(t->expressions);
      return generate_subexpression(e);
    });
  }));
  output += ')';
  return {};
}

// ---------------------------------------------------------------- time travel

GenStatus Generator::generate_changes(const Changes& c) {
  kw("CHANGES");
  output += " (";
  if (c.information) {
    kw("INFORMATION");
    output += " => ";
    QL_GEN_TRY(generate_subexpression(*c.information));
  }
  output += ')';
  for (const std::optional<Expression>* part : {&c.at_before, &c.end}) {
    if (!*part) continue;
    sp();
    QL_GEN_TRY(generate_subexpression(**part));
  }
  return {};
}

GenStatus Generator::visit_Changes(const Changes& c) { return generate_changes(c); }

GenStatus Generator::generate_version(const Version& v) {
  if (facts_->version_for_keyword) {
    kw("FOR");
    sp();
  }
  if (const Identifier* id = v.this_.get_if<Kind::Identifier>()) {
    kw(id->name);
  } else {
    QL_GEN_TRY(generate_subexpression(v.this_));
  }
  sp_kw(v.kind);
  if (v.expression) {
    sp();
    QL_GEN_TRY(generate_subexpression(*v.expression));
  }
  return {};
}

GenStatus Generator::visit_Version(const Version& v) { return generate_version(v); }

GenStatus Generator::generate_historical_data(const HistoricalData& h) {
  // The clause word and the kind keep the spelling the parser stored.
  if (const Identifier* id = h.this_.get_if<Kind::Identifier>()) {
    output += id->name;
  } else {
    QL_GEN_TRY(generate_subexpression(h.this_));
  }
  output += " (";
  output += h.kind;
  output += " => ";
  QL_GEN_TRY(generate_subexpression(h.expression));
  output += ')';
  return {};
}

GenStatus Generator::visit_HistoricalData(const HistoricalData& h) { return generate_historical_data(h); }

// ---------------------------------------------------------------- table hints

GenStatus Generator::visit_WithTableHint(const WithTableHint& h) {
  kw("WITH");
  sp();
  return parens([&] { return expressions(h.expressions); });
}

GenStatus Generator::visit_IndexTableHint(const IndexTableHint& h) {
  // The hint word and its target are keywords, never quoted names.
  auto word = [this](const Expression& e) -> GenStatus {
    if (const Identifier* id = e.get_if<Kind::Identifier>()) {
      kw(id->name);
      return {};
    }
    return generate_subexpression(e);
  };
  QL_GEN_TRY(word(h.this_));
  sp_kw("INDEX");
  if (h.target) {
    sp_kw_sp("FOR");
    QL_GEN_TRY(word(*h.target));
  }
  sp();
  // PRIMARY names the primary key's index as a keyword; quoted, it would be an index of that name.
  return parens([&] {
    return list(h.expressions, ", ", [&](const Expression& e) -> GenStatus {
      const Identifier* id = e.get_if<Kind::Identifier>();
      std::string upper_name = id ? id->name.str() : std::string();
      for (char& c : upper_name) c = generator::ascii_upper(c);
      if (id && !id->quoted && upper_name == "PRIMARY") {
        kw("PRIMARY");
        return {};
      }
      return generate_subexpression(e);
    });
  });
}

}  // namespace vernatic
