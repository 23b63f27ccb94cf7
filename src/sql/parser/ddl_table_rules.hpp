// Node builders and token tests the table DDL rules share (create*.cpp, columns.cpp,
// constraints.cpp, table_options.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sql/parser/internal.hpp"

namespace vernatic::ddl {

inline std::vector<std::string> comments_of(const CommentList& c) { return std::vector<std::string>(c.begin(), c.end()); }

inline Expression raw(std::string sql) {
  Raw r;
  r.sql = std::move(sql);
  return Expression::make<Kind::Raw>(std::move(r));
}

inline Expression var(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

inline Expression boolean(bool value) {
  BooleanLiteral b;
  b.value = value;
  return Expression::make<Kind::Boolean>(std::move(b));
}

inline Expression identifier_node(Identifier id) { return Expression::make<Kind::Identifier>(std::move(id)); }

inline Expression table_node(TableRef r) { return Expression::make<Kind::Table>(std::move(r)); }

// The type of a column written without one.
inline DataType no_type() { return DataType(DataType::Custom{std::string()}); }

inline void add(ColumnDef& c, ColumnConstraintKind kind) { c.constraint_order.push_back(kind); }

}  // namespace vernatic::ddl
