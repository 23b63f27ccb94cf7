// The SELECT writer and its row-limiting forms.
#include <fmt/format.h>

#include "sql/dialects/parser_features.hpp"
#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace {

// The target reads an OFFSET only after a LIMIT.
bool offset_needs_limit(const GeneratorDialectFacts& f) {
  return f.row_limit_form == RowLimitForm::LimitOffset && !f.offset_only_limit.empty();
}

bool is_number_literal(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  return l && l->is<Literal::Number>();
}

// A negative number, written -1 or as the negation of a number.
bool is_negative_number(const Expression& e) {
  if (const Literal* l = e.get_if<Kind::Literal>())
    if (const auto* n = l->get_if<Literal::Number>()) return !n->_0.empty() && n->_0[0] == '-';
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) return is_number_literal(neg->this_);
  return false;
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
      c.set_trailing_comments(id->trailing_comments());
      c.set_span(id->span());
      out.push_back(std::move(c));
    } else if (const Column* col = e.get_if<Kind::Column>()) {
      Identifier c;
      c.name = col->name.name;
      c.quoted = col->name.quoted;
      c.set_trailing_comments(col->name.trailing_comments());
      c.set_span(col->name.span());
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
    sep_kw(keyword);
    output += '\n';
    IndentScope indent(*this);
    write_indent();
    return generate_subexpression(condition);
  }
  sp_kw_sp(keyword);
  return generate_subexpression(condition);
}

GenStatus Generator::generate_ordered_list_clause(std::string_view keyword, const std::vector<Ordered>& items) {
  if (items.empty()) return {};
  if (config_->pretty) {
    sep_kw(keyword);
    output += '\n';
    IndentScope indent(*this);
    return list(items, ",\n", [this](const Ordered& o) {
      write_indent();
      return generate_ordered(o);
    });
  }
  sp_kw_sp(keyword);
  return list(items, ", ", [this](const Ordered& o) { return generate_ordered(o); });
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
  if (s.exclude && !s.exclude->empty() && !facts_->select_exclude) return generate_select_exclude(s);

  QL_GEN_TRY(write_select_head(s));
  QL_GEN_TRY(write_projection(s));
  if (s.into) QL_GEN_TRY(write_select_into(*s.into));
  if (s.from) {
    write_separator();
    QL_GEN_TRY(generate_from(*s.from, s.joins));
  } else if (facts_->select_needs_from && s.joins.empty()) {
    write_separator();
    kw("FROM");
    sp();
    kw("DUAL");
  }
  const CommaRegroup regroup = s.from ? comma_regroup(*s.from, s.joins) : CommaRegroup::Kept;
  if (regroup != CommaRegroup::BracketLast) {
    // A comma between the joins is CROSS JOIN too when the list's commas are; a query nested in
    // a join decides for its own joins.
    const bool outer = implicit_as_cross_;
    implicit_as_cross_ = regroup == CommaRegroup::AsCrossJoins;
    GenStatus st = write_select_joins(s.joins);
    implicit_as_cross_ = outer;
    QL_GEN_TRY(std::move(st));
  }
  for (std::size_t i = 0; i < s.lateral_views.size(); ++i) QL_GEN_TRY(generate_lateral_view(s.lateral_views[i], i));
  if (s.prewhere) QL_GEN_TRY(generate_condition_clause("PREWHERE", *s.prewhere));
  if (s.where_clause) QL_GEN_TRY(generate_condition_clause("WHERE", s.where_clause->this_));
  if (s.connect) QL_GEN_TRY(generate_connect(*s.connect));
  if (s.group_by) QL_GEN_TRY(generate_group_by_clause(*s.group_by));
  if (s.having) QL_GEN_TRY(write_having(*s.having));
  const std::vector<NamedWindow> no_windows;
  const std::vector<NamedWindow>& windows = s.windows ? *s.windows : no_windows;
  if (s.qualify_after_window) {
    QL_GEN_TRY(generate_named_windows(windows));
    if (s.qualify) QL_GEN_TRY(generate_condition_clause("QUALIFY", s.qualify->this_));
  } else {
    if (s.qualify) QL_GEN_TRY(generate_condition_clause("QUALIFY", s.qualify->this_));
    QL_GEN_TRY(generate_named_windows(windows));
  }
  // A query's own sample goes where the target's reader takes it: before the ordering and row
  // limits where the dialect has one there, else after the row limits.
  const bool sample_early = s.sample && parser_features(config_->dialect).using_sample_before_order_by;
  if (sample_early) QL_GEN_TRY(write_query_sample(*s.sample));
  if (s.distribute_by) QL_GEN_TRY(generate_select_distribute_by(s.distribute_by->expressions));
  if (s.cluster_by) QL_GEN_TRY(generate_ordered_list_clause("CLUSTER BY", s.cluster_by->expressions));
  if (s.sort_by) QL_GEN_TRY(generate_ordered_list_clause("SORT BY", s.sort_by->expressions));
  QL_GEN_TRY(write_order_by_clause(s));
  QL_GEN_TRY(write_row_limits(s));
  QL_GEN_TRY(write_select_tail(s));
  if (s.fetch && !fetch_before_offset(s)) QL_GEN_TRY(write_fetch_clause(*s.fetch));
  if (s.sample && !sample_early) QL_GEN_TRY(write_query_sample(*s.sample));
  if (config_->lock_clauses)
    for (const auto& l : s.locks) {
      write_separator();
      QL_GEN_TRY(generate_lock(l));
    }
  if (!s.for_xml.empty()) QL_GEN_TRY(generate_query_options("FOR XML", s.for_xml));
  if (!s.for_json.empty()) QL_GEN_TRY(generate_query_options("FOR JSON", s.for_json));
  if (s.option && facts_->option_clause) {
    sp();
    output += *s.option;
  }
  return {};
}

GenStatus Generator::write_select_head(const Select& s) {
  write_comments_before(s.leading_comments);
  if (s.with) {
    QL_GEN_TRY(generate_with_clause(*s.with));
    write_separator();
  }
  write_comments_before(s.post_select_comments);
  kw("SELECT");
  if (s.hint) QL_GEN_TRY(generate_hints(s.hint->expressions));
  // A refused TOP fails before anything after SELECT is written.
  if (s.top && facts_->top_clause == TopClause::AsLimit) {
    if (s.top->percent) return refuse("TOP ... PERCENT");
    if (s.top->with_ties) return refuse("TOP ... WITH TIES");
  }
  // Ties the target's LIMIT does not hold, and that no step made its TOP or FETCH, would be lost.
  if (const Limit* limit = row_limit(s); limit && limit->with_ties && !facts_->limit_with_ties)
    return refuse("LIMIT ... WITH TIES");
  // Only a target that keeps TOP writes it beside a LIMIT: elsewhere one of the two would be lost.
  if (s.top && facts_->top_clause != TopClause::Kept && row_limit(s)) return refuse("TOP with LIMIT");
  // Nor beside a FETCH: the TOP written as a LIMIT, the two read as LIMIT with FETCH, which no reader takes.
  if (s.top && facts_->top_clause != TopClause::Kept && s.fetch) return refuse("TOP with FETCH");
  if (s.distinct) sp_kw("DISTINCT");
  QL_GEN_TRY(write_top_clause(s));
  if (s.distinct_on) {
    sp_kw_sp("ON");
    QL_GEN_TRY(parens([&] { return expressions(*s.distinct_on); }));
  }
  for (const auto& m : s.operation_modifiers) sp_kw(m);
  if (s.kind) {
    sp_kw("AS");
    sp_kw(*s.kind);
  }
  return {};
}

const Limit* Generator::row_limit(const Select& s) const {
  // A source whose negative LIMIT means no limit: a target that reads it otherwise gets none.
  if (s.limit && !facts_->negative_limit_unlimited && config_->source_dialect &&
      generator_dialect_facts(config_->source_dialect).negative_limit_unlimited && is_negative_number(s.limit->this_))
    return nullptr;
  return s.limit ? &*s.limit : nullptr;
}

GenStatus Generator::write_top_clause(const Select& s) {
  const Limit* limit = row_limit(s);
  switch (facts_->top_clause) {
    case TopClause::Kept:
      if (s.top) break;
      // A LIMIT without OFFSET becomes the TOP of a target whose LIMIT is spelled TOP.
      if (facts_->row_limit_form == RowLimitForm::OffsetFetch && limit && !s.offset) {
        sp_kw_sp("TOP");
        if (is_number_literal(limit->this_)) return generate_subexpression(limit->this_);
        return parens([&] { return generate_subexpression(limit->this_); });
      }
      return {};
    case TopClause::ModifiedOnly:
      if (s.top && !s.limit && (s.top->percent || s.top->with_ties)) break;
      return {};
    case TopClause::AsLimit: return {};
  }
  const Top& t = *s.top;
  sp_kw("TOP");
  if (t.parenthesized && !t.this_.is(Kind::Subquery) && !t.this_.is(Kind::Paren)) {
    sp();
    QL_GEN_TRY(parens([&] { return generate_subexpression(t.this_); }));
  } else {
    sp();
    QL_GEN_TRY(generate_subexpression(t.this_));
  }
  if (t.percent) sp_kw("PERCENT");
  if (t.with_ties) sp_kw("WITH TIES");
  return {};
}

GenStatus Generator::write_projection(const Select& s) {
  if (!s.expressions.empty()) {
    if (config_->pretty) {
      output += '\n';
      IndentScope indent(*this);
      QL_GEN_TRY(list(s.expressions, ",\n", [this](const Expression& e) {
        write_indent();
        return generate_subexpression(e);
      }));
    } else {
      sp();
      QL_GEN_TRY(expressions(s.expressions));
    }
  }
  if (facts_->select_exclude && s.exclude && !s.exclude->empty()) {
    sp_kw_sp("EXCLUDE");
    QL_GEN_TRY(parens([&] { return expressions(*s.exclude); }));
  }
  return {};
}

GenStatus Generator::write_select_into(const SelectInto& into) {
  sep_kw(into.bulk_collect ? "BULK COLLECT INTO" : "INTO");
  if (into.temporary) sp_kw("TEMPORARY");
  if (into.unlogged) sp_kw("UNLOGGED");
  sp();
  if (!into.expressions.empty()) return expressions(into.expressions);
  return generate_subexpression(into.this_);
}

GenStatus Generator::write_select_joins(const std::vector<Join>& joins) {
  if (joins.empty()) return {};
  if (config_->pretty) return generate_pretty_joins(joins);
  for (const auto& j : joins) QL_GEN_TRY(generate_join(j));
  for (std::size_t i = joins.size(); i-- > 0;)
    if (joins[i].deferred_condition) QL_GEN_TRY(generate_join_constraint(joins[i]));
  return {};
}

GenStatus Generator::write_having(const Having& h) {
  for (const auto& c : h.comments) {
    if (!generator::comment_has_text(c)) continue;
    if (config_->pretty) {
      write_separator();
    } else {
      sp();
    }
    write_comment(c);
  }
  return generate_condition_clause("HAVING", h.this_);
}

GenStatus Generator::write_order_by_clause(const Select& s) {
  if (s.order_by) {
    for (const auto& c : s.order_by->comments) {
      if (!generator::comment_has_text(c)) continue;
      if (config_->pretty) {
        write_separator();
      } else {
        sp();
      }
      write_comment(c);
    }
    return generate_ordered_list_clause(s.order_by->siblings ? "ORDER SIBLINGS BY" : "ORDER BY",
                                        s.order_by->expressions);
  }
  // OFFSET and FETCH need an ORDER BY here.
  if (facts_->row_limit_form == RowLimitForm::OffsetFetch && (s.fetch || s.offset)) sep_kw("ORDER BY (SELECT NULL)");
  return {};
}

namespace generator {
bool fetch_count_needs_brackets(const Expression& e);  // beside the FETCH writer
}  // namespace generator

GenStatus Generator::write_offset_clause(const Select& s) {
  sep_kw("OFFSET");
  sp();
  QL_GEN_TRY(generate_limit_value(s.offset->this_));
  if (facts_->row_limit_form == RowLimitForm::OffsetFetch) {
    sp_kw("ROWS");
    if (const Limit* limit = row_limit(s)) {
      sp_kw_sp("FETCH NEXT");
      const bool brackets = generator::fetch_count_needs_brackets(limit->this_);
      if (brackets) output += '(';
      QL_GEN_TRY(generate_limit_value(limit->this_));
      if (brackets) output += ')';
      sp_kw("ROWS ONLY");
    }
  } else if (s.offset->rows == true) {
    sp_kw("ROWS");
  }
  return {};
}

bool Generator::fetch_before_offset(const Select& s) const {
  // A FETCH that the target writes as LIMIT goes before the OFFSET; where an OFFSET needs a LIMIT
  // before it, the FETCH count is that LIMIT (with the LIMIT of all rows the FETCH was kept beside it,
  // and a LIMIT beside a FETCH reads nowhere).
  if (facts_->row_limit_form == RowLimitForm::OffsetLimit || !s.offset || !s.fetch || s.fetch->percent ||
      s.fetch->with_ties)
    return false;
  return offset_needs_limit(*facts_) || (s.fetch->count && facts_->fetch_as_limit != FetchAsLimit::Never);
}

GenStatus Generator::write_row_limits(const Select& s) {
  const RowLimitForm form = facts_->row_limit_form;
  const Limit* limit = row_limit(s);
  // A LIMIT that holds ties reads its OFFSET before WITH TIES.
  if (form == RowLimitForm::LimitOffset && limit && limit->with_ties && s.offset && facts_->limit_with_ties) {
    sep_kw("LIMIT");
    sp();
    QL_GEN_TRY(generate_limit_value(limit->this_));
    if (limit->percent) sp_kw("PERCENT");
    QL_GEN_TRY(write_offset_clause(s));
    sp_kw("WITH TIES");
    write_comments(limit->comments);
    return {};
  }
  if (form == RowLimitForm::OffsetLimit && s.offset) {
    QL_GEN_TRY(write_offset_clause(s));
    if (limit) QL_GEN_TRY(write_limit_clause(*limit));
    return {};
  }
  bool limited = false;
  if (!limit) {
    if (facts_->top_clause != TopClause::Kept && s.top && !s.top->percent && !s.top->with_ties) {
      sep_kw("LIMIT");
      sp();
      QL_GEN_TRY(generate_limit_value(s.top->this_));
      limited = true;
    }
  } else if (form != RowLimitForm::OffsetFetch) {
    QL_GEN_TRY(write_limit_clause(*limit));
    limited = true;
  }
  if (fetch_before_offset(s)) {
    write_separator();
    if (s.fetch->count && facts_->fetch_as_limit != FetchAsLimit::Never) {
      QL_GEN_TRY(generate_fetch(*s.fetch, FetchPlace::SelectClause));
    } else {
      // FETCH NEXT ROW ONLY is one row.
      kw("LIMIT");
      sp();
      if (s.fetch->count) QL_GEN_TRY(generate_limit_value(*s.fetch->count));
      else output += '1';
    }
    limited = true;
  }
  if (s.offset) {
    // Targets that read an OFFSET only after a LIMIT get the LIMIT of all rows.
    if (!limited && offset_needs_limit(*facts_)) {
      sep_kw("LIMIT");
      sp();
      output += facts_->offset_only_limit;
    }
    QL_GEN_TRY(write_offset_clause(s));
  } else if (form == RowLimitForm::OffsetFetch && s.fetch) {
    // FETCH follows an OFFSET here.
    sep_kw("OFFSET 0 ROWS");
  }
  return {};
}

GenStatus Generator::write_select_tail(const Select& s) {
  if (!facts_->limit_by_settings_format) return {};
  if (s.limit_by && !s.limit_by->empty()) {
    sp_kw_sp("BY");
    QL_GEN_TRY(expressions(*s.limit_by));
  }
  if (s.settings) {
    sep_kw("SETTINGS");
    sp();
    QL_GEN_TRY(expressions(*s.settings));
  }
  if (s.format) {
    sep_kw("FORMAT");
    sp();
    QL_GEN_TRY(generate_subexpression(*s.format));
  }
  return {};
}

GenStatus Generator::write_fetch_clause(const Fetch& f) {
  if ((f.percent || f.with_ties) && !facts_->fetch_modifiers)
    return refuse(f.with_ties ? "FETCH FIRST ... WITH TIES" : "FETCH FIRST ... PERCENT");
  write_separator();
  return generate_fetch(f, FetchPlace::SelectClause);
}

GenStatus Generator::write_limit_clause(const Limit& l) {
  write_separator();
  return generate_limit(l);
}

GenStatus Generator::generate_query_options(std::string_view keyword, const std::vector<Expression>& options) {
  sep_kw(keyword);
  auto brk = [&] {
    if (config_->pretty) {
      output += '\n';
      write_indent();
      output += "  ";
    } else {
      sp();
    }
  };
  return list(options, ",", [&](const Expression& option) -> GenStatus {
    brk();
    const QueryOption* o = option.get_if<Kind::QueryOption>();
    if (!o) return generate_subexpression(option);
    if (o->this_.is(Kind::Var)) {
      output += o->this_.get<Kind::Var>().this_;
    } else {
      QL_GEN_TRY(generate_subexpression(o->this_));
    }
    if (o->expression) QL_GEN_TRY(parens([&] { return generate_subexpression(*o->expression); }));
    return {};
  });
}

GenStatus Generator::generate_group_by_clause(const GroupBy& g) {
  if (config_->pretty) {
    for (const auto& c : g.comments) {
      if (!generator::comment_has_text(c)) continue;
      write_separator();
      write_comment(c);
    }
    write_separator();
  } else {
    sp();
    for (const auto& c : g.comments) {
      if (!generator::comment_has_text(c)) continue;
      write_comment(c);
      sp();
    }
  }
  // Modifiers without keys (WITH ROLLUP, WITH CUBE, WITH TOTALS) stand without GROUP BY: after
  // GROUP BY the reader takes WITH for a key.
  bool with_cube = false, with_rollup = false, only_modifiers = !g.all;
  for (const auto& e : g.expressions) {
    if (const Cube* c = e.get_if<Kind::Cube>(); c && c->expressions.empty()) with_cube = true;
    else if (const Rollup* r = e.get_if<Kind::Rollup>(); r && r->expressions.empty()) with_rollup = true;
    else only_modifiers = false;
  }
  if (only_modifiers && (g.totals || with_cube || with_rollup)) {
    if (with_cube || with_rollup) kw(with_cube ? "WITH CUBE" : "WITH ROLLUP");
    if (g.totals && (with_cube || with_rollup)) sp();
    if (g.totals) kw("WITH TOTALS");
    return {};
  }
  kw("GROUP BY");
  if (g.all) sp_kw(*g.all ? "ALL" : "DISTINCT");
  if (g.expressions.empty()) {
    if (g.totals) sp_kw("WITH TOTALS");
    return {};
  }
  // Plain items first, then the GROUPING SETS, CUBE and ROLLUP calls; an empty CUBE or ROLLUP
  // only marks the WITH CUBE / WITH ROLLUP suffix.
  std::vector<const Expression*> items;
  items.reserve(g.expressions.size());
  with_cube = with_rollup = false;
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
  // Refused outright, as where no grouping extension is read: a query without its levels gives other rows.
  // WITH CUBE is a cube of the whole list.
  if (!facts_->cube_and_grouping_sets) {
    if (with_cube && !items.empty()) return refuse("CUBE and GROUPING SETS");
    for (const Expression* e : items)
      if (e->is(Kind::Cube) || e->is(Kind::GroupingSets) || function_rank(*e) == 1 || function_rank(*e) == 2)
        return refuse("CUBE and GROUPING SETS");
  }
  // A ROLLUP over the whole list has two spellings; a target that reads only one gets that one.
  const RollupForm rollup_form = facts_->rollup_form;
  if (rollup_form == RollupForm::WithModifier && !with_cube && !with_rollup && items.size() == 1) {
    const std::vector<Expression>* rolled = nullptr;
    if (const Rollup* r = items[0]->get_if<Kind::Rollup>()) {
      rolled = &r->expressions;
    } else if (const Function* f = items[0]->get_if<Kind::Function>(); f && f->name == "ROLLUP") {
      rolled = &f->args;
    }
    if (rolled && !rolled->empty()) {
      // The modifier's list is plain keys: a key of several columns, rolled up as one, has no spelling.
      for (const auto& e : *rolled)
        if (e.is(Kind::Tuple)) return refuse("ROLLUP of a key of several columns");
      items.clear();
      for (const auto& e : *rolled) items.push_back(&e);
      with_rollup = true;
    }
  }
  // Where ROLLUP is only the modifier of the whole list, a ROLLUP beside other keys has no spelling: the
  // modifier would roll those keys up too, giving levels the query lacks.
  if (rollup_form == RollupForm::WithModifier)
    for (const Expression* e : items)
      if (e->is(Kind::Rollup) || function_rank(*e) == 3) return refuse("ROLLUP beside other group keys");
  // A target that reads neither modifier takes the call over the same keys, CUBE(list) or ROLLUP(list).
  bool modifier_call = false;
  if (rollup_form == RollupForm::Call && (with_rollup || with_cube) && !items.empty()) {
    modifier_call = true;
    for (const Expression* e : items)
      if (function_rank(*e) != 0 || e->is(Kind::Rollup) || e->is(Kind::Cube) || e->is(Kind::GroupingSets))
        modifier_call = false;
  }
  if (modifier_call) {
    sp_kw_sp(with_cube ? "CUBE" : "ROLLUP");
    auto item = [this](const Expression* e) { return generate_subexpression(*e); };
    QL_GEN_TRY(parens([&] { return list(items, ", ", item); }));
    if (g.totals) sp_kw("WITH TOTALS");
    return {};
  }
  return write_group_by_items(items, with_cube, with_rollup, g.totals);
}

}  // namespace vernatic
