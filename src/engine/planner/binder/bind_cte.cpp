// WITH: each entry planned in order and visible to the later ones, to the query and to its
// subqueries, shadowing tables of the same name; recursive entries as a RecursiveQuery. Where
// every entry sees every other (SQLite), an entry is planned after those it reads.
#include "engine/gsp/walk.hpp"
#include "engine/gsp/with_names.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

// What the recursive term reads of its own query while it is planned: the rows so far.
class WorkTable final : public TableProvider {
 public:
  WorkTable(std::string name, TableSchemaPtr schema) : name_(std::move(name)), schema_(std::move(schema)) {}
  std::string debug() const override { return "WorkTable { name: \"" + name_ + "\" }"; }
  TableSchemaPtr schema() const override { return schema_; }
  Result<void> scan(std::span<const ExprPtr>, std::optional<std::size_t>) const override {
    return fail(PlanError::make(Msg::work_table_scan, name_));
  }

 private:
  std::string name_;
  TableSchemaPtr schema_;
};

std::string key_of(const gsp::Ident& id, std::optional<SqlDialect> d) {
  return d ? gsp::with_key(id, *d) : ident_name(id);
}

// Whether a query reads a one-part table of this key anywhere (subqueries included).
bool reads_table(const gsp::Query& q, const std::string& key, std::optional<SqlDialect> d) {
  struct Finder : gsp::Visitor {
    const std::string& key;
    std::optional<SqlDialect> dialect;
    bool found = false;
    Finder(const std::string& k, std::optional<SqlDialect> di) : key(k), dialect(di) {}
    gsp::WalkControl table_factor(const gsp::TableFactor& f) override {
      const auto* t = f.as<gsp::NamedTable>();
      if (t && t->name.parts.size() == 1 && key_of(t->name.parts[0], dialect) == key) {
        found = true;
        return gsp::WalkControl::Stop;
      }
      return gsp::WalkControl::Continue;
    }
  } finder(key, d);
  gsp::walk(q, finder);
  return finder.found;
}

std::vector<std::string> column_names(const gsp::Cte& cte, const Binder& b) {
  std::vector<std::string> out;
  for (const gsp::CteColumn& c : cte.columns) out.push_back(b.name_of(c.name));
  return out;
}

// The names a WITH entry's column list gives its query's columns, counted as the dialect counts
// them: at most the columns (the rest keep their names), any number (the names past the columns
// go), or exactly the columns.
Result<std::vector<std::string>> fitted_names(const Binder& b, const gsp::Cte& cte, std::size_t width,
                                              WithColumnNames mode, const std::string& name) {
  std::vector<std::string> names = column_names(cte, b);
  if (mode == WithColumnNames::Any && names.size() > width) names.resize(width);
  if (mode == WithColumnNames::Exact && names.size() != width)
    return fail(PlanError::make(Msg::alias_column_count, "WITH query " + name, width, names.size()));
  return names;
}

}  // namespace

namespace {

// The order to bind WITH entries in where each sees every other (SQLite): an entry after those it
// reads, found by a walk of the reads (kept on the heap: many entries cost no stack). Entries
// that read each other have no order.
Result<std::vector<std::size_t>> reading_order(const gsp::With& with, std::optional<SqlDialect> d) {
  const std::size_t n = with.ctes.size();
  std::vector<std::string> names;
  for (const gsp::Cte& c : with.ctes) names.push_back(key_of(c.alias, d));
  std::vector<std::vector<std::size_t>> reads(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (i != j && names[i] != names[j] && reads_table(*with.ctes[i].query, names[j], d)) reads[i].push_back(j);
  std::vector<std::uint8_t> state(n, 0);  // 0 not met, 1 on the walk, 2 placed
  std::vector<std::size_t> order;
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root]) continue;
    std::vector<std::pair<std::size_t, std::size_t>> walk{{root, 0}};
    state[root] = 1;
    while (!walk.empty()) {
      const std::size_t v = walk.back().first;
      if (walk.back().second < reads[v].size()) {
        const std::size_t w = reads[v][walk.back().second++];
        if (state[w] == 1) return fail(PlanError::make(Msg::cte_cycle, names[v], names[w]));
        if (state[w] == 0) {
          state[w] = 1;
          walk.emplace_back(w, 0);
        }
        continue;
      }
      state[v] = 2;
      order.push_back(v);
      walk.pop_back();
    }
  }
  return order;
}

}  // namespace

Result<void> Binder::with_clause(const gsp::With& with, const Scope* outer) {
  const std::size_t start = ctes_.size();
  std::unordered_set<std::string> names;
  std::vector<std::size_t> order(with.ctes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (options_.with_entries_see_later && with.ctes.size() > 1) {
    for (const gsp::Cte& cte : with.ctes)
      if (!names.insert(with_key(cte.alias)).second)
        return fail(PlanError::make(Msg::duplicate_cte_name, name_of(cte.alias)));
    names.clear();
    QL_BIND_TRY(o, reading_order(with, options_.with_names));
    order = std::move(o);
  }
  for (const std::size_t at : order) {
    const gsp::Cte& cte = with.ctes[at];
    std::string name = name_of(cte.alias);
    std::string key = with_key(cte.alias);
    if (!names.insert(key).second) return fail(PlanError::make(Msg::duplicate_cte_name, name));
    PlanPtr plan;
    if ((with.recursive || options_.recursion_without_keyword) && reads_table(*cte.query, key, options_.with_names)) {
      QL_BIND_TRY(p, recursive_cte(cte, outer));
      plan = std::move(p);
    } else {
      if (cte.query->with && options_.with_names && gsp::body_sees_siblings_first(*options_.with_names))
        body_siblings_ = std::pair(start, ctes_.size());
      QL_BIND_TRY(p, query(*cte.query, outer));
      if (!cte.columns.empty()) {
        QL_BIND_TRY(names, fitted_names(*this, cte, p->schema().size(), options_.with_column_names, name));
        QL_BIND_TRY(renamed, rename_columns(std::move(p), names, "WITH query " + name));
        p = std::move(renamed);
      }
      plan = std::move(p);
    }
    ctes_.push_back(CteBinding{std::move(key), std::move(plan)});
  }
  return {};
}

Result<PlanPtr> Binder::recursive_cte(const gsp::Cte& cte, const Scope* outer) {
  const std::string name = name_of(cte.alias);
  const gsp::Query& q = *cte.query;
  const auto* op = q.body.as<gsp::SetOperation>();
  if (!op || op->op != gsp::SetOperator::Union || !q.order_by.empty() || q.limit || q.offset || q.fetch ||
      (op->quantifier != gsp::SetQuantifier::None && op->quantifier != gsp::SetQuantifier::All &&
       op->quantifier != gsp::SetQuantifier::Distinct))
    return fail(PlanError::make(Msg::recursive_shape, name));
  const std::size_t mark = ctes_.size();
  auto r = [&]() -> Result<PlanPtr> {
    if (q.with) QL_BIND_CHECK(with_clause(*q.with, outer));
    QL_BIND_TRY(start, set_expr(*op->left, nullptr, outer));
    if (!cte.columns.empty()) {
      QL_BIND_TRY(names, fitted_names(*this, cte, start->schema().size(), options_.with_column_names, name));
      QL_BIND_TRY(renamed, rename_columns(std::move(start), names, "WITH query " + name));
      start = std::move(renamed);
    }
    // The recursive term sees the query's own name as the rows of the term before it.
    std::vector<Field> fields;
    for (const QualifiedField& f : start->schema().fields()) fields.push_back(f.field);
    auto table = std::make_shared<const WorkTable>(name, std::make_shared<const TableSchema>(TableSchema{fields, {}}));
    QL_BIND_TRY(scan, make_table_scan(TableReference::bare(name), std::move(table)));
    ctes_.push_back(CteBinding{with_key(cte.alias), std::move(scan)});
    QL_BIND_TRY(step, set_expr(*op->right, nullptr, outer));
    const PlanSchema& s = start->schema();
    if (step->schema().size() != s.size())
      return fail(PlanError::make(Msg::set_operation_arity, "UNION", s.size(), step->schema().size()));
    // The recursive rows take the starting term's column types.
    std::vector<ExprPtr> exprs;
    bool differs = false;
    for (std::size_t c = 0; c < s.size(); ++c) {
      const QualifiedField& f = step->schema().at(c);
      const DataType& want = s.at(c).field.data_type();
      if (f.field.data_type() == want) {
        exprs.push_back(column_of(f));
        continue;
      }
      // The terms meet as a set operation's branches do, where the dialect holds them to that.
      if (!options_.text_meets.set_operation) {
        const Bound terms[] = {branch_column(start, c), branch_column(step, c)};
        QL_BIND_CHECK(text_meets(terms, false, "UNION"));
      }
      if (!meeting_type(f.field.data_type(), want, &MeetPlaces::set_operation))
        return fail(PlanError::make(Msg::common_type, shown_type(want), shown_type(f.field.data_type()), "UNION"));
      if (options_.literals_read) QL_BIND_CHECK(literal_reads_as(*branch_column(step, c).expr, want, options_.reading.forms));
      differs = true;
      exprs.push_back(alias(coerce(column_of(f), f.field.data_type(), want), f.field.name()));
    }
    if (differs) {
      QL_BIND_TRY(cast, make_projection(std::move(step), std::move(exprs)));
      step = std::move(cast);
    }
    return make_recursive_query(name, std::move(start), std::move(step), op->quantifier != gsp::SetQuantifier::All);
  }();
  ctes_.resize(mark);
  return r;
}

std::string Binder::with_key(const gsp::Ident& id) const { return key_of(id, options_.with_names); }

std::optional<PlanPtr> Binder::cte_plan(std::string_view name) {
  // Each reference has nodes of its own; the first may take the plan as it is.
  const auto take = [](CteBinding& b) -> PlanPtr {
    if (b.handed_out) return deep_copy(b.plan);
    b.handed_out = true;
    return b.plan;
  };
  if (top_siblings_)
    for (std::size_t i = top_siblings_->second; i > top_siblings_->first; --i)
      if (ctes_[i - 1].name == name) return take(ctes_[i - 1]);
  for (auto it = ctes_.rbegin(); it != ctes_.rend(); ++it)
    if (it->name == name) return take(*it);
  return std::nullopt;
}

}  // namespace quorlane::planner::bind
