/*
 * Rebuilds a logical plan from its inputs upward so that table scans and derived tables carry
 * names made from what they read, and rewrites the column references to fit. name_items runs the
 * Renamer twice: a first pass without counts tallies the scans per table, and the second uses that
 * tally to decide which names need a number. Both passes have to meet the scans in the same order,
 * since an ItemOrder addresses a scan by its place in that walk. Failure travels up as a null
 * plan, or through failed_ where an expression is being rewritten. item_orders lists the
 * numberings that can be passed to name_items.
 */
#include "engine/equivalence/items.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/equivalence/canonical.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// This text is the key of seen_ and so of the counts and orders built from it; a scan looked up
// under another spelling would find neither its count nor its order.
std::string table_key(const TableReference& r) { return r.to_string(); }

// A failed result becomes a null plan and its reason is dropped: the code here tests only for
// null.
template <typename T>
PlanPtr value_or_null(planner::Result<T> r) {
  if (!r) return nullptr;
  return std::move(*r);
}

// One rebuild. Column references are rewritten by position: a reference resolves in the old
// input schema, and the field at that position of the rebuilt input gives its new name. So
// only the names change, never what a reference points at.
class Renamer {
 public:
  Renamer(const ItemOrder& order, std::map<std::string, std::size_t> counts)
      : order_(order), counts_(std::move(counts)) {
    // The outermost frame has to exist before the walk starts, because scan_name and derived_name
    // write to items_.back().
    items_.emplace_back();
  }

  PlanPtr plan(const PlanPtr& p) {
    return vernatic::maybe_grow([&]() -> PlanPtr { return failed_ ? nullptr : rebuild(p); });
  }

  const std::map<std::string, std::size_t>& seen() const { return seen_; }
  ItemNames& written() { return written_; }

 private:
  // The schemas of a node's input before and after its rebuild, for correlated references made
  // from a subquery of that node. The pointers own nothing: the schemas belong to the rebuild in
  // progress, and subplan pops the scope before that rebuild ends.
  struct Scope {
    const PlanSchema* old_schema;
    const PlanSchema* new_schema;
  };

  // Numbers count from 1 in the name and from 0 in the order. With t counted twice and order[t] =
  // {1, 0}, the first scan met becomes t#2 and the second t#1; without an entry they become t#1
  // and t#2. A table counted once, or not at all, keeps its bare name.
  std::string scan_name(const std::string& table) {
    const std::size_t met = seen_[table]++;
    std::string name = table;
    if (auto c = counts_.find(table); c != counts_.end() && c->second > 1) {
      std::size_t n = met;
      if (auto o = order_.find(table); o != order_.end() && met < o->second.size()) n = o->second[met];
      name += "#" + std::to_string(n + 1);
    }
    items_.back().push_back(name);
    return name;
  }

  // A derived table is named after the items in it, which are named already: the name follows
  // any renumbering of its scans and tells apart two derived tables over other scans.
  std::string derived_name(std::vector<std::string> inner) {
    // Sorted, so the order in which the items were met does not show: s and t#2 give (s,t#2)
    // either way. With no item inside, as over a VALUES list, the running number gives (#1), then
    // (#2), which keeps such tables apart.
    std::sort(inner.begin(), inner.end());
    std::string name = "(";
    for (std::size_t i = 0; i < inner.size(); ++i) name += (i ? "," : "") + inner[i];
    if (inner.empty()) name += "#" + std::to_string(++rowless_);
    name += ")";
    // Nested derived tables would nest their names, each level as long as all below it: a long
    // name stands as a 64-bit digest of itself, so that a chain of CTEs stays linear.
    count_text_bytes(name.size());
    if (name.size() > kLongName) name = "(#" + digest(name) + ")";
    items_.back().push_back(name);
    return name;
  }

  static constexpr std::size_t kLongName = 96;

  // The digits are filled from the last to the first and zeros in front are kept, so a digest has
  // 16 characters and a shortened name 19.
  static std::string digest(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
    return out;
  }

  // Rewrites one expression from the old input schema to the new one. A column that does not
  // resolve in the old schema stays as it is. If the rewrite fails, the old expression comes back
  // and failed_ is set, so callers need not test each expression as long as they finish through
  // done.
  ExprPtr expr(const ExprPtr& e, const PlanSchema& old_s, const PlanSchema& new_s) {
    if (!e) return e;
    auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
      if (const auto* c = n->as<Column>()) {
        // If a.id sits at position 0 of the old schema, it takes the name of position 0 in the new
        // one, for instance t#1.id.
        if (auto at = old_s.find(c->relation, c->name)) return column_at(new_s, *at);
        return n;
      }
      if (const auto* o = n->as<OuterReferenceColumn>()) {
        // Innermost scope first, so that a name present in two enclosing queries binds to the
        // nearer one.
        for (auto s = outer_.rbegin(); s != outer_.rend(); ++s)
          if (auto at = s->old_schema->find(o->column.relation, o->column.name)) {
            const auto& f = s->new_schema->at(*at);
            return make_expr(OuterReferenceColumn{o->type, Column{f.qualifier, f.field.name()}});
          }
        return n;
      }
      if (const auto* w = n->as<Wildcard>(); w && w->qualifier) {
        // A qualifier alone has no position, so the first field it covers stands in for it: a.*
        // becomes t#1.* when that field is now qualified by t#1.
        const auto at = old_s.positions_qualified_by(*w->qualifier);
        if (at.empty()) return n;
        Wildcard copy = *w;
        copy.qualifier = new_s.at(at.front()).qualifier;
        return make_expr(std::move(copy));
      }
      if (const auto* x = n->as<Exists>()) {
        Exists copy = *x;
        copy.subquery.plan = subplan(x->subquery.plan, old_s, new_s);
        return make_expr(std::move(copy));
      }
      if (const auto* x = n->as<InSubquery>()) {
        InSubquery copy = *x;
        copy.subquery.plan = subplan(x->subquery.plan, old_s, new_s);
        return make_expr(std::move(copy));
      }
      if (const auto* x = n->as<ScalarSubquery>()) {
        ScalarSubquery copy = *x;
        copy.subquery.plan = subplan(x->subquery.plan, old_s, new_s);
        return make_expr(std::move(copy));
      }
      return n;
    });
    if (!r) {
      failed_ = true;
      return e;
    }
    return *r;
  }

  static ExprPtr column_at(const PlanSchema& s, std::size_t at) {
    const auto& f = s.at(at);
    return make_expr(Column{f.qualifier, f.field.name()});
  }

  // The enclosing schemas stay on outer_ just while the subquery is rebuilt, and the pop comes
  // before the null test so that a failure leaves the stack balanced. Scans met inside go to the
  // current frame of items_, so the name of a derived table also covers tables read by its
  // subqueries.
  PlanPtr subplan(const PlanPtr& p, const PlanSchema& old_s, const PlanSchema& new_s) {
    outer_.push_back({&old_s, &new_s});
    PlanPtr out = plan(p);
    outer_.pop_back();
    if (!out) {
      failed_ = true;
      return p;
    }
    return out;
  }

  std::vector<ExprPtr> exprs(const std::vector<ExprPtr>& es, const PlanSchema& old_s, const PlanSchema& new_s) {
    std::vector<ExprPtr> out;
    out.reserve(es.size());
    for (const auto& e : es) out.push_back(expr(e, old_s, new_s));
    return out;
  }

  std::vector<SortExpr> sorts(const std::vector<SortExpr>& es, const PlanSchema& old_s, const PlanSchema& new_s) {
    std::vector<SortExpr> out = es;
    for (auto& s : out) s.expr = expr(s.expr, old_s, new_s);
    return out;
  }

  // Handles each node kind by rebuilding its inputs first, then its expressions against the
  // input's old and new schemas. A null from an input is passed straight up, so one node that
  // cannot be rebuilt makes the whole result null.
  PlanPtr rebuild(const PlanPtr& p) {
    if (const auto* s = p->as<plan::TableScan>()) {
      const std::string name = scan_name(table_key(s->table_name));
      // A table that needs no number already has the right name, so the node is reused without an
      // alias around it.
      if (name == table_key(s->table_name)) return p;
      written_.emplace(name, table_key(s->table_name));
      return value_or_null(make_subquery_alias(p, TableReference::bare(name)));
    }
    if (const auto* a = p->as<plan::SubqueryAlias>()) {
      // The alias of the text is replaced, not wrapped: FROM t a and FROM t b, each with the only
      // scan of t, both come out under the name t.
      if (const auto* s = a->input->as<plan::TableScan>()) {
        const std::string name = scan_name(table_key(s->table_name));
        written_.emplace(name, a->alias.to_string());
        return value_or_null(make_subquery_alias(a->input, TableReference::bare(name)));
      }
      // A frame of its own collects the names met below this alias. It is popped before
      // derived_name runs, which then adds the finished name to the frame of the enclosing query.
      items_.emplace_back();
      PlanPtr in = plan(a->input);
      std::vector<std::string> inner = std::move(items_.back());
      items_.pop_back();
      if (!in) return nullptr;
      const std::string name = derived_name(std::move(inner));
      written_.emplace(name, a->alias.to_string());
      return value_or_null(make_subquery_alias(in, TableReference::bare(name)));
    }
    if (const auto* j = p->as<plan::Join>()) {
      // Left before right in both passes: the k-th scan of a table must be the same scan when it
      // is counted and when it is named.
      PlanPtr l = plan(j->left);
      PlanPtr r = l ? plan(j->right) : nullptr;
      if (!r) return nullptr;
      auto old_s = j->left->schema().join(j->right->schema());
      auto new_s = l->schema().join(r->schema());
      if (!old_s && !j->filter) {
        // INTERSECT and EXCEPT of one table twice: the sides share their names, and each key
        // reads its own side.
        JoinKeys on;
        for (const auto& [x, y] : j->on)
          on.emplace_back(expr(x, j->left->schema(), l->schema()), expr(y, j->right->schema(), r->schema()));
        return done(make_join(l, r, j->join_type, std::move(on), nullptr, j->constraint, j->null_equals_null));
      }
      if (!old_s || !new_s) return nullptr;
      JoinKeys on;
      for (const auto& [x, y] : j->on) on.emplace_back(expr(x, *old_s, *new_s), expr(y, *old_s, *new_s));
      return done(make_join(l, r, j->join_type, std::move(on), expr(j->filter, *old_s, *new_s), j->constraint,
                            j->null_equals_null));
    }
    if (const auto* u = p->as<plan::Union>()) {
      std::vector<PlanPtr> branches;
      for (const auto& b : u->branches) {
        branches.push_back(plan(b));
        if (!branches.back()) return nullptr;
      }
      return done(make_union(std::move(branches)));
    }
    if (const auto* r = p->as<plan::RecursiveQuery>()) {
      PlanPtr s = plan(r->static_term);
      PlanPtr t = s ? plan(r->recursive_term) : nullptr;
      if (!t) return nullptr;
      return done(make_recursive_query(r->name, s, t, r->is_distinct));
    }
    // These leaves have no input whose names could change, and they add no item name.
    if (p->is<plan::EmptyRelation>() || p->is<plan::Values>()) return p;
    const std::vector<PlanPtr> inputs = p->inputs();
    if (inputs.size() != 1) return nullptr;
    PlanPtr in = plan(inputs[0]);
    if (!in) return nullptr;
    const PlanSchema& o = inputs[0]->schema();
    const PlanSchema& n = in->schema();
    if (const auto* x = p->as<plan::Projection>()) return done(make_projection(in, exprs(x->exprs, o, n)));
    if (const auto* x = p->as<plan::Filter>()) return done(make_filter(in, expr(x->predicate, o, n)));
    if (const auto* x = p->as<plan::Window>()) return done(make_window(in, exprs(x->window_exprs, o, n)));
    if (const auto* x = p->as<plan::Aggregate>())
      return done(make_aggregate(in, exprs(x->group_exprs, o, n), exprs(x->aggr_exprs, o, n)));
    if (const auto* x = p->as<plan::Sort>()) {
      // make_sort is given the keys alone here, so a fetch held by the sort itself would be lost;
      // such a plan is refused.
      if (x->fetch) return nullptr;
      return done(make_sort(in, sorts(x->exprs, o, n)));
    }
    if (const auto* x = p->as<plan::Limit>()) return done(make_limit(in, expr(x->skip, o, n), expr(x->fetch, o, n)));
    if (const auto* x = p->as<plan::Distinct>()) {
      if (x->form == plan::Distinct::Form::All) return make_distinct(in);
      std::optional<std::vector<SortExpr>> order;
      if (x->sort_expr) order = sorts(*x->sort_expr, o, n);
      return done(make_distinct_on(in, exprs(x->on_expr, o, n), exprs(x->select_expr, o, n), std::move(order)));
    }
    if (const auto* x = p->as<plan::Unnest>()) {
      std::vector<Column> columns;
      // The rewritten list has to consist of plain columns again, since make_unnest takes Column
      // values and not expressions.
      for (const auto& e : exprs(x->columns, o, n)) {
        const auto* c = e->as<Column>();
        if (!c) return nullptr;
        columns.push_back(*c);
      }
      return done(make_unnest(in, std::move(columns), x->offset, x->ordinality));
    }
    return nullptr;
  }

  // The flag is tested as well as the result: after a failed rewrite the node was built from an
  // old expression and may still look valid.
  PlanPtr done(planner::Result<PlanPtr> r) {
    if (!r || failed_) return nullptr;
    return std::move(*r);
  }

  // Held by reference, so the order passed in must outlive the Renamer.
  const ItemOrder& order_;
  std::map<std::string, std::size_t> counts_;
  std::map<std::string, std::size_t> seen_;
  std::vector<std::vector<std::string>> items_;
  std::vector<Scope> outer_;
  std::size_t rowless_ = 0;
  bool failed_ = false;
  ItemNames written_;
};

}  // namespace

std::map<std::string, std::size_t> item_counts(const PlanPtr& plan) {
  // A rebuild that numbers nothing meets the scans in the order the real one does.
  static const ItemOrder kNone;
  Renamer r(kNone, {});
  r.plan(plan);
  return r.seen();
}

// `names` is filled even when the result is null, then with the items renamed up to that point.
PlanPtr name_items(const PlanPtr& plan, const ItemOrder& order, ItemNames* names) {
  Renamer r(order, item_counts(plan));
  PlanPtr out = r.plan(plan);
  if (names) *names = std::move(r.written());
  return out;
}

// With a and b scanned twice each, the orders come out as a 0,1 b 0,1, then a 1,0 b 0,1, then a
// 0,1 b 1,0, then a 1,0 b 1,0. With no repeated table there is one empty order, and a limit of 0
// gives none.
std::vector<ItemOrder> item_orders(const std::map<std::string, std::size_t>& counts, std::size_t limit) {
  std::vector<std::pair<std::string, std::size_t>> repeated;
  for (const auto& [t, n] : counts)
    if (n > 1) repeated.emplace_back(t, n);
  std::vector<ItemOrder> out;
  ItemOrder current;
  for (const auto& [t, n] : repeated) {
    std::vector<std::size_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = i;
    current[t] = v;
  }
  // Odometer over the permutations of each repeated table, the walk order first.
  while (out.size() < limit) {
    out.push_back(current);
    std::size_t i = 0;
    for (; i < repeated.size(); ++i) {
      auto& v = current[repeated[i].first];
      // next_permutation returns false once it has wrapped back to ascending order, which is the
      // carry to the next table. When the last table wraps too, every combination has been listed.
      if (std::next_permutation(v.begin(), v.end())) break;
    }
    if (i == repeated.size()) break;
  }
  return out;
}

}  // namespace quorlane::equivalence
