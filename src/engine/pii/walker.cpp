/*
 * Traces SQL expressions back to the base columns they read and gathers those columns, or (table,
 * column, output name) triples, for chosen clauses of a query. Names are resolved by mutual
 * recursion: resolve_column_ref asks column_of, which looks through a CTE or derived table with
 * query_output_columns, which in turn resolves that query's select list. The column maps found on
 * the way are kept in columns_, keyed by the address of the query node, so the syntax tree must
 * outlive the Resolver. The collectors differ in which parts of a query they enter, and each
 * SELECT is read against its own frame. Walks over nested SQL run inside maybe_grow, because their
 * depth follows the input.
 */
#include "engine/pii/walker.hpp"

#include <algorithm>
#include <set>

#include "engine/lineage/names.hpp"
#include "base/unicode.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "sql/stack.hpp"

namespace quorlane::pii {

namespace {

using lineage::equals_ascii_ci;

// Null when the body is a set operation or a parenthesised query; callers then treat the query's
// output columns as unknown.
const gsp::Select* plain_select(const gsp::Query& q) { return q.body.as<gsp::Select>(); }

void add(std::vector<const gsp::Expr*>& out, const gsp::Own<gsp::Expr>& e) {
  // Optional parts of a node are null owners; dropping them here lets users of the list
  // dereference every pointer without a check.
  if (e) out.push_back(e.get());
}
// The list borrows pointers into the syntax tree, so it must not outlive the node it was built
// from.
void add(std::vector<const gsp::Expr*>& out, const gsp::Expr& e) { out.push_back(&e); }
void add(std::vector<const gsp::Expr*>& out, const std::vector<gsp::Expr>& list) {
  for (const auto& e : list) out.push_back(&e);
}

// Only arguments that hold an expression become children. A wildcard, as in count(*), has none and
// is skipped, as is an argument part that is not a list.
void add_call_args(std::vector<const gsp::Expr*>& out, const gsp::FunctionArguments& a) {
  if (a.kind != gsp::FunctionArguments::Kind::List) return;
  for (const auto& arg : a.list.args)
    if (arg.arg.kind == gsp::FunctionArgExpr::Kind::Expr) add(out, arg.arg.expr);
}

}  // namespace

// Makes the key under which names are compared and stored. Blanks are trimmed once, before the
// quotes, so blanks inside quotes stay. Only the ends are stripped: [Email] becomes email, while
// "u"."Email" becomes u"."email with its inner quotes kept.
std::string normalise(std::string_view name) {
  name = base::trim_white_space(name);
  for (char q : {'"', '`', '[', ']'}) {
    while (!name.empty() && name.front() == q) name.remove_prefix(1);
    while (!name.empty() && name.back() == q) name.remove_suffix(1);
  }
  return base::to_lower_full(name);
}

// A name without a dot comes back whole, and one that ends in a dot gives an empty piece. The
// result is a view into the argument, so the caller keeps that text alive.
std::string_view last_piece(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

std::optional<std::vector<gsp::Statement>> parse_statements(std::string_view sql) {
  // Dialects are tried through the chain. A failure turns into nullopt, and the error detail held
  // in r is dropped.
  auto r = gsp::parse_first_of(sql, gsp::kAnyDialectChain);
  if (!r) return std::nullopt;
  return std::move(*r);
}

// An alias replaces all other names. Without one, an item answers both to its own SQL text and to
// a name built from its zero-based position: in SELECT a, b the second item gives "b" and
// "_col_1". Nullopt marks items such as wildcards, which have no single name; callers skip them.
std::optional<std::vector<std::string>> select_item_names(const gsp::SelectItem& item, std::size_t position) {
  using K = gsp::SelectItem::Kind;
  if (item.kind == K::ExprWithAlias) return std::vector<std::string>{item.alias.value};
  if (item.kind == K::Expr) return std::vector<std::string>{gsp::to_sql(item.expr), "_col_" + std::to_string(position)};
  return std::nullopt;
}

// Null means there is no condition to read, either because the operator takes none or because the
// join is constrained in another way, such as USING. The pointer refers into join.
const gsp::Expr* join_on_condition(const gsp::Join& join) {
  using Op = gsp::JoinOperator;
  if (join.op == Op::Cross || join.op == Op::CrossApply || join.op == Op::OuterApply) return nullptr;
  if (join.constraint.kind != gsp::JoinConstraint::Kind::On) return nullptr;
  return &join.constraint.on;
}

// Lists the direct children of e that belong to the same query level. Identifiers, MATCH, EXISTS
// and scalar subqueries have no branch and give an empty list, so walks that care about them test
// for them before calling this. A new node type needs a branch here, or the walks built on this
// list will stop at it.
std::vector<const gsp::Expr*> expr_children(const gsp::Expr& e) {
  std::vector<const gsp::Expr*> out;
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        // For IN (subquery) only the left operand is a child. The subquery has a scope of its own,
        // so callers enter it separately.
        if constexpr (std::is_same_v<N, gsp::IsCheck> || std::is_same_v<N, gsp::UnaryOp> ||
                      std::is_same_v<N, gsp::Nested> || std::is_same_v<N, gsp::Collate> ||
                      std::is_same_v<N, gsp::Cast> || std::is_same_v<N, gsp::Extract> ||
                      std::is_same_v<N, gsp::CeilFloor> || std::is_same_v<N, gsp::InSubquery> ||
                      std::is_same_v<N, gsp::InUnnest>) {
          add(out, n.expr);
        } else if constexpr (std::is_same_v<N, gsp::CompoundFieldAccess>) {
          add(out, n.root);
        } else if constexpr (std::is_same_v<N, gsp::JsonAccess>) {
          add(out, n.value);
        } else if constexpr (std::is_same_v<N, gsp::IsDistinctFrom> || std::is_same_v<N, gsp::BinaryOp> ||
                             std::is_same_v<N, gsp::AnyAll>) {
          add(out, n.left);
          add(out, n.right);
        } else if constexpr (std::is_same_v<N, gsp::AtTimeZone>) {
          add(out, n.timestamp);
          add(out, n.zone);
        } else if constexpr (std::is_same_v<N, gsp::Position>) {
          add(out, n.expr);
          add(out, n.in);
        } else if constexpr (std::is_same_v<N, gsp::Like>) {
          add(out, n.expr);
          add(out, n.pattern);
        } else if constexpr (std::is_same_v<N, gsp::Between>) {
          add(out, n.expr);
          add(out, n.low);
          add(out, n.high);
        } else if constexpr (std::is_same_v<N, gsp::InList>) {
          add(out, n.expr);
          add(out, n.list);
        } else if constexpr (std::is_same_v<N, gsp::Convert>) {
          add(out, n.expr);
          add(out, n.styles);
        } else if constexpr (std::is_same_v<N, gsp::Substring>) {
          add(out, n.expr);
          add(out, n.from);
          add(out, n.for_);
        } else if constexpr (std::is_same_v<N, gsp::Trim>) {
          add(out, n.expr);
          add(out, n.what);
          add(out, n.characters);
        } else if constexpr (std::is_same_v<N, gsp::Overlay>) {
          add(out, n.expr);
          add(out, n.placing);
          add(out, n.from);
          add(out, n.for_);
        } else if constexpr (std::is_same_v<N, gsp::Case>) {
          add(out, n.operand);
          for (const auto& w : n.whens) {
            add(out, w.condition);
            add(out, w.result);
          }
          add(out, n.else_result);
        } else if constexpr (std::is_same_v<N, gsp::Tuple> || std::is_same_v<N, gsp::ArrayLiteral>) {
          add(out, n.items);
        } else if constexpr (std::is_same_v<N, gsp::StructLiteral>) {
          add(out, n.values);
        } else if constexpr (std::is_same_v<N, gsp::FunctionCall>) {
          // The OVER part of a call is not among its children; window_sources_in_query reads it
          // from the call itself. The FILTER condition is a child, so generic walks do reach it.
          if (n.parameters.kind == gsp::FunctionArguments::Kind::List) add_call_args(out, n.parameters);
          add_call_args(out, n.args);
          add(out, n.filter);
          for (const auto& o : n.within_group) add(out, o.expr);
        }
      },
      e.node);
  return out;
}

// --- resolution ---

namespace {

// Folds case but, unlike normalise, strips no quotes or blanks.
bool same_name(std::string_view a, std::string_view b) { return base::to_lower_full(a) == base::to_lower_full(b); }

// Whether a schema table has a column of this name; a table the schema lacks may have any.
bool may_have(const schema::SchemaDefinition& schema, const front::Relation& r, std::string_view column) {
  if (!r.table) return true;
  // at() throws for an unknown key, so a relation's table must come from this same schema.
  const auto& columns = schema.tables.at(*r.table).columns;
  return std::any_of(columns.begin(), columns.end(), [&](const schema::ColumnDef& c) { return same_name(c.name, column); });
}

}  // namespace

// Finds the base column behind a column of one relation, or nullopt if it can't be told. A plain
// table accepts any column name without looking at the schema, so callers that are choosing
// between relations check may_have first.
std::optional<ColumnAccess> Resolver::column_of(const front::Relation& r, std::string_view column) const {
  using K = front::Relation::Kind;
  // A table the schema doesn't know keeps the name the relation carries.
  if (r.kind == K::Table) return ColumnAccess{r.table ? *r.table : r.name, normalise(column)};
  if (r.kind == K::Join && r.inside) {
    // The first member that can supply the column wins. A table the schema lacks passes may_have
    // for every name, so when it comes first it claims the column ahead of later members.
    for (const front::Relation& m : r.inside->relations) {
      if (m.kind == K::Table && !may_have(schema_, m, column)) continue;
      if (auto a = column_of(m, column)) return a;
    }
    return std::nullopt;
  }
  if ((r.kind != K::Cte && r.kind != K::Derived) || !r.query) return std::nullopt;
  // Looking through the query's own output map means the answer names the underlying table, not
  // the CTE or derived table.
  const std::optional<ColumnMap>& map = query_output_columns(*r.query);
  if (!map) return std::nullopt;
  auto it = map->find(normalise(column));
  if (it == map->end()) return std::nullopt;
  return it->second;
}

// Resolves one column reference to at most one base column; an empty result means unknown or
// ambiguous. A qualified name is settled by the relation its qualifier finds, while a bare name is
// searched for level by level, from the innermost outwards.
Sources Resolver::resolve_column_ref(const front::Frame* level, const std::vector<gsp::Ident>& qualifier,
                                     std::string_view column) const {
  // A SELECT with no known frame arrives here as a null level and resolves to nothing.
  if (!level) return {};
  if (!qualifier.empty()) {
    std::string dotted;
    // The whole dotted qualifier is tried before its last part. For a.b.email the lookups are
    // "a.b" and then "b".
    for (const auto& p : qualifier) dotted += (dotted.empty() ? "" : ".") + p.value;
    const front::Relation* r = level->find(dotted);
    if (!r && qualifier.size() > 1) r = level->find(qualifier.back().value);
    if (!r) return {};
    auto a = column_of(*r, column);
    return a ? Sources{*a} : Sources{};
  }
  // The nearest level where some relation has the column; two there leave it unresolved.
  for (; level; level = level->outer) {
    Sources candidates;
    for (const front::Relation& r : level->relations) {
      // A table missing from the schema stays a candidate for every name. With users(email) joined
      // to an unknown table t, a bare email has two candidates, users.email and t.email, and is
      // left unresolved.
      if (r.kind == front::Relation::Kind::Table && !may_have(schema_, r, column)) continue;
      auto a = column_of(r, column);
      if (!a) continue;
      // The same base column reached through two relations counts once, so a bare email over users
      // a JOIN users b still resolves to users.email.
      const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const ColumnAccess& x) {
        return same_name(x.table, a->table) && same_name(x.column, a->column);
      });
      if (!seen) candidates.push_back(std::move(*a));
    }
    // The first level with a candidate ends the search even when it is ambiguous, since an inner
    // name hides outer ones.
    if (!candidates.empty()) return candidates.size() == 1 ? candidates : Sources{};
  }
  return {};
}

// Keeps the order of reading and the repeats: email || email gives two entries.
Sources Resolver::expr_sources(const gsp::Expr& e, const front::Frame* level) const {
  Sources out;
  append_expr_sources(e, level, out);
  return out;
}

// Adds the columns whose values e depends on. Nodes that name columns directly or open a new query
// are handled first; the rest is the sum of their children at the same level. Each return inside
// the lambda ends only this node.
void Resolver::append_expr_sources(const gsp::Expr& e, const front::Frame* level, Sources& out) const {
  vernatic::maybe_grow([&] {
    const auto append = [&](Sources more) { out.insert(out.end(), more.begin(), more.end()); };
    if (const auto* id = e.as<gsp::Identifier>()) return append(resolve_column_ref(level, {}, id->ident.value));
    if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
      const auto& parts = c->parts;
      // Guards the iterator arithmetic below, which needs at least one part: the last is the
      // column and those before it are the qualifier.
      if (parts.empty()) return;
      return append(resolve_column_ref(level, std::vector<gsp::Ident>(parts.begin(), parts.end() - 1), parts.back().value));
    }
    // MATCH (a, b) AGAINST (...) reads its columns, which it names rather than computes.
    if (const auto* m = e.as<gsp::MatchAgainst>()) {
      for (const auto& n : m->columns)
        if (!n.parts.empty())
          append(resolve_column_ref(level, std::vector<gsp::Ident>(n.parts.begin(), n.parts.end() - 1), n.parts.back().value));
      return;
    }
    if (const auto* in = e.as<gsp::InSubquery>()) {
      // The left operand belongs to the current level, while the subquery is resolved against its
      // own frame.
      if (in->expr) append_expr_sources(*in->expr, level, out);
      if (in->subquery) append(subquery_sources(*in->subquery));
      return;
    }
    // EXISTS yields only whether a row was found, so the columns that filter its rows count and
    // its select list does not.
    if (const auto* x = e.as<gsp::Exists>()) {
      if (x->subquery) append(filter_sources_in_query(*x->subquery));
      return;
    }
    if (const auto* s = e.as<gsp::Subquery>()) {
      if (s->query) append(subquery_sources(*s->query));
      return;
    }
    for (const auto* child : expr_children(e)) append_expr_sources(*child, level, out);
  });
}

// Maps each output name of a plain SELECT to the single base column behind it. Nullopt means the
// body is of another shape; an empty map means a SELECT in which no item could be traced. The
// method is const yet writes columns_, so one Resolver should not be used by two threads at once.
const std::optional<ColumnMap>& Resolver::query_output_columns(const gsp::Query& q) const {
  // A query whose columns are being worked out names itself (WITH RECURSIVE): unknown there.
  if (auto it = columns_.find(&q); it != columns_.end()) return it->second;
  // This entry must exist before the select list is read: a recursive reference then finds nullopt
  // and stops instead of looping.
  columns_.emplace(&q, std::nullopt);
  std::optional<ColumnMap> out;
  if (const auto* s = plain_select(q)) {
    const front::Frame* level = frame(*s);
    ColumnMap map;
    for (std::size_t n = 0; n < s->projection.size(); ++n) {
      const auto names = select_item_names(s->projection[n], n);
      if (!names) continue;
      const Sources src = expr_sources(s->projection[n].expr, level);
      // Only an item that reads exactly one column reference is mapped. lower(email) AS e maps e
      // to email, while first || last AS n leaves n out, so a later lookup of n finds nothing.
      if (src.size() != 1) continue;
      // When two items share a name, the later one wins.
      for (const auto& name : *names) map[normalise(name)] = src.front();
    }
    out = std::move(map);
  }
  // The key is looked up afresh, because resolving the items may have added entries for other
  // queries. The assignment replaces the placeholder and returns a reference to the stored map.
  return columns_[&q] = std::move(out);
}

// Gathers what the select list reads, not what the filters read. Unlike the triple collectors it
// doesn't enter set operations: for a UNION the result is empty.
Sources Resolver::subquery_sources(const gsp::Query& q) const {
  const auto* s = plain_select(q);
  if (!s) return {};
  const front::Frame* level = frame(*s);
  Sources out;
  for (std::size_t n = 0; n < s->projection.size(); ++n) {
    if (!select_item_names(s->projection[n], n)) continue;
    append_expr_sources(s->projection[n].expr, level, out);
  }
  return out;
}

Sources Resolver::filter_sources_in_query(const gsp::Query& q) const {
  Sources out;
  filter_sources_in_set_expr(q.body, out);
  return out;
}

// Recursive calls come back through this wrapper rather than straight to filter_sources_in_branch,
// so that every level of nesting passes maybe_grow.
void Resolver::filter_sources_in_set_expr(const gsp::SetExpr& b, Sources& out) const {
  vernatic::maybe_grow([&] { filter_sources_in_branch(b, out); });
}

void Resolver::filter_sources_in_branch(const gsp::SetExpr& b, Sources& out) const {
  // Both arms of a set operation add to the same list, each SELECT with its own frame.
  if (const auto* op = b.as<gsp::SetOperation>()) {
    if (op->left) filter_sources_in_set_expr(*op->left, out);
    if (op->right) filter_sources_in_set_expr(*op->right, out);
  } else if (const auto* p = b.as<gsp::QueryBody>()) {
    if (p->query) filter_sources_in_set_expr(p->query->body, out);
  } else if (const auto* s = b.as<gsp::Select>()) {
    const front::Frame* level = frame(*s);
    const auto append = [&](const gsp::Expr* e) {
      if (e) append_expr_sources(*e, level, out);
    };
    for (const auto& t : s->from)
      for (const auto& j : t.joins) append(join_on_condition(j));
    append(s->selection.get());
    append(s->having.get());
    append(s->qualify.get());
  }
}

// --- collectors ---

namespace {

// True for a count that depends only on rows or on whether a value is null: count(*), count(1),
// count(email). Anything not recognised is refused, so the caller treats it as showing a value.
bool counts_rows(const gsp::Expr& e) {
  const auto* f = e.as<gsp::FunctionCall>();
  if (!f || f->filter) return false;
  // Tests the printed text of the whole call, so the word between blanks anywhere in it, arguments
  // included, is enough to refuse.
  if (base::to_lower_full(gsp::to_sql(e)).find(" filter ") != std::string::npos) return false;
  // Taking the last piece lets a qualified name such as pg_catalog.count pass.
  if (base::to_lower_full(last_piece(gsp::to_sql(f->name))) != "count") return false;
  using AK = gsp::FunctionArguments::Kind;
  if (f->args.kind == AK::None) return true;
  if (f->args.kind != AK::List) return false;
  // How many distinct values there are depends on the values themselves, not just on their
  // presence.
  if (f->args.list.duplicate == gsp::DuplicateTreatment::Distinct) return false;
  // all_of is true for an empty list, so count() with no arguments is accepted.
  return std::all_of(f->args.list.args.begin(), f->args.list.args.end(), [](const gsp::FunctionArg& a) {
    using K = gsp::FunctionArgExpr::Kind;
    if (a.arg.kind == K::QualifiedWildcard) return false;
    if (a.arg.kind == K::Wildcard) return a.kind == gsp::FunctionArg::Kind::Unnamed;
    // A value computed from columns (CASE WHEN c ..., NULLIF(c, ...)) is counted as a condition
    // over them decides: that condition is judged as conditions are.
    const gsp::Expr* x = a.arg.expr.get();
    return x && (x->as<gsp::Identifier>() || x->as<gsp::CompoundIdentifier>() || x->as<gsp::Value>());
  });
}

// A value made of counts and null tests alone: every column it names stands inside a count of rows
// (a FILTER there only picks the rows counted, and its condition is judged as conditions are) or
// under IS [NOT] NULL, as in count(email) > 0, sum(count(email)) OVER () or @a IS NULL. It shows how
// many values there are, or whether one is there, none of them.
bool shows_no_value(const gsp::Expr& e) {
  struct Reader final : gsp::Visitor {
    // counts records that a row count or null test was seen, and other that something outside them
    // could show a value. Both are needed: the literal 1 sets neither flag and so doesn't qualify.
    bool counts = false, other = false;
    gsp::WalkControl enter_query(const gsp::Query&) override {
      other = true;
      return gsp::WalkControl::SkipChildren;
    }
    gsp::WalkControl expression(const gsp::Expr& x) override {
      if (other) return gsp::WalkControl::SkipChildren;
      // Skipping the children keeps the tested column from being seen as a bare column and setting
      // other.
      if (const auto* t = x.as<gsp::IsCheck>(); t && t->test == gsp::IsTest::Null) {
        counts = true;
        return gsp::WalkControl::SkipChildren;
      }
      if (const auto* f = x.as<gsp::FunctionCall>(); f && f->filter) {
        // counts_rows refuses any call with a FILTER, so a copy without it is judged instead; the
        // tree itself is const and stays as it is.
        gsp::FunctionCall bare = *f;
        bare.filter = {};
        bare.over.reset();
        if (counts_rows(gsp::Expr(std::move(bare)))) {
          counts = true;
          return gsp::WalkControl::SkipChildren;
        }
      } else if (f && counts_rows(x)) {
        counts = true;
        // Partitioning or ordering ties each count to particular values: count(*) OVER (PARTITION
        // BY email) shows how often each email occurs.
        if (f->over && f->over->kind == gsp::WindowRef::Kind::Spec &&
            (!f->over->spec.partition_by.empty() || !f->over->spec.order_by.empty()))
          other = true;
        return gsp::WalkControl::SkipChildren;
      }
      // A column reached here stands outside every accepted count and null test. In max(email) the
      // walk passes through the call, meets email and sets other; in sum(count(email)) it stops at
      // the inner count.
      if (x.as<gsp::Identifier>() || x.as<gsp::CompoundIdentifier>() || x.as<gsp::Subquery>() ||
          x.as<gsp::Exists>() || x.as<gsp::InSubquery>() ||
          (x.as<gsp::Value>() && x.as<gsp::Value>()->kind == gsp::ValueKind::Placeholder))
        other = true;
      return gsp::WalkControl::Continue;
    }
  } reader;
  gsp::walk(e, reader);
  return reader.counts && !reader.other;
}

}  // namespace

// Collects the normalised output names of items that show only counts or null tests, from the CTEs
// and from every SELECT of the body. SELECT count(email) AS n adds n. The set is flat and doesn't
// record which query a name came from.
void Resolver::count_aliases_in_query(const gsp::Query& q, std::set<std::string>& out) const {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const auto& cte : q.with->ctes)
        if (cte.query) count_aliases_in_query(*cte.query, out);
    // A lambda can't name itself, so it receives itself as self; the other walks here recurse in
    // the same way.
    auto body = [&](auto&& self, const gsp::SetExpr& b) -> void {
      if (const auto* op = b.as<gsp::SetOperation>()) {
        if (op->left) self(self, *op->left);
        if (op->right) self(self, *op->right);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (p->query) count_aliases_in_query(*p->query, out);
      } else if (const auto* s = b.as<gsp::Select>()) {
        for (std::size_t n = 0; n < s->projection.size(); ++n) {
          const auto names = select_item_names(s->projection[n], n);
          if (!names || !shows_no_value(s->projection[n].expr)) continue;
          for (const auto& name : *names) out.insert(normalise(name));
        }
      }
    };
    body(body, q.body);
  });
}

// For each base column an item reads, records it under its own name and under every name of the
// item. With a users table, SELECT email AS e gives (users, email, email) and (users, email, e).
void Resolver::projection_triples_of_select(const gsp::Select& s, TripleSet& out) const {
  const front::Frame* level = frame(s);
  for (std::size_t n = 0; n < s.projection.size(); ++n) {
    const auto names = select_item_names(s.projection[n], n);
    if (!names) continue;
    // An item's names can be its whole text: fold them once, not once per column it reads.
    std::vector<std::string> folded;
    folded.reserve(names->size());
    for (const auto& name : *names) folded.push_back(normalise(name));
    // Kept per item, since the next item has other names to pair with the same column.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& p : expr_sources(s.projection[n].expr, level)) {
      std::string t = base::to_lower_full(p.table), c = base::to_lower_full(p.column);
      out.emplace(t, c, normalise(p.column));
      if (!seen.emplace(t, c).second) continue;
      for (const auto& name : folded) out.emplace(t, c, name);
    }
  }
}

// Covers the SELECTs that make up the query's result, through set operations and parentheses. CTEs
// and FROM subqueries are not walked here; their columns appear when a select list reads them, by
// way of the resolver.
void Resolver::projection_triples_of_query(const gsp::Query& q, TripleSet& out) const {
  auto body = [&](auto&& self, const gsp::SetExpr& b) -> void {
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) self(self, *op->left);
      if (op->right) self(self, *op->right);
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) projection_triples_of_query(*p->query, out);
    } else if (const auto* s = b.as<gsp::Select>()) {
      projection_triples_of_select(*s, out);
    }
  };
  vernatic::maybe_grow([&] { body(body, q.body); });
}

namespace {

// The shape shared by the walks over one query level: its CTEs, its body's SELECTs, their
// FROM items with ON conditions, and the expressions a family visits.
struct ProjectionWalk {
  // Borrowed, like out: a walk is built as a temporary and lasts for one call.
  const Resolver& r;
  TripleSet& out;
  bool exists_family;  // true: EXISTS projections; false: visible projections

  void query(const gsp::Query& q) {
    vernatic::maybe_grow([&] {
      // Only the EXISTS family enters CTEs. Under the visible family a CTE's columns are recorded
      // where a walked select list reads them.
      if (exists_family && q.with)
        for (const auto& cte : q.with->ctes)
          if (cte.query) query(*cte.query);
      body(q.body, false);
    });
  }

  // `exists_body`: the body of an EXISTS subquery under the visible family: its select list is
  // neither collected nor walked.
  void body(const gsp::SetExpr& b, bool exists_body) {
    vernatic::maybe_grow([&] {
      if (const auto* op = b.as<gsp::SetOperation>()) {
        if (op->left) body(*op->left, exists_body);
        if (op->right) body(*op->right, exists_body);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (!p->query) return;
        // Keeps the flag through parentheses; going through query would reset it and collect the
        // select list.
        if (exists_body) body(p->query->body, true);
        else query(*p->query);
      } else if (const auto* s = b.as<gsp::Select>()) {
        // The EXISTS family records nothing here, because expr collects when it meets an EXISTS.
        if (!exists_family && !exists_body) r.projection_triples_of_select(*s, out);
        // FROM and the filters are walked even in an EXISTS body, since they may hold further
        // subqueries with visible select lists of their own.
        for (const auto& t : s->from) {
          factor(t.relation);
          for (const auto& j : t.joins) {
            factor(j.relation);
            if (const auto* on = join_on_condition(j)) expr(*on);
          }
        }
        if (!exists_body)
          for (const auto& item : s->projection)
            if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
              expr(item.expr);
        for (const auto* e : {s->selection.get(), s->having.get(), s->qualify.get()})
          if (e) expr(*e);
      }
    });
  }

  // Looks for queries inside a FROM item. Plain tables hold none, and a parenthesised join is
  // opened so that its members and ON conditions are walked too.
  void factor(const gsp::TableFactor& f) {
    if (const auto* d = f.as<gsp::DerivedTable>()) {
      if (d->subquery) query(*d->subquery);
    } else if (const auto* j = f.as<gsp::NestedJoin>()) {
      if (!j->table) return;
      factor(j->table->relation);
      for (const auto& join : j->table->joins) {
        factor(join.relation);
        if (const auto* on = join_on_condition(join)) expr(*on);
      }
    }
  }

  void expr(const gsp::Expr& e);
};

}  // namespace

void Resolver::exists_projections_in_query(const gsp::Query& q, TripleSet& out) const {
  ProjectionWalk{*this, out, true}.query(q);
}

void Resolver::visible_projections_in_query(const gsp::Query& q, TripleSet& out) const {
  ProjectionWalk{*this, out, false}.query(q);
}

namespace {

// Finds the subqueries inside an expression. IN and scalar subqueries go to query in both
// families, so the visible family collects their select lists; EXISTS is where the two part.
void ProjectionWalk::expr(const gsp::Expr& e) {
  vernatic::maybe_grow([&] {
    if (const auto* in = e.as<gsp::InSubquery>()) {
      if (in->expr) expr(*in->expr);
      if (in->subquery) query(*in->subquery);
    } else if (const auto* x = e.as<gsp::Exists>()) {
      if (!x->subquery) return;
      if (exists_family) {
        // Collects this EXISTS body's select list first; the walk that follows only looks for
        // further EXISTS nested inside it.
        r.projection_triples_of_query(*x->subquery, out);
        query(*x->subquery);
      } else {
        // Enters the body directly with the flag set, because query would start it as a visible
        // one.
        body(x->subquery->body, true);
      }
    } else if (const auto* s = e.as<gsp::Subquery>()) {
      if (s->query) query(*s->query);
    } else {
      for (const auto* child : expr_children(e)) expr(*child);
    }
  });
}

// The walks of the FILTER and window families: CTE queries, the body's SELECTs, and the
// query's ORDER BY over a plain SELECT.
template <class OnSelect, class OnOrderBy>
void walk_levels(const gsp::Query& q, OnSelect&& on_select, OnOrderBy&& on_order_by) {
  // Calls on_select for the SELECTs of the CTEs first, then for those of the body. The callbacks
  // are passed on as lvalues and never forwarded, since each may be called many times.
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const auto& cte : q.with->ctes)
        if (cte.query) walk_levels(*cte.query, on_select, on_order_by);
    auto body = [&](auto&& self, const gsp::SetExpr& b) -> void {
      if (const auto* op = b.as<gsp::SetOperation>()) {
        if (op->left) self(self, *op->left);
        if (op->right) self(self, *op->right);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (p->query) walk_levels(*p->query, on_select, on_order_by);
      } else if (const auto* s = b.as<gsp::Select>()) {
        on_select(*s);
      }
    };
    body(body, q.body);
    // Runs after on_select for the same query, and only for a plain SELECT, whose frame the ORDER
    // BY expressions are resolved against. A set operation has no single frame to offer.
    if (const auto* s = q.body.as<gsp::Select>(); s && !q.order_by.empty()) on_order_by(*s, q);
  });
}

}  // namespace

// Also the columns MATCH ... AGAINST names, which the access analysis, reading expressions, does not.
void Resolver::filter_clause_sources_in_query(const gsp::Query& q, Sources& out) const {
  // Adds only the columns of FILTER conditions and MATCH; other references are passed over. A
  // FILTER condition is also a child, so a MATCH inside one is added twice, and out may hold
  // repeats.
  auto expr = [&](auto&& self, const gsp::Expr& e, const front::Frame* level) -> void {
    vernatic::maybe_grow([&] {
      if (const auto* f = e.as<gsp::FunctionCall>(); f && f->filter) append_expr_sources(*f->filter, level, out);
      if (e.as<gsp::MatchAgainst>()) append_expr_sources(e, level, out);
      for (const auto* child : expr_children(e)) self(self, *child, level);
    });
  };
  walk_levels(
      q,
      [&](const gsp::Select& s) {
        const front::Frame* level = frame(s);
        for (const auto& item : s.projection)
          if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
            expr(expr, item.expr, level);
        for (const auto* clause : {&s.prewhere, &s.selection, &s.having, &s.qualify})
          if (*clause) expr(expr, **clause, level);
      },
      [&](const gsp::Select& s, const gsp::Query& query) {
        for (const auto& o : query.order_by) expr(expr, o.expr, frame(s));
      });
}

void Resolver::window_sources_in_query(const gsp::Query& q, Sources& out) const {
  // The copies hold pointers into the SELECT's own window specs, so they stay valid only while the
  // tree does.
  auto window_map = [](const gsp::Select& s) {
    WindowMap m;
    for (const auto& w : s.named_windows) {
      if (w.window.kind != gsp::WindowRef::Kind::Spec) continue;
      WindowSpecCopy c;
      if (w.window.spec.base) c.base = w.window.spec.base->value;
      for (const auto& e : w.window.spec.partition_by) c.partition_by.push_back(&e);
      for (const auto& o : w.window.spec.order_by) c.order_by.push_back(&o.expr);
      // Normalised here and at lookup, so OVER W finds a window declared as w; a repeated name
      // keeps its last definition.
      m[normalise(w.name.value)] = std::move(c);
    }
    return m;
  };
  // A chain of window names is followed at most nine deep, so a cycle ends.
  auto spec_sources = [&](auto&& self, const WindowSpecCopy& spec, const front::Frame* level, const WindowMap& windows,
                          int depth) -> void {
    if (depth > 8) return;
    // The base window's columns come before the spec's own. With w AS (PARTITION BY dept), OVER (w
    // ORDER BY hired) adds dept and then hired.
    if (spec.base)
      if (auto it = windows.find(normalise(*spec.base)); it != windows.end())
        self(self, it->second, level, windows, depth + 1);
    for (const auto* e : spec.partition_by) append_expr_sources(*e, level, out);
    for (const auto* e : spec.order_by) append_expr_sources(*e, level, out);
  };
  auto expr = [&](auto&& self, const gsp::Expr& e, const front::Frame* level, const WindowMap& windows) -> void {
    vernatic::maybe_grow([&] {
      if (const auto* f = e.as<gsp::FunctionCall>(); f && f->over) {
        if (f->over->kind == gsp::WindowRef::Kind::Named) {
          // A window name that isn't declared in this SELECT adds nothing.
          if (auto it = windows.find(normalise(f->over->name.value)); it != windows.end())
            spec_sources(spec_sources, it->second, level, windows, 0);
        } else {
          // An inline spec is put in the same form as a declared one, so both go through
          // spec_sources and its following of base names.
          WindowSpecCopy c;
          if (f->over->spec.base) c.base = f->over->spec.base->value;
          for (const auto& x : f->over->spec.partition_by) c.partition_by.push_back(&x);
          for (const auto& o : f->over->spec.order_by) c.order_by.push_back(&o.expr);
          spec_sources(spec_sources, c, level, windows, 0);
        }
      }
      // Also reaches windowed calls nested in other expressions, as in lower(first_value(x) OVER
      // w).
      for (const auto* child : expr_children(e)) self(self, *child, level, windows);
    });
  };
  walk_levels(
      q,
      [&](const gsp::Select& s) {
        const front::Frame* level = frame(s);
        // Built afresh for each SELECT, because declared window names belong to the SELECT that
        // declares them.
        const WindowMap windows = window_map(s);
        for (const auto& item : s.projection)
          if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
            expr(expr, item.expr, level, windows);
        for (const auto* e : {s.selection.get(), s.having.get(), s.qualify.get()})
          if (e) expr(expr, *e, level, windows);
      },
      [&](const gsp::Select& s, const gsp::Query& query) {
        const WindowMap windows = window_map(s);
        for (const auto& o : query.order_by) expr(expr, o.expr, frame(s), windows);
      });
}

// A field of the whole row of one of `names`, (u).email: the one column it reads.
static bool row_field(const gsp::CompoundFieldAccess& fa, const std::set<std::string>& names) {
  const auto* id = lineage::access::field_owner(fa);
  return id && names.contains(normalise(id->ident.value));
}

// Collects column names by spelling alone, with no frames or schema. The entries of names must
// already be normalised. A bare column is always taken; a qualified one only if the part just
// before it is in names, so with {u} both u.email and s.u.email give email. Results keep their
// written case and quotes, and may repeat.
void expr_column_names(const gsp::Expr& e, const std::set<std::string>& names, std::vector<std::string>& out) {
  vernatic::maybe_grow([&] {
    if (const auto* id = e.as<gsp::Identifier>()) {
      out.push_back(id->ident.value);
    } else if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
      const auto& parts = c->parts;
      if (parts.size() == 1) out.push_back(parts[0].value);
      else if (parts.size() >= 2 && names.contains(normalise(parts[parts.size() - 2].value)))
        out.push_back(parts.back().value);
    } else if (const auto* m = e.as<gsp::MatchAgainst>()) {
      for (const auto& n : m->columns)
        if (n.parts.size() == 1 || (n.parts.size() >= 2 && names.contains(normalise(n.parts[n.parts.size() - 2].value))))
          out.push_back(n.parts.back().value);
    } else if (const auto* fa = e.as<gsp::CompoundFieldAccess>(); fa && row_field(*fa, names)) {
      // The first link of the chain is read only after row_field has accepted the access.
      out.push_back(fa->chain[0].field.value);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (f->args.kind != gsp::FunctionArguments::Kind::List) return;
      for (const auto& a : f->args.list.args)
        if (a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr) expr_column_names(*a.arg.expr, names, out);
    } else if (!e.as<gsp::Exists>() && !e.as<gsp::Subquery>()) {
      for (const auto* child : expr_children(e)) expr_column_names(*child, names, out);
    }
  });
}

namespace {

// The first of generic, PostgreSQL and DuckDB that reads the text, else the schema's dialect.
gsp::Dialect walker_dialect(front::Front& input) {
  for (gsp::Dialect d : gsp::kAnyDialectChain)
    if (input.statements(d)) return d;
  return gsp::dialect_for_queries(input.schema().dialect);
}

const front::Scopes& no_scopes() {
  // A function-local static is built once, on first use, and lives until the program ends, so the
  // returned reference doesn't dangle.
  static const front::Scopes none({}, schema::SchemaDefinition{}, front::ScopeStyle::Full);
  return none;
}

}  // namespace

// The fallback dialect may fail to read the text as well, so callers test the reading before using
// it.
const front::Reading& walker_reading(front::Front& input) { return input.statements(walker_dialect(input)); }

// Chooses the dialect just as walker_reading does, so the scopes describe the same reading whose
// SELECT nodes are later given to the resolver.
Resolver walker_resolver(front::Front& input) { return resolver_of(input, walker_dialect(input)); }

// If no scopes can be had for the dialect, the resolver gets an empty set of scopes instead of a
// null.
Resolver resolver_of(front::Front& input, gsp::Dialect d) {
  const front::Scopes* scopes = input.scopes(d, front::ScopeStyle::Full);
  return Resolver(input.schema(), scopes ? *scopes : no_scopes());
}

Sources collect_pii_accesses(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return collect_pii_accesses(input);
}

// Returns the columns read by FILTER conditions and MATCH in the query statements; statements of
// other kinds are skipped. Text that can't be read gives an empty list, the same as text with
// nothing to report.
Sources collect_pii_accesses(front::Front& input) {
  Sources out;
  const front::Reading& statements = walker_reading(input);
  if (!statements) return out;
  // One resolver serves all the statements, so the maps in columns_ are reused between them.
  const Resolver r = walker_resolver(input);
  for (const auto& s : *statements)
    if (const auto* q = s.as<gsp::Query>()) r.filter_clause_sources_in_query(*q, out);
  return out;
}

}  // namespace quorlane::pii
