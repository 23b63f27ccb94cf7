/*
 * Picks the one query of a script whose columns are traced and gathers the facts about it that
 * later lineage steps look up. select_main_query returns a pointer into the parsed statements or
 * into the caller's holder, and build_query_context keeps such a pointer, so both must outlive the
 * context. The build first lists the WITH queries in reading order, then derives from that list
 * their table reads, output names, alias maps and which of them the main body reaches. Two lookups
 * on the finished context fill their caches on first use. build_subquery_lineage then starts from
 * the context's main query and records its CTEs, derived tables and table functions in an Env.
 */
#include "engine/lineage/context.hpp"

#include <algorithm>
#include <deque>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/schema/model.hpp"
#include "engine/lineage/operands.hpp"
#include "engine/lineage/relations.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/lineage/trace.hpp"

namespace quorlane::lineage {
namespace {

// The WITH queries of a query and, before each, those of its body's own WITH clauses, nested
// ones first: each is one relation of its own name (a name that repeats was given one per query
// before the build), and each comes after the ones it can read.
void collect_ctes(const gsp::Query& q, std::vector<const gsp::Cte*>& out, unsigned depth = 0) {
  // The recursion stops below depth 32, so WITH queries nested deeper than that are left out of
  // the list.
  if (!q.with || depth > 32) return;
  for (const gsp::Cte& cte : q.with->ctes) {
    // Entries without a query never enter the list, which is why the build can dereference
    // c->query unchecked.
    if (!cte.query) continue;
    collect_ctes(*cte.query, out, depth + 1);
    out.push_back(&cte);
  }
}

// Those of the bracketed branches of a body's set operations too, each read only in its branch.
void collect_branch_ctes(const gsp::SetExpr& body, std::vector<const gsp::Cte*>& out) {
  // An explicit stack instead of recursion. The right side is pushed before the left so that the
  // left is popped first: for A UNION B, the WITH queries of A are listed before those of B.
  std::vector<const gsp::SetExpr*> todo{&body};
  while (!todo.empty()) {
    const gsp::SetExpr* b = todo.back();
    todo.pop_back();
    if (const auto* op = b->as<gsp::SetOperation>()) {
      if (op->right) todo.push_back(op->right.get());
      if (op->left) todo.push_back(op->left.get());
    } else if (const auto* q = b->as<gsp::QueryBody>(); q && q->query) {
      collect_ctes(*q->query, out);
      todo.push_back(&q->query->body);
    }
  }
}

// Each scalar subquery of an item of a projection of the body, the item or inside it.
template <class F>
void for_each_item_subquery(const gsp::SetExpr& body, F&& f) {
  std::vector<const gsp::Select*> blocks;
  collect_select_blocks(body, blocks);
  for (const gsp::Select* s : blocks)
    for (const gsp::SelectItem& item : s->projection)
      if (is_expression_item(item))
        walk_operands(item.expr, Walk::Expression, [&](const gsp::Expr& x) {
          const auto* sq = x.as<gsp::Subquery>();
          if (sq && sq->query) f(*sq->query);
          return sq || x.as<gsp::Exists>() || x.as<gsp::InSubquery>();
        });
}

std::vector<std::string> sorted_unique(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

// Searches from the last statement back and takes the first that carries a query. For "CREATE
// TABLE a AS SELECT 1; DROP TABLE a" the DROP is passed over and the result has statement 0. The
// holder is written only when a query has to be built here, and must then stay unchanged while the
// result is used.
std::optional<MainQuery> select_main_query(const std::vector<gsp::Statement>& statements,
                                           std::vector<gsp::Statement>& holder) {
  // The index is unsigned, so it is tested before it is decremented: three statements give 2, 1,
  // 0, and an empty list never enters the loop.
  for (std::size_t i = statements.size(); i-- > 0;) {
    const gsp::Statement& st = statements[i];
    MainQuery m;
    m.statement = i;
    const gsp::Insert* ins = st.as<gsp::Insert>();
    const gsp::Query* leading = nullptr;  // WITH ... INSERT: the WITH its source reads
    if (const auto* q = st.as<gsp::Query>()) {
      const auto* inner = q->body.as<gsp::StatementBody>();
      // A query whose body wraps a statement counts as an INSERT only if that statement is one;
      // otherwise the query itself is the answer.
      ins = inner && inner->statement ? inner->statement->as<gsp::Insert>() : nullptr;
      if (ins) {
        leading = q;
      } else {
        m.query = q;
        m.is_statement = true;
        return m;
      }
    }
    if (ins) {
      if (!ins->source) continue;
      m.query = ins->source.get();
      m.insert = ins;
      for (const gsp::Ident& c : ins->columns) m.target_columns.push_back(c.value);
      // Both WITH lists are joined on a copy, which leaves the parsed statements as they were.
      // WITH a ... INSERT ... WITH b ... SELECT yields the list a, b, recursive if either clause
      // was.
      if (leading && leading->with) {
        // The source's own WITH queries come after the leading ones, which they may read.
        gsp::Query source = *ins->source;
        gsp::With with = *leading->with;
        if (source.with) {
          with.recursive = with.recursive || source.with->recursive;
          for (gsp::Cte& c : source.with->ctes) with.ctes.push_back(std::move(c));
        }
        source.with = std::move(with);
        holder.clear();
        holder.emplace_back(std::move(source));
        // The pointer is taken only after the query sits in the holder, since it refers to that
        // element and not to the local copy.
        m.query = holder.front().as<gsp::Query>();
        m.written = leading;
      }
    } else if (const auto* v = st.as<gsp::CreateView>()) {
      if (!v->query) continue;
      m.query = v->query.get();
      for (const gsp::Ident& c : v->columns) m.target_columns.push_back(c.value);
      m.names_beyond_places = "CREATE VIEW specifies more column names than columns";
      m.view = true;
    } else if (const auto* t = st.as<gsp::CreateTable>()) {
      if (!t->query) continue;
      m.query = t->query.get();
      // A list of bare names names the query's columns; one with types defines columns of its own.
      if (std::none_of(t->columns.begin(), t->columns.end(), [](const gsp::ColumnDef& c) { return c.type.has_value(); })) {
        for (const gsp::ColumnDef& c : t->columns) m.target_columns.push_back(c.name.value);
        m.names_beyond_places = "too many column names were specified";
      }
    } else if (const auto* mg = st.as<gsp::Merge>()) {
      if (const auto* d = mg->source.as<gsp::DerivedTable>()) {
        m.query = d->subquery.get();
      } else if (mg->source.as<gsp::NamedTable>()) {
        // A plain table as MERGE source has no query of its own, so one selecting all its columns
        // is parsed from text. If that fails, the search goes on with the statement before.
        auto parsed = gsp::parse_statements("SELECT * FROM " + gsp::to_sql(mg->source), gsp::Dialect::Generic);
        if (!parsed || parsed->empty() || !parsed->front().as<gsp::Query>()) continue;
        holder = std::move(*parsed);
        m.query = holder.front().as<gsp::Query>();
      } else {
        continue;
      }
    } else {
      continue;
    }
    return m;
  }
  return std::nullopt;
}

// With levels present the scope is read off the walk already made; without them it is worked out
// from the SELECT alone. Both use the Full style.
void QueryContext::select_scope(const gsp::Select& s, AliasMap& aliases, SourceLists& derived) const {
  if (levels) register_level_scope(*levels, s, aliases, derived, ScopeStyle::Full);
  else register_select_scope(s, aliases, derived, ScopeStyle::Full);
}

AliasMap QueryContext::body_scope(const gsp::SetExpr& body) const {
  SourceLists derived;
  if (levels) return frame_body_scope(*levels, body, derived, ScopeStyle::Full);
  return build_body_scope(body, derived, ScopeStyle::Full);
}

QueryContext build_query_context(const gsp::Query& main_query, std::vector<std::string> target_columns) {
  QueryContext ctx;
  ctx.main_query = &main_query;
  std::vector<const gsp::Cte*> ctes;
  collect_ctes(main_query, ctes);
  collect_branch_ctes(main_query.body, ctes);
  // And of a scalar subquery that is an item of the projection, read in that subquery.
  for_each_item_subquery(main_query.body, [&](const gsp::Query& sq) {
    collect_ctes(sq, ctes);
    collect_branch_ctes(sq.body, ctes);
  });

  // All names are known before any reads are expanded, so that a read can be told apart as a CTE
  // or a table.
  for (const gsp::Cte* c : ctes) ctx.cte_names[c->alias.value] = true;
  std::vector<std::vector<std::string>> reads;
  for (const gsp::Cte* c : ctes) {
    reads.push_back(base_tables_of_body(c->query->body));
    ctx.cte_direct_refs.assign(c->alias.value, sorted_unique(reads.back()));
  }
  // Every CTE gets its unexpanded reads first, so the lookups in the next loop find an entry even
  // for a CTE that reads itself.
  for (std::size_t i = 0; i < ctes.size(); ++i) ctx.cte_table_refs.assign(ctes[i]->alias.value, reads[i]);
  // One pass is enough because a CTE follows those it can read. If a reads t, and b reads a and u,
  // a becomes {t} and then b becomes {t, u}, while cte_direct_refs keeps {a, u} for b. A CTE r
  // that reads itself and t keeps r in its list.
  for (const gsp::Cte* c : ctes) {
    std::vector<std::string> expanded;
    for (const std::string& r : *ctx.cte_table_refs.find(c->alias.value)) {
      if (ctx.cte_names.contains(r)) {
        const std::vector<std::string> theirs = *ctx.cte_table_refs.find(r);
        expanded.insert(expanded.end(), theirs.begin(), theirs.end());
      } else {
        expanded.push_back(r);
      }
    }
    // Stored only after the inner loop, which is still iterating over the list being replaced.
    ctx.cte_table_refs.assign(c->alias.value, sorted_unique(std::move(expanded)));
  }

  // One walk of the query gives the levels every scope below is read off. The schema plays no
  // part in them: which relations a level holds and under what names does not depend on it.
  const schema::SchemaDefinition no_schema;
  ctx.levels = std::make_unique<const front::Scopes>(front::Scopes::of(main_query, no_schema, front::ScopeStyle::Full));
  const front::Scopes& levels = *ctx.levels;
  ctx.alias_map = frame_body_scope(levels, main_query.body, ctx.derived_table_refs, ScopeStyle::Full);

  for (const gsp::Cte* c : ctes) {
    std::vector<std::string> names;
    // The first block alone names the outputs, also for a set operation. A SELECT item without an
    // output name is skipped, so a position in this list need not match the projection. A VALUES
    // row of two entries gives column1 and column2.
    FirstBlock first = first_block(c->query->body);
    if (first.select) {
      for (const gsp::SelectItem& item : first.select->projection)
        if (auto n = projection_output_name(item)) names.push_back(std::move(*n));
    } else if (first.values && !first.values->rows.empty()) {
      for (std::size_t i = 0; i < first.values->rows.front().size(); ++i)
        names.push_back("column" + std::to_string(i + 1));
    }
    ctx.cte_output_columns.assign(c->alias.value, std::move(names));
    ctx.cte_alias_maps.assign(c->alias.value,
                              frame_body_scope(levels, c->query->body, ctx.derived_table_refs, ScopeStyle::Full));
  }

  // What the main body reaches, directly or through other CTEs.
  std::deque<std::string> pending;
  // Only a name newly inserted into used_ctes is queued, so a CTE is expanded once and recursive
  // ones come to an end. If the body reads b and b reads a, both are marked, and a CTE that
  // neither reads is not.
  for (const std::string& r : base_tables_of_body(main_query.body))
    if (ctx.cte_names.contains(r) && ctx.used_ctes.insert(r).second) pending.push_back(r);
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    for (const gsp::Cte* c : ctes) {
      if (c->alias.value != name) continue;
      for (const std::string& r : base_tables_of_body(c->query->body))
        if (ctx.cte_names.contains(r) && ctx.used_ctes.insert(r).second) pending.push_back(r);
    }
  }

  if (const auto* op = unwrap(main_query.body).as<gsp::SetOperation>()) {
    ctx.is_set_operation = true;
    // The left side can itself be a set operation, so this set may cover several branches.
    // first_branch_table is narrower: the first FROM relation of the leftmost SELECT, set only
    // when that is a named table.
    for (std::string& r : base_tables_of_body(*op->left)) ctx.first_branch_tables.insert(std::move(r));
    if (const gsp::Select* leftmost = first_select(main_query.body); leftmost && !leftmost->from.empty())
      if (const auto* t = leftmost->from.front().relation.as<gsp::NamedTable>())
        ctx.first_branch_table = bare_table_name(display_name(t->name));
  }

  FirstBlock first = first_block(main_query.body);
  if (first.select) {
    ctx.projection_ = first.select->projection;
  } else if (first.values) {
    // VALUES has no select list, so items are made for it and kept in the context as well.
    ctx.values_items = body_projection(main_query.body);
    ctx.projection_ = ctx.values_items;
  }

  collect_table_function_args(main_query.body, ctx.table_function_refs);
  for (const gsp::Cte* c : ctes) collect_table_function_args(c->query->body, ctx.table_function_refs);

  ctx.target_columns = std::move(target_columns);
  return ctx;
}

// The index is built on the first call and not refreshed, so cte_output_columns must be complete
// by then. Names match without regard to ASCII case, and a CTE that outputs both ID and id is
// listed once. An unknown column gives a shared empty list, so the returned reference is valid
// either way.
const std::vector<std::string>& QueryContext::ctes_outputting(std::string_view column) const {
  static const std::vector<std::string> kNone;
  if (!outputs_index_) {
    outputs_index_.emplace();
    for (const auto& [cte, outputs] : cte_output_columns) {
      std::set<std::string> seen;
      for (const std::string& o : outputs)
        if (seen.insert(ascii_lower(o)).second) (*outputs_index_)[ascii_lower(o)].push_back(cte);
    }
  }
  auto it = outputs_index_->find(ascii_lower(column));
  return it == outputs_index_->end() ? kNone : it->second;
}

const std::vector<std::string>& QueryContext::main_body_reads() const {
  if (!main_reads_) main_reads_ = base_tables_of_body(main_query->body);
  return *main_reads_;
}

void build_subquery_lineage(const QueryContext& ctx, Env& env) {
  const gsp::Query& q = *ctx.main_query;
  cte_lineage(q, env);
  register_body_derived_tables(q.body, env);
  if (q.with)
    for (const gsp::Cte& cte : q.with->ctes) register_body_derived_tables(cte.query->body, env);
  // What the two steps above do not reach: CTEs nested in CTEs and table functions.
  register_cte_column_maps(q, env);
  // These WITH clauses belong to subqueries in the select list, so they are not part of q.with and
  // need their own pass.
  for_each_item_subquery(q.body, [&](const gsp::Query& sq) { register_cte_column_maps(sq, env); });
  register_table_functions_in_query(q, env);
}

}  // namespace quorlane::lineage
