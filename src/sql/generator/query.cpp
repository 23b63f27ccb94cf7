// FROM and joins, query clause nodes, sort items, subqueries, stars and aliases.
#include <fmt/format.h>

#include "sql/ast/kind_info.hpp"
#include "sql/generator/internal.hpp"
#include "sql/dialect_semantics.hpp"

namespace vernatic {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
  return s;
}

bool keeps_unmatched_right(JoinKind k) {
  return k == JoinKind::Right || k == JoinKind::Full || k == JoinKind::NaturalRight || k == JoinKind::NaturalFull;
}

}  // namespace

Generator::CommaRegroup Generator::comma_regroup(const From& f, const std::vector<Join>& joins) const {
  // Without an explicit join both groupings are one: nothing below regroups such a FROM.
  if (!config_->source_dialect || joins.empty()) return CommaRegroup::Kept;
  const CommaBinding from = dialect_semantics(config_->source_dialect).comma_binding;
  const CommaBinding to = dialect_semantics(config_->dialect).comma_binding;
  // From a reader that joins left to right, every comma before an explicit join becomes CROSS
  // JOIN, whatever the join: the rows are the same, and an ON naming an item before the comma only
  // reads so where commas bind looser than JOIN.
  if (from == CommaBinding::LeftToRight && to == CommaBinding::LooserThanJoin) {
    bool comma = f.expressions.size() >= 2;
    for (const Join& j : joins) {
      if (j.kind == JoinKind::Implicit) comma = true;
      else if (comma) return CommaRegroup::AsCrossJoins;
    }
    return CommaRegroup::Kept;
  }
  // Towards a reader that joins left to right, only a join that keeps its right side's unmatched
  // rows gives other rows under the other grouping; inner and left joins on the item before them
  // agree either way, and are kept as written so that an ON naming an earlier item still reads
  // where it did.
  if (f.expressions.size() < 2) return CommaRegroup::Kept;
  bool moves = false;
  for (const Join& j : joins) {
    if (j.kind == JoinKind::Implicit) return CommaRegroup::Kept;
    if (keeps_unmatched_right(j.kind)) moves = true;
  }
  if (!moves) return CommaRegroup::Kept;
  if (from == CommaBinding::LooserThanJoin && to == CommaBinding::LeftToRight) return CommaRegroup::BracketLast;
  return CommaRegroup::Kept;
}

namespace {

// An operator is no table: a call that stands for one (LIKE(a, b) in FROM, a LIKE b once
// rewritten) is written as the operator, which does not read back as a table source.
bool operator_as_table(const Expression& e) {
  const Expression* x = &e;
  if (const Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
  const KindGroup g = kind_range(x->kind()).group;
  return g == KindGroup::BinaryOperators || g == KindGroup::UnaryOperators || g == KindGroup::Predicates;
}

constexpr std::string_view kOperatorAsTable = "an operator as a table source is not supported";

}  // namespace

GenStatus Generator::generate_from(const From& f, const std::vector<Join>& joins) {
  kw("FROM");
  sp();
  const CommaRegroup regroup = comma_regroup(f, joins);
  // Commas become CROSS JOIN only where that cannot move a later join: with no explicit join after
  // the list both forms join left to right and each item sees the ones before it in every reader.
  // Before a join the commas stay, since readers differ on whether they bind looser than JOIN. The
  // rule looks at the tree alone, not at the source, so a formatted text gives back what it reads;
  // only a regrouping for a reader that binds commas otherwise than the source's looks further.
  const bool joined = !joins.empty() && regroup != CommaRegroup::BracketLast;
  bool cross = regroup == CommaRegroup::AsCrossJoins || (facts_->comma_join_as_cross_join && !joined);
  if (cross && regroup != CommaRegroup::AsCrossJoins)
    for (const auto& item : f.expressions)
      if (item.is(Kind::TableSample)) cross = false;
  const bool values_parens = facts_->from_values_parens;
  const Expression* last = f.expressions.empty() ? nullptr : &f.expressions.back();
  auto write_item = [&](const Expression& item) -> GenStatus {
    if (operator_as_table(item)) return unsupported(kOperatorAsTable);
    const auto table_call = table_call_scope(item);
    if (values_parens && item.is(Kind::Values)) {
      QL_GEN_TRY(parens([&] { return generate_subexpression(item); }));
    } else {
      QL_GEN_TRY(generate_subexpression(item));
    }
    const TableRef* t = item.get_if<Kind::Table>();
    if (!t)
      if (const Pivot* p = item.get_if<Kind::Pivot>()) t = p->this_.get_if<Kind::Table>();
    if (t) write_comments(t->leading_comments);
    return {};
  };
  bool first = true;
  for (const Expression& item : f.expressions) {
    if (!first) {
      // CROSS JOIN stands where and as the join writer puts a join (its own line in the pretty
      // form, the keyword case in force), so that the text formats to itself once read back as joins.
      if (cross) {
        write_separator();
        kw("CROSS JOIN");
        sp();
      } else {
        output += ", ";
      }
    }
    first = false;
    if (regroup != CommaRegroup::BracketLast || &item != last) {
      QL_GEN_TRY(write_item(item));
      continue;
    }
    QL_GEN_TRY(parens([&]() -> GenStatus {
      QL_GEN_TRY(write_item(item));
      return write_select_joins(joins);
    }));
  }
  return {};
}

namespace {

// Each word of a join hint, in order.
template <typename F>
void for_each_hint_word(std::string_view h, F&& f) {
  std::size_t i = 0;
  while (i < h.size()) {
    while (i < h.size() && is_white(h[i])) ++i;
    std::size_t e = i;
    while (e < h.size() && !is_white(h[e])) ++e;
    if (e > i) f(h.substr(i, e - i));
    i = e;
  }
}

// A join hint's strictness (ANY, SEMI, ANTI, ASOF: which of the matching rows it keeps) and
// distribution (GLOBAL) words.
std::string_view join_strictness(std::string_view h, bool* global) {
  std::string_view strict;
  for_each_hint_word(h, [&](std::string_view w) {
    if (generator::name_is(w, "any")) strict = "ANY";
    else if (generator::name_is(w, "semi")) strict = "SEMI";
    else if (generator::name_is(w, "anti")) strict = "ANTI";
    else if (generator::name_is(w, "asof")) strict = "ASOF";
    else if (generator::name_is(w, "global") && global) *global = true;
  });
  return strict;
}

// The hint without the words that keep the plain join's rows (ALL: every match; GLOBAL: where the
// right side is computed), for a target with no strictness or distribution words, which reads
// them as an alias or refuses them; none where nothing else is left.
std::optional<std::string> hint_without_plain_words(std::string_view h) {
  std::string out;
  for_each_hint_word(h, [&](std::string_view w) {
    if (generator::name_is(w, "all") || generator::name_is(w, "global")) return;
    if (!out.empty()) out += ' ';
    out += w;
  });
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

void Generator::write_join_keyword(const Join& j) {
  const std::optional<std::string> hint =
      j.join_hint && !facts_->join_strictness_words ? hint_without_plain_words(*j.join_hint) : j.join_hint;
  const bool has_hint = config_->join_hints && hint.has_value();
  std::string words;
  if (facts_->join_strictness_words && j.join_hint) {
    // Strictness and distribution are words around JOIN.
    bool global = false;
    const std::string_view strict = join_strictness(*j.join_hint, &global);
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
        if (!words.empty()) words += ' ';
        words += w;
      };
      if (global) add("GLOBAL");
      add(side);
      add(strict);
      add("JOIN");
      write_keyword(words);
      return;
    }
  }
  auto sided = [&](std::string_view base) {
    words = base;
    if (has_hint) {
      words += ' ';
      words += *hint;
    }
    if (j.directed) words += " DIRECTED";
    words += " JOIN";
  };
  auto plain = [&](std::string_view base) {
    words = base;
    if (j.directed) words += " DIRECTED";
    words += " JOIN";
  };
  const bool apply = facts_->apply_join_keywords;
  switch (j.kind) {
    case JoinKind::Inner:
      if (j.use_inner_keyword) {
        sided("INNER");
      } else {
        if (has_hint) {
          words += trim(*hint);
          words += ' ';
        }
        if (j.directed) words += "DIRECTED ";
        words += "JOIN";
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
    case JoinKind::Semi: words = "SEMI JOIN"; break;
    case JoinKind::Anti: words = "ANTI JOIN"; break;
    case JoinKind::LeftSemi: words = "LEFT SEMI JOIN"; break;
    case JoinKind::LeftAnti: words = "LEFT ANTI JOIN"; break;
    case JoinKind::RightSemi: words = "RIGHT SEMI JOIN"; break;
    case JoinKind::RightAnti: words = "RIGHT ANTI JOIN"; break;
    case JoinKind::CrossApply: words = apply ? "CROSS APPLY" : "INNER JOIN LATERAL"; break;
    case JoinKind::OuterApply: words = apply ? "OUTER APPLY" : "LEFT JOIN LATERAL"; break;
    case JoinKind::AsOf: words = "ASOF JOIN"; break;
    case JoinKind::AsOfLeft: words = j.use_outer_keyword ? "ASOF LEFT OUTER JOIN" : "ASOF LEFT JOIN"; break;
    case JoinKind::AsOfRight: words = j.use_outer_keyword ? "ASOF RIGHT OUTER JOIN" : "ASOF RIGHT JOIN"; break;
    case JoinKind::Lateral: words = "LATERAL JOIN"; break;
    case JoinKind::LeftLateral: words = j.use_outer_keyword ? "LEFT OUTER LATERAL JOIN" : "LEFT LATERAL JOIN"; break;
    case JoinKind::Straight: words = "STRAIGHT_JOIN"; break;
    case JoinKind::Implicit: words = implicit_as_cross_ ? "CROSS JOIN" : ","; break;
    case JoinKind::Array: words = "ARRAY JOIN"; break;
    case JoinKind::LeftArray: words = "LEFT ARRAY JOIN"; break;
    case JoinKind::Paste: words = "PASTE JOIN"; break;
    case JoinKind::Positional: words = "POSITIONAL JOIN"; break;
  }
  write_keyword(words);
}

GenStatus Generator::generate_join(const Join& j) {
  const bool pretty = config_->pretty;
  const bool array_join = j.kind == JoinKind::Array || j.kind == JoinKind::LeftArray;
  if (writes_for_a_dialect()) {
    const DialectSemantics& s = dialect_semantics(config_->dialect);
    if (is_as_of(j.kind) && !s.asof_joins) return refuse("ASOF JOIN");
    if (j.kind == JoinKind::Positional && !s.positional_joins) return refuse("POSITIONAL JOIN");
    if (j.kind == JoinKind::Paste && !s.paste_joins) return refuse("PASTE JOIN");
    if (array_join && !s.array_joins) return refuse("ARRAY JOIN");
    // A strictness keeps other rows than the plain join the target would read without it.
    if (j.join_hint && !facts_->join_strictness_words) {
      const std::string_view strict = join_strictness(*j.join_hint, nullptr);
      if (!strict.empty()) return refuse(std::string(strict) + " JOIN");
    }
  }
  if (!array_join && operator_as_table(j.this_)) return unsupported(kOperatorAsTable);
  if (j.kind == JoinKind::Implicit && !implicit_as_cross_) {
    output += ',';
    write_separator();
    const auto table_call = table_call_scope(j.this_);
    return generate_subexpression(j.this_);
  }
  write_separator();
  if (!j.comments.empty()) {
    if (pretty) {
      while (!output.empty() && is_white(output.back())) output.pop_back();
      for (const auto& c : j.comments) {
        if (!generator::comment_has_text(c)) continue;
        output += '\n';
        write_indent();
        write_comment(c);
      }
      output += '\n';
      write_indent();
    } else {
      for (const auto& c : j.comments) {
        if (!generator::comment_has_text(c)) continue;
        write_comment(c);
        sp();
      }
    }
  }
  write_join_keyword(j);
  sp();
  const Tuple* tuple = (j.kind == JoinKind::Array || j.kind == JoinKind::LeftArray) ? j.this_.get_if<Kind::Tuple>()
                                                                                     : nullptr;
  if (tuple) {
    QL_GEN_TRY(expressions(tuple->expressions));
  } else {
    const auto table_call = table_call_scope(j.this_);
    QL_GEN_TRY(generate_subexpression(j.this_));
  }
  if (!j.deferred_condition) QL_GEN_TRY(generate_join_constraint(j));
  for (const auto& p : j.pivots) {
    sp();
    QL_GEN_TRY(generate_subexpression(p));
  }
  return {};
}

GenStatus Generator::write_using(const std::vector<Identifier>& names) {
  kw("USING");
  sp();
  return parens([&] { return list(names, ", ", [this](const Identifier& n) { return generate_identifier(n); }); });
}

GenStatus Generator::generate_join_condition(const Expression& condition) {
  if (const BinaryOp* op = condition.get_if<Kind::And>()) {
    std::vector<const Expression*> operands;
    if (generator::flatten_and_or_chain(*op, Kind::And, operands)) {
      QL_GEN_TRY(generate_subexpression(*operands[0]));
      for (std::size_t i = 1; i < operands.size(); ++i) {
        output += '\n';
        write_indent();
        kw("AND");
        sp();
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
    sp_kw_sp("MATCH_CONDITION");
    QL_GEN_TRY(parens([&] { return generate_subexpression(*j.match_condition); }));
  }
  if (j.on) {
    if (pretty) {
      IndentScope indent(*this);
      output += '\n';
      write_indent();
      kw("ON");
      sp();
      QL_GEN_TRY(generate_join_condition(*j.on));
    } else {
      sp_kw_sp("ON");
      QL_GEN_TRY(generate_subexpression(*j.on));
    }
  }
  if (!j.using_.empty()) {
    if (pretty) {
      IndentScope indent(*this);
      output += '\n';
      write_indent();
      QL_GEN_TRY(write_using(j.using_));
    } else {
      sp();
      QL_GEN_TRY(write_using(j.using_));
    }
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
    {
      IndentScope indent(*this);
      while (k < joins.size() && !joins[k].deferred_condition && joins[k].nesting_group == j.nesting_group) {
        QL_GEN_TRY(generate_join(joins[k]));
        ++k;
      }
    }
    QL_GEN_TRY(generate_join_constraint(j));
    i = k;
  }
  return {};
}

GenStatus Generator::generate_joined_table(const JoinedTable& t) {
  QL_GEN_TRY(parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(t.left));
    for (const auto& j : t.joins) QL_GEN_TRY(generate_join(j));
    for (std::size_t i = 0; i < t.lateral_views.size(); ++i) QL_GEN_TRY(generate_lateral_view(t.lateral_views[i], i));
    return {};
  }));
  if (t.alias) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(*t.alias));
  }
  return {};
}

GenStatus Generator::generate_where(const Where& w) {
  kw("WHERE");
  sp();
  return generate_subexpression(w.this_);
}

GenStatus Generator::generate_limit(const Limit& l) {
  kw("LIMIT");
  sp();
  QL_GEN_TRY(generate_limit_value(l.this_));
  if (l.percent) sp_kw("PERCENT");
  if (l.with_ties) sp_kw("WITH TIES");
  write_comments(l.comments);
  return {};
}

namespace generator {

// The reader takes the count after FETCH FIRST or NEXT only when it opens with a number, a bare
// word, an @ or a bracket, and then as one operand: anything else goes in brackets (FETCH FIRST
// 1 + 1 ROWS, FETCH NEXT -1 ROWS, CAST(...) or a quoted name did not read back).
bool fetch_count_needs_brackets(const Expression& e) {
  if (e.is(Kind::Paren) || e.is(Kind::Placeholder) || e.is(Kind::Parameter)) return false;
  if (const Literal* l = e.get_if<Kind::Literal>()) {
    const auto* n = l->get_if<Literal::Number>();
    return !n || n->_0.empty() || n->_0.front() == '-';
  }
  if (const Column* c = e.get_if<Kind::Column>()) return c->name.quoted || (c->table() && c->table()->quoted);
  return true;
}

}  // namespace generator

GenStatus Generator::generate_fetch(const Fetch& f, FetchPlace place) {
  const FetchAsLimit as_limit = facts_->fetch_as_limit;
  const bool limit_form = as_limit == FetchAsLimit::Always ||
                          (as_limit == FetchAsLimit::InSelect && place == FetchPlace::SelectClause);
  if (f.count && !f.percent && !f.with_ties && limit_form) {
    kw("LIMIT");
    sp();
    return generate_limit_value(*f.count);
  }
  kw("FETCH");
  if (!f.direction.empty()) sp_kw(f.direction);
  if (f.count) {
    sp();
    const bool brackets = generator::fetch_count_needs_brackets(*f.count);
    if (brackets) output += '(';
    QL_GEN_TRY(generate_subexpression(*f.count));
    if (brackets) output += ')';
  }
  if (f.percent) sp_kw("PERCENT");
  // Inside a SELECT the ROWS word stays as the source had it; a FETCH node of its own always
  // writes ROWS before ONLY.
  const bool rows = f.rows || (place == FetchPlace::Node && !f.with_ties);
  if (rows) sp_kw("ROWS");
  sp_kw(f.with_ties ? "WITH TIES" : "ONLY");
  return {};
}

GenStatus Generator::write_sort_item(const Ordered& o, bool item_rule) {
  QL_GEN_TRY(generate_subexpression(o.this_));
  if (o.desc) {
    sp_kw("DESC");
  } else if (o.explicit_asc) {
    sp_kw("ASC");
  }
  if (!o.nulls_first) return {};
  const bool first = *o.nulls_first;
  bool write = true;
  if (!item_rule) {
    // The ORDER BY clause writer keeps the clause as the tree holds it, with one exception.
    write = first || !facts_->order_by_drops_nulls_last;
  } else if (facts_->nulls_clause_needs_support && !config_->nulls_ordering_supported) {
    // Without the clause the target's own placement holds: a clause that asks for another one
    // cannot be written.
    bool restated = false;
    switch (dialect_semantics(config_->dialect).null_ordering) {
      case NullOrdering::NullsSmall: restated = first != o.desc; break;
      case NullOrdering::NullsLast: restated = !first; break;
      case NullOrdering::NullsLarge: restated = first == o.desc; break;
    }
    if (!restated)
      return unexpected(Error::unsupported(fmt::format("{} after {}", first ? "NULLS FIRST" : "NULLS LAST",
                                                       o.desc ? "DESC" : "ASC"),
                                           config_->dialect ? dialect_name(*config_->dialect) : "generic"));
    write = false;
  } else {
    // A clause that restates the target's own placement is dropped; only the nulls-last and
    // nulls-large placements are relied on.
    switch (dialect_semantics(config_->dialect).null_ordering) {
      case NullOrdering::NullsSmall: break;
      case NullOrdering::NullsLast: write = first; break;
      case NullOrdering::NullsLarge: write = o.desc ? !first : first; break;
    }
  }
  if (write) sp_kw(first ? "NULLS FIRST" : "NULLS LAST");
  return {};
}

GenStatus Generator::generate_ordered(const Ordered& o) {
  QL_GEN_TRY(write_sort_item(o, true));
  if (o.with_fill) {
    sp();
    QL_GEN_TRY(generate_with_fill(*o.with_fill));
  }
  return {};
}

GenStatus Generator::generate_order_by(const OrderBy& ob) {
  kw("ORDER BY");
  if (facts_->order_by_tuple_forms && ob.expressions.size() == 1) {
    const Ordered& o = ob.expressions[0];
    const Paren* p = o.this_.get_if<Kind::Paren>();
    if (config_->pretty && p && !p->this_.is(Kind::Tuple)) {
      output += " (\n";
      {
        IndentScope indent(*this);
        write_indent();
        QL_GEN_TRY(generate_subexpression(p->this_));
      }
      output += "\n)";
      return {};
    }
    if (const Tuple* t = o.this_.get_if<Kind::Tuple>(); t && !o.desc && !o.nulls_first) {
      sp();
      return parens([&] { return expressions(t->expressions); });
    }
  }
  sp();
  return list(ob.expressions, ", ", [this](const Ordered& o) { return write_sort_item(o, false); });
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
  return p && generator::is_query(p->this_);
}

}  // namespace

GenStatus Generator::generate_subquery_modifiers(const Subquery& s) {
  if (s.order_by) {
    sp_kw_sp("ORDER BY");
    QL_GEN_TRY(list(s.order_by->expressions, ", ", [this](const Ordered& o) { return generate_ordered(o); }));
  }
  if (s.limit) {
    sp_kw_sp("LIMIT");
    QL_GEN_TRY(generate_subexpression(s.limit->this_));
    if (s.limit->percent) sp_kw("PERCENT");
  }
  if (s.offset) {
    sp_kw_sp("OFFSET");
    QL_GEN_TRY(generate_subexpression(s.offset->this_));
  }
  return {};
}

GenStatus Generator::generate_subquery(const Subquery& s) {
  if (s.lateral) {
    kw("LATERAL");
    sp();
  }
  auto body = [&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(s.this_));
    if (s.modifiers_inside) QL_GEN_TRY(generate_subquery_modifiers(s));
    return {};
  };
  if (is_parenthesized_query(s.this_)) {
    QL_GEN_TRY(body());
  } else if (config_->pretty && is_query_body(s.this_)) {
    output += '(';
    {
      IndentScope indent(*this);
      output += '\n';
      write_indent();
      QL_GEN_TRY(body());
      output += '\n';
    }
    write_indent();
    output += ')';
  } else {
    QL_GEN_TRY(parens(body));
  }
  if (!s.modifiers_inside) {
    // The distribution clauses come first: after the row limits they do not read back.
    if (s.distribute_by) {
      sp_kw_sp("DISTRIBUTE BY");
      QL_GEN_TRY(expressions(s.distribute_by->expressions));
    }
    if (s.cluster_by) QL_GEN_TRY(write_ordered_items(" CLUSTER BY ", s.cluster_by->expressions));
    if (s.sort_by) QL_GEN_TRY(write_ordered_items(" SORT BY ", s.sort_by->expressions));
    QL_GEN_TRY(generate_subquery_modifiers(s));
  }
  if (s.alias) {
    sp();
    if (facts_->relation_alias_as) {
      kw("AS");
      sp();
    }
    QL_GEN_TRY(generate_identifier(*s.alias));
    if (!s.column_aliases.empty())
      QL_GEN_TRY(parens([&] {
        return list(s.column_aliases, ", ", [this](const Identifier& n) { return generate_identifier(n); });
      }));
  } else if (!s.column_aliases.empty()) {
    if (!facts_->subquery_column_list_unaliased)
      return unsupported("column names of a subquery without an alias are not supported");
    sp();
    QL_GEN_TRY(parens([&] {
      return list(s.column_aliases, ", ", [this](const Identifier& n) { return generate_identifier(n); });
    }));
  }
  write_comments(s.trailing_comments);
  return {};
}

GenStatus Generator::write_ordered_items(std::string_view keyword, const std::vector<Ordered>& items) {
  kw(keyword);
  return list(items, ", ", [this](const Ordered& o) { return generate_ordered(o); });
}

// ---------------------------------------------------------------- stars and aliases

GenStatus Generator::generate_star(const Star& s) {
  if (!s.path.empty()) {
    QL_GEN_TRY(list(s.path, ".", [this](const Identifier& part) { return generate_identifier(part); }));
    output += '.';
  } else if (s.table) {
    QL_GEN_TRY(generate_identifier(*s.table));
    output += '.';
  }
  output += '*';
  const bool refused = writes_for_a_dialect();
  if (s.except && !s.except->empty()) {
    if (refused && !dialect_semantics(config_->dialect).star_except) {
      // Named as the source spells it.
      const std::string_view word = config_->source_dialect
                                        ? generator_dialect_facts(*config_->source_dialect).star_except_keyword
                                        : facts_->star_except_keyword;
      return refuse(std::string("SELECT * ") + std::string(word));
    }
    sp_kw(facts_->star_except_keyword);
    sp();
    QL_GEN_TRY(parens([&] {
      return list(*s.except, ", ", [this](const Identifier& n) { return generate_identifier(n); });
    }));
  }
  if (s.replace && !s.replace->empty()) {
    if (refused && !dialect_semantics(config_->dialect).star_replace) return refuse("SELECT * REPLACE");
    sp_kw_sp("REPLACE");
    QL_GEN_TRY(parens([&] {
      return list(*s.replace, ", ", [this](const Alias& a) -> GenStatus {
        QL_GEN_TRY(generate_subexpression(a.this_));
        sp_kw_sp("AS");
        return generate_identifier(a.alias);
      });
    }));
  }
  if (s.rename && !s.rename->empty()) {
    if (refused && !dialect_semantics(config_->dialect).star_rename) return refuse("SELECT * RENAME");
    sp_kw_sp("RENAME");
    QL_GEN_TRY(parens([&] {
      return list(*s.rename, ", ", [this](const auto& r) -> GenStatus {
        QL_GEN_TRY(generate_identifier(r.first));
        sp_kw_sp("AS");
        return generate_identifier(r.second);
      });
    }));
  }
  write_comments(s.trailing_comments);
  return {};
}

GenStatus Generator::generate_braced_wildcard(const Expression& inner) {
  output += '{';
  if (const LikeOp* l = inner.get_if<Kind::ILike>()) {
    QL_GEN_TRY(generate_subexpression(l->left));
    sp_kw_sp("ILIKE");
    QL_GEN_TRY(generate_subexpression(l->right));
  } else {
    QL_GEN_TRY(generate_subexpression(inner));
  }
  output += '}';
  return {};
}

GenStatus Generator::generate_alias(const Alias& a) {
  const std::size_t mark = comment_mark();
  if (const Column* c = a.this_.get_if<Kind::Column>()) {
    if (c->table()) {
      QL_GEN_TRY(generate_identifier(*c->table()));
      output += '.';
    }
    QL_GEN_TRY(generate_identifier(c->name));
  } else {
    QL_GEN_TRY(generate_subexpression(a.this_));
  }
  const bool both = !a.pre_alias_comments.empty() && !a.trailing_comments.empty();
  if (both) write_comments_after(a.pre_alias_comments, mark);
  bool as = true;
  if (!facts_->relation_alias_as) {
    // Queries and table-valued forms take their alias without AS.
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
    sp_kw_sp("AS");
  } else {
    sp();
  }
  const bool column_list = !a.column_aliases.empty() && facts_->alias_column_list;
  if (!column_list && a.alias.name.empty() && !a.column_aliases.empty()) {
    // A target without column alias lists names the one column by its alias; a bare AS would
    // lose the names and not read back.
    if (a.column_aliases.size() > 1) return unsupported("an alias list of several columns is not supported");
    QL_GEN_TRY(write_plain_identifier(a.column_aliases.front()));
  } else if (!column_list || !a.alias.name.empty()) {
    QL_GEN_TRY(write_plain_identifier(a.alias));
  }
  if (column_list)
    QL_GEN_TRY(parens([&] {
      return list(a.column_aliases, ", ", [this](const Identifier& n) { return write_plain_identifier(n); });
    }));
  if (!a.trailing_comments.empty()) {
    write_comments(a.trailing_comments);
  } else {
    write_comments_after(a.pre_alias_comments, mark);
  }
  return {};
}

GenStatus Generator::generate_aliases(const Aliases& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  sp_kw_sp("AS");
  return parens([&] { return expressions(a.expressions); });
}

}  // namespace vernatic
