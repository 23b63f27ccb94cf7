// What a query returns from the rows a test case describes: one row in each table it reads (none
// in an emptied table), the rows of joined tables agreeing on the columns an equi-join compares
// (disagreeing when a case says they do not match), each column holding the case's value or any
// value at all. The outcome is worked out in three-valued logic over the joins, outer joins
// keeping their unmatched rows; where it depends on a value the case leaves open, or on SQL the
// evaluation does not read, it is unknown.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"
#include "engine/testgen/values.hpp"

namespace quorlane::testgen {

// The set of truth values an expression may take: any of TRUE, FALSE and NULL.
using Truth = std::uint8_t;
inline constexpr Truth kTrue = 1, kFalse = 2, kNull = 4, kAnyTruth = 7;

// One table of the FROM clause: its name and the alias (or name) columns are qualified with.
struct Instance {
  std::string table;
  std::string name;  // lower-cased
  const schema::TableDef* def = nullptr;
  std::unordered_map<std::string, const schema::ColumnDef*> columns;  // by lower-cased name
};

// The FROM clause as a chain of joins; `readable` is false when an item is anything but a table
// (a derived table, a function, a CTE) or a join the evaluation does not read.
struct JoinStep {
  gsp::JoinOperator op = gsp::JoinOperator::Inner;
  const gsp::Expr* on = nullptr;  // none: every pair of rows joins
};
struct FromClause {
  std::vector<Instance> instances;
  std::vector<JoinStep> steps;  // steps[i] joins instances[i + 1] to what comes before it
  bool readable = true;
  bool has_join = false;  // written with JOIN rather than commas
};

// A column of the query: the instance it belongs to and its lower-cased name.
struct Binding {
  std::size_t instance = 0;
  std::string column;
  auto operator<=>(const Binding&) const = default;
};

// The values a case gives the columns of its rows.
using Assignment = std::map<Binding, Value>;

enum class Outcome : std::uint8_t { Rows, Empty, Unknown };

struct RowModel {
  const FromClause& from;
  const std::map<Binding, ColumnType>& types;

  std::optional<Binding> bind(const gsp::Expr& column) const;
  // Whether the FROM clause is one the outcome can be worked out for.
  bool readable() const;
  TypeClass class_of(const Binding& b) const;
  const ColumnType* type_of(const Binding& b) const;

  // The rows as the case describes them. `empty` names the instances whose table holds no row;
  // `matching` false makes the rows of joined tables disagree on the columns equi-joins compare.
  Outcome outcome(const gsp::Expr* where, const Assignment& values, const std::vector<bool>& empty,
                  bool matching) const;
  // The truth of a condition over one combination of rows: `null_extended` marks the instances
  // an outer join filled with NULL.
  Truth truth(const gsp::Expr& e, const Assignment& values, const std::vector<bool>& null_extended,
              bool matching) const;
};

}  // namespace quorlane::testgen
