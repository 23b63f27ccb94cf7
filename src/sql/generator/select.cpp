// The SELECT writer and its row-limiting forms.
#include <fmt/format.h>

#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

using generator::DialectSet;

namespace {

constexpr DialectSet kTopDialects = {DialectType::TSQL, DialectType::Teradata, DialectType::Fabric};
constexpr DialectSet kTsqlFamily = {DialectType::TSQL, DialectType::Fabric};
constexpr DialectSet kFetchAsLimit = {DialectType::MySQL,      DialectType::BigQuery,   DialectType::DuckDB,
                                      DialectType::SQLite,     DialectType::Hive,       DialectType::Spark,
                                      DialectType::Redshift,   DialectType::ClickHouse, DialectType::Databricks,
                                      DialectType::Athena,     DialectType::Doris,      DialectType::StarRocks};
constexpr DialectSet kNoFetchModifiers = {DialectType::MySQL,      DialectType::BigQuery, DialectType::Snowflake,
                                          DialectType::SQLite,     DialectType::Hive,     DialectType::Spark,
                                          DialectType::Redshift,   DialectType::Databricks, DialectType::Athena,
                                          DialectType::Doris,      DialectType::StarRocks, DialectType::SingleStore,
                                          DialectType::TiDB};

// A row-limiting form the target refuses outright, whatever the unsupported level.
GenStatus refuse(std::string_view feature, std::optional<DialectType> d) {
  return unexpected(Error::unsupported(feature, d ? dialect_name(*d) : std::string_view("generic")));
}

bool is_number_literal(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  return l && l->is<Literal::Number>();
}

// The EXCLUDE items as plain names: a column keeps its own name, anything else becomes "unknown".
std::vector<Identifier> exclude_items_to_identifiers(const std::vector<Expression>& items) {
  std::vector<Identifier> out;
  out.reserve(items.size());
  for (const auto& e : items) {
    if (const Identifier* id = e.get_if<Kind::Identifier>()) {
      Identifier c;
      c.name = id->name;
      c.quoted = id->quoted;
      c.trailing_comments = id->trailing_comments;
      c.span = id->span;
      out.push_back(std::move(c));
    } else if (const Column* col = e.get_if<Kind::Column>()) {
      Identifier c;
      c.name = col->name.name;
      c.quoted = col->name.quoted;
      c.trailing_comments = col->name.trailing_comments;
      c.span = col->name.span;
      out.push_back(std::move(c));
    } else {
      Identifier c;
      c.name = "unknown";
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

namespace generator {

std::optional<std::int64_t> eval_integer_constant(const Expression& e) {
  switch (e.kind()) {
    case Kind::Literal: {
      const auto* n = e.get<Kind::Literal>().get_if<Literal::Number>();
      if (!n) return std::nullopt;
      std::string_view s = n->_0;
      bool neg = false;
      if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
      }
      if (s.empty()) return std::nullopt;
      // Accumulate negatively so that the smallest value is reachable.
      std::int64_t v = 0;
      for (char c : s) {
        if (!is_digit(static_cast<unsigned char>(c))) return std::nullopt;
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v)) return std::nullopt;
      }
      if (!neg) {
        if (v == INT64_MIN) return std::nullopt;
        v = -v;
      }
      return v;
    }
    case Kind::Add:
    case Kind::Sub:
    case Kind::Mul:
    case Kind::Div: {
      const BinaryOp& op = *e.get_as<BinaryOp>();
      auto l = maybe_grow([&] { return eval_integer_constant(op.left); });
      if (!l) return std::nullopt;
      auto r = maybe_grow([&] { return eval_integer_constant(op.right); });
      if (!r) return std::nullopt;
      std::int64_t v = 0;
      // A result outside the 64-bit range is left unfolded rather than wrapped.
      switch (e.kind()) {
        case Kind::Add:
          if (__builtin_add_overflow(*l, *r, &v)) return std::nullopt;
          return v;
        case Kind::Sub:
          if (__builtin_sub_overflow(*l, *r, &v)) return std::nullopt;
          return v;
        case Kind::Mul:
          if (__builtin_mul_overflow(*l, *r, &v)) return std::nullopt;
          return v;
        default:
          if (*r == 0 || (*l == INT64_MIN && *r == -1)) return std::nullopt;
          return *l / *r;
      }
    }
    case Kind::Paren:
      return maybe_grow([&] { return eval_integer_constant(e.get<Kind::Paren>().this_); });
    default:
      return std::nullopt;
  }
}

}  // namespace generator

GenStatus Generator::generate_limit_value(const Expression& e) {
  if (config_->limit_fold_constants)
    if (auto v = generator::eval_integer_constant(e)) {
      output += std::to_string(*v);
      return {};
    }
  return generate_subexpression(e);
}

GenStatus Generator::generate_condition_clause(std::string_view keyword, const Expression& condition) {
  if (config_->pretty) {
    write_separator();
    write_keyword(keyword);
    output += '\n';
    ++indent_level;
    write_indent();
    QL_GEN_TRY(generate_subexpression(condition));
    --indent_level;
    return {};
  }
  output += ' ';
  write_keyword(keyword);
  output += ' ';
  return generate_subexpression(condition);
}

GenStatus Generator::generate_ordered_list_clause(std::string_view keyword, const std::vector<Ordered>& items) {
  if (items.empty()) return {};
  if (config_->pretty) {
    write_separator();
    write_keyword(keyword);
    output += '\n';
    ++indent_level;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) output += ",\n";
      write_indent();
      QL_GEN_TRY(generate_ordered(items[i]));
    }
    --indent_level;
    return {};
  }
  output += ' ';
  write_keyword(keyword);
  output += ' ';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) output += ", ";
    QL_GEN_TRY(generate_ordered(items[i]));
  }
  return {};
}

GenStatus Generator::generate_select_exclude(const Select& s) {
  // SELECT * EXCEPT (...) over the query without its EXCLUDE list, in parentheses.
  Select inner;
  CloneWork work;
  clone_val(s, inner, work);
  drain_clone(work);
  inner.exclude.reset();
  Subquery sub;
  sub.this_ = Expression::make<Kind::Select>(std::move(inner));
  Star star;
  star.except = exclude_items_to_identifiers(*s.exclude);
  Select outer;
  outer.expressions.push_back(Expression::make<Kind::Star>(std::move(star)));
  outer.from.emplace();
  outer.from->expressions.push_back(Expression::make<Kind::Subquery>(std::move(sub)));
  return generate_select(outer);
}

GenStatus Generator::generate_select(const Select& s) {
  const auto d = config_->dialect;
  if (s.exclude && !s.exclude->empty() && d != DialectType::Redshift) return generate_select_exclude(s);

  // Clauses whose writers are not part of the generator yet.
  if (s.with) return generator::not_built("a WITH clause");
  if (s.hint) return generator::not_built("optimizer hints");
  if (!s.lateral_views.empty()) return generator::not_built("LATERAL VIEW");
  if (s.connect) return generator::not_built("CONNECT BY");
  if (s.windows && !s.windows->empty()) return generator::not_built("a WINDOW clause");
  if (s.distribute_by) return generator::not_built("DISTRIBUTE BY");
  if (s.sample) return generator::not_built("a query sample clause");
  if (config_->lock_clauses && !s.locks.empty()) return generator::not_built("a locking clause");

  for (const auto& c : s.leading_comments) {
    write_comment(c);
    output += ' ';
  }
  for (const auto& c : s.post_select_comments) {
    write_comment(c);
    output += ' ';
  }
  write_keyword("SELECT");

  // Which TOP clause, if any, is written; refused modifiers fail before anything else.
  enum class TopFrom { None, Top, Limit } top_from = TopFrom::None;
  const bool top_dialect = kTopDialects.contains(d);
  const bool tsql = kTsqlFamily.contains(d);
  if (top_dialect) {
    if (s.top) {
      top_from = TopFrom::Top;
    } else if (tsql && s.limit && !s.offset) {
      top_from = TopFrom::Limit;
    }
  } else if (!d) {
    if (s.top && !s.limit && (s.top->percent || s.top->with_ties)) top_from = TopFrom::Top;
  } else if (s.top) {
    if (s.top->percent) return refuse("TOP ... PERCENT", d);
    if (s.top->with_ties) return refuse("TOP ... WITH TIES", d);
  }

  if (s.distinct) {
    output += ' ';
    write_keyword("DISTINCT");
  }
  if (top_from == TopFrom::Top) {
    const Top& t = *s.top;
    output += ' ';
    write_keyword("TOP");
    if (t.parenthesized && !t.this_.is(Kind::Subquery) && !t.this_.is(Kind::Paren)) {
      output += " (";
      QL_GEN_TRY(generate_subexpression(t.this_));
      output += ')';
    } else {
      output += ' ';
      QL_GEN_TRY(generate_subexpression(t.this_));
    }
    if (t.percent) {
      output += ' ';
      write_keyword("PERCENT");
    }
    if (t.with_ties) {
      output += ' ';
      write_keyword("WITH TIES");
    }
  } else if (top_from == TopFrom::Limit) {
    output += ' ';
    write_keyword("TOP");
    output += ' ';
    if (is_number_literal(s.limit->this_)) {
      QL_GEN_TRY(generate_subexpression(s.limit->this_));
    } else {
      output += '(';
      QL_GEN_TRY(generate_subexpression(s.limit->this_));
      output += ')';
    }
  }
  if (s.distinct_on) {
    output += ' ';
    write_keyword("ON");
    output += " (";
    for (std::size_t i = 0; i < s.distinct_on->size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_subexpression((*s.distinct_on)[i]));
    }
    output += ')';
  }
  for (const auto& m : s.operation_modifiers) {
    output += ' ';
    write_keyword(m);
  }
  if (s.kind) {
    output += ' ';
    write_keyword("AS");
    output += ' ';
    write_keyword(*s.kind);
  }

  // Projection.
  if (!s.expressions.empty()) {
    if (config_->pretty) {
      output += '\n';
      ++indent_level;
      for (std::size_t i = 0; i < s.expressions.size(); ++i) {
        if (i) output += ",\n";
        write_indent();
        QL_GEN_TRY(generate_subexpression(s.expressions[i]));
      }
      --indent_level;
    } else {
      output += ' ';
      for (std::size_t i = 0; i < s.expressions.size(); ++i) {
        if (i) output += ", ";
        QL_GEN_TRY(generate_subexpression(s.expressions[i]));
      }
    }
  }
  if (d == DialectType::Redshift && s.exclude && !s.exclude->empty()) {
    output += ' ';
    write_keyword("EXCLUDE");
    output += " (";
    for (std::size_t i = 0; i < s.exclude->size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_subexpression((*s.exclude)[i]));
    }
    output += ')';
  }

  if (s.into) {
    const SelectInto& into = *s.into;
    write_separator();
    write_keyword(into.bulk_collect ? "BULK COLLECT INTO" : "INTO");
    if (into.temporary) {
      output += ' ';
      write_keyword("TEMPORARY");
    }
    if (into.unlogged) {
      output += ' ';
      write_keyword("UNLOGGED");
    }
    output += ' ';
    if (!into.expressions.empty()) {
      for (std::size_t i = 0; i < into.expressions.size(); ++i) {
        if (i) output += ", ";
        QL_GEN_TRY(generate_subexpression(into.expressions[i]));
      }
    } else {
      QL_GEN_TRY(generate_subexpression(into.this_));
    }
  }

  if (s.from) {
    write_separator();
    QL_GEN_TRY(generate_from(*s.from));
  }

  if (!s.joins.empty()) {
    if (config_->pretty) {
      QL_GEN_TRY(generate_pretty_joins(s.joins));
    } else {
      for (const auto& j : s.joins) QL_GEN_TRY(generate_join(j));
      for (std::size_t i = s.joins.size(); i-- > 0;)
        if (s.joins[i].deferred_condition) QL_GEN_TRY(generate_join_constraint(s.joins[i]));
    }
  }

  if (s.prewhere) QL_GEN_TRY(generate_condition_clause("PREWHERE", *s.prewhere));
  if (s.where_clause) QL_GEN_TRY(generate_condition_clause("WHERE", s.where_clause->this_));

  if (s.group_by) QL_GEN_TRY(generate_group_by_clause(*s.group_by));

  if (s.having) {
    for (const auto& c : s.having->comments) {
      if (config_->pretty) {
        write_separator();
      } else {
        output += ' ';
      }
      write_comment(c);
    }
    QL_GEN_TRY(generate_condition_clause("HAVING", s.having->this_));
  }
  if (s.qualify) QL_GEN_TRY(generate_condition_clause("QUALIFY", s.qualify->this_));

  if (s.cluster_by) QL_GEN_TRY(generate_ordered_list_clause("CLUSTER BY", s.cluster_by->expressions));
  if (s.sort_by) QL_GEN_TRY(generate_ordered_list_clause("SORT BY", s.sort_by->expressions));

  if (s.order_by) {
    for (const auto& c : s.order_by->comments) {
      if (config_->pretty) {
        write_separator();
      } else {
        output += ' ';
      }
      write_comment(c);
    }
    QL_GEN_TRY(generate_ordered_list_clause(s.order_by->siblings ? "ORDER SIBLINGS BY" : "ORDER BY",
                                        s.order_by->expressions));
  } else if (tsql && s.fetch) {
    // T-SQL's FETCH needs an ORDER BY and an OFFSET; a query that has its own OFFSET keeps it.
    write_separator();
    write_keyword(s.offset ? "ORDER BY (SELECT NULL)" : "ORDER BY (SELECT NULL) OFFSET 0 ROWS");
  }

  // LIMIT and OFFSET.
  bool fetch_written = false;
  if ((d == DialectType::Trino || d == DialectType::Presto) && s.offset) {
    write_separator();
    write_keyword("OFFSET");
    output += ' ';
    QL_GEN_TRY(generate_limit_value(s.offset->this_));
    if (s.offset->rows == true) {
      output += ' ';
      write_keyword("ROWS");
    }
    if (s.limit) QL_GEN_TRY(write_limit_clause(*s.limit));
  } else {
    if (!s.limit) {
      if (!top_dialect && s.top && !s.top->percent && !s.top->with_ties) {
        write_separator();
        write_keyword("LIMIT");
        output += ' ';
        QL_GEN_TRY(generate_subexpression(s.top->this_));
      }
    } else if (!tsql) {
      QL_GEN_TRY(write_limit_clause(*s.limit));
    }
    if (kFetchAsLimit.contains(d) && s.offset && s.fetch && s.fetch->count && !s.fetch->percent &&
        !s.fetch->with_ties) {
      write_separator();
      write_keyword("LIMIT");
      output += ' ';
      QL_GEN_TRY(generate_subexpression(*s.fetch->count));
      fetch_written = true;
    }
    if (s.offset) {
      write_separator();
      write_keyword("OFFSET");
      output += ' ';
      QL_GEN_TRY(generate_limit_value(s.offset->this_));
      if (tsql) {
        output += ' ';
        write_keyword("ROWS");
        if (s.limit) {
          output += ' ';
          write_keyword("FETCH NEXT");
          output += ' ';
          QL_GEN_TRY(generate_limit_value(s.limit->this_));
          output += ' ';
          write_keyword("ROWS ONLY");
        }
      } else if (s.offset->rows == true) {
        output += ' ';
        write_keyword("ROWS");
      }
    }
  }

  if (d == DialectType::ClickHouse) {
    if (s.limit_by && !s.limit_by->empty()) {
      output += ' ';
      write_keyword("BY");
      output += ' ';
      for (std::size_t i = 0; i < s.limit_by->size(); ++i) {
        if (i) output += ", ";
        QL_GEN_TRY(generate_subexpression((*s.limit_by)[i]));
      }
    }
    if (s.settings) {
      write_separator();
      write_keyword("SETTINGS");
      output += ' ';
      for (std::size_t i = 0; i < s.settings->size(); ++i) {
        if (i) output += ", ";
        QL_GEN_TRY(generate_subexpression((*s.settings)[i]));
      }
    }
    if (s.format) {
      write_separator();
      write_keyword("FORMAT");
      output += ' ';
      QL_GEN_TRY(generate_subexpression(*s.format));
    }
  }

  if (s.fetch && !fetch_written) {
    const Fetch& f = *s.fetch;
    if ((f.percent || f.with_ties) && kNoFetchModifiers.contains(d))
      return refuse(f.with_ties ? "FETCH FIRST ... WITH TIES" : "FETCH FIRST ... PERCENT", d);
    write_separator();
    if (f.count && !f.percent && !f.with_ties && kFetchAsLimit.contains(d)) {
      write_keyword("LIMIT");
      output += ' ';
      QL_GEN_TRY(generate_subexpression(*f.count));
    } else {
      write_keyword("FETCH");
      output += ' ';
      write_keyword(f.direction);
      if (f.count) {
        output += ' ';
        QL_GEN_TRY(generate_subexpression(*f.count));
      }
      if (f.percent) {
        output += ' ';
        write_keyword("PERCENT");
      }
      if (f.rows) {
        output += ' ';
        write_keyword("ROWS");
      }
      output += ' ';
      write_keyword(f.with_ties ? "WITH TIES" : "ONLY");
    }
  }

  if (!s.for_xml.empty()) QL_GEN_TRY(generate_query_options("FOR XML", s.for_xml));
  if (!s.for_json.empty()) QL_GEN_TRY(generate_query_options("FOR JSON", s.for_json));
  if (s.option && tsql) {
    output += ' ';
    output += *s.option;
  }
  return {};
}

GenStatus Generator::write_limit_clause(const Limit& l) {
  write_separator();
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

GenStatus Generator::generate_query_options(std::string_view keyword, const std::vector<Expression>& options) {
  write_separator();
  write_keyword(keyword);
  auto brk = [&] {
    if (config_->pretty) {
      output += '\n';
      write_indent();
      output += "  ";
    } else {
      output += ' ';
    }
  };
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i) output += ',';
    brk();
    if (options[i].is(Kind::QueryOption)) {
      const QueryOption& o = options[i].get<Kind::QueryOption>();
      if (o.this_.is(Kind::Var)) {
        output += o.this_.get<Kind::Var>().this_;
      } else {
        QL_GEN_TRY(generate_subexpression(o.this_));
      }
      if (o.expression) {
        output += '(';
        QL_GEN_TRY(generate_subexpression(*o.expression));
        output += ')';
      }
      continue;
    }
    QL_GEN_TRY(generate_subexpression(options[i]));
  }
  return {};
}

GenStatus Generator::generate_group_by_clause(const GroupBy& g) {
  if (config_->pretty) {
    for (const auto& c : g.comments) {
      write_separator();
      write_comment(c);
    }
    write_separator();
  } else {
    output += ' ';
    for (const auto& c : g.comments) {
      write_comment(c);
      output += ' ';
    }
  }
  write_keyword("GROUP BY");
  if (g.all) {
    output += ' ';
    write_keyword(*g.all ? "ALL" : "DISTINCT");
  }
  if (g.expressions.empty()) {
    if (g.totals) {
      output += ' ';
      write_keyword("WITH TOTALS");
    }
    return {};
  }
  // Plain items first, then the GROUPING SETS, CUBE and ROLLUP calls; an empty CUBE or ROLLUP
  // only marks the WITH CUBE / WITH ROLLUP suffix.
  std::vector<const Expression*> items;
  items.reserve(g.expressions.size());
  bool with_cube = false, with_rollup = false;
  auto function_rank = [](const Expression& e) -> int {
    const Function* f = e.get_if<Kind::Function>();
    if (!f) return 0;
    if (f->name == "GROUPING SETS") return 1;
    if (f->name == "CUBE") return 2;
    if (f->name == "ROLLUP") return 3;
    return 0;
  };
  for (int rank = 0; rank <= 3; ++rank)
    for (const auto& e : g.expressions) {
      if (rank == 0) {
        if (const Cube* c = e.get_if<Kind::Cube>(); c && c->expressions.empty()) {
          with_cube = true;
          continue;
        }
        if (const Rollup* r = e.get_if<Kind::Rollup>(); r && r->expressions.empty()) {
          with_rollup = true;
          continue;
        }
      }
      if (function_rank(e) == rank) items.push_back(&e);
    }
  if (items.empty()) {
    // Only WITH CUBE / WITH ROLLUP markers.
  } else if (config_->pretty) {
    output += '\n';
    ++indent_level;
    write_indent();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) {
        output += ",\n";
        write_indent();
      }
      QL_GEN_TRY(generate_subexpression(*items[i]));
    }
    --indent_level;
  } else {
    output += ' ';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) output += ", ";
      QL_GEN_TRY(generate_subexpression(*items[i]));
    }
  }
  if (with_cube) {
    output += ' ';
    write_keyword("WITH CUBE");
  } else if (with_rollup) {
    output += ' ';
    write_keyword("WITH ROLLUP");
  }
  if (g.totals) {
    output += ' ';
    write_keyword("WITH TOTALS");
  }
  return {};
}

}  // namespace vernatic
