/*
 * Traces the output columns of a query back to their sources and records one edge per distinct run
 * of source leaves. For each output column a tree of lineage nodes is built under a budget shared
 * by the whole statement, then walked depth first, with the steps from the output down to the
 * current node held on one stack. At a leaf the stack is reversed into the edge. A column whose
 * tree breaks the budget yields an error entry instead of edges.
 */
#include "sql/analysis/column_lookup.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "sql/analysis/scopes.hpp"
#include "sql/generator/generator.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace {

// `t.id` gives `id`; a name without a dot comes back whole.
std::string after_last_dot(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// For `(A UNION B) EXCEPT C` this returns A, the branch that names the output columns of a set
// operation. It loops instead of recursing, so a long chain costs no stack, and the result refers
// into the tree passed in.
const Expression& leftmost_query(const Expression& e) {
  const Expression* q = &e;
  for (;;) {
    switch (q->kind()) {
      case Kind::Union:
        q = &q->get<Kind::Union>().left;
        break;
      case Kind::Intersect:
        q = &q->get<Kind::Intersect>().left;
        break;
      case Kind::Except:
        q = &q->get<Kind::Except>().left;
        break;
      case Kind::Cte:
        q = &q->get<Kind::Cte>().this_;
        break;
      default:
        return *q;
    }
  }
}

class Flattener {
 public:
  explicit Flattener(ColumnLookupResult& out) : out_(out), generator_(Generator::create()) {}

  void flatten(const LineageNode& node, const std::string& target, std::uint8_t cls, std::vector<LineageStep> steps) {
    // The steps above a node are one stack, copied only into an edge that is kept: a copy per
    // leaf costs the text of every step above it, once per column a long expression reads.
    path_ = std::move(steps);
    walk(node, target, cls);
  }

 private:
  // `cls` is passed by value, so what one subtree raises it to does not reach its siblings. Once
  // it is 2 it stays 2 down to the leaf.
  void walk(const LineageNode& node, const std::string& target, std::uint8_t cls) {
    std::string sql = render(*node.expression);
    if (!node.downstream.empty()) {
      std::string kind = "passthrough";
      // Two or more inputs mean the value is computed, whatever the expression looks like.
      if (node.downstream.size() >= 2) {
        kind = "transform";
        cls = 2;
      } else if (const auto* a = node.expression->get_if<Kind::Alias>()) {
        const auto* c = a->this_.get_if<Kind::Column>();
        // A single input can still be computed: `a + 1 AS x` reads one column but is a transform.
        if (!c) {
          kind = "transform";
          cls = 2;
        } else if (c->name.name != a->alias.name) {
          // `a AS b` is a rename and gives class 1, while `a AS a` stays a passthrough and leaves
          // the class alone.
          kind = "alias";
          if (cls != 2) cls = 1;
        }
      }
      path_.push_back(LineageStep{std::move(sql), std::move(kind)});
      ++path_version_;
      for (const LineageNode& child : node.downstream) {
        // A star has no output name of its own, so each child supplies one: under `*`, a child
        // named `t.id` gets the target `id`. Any other target goes down unchanged.
        const std::string child_target = target == "*" ? after_last_dot(child.name) : target;
        // The tree is as deep as the lookup let it grow; the guard costs nothing above that.
        maybe_grow([&] { walk(child, child_target, cls); });
      }
      path_.pop_back();
      // The version only grows, so returning to an earlier path gives it a new number. Equal paths
      // may then differ in version, which at worst keeps a repeated edge.
      ++path_version_;
      return;
    }
    const Expression& e = *node.expression;
    const Expression& source = *node.source;
    LineageEdge edge;
    // Tested ahead of the plain table case, because a star leaf can have a table as its source too
    // and would otherwise be recorded as "table".
    if (e.is(Kind::Star)) {
      if (const auto* t = source.get_if<Kind::Table>()) {
        edge.source_table = lookup::table_qualified_name(*t);
      } else if (const auto* sel = source.get_if<Kind::Select>();
                 sel && sel->from && !sel->from->expressions.empty()) {
        // Only the first FROM item is looked at; if it is not a table, the edge gets no source
        // table.
        if (const auto* first = sel->from->expressions.front().get_if<Kind::Table>())
          edge.source_table = lookup::table_qualified_name(*first);
      }
      edge.source_column = after_last_dot(node.name);
      finish(edge, std::move(sql), "star", 1, target, cls);
    } else if (e.is(Kind::Placeholder)) {
      finish(edge, std::move(sql), "placeholder", 2, target, cls);
    } else if (const auto* t = source.get_if<Kind::Table>()) {
      edge.source_table = lookup::table_qualified_name(*t);
      edge.source_column = after_last_dot(node.name);
      finish(edge, std::move(sql), "table", 0, target, cls);
    } else if (const auto* c = e.get_if<Kind::Column>()) {
      if (c->table()) edge.source_table = c->table()->name;
      edge.source_column = c->name.name;
      finish(edge, std::move(sql), "unknown", 3, target, cls);
    }
    // A leaf that is neither (a literal, a call without columns) names no source.
  }

  std::string render(const Expression& e) {
    // An expression the generator cannot write becomes an empty text, so its step is kept and the
    // walk goes on.
    auto text = generator_.generate(e);
    return text ? std::move(*text) : std::string();
  }

  void finish(LineageEdge& edge, std::string sql, const char* kind, std::uint8_t leaf_kind, const std::string& target,
              std::uint8_t cls) {
    // A leaf beside an equal one under the same steps (`a + a + a`) adds nothing the first did not.
    if (!out_.edges.empty() && kept_version_ == path_version_ && kept_from_ == out_.edges.size()) {
      const LineageEdge& last = out_.edges.back();
      if (last.source_table == edge.source_table && last.source_column == edge.source_column &&
          last.target_column == target && last.transform_class == cls && last.leaf_kind == leaf_kind &&
          last.steps.front().sql == sql && last.steps.front().step_kind == kind)
        return;
    }
    std::vector<LineageStep> steps;
    steps.reserve(path_.size() + 1);
    steps.push_back(LineageStep{std::move(sql), kind});
    // Built from the output column down; read from the source up.
    steps.insert(steps.end(), path_.rbegin(), path_.rend());
    edge.target_column = target;
    edge.lineage_kind = "direct";
    edge.steps = std::move(steps);
    edge.transform_class = cls;
    edge.leaf_kind = leaf_kind;
    out_.edges.push_back(std::move(edge));
    kept_version_ = path_version_;
    kept_from_ = out_.edges.size();
  }

  ColumnLookupResult& out_;
  std::vector<LineageStep> path_;
  // Changes whenever the path does, so equal versions mean equal paths.
  std::uint64_t path_version_ = 0;
  // A value the path version does not reach in practice, so the first leaf is never matched
  // against an edge that an earlier Flattener left in the same result.
  std::uint64_t kept_version_ = ~std::uint64_t(0);
  std::size_t kept_from_ = 0;
  Generator generator_;
};

}  // namespace

namespace lookup {

// `steps` are those above `node`, output column first; they end up reversed at the tail of each
// edge. Edges are appended, so one result can gather many columns.
void flatten_node(const LineageNode& node, const std::string& target, std::uint8_t transform_class,
                  std::vector<LineageStep> steps, ColumnLookupResult& out) {
  Flattener(out).flatten(node, target, transform_class, std::move(steps));
}

}  // namespace lookup

ColumnLookupResult column_lookup_statement(const Expression& statement, bool skip) {
  ColumnLookupResult out;
  const Scope root = scope::build(statement);
  LineageBudget budget;
  const std::string too_large = Error::parse(0, 0, 0, 0, lookup::budget_message()).to_string();
  const Expression& stmt = *root.expression;
  if (const auto* sel = stmt.get_if<Kind::Select>()) {
    VisibleCtes visible;
    for (const Scope& c : root.cte_scopes) visible.push_back(&c);
    for (std::size_t i = 0; i < sel->expressions.size(); ++i) {
      const Expression& projection = sel->expressions[i];
      // An unnamed projection is named by its zero-based position: in `SELECT a, b + 1` the second
      // becomes `_1`.
      const std::string target = lookup::output_name(projection).value_or("_" + std::to_string(i));
      // The projection's own node is made here by hand, so it is charged to the budget here.
      ++budget.used;
      LineageNode node{target, node_within(root.expression, projection), root.expression, {}};
      if (projection.is(Kind::Star)) {
        lookup::expand_star(node, root, visible, 1, skip, budget);
      } else {
        lookup::add_reads(node, projection, root, visible, 0, skip, budget);
      }
      // A tree cut short by the budget would be lineage with parts silently missing.
      if (budget.exhausted()) {
        out.errors.emplace_back(target, too_large);
        continue;
      }
      lookup::flatten_node(node, target, 0, {}, out);
    }
  } else if (stmt.is(Kind::Union) || stmt.is(Kind::Intersect) || stmt.is(Kind::Except)) {
    // Column names and their number come from the leftmost SELECT, while the lineage is looked up
    // by position from the root, across the whole set operation.
    const auto* left = leftmost_query(stmt).get_if<Kind::Select>();
    if (!left) return out;
    const VisibleCtes none;
    for (std::size_t i = 0; i < left->expressions.size(); ++i) {
      auto name = lookup::output_name(left->expressions[i]);
      // An unnamed column is skipped here with neither edge nor error, unlike the plain SELECT
      // case with its positional names.
      if (!name) continue;
      auto node = lookup::to_node(ColumnSelector::at(i), root, none, 0, skip, budget);
      if (!node) {
        out.errors.emplace_back(*name, node.error().to_string());
      } else if (budget.exhausted()) {
        out.errors.emplace_back(*name, too_large);
      } else {
        lookup::flatten_node(*node, *name, 0, {}, out);
      }
    }
  }
  // Other statements (INSERT, UPDATE, CREATE TABLE AS SELECT ...) have no output columns here.
  return out;
}

}  // namespace vernatic
