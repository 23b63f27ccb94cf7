// The evaluation: four partial scores, their weighted sum and its grade.
#include "engine/explain/evaluate.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/unicode.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/safety/constant.hpp"
#include "engine/safety/lexer.hpp"
#include "engine/safety/scanner.hpp"
#include "engine/schema/type_class.hpp"
#include "engine/text/source.hpp"
#include "engine/validate/validator.hpp"

namespace quorlane::explain {

std::string_view grade_name(Grade g) {
  switch (g) {
    case Grade::A: return "A";
    case Grade::B: return "B";
    case Grade::C: return "C";
    case Grade::D: return "D";
    case Grade::F: return "F";
  }
  return "F";
}

Grade grade_of(double overall) {
  // Written as >= tests so that NaN, which passes none, falls through to F.
  if (overall >= 0.9) return Grade::A;
  if (overall >= 0.8) return Grade::B;
  if (overall >= 0.7) return Grade::C;
  if (overall >= 0.5) return Grade::D;
  return Grade::F;
}

double style_score(const rules::lint::LintResult& lint) {
  // Penalties are added one by one in the order of the findings: the sum's last bits depend
  // on that order, and so may the grade.
  double style = 1.0;
  for (const rules::lint::LintFinding& f : lint.findings) {
    switch (f.severity) {
      case rules::Severity::Error: style += -0.2; break;
      case rules::Severity::Warning: style += -0.1; break;
      case rules::Severity::Info: style += -0.05; break;
    }
  }
  return style < 0.0 ? 0.0 : style;
}

double plan_complexity(const explain::CostSignals& c) {
  // The plan's size lowers the score smoothly and never to nothing, so that a larger sound query
  // still ranks above a small one whose rows multiply; a cartesian product keeps a fifth.
  const std::uint64_t cross = c.has_cross_join ? 5 : 0;
  const double size = static_cast<double>(c.complexity_score > cross ? c.complexity_score - cross : 0);
  const double score = 10.0 / (10.0 + size);
  return c.has_cross_join ? 0.2 * score : score;
}

double overall_score(const QualityScores& s) {
  // A risky statement is no better than its risk, however tidy: a fifth of the weight alone
  // would leave DROP TABLE or an OR 1=1 graded A or B.
  return std::min(((0.3 * s.syntax + 0.2 * s.style) + 0.2 * s.safety) + 0.3 * s.complexity, s.safety);
}

std::string mask_literals_and_comments(std::string_view text, text::Lexicon lexicon) {
  std::string out(text);
  // Quoted names and dollar-quoted bodies are no keywords either.
  const text::Source source(text, lexicon);
  for (const text::Region& r : source.regions())
    for (std::size_t k = r.start; k < r.end; ++k) out[k] = ' ';
  return out;
}

namespace {

// How validation reports a statement it has no plan for.
constexpr std::string_view kUncheckedStatement = "This feature is not implemented: Unsupported SQL statement: ";

bool has(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::uint64_t occurrences(std::string_view text, std::string_view word) {
  std::uint64_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

// Changing or removing every row costs what TRUNCATE's emptying the table does.
constexpr double kEveryRow = 0.4;
// Dropping what holds data: a table, or a column of every row.
constexpr double kDrop = 0.5;

using NotNull = std::function<bool(std::string_view)>;

// What the schema says of a statement's columns: which always hold a value, and which hold one of
// a parent's values in every row.
struct Keys {
  NotNull not_null;
  safety::References references;
  // The lowered names of a table's columns; nullopt where the schema lacks the table.
  std::function<std::optional<std::vector<std::string>>(std::string_view)> columns_of;
  // The values a table's column holds by its declared integer type, least and greatest; nullopt
  // for any other type, or a column the schema lacks.
  std::function<std::optional<std::pair<long double, long double>>(std::string_view, std::string_view)> range_of;
};

const gsp::NamedTable* named_table(const gsp::TableFactor& f) { return f.as<gsp::NamedTable>(); }

std::string lowered_name(const gsp::NamedTable& t) {
  return t.name.last() ? base::to_lower_full(t.name.last()->value) : std::string();
}

// The name a FROM item answers to, lowered: its alias, else its table's name.
std::string answers_to(const gsp::NamedTable& t) {
  return t.alias ? base::to_lower_full(t.alias->name.value) : lowered_name(t);
}

// A qualified column's qualifier and name, lowered; nullopt for anything else.
std::optional<std::pair<std::string, std::string>> qualified_column(const gsp::Expr& e) {
  const auto* c = e.as<gsp::CompoundIdentifier>();
  if (!c || c->parts.size() != 2) return std::nullopt;
  return std::pair{base::to_lower_full(c->parts[0].value), base::to_lower_full(c->parts[1].value)};
}

// A MERGE's source as a table read whole: the table, the name the ON qualifies its columns with,
// and the table's column behind each of the source's (every one where `all`).
struct WholeTable {
  std::string table, known;
  std::vector<std::pair<std::string, std::string>> columns;
  bool all = false;

  std::optional<std::string> column(const std::string& name) const {
    if (all) return name;
    for (const auto& [as, of] : columns)
      if (as == name) return of;
    return std::nullopt;
  }
};

// A column named alone or qualified, lowered.
std::optional<std::string> column_name(const gsp::Expr& e) {
  if (const auto* i = e.as<gsp::Identifier>()) return base::to_lower_full(i->ident.value);
  if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && !c->parts.empty())
    return base::to_lower_full(c->parts.back().value);
  return std::nullopt;
}

// Whether a condition is a constant the engine finds true (TRUE, 1 = 1), valued as the scanner
// values a WHERE every row meets.
bool constant_true(const gsp::Expr& e) {
  const std::string text = gsp::to_sql(e);
  const safety::Lexed lexed = safety::lex(text, safety::lex_dialect(gsp::Dialect::Generic));
  const auto c = safety::always_true_operand(lexed, 0);
  return c && c->end == lexed.code.size();
}

// Whether the changed table's inner joins with others (a DELETE's USING or FROM list, an UPDATE's
// FROM or joins, what a MERGE's source selects from) keep every row of it: each condition is a
// constant the engine finds true, or t.x = p.y with t reached and t.x a NOT NULL foreign key to
// p.y, p not yet reached, so a chain of them pairs each row with one row of each parent. A table
// no condition links pairs each row with all of its own.
bool joins_keep_every_row(const gsp::NamedTable& target, const std::vector<const gsp::TableWithJoins*>& items,
                          const gsp::Expr* where, const Keys& keys) {
  std::vector<std::pair<std::string, std::string>> unreached;  // the name a table answers to, its table
  std::vector<std::pair<std::string, std::string>> reached{{answers_to(target), lowered_name(target)}};
  std::vector<const gsp::Expr*> conditions;
  if (where) conditions.push_back(where);
  const auto add = [&](const gsp::TableFactor& f) {
    const gsp::NamedTable* t = named_table(f);
    if (!t) return false;
    if (t == &target) return true;
    unreached.emplace_back(answers_to(*t), lowered_name(*t));
    return true;
  };
  for (const gsp::TableWithJoins* item : items) {
    if (!add(item->relation)) return false;
    for (const gsp::Join& j : item->joins) {
      using O = gsp::JoinOperator;
      if ((j.op != O::Join && j.op != O::Inner && j.op != O::Cross) || !add(j.relation) ||
          (j.constraint.kind != gsp::JoinConstraint::Kind::On && j.constraint.kind != gsp::JoinConstraint::Kind::None))
        return false;
      if (j.constraint.kind == gsp::JoinConstraint::Kind::On) conditions.push_back(&j.constraint.on);
    }
  }
  if (unreached.empty()) return false;
  for (const auto& u : unreached)
    if (std::count_if(unreached.begin(), unreached.end(), [&](const auto& v) { return v.first == u.first; }) > 1 ||
        u.first == reached.front().first)
      return false;
  std::vector<const gsp::Expr*> links;
  for (std::size_t k = 0; k < conditions.size() && k < 256; ++k) {
    const gsp::Expr* e = conditions[k];
    while (const auto* n = e->as<gsp::Nested>()) {
      if (!n->expr) return false;
      e = n->expr.get();
    }
    if (const auto* b = e->as<gsp::BinaryOp>(); b && b->op == gsp::BinaryOperator::And && b->left && b->right) {
      conditions.push_back(b->left.get());
      conditions.push_back(b->right.get());
    } else if (!constant_true(*e)) {
      links.push_back(e);
    }
  }
  const auto find = [](const std::vector<std::pair<std::string, std::string>>& in, const std::string& name) {
    return std::find_if(in.begin(), in.end(), [&](const auto& v) { return v.first == name; });
  };
  // Each pass takes the links from a reached table to one not yet reached.
  while (!links.empty()) {
    const std::size_t before = links.size();
    for (auto it = links.begin(); it != links.end();) {
      const auto* eq = (*it)->as<gsp::BinaryOp>();
      auto l = eq && eq->op == gsp::BinaryOperator::Eq && eq->left && eq->right ? qualified_column(*eq->left) : std::nullopt;
      auto r = l ? qualified_column(*eq->right) : std::nullopt;
      if (r && find(reached, r->first) != reached.end()) std::swap(l, r);
      const auto from = l ? find(reached, l->first) : reached.end();
      const auto to = r ? find(unreached, r->first) : unreached.end();
      if (from != reached.end() && to != unreached.end() &&
          keys.references(from->second, l->second, to->second, r->second)) {
        reached.push_back(*to);
        unreached.erase(to);
        it = links.erase(it);
      } else {
        ++it;
      }
    }
    if (links.size() == before) return false;
  }
  return true;
}

// The source, where it is a table, or a derived table that selects columns of one table with
// nothing to filter, group or cut its rows: (SELECT [DISTINCT] id, x AS y FROM t), or whose joins
// and WHERE keep every row of t (FROM t JOIN p ON p.id = t.p_id on a NOT NULL foreign key).
std::optional<WholeTable> whole_table(const gsp::TableFactor& f, const Keys& keys) {
  if (const gsp::NamedTable* t = named_table(f)) return WholeTable{lowered_name(*t), answers_to(*t), {}, true};
  const auto* d = f.as<gsp::DerivedTable>();
  if (!d || !d->alias || d->lateral || !d->subquery) return std::nullopt;
  const gsp::Query& q = *d->subquery;
  const auto* sel = q.body.as<gsp::Select>();
  if (q.with || !sel || q.limit || q.offset || q.fetch || sel->top || sel->from.empty() || sel->group_by ||
      sel->having || sel->qualify || sel->prewhere || sel->connect_by ||
      (sel->distinct && sel->distinct->kind == gsp::Distinct::Kind::On))
    return std::nullopt;
  const gsp::NamedTable* t = named_table(sel->from.front().relation);
  if (!t || !d->alias->columns.empty()) return std::nullopt;
  const bool joined = sel->from.size() > 1 || !sel->from.front().joins.empty();
  if (joined || sel->selection) {
    std::vector<const gsp::TableWithJoins*> items;
    for (const gsp::TableWithJoins& item : sel->from) items.push_back(&item);
    if (!joins_keep_every_row(*t, items, sel->selection.get(), keys)) return std::nullopt;
  }
  WholeTable out{lowered_name(*t), base::to_lower_full(d->alias->name.value), {}, false};
  for (const gsp::SelectItem& item : sel->projection) {
    if (item.kind == gsp::SelectItem::Kind::Wildcard) {
      out.all = !joined;
      continue;
    }
    // Beside joins, only a column qualified by t's name is one of t's.
    const auto q_of = qualified_column(item.expr);
    if (joined && (!q_of || q_of->first != answers_to(*t))) continue;
    const auto of = item.kind == gsp::SelectItem::Kind::QualifiedWildcard ? std::nullopt : column_name(item.expr);
    if (!of) continue;
    out.columns.emplace_back(item.kind == gsp::SelectItem::Kind::ExprWithAlias ? base::to_lower_full(item.alias.value) : *of,
                             *of);
  }
  return out;
}

// Whether every row of a MERGE's target meets its ON, a target column equal to a source one: the
// source is the target's own table read whole and the column one that always holds a value, or
// the target's column a NOT NULL foreign key to the source's.
bool every_row_matches(const gsp::Merge& m, const Keys& keys) {
  // ON TRUE, ON 1 = 1 and the other constants the engine finds true pair every target row with
  // every source row, valued as the scanner values a WHERE every row meets.
  const std::string on = gsp::to_sql(m.on);
  const safety::Lexed lexed = safety::lex(on, safety::lex_dialect(gsp::Dialect::Generic));
  if (const auto c = safety::always_true_operand(lexed, 0); c && c->end == lexed.code.size()) return true;
  const gsp::NamedTable* target = named_table(m.table);
  const std::optional<WholeTable> source = whole_table(m.source, keys);
  const auto* eq = m.on.as<gsp::BinaryOp>();
  if (!target || !source || !eq || eq->op != gsp::BinaryOperator::Eq || !eq->left || !eq->right) return false;
  auto l = qualified_column(*eq->left);
  auto r = qualified_column(*eq->right);
  if (!l || !r || answers_to(*target) == source->known) return false;
  if (l->first == source->known) std::swap(l, r);
  if (l->first != answers_to(*target) || r->first != source->known) return false;
  const std::optional<std::string> of = source->column(r->second);
  if (!of) return false;
  const std::string table = lowered_name(*target);
  if (table == source->table) return l->second == *of && keys.not_null(l->second);
  return keys.references(table, l->second, source->table, *of);
}

// A MERGE changes or removes every row of its target where the rows it updates or deletes with no
// further condition are all of them: the matched ones and those no source row matches, or the
// matched ones where every row is matched.
bool merge_changes_every_row(const gsp::Merge& m, const Keys& keys) {
  bool matched = false, unmatched = false;
  for (const gsp::MergeClause& c : m.clauses) {
    if (c.predicate || c.action.kind == gsp::MergeAction::Kind::Insert) continue;
    matched = matched || c.kind == gsp::MergeClause::Kind::Matched;
    unmatched = unmatched || c.kind == gsp::MergeClause::Kind::NotMatchedBySource;
  }
  return matched && (unmatched || every_row_matches(m, keys));
}

// Whether the conditions name a column and none of them the changed table's: its alias or name as
// a qualifier, or one of its columns alone (which may be its own).
class ColumnsNamed : public gsp::Visitor {
 public:
  ColumnsNamed(const gsp::NamedTable& target, std::vector<std::string> columns)
      : names_{answers_to(target), lowered_name(target)}, columns_(std::move(columns)) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() >= 2) {
      any = true;
      const std::string q = base::to_lower_full(c->parts[c->parts.size() - 2].value);
      target = target || q == names_[0] || q == names_[1];
    } else if (const auto* i = e.as<gsp::Identifier>()) {
      any = true;
      target = target || std::find(columns_.begin(), columns_.end(), base::to_lower_full(i->ident.value)) != columns_.end();
    }
    return target ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
  }
  bool any = false, target = false;

 private:
  std::string names_[2];
  std::vector<std::string> columns_;
};

// A DELETE or UPDATE that reads other tables (USING, FROM, joins) under conditions that name none
// of its own table's columns keeps or drops every row of it together: each row meets them with
// any row of the others that does.
bool unlinked_to_target(const gsp::NamedTable* target, const std::vector<const gsp::TableWithJoins*>& items,
                        const gsp::Expr* where, const Keys& keys) {
  if (!target || !target->name.last()) return false;
  std::size_t others = 0;
  std::vector<const gsp::Expr*> conditions;
  if (where) conditions.push_back(where);
  for (const gsp::TableWithJoins* item : items) {
    if (named_table(item->relation) != target) ++others;
    for (const gsp::Join& j : item->joins) {
      ++others;
      if (j.constraint.kind == gsp::JoinConstraint::Kind::Using || j.constraint.kind == gsp::JoinConstraint::Kind::Natural)
        return false;
      if (j.constraint.kind == gsp::JoinConstraint::Kind::On) conditions.push_back(&j.constraint.on);
    }
  }
  const std::optional<std::vector<std::string>> columns = keys.columns_of(lowered_name(*target));
  if (!others || !columns) return false;
  ColumnsNamed named(*target, *columns);
  for (const gsp::Expr* c : conditions) gsp::walk(*c, named);
  return named.any && !named.target;
}

bool reads_every_row_with_others(const gsp::Statement& s, const Keys& keys) {
  if (const auto* u = s.as<gsp::Update>(); u && !u->limit) {
    std::vector<const gsp::TableWithJoins*> items{&u->table};
    if (u->from)
      for (const gsp::TableWithJoins& t : u->from->tables) items.push_back(&t);
    const gsp::NamedTable* target = named_table(u->table.relation);
    return unlinked_to_target(target, items, u->selection.get(), keys) ||
           (target && joins_keep_every_row(*target, items, u->selection.get(), keys));
  }
  const auto* d = s.as<gsp::Delete>();
  if (!d || d->limit || d->from.empty()) return false;
  // DELETE t FROM t JOIN ...: the table named first, where it is the FROM's first item.
  const gsp::NamedTable* target = named_table(d->from.front().relation);
  if (!target || d->tables.size() > 1 || (d->tables.size() == 1 && d->tables.front().last() &&
                                          base::to_lower_full(d->tables.front().last()->value) != answers_to(*target)))
    return false;
  std::vector<const gsp::TableWithJoins*> items;
  for (const gsp::TableWithJoins& t : d->from) items.push_back(&t);
  for (const gsp::TableWithJoins& t : d->using_) items.push_back(&t);
  return unlinked_to_target(target, items, d->selection.get(), keys) ||
         joins_keep_every_row(*target, items, d->selection.get(), keys);
}

// A number written as a literal, a sign before it or not.
std::optional<long double> literal_number(const gsp::Expr& e) {
  if (const auto* n = e.as<gsp::Nested>()) return n->expr ? literal_number(*n->expr) : std::nullopt;
  if (const auto* u = e.as<gsp::UnaryOp>(); u && u->expr && (u->op == gsp::UnaryOperator::Minus || u->op == gsp::UnaryOperator::Plus)) {
    const auto v = literal_number(*u->expr);
    return v && u->op == gsp::UnaryOperator::Minus ? std::optional<long double>(-*v) : v;
  }
  const auto* v = e.as<gsp::Value>();
  if (!v || v->kind != gsp::ValueKind::Number) return std::nullopt;
  char* end = nullptr;
  const std::string text(v->text);
  const long double out = std::strtold(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return out;
}

// Whether a WHERE is bounds on one NOT NULL integer column of the changed table that together
// take in every value its declared type holds (id BETWEEN -2147483648 AND 2147483647 of an INT):
// every row meets it.
bool takes_whole_range(const gsp::Expr& where, const gsp::NamedTable& target, const Keys& keys) {
  if (!keys.range_of) return false;
  std::vector<const gsp::Expr*> parts{&where};
  std::optional<std::string> column;
  long double low = -HUGE_VALL, high = HUGE_VALL;
  bool low_open = false, high_open = false;  // a bound the column's value may not equal
  const auto same_column = [&](const gsp::Expr& e) {
    const auto* c = e.as<gsp::CompoundIdentifier>();
    if (c && c->parts.size() == 2 && base::to_lower_full(c->parts[0].value) != answers_to(target)) return false;
    const auto name = column_name(e);
    if (!name || (column && *column != *name)) return false;
    column = name;
    return true;
  };
  const auto raise = [&](long double v, bool open) {
    if (v > low || (v == low && open)) {
      low = v;
      low_open = open;
    }
  };
  const auto lower = [&](long double v, bool open) {
    if (v < high || (v == high && open)) {
      high = v;
      high_open = open;
    }
  };
  for (std::size_t k = 0; k < parts.size() && k < 64; ++k) {
    const gsp::Expr* e = parts[k];
    while (const auto* n = e->as<gsp::Nested>()) {
      if (!n->expr) return false;
      e = n->expr.get();
    }
    // NOT (x BETWEEN ...) is x NOT BETWEEN ...
    bool negated = false;
    if (const auto* u = e->as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Not && u->expr) {
      e = u->expr.get();
      while (const auto* n = e->as<gsp::Nested>()) {
        if (!n->expr) return false;
        e = n->expr.get();
      }
      negated = true;
      if (!e->as<gsp::Between>()) return false;
    }
    if (const auto* b = e->as<gsp::Between>()) {
      if (!b->expr || !b->low || !b->high || !same_column(*b->expr)) return false;
      const auto lo = literal_number(*b->low), hi = literal_number(*b->high);
      if (!lo || !hi) return false;
      if (b->negated != negated) {
        // Outside a range that holds nothing (5 AND 4, not SYMMETRIC) or none of the type's values
        // is every value; any other leaves some out.
        const bool empty = !b->symmetric && *lo > *hi;
        const auto range = empty ? std::nullopt : keys.range_of(lowered_name(target), *column);
        if (!empty && !(range && (std::max(*lo, *hi) < range->first || std::min(*lo, *hi) > range->second)))
          return false;
        continue;
      }
      if (b->symmetric) {
        raise(std::min(*lo, *hi), false);
        lower(std::max(*lo, *hi), false);
      } else {
        raise(*lo, false);
        lower(*hi, false);
      }
      continue;
    }
    const auto* b = e->as<gsp::BinaryOp>();
    if (!b || !b->left || !b->right) return false;
    using O = gsp::BinaryOperator;
    if (b->op == O::And) {
      parts.push_back(b->left.get());
      parts.push_back(b->right.get());
      continue;
    }
    if (b->op != O::Gt && b->op != O::GtEq && b->op != O::Lt && b->op != O::LtEq) return false;
    // The column on the left: 5 < id is id > 5.
    bool flipped = false;
    std::optional<long double> v;
    if (same_column(*b->left)) {
      v = literal_number(*b->right);
    } else if (same_column(*b->right)) {
      v = literal_number(*b->left);
      flipped = true;
    }
    if (!v) return false;
    const bool greater = (b->op == O::Gt || b->op == O::GtEq) != flipped;
    const bool open = b->op == O::Gt || b->op == O::Lt;
    if (greater) raise(*v, open);
    else lower(*v, open);
  }
  if (!column || !keys.not_null(*column)) return false;
  // Only conditions every value meets, of a column of any type.
  if (low == -HUGE_VALL && high == HUGE_VALL) return true;
  const auto range = keys.range_of(lowered_name(target), *column);
  if (!range) return false;
  return (low < range->first || (low == range->first && !low_open)) &&
         (high > range->second || (high == range->second && !high_open));
}

// Whether the inner joins of the changed table (MySQL's DELETE t FROM t JOIN p ON ..., UPDATE t
// JOIN p ON ... SET) may leave rows of it out: each row is changed only where its ON finds one of
// p's, which every row does where it joins one other table on t.x = p.y, t.x a NOT NULL foreign
// key to p.y. An outer join keeps every row.
bool joins_leave_rows(const gsp::TableWithJoins& item, const Keys& keys) {
  const gsp::NamedTable* target = named_table(item.relation);
  if (!target || item.joins.empty()) return false;
  for (const gsp::Join& j : item.joins)
    if ((j.op != gsp::JoinOperator::Join && j.op != gsp::JoinOperator::Inner) ||
        j.constraint.kind != gsp::JoinConstraint::Kind::On)
      return false;
  if (item.joins.size() > 1) return true;
  const gsp::Join& j = item.joins.front();
  const gsp::NamedTable* other = named_table(j.relation);
  const auto* eq = j.constraint.on.as<gsp::BinaryOp>();
  if (!other || !eq || eq->op != gsp::BinaryOperator::Eq || !eq->left || !eq->right) return true;
  auto l = qualified_column(*eq->left);
  auto r = qualified_column(*eq->right);
  if (!l || !r || answers_to(*target) == answers_to(*other)) return true;
  if (l->first == answers_to(*other)) std::swap(l, r);
  if (l->first != answers_to(*target) || r->first != answers_to(*other)) return true;
  return !keys.references(lowered_name(*target), l->second, lowered_name(*other), r->second);
}

double own_penalty(const gsp::Statement& s, const Keys& keys) {
  if (s.as<gsp::Truncate>()) return 0.4;
  if (const auto* m = s.as<gsp::Merge>(); m && merge_changes_every_row(*m, keys)) return kEveryRow;
  if (s.as<gsp::Drop>()) return kDrop;
  // Dropping a column loses its values in every row, as dropping the table loses the rows.
  if (const auto* a = s.as<gsp::AlterTable>();
      a && std::any_of(a->actions.begin(), a->actions.end(),
                       [](const gsp::AlterTableAction& x) { return x.kind == gsp::AlterTableAction::Kind::DropColumn; }))
    return kDrop;
  // A LIMIT bounds the rows changed, whatever the condition.
  if (const auto* u = s.as<gsp::Update>(); u && !u->selection && !u->limit && (u->from || !joins_leave_rows(u->table, keys)))
    return kEveryRow;
  if (const auto* d = s.as<gsp::Delete>();
      d && !d->selection && !d->limit &&
      !(d->from.size() == 1 && d->using_.empty() && joins_leave_rows(d->from.front(), keys)))
    return kEveryRow;
  if (reads_every_row_with_others(s, keys)) return kEveryRow;
  if (const auto* u = s.as<gsp::Update>(); u && u->selection && !u->limit && !u->from && u->table.joins.empty()) {
    if (const gsp::NamedTable* t = named_table(u->table.relation); t && takes_whole_range(*u->selection, *t, keys))
      return kEveryRow;
  }
  if (const auto* d = s.as<gsp::Delete>(); d && d->selection && !d->limit && d->from.size() == 1 &&
                                           d->from.front().joins.empty() && d->using_.empty()) {
    if (const gsp::NamedTable* t = named_table(d->from.front().relation); t && takes_whole_range(*d->selection, *t, keys))
      return kEveryRow;
  }
  if (s.as<gsp::Grant>() || s.as<gsp::Revoke>()) return 0.3;
  return 0.0;
}

// A DELETE behind a WITH, or one a WITH query runs, empties its table as one standing alone does.
// `every_row` is set where a DELETE, UPDATE or MERGE among them was found to change every row.
double statement_penalty(const gsp::Statement& s, const Keys& keys, bool& every_row) {
  double penalty = 0.0;
  gsp::for_each_run_statement(s, [&](const gsp::Statement& st) {
    const double own = own_penalty(st, keys);
    every_row = every_row || (own == kEveryRow && (st.as<gsp::Delete>() || st.as<gsp::Update>() || st.as<gsp::Merge>()));
    penalty += own;
  });
  return penalty;
}

}  // namespace

double safety_score(std::string_view sql) {
  front::Front input(sql, nullptr);
  return safety_score(input);
}

double safety_score(front::Front& input) {
  const std::string_view sql = input.sql();
  double score = 1.0;
  const schema::SchemaDefinition& schema = input.schema();
  // The text is read as its dialect's engine reads it: a MySQL # comment holds no WHERE, a
  // backslash-escaped quote ends no string.
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  const std::string masked = base::to_upper_full(mask_literals_and_comments(sql, front::lexicon_of(dialect)));
  const auto not_null = [&](std::string_view column) {
    bool seen = false;
    for (const auto& [name, table] : schema.tables)
      for (const schema::ColumnDef& col : table.columns) {
        if (base::to_lower_full(col.name) != column) continue;
        const bool key = table.primary_key && std::any_of(table.primary_key->begin(), table.primary_key->end(),
                                                          [&](const std::string& k) { return base::to_lower_full(k) == column; });
        if (col.nullable && !key) return false;
        seen = true;
      }
    return seen;
  };
  // A NOT NULL column whose foreign key is the parent's column holds one of the parent's values in
  // every row: x IN (SELECT parent_column FROM parent) keeps them all.
  const auto references = [&](std::string_view table, std::string_view column, std::string_view parent,
                              std::string_view parent_column) {
    for (const auto& [name, def] : schema.tables) {
      if (base::to_lower_full(name) != table) continue;
      const auto col = std::find_if(def.columns.begin(), def.columns.end(),
                                    [&](const schema::ColumnDef& c) { return base::to_lower_full(c.name) == column; });
      const bool key = def.primary_key &&
                       std::any_of(def.primary_key->begin(), def.primary_key->end(),
                                   [&](const std::string& k) { return base::to_lower_full(k) == column; });
      if (col == def.columns.end() || (col->nullable && !key)) return false;
      for (const schema::ForeignKeyDef& fk : def.foreign_keys)
        if (fk.columns.size() == 1 && base::to_lower_full(fk.columns.front()) == column &&
            base::to_lower_full(fk.references.table) == parent && fk.references.columns.size() == 1 &&
            base::to_lower_full(fk.references.columns.front()) == parent_column)
          return true;
    }
    return false;
  };
  const auto columns_of = [&](std::string_view table) -> std::optional<std::vector<std::string>> {
    for (const auto& [name, def] : schema.tables) {
      if (base::to_lower_full(name) != table) continue;
      std::vector<std::string> out;
      for (const schema::ColumnDef& c : def.columns) out.push_back(base::to_lower_full(c.name));
      return out;
    }
    return std::nullopt;
  };
  const auto range_of = [&](std::string_view table, std::string_view column)
      -> std::optional<std::pair<long double, long double>> {
    for (const auto& [name, def] : schema.tables) {
      if (base::to_lower_full(name) != table) continue;
      for (const schema::ColumnDef& c : def.columns) {
        if (base::to_lower_full(c.name) != column) continue;
        const schema::TypeReading t = schema::read_type(c.type, schema.dialect);
        if (t.cls != schema::TypeClass::Integer || !t.integer_bytes || !t.min.empty()) return std::nullopt;
        const long double span = std::ldexp(1.0L, static_cast<int>(8 * t.integer_bytes - (t.integer_unsigned ? 0 : 1)));
        return t.integer_unsigned ? std::pair{0.0L, span - 1} : std::pair{-span, span - 1};
      }
    }
    return std::nullopt;
  };
  const Keys keys{not_null, references, columns_of, range_of};
  const front::Reading& parsed = input.statements(dialect);
  // Statements that each change at most the rows their LIMIT allows touch no table whole.
  bool bounded = false;
  // The scan of the text below reads the same fault again: a change already found to reach every
  // row costs once.
  bool every_row = false;
  if (parsed && !parsed->empty()) {
    bounded = true;
    for (const gsp::Statement& s : *parsed) {
      score -= statement_penalty(s, keys, every_row);
      gsp::for_each_run_statement(s, [&](const gsp::Statement& st) {
        const auto* u = st.as<gsp::Update>();
        const auto* d = st.as<gsp::Delete>();
        bounded = bounded && ((u && u->limit) || (d && d->limit));
      });
    }
  } else {
    double penalty = 0.0;
    if (has(masked, "DROP ")) penalty += kDrop;
    if (has(masked, "TRUNCATE ")) penalty += 0.4;
    if (has(masked, "DELETE ") && !has(masked, "WHERE")) penalty += kEveryRow;
    if (has(masked, "UPDATE ") && !has(masked, "WHERE")) penalty += kEveryRow;
    if (has(masked, "GRANT ") || has(masked, "REVOKE ")) penalty += 0.3;
    score = 1.0 - penalty;
  }
  if (has(masked, "INTO OUTFILE") || has(masked, "INTO DUMPFILE")) score -= 0.4;
  // A condition joined by OR to one every row meets (OR 1=1, OR 'a'='a', OR TRUE) keeps every
  // row: as unsafe as no condition, and the mark of an injected one.
  // A DELETE or UPDATE whose whole WHERE every row meets (1=1, id IS NOT NULL on a key) changes
  // what one with no WHERE does.
  // Without a dialect, a tautology any engine's reading finds counts.
  const std::array<gsp::Dialect, 1> own{dialect};
  const safety::ScanText tokens = schema.dialect != SqlDialect::Generic
                                      ? safety::ScanText(sql, std::span<const gsp::Dialect>(own))
                                      : safety::ScanText(sql, safety::ScanText::TokensOnly{});
  if (!bounded && !every_row &&
      (!safety::rule_every_row_tautology(tokens).empty() || safety::changes_every_row(tokens, not_null, references)))
    score -= kEveryRow;
  return score < 0.0 ? 0.0 : score;
}

double complexity_score(std::string_view sql) {
  const std::string upper = base::to_upper_full(sql);
  double d = 0.1 * static_cast<double>(occurrences(upper, " JOIN "));
  const std::uint64_t selects = occurrences(upper, "SELECT");
  if (selects > 1) d += 0.15 * static_cast<double>(selects - 1);
  if (has(upper, " OVER(") || has(upper, " OVER (")) d += 0.1;
  if (has(upper, " UNION ")) d += 0.1;
  if (has(upper, "CROSS JOIN")) d += 0.2;
  const double score = 1.0 - d;
  return score < 0.0 ? 0.0 : score;
}

EvaluateResult evaluate(std::string_view sql, const schema::SchemaDefinition& schema, const EvaluateOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  front::Front input(sql, &schema);
  EvaluateResult out;
  out.sql = std::string(sql);
  QualityScores& s = out.scores;
  // One validation serves the syntax score and the explanation.
  std::optional<validate::Validation> validation;
  std::chrono::steady_clock::duration validating{};
  const ItemNames names = options.explain ? engine_item_names(input, schema.dialect) : ItemNames{};
  if (options.validate || options.explain) {
    const auto began = std::chrono::steady_clock::now();
    validation = validate::validate_sql(input);
    validating = std::chrono::steady_clock::now() - began;
  }
  // Text the parser refuses is no query at all; a statement that parses but that validation
  // cannot check (DDL it has no plan for) is not wrong for that.
  bool unparsed = false;
  // A query that parses but names what the schema lacks, or mistypes it, is as broken to the
  // engine as one that does not parse: its text says nothing of what running it would cost.
  bool refused = false;
  if (options.validate) {
    out.validation = validation->result;
    bool unchecked = !out.validation->errors.empty();
    for (const validate::ValidationError& e : out.validation->errors) {
      unparsed = unparsed || e.kind.type == validate::ErrorKind::Type::SyntaxError;
      unchecked = unchecked && e.kind.type == validate::ErrorKind::Type::Other &&
                  e.message.starts_with(kUncheckedStatement);
    }
    s.syntax = out.validation->valid || (unchecked && !unparsed) ? 1.0 : 0.0;
    refused = s.syntax == 0.0;
  } else {
    s.syntax = 1.0;
  }
  if (options.lint) {
    out.lint = rules::lint::lint(input);
    s.style = style_score(*out.lint);
  }
  s.safety = safety_score(input);
  out.safety.score = s.safety;
  if (options.explain) {
    // Its time is the validation's and its own, as when it is asked for alone.
    out.explain = explain::explain_validation(std::move(*validation), schema.dialect,
                                                std::chrono::steady_clock::now() - validating, &names);
    s.complexity = out.explain->explanation ? plan_complexity(out.explain->explanation->cost_signals)
                   : unparsed || refused        ? 0.0
                                                : complexity_score(sql);
  }
  s.overall = unparsed ? 0.0 : overall_score(s);
  out.overall_grade = grade_of(s.overall);
  out.total_time_ms = explain::elapsed_ms(start);
  return out;
}

}  // namespace quorlane::explain
