// Hand-built DDL trees for the DDL generator tests.
#pragma once

#include "test_util.hpp"

namespace vernatic::gentest {

// The helpers build table references, constraints, columns and comparisons for DDL tests, then
// turn single pieces into text. Node builders fill only the fields a test names and leave the rest
// at their defaults. Text comes from written, which sets up a generator for a dialect, runs one
// writer on it and hands back its output, and constraint_text is that same path for a table
// constraint.
inline TableRef qualified_ref(std::string_view schema, std::string_view name) {
  TableRef t = table_ref(name);
  t.schema = ident(schema);
  return t;
}

inline std::vector<Identifier> idents(std::initializer_list<std::string_view> names) {
  std::vector<Identifier> v;
  for (auto n : names) v.push_back(ident(n));
  return v;
}

// The text one writer of the generator appends, under a dialect's settings.
template <typename Fn>
std::string written(std::optional<D> d, Fn&& fn, bool pretty = false, bool upper = true) {
  // The arguments pretty and upper override the dialect's own values, and must be set before the
  // config moves into the shared const object below.
  GeneratorConfig cfg = config_of(d);
  cfg.pretty = pretty;
  cfg.uppercase_keywords = upper;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(std::move(cfg)));
  auto st = fn(g);
  // A writer error is recorded as a test failure without stopping the test, so whatever text was
  // appended before it still comes back.
  if (!st) ADD_FAILURE() << "writer failed: " << st.error().to_string();
  return g.output_text();
}

inline std::string constraint_text(const TableConstraint& c, std::optional<D> d = std::nullopt,
                                   bool pretty = false, bool upper = true) {
  return written(d, [&](Generator& g) { return g.generate_table_constraint(c); }, pretty, upper);
}

inline Expression create_table_node(CreateTable t) { return Expression::make<Kind::CreateTable>(std::move(t)); }

inline CreateTable create_table_of(std::string_view name) {
  CreateTable t;
  t.name = table_ref(name);
  return t;
}

inline TableConstraint like_of(std::string_view source) {
  TableConstraint::Like l;
  l.source = table_ref(source);
  return l;
}

inline TableConstraint check_of(Expression e, std::optional<std::string_view> name = std::nullopt) {
  TableConstraint::Check c;
  c.expression = std::move(e);
  if (name) c.name = ident(*name);
  return c;
}

inline TableConstraint primary_key_of(std::initializer_list<std::string_view> cols,
                                      std::optional<std::string_view> name = std::nullopt) {
  TableConstraint::PrimaryKey pk;
  pk.columns = idents(cols);
  if (name) {
    // A named key also sets the flag for the constraint keyword, while check_of sets the name
    // alone.
    pk.name = ident(*name);
    pk.has_constraint_keyword = true;
  }
  return pk;
}

inline ColumnDef column_def(std::string_view name, DataType type) {
  ColumnDef c;
  c.name = ident(name);
  c.data_type = std::move(type);
  return c;
}

inline Expression gt(Expression a, Expression b) { return bin<Kind::Gt>(std::move(a), std::move(b)); }
inline Expression eq(Expression a, Expression b) { return bin<Kind::Eq>(std::move(a), std::move(b)); }

}  // namespace vernatic::gentest
