// FROM and joins, query clause nodes, sort items, subqueries, stars and aliases.
#include "sql/generator/internal.hpp"

namespace vernatic {

using generator::DialectSet;

namespace {

constexpr DialectSet kCommaJoinRewrite = {DialectType::BigQuery, DialectType::SQLite,     DialectType::Hive,
                                          DialectType::Spark,    DialectType::ClickHouse, DialectType::Databricks};
constexpr DialectSet kFetchNodeAsLimit = {DialectType::MySQL,      DialectType::BigQuery,  DialectType::DuckDB,
                                          DialectType::SQLite,     DialectType::Hive,      DialectType::Spark,
                                          DialectType::ClickHouse, DialectType::Databricks, DialectType::Athena,
                                          DialectType::Doris,      DialectType::StarRocks};
constexpr DialectSet kNullsLast = {DialectType::DuckDB, DialectType::Trino, DialectType::Presto,
                                   DialectType::ClickHouse, DialectType::Athena, DialectType::Drill,
                                   DialectType::Dremio, DialectType::Exasol};
constexpr DialectSet kNullsLarge = {DialectType::PostgreSQL, DialectType::Snowflake, DialectType::Redshift,
                                    DialectType::Oracle};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (generator::ascii_lower(a[i]) != generator::ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

GenStatus Generator::generate_from(const From& f) {
  write_keyword("FROM");
  output += ' ';
  bool cross = kCommaJoinRewrite.contains(config_->dialect) &&
               (!config_->source_dialect || kCommaJoinRewrite.contains(config_->source_dialect));
  if (cross)
    for (const auto& item : f.expressions)
      if (item.is(Kind::TableSample)) cross = false;
  const bool snowflake = dialect_is(DialectType::Snowflake);
  for (std::size_t i = 0; i < f.expressions.size(); ++i) {
    const Expression& item = f.expressions[i];
    if (i) output += cross ? " CROSS JOIN " : ", ";
    if (snowflake && item.is(Kind::Values)) {
      output += '(';
      QL_GEN_TRY(generate_subexpression(item));
      output += ')';
    } else {
      QL_GEN_TRY(generate_subexpression(item));
    }
    const TableRef* t = item.get_if<Kind::Table>();
    if (!t)
      if (const Pivot* p = item.get_if<Kind::Pivot>()) t = p->this_.get_if<Kind::Table>();
    if (t) write_comments(t->leading_comments);
  }
  return {};
}

void Generator::write_join_keyword(const Join& j) {
  const bool has_hint = config_->join_hints && j.join_hint.has_value();
  std::string kw;
  if (dialect_is(DialectType::ClickHouse) && j.join_hint) {
    // ClickHouse spells strictness and distribution as words around JOIN.
    std::string_view strict;
    bool global = false;
    std::string_view h = *j.join_hint;
    std::size_t i = 0;
    while (i < h.size()) {
      while (i < h.size() && is_white(h[i])) ++i;
      std::size_t e = i;
      while (e < h.size() && !is_white(h[e])) ++e;
      const std::string_view w = h.substr(i, e - i);
      if (iequals(w, "any")) strict = "ANY";
      else if (iequals(w, "semi")) strict = "SEMI";
      else if (iequals(w, "anti")) strict = "ANTI";
      else if (iequals(w, "asof")) strict = "ASOF";
      else if (iequals(w, "global")) global = true;
      i = e;
    }
    if (!strict.empty() || global) {
      std::string_view side;
      switch (j.kind) {
        case JoinKind::Inner: side = j.use_inner_keyword ? "INNER" : ""; break;
        case JoinKind::Left:
          side = j.use_outer_keyword ? "LEFT OUTER" : j.use_inner_keyword ? "LEFT INNER" : "LEFT";
          break;
        case JoinKind::Right:
          side = j.use_outer_keyword ? "RIGHT OUTER" : j.use_inner_keyword ? "RIGHT INNER" : "RIGHT";
          break;
        case JoinKind::Full: side = j.use_outer_keyword ? "FULL OUTER" : "FULL"; break;
        default: break;
      }
      auto add = [&](std::string_view w) {
        if (w.empty()) return;
        if (!kw.empty()) kw += ' ';
        kw += w;
      };
      if (global) add("GLOBAL");
      add(side);
      add(strict);
      add("JOIN");
      write_keyword(kw);
      return;
    }
  }
  auto sided = [&](std::string_view base) {
    kw = base;
    if (has_hint) {
      kw += ' ';
      kw += *j.join_hint;
    }
    if (j.directed) kw += " DIRECTED";
    kw += " JOIN";
  };
  auto plain = [&](std::string_view base) {
    kw = base;
    if (j.directed) kw += " DIRECTED";
    kw += " JOIN";
  };
  const bool tsql_apply = dialect_is(DialectType::TSQL) || !config_->dialect;
  switch (j.kind) {
    case JoinKind::Inner:
      if (j.use_inner_keyword) {
        sided("INNER");
      } else {
        if (has_hint) {
          kw += trim(*j.join_hint);
          kw += ' ';
        }
        if (j.directed) kw += "DIRECTED ";
        kw += "JOIN";
      }
      break;
    case JoinKind::Left:
      sided(j.use_outer_keyword ? "LEFT OUTER" : j.use_inner_keyword ? "LEFT INNER" : "LEFT");
      break;
    case JoinKind::Right:
      sided(j.use_outer_keyword ? "RIGHT OUTER" : j.use_inner_keyword ? "RIGHT INNER" : "RIGHT");
      break;
    case JoinKind::Full: sided(j.use_outer_keyword ? "FULL OUTER" : "FULL"); break;
    case JoinKind::Outer: plain("OUTER"); break;
    case JoinKind::Cross: plain("CROSS"); break;
    case JoinKind::Natural: plain(j.use_inner_keyword ? "NATURAL INNER" : "NATURAL"); break;
    case JoinKind::NaturalLeft: plain(j.use_outer_keyword ? "NATURAL LEFT OUTER" : "NATURAL LEFT"); break;
    case JoinKind::NaturalRight: plain(j.use_outer_keyword ? "NATURAL RIGHT OUTER" : "NATURAL RIGHT"); break;
    case JoinKind::NaturalFull: plain(j.use_outer_keyword ? "NATURAL FULL OUTER" : "NATURAL FULL"); break;
    case JoinKind::Semi: kw = "SEMI JOIN"; break;
    case JoinKind::Anti: kw = "ANTI JOIN"; break;
    case JoinKind::LeftSemi: kw = "LEFT SEMI JOIN"; break;
    case JoinKind::LeftAnti: kw = "LEFT ANTI JOIN"; break;
    case JoinKind::RightSemi: kw = "RIGHT SEMI JOIN"; break;
    case JoinKind::RightAnti: kw = "RIGHT ANTI JOIN"; break;
    case JoinKind::CrossApply: kw = tsql_apply ? "CROSS APPLY" : "INNER JOIN LATERAL"; break;
    case JoinKind::OuterApply: kw = tsql_apply ? "OUTER APPLY" : "LEFT JOIN LATERAL"; break;
    case JoinKind::AsOf: kw = "ASOF JOIN"; break;
    case JoinKind::AsOfLeft: kw = j.use_outer_keyword ? "ASOF LEFT OUTER JOIN" : "ASOF LEFT JOIN"; break;
    case JoinKind::AsOfRight: kw = j.use_outer_keyword ? "ASOF RIGHT OUTER JOIN" : "ASOF RIGHT JOIN"; break;
    case JoinKind::Lateral: kw = "LATERAL JOIN"; break;
    case JoinKind::LeftLateral: kw = j.use_outer_keyword ? "LEFT OUTER LATERAL JOIN" : "LEFT LATERAL JOIN"; break;
    case JoinKind::Straight: kw = "STRAIGHT_JOIN"; break;
    case JoinKind::Implicit: kw = ","; break;
    case JoinKind::Array: kw = "ARRAY JOIN"; break;
    case JoinKind::LeftArray: kw = "LEFT ARRAY JOIN"; break;
    case JoinKind::Paste: kw = "PASTE JOIN"; break;
    case JoinKind::Positional: kw = "POSITIONAL JOIN"; break;
  }
  write_keyword(kw);
}

GenStatus Generator::generate_join(const Join& j) {
  const bool pretty = config_->pretty;
  if (j.kind == JoinKind::Implicit) {
    output += ',';
    write_separator();
    return generate_subexpression(j.this_);
  }
  write_separator();
  if (!j.comments.empty()) {
    if (pretty) {
      while (!output.empty() && is_white(output.back())) output.pop_back();
      for (const auto& c : j.comments) {
        output += '\n';
        write_indent();
        write_comment(c);
      }
      output += '\n';
      write_indent();
    } else {
      for (const auto& c : j.comments) {
        write_comment(c);
        output += ' ';
      }
    }
  }
  write_join_keyword(j);
  output += ' ';
  const Tuple* tuple = (j.kind == JoinKind::Array || j.kind == JoinKind::LeftArray) ? j.this_.get_if<Kind::Tuple>()
                                                                                     : nullptr;
  if (tuple) {
    for (std::size_t i = 0; i < tuple->expressions.size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_subexpression(tuple->expressions[i]));
    }
  } else {
    QL_GEN_TRY(generate_subexpression(j.this_));
  }
  if (!j.deferred_condition) QL_GEN_TRY(generate_join_constraint(j));
  for (const auto& p : j.pivots) {
    output += ' ';
    QL_GEN_TRY(generate_subexpression(p));
  }
  return {};
}

GenStatus Generator::write_using(const std::vector<Identifier>& names) {
  write_keyword("USING");
  output += " (";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) output += ", ";
    QL_GEN_TRY(generate_identifier(names[i]));
  }
  output += ')';
  return {};
}

GenStatus Generator::generate_join_condition(const Expression& condition) {
  if (const BinaryOp* op = condition.get_if<Kind::And>()) {
    std::vector<const Expression*> operands;
    if (generator::flatten_and_or_chain(*op, Kind::And, operands)) {
      QL_GEN_TRY(generate_subexpression(*operands[0]));
      for (std::size_t i = 1; i < operands.size(); ++i) {
        output += '\n';
        write_indent();
        write_keyword("AND");
        output += ' ';
        QL_GEN_TRY(generate_subexpression(*operands[i]));
      }
      return {};
    }
  }
  return generate_subexpression(condition);
}

GenStatus Generator::generate_join_constraint(const Join& j) {
  const bool pretty = config_->pretty;
  if (j.match_condition) {
    output += ' ';
    write_keyword("MATCH_CONDITION");
    output += " (";
    QL_GEN_TRY(generate_subexpression(*j.match_condition));
    output += ')';
  }
  if (j.on) {
    if (pretty) {
      ++indent_level;
      output += '\n';
      write_indent();
      write_keyword("ON");
      output += ' ';
      QL_GEN_TRY(generate_join_condition(*j.on));
      --indent_level;
    } else {
      output += ' ';
      write_keyword("ON");
      output += ' ';
      QL_GEN_TRY(generate_subexpression(*j.on));
    }
  }
  if (!j.using_.empty()) {
    if (pretty) {
      ++indent_level;
      output += '\n';
      write_indent();
    } else {
      output += ' ';
    }
    QL_GEN_TRY(write_using(j.using_));
    if (pretty) --indent_level;
  }
  return {};
}

GenStatus Generator::generate_pretty_joins(const std::vector<Join>& joins) {
  std::size_t i = 0;
  while (i < joins.size()) {
    const Join& j = joins[i];
    if (!j.deferred_condition) {
      QL_GEN_TRY(generate_join(j));
      ++i;
      continue;
    }
    // The deferred join without its condition, the joins nested under it indented, then the
    // condition.
    {
      Join bare;
      CloneWork work;
      clone_val(j, bare, work);
      drain_clone(work);
      bare.on.reset();
      bare.using_.clear();
      bare.deferred_condition = false;
      QL_GEN_TRY(generate_join(bare));
    }
    std::size_t k = i + 1;
    ++indent_level;
    while (k < joins.size() && !joins[k].deferred_condition && joins[k].nesting_group == j.nesting_group) {
      QL_GEN_TRY(generate_join(joins[k]));
      ++k;
    }
    --indent_level;
    QL_GEN_TRY(generate_join_constraint(j));
    i = k;
  }
  return {};
}

GenStatus Generator::generate_joined_table(const JoinedTable& t) {
  if (!t.lateral_views.empty()) return generator::not_built("LATERAL VIEW");
  output += '(';
  QL_GEN_TRY(generate_subexpression(t.left));
  for (const auto& j : t.joins) QL_GEN_TRY(generate_join(j));
  output += ')';
  if (t.alias) {
    output += ' ';
    write_keyword("AS");
    output += ' ';
    QL_GEN_TRY(generate_identifier(*t.alias));
  }
  return {};
}

GenStatus Generator::generate_where(const Where& w) {
  write_keyword("WHERE");
  output += ' ';
  return generate_subexpression(w.this_);
}

GenStatus Generator::generate_limit(const Limit& l) {
  write_keyword("LIMIT");
  output += ' ';
  QL_GEN_TRY(generate_limit_value(l.this_));
  if (l.percent) {
    output += ' ';
    write_keyword("PERCENT");
  }
  write_comments(l.comments);
  return {};
}

GenStatus Generator::generate_fetch(const Fetch& f) {
  if (f.count && !f.percent && !f.with_ties && kFetchNodeAsLimit.contains(config_->dialect)) {
    write_keyword("LIMIT");
    output += ' ';
    return generate_subexpression(*f.count);
  }
  write_keyword("FETCH");
  if (!f.direction.empty()) {
    output += ' ';
    write_keyword(f.direction);
  }
  if (f.count) {
    output += ' ';
    QL_GEN_TRY(generate_subexpression(*f.count));
  }
  if (f.percent) {
    output += ' ';
    write_keyword("PERCENT");
  }
  output += ' ';
  write_keyword(f.rows ? (f.with_ties ? "ROWS WITH TIES" : "ROWS ONLY") : (f.with_ties ? "WITH TIES" : "ROWS ONLY"));
  return {};
}

GenStatus Generator::generate_ordered(const Ordered& o) {
  if (o.with_fill) return generator::not_built("WITH FILL");
  QL_GEN_TRY(generate_subexpression(o.this_));
  if (o.desc) {
    output += ' ';
    write_keyword("DESC");
  } else if (o.explicit_asc) {
    output += ' ';
    write_keyword("ASC");
  }
  if (o.nulls_first) {
    const bool first = *o.nulls_first;
    const auto d = config_->dialect;
    bool write = true;
    if (d == DialectType::Fabric) {
      write = config_->nulls_ordering_supported;
    } else if (kNullsLast.contains(d)) {
      write = first;
    } else if (kNullsLarge.contains(d)) {
      write = o.desc ? !first : first;
    }
    if (write) {
      output += ' ';
      write_keyword(first ? "NULLS FIRST" : "NULLS LAST");
    }
  }
  return {};
}

GenStatus Generator::generate_order_by(const OrderBy& ob) {
  write_keyword("ORDER BY");
  if (dialect_is(DialectType::ClickHouse) && ob.expressions.size() == 1) {
    const Ordered& o = ob.expressions[0];
    const Paren* p = o.this_.get_if<Kind::Paren>();
    if (config_->pretty && p && !p->this_.is(Kind::Tuple)) {
      output += " (\n";
      ++indent_level;
      write_indent();
      QL_GEN_TRY(generate_subexpression(p->this_));
      --indent_level;
      output += "\n)";
      return {};
    }
    if (const Tuple* t = o.this_.get_if<Kind::Tuple>(); t && !o.desc && !o.nulls_first) {
      output += " (";
      for (std::size_t i = 0; i < t->expressions.size(); ++i) {
        if (i) output += ", ";
        QL_GEN_TRY(generate_subexpression(t->expressions[i]));
      }
      output += ')';
      return {};
    }
  }
  output += ' ';
  for (std::size_t i = 0; i < ob.expressions.size(); ++i) {
    const Ordered& o = ob.expressions[i];
    if (i) output += ", ";
    QL_GEN_TRY(generate_subexpression(o.this_));
    if (o.desc) {
      output += ' ';
      write_keyword("DESC");
    } else if (o.explicit_asc) {
      output += ' ';
      write_keyword("ASC");
    }
    if (o.nulls_first) {
      if (*o.nulls_first) {
        output += ' ';
        write_keyword("NULLS FIRST");
      } else if (!dialect_is(DialectType::Dremio)) {
        output += ' ';
        write_keyword("NULLS LAST");
      }
    }
  }
  return {};
}

namespace {

bool is_query_body(const Expression& e) {
  switch (e.kind()) {
    case Kind::Select:
    case Kind::Union:
    case Kind::Intersect:
    case Kind::Except:
    case Kind::Merge: return true;
    default: return false;
  }
}

bool is_parenthesized_query(const Expression& e) {
  const Paren* p = e.get_if<Kind::Paren>();
  if (!p) return false;
  switch (p->this_.kind()) {
    case Kind::Select:
    case Kind::Union:
    case Kind::Intersect:
    case Kind::Except:
    case Kind::Subquery: return true;
    default: return false;
  }
}

}  // namespace

GenStatus Generator::generate_subquery_modifiers(const Subquery& s) {
  if (s.order_by) {
    output += ' ';
    write_keyword("ORDER BY");
    output += ' ';
    for (std::size_t i = 0; i < s.order_by->expressions.size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_ordered(s.order_by->expressions[i]));
    }
  }
  if (s.limit) {
    output += ' ';
    write_keyword("LIMIT");
    output += ' ';
    QL_GEN_TRY(generate_subexpression(s.limit->this_));
    if (s.limit->percent) {
      output += ' ';
      write_keyword("PERCENT");
    }
  }
  if (s.offset) {
    output += ' ';
    write_keyword("OFFSET");
    output += ' ';
    QL_GEN_TRY(generate_subexpression(s.offset->this_));
  }
  return {};
}

GenStatus Generator::generate_subquery(const Subquery& s) {
  if (s.distribute_by && !s.modifiers_inside) return generator::not_built("DISTRIBUTE BY");
  if (s.lateral) {
    write_keyword("LATERAL");
    output += ' ';
  }
  const bool own_parens = !is_parenthesized_query(s.this_);
  const bool broken = own_parens && config_->pretty && is_query_body(s.this_);
  if (own_parens) {
    output += '(';
    if (broken) {
      output += '\n';
      ++indent_level;
      write_indent();
    }
  }
  QL_GEN_TRY(generate_subexpression(s.this_));
  if (s.modifiers_inside) QL_GEN_TRY(generate_subquery_modifiers(s));
  if (own_parens) {
    if (broken) {
      output += '\n';
      --indent_level;
      write_indent();
    }
    output += ')';
  }
  if (!s.modifiers_inside) {
    QL_GEN_TRY(generate_subquery_modifiers(s));
    if (s.sort_by) QL_GEN_TRY(write_ordered_items(" SORT BY ", s.sort_by->expressions));
    if (s.cluster_by) QL_GEN_TRY(write_ordered_items(" CLUSTER BY ", s.cluster_by->expressions));
  }
  if (s.alias) {
    output += ' ';
    if (!dialect_is(DialectType::Oracle)) {
      write_keyword("AS");
      output += ' ';
    }
    QL_GEN_TRY(generate_identifier(*s.alias));
    if (!s.column_aliases.empty()) {
      output += '(';
      for (std::size_t i = 0; i < s.column_aliases.size(); ++i) {
        if (i) output += ", ";
        QL_GEN_TRY(generate_identifier(s.column_aliases[i]));
      }
      output += ')';
    }
  }
  write_comments(s.trailing_comments);
  return {};
}

GenStatus Generator::write_ordered_items(std::string_view keyword, const std::vector<Ordered>& items) {
  write_keyword(keyword);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) output += ", ";
    QL_GEN_TRY(generate_ordered(items[i]));
  }
  return {};
}

// ---------------------------------------------------------------- stars and aliases

GenStatus Generator::generate_star(const Star& s) {
  if (s.table) {
    QL_GEN_TRY(generate_identifier(*s.table));
    output += '.';
  }
  output += '*';
  if (s.except && !s.except->empty()) {
    output += ' ';
    write_keyword((dialect_is(DialectType::Snowflake) || dialect_is(DialectType::DuckDB)) ? "EXCLUDE" : "EXCEPT");
    output += " (";
    for (std::size_t i = 0; i < s.except->size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_identifier((*s.except)[i]));
    }
    output += ')';
  }
  if (s.replace && !s.replace->empty()) {
    output += ' ';
    write_keyword("REPLACE");
    output += " (";
    for (std::size_t i = 0; i < s.replace->size(); ++i) {
      const Alias& a = (*s.replace)[i];
      if (i) output += ", ";
      QL_GEN_TRY(generate_subexpression(a.this_));
      output += ' ';
      write_keyword("AS");
      output += ' ';
      QL_GEN_TRY(generate_identifier(a.alias));
    }
    output += ')';
  }
  if (s.rename && !s.rename->empty()) {
    output += ' ';
    write_keyword("RENAME");
    output += " (";
    for (std::size_t i = 0; i < s.rename->size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_identifier((*s.rename)[i].first));
      output += ' ';
      write_keyword("AS");
      output += ' ';
      QL_GEN_TRY(generate_identifier((*s.rename)[i].second));
    }
    output += ')';
  }
  write_comments(s.trailing_comments);
  return {};
}

GenStatus Generator::generate_braced_wildcard(const Expression& inner) {
  output += '{';
  if (const LikeOp* l = inner.get_if<Kind::ILike>()) {
    QL_GEN_TRY(generate_subexpression(l->left));
    output += ' ';
    write_keyword("ILIKE");
    output += ' ';
    QL_GEN_TRY(generate_subexpression(l->right));
  } else {
    QL_GEN_TRY(generate_subexpression(inner));
  }
  output += '}';
  return {};
}

GenStatus Generator::generate_alias(const Alias& a) {
  if (const Column* c = a.this_.get_if<Kind::Column>()) {
    if (c->table) {
      QL_GEN_TRY(generate_identifier(*c->table));
      output += '.';
    }
    QL_GEN_TRY(generate_identifier(c->name));
  } else {
    QL_GEN_TRY(generate_subexpression(a.this_));
  }
  const bool both = !a.pre_alias_comments.empty() && !a.trailing_comments.empty();
  if (both) write_comments(a.pre_alias_comments);
  output += ' ';
  bool as = true;
  if (dialect_is(DialectType::Oracle)) {
    switch (a.this_.kind()) {
      case Kind::Select:
      case Kind::Subquery:
      case Kind::MatchRecognize:
      case Kind::Unnest:
      case Kind::Paren:
      case Kind::TableFromRows:
      case Kind::JSONTable:
      case Kind::XMLTable: as = false; break;
      default: break;
    }
  }
  if (as) {
    write_keyword("AS");
    output += ' ';
  }
  const bool list = !a.column_aliases.empty() && !dialect_is(DialectType::BigQuery);
  if (!list || !a.alias.name.empty()) QL_GEN_TRY(write_plain_identifier(a.alias));
  if (list) {
    output += '(';
    for (std::size_t i = 0; i < a.column_aliases.size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(write_plain_identifier(a.column_aliases[i]));
    }
    output += ')';
  }
  if (!a.trailing_comments.empty()) {
    write_comments(a.trailing_comments);
  } else {
    write_comments(a.pre_alias_comments);
  }
  return {};
}

GenStatus Generator::generate_aliases(const Aliases& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  output += ' ';
  write_keyword("AS");
  output += " (";
  for (std::size_t i = 0; i < a.expressions.size(); ++i) {
    if (i) output += ", ";
    QL_GEN_TRY(generate_subexpression(a.expressions[i]));
  }
  output += ')';
  return {};
}

}  // namespace vernatic
