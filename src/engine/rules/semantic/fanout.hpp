// How the joins below an aggregation or a DISTINCT multiply the rows of each relation they
// join: the relations (tables, and derived tables read as the table they pass through or as
// the keys they group by), the equalities that join them, and each join's direction as the
// schema's foreign and primary keys tell it. A join of a child to its parent keeps the
// child's rows; the other way it repeats the parent's, once per child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/rules/semantic/helpers.hpp"

namespace quorlane::rules::semantic {

class JoinFanout {
 public:
  // The relations of the joins and filters at and below `root`, up to the first node of any
  // other kind; a derived table is one relation.
  // With `through_derived`, a derived table of joined rows that passes each row on (no
  // grouping, DISTINCT or LIMIT) is read as its joins: its columns as the expressions it selects.
  JoinFanout(const pl::LogicalPlan& root, const Context& cx, bool through_derived = false);

  // The relation a column reads from, by its qualifier.
  std::optional<std::size_t> relation_of(const pl::Column& c) const;
  // The first join, walking out from relation `r` along the joins the keys tell, that repeats
  // the rows of what is walked from: (the parent's name, the child's name). None when every
  // join reached keeps them.
  std::optional<std::pair<std::string, std::string>> repeats(std::size_t r) const;
  // Whether `columns` of relation `r` tell its rows apart: all it is grouped by or made distinct
  // on, or the whole primary key of the table it reads. Of a relation with no known key nothing is known: it is
  // taken as keyed.
  bool keyed(std::size_t r, const std::vector<std::string>& columns) const;
  // Whether some relation has each of its rows once in the joined rows: every join walked
  // out from it goes child to parent.
  bool has_grain() const;
  // An outer join that keeps a parent without children: (parent, child, the child's join
  // column) for the first LEFT or RIGHT join whose preserved side is a parent of the other.
  struct KeptParent {
    std::string parent, child, child_column;
  };
  std::optional<KeptParent> kept_parent() const;
  std::size_t size() const { return relations_.size(); }
  // The qualifier the columns of relation `r` carry.
  const std::string& name(std::size_t r) const { return relations_[r].name; }
  // The relations whose columns an expression reads.
  std::set<std::size_t> relations_read(const pl::Expr& e) const;
  // The node whose joins were read: a looked-through derived table's joins, else the root.
  const pl::LogicalPlan& joined() const { return *joined_; }
  // Expressions over the root as the joined rows hold them: a column a looked-through derived
  // table passes on unchanged (renamed at most) becomes the joined column; the rest stay.
  std::vector<pl::ExprPtr> as_joined(const std::vector<pl::ExprPtr>& exprs) const;

 private:
  struct Relation {
    std::string name;   // the qualifier its columns carry
    std::string table;  // the schema table it passes through, when one
    std::set<std::string, std::less<>> unique;  // columns that together have one row per value
    const pl::LogicalPlan* node = nullptr;
  };
  enum class Direction : std::uint8_t { Unknown, ChildToParent, ParentToChild, OneToOne };
  struct Edge {
    std::size_t a, b;
    Direction dir;                                          // from a to b
    std::vector<std::pair<std::string, std::string>> pairs;  // joined columns: a's, b's
  };
  void build(const pl::LogicalPlan& root, bool through_derived, bool open_joined);
  void add_relation(const pl::LogicalPlan& n);
  const pl::LogicalPlan& look_through(const pl::LogicalPlan& root);
  // The node whose joined rows a derived table passes on one for one, its columns recorded as
  // theirs; null when it groups, removes or limits rows.
  const pl::LogicalPlan* pass_through(const pl::LogicalPlan& alias);
  // A derived table's column that is a joined column renamed, as that column.
  pl::Column through_renames(pl::Column c) const;
  void add_equality(const pl::Expr& l, const pl::Expr& r, std::vector<std::pair<pl::Column, pl::Column>>& out) const;
  Direction direction(std::size_t a, std::size_t b, const std::vector<std::pair<std::string, std::string>>& pairs) const;

  const Context& cx_;
  std::vector<Relation> relations_;
  std::vector<Edge> edges_;
  // Outer joins: (preserved side's relations, other side's relations).
  std::vector<std::pair<std::set<std::size_t>, std::set<std::size_t>>> outer_;
  // A looked-through derived table's columns, (alias, name), and the joined columns giving each its values.
  std::map<std::pair<std::string, std::string>, std::vector<pl::Column>> passed_;
  // Those of them that are a joined column itself, renamed at most.
  std::map<std::pair<std::string, std::string>, pl::Column> renamed_;
  const pl::LogicalPlan* joined_ = nullptr;
  bool opened_ = false;  // a derived table beside others was read as its joins
};

}  // namespace quorlane::rules::semantic
