// Plan nodes: building them with their schemas.
#include "engine/planner/plan/plan.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/planner/plan/lifetime.hpp"
#include "engine/planner/plan/utils.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner {

namespace {

// The size comes from the last enumerator, so Statement has to stay last in PlanKind. The names
// are indexed by enumerator value and must come in the same order.
constexpr std::array<std::string_view, static_cast<std::size_t>(PlanKind::Statement) + 1> kPlanNames = {
#define QL_PLAN(kind) #kind,
#include "engine/planner/plan/plans.def"
};
// LeftMark plays the same part here: it has to remain the last join type for the size to be right.
constexpr std::array<std::string_view, static_cast<std::size_t>(JoinType::LeftMark) + 1> kJoinWords = {
#define QL_JOIN_TYPE(kind, word) word,
#include "engine/planner/plan/plans.def"
};
// Catches a node type added without its kind, or the reverse. Only the counts are compared, not
// the order.
static_assert(std::variant_size_v<LogicalPlan::Node> == kPlanNames.size());

// Called through with_graveyard from the plan's destructor, with its node_ passed as void*. Moving
// the handles out leaves nulls behind, so destroying the node's members afterwards cannot descend
// into the inputs. Null handles are skipped, as there is nothing to release.
void bury_plan(detail::Graveyard& g, void* node) {
  std::visit(
      [&](auto& n) {
        using T = std::decay_t<decltype(n)>;
        T::inputs(n, [&](PlanPtr& p) {
          if (p) g.plans.push_back(std::move(p));
        });
        T::exprs_of(n, [&](ExprPtr& e) {
          if (e) g.exprs.push_back(std::move(e));
        });
      },
      *static_cast<LogicalPlan::Node*>(node));
}

PlanPtr make_node(LogicalPlan::Node node, PlanSchemaPtr schema) {
  return std::make_shared<const LogicalPlan>(std::move(node), std::move(schema));
}

PlanSchemaPtr share(PlanSchema s) { return std::make_shared<const PlanSchema>(std::move(s)); }

// One shared object serves each node without output columns, so these nodes allocate no schema.
const PlanSchemaPtr& empty_schema() {
  static const PlanSchemaPtr kEmpty = std::make_shared<const PlanSchema>();
  return kEmpty;
}

// The builders call this before they touch input->schema(), so that a missing input becomes an
// error and not a null dereference.
Result<void> require_input(const PlanPtr& p) {
  if (!p) return fail(PlanError::internal("a plan node without its input"));
  return {};
}

// The output fields of a list of expressions over `input`, wildcards expanded. Two outputs
// may share a name (SELECT a, a): a reference to it is ambiguous.
Result<PlanSchema> output_fields(const std::vector<ExprPtr>& exprs, const LogicalPlan& input_plan) {
  const PlanSchema& input = input_plan.schema();
  std::vector<QualifiedField> fields;
  for (const ExprPtr& e : exprs) {
    // A wildcard expands at its own position: with two input columns, the list x, *, y gives four
    // fields in the order x, the two columns, y.
    if (const auto* w = e->as<Wildcard>()) {
      auto expanded = expand_wildcard(*w, input_plan);
      if (!expanded) return fail(std::move(expanded).error());
      for (QualifiedField& f : *expanded) fields.push_back(std::move(f));
      continue;
    }
    auto f = to_field(*e, input);
    if (!f) return fail(std::move(f).error());
    fields.push_back(std::move(*f));
  }
  return PlanSchema::make(std::move(fields));
}

Result<void> check_boolean(const ExprPtr& predicate, const PlanSchema& schema, Msg refusal) {
  auto t = data_type(*predicate, schema);
  if (!t) return fail(std::move(t).error());
  // An untyped NULL is accepted as a condition beside Boolean; any other type is refused with the
  // message the caller chose.
  if (t->kind() != TypeKind::Boolean && !t->is_null()) return fail(PlanError::make(refusal, shown_type(*t)));
  return {};
}

// SQL LIKE over characters: % any run, _ one character.
bool like_match(const std::u32string& text, const std::u32string& pattern) {
  std::size_t t = 0, p = 0, star = std::u32string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == U'_' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'%') {
      star = p++;
      mark = t;
    } else if (star != std::u32string::npos) {
      // The latest % takes in one more character, and matching restarts just behind it. Since mark
      // only grows, the retries come to an end.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'%') ++p;
  // The text is used up here and trailing % have been skipped: ab matches ab%%, but not ab_, whose
  // _ still needs a character.
  return p == pattern.size();
}

// Applied to both the name and the pattern, which makes the match ignore case. Decoding first lets
// _ stand for a whole character, not for one byte of it.
std::u32string folded(std::string_view s) {
  return base::decode_utf8_all(base::to_lower_full(s), base::Utf8Rules::Pattern);
}

}  // namespace

std::string_view plan_kind_name(PlanKind kind) { return kPlanNames[static_cast<std::size_t>(kind)]; }
std::string_view join_type_word(JoinType type) { return kJoinWords[static_cast<std::size_t>(type)]; }

// The body runs before node_ is destroyed, which is the last moment at which its children can
// still be moved out.
LogicalPlan::~LogicalPlan() { detail::with_graveyard(bury_plan, &node_); }

std::vector<PlanPtr> LogicalPlan::inputs() const {
  std::vector<PlanPtr> out;
  std::visit([&](const auto& n) { std::decay_t<decltype(n)>::inputs(n, [&](const PlanPtr& p) { out.push_back(p); }); },
             node_);
  return out;
}

std::vector<ExprPtr> LogicalPlan::expressions() const {
  std::vector<ExprPtr> out;
  std::visit(
      [&](const auto& n) { std::decay_t<decltype(n)>::exprs_of(n, [&](const ExprPtr& e) { out.push_back(e); }); },
      node_);
  return out;
}

namespace {

struct ColumnHash {
  std::size_t operator()(const Column& c) const { return c.hash(); }
};

// The steps run in a fixed order: choose the fields, filter by ILIKE, remove, replace, rename.
// Each step looks names up in what the earlier ones left, so a removed column can no longer be
// replaced or renamed. Empty using_groups turn the merging of join columns off.
Result<std::vector<QualifiedField>> wildcard_fields(const Wildcard& w, const PlanSchema& input,
                                                    const std::vector<std::vector<Column>>& using_groups) {
  std::vector<QualifiedField> fields;
  if (w.qualifier) {
    const auto positions = input.positions_qualified_by(*w.qualifier);
    // A qualifier that matches no field is an error, not an empty expansion.
    if (positions.empty()) return fail(PlanError::make(Msg::invalid_qualifier, w.qualifier->to_string()));
    for (std::size_t i : positions) fields.push_back(input.at(i));
  } else {
    fields.assign(input.fields().begin(), input.fields().end());
    // A column a USING or NATURAL join made one shows once, as its first member.
    if (!using_groups.empty()) {
      std::unordered_map<Column, std::size_t, ColumnHash> group_of;
      for (std::size_t g = 0; g < using_groups.size(); ++g)
        for (const Column& c : using_groups[g]) group_of.emplace(c, g);
      std::vector<bool> kept(using_groups.size(), false);
      // For t1 JOIN t2 USING (id) the fields t1.id, t1.x, t2.id, t2.y become t1.id, t1.x, t2.y.
      // The predicate has state and relies on being asked in field order; kept is captured by
      // reference, so copies of the predicate share it.
      std::erase_if(fields, [&](const QualifiedField& f) {
        const auto it = group_of.find(Column{f.qualifier, f.field.name()});
        if (it == group_of.end()) return false;
        // Marks the group as shown and returns false, so its first field stays; later fields of
        // the group are erased.
        if (!kept[it->second]) return !(kept[it->second] = true);
        return true;
      });
    }
  }
  const WildcardOptions& o = w.options;
  if (o.ilike) {
    const std::u32string pattern = folded(*o.ilike);
    std::erase_if(fields, [&](const QualifiedField& f) { return !like_match(folded(f.field.name()), pattern); });
  }
  // Finds the first remaining field with exactly this name, whatever its qualifier. The error
  // lists the columns of the whole input, including those already filtered out.
  const auto position = [&](const std::string& name) -> Result<std::size_t> {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].field.name() == name) return i;
    return fail(PlanError::field_not_found(w.qualifier, name, input.qualified_names()));
  };
  // EXCLUDE and EXCEPT work alike. The lookup only proves that the name exists; the erase then
  // removes each field that bears it, for example both t1.a and t2.a.
  for (const auto* names : {&o.exclude, &o.except}) {
    for (const std::string& name : *names) {
      auto i = position(name);
      if (!i) return fail(std::move(i).error());
      std::erase_if(fields, [&](const QualifiedField& f) { return f.field.name() == name; });
    }
  }
  for (const ReplaceItem& r : o.replace) {
    auto i = position(r.name);
    if (!i) return fail(std::move(i).error());
    // The expression is typed against the full input, so it may use a column that the wildcard
    // itself has dropped.
    auto f = to_field(*r.expr, input);
    if (!f) return fail(std::move(f).error());
    // The replacement keeps its place and name but loses the qualifier, because it is now a
    // computed value and no longer a column of that table.
    fields[*i] = QualifiedField{std::nullopt, f->field.with_name(r.name)};
  }
  // Renames run one after another, so a pair can refer to a name that an earlier pair produced.
  // The qualifier stays.
  for (const auto& [from, to] : o.rename) {
    auto i = position(from);
    if (!i) return fail(std::move(i).error());
    fields[*i].field = fields[*i].field.with_name(to);
  }
  return fields;
}

}  // namespace

// Finds the sets of columns that USING joins made one. The index mirrors the groups while they are
// built, so each column belongs to one group at a time.
std::vector<std::vector<Column>> using_columns(const LogicalPlan& plan) {
  std::vector<std::vector<Column>> groups;
  std::unordered_map<Column, std::size_t, ColumnHash> index;  // column -> its group
  const auto group_of = [&](const Column& c) -> std::optional<std::size_t> {
    const auto it = index.find(c);
    if (it == index.end()) return std::nullopt;
    return it->second;
  };
  // Writing the index entry also moves a column: if it was in another group, it now points to g.
  // The caller has to empty the old group.
  const auto put = [&](std::size_t g, const Column& c, bool front) {
    auto& members = groups[g];
    members.insert(front ? members.begin() : members.end(), c);
    index[c] = g;
  };
  std::vector<const LogicalPlan*> stack{&plan};
  std::vector<const plan::Join*> joins;
  while (!stack.empty()) {
    const LogicalPlan* p = stack.back();
    stack.pop_back();
    if (const auto* j = p->as<plan::Join>(); j && j->constraint == JoinConstraint::Using) joins.push_back(j);
    // The vector from inputs() dies with the loop, but the nodes are still owned by p, so the raw
    // pointers remain valid.
    for (const PlanPtr& in : p->inputs()) stack.push_back(in.get());
  }
  // Inner joins first, so that a chain of USING joins merges into one group per name.
  for (auto it = joins.rbegin(); it != joins.rend(); ++it) {
    // For a JOIN b USING (id) JOIN c USING (id), the inner join creates [a.id, b.id]. The outer
    // pair a.id and c.id then finds that group through a.id and extends it to [a.id, b.id, c.id].
    for (const auto& [l, r] : (*it)->on) {
      // A side keyed by its own merged value (a COALESCE of its members) groups by its first.
      const std::vector<Column> lcols = l->as<Column>() ? std::vector<Column>{} : expr_columns(*l);
      const Column* lc = l->as<Column>() ? l->as<Column>() : lcols.empty() ? nullptr : &lcols.front();
      const std::vector<Column> rcols = r->as<Column>() ? std::vector<Column>{} : expr_columns(*r);
      const Column* rc = r->as<Column>() ? r->as<Column>() : rcols.empty() ? nullptr : &rcols.front();
      // A key without any column, such as a constant, has nothing to group by.
      if (!lc || !rc) continue;
      // Both lookups happen before put() changes the index. If the two columns already share a
      // group, none of the branches below applies.
      const auto gl = group_of(*lc), gr = group_of(*rc);
      if (gl && gr && *gl != *gr) {
        // The merged group keeps the left's members first; emptied groups are dropped below.
        for (const Column& c : std::exchange(groups[*gr], {})) put(*gl, c, false);
      } else if (gl && !gr) {
        put(*gl, *rc, false);
      } else if (!gl && gr) {
        // The left column goes to the front, so the group still starts with the column from the
        // left side.
        put(*gr, *lc, true);
      } else if (!gl) {
        groups.emplace_back();
        put(groups.size() - 1, *lc, false);
        put(groups.size() - 1, *rc, false);
      }
    }
  }
  // This must wait until the loop is over: erasing shifts the positions that the index refers to.
  std::erase_if(groups, [](const std::vector<Column>& g) { return g.empty(); });
  return groups;
}

// A bare schema does not tell which joins produced it, so join columns are not merged here.
Result<std::vector<QualifiedField>> expand_wildcard(const Wildcard& w, const PlanSchema& input) {
  return wildcard_fields(w, input, {});
}

Result<std::vector<QualifiedField>> expand_wildcard(const Wildcard& w, const LogicalPlan& input) {
  // A qualified wildcard shows one table's columns, its join column included, so the walk over the
  // plan's joins is spared.
  return wildcard_fields(w, input.schema(), w.qualifier ? std::vector<std::vector<Column>>{} : using_columns(input));
}

Result<std::vector<ExprPtr>> projection_field_exprs(const plan::Projection& p) {
  std::vector<ExprPtr> out;
  for (const auto& e : p.exprs) {
    const auto* w = e->as<Wildcard>();
    if (!w) {
      out.push_back(e);
      continue;
    }
    auto fields = expand_wildcard(*w, *p.input);
    if (!fields) return fail(std::move(fields).error());
    // The qualifier is kept where there is one, so that columns of the same name from two tables
    // stay distinct references.
    for (const auto& f : *fields) out.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
  }
  return out;
}

Result<PlanPtr> make_projection(PlanPtr input, std::vector<ExprPtr> exprs) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  // The schema is worked out while exprs and input are still intact; both are moved into the node
  // afterwards. The other builders keep the same order.
  auto schema = output_fields(exprs, *input);
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::Projection{std::move(exprs), std::move(input)}, share(std::move(*schema)));
}

Result<PlanPtr> make_filter(PlanPtr input, ExprPtr predicate) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  if (auto r = check_boolean(predicate, input->schema(), Msg::filter_not_boolean); !r) return fail(std::move(r).error());
  // The handle is taken before input is moved. The order in which function arguments are evaluated
  // is not fixed, so reading it inside the call could meet an emptied pointer. A filter shares its
  // input's schema object.
  PlanSchemaPtr schema = input->schema_ptr();
  return make_node(plan::Filter{std::move(predicate), std::move(input)}, std::move(schema));
}

Result<PlanPtr> make_window(PlanPtr input, std::vector<ExprPtr> window_exprs) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  const auto input_fields = input->schema().fields();
  // The output is each input field followed by one field for each window expression: three columns
  // and two window calls give five.
  std::vector<QualifiedField> fields(input_fields.begin(), input_fields.end());
  for (const ExprPtr& e : window_exprs) {
    auto f = to_field(*e, input->schema());
    if (!f) return fail(std::move(f).error());
    fields.push_back(std::move(*f));
  }
  auto schema = PlanSchema::make(std::move(fields));
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::Window{std::move(input), std::move(window_exprs)}, share(std::move(*schema)));
}

// The output lists the group fields first and the aggregates after them, each in the order given.
// All expressions are typed against the input, not against each other.
Result<PlanPtr> make_aggregate(PlanPtr input, std::vector<ExprPtr> group_exprs, std::vector<ExprPtr> aggr_exprs) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  const PlanSchema& in = input->schema();
  std::vector<QualifiedField> fields;
  for (const ExprPtr& g : group_exprs) {
    // GROUPING SETS ((a, b), (b, c)) gives the fields a, b, c. Members are compared by structure,
    // so b counts once even when it is two separate objects.
    if (const auto* set = g->as<GroupingSet>()) {
      // Each member once, in order of first appearance; a row of another set has it NULL.
      std::vector<const Expr*> members;
      for (const auto& s : set->sets)
        for (const ExprPtr& e : s)
          if (std::none_of(members.begin(), members.end(), [&](const Expr* m) { return equal(*m, *e); }))
            members.push_back(e.get());
      // The members are raw pointers into group_exprs, which therefore must not be moved before
      // this loop is done.
      for (const Expr* m : members) {
        auto f = to_field(*m, in);
        if (!f) return fail(std::move(f).error());
        f->field = f->field.with_nullable(true);
        fields.push_back(std::move(*f));
      }
      continue;
    }
    auto f = to_field(*g, in);
    if (!f) return fail(std::move(f).error());
    fields.push_back(std::move(*f));
  }
  for (const ExprPtr& a : aggr_exprs) {
    auto f = to_field(*a, in);
    if (!f) return fail(std::move(f).error());
    fields.push_back(std::move(*f));
  }
  auto schema = PlanSchema::make(std::move(fields));
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::Aggregate{std::move(input), std::move(group_exprs), std::move(aggr_exprs)},
                   share(std::move(*schema)));
}

Result<PlanPtr> make_sort(PlanPtr input, std::vector<SortExpr> exprs) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  // The types are worked out only to report keys that do not resolve against the input; sorting
  // changes no field.
  for (const SortExpr& s : exprs)
    if (auto t = data_type(*s.expr, input->schema()); !t) return fail(std::move(t).error());
  PlanSchemaPtr schema = input->schema_ptr();
  return make_node(plan::Sort{std::move(exprs), std::move(input), std::nullopt}, std::move(schema));
}

// True when the join outputs columns from both inputs. make_join uses this to decide whether the
// output schema is enough to check the filter.
bool join_keeps_both_sides(JoinType type) {
  switch (type) {
    case JoinType::LeftSemi:
    case JoinType::LeftAnti:
    case JoinType::RightSemi:
    case JoinType::RightAnti:
    case JoinType::LeftMark: return false;
    default: return true;
  }
}

Result<PlanSchema> join_schema(const PlanSchema& ls, const PlanSchema& rs, JoinType type) {
  switch (type) {
    case JoinType::LeftSemi:
    case JoinType::LeftAnti: return ls;
    case JoinType::RightSemi:
    case JoinType::RightAnti: return rs;
    case JoinType::LeftMark: {
      std::vector<QualifiedField> fields(ls.fields().begin(), ls.fields().end());
      // A mark join outputs the left columns and an unqualified, non-null Boolean named mark.
      fields.push_back({std::nullopt, Field("mark", DataType::boolean(), false)});
      return PlanSchema::make(std::move(fields));
    }
    default: {
      // The side that may lack a partner becomes nullable: the right side of a left join, the left
      // side of a right join, and both sides of a full join.
      const bool left_nullable = type == JoinType::Right || type == JoinType::Full;
      const bool right_nullable = type == JoinType::Left || type == JoinType::Full;
      // Extending the left input's schema in place keeps a chain of joins linear.
      if (!left_nullable) return ls.join(right_nullable ? rs.with_nullable_fields() : rs);
      return ls.with_nullable_fields().join(right_nullable ? rs.with_nullable_fields() : rs);
    }
  }
}

Result<PlanPtr> make_join(PlanPtr left, PlanPtr right, JoinType type, JoinKeys on, ExprPtr filter,
                          JoinConstraint constraint, bool null_equals_null, bool written_cross) {
  if (auto r = require_input(left); !r) return fail(std::move(r).error());
  if (auto r = require_input(right); !r) return fail(std::move(r).error());
  const PlanSchema& ls = left->schema();
  const PlanSchema& rs = right->schema();
  // Each key is resolved against its own side only, so a pair written the wrong way round fails
  // unless the name also exists on the other side.
  for (const auto& [l, r] : on) {
    if (auto t = data_type(*l, ls); !t) return fail(std::move(t).error());
    if (auto t = data_type(*r, rs); !t) return fail(std::move(t).error());
  }
  auto out = join_schema(ls, rs, type);
  if (!out) return fail(std::move(out).error());
  // A null filter means that there is no extra condition. For a semi or anti join the combined
  // schema is built for this check alone and is not part of the node.
  if (filter) {
    // The filter sees both sides whatever the join outputs.
    auto both = join_keeps_both_sides(type) ? out : ls.join(rs);
    if (!both) return fail(std::move(both).error());
    if (auto r = check_boolean(filter, *both, Msg::join_filter_not_boolean); !r) return fail(std::move(r).error());
  }
  return make_node(plan::Join{std::move(left), std::move(right), std::move(on), std::move(filter), type, constraint,
                              null_equals_null, written_cross},
                   share(std::move(*out)));
}

// The first input gives the names, qualifiers and types of the output; the later ones can only
// make a column nullable. If the first column is NOT NULL in input one and nullable in input two,
// the union's is nullable.
Result<PlanPtr> make_union(std::vector<PlanPtr> inputs) {
  if (inputs.size() < 2) return fail(PlanError::make(Msg::union_needs_inputs, inputs.size()));
  for (const PlanPtr& p : inputs)
    if (auto r = require_input(p); !r) return fail(std::move(r).error());
  const auto first_fields = inputs.front()->schema().fields();
  std::vector<QualifiedField> fields(first_fields.begin(), first_fields.end());
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const PlanSchema& s = inputs[i]->schema();
    // Checked before the fields are read in pairs, because s.at(c) relies on equal widths.
    if (s.size() != fields.size())
      return fail(PlanError::make(Msg::set_operation_arity, "UNION", fields.size(), s.size()));
    for (std::size_t c = 0; c < fields.size(); ++c)
      if (s.at(c).field.is_nullable()) fields[c].field = fields[c].field.with_nullable(true);
  }
  auto schema = PlanSchema::make(std::move(fields));
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::Union{std::move(inputs)}, share(std::move(*schema)));
}

Result<PlanPtr> make_table_scan(TableReference table_name, TableProviderPtr source) {
  if (!source) return fail(PlanError::internal("a table scan without its table"));
  // The provider may return a schema it already keeps for this name, so repeated scans can share
  // one. The call comes before source and table_name are moved.
  auto schema = source->scan_schema(table_name);
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::TableScan{std::move(table_name), std::move(source), {}}, std::move(*schema));
}

PlanPtr make_empty_relation(bool produce_one_row, PlanSchemaPtr schema) {
  // A null schema stands for no columns and is replaced by the shared empty one, so the node
  // always has a schema.
  return make_node(plan::EmptyRelation{produce_one_row}, schema ? std::move(schema) : empty_schema());
}

Result<PlanPtr> make_subquery_alias(PlanPtr input, TableReference alias) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  // A scan's fields under another name are a scan's output under that name.
  if (const auto* scan = input->as<plan::TableScan>(); scan && scan->source) {
    auto schema = scan->source->scan_schema(alias);
    if (!schema) return fail(std::move(schema).error());
    return make_node(plan::SubqueryAlias{std::move(input), std::move(alias)}, std::move(*schema));
  }
  // Any other input has its fields requalified under the alias in a schema of its own.
  auto schema = input->schema().requalify(alias);
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::SubqueryAlias{std::move(input), std::move(alias)}, share(std::move(*schema)));
}

// Either bound may be null, meaning that it is not set. The expressions are stored without a type
// check.
Result<PlanPtr> make_limit(PlanPtr input, ExprPtr skip, ExprPtr fetch) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  PlanSchemaPtr schema = input->schema_ptr();
  return make_node(plan::Limit{std::move(skip), std::move(fetch), std::move(input)}, std::move(schema));
}

Result<PlanPtr> make_limit_rows(PlanPtr input, std::optional<std::int64_t> skip, std::optional<std::int64_t> fetch) {
  // An absent bound becomes null, while a given 0 becomes a literal 0: a fetch of 0 is not the
  // same as no fetch.
  return make_limit(std::move(input), skip ? lit_int64(*skip) : nullptr, fetch ? lit_int64(*fetch) : nullptr);
}

// There is no error path here, so the caller must pass a non-null input.
PlanPtr make_distinct(PlanPtr input) {
  PlanSchemaPtr schema = input->schema_ptr();
  return make_node(plan::Distinct{plan::Distinct::Form::All, std::move(input), {}, {}, std::nullopt},
                   std::move(schema));
}

Result<PlanPtr> make_distinct_on(PlanPtr input, std::vector<ExprPtr> on_expr, std::vector<ExprPtr> select_expr,
                                 std::optional<std::vector<SortExpr>> sort_expr) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  // The ON and sort expressions are resolved against the input, so they may use columns that are
  // not selected. The output schema comes from select_expr alone.
  for (const ExprPtr& e : on_expr)
    if (auto t = data_type(*e, input->schema()); !t) return fail(std::move(t).error());
  if (sort_expr)
    for (const SortExpr& s : *sort_expr)
      if (auto t = data_type(*s.expr, input->schema()); !t) return fail(std::move(t).error());
  auto schema = output_fields(select_expr, *input);
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::Distinct{plan::Distinct::Form::On, std::move(input), std::move(on_expr),
                                  std::move(select_expr), std::move(sort_expr)},
                   share(std::move(*schema)));
}

Result<PlanPtr> make_values(std::vector<std::vector<ExprPtr>> rows) {
  // The values are typed against an empty schema, as a VALUES row has no columns to refer to.
  const PlanSchema none;
  // The first row sets the width; without rows the result has no columns.
  const std::size_t width = rows.empty() ? 0 : rows.front().size();
  std::vector<DataType> types(width);
  std::vector<bool> nullable(width, false);
  for (const auto& row : rows) {
    if (row.size() != width) return fail(PlanError::make(Msg::values_arity, width, row.size()));
    for (std::size_t c = 0; c < width; ++c) {
      auto t = data_type(*row[c], none);
      if (!t) return fail(std::move(t).error());
      // The namespace is spelled out because the local vector of the same name hides the function.
      auto n = planner::nullable(*row[c], none);
      if (!n) return fail(std::move(n).error());
      // A column takes the type of its first value that is not an untyped NULL: the rows (NULL)
      // and (2) give it the type of 2. Later values do not change it. A column of NULLs alone
      // keeps the null type and is marked nullable below.
      if (types[c].is_null()) types[c] = std::move(*t);
      nullable[c] = nullable[c] || *n;
    }
  }
  std::vector<QualifiedField> fields;
  for (std::size_t c = 0; c < width; ++c)
    fields.push_back({std::nullopt, Field("column" + std::to_string(c + 1), types[c], nullable[c] || types[c].is_null())});
  auto schema = PlanSchema::make(std::move(fields));
  if (!schema) return fail(std::move(schema).error());
  return make_node(plan::Values{std::move(rows)}, share(std::move(*schema)));
}

Result<PlanPtr> make_unnest(PlanPtr input, std::vector<Column> columns, std::optional<std::string> offset,
                            bool ordinality) {
  if (auto r = require_input(input); !r) return fail(std::move(r).error());
  const PlanSchema& in = input->schema();
  // Has one slot for each input field, and a filled slot marks a field to unnest. Going by
  // position keeps the output in input order, whatever the order of columns.
  std::vector<std::optional<std::size_t>> unnested(in.size());
  std::vector<ExprPtr> column_exprs;
  for (Column& c : columns) {
    auto i = in.index_of(c.relation, c.name);
    if (!i) return fail(std::move(i).error());
    const TypeKind k = in.at(*i).field.data_type().kind();
    // Null is let through beside lists and structs, so unnesting an untyped NULL is not an error.
    if (k != TypeKind::List && k != TypeKind::Struct && k != TypeKind::Null)
      return fail(PlanError::make(Msg::unnest_non_list));
    unnested[*i] = *i;
    column_exprs.push_back(col(std::move(c)));
  }
  std::vector<QualifiedField> fields;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const QualifiedField& f = in.at(i);
    if (!unnested[i]) {
      fields.push_back(f);
      continue;
    }
    // A list becomes one field of its item type, while a struct becomes one field for each member.
    // With id, a list tags and a struct of x and y, unnesting the last two gives id, tags, x, y.
    const DataType& t = f.field.data_type();
    if (t.kind() == TypeKind::List) {
      fields.push_back({f.qualifier, Field(f.field.name(), t.list_item().data_type(), true)});
    } else if (t.kind() == TypeKind::Struct) {
      for (const Field& member : t.struct_fields()) fields.push_back({f.qualifier, member.with_nullable(true)});
    } else {
      fields.push_back({f.qualifier, f.field.with_nullable(true)});
    }
  }
  // The position column comes last, without a qualifier, and is never NULL.
  if (offset) fields.push_back({std::nullopt, Field(*offset, DataType::int64(), false)});
  auto schema = PlanSchema::make(std::move(fields));
  if (!schema) return fail(std::move(schema).error());
  // Testing offset after the move still works: a moved-from optional stays engaged, only its
  // string is given away. Ordinality without an offset name is stored as false.
  return make_node(plan::Unnest{std::move(input), std::move(column_exprs), std::move(offset), offset && ordinality},
                   share(std::move(*schema)));
}

Result<PlanPtr> make_recursive_query(std::string name, PlanPtr static_term, PlanPtr recursive_term, bool is_distinct) {
  if (auto r = require_input(static_term); !r) return fail(std::move(r).error());
  if (auto r = require_input(recursive_term); !r) return fail(std::move(r).error());
  const std::size_t a = static_term->schema().size(), b = recursive_term->schema().size();
  // Only the number of columns is compared, and the static term alone decides the names, types and
  // nullability of the result.
  if (a != b) return fail(PlanError::make(Msg::set_operation_arity, "UNION", a, b));
  PlanSchemaPtr schema = static_term->schema_ptr();
  return make_node(plan::RecursiveQuery{std::move(name), std::move(static_term), std::move(recursive_term), is_distinct},
                   std::move(schema));
}

PlanPtr make_dml(TableReference table_name, TableSchemaPtr table_schema, WriteOp op, PlanPtr input,
                 PlanPtr returning) {
  // Each write outputs a single unsigned count, whatever table it targets. The schema is built on
  // first use and shared by later calls.
  static const PlanSchemaPtr kCount =
      share(std::move(PlanSchema::make({{std::nullopt, Field("count", DataType::uint64(), false)}})).value());
  return make_node(plan::Dml{std::move(table_name), std::move(table_schema), op, std::move(input), std::move(returning)},
                   kCount);
}

PlanPtr make_ddl(DdlKind kind, TableReference name, PlanPtr input, bool or_replace) {
  return make_node(plan::Ddl{kind, std::move(name), std::move(input), or_replace}, empty_schema());
}

PlanPtr make_explain(PlanPtr plan, bool verbose) {
  // The output is two text columns that describe the plan, so the explained plan's own columns do
  // not appear.
  static const PlanSchemaPtr kExplain =
      share(std::move(PlanSchema::make({{std::nullopt, Field("plan_type", DataType::utf8(), false)},
                                        {std::nullopt, Field("plan", DataType::utf8(), false)}}))
                .value());
  return make_node(plan::Explain{std::move(plan), verbose}, kExplain);
}

PlanPtr make_statement(std::string description) {
  return make_node(plan::Statement{std::move(description)}, empty_schema());
}

}  // namespace quorlane::planner
