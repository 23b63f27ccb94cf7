/*
 * Traces one output column of a query back to what it reads, as a tree of lineage nodes. A lookup
 * finds the wanted projection in the scope's SELECT, makes a node for it and hangs below it
 * whatever the projection reads; a set operation gets one child per branch instead. Each column
 * read is resolved against the scope's sources: one that is a query leads to another lookup in
 * that query's scope, and anything else ends in a leaf. Lookups and resolvers call each other
 * recursively, sharing one budget of nodes and a depth that grows with each nested lookup.
 * Failures inside a child lookup never fail the parent: the child is left out or replaced by a
 * leaf.
 */
#include "sql/analysis/lineage_nodes.hpp"

#include <fmt/format.h>

#include <array>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "base/ascii.hpp"
#include "sql/analysis/operand_kinds.hpp"
#include "sql/ast/children.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace {

Error lineage_error(std::string message) { return Error::parse(0, 0, 0, 0, std::move(message)); }

bool is_set_operation(const Expression& e) {
  return e.is(Kind::Union) || e.is(Kind::Intersect) || e.is(Kind::Except);
}

// Call it only on a set operation: whatever is neither Union nor Intersect is read as an Except.
const Expression& set_left(const Expression& e) {
  switch (e.kind()) {
    case Kind::Union:
      return e.get<Kind::Union>().left;
    case Kind::Intersect:
      return e.get<Kind::Intersect>().left;
    default:
      return e.get<Kind::Except>().left;
  }
}

// The query of a scope: the CTE's body for a CTE scope.
const Expression& scope_query(const Scope& s) {
  if (const auto* cte = s.expression->get_if<Kind::Cte>()) return cte->this_;
  return *s.expression;
}

// Down the left operands of set operations and through CTE bodies to the leftmost query.
const Expression& leftmost_query(const Expression& e) {
  // Each step moves to a strictly smaller part of the tree, so the loop ends. For (a UNION b)
  // EXCEPT c held directly as operands it goes Except, Union, a. Any kind other than a set
  // operation or a CTE stops the walk, so the result need not be a SELECT and callers test for
  // that.
  const Expression* q = &e;
  for (;;) {
    if (is_set_operation(*q)) {
      q = &set_left(*q);
    } else if (const auto* cte = q->get_if<Kind::Cte>()) {
      q = &cte->this_;
    } else {
      return *q;
    }
  }
}

// The address test is a shortcut; the comparison by value also matches a scope that holds its own
// copy of the query. Two separate but equal subqueries therefore count as the same tree.
bool same_tree(const Expression& a, const Expression& b) { return &a == &b || a == b; }

// The sources a star of the query shows, in the scope's order. Every WITH query is a source of
// its query, read or not: of those, only the ones its FROM clause reads, under the name it reads
// them by.
std::vector<std::pair<std::string_view, const ScopeSource*>> read_sources(const Scope& scope) {
  // Names the FROM clause and the joins read tables under, the alias taking precedence. For WITH a
  // AS (...) SELECT * FROM a AS x the set holds x and not a, so a CTE source listed as a is
  // dropped.
  std::set<std::string, std::less<>> read;
  const auto* sel = scope_query(scope).get_if<Kind::Select>();
  if (sel) {
    const auto add = [&read](const Expression& item) {
      if (const auto* t = without_parens(item).get_if<Kind::Table>()) read.insert(t->alias ? t->alias->name : t->name.name);
    };
    if (sel->from)
      for (const Expression& item : sel->from->expressions) add(item);
    for (const Join& j : sel->joins) add(j.this_);
  }
  // The names and pointers refer into scope.sources, so the result must not outlive the scope. The
  // set only filters CTE sources; tables and derived tables pass regardless, and without a SELECT
  // everything passes.
  std::vector<std::pair<std::string_view, const ScopeSource*>> out;
  for (const auto& [name, source] : scope.sources)
    if (!sel || !source.is_query || !source.expression->is(Kind::Cte) || read.count(name)) out.emplace_back(name, &source);
  return out;
}

Identifier copy_identifier(const Identifier& id) {
  CloneWork work;
  Identifier out;
  clone_val(id, out, work);
  drain_clone(work);
  return out;
}

// Counts a node against the budget; false once it is spent.
bool spend(LineageBudget& budget) {
  // The node is counted before the test, so callers must spend first and add the node only when
  // this returns true.
  ++budget.used;
  return !budget.exhausted();
}

LineageNode leaf(std::string name, SharedNode expression, SharedNode source) {
  return LineageNode{std::move(name), std::move(expression), std::move(source), {}};
}

// The kinds whose one operand carries the column on (all UnaryFunc payloads).
constexpr Kind kOneOperandKinds[] = {
    Kind::Upper,           Kind::Lower,           Kind::Length,          Kind::LTrim,
    Kind::RTrim,           Kind::Reverse,         Kind::Abs,             Kind::Sqrt,
    Kind::Cbrt,            Kind::Ln,              Kind::Exp,             Kind::Sign,
    Kind::Date,            Kind::Time,            Kind::DateFromUnixDate, Kind::UnixDate,
    Kind::UnixSeconds,     Kind::UnixMillis,      Kind::UnixMicros,      Kind::TimeStrToDate,
    Kind::DateToDi,        Kind::DiToDate,        Kind::TsOrDiToDi,      Kind::TsOrDsToDatetime,
    Kind::TsOrDsToTimestamp, Kind::YearOfWeek,    Kind::YearOfWeekIso,   Kind::BitwiseCount,
    Kind::Initcap,         Kind::Ascii,           Kind::Chr,             Kind::Soundex,
    Kind::ByteLength,      Kind::Hex,             Kind::LowerHex,        Kind::Unicode,
    Kind::Radians,         Kind::Degrees,         Kind::Sin,             Kind::Cos,
    Kind::Tan,             Kind::Asin,            Kind::Acos,            Kind::Atan,
    Kind::IsNan,           Kind::IsInf,           Kind::Year,            Kind::Month,
    Kind::Day,             Kind::Hour,            Kind::Minute,          Kind::Second,
    Kind::DayOfWeek,       Kind::DayOfMonth,      Kind::DayOfYear,       Kind::WeekOfYear,
    Kind::Quarter,         Kind::Epoch,           Kind::EpochMs,         Kind::TimeStrToUnix,
    Kind::SHA,             Kind::SHA1Digest,      Kind::TimeToUnix,      Kind::ArrayLength,
    Kind::ArraySize,       Kind::Cardinality,     Kind::ArrayReverse,    Kind::ArrayDistinct,
    Kind::Explode,         Kind::ExplodeOuter,    Kind::ArrayFlatten,    Kind::ArrayCompact,
    Kind::ToArray,         Kind::MapFromEntries,  Kind::MapKeys,         Kind::MapValues,
    Kind::JsonArrayLength, Kind::JsonKeys,        Kind::JsonType,        Kind::ParseJson,
    Kind::ToJson,          Kind::Typeof,          Kind::Int64,           Kind::JSONBool,
    Kind::MD5NumberLower64, Kind::MD5NumberUpper64, Kind::DateStrToDate, Kind::DateToDateStr,
};
// Ties the list to its length: adding or removing a kind has to change this number too. A kind
// listed twice would be counted twice here but set only one flag in the table.
static_assert(std::size(kOneOperandKinds) == 88);

const std::array<bool, kKindCount + 1>& one_operand_kinds() {
  // Built once, on the first call, and indexed by the numeric value of the kind, so the test in
  // the column walk is one array read rather than a search of the list.
  static const std::array<bool, kKindCount + 1> table = [] {
    std::array<bool, kKindCount + 1> t{};
    for (Kind k : kOneOperandKinds) t[static_cast<std::size_t>(k)] = true;
    return t;
  }();
  return table;
}

// Generic calls whose first argument is a date part or unit, never a column.
constexpr std::string_view kUnitFirstCalls[] = {
    "TRUNC",     "EXTRACT",      "DATEADD",      "DATEPART",   "DATEDIFF",    "DATE_ADD",     "DATE_SUB",
    "DATE_PART", "DATETRUNC",    "DATE_TRUNC",   "TIME_SLICE", "TIMESTAMPADD", "TIMESTAMPDIFF",
};
// ... and those whose first argument is a condition, skipped with the branch conditions.
constexpr std::string_view kConditionFirstCalls[] = {"IFF", "DECODE"};

bool skips_first_argument(const std::string& name, bool skip_branch_conditions) {
  // Upper-casing makes the match independent of how the call was written: date_trunc and
  // DATE_TRUNC are the same. In DATEDIFF(day, a, b) the word day would otherwise be reported as a
  // column.
  const std::string upper = quorlane::base::ascii_upper(name);
  for (std::string_view n : kUnitFirstCalls)
    if (upper == n) return true;
  // IFF(a > 0, b, c) yields b and c when conditions are skipped, and a, b and c when they are not.
  if (skip_branch_conditions)
    for (std::string_view n : kConditionFirstCalls)
      if (upper == n) return true;
  return false;
}

Result<LineageNode> to_node_guarded(const ColumnSelector& column, const Scope& scope, const VisibleCtes& ctes,
                                    std::size_t depth, bool skip, LineageBudget& budget) {
  // The recursive lookups here all pass through this wrapper rather than calling to_node directly,
  // so that stack space is looked after at each level of a deeply nested query.
  return maybe_grow([&] { return lookup::to_node(column, scope, ctes, depth, skip, budget); });
}

// A set operation's node, read from `query` with the branch scopes of `lists`.
Result<LineageNode> set_operation_over(const ColumnSelector& column, const SharedNode& query, const Scope& lists,
                                       const VisibleCtes& ctes, std::size_t depth, bool skip,
                                       LineageBudget& budget) {
  std::size_t position = 0;
  std::string name;
  if (const auto* wanted = std::get_if<std::string>(&column.value)) {
    // The output names of a set operation are those of its leftmost SELECT. In SELECT a, b FROM t
    // UNION SELECT c, d FROM u, the name b becomes position 1, and the second branch is then read
    // at d.
    const Expression* left = query.get();
    while (is_set_operation(*left)) left = &set_left(*left);
    const auto* sel = left->get_if<Kind::Select>();
    if (!sel) return unexpected(lineage_error("Expected SELECT or set operation"));
    bool found = false;
    // The first match wins when a name occurs twice. A projection without an output name compares
    // unequal to any wanted name, but still takes up a position.
    for (std::size_t i = 0; i < sel->expressions.size() && !found; ++i)
      if (lookup::output_name(sel->expressions[i]) == *wanted) {
        position = i;
        found = true;
      }
    if (!found) return unexpected(lineage_error(fmt::format("Cannot find column '{}' in set operation", *wanted)));
    name = *wanted;
  } else {
    // A request by position names the node after it, so position 1 gives "_1". The range is not
    // tested here but where a branch's SELECT is read.
    position = std::get<std::size_t>(column.value);
    name = "_" + std::to_string(position);
  }
  if (!spend(budget)) return unexpected(lineage_error(lookup::budget_message()));
  LineageNode node{std::move(name), query, query, {}};
  // Branches are matched by position, whatever the request.
  for (const Scope& branch : lists.union_scopes) {
    // A branch whose lookup fails is left out and the others are kept, so the node may have fewer
    // children than there are branches, or none.
    auto child = to_node_guarded(ColumnSelector::at(position), branch, ctes, depth + 1, skip, budget);
    if (child) node.downstream.push_back(std::move(*child));
  }
  return node;
}

}  // namespace

namespace lookup {

std::string budget_message() {
  return fmt::format("Column lineage is too large (more than {} nodes)", LineageBudget::kMaxNodes);
}

// Looks only at the outermost node: t.a is named a, a + 1 has no name, and a + 1 AS b is named b.
// An empty result means no name, which is different from an empty name.
std::optional<std::string> output_name(const Expression& projection) {
  switch (projection.kind()) {
    case Kind::Alias:
      return projection.get<Kind::Alias>().alias.name;
    case Kind::Column:
      return projection.get<Kind::Column>().name.name;
    case Kind::Identifier:
      return projection.get<Kind::Identifier>().name;
    case Kind::Star:
      return std::string("*");
    default:
      return std::nullopt;
  }
}

// Nameless projections are skipped, so the list can be shorter than the projections and an index
// into it is not a column position.
std::vector<std::string> named_selects(const std::vector<Expression>& projections) {
  std::vector<std::string> out;
  for (const Expression& p : projections)
    if (auto name = output_name(p)) out.push_back(std::move(*name));
  return out;
}

Result<LineageNode> to_node(const ColumnSelector& column, const Scope& scope, const VisibleCtes& ctes,
                            std::size_t depth, bool skip, LineageBudget& budget) {
  // The depth limit bounds how far lookups nest, the budget how many nodes are made in total. A
  // shallow query that reads the same CTE many times can hit the second without coming near the
  // first.
  if (depth > kMaxDepth) return unexpected(lineage_error("Column lineage recursion depth exceeded"));
  if (budget.exhausted()) return unexpected(lineage_error(budget_message()));
  // Set operations must be taken out first, since the code below accepts only a SELECT.
  if (is_set_operation(*scope.expression)) return set_operation_node(column, scope, ctes, depth, skip, budget);
  // For a CTE whose body is a set operation, the branch scopes hang on the CTE's own scope, while
  // the node shows the body rather than the whole CTE.
  if (const auto* cte = scope.expression->get_if<Kind::Cte>(); cte && is_set_operation(cte->this_))
    return set_operation_over(column, node_within(scope.expression, cte->this_), scope, ctes, depth, skip, budget);

  // This scope's own CTEs go before the inherited ones. The search by name takes the first match,
  // so an inner WITH query hides an outer one of the same name. The list holds pointers into the
  // scopes, which must stay alive and in place during the lookup.
  VisibleCtes visible;
  visible.reserve(scope.cte_scopes.size() + ctes.size());
  for (const Scope& c : scope.cte_scopes) visible.push_back(&c);
  visible.insert(visible.end(), ctes.begin(), ctes.end());

  const Expression& query = scope_query(scope);
  const auto* sel = query.get_if<Kind::Select>();
  if (!sel) return unexpected(lineage_error("Expected SELECT expression for column lookup"));
  const Expression* projection = nullptr;
  std::string name;
  if (const auto* wanted = std::get_if<std::string>(&column.value)) {
    // The search is by exact name and does not look through a star: asking for x in SELECT * FROM
    // t fails here, and the resolver that asked then falls back to a leaf.
    for (const Expression& p : sel->expressions)
      if (output_name(p) == *wanted) {
        projection = &p;
        break;
      }
    if (!projection) return unexpected(lineage_error(fmt::format("Cannot find column '{}' in query", *wanted)));
    name = *wanted;
  } else {
    const std::size_t position = std::get<std::size_t>(column.value);
    if (position >= sel->expressions.size())
      return unexpected(lineage_error(fmt::format("Column index {} out of range", position)));
    projection = &sel->expressions[position];
    // A projection without a name, such as a + 1, is shown as "?".
    name = output_name(*projection).value_or("?");
  }
  if (!spend(budget)) return unexpected(lineage_error(budget_message()));
  LineageNode node{std::move(name), node_within(scope.expression, *projection), node_within(scope.expression, query),
                   {}};
  if (projection->is(Kind::Star)) {
    // The star expansion hands this depth on to its child lookups as it is, so it is raised here;
    // add_reads raises it itself.
    expand_star(node, scope, visible, depth + 1, skip, budget);
  } else {
    add_reads(node, *projection, scope, visible, depth, skip, budget);
  }
  return node;
}

// Children come in two groups: first the scalar subqueries inside the projection, then the columns
// it reads directly.
void add_reads(LineageNode& node, const Expression& projection, const Scope& scope, const VisibleCtes& ctes,
               std::size_t depth, bool skip, LineageBudget& budget) {
  DfsIter it(projection);
  while (const Expression* e = it.next()) {
    const auto* sub = e->get_if<Kind::Subquery>();
    // Only a subquery without an alias is treated as a value here.
    if (!sub || sub->alias) continue;
    for (const Scope& s : scope.subquery_scopes) {
      if (!same_tree(*s.expression, sub->this_)) continue;
      // A subquery used as a value yields one column, hence position 0.
      auto child = to_node_guarded(ColumnSelector::at(0), s, ctes, depth + 1, skip, budget);
      if (child) node.downstream.push_back(std::move(*child));
      // One scope per subquery is enough; without the break, equal subqueries would each be added
      // once for every equal scope.
      break;
    }
  }
  // The column walk does not enter subqueries, so columns read inside one are not attached here a
  // second time.
  for (const ColumnRef& ref : collect_column_refs(projection, skip)) {
    if (ref.table) {
      resolve_qualified_column(node, scope, ref.table->name, ref.name, ctes, depth, skip, budget);
    } else {
      resolve_unqualified_column(node, scope, ref.name, ctes, depth, skip, budget);
    }
  }
}

Result<LineageNode> set_operation_node(const ColumnSelector& column, const Scope& scope, const VisibleCtes& ctes,
                                       std::size_t depth, bool skip, LineageBudget& budget) {
  return set_operation_over(column, scope.expression, scope, ctes, depth, skip, budget);
}

void expand_star(LineageNode& node, const Scope& scope, const VisibleCtes& ctes, std::size_t depth, bool skip,
                 LineageBudget& budget) {
  for (const auto& [name, source] : read_sources(scope)) {
    const Scope* found = nullptr;
    // The scope is sought in three steps, each only if the one before found nothing: as a CTE by
    // the source's name, as a child scope by that name, and as a CTE by its own name.
    if (scope.cte_sources.contains(name)) found = find_source_scope(ctes, scope, name);
    if (!found && source->is_query) found = Scope::find_child_scope(scope, name);
    // A CTE read under an alias of its own: its scope by the CTE's name.
    if (const auto* cte = source->expression->get_if<Kind::Cte>(); !found && cte)
      found = find_source_scope(ctes, scope, cte->alias.name);
    if (found) {
      // The leftmost SELECT supplies the names even when the source is a set operation; each name
      // is then looked up on the whole source, which maps it to a position in every branch.
      const auto* sel = leftmost_query(scope_query(*found)).get_if<Kind::Select>();
      std::vector<std::string> names;
      if (sel) names = named_selects(sel->expressions);
      bool has_star = false;
      for (const std::string& n : names) has_star = has_star || n == "*";
      // A star among the names means the source's columns are not fully known from the query, so
      // it becomes a single leaf, such as "t.*", instead of a partial list. The same goes for a
      // source with no names at all.
      if (!names.empty() && !has_star) {
        for (const std::string& n : names) {
          auto child = to_node_guarded(ColumnSelector::named(n), *found, ctes, depth, skip, budget);
          if (child) node.downstream.push_back(std::move(*child));
        }
        continue;
      }
    }
    // Once the budget is spent the remaining sources are dropped without an error, and the node
    // keeps the children it has.
    if (!spend(budget)) return;
    node.downstream.push_back(leaf(std::string(name) + ".*", share_node(Expression::make<Kind::Star>(Star{})), source->expression));
  }
}

// Nearest definition first: the scope's own CTEs, then the visible ones, then its derived tables.
// The result points into the given scopes and is null when nothing matches. Names are compared
// exactly, including case.
const Scope* find_source_scope(const VisibleCtes& ctes, const Scope& scope, std::string_view name) {
  auto is_cte_named = [&](const Scope& s) {
    const auto* cte = s.expression->get_if<Kind::Cte>();
    return cte && cte->alias.name == name;
  };
  for (const Scope& s : scope.cte_scopes)
    if (is_cte_named(s)) return &s;
  for (const Scope* s : ctes)
    if (is_cte_named(*s)) return s;
  const ScopeSource* source = scope.sources.find(name);
  if (source && source->is_query) {
    // The source holds the Subquery wrapper while the derived table's scope holds the query inside
    // it, so the match is made on the inner query.
    if (const auto* sub = source->expression->get_if<Kind::Subquery>())
      for (const Scope& d : scope.derived_table_scopes)
        if (same_tree(*d.expression, sub->this_)) return &d;
  }
  return nullptr;
}

void resolve_qualified_column(LineageNode& node, const Scope& scope, const std::string& table,
                              const std::string& column, const VisibleCtes& ctes, std::size_t depth, bool skip,
                              LineageBudget& budget) {
  // A failed lookup in the CTE does not end the search: control goes on to the child scope and at
  // last to the leaf. A column hidden behind the CTE's star thus still appears, as "cte.x".
  if (scope.cte_sources.contains(table)) {
    if (const Scope* s = find_source_scope(ctes, scope, table)) {
      auto child = to_node_guarded(ColumnSelector::named(column), *s, ctes, depth + 1, skip, budget);
      if (child) {
        node.downstream.push_back(std::move(*child));
        return;
      }
    }
  }
  const ScopeSource* source = scope.sources.find(table);
  if (source && source->is_query) {
    if (const Scope* s = Scope::find_child_scope(scope, table)) {
      auto child = to_node_guarded(ColumnSelector::named(column), *s, ctes, depth + 1, skip, budget);
      if (child) {
        node.downstream.push_back(std::move(*child));
        return;
      }
    }
  }
  // Reached for plain tables, unknown names and failed lookups. If a lookup failed because the
  // budget ran out, this returns too and no leaf is added.
  if (!spend(budget)) return;
  SharedNode where;
  // A known source is shown by its own expression; for an unknown qualifier a bare table of that
  // name is built, so the leaf has a source either way.
  if (source) {
    where = source->expression;
  } else {
    TableRef t;
    t.name.name = table;
    where = share_node(Expression::make<Kind::Table>(std::move(t)));
  }
  node.downstream.push_back(leaf(table + "." + column, share_node(Expression::qualified_column(table, column)),
                                 std::move(where)));
}

void resolve_unqualified_column(LineageNode& node, const Scope& scope, const std::string& column,
                                const VisibleCtes& ctes, std::size_t depth, bool skip, LineageBudget& budget) {
  // With exactly one source an unqualified column can only come from there, so it is resolved as
  // if qualified by that source's name.
  if (scope.sources.size() == 1) {
    resolve_qualified_column(node, scope, scope.sources.begin()->first, column, ctes, depth, skip, budget);
    return;
  }
  // With no source or several, the column's owner is not guessed: the leaf keeps the bare name and
  // takes the reading query as its source.
  if (!spend(budget)) return;
  node.downstream.push_back(leaf(column, share_node(Expression::column(column)), node.source));
}

// Walks with its own stack instead of recursion, so deep expressions do not use up the call stack.
// Operands are pushed last to first and so come out in reading order: a + b gives a, then b.
// Repeated columns are kept, so a + a gives two entries.
std::vector<ColumnRef> collect_column_refs(const Expression& e, bool skip) {
  std::vector<ColumnRef> out;
  std::vector<const Expression*> stack{&e};
  auto push = [&](const Expression& x) { stack.push_back(&x); };
  auto push_list = [&](const std::vector<Expression>& xs, std::size_t from) {
    // Counts down to and including from: three items with from at 1 push index 2, then 1. An empty
    // list pushes nothing, even when from is 1.
    for (std::size_t i = xs.size(); i-- > from;) push(xs[i]);
  };
  while (!stack.empty()) {
    const Expression& x = *stack.back();
    stack.pop_back();
    switch (x.kind()) {
      case Kind::Column: {
        const Column& c = x.get<Kind::Column>();
        out.push_back(ColumnRef{c.table() ? std::optional<Identifier>(copy_identifier(*c.table())) : std::nullopt,
                                c.name.name});
        break;
      }
      case Kind::Alias:
        push(x.get<Kind::Alias>().this_);
        break;
      case Kind::Paren:
        push(x.get<Kind::Paren>().this_);
        break;
      case Kind::Cast:
        push(x.get<Kind::Cast>().this_);
        break;
      case Kind::Trim:
        push(x.get<Kind::Trim>().this_);
        break;
      case Kind::Not:
      case Kind::Neg:
      case Kind::BitwiseNot:
        push(x.get_as<UnaryOp>()->this_);
        break;
      case Kind::WindowFunction:
        // Only the function itself is followed; columns of the window's partitioning or ordering
        // are not collected.
        push(x.get<Kind::WindowFunction>().this_);
        break;
      QL_PLAIN_BINARY_OPERATOR_CASES: {
        const BinaryOp& op = *x.get_as<BinaryOp>();
        push(op.right);
        push(op.left);
        break;
      }
      case Kind::JsonExtract:
      case Kind::JsonExtractScalar:
      case Kind::JsonQuery:
      case Kind::JsonValue: {
        const JsonExtractFunc& f = *x.get_as<JsonExtractFunc>();
        // The path is followed as well as the document, since it may itself be read from a column.
        push(f.path);
        push(f.this_);
        break;
      }
      case Kind::JsonExtractPath: {
        const JsonPathFunc& f = x.get<Kind::JsonExtractPath>();
        push_list(f.paths, 0);
        push(f.this_);
        break;
      }
      case Kind::Coalesce:
        push_list(x.get<Kind::Coalesce>().expressions, 0);
        break;
      case Kind::AggregateFunction:
        push_list(x.get<Kind::AggregateFunction>().args, 0);
        break;
      case Kind::Case: {
        const Case& c = x.get<Kind::Case>();
        // Pushed in reverse, so the order out is operand, then each condition with its result,
        // then ELSE. CASE WHEN a THEN b ELSE c END gives a, b, c, or just b, c when conditions are
        // skipped; the operand is skipped along with them, as it only helps choose the branch.
        if (c.else_) push(*c.else_);
        for (std::size_t i = c.whens.size(); i-- > 0;) {
          push(c.whens[i].second);
          if (!skip) push(c.whens[i].first);
        }
        if (!skip && c.operand) push(*c.operand);
        break;
      }
      case Kind::Function: {
        const Function& f = x.get<Kind::Function>();
        push_list(f.args, skips_first_argument(f.name, skip) ? 1 : 0);
        break;
      }
      default:
        // A kind neither handled above nor in the one-operand table ends the walk on that path.
        // Literals and subqueries stop here, and so does any new kind until it is added, its
        // columns then missing from the lineage.
        if (one_operand_kinds()[static_cast<std::size_t>(x.kind())])
          if (const auto* u = x.get_as<UnaryFunc>()) push(u->this_);
        break;
    }
  }
  return out;
}

}  // namespace lookup

}  // namespace vernatic
