// Lateral views and LATERAL table expressions: where exploding an array changes shape between
// dialect families.
#include <string>
#include <vector>

#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// The arguments a generator call explodes, and what kind of call it is.
struct Exploded {
  std::vector<const Expression*> args;
  bool inline_call = false;
  bool position = false;
};

Exploded exploded_arguments(const Expression& call) {
  Exploded x;
  if (const Function* f = call.get_if<Kind::Function>()) {
    const std::string_view n = f->name;
    if (generator::name_is(n, "INLINE")) {
      x.inline_call = true;
    } else if (generator::name_is(n, "POSEXPLODE") || generator::name_is(n, "POSEXPLODE_OUTER")) {
      x.position = true;
    } else if (!generator::name_is(n, "EXPLODE") && !generator::name_is(n, "EXPLODE_OUTER")) {
      return x;
    }
    for (const auto& a : f->args) x.args.push_back(&a);
  } else if (const UnnestFunc* u = call.get_if<Kind::Unnest>()) {
    x.args.push_back(&u->this_);
    for (const auto& a : u->expressions) x.args.push_back(&a);
  } else if (const UnaryFunc* e = call.get_if<Kind::Explode>()) {
    x.args.push_back(&e->this_);
  }
  return x;
}

Identifier made_up(std::string name) {
  Identifier id;
  id.name = std::move(name);
  return id;
}

}  // namespace

GenStatus Generator::generate_lateral_view(const LateralView& v, std::size_t alias_index) {
  write_separator();
  const LateralViewForm form = facts_->lateral_view_form;
  auto identifiers = [this](const std::vector<const Identifier*>& ids) {
    return list(ids, ", ", [this](const Identifier* n) { return generate_identifier(*n); });
  };
  std::vector<const Identifier*> columns;
  for (const auto& c : v.column_aliases) columns.push_back(&c);
  if (form == LateralViewForm::View) {
    kw("LATERAL VIEW");
    if (v.outer) sp_kw("OUTER");
    write_separator();
    QL_GEN_TRY(generate_subexpression(v.this_));
    if (v.table_alias) {
      sp();
      QL_GEN_TRY(generate_identifier(*v.table_alias));
    }
    if (!columns.empty()) {
      sp_kw_sp("AS");
      QL_GEN_TRY(identifiers(columns));
    }
    return {};
  }
  // A dialect with APPLY joins has no LATERAL and no ON TRUE: APPLY is the correlated join itself.
  const bool apply = facts_->apply_join_keywords;
  if (apply) kw(v.outer ? "OUTER APPLY" : "CROSS APPLY");
  else kw(v.outer ? "LEFT JOIN LATERAL" : "CROSS JOIN");
  sp();
  auto lateral_word = [&] {
    if (!v.outer && !apply) {
      kw("LATERAL");
      sp();
    }
  };
  auto alias_part = [&](const Identifier& supplied) -> GenStatus {
    if (!v.table_alias && columns.empty()) return {};
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(v.table_alias ? *v.table_alias : supplied));
    if (!columns.empty()) QL_GEN_TRY(parens([&] { return identifiers(columns); }));
    return {};
  };
  const Exploded x = exploded_arguments(v.this_);
  auto args = [&] { return list(x.args, ", ", [this](const Expression* a) { return generate_subexpression(*a); }); };
  const Identifier t = made_up("t");
  // An exploded array's positions need ORDINALITY, which joins that are no UNNEST form have too.
  const bool ordinality_positions = x.position && !x.args.empty() && config_->unnest_with_ordinality;
  if ((form != LateralViewForm::Unnest && !ordinality_positions) || x.args.empty()) {
    lateral_word();
    QL_GEN_TRY(generate_subexpression(v.this_));
    QL_GEN_TRY(alias_part(t));
  } else if (x.position) {
    // The position of an exploded array counts from 0, ORDINALITY from 1.
    const Identifier pos = made_up("pos");
    const Identifier col = made_up("col");
    const Identifier* p = columns.empty() ? &pos : columns.front();
    std::vector<const Identifier*> values;
    if (columns.empty()) {
      values.push_back(&col);
    } else {
      values.assign(columns.begin() + 1, columns.end());
    }
    lateral_word();
    output += '(';
    kw("SELECT");
    sp();
    QL_GEN_TRY(generate_identifier(*p));
    output += " - 1 ";
    kw("AS");
    sp();
    QL_GEN_TRY(generate_identifier(*p));
    for (const Identifier* n : values) {
      output += ", ";
      QL_GEN_TRY(generate_identifier(*n));
    }
    sp_kw("FROM UNNEST");
    QL_GEN_TRY(parens(args));
    sp_kw_sp("WITH ORDINALITY AS");
    QL_GEN_TRY(generate_identifier(v.table_alias ? *v.table_alias : t));
    std::vector<const Identifier*> all = values;
    all.push_back(p);
    QL_GEN_TRY(parens([&] { return identifiers(all); }));
    output += ')';
    // The outer query reads the columns by the view's name; PostgreSQL also needs one.
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(v.table_alias ? *v.table_alias : t));
  } else if (x.inline_call && facts_->inline_as_unnest_max_depth) {
    lateral_word();
    output += '(';
    kw("SELECT UNNEST");
    output += '(';
    QL_GEN_TRY(args());
    output += ", max_depth => 2))";
    QL_GEN_TRY(alias_part(made_up("_u_" + std::to_string(alias_index))));
  } else {
    kw("UNNEST");
    QL_GEN_TRY(parens(args));
    QL_GEN_TRY(alias_part(t));
  }
  if (v.outer && !apply) sp_kw("ON TRUE");
  return {};
}

GenStatus Generator::visit_Lateral(const Lateral& l) {
  if (l.view) {
    kw("LATERAL VIEW");
    if (l.outer) sp_kw("OUTER");
    sp();
    QL_GEN_TRY(generate_subexpression(l.this_));
    if (l.alias) {
      sp();
      write_identifier_name(*l.alias, l.alias_quoted);
    }
    return {};
  }
  kw("LATERAL");
  sp();
  QL_GEN_TRY(generate_subexpression(l.this_));
  // An UNNEST that carries the marker writes it in the target's form (WITH OFFSET or WITH
  // ORDINALITY) itself; a second one would not read back.
  const UnnestFunc* unnest = l.this_.get_if<Kind::Unnest>();
  if (l.ordinality && !(unnest && unnest->with_ordinality)) sp_kw("WITH ORDINALITY");
  if (l.alias) {
    sp_kw_sp("AS");
    // A quoted alias keeps its quotes; the parser records that it had them.
    write_identifier_name(*l.alias, l.alias_quoted);
    if (!l.column_aliases.empty())
      QL_GEN_TRY(parens([&] {
        return list(l.column_aliases, ", ", [this](const std::string& c) -> GenStatus {
          output += c;
          return {};
        });
      }));
  }
  return {};
}

}  // namespace vernatic
