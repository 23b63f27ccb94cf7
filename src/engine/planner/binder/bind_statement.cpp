// Statements: queries fully; INSERT, UPDATE, DELETE, MERGE, TRUNCATE, CREATE TABLE ... AS, CREATE
// VIEW and EXPLAIN over their queries with their target tables and columns resolved; every
// other statement refused.
// Nothing here changes the catalog: a table created by one statement is unknown to the next.
#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"

#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

// DEFAULT as a value: the column's default, which the schema does not give; NULL stands for it.
bool is_default(const gsp::Expr& e) {
  const auto* i = e.as<gsp::Identifier>();
  return i && !i->ident.quote && base::ascii_lower(i->ident.value) == "default";
}

namespace {

Result<PlanPtr> refuse(std::string_view what) { return fail(PlanError::make(Msg::unsupported_statement, what)); }

std::string_view statement_words(const gsp::Statement& s) {
  switch (s.kind()) {
    case gsp::StatementKind::Merge: return "MERGE";
    case gsp::StatementKind::CreateTable: return "CREATE TABLE";
    case gsp::StatementKind::CreateIndex: return "CREATE INDEX";
    case gsp::StatementKind::AlterTable: return "ALTER TABLE";
    case gsp::StatementKind::AlterIndex: return "ALTER INDEX";
    case gsp::StatementKind::AlterView: return "ALTER VIEW";
    case gsp::StatementKind::Drop: return "DROP";
    case gsp::StatementKind::Truncate: return "TRUNCATE";
    case gsp::StatementKind::RenameTable: return "RENAME TABLE";
    case gsp::StatementKind::Grant: return "GRANT";
    case gsp::StatementKind::Revoke: return "REVOKE";
    case gsp::StatementKind::OtherStatement: return s.as<gsp::OtherStatement>()->keyword;
    default: return "statement";
  }
}

// The field of a target table's column, or FieldNotFound naming the table's columns.
Result<std::size_t> target_column(const TableReference& table, const TableSchema& schema, std::string_view name,
                                  bool ignore_case) {
  for (std::size_t i = 0; i < schema.fields.size(); ++i)
    if (schema.fields[i].name() == name) return i;
  // Where letter case names nothing, the column that differs only in case.
  if (ignore_case)
    for (std::size_t i = 0; i < schema.fields.size(); ++i)
      if (base::to_lower_full(schema.fields[i].name()) == base::to_lower_full(name)) return i;
  std::vector<std::string> valid;
  for (const Field& f : schema.fields) valid.push_back(table.to_string() + "." + f.name());
  return fail(PlanError::field_not_found(table, std::string(name), std::move(valid)));
}

// `value` as the column's type, or the refusal naming both types. Where booleans and numbers
// do not assign to each other, only an explicit CAST turns one into the other.
// `typed_text`: the value is text of a type of its own (a column, a call), not a bare literal;
// where the dialect assigns text only to text (PostgreSQL), such a value is refused elsewhere.
// `constant`: the value is a constant of an INSERT's VALUES, which DuckDB converts when it plans.
Result<ExprPtr> as_column_type(Bound value, const Field& column, const BindOptions& options, bool typed_text,
                               bool constant) {
  const DataType& to = column.data_type();
  const bool crosses = (value.type.kind() == TypeKind::Boolean && to.is_numeric()) ||
                       (value.type.is_numeric() && to.kind() == TypeKind::Boolean);
  const bool text_elsewhere = typed_text && !options.text_assigns_others && to.family() != TypeFamily::String;
  const bool any = options.assignments_convert_any || (options.computed_assignments_convert_any && !constant);
  const TypeFamily to_family = to.family();
  const bool number_to_moment = value.type.is_numeric() && (to_family == TypeFamily::Date ||
                                                            to_family == TypeFamily::Timestamp ||
                                                            to_family == TypeFamily::Time);
  if ((!any && !can_cast(value.type, to)) || text_elsewhere || (crosses && !options.booleans_assign_numbers) ||
      (!any && number_to_moment && !options.numbers_assign_moments))
    return fail(PlanError::make(Msg::cast_unsupported, shown_type(value.type), shown_type(to)));
  // A value no cast reads as the column's type is stored as it is, where the dialect converts it.
  if (!can_cast(value.type, to)) return alias(std::move(value.expr), column.name());
  return alias(coerce(value.expr, value.type, column.data_type()), column.name());
}

}  // namespace

Result<PlanPtr> Binder::statement(const gsp::Statement& s) {
  if (const auto* q = s.as<gsp::Query>()) return query(*q, nullptr);
  if (const auto* i = s.as<gsp::Insert>()) return insert(*i);
  if (const auto* u = s.as<gsp::Update>()) return update(*u);
  if (const auto* d = s.as<gsp::Delete>()) return delete_(*d);
  if (const auto* m = s.as<gsp::Merge>()) return merge(*m);
  if (const auto* c = s.as<gsp::CreateTable>()) return create_table(*c);
  if (const auto* v = s.as<gsp::CreateView>()) return create_view(*v);
  if (const auto* t = s.as<gsp::Truncate>()) return truncate(*t);
  if (const auto* e = s.as<gsp::Explain>()) {
    QL_BIND_TRY(inner, nested([&] { return statement(*e->statement); }));
    return make_explain(std::move(inner), e->verbose);
  }
  return refuse(statement_words(s));
}

Result<PlanPtr> Binder::insert(const gsp::Insert& s) {
  if (s.table_function) return refuse("INSERT INTO FUNCTION");
  if (!s.partitions.empty()) return refuse("INSERT with PARTITION");
  QL_BIND_TRY(name, table_name(s.table));
  QL_BIND_TRY(provider, catalog_table(name, s.table));
  const TableSchemaPtr table = provider->schema();
  // The target columns, named or all of them in order.
  std::vector<std::size_t> targets;
  for (const gsp::Ident& c : s.columns) {
    QL_BIND_TRY(i, target_column(name, *table, name_of(c), options_.names_ignore_case));
    if (!options_.repeated_insert_targets && std::find(targets.begin(), targets.end(), i) != targets.end())
      return fail(PlanError::make(Msg::repeated_target, "INSERT", table->fields[i].name()));
    targets.push_back(i);
  }
  PlanPtr source;
  if (s.source) {
    defaults_allowed_ = s.source->body.as<gsp::Values>() != nullptr;
    auto q = query(*s.source, nullptr);
    defaults_allowed_ = false;
    if (!q) return fail(std::move(q).error());
    // The source's columns fill the targets by place, whatever names they repeat (SELECT c.id, c.id).
    QL_BIND_TRY(placed, columns_by_position(std::move(*q)));
    source = std::move(placed);
  } else if (!s.set_assignments.empty()) {
    // INSERT ... SET a = 1: one row of the assigned values.
    const PlanSchema none;
    Scope scope{&none, nullptr, nullptr};
    ExprEnv env{&scope, ExprContext::Assignment};
    std::vector<ExprPtr> row;
    for (const gsp::Assignment& a : s.set_assignments) {
      if (a.targets.size() != 1) return refuse("INSERT ... SET with a list of columns");
      QL_BIND_TRY(i, target_column(name, *table, name_of(*a.targets.front().last()), options_.names_ignore_case));
      targets.push_back(i);
      QL_BIND_TRY(v, expr(a.value, env));
      row.push_back(std::move(v.expr));
    }
    QL_BIND_TRY(values_plan, make_values({std::move(row)}));
    source = std::move(values_plan);
  } else {
    source = make_empty_relation(true);
  }
  if (targets.empty() && !s.default_values) {
    std::size_t filled = table->fields.size();
    if (options_.insert_fills_leading_columns) filled = std::min(filled, source->schema().size());
    for (std::size_t i = 0; i < filled; ++i) targets.push_back(i);
  }
  if (source->schema().size() != targets.size())
    return fail(PlanError::make(Msg::insert_arity, targets.size(), source->schema().size()));
  for (const gsp::Ident& c : s.on_conflict ? s.on_conflict->columns : std::vector<gsp::Ident>{})
    QL_BIND_CHECK(target_column(name, *table, name_of(c), options_.names_ignore_case));
  for (const auto* list : {&s.on_duplicate, s.on_conflict ? &s.on_conflict->assignments : nullptr}) {
    if (!list) continue;
    for (const gsp::Assignment& a : *list)
      for (const gsp::ObjectName& t : a.targets)
        QL_BIND_CHECK(target_column(name, *table, name_of(*t.last()), options_.names_ignore_case));
  }
  // NULL written into a column that takes none fails on any data.
  if (const auto* rows = s.source && options_.not_null_enforced ? s.source->body.as<gsp::Values>() : nullptr)
    for (const auto& row : rows->rows)
      for (std::size_t k = 0; k < targets.size() && k < row.size(); ++k) {
        const auto* v = row[k].as<gsp::Value>();
        const Field& column = table->fields[targets[k]];
        if (v && v->kind == gsp::ValueKind::Null && !column.is_nullable())
          return fail(PlanError::make(Msg::null_into_not_null, column.name(), name.table()));
      }
  // The source's columns as the target columns they fill.
  std::vector<ExprPtr> exprs;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const QualifiedField& f = source->schema().at(k);
    const DataType& want = table->fields[targets[k]].data_type();
    const TextForms& forms = options_.reading.forms;
    // A constant in a VALUES row, or in the source's select list where every literal is read,
    // is read as the column's type.
    if (const auto* v = source->as<plan::Values>(); v && (options_.literals_read || options_.reading.inserted))
      for (const auto& row : v->rows) QL_BIND_CHECK(literal_reads_as(*row[k], want, forms));
    else if (options_.literals_read)
      QL_BIND_CHECK(literal_reads_as(*branch_column(source, k).expr, want, forms));
    // What the source computes there: a VALUES row's constants, or the select list's value.
    const bool values = source->is<plan::Values>();
    const Bound shown = values ? Bound{} : branch_column(source, k);
    const bool typed = !values && typed_text(shown);
    const bool constant = values;
    QL_BIND_TRY(e, as_column_type(Bound{column_of(f), f.field.data_type()}, table->fields[targets[k]], options_, typed,
                                  constant));
    exprs.push_back(std::move(e));
  }
  if (!exprs.empty()) {
    QL_BIND_TRY(p, make_projection(std::move(source), std::move(exprs)));
    source = std::move(p);
  }
  PlanPtr returned;
  if (!s.returning.empty()) {
    // The rows written, read as the target's.
    QL_BIND_TRY(scan, make_table_scan(name, provider));
    Scope scope{&scan->schema(), nullptr, nullptr};
    QL_BIND_TRY(r, returning(s.returning, scan, ExprEnv{&scope, ExprContext::SelectList}));
    returned = std::move(r);
  }
  return make_dml(std::move(name), table, WriteOp::Insert, std::move(source), std::move(returned));
}

Result<PlanPtr> Binder::returning(const std::vector<gsp::SelectItem>& items, PlanPtr rows, const ExprEnv& env) {
  if (items.empty()) return PlanPtr{};
  std::vector<ExprPtr> exprs;
  for (const gsp::SelectItem& item : items) {
    if (item.kind == gsp::SelectItem::Kind::Wildcard || item.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
      QL_BIND_TRY(w, wildcard(item, env));
      exprs.push_back(std::move(w));
      continue;
    }
    QL_BIND_TRY(v, expr(item.expr, env));
    exprs.push_back(item.kind == gsp::SelectItem::Kind::ExprWithAlias ? alias(std::move(v.expr), name_of(item.alias))
                                                                      : std::move(v.expr));
  }
  // Names RETURNING repeats are legal there, yet no one schema holds them: such a list stays
  // bound but unplanned.
  auto projected = make_projection(std::move(rows), std::move(exprs));
  if (!projected) return PlanPtr{};
  return std::move(*projected);
}

namespace {

// ROW(x, y, ...): a row constructor of plain values.
bool is_row_call(const gsp::FunctionCall& f) {
  if (f.name.parts.size() != 1 || f.name.parts.front().quote || !base::ascii_iequals(f.name.parts.front().value, "row"))
    return false;
  if (f.over || f.filter || f.args.kind != gsp::FunctionArguments::Kind::List || !f.args.list.clauses.empty())
    return false;
  for (const gsp::FunctionArg& a : f.args.list.args)
    if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr || !a.arg.expr)
      return false;
  return true;
}

}  // namespace

Result<PlanPtr> Binder::update(const gsp::Update& s) {
  if ((!s.order_by.empty() || s.limit) && !options_.dml_limits) return refuse("UPDATE with ORDER BY or LIMIT");
  const auto* target = s.table.relation.as<gsp::NamedTable>();
  if (!target) return refuse("UPDATE of a derived table");
  QL_BIND_TRY(name, table_name(target->name));
  QL_BIND_TRY(provider, catalog_table(name, target->name));
  const TableSchemaPtr table = provider->schema();
  std::vector<gsp::TableWithJoins> from{s.table};
  if (s.from) from.insert(from.end(), s.from->tables.begin(), s.from->tables.end());
  QL_BIND_TRY(input, from_clause(from, nullptr));
  Scope scope{&input.plan->schema(), &input.using_groups, nullptr};
  ExprEnv env{&scope, ExprContext::Assignment};
  // Each assigned column gets its new value; the others keep theirs.
  std::vector<ExprPtr> values(table->fields.size());
  // SET (a, b) = (x, y) sets each column of the list to its value of the row; a subquery's row
  // gives each column its value, bound once as the row.
  struct Set {
    const gsp::ObjectName* target;
    const gsp::Expr* value;
    std::optional<Bound> bound;
  };
  std::vector<Set> sets;
  for (const gsp::Assignment& a : s.assignments) {
    if (a.targets.size() == 1 && !(a.parenthesized && a.value.as<gsp::Subquery>())) {
      sets.push_back(Set{&a.targets.front(), &a.value, std::nullopt});
      continue;
    }
    // The row is (x, y), ROW(x, y) or (SELECT x, y ...).
    std::vector<const gsp::Expr*> row;
    if (const auto* t = a.value.as<gsp::Tuple>())
      for (const gsp::Expr& item : t->items) row.push_back(&item);
    if (const auto* f = a.value.as<gsp::FunctionCall>(); f && is_row_call(*f))
      for (const gsp::FunctionArg& arg : f->args.list.args) row.push_back(arg.arg.expr.get());
    std::vector<Bound> columns;
    if (row.empty() && a.value.as<gsp::Subquery>()) {
      QL_BIND_TRY(bound, row_value(a.value, env));
      columns = std::move(bound);
      if (options_.row_set_of_one_value && columns.size() != 1)
        return fail(PlanError::make(Msg::scalar_subquery_width, columns.size()));
    }
    // Where one value sets every column of the list, a one-column subquery or (x) is that value.
    if (options_.row_set_of_one_value && row.empty() && (columns.size() == 1 || a.value.as<gsp::Nested>())) {
      const auto* nested = a.value.as<gsp::Nested>();
      const gsp::Expr* one = nested && nested->expr ? nested->expr.get() : &a.value;
      for (const gsp::ObjectName& target : a.targets)
        sets.push_back(Set{&target, one, columns.empty() ? std::nullopt : std::optional<Bound>(columns.front())});
      continue;
    }
    const std::size_t width = columns.empty() ? row.size() : columns.size();
    if (width != a.targets.size())
      return fail(PlanError::make(Msg::alias_column_count, "The row of SET", width == 0 ? 1 : width, a.targets.size()));
    for (std::size_t k = 0; k < width; ++k)
      sets.push_back(columns.empty() ? Set{&a.targets[k], row[k], std::nullopt}
                                     : Set{&a.targets[k], &a.value, std::move(columns[k])});
  }
  for (auto& set : sets) {
    const gsp::Expr& value = *set.value;
    QL_BIND_TRY(i, target_column(name, *table, name_of(*set.target->last()), options_.names_ignore_case));
    if (!options_.repeated_update_targets && values[i])
      return fail(PlanError::make(Msg::repeated_target, "UPDATE", table->fields[i].name()));
    if (!set.bound && is_default(value)) {
      values[i] = alias(lit(ScalarValue()), table->fields[i].name());
      continue;
    }
    Bound v;
    if (set.bound) {
      v = std::move(*set.bound);
    } else {
      QL_BIND_TRY(b, expr(value, env));
      v = std::move(b);
    }
    const bool typed = typed_text(v), constant = false;
    // NULL set into a column that takes none fails on every row the UPDATE changes.
    if (const auto* n = value.as<gsp::Value>();
        n && n->kind == gsp::ValueKind::Null && options_.not_null_enforced && !table->fields[i].is_nullable())
      return fail(PlanError::make(Msg::null_set_not_null, table->fields[i].name(), name.table()));
    QL_BIND_TRY(e, as_column_type(std::move(v), table->fields[i], options_, typed, constant));
    values[i] = std::move(e);
  }
  QL_BIND_CHECK(ordered_limit(s.order_by, s.limit.get(), env, "UPDATE"));
  PlanPtr plan = input.plan;
  if (s.selection) {
    QL_BIND_TRY(p, predicate(*s.selection, env.with(ExprContext::Where)));
    QL_BIND_TRY(filtered, make_filter(std::move(plan), std::move(p.expr)));
    plan = std::move(filtered);
  }
  QL_BIND_TRY(returned, returning(s.returning, plan, env.with(ExprContext::SelectList)));
  const TableReference qualifier = target->alias ? TableReference::bare(name_of(target->alias->name)) : name;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!values[i]) values[i] = col(qualifier, table->fields[i].name());
  QL_BIND_TRY(projected, make_projection(std::move(plan), std::move(values)));
  return make_dml(std::move(name), table, WriteOp::Update, std::move(projected), std::move(returned));
}

// MERGE: the target and the source joined by ON. A clause for matched rows reads both and sets
// the target's columns; one for rows of the source that match none reads the source only and
// inserts into the target's columns. The plan is the update of the joined rows.
Result<PlanPtr> Binder::merge(const gsp::Merge& s) {
  const auto* target = s.table.as<gsp::NamedTable>();
  if (!target) return refuse("MERGE into a derived table");
  QL_BIND_TRY(name, table_name(target->name));
  QL_BIND_TRY(provider, catalog_table(name, target->name));
  const TableSchemaPtr table = provider->schema();
  const gsp::TableWithJoins source_item[] = {gsp::TableWithJoins{s.source, {}}};
  QL_BIND_TRY(source, from_clause(source_item, nullptr));
  const gsp::TableWithJoins both_items[] = {gsp::TableWithJoins{s.table, {}}, gsp::TableWithJoins{s.source, {}}};
  QL_BIND_TRY(both, from_clause(both_items, nullptr));
  const Scope both_scope{&both.plan->schema(), &both.using_groups, nullptr};
  const Scope source_scope{&source.plan->schema(), &source.using_groups, nullptr};
  const ExprEnv both_env{&both_scope, ExprContext::Assignment};
  const ExprEnv source_env{&source_scope, ExprContext::Assignment};
  QL_BIND_TRY(on, predicate(s.on, both_env.with(ExprContext::JoinOn)));
  for (const gsp::MergeClause& c : s.clauses) {
    using K = gsp::MergeClause::Kind;
    const ExprEnv& env = c.kind == K::NotMatched || c.kind == K::NotMatchedByTarget ? source_env : both_env;
    if (c.predicate) QL_BIND_CHECK(predicate(*c.predicate, env.with(ExprContext::Where)));
    const gsp::MergeAction& a = c.action;
    if (a.kind == gsp::MergeAction::Kind::Update) {
      for (const gsp::Assignment& set : a.assignments) {
        if (set.targets.size() != 1) return refuse("MERGE ... UPDATE SET of a list of columns");
        QL_BIND_TRY(i, target_column(name, *table, name_of(*set.targets.front().last()), options_.names_ignore_case));
        if (is_default(set.value)) continue;
        QL_BIND_TRY(v, expr(set.value, env));
        const bool typed = typed_text(v), constant = false;
        QL_BIND_CHECK(as_column_type(std::move(v), table->fields[i], options_, typed, constant));
      }
    } else if (a.kind == gsp::MergeAction::Kind::Insert) {
      std::vector<std::size_t> targets;
      for (const gsp::Ident& col : a.columns) {
        QL_BIND_TRY(i, target_column(name, *table, name_of(col), options_.names_ignore_case));
        targets.push_back(i);
      }
      if (targets.empty())
        for (std::size_t i = 0; i < table->fields.size(); ++i) targets.push_back(i);
      for (const std::vector<gsp::Expr>& row : a.values) {
        if (row.size() != targets.size()) return fail(PlanError::make(Msg::insert_arity, targets.size(), row.size()));
        for (std::size_t k = 0; k < row.size(); ++k) {
          if (is_default(row[k])) continue;
          QL_BIND_TRY(v, expr(row[k], env));
          const bool typed = typed_text(v), constant = false;
          QL_BIND_CHECK(as_column_type(std::move(v), table->fields[targets[k]], options_, typed, constant));
        }
      }
    }
  }
  QL_BIND_TRY(joined, make_filter(both.plan, std::move(on.expr)));
  return make_dml(std::move(name), table, WriteOp::Update, std::move(joined));
}

namespace {

// The named table a FROM item's name (its alias, else its table name) stands for, among the
// items of `from` and their joins.
const gsp::NamedTable* item_named(std::span<const gsp::TableWithJoins> from, const std::string& name) {
  const auto named = [&](const gsp::TableFactor& f) -> const gsp::NamedTable* {
    const auto* t = f.as<gsp::NamedTable>();
    if (!t || t->name.parts.empty()) return nullptr;
    return ident_name(t->alias ? t->alias->name : t->name.parts.back()) == name ? t : nullptr;
  };
  for (const gsp::TableWithJoins& t : from) {
    if (const auto* n = named(t.relation)) return n;
    for (const gsp::Join& j : t.joins)
      if (const auto* n = named(j.relation)) return n;
  }
  return nullptr;
}

}  // namespace

// DELETE t1, t2 FROM t1 JOIN t2 ..., or DELETE FROM t1, t2 USING t1 JOIN t2 ...: each target
// names an item of the tables read, whose rows the joined rows pick. The plan deletes from the
// first target.
Result<PlanPtr> Binder::delete_of_items(const gsp::Delete& s) {
  const bool using_form = s.tables.empty();
  const std::vector<gsp::TableWithJoins>& read = using_form ? s.using_ : s.from;
  std::vector<const gsp::ObjectName*> targets;
  if (using_form) {
    for (const gsp::TableWithJoins& t : s.from) {
      const auto* n = t.relation.as<gsp::NamedTable>();
      if (!n || n->alias || !t.joins.empty()) return refuse("DELETE ... USING of a derived table or a join");
      targets.push_back(&n->name);
    }
  } else {
    for (const gsp::ObjectName& n : s.tables) targets.push_back(&n);
  }
  QL_BIND_TRY(input, from_clause(read, nullptr));
  std::optional<TableReference> first;
  TableProviderPtr first_provider;
  for (const gsp::ObjectName* t : targets) {
    if (t->parts.empty()) return refuse("DELETE of an unnamed target");
    const std::string written = ident_name(t->parts.back());
    const gsp::NamedTable* item = item_named(read, written);
    if (!item) return fail(PlanError::make(Msg::delete_target_unlisted, written));
    QL_BIND_TRY(name, table_name(item->name));
    QL_BIND_TRY(provider, catalog_table(name, item->name));
    if (!first) {
      first = name;
      first_provider = provider;
    }
  }
  Scope scope{&input.plan->schema(), &input.using_groups, nullptr};
  ExprEnv env{&scope, ExprContext::Where};
  PlanPtr plan = input.plan;
  if (s.selection) {
    QL_BIND_TRY(p, predicate(*s.selection, env));
    QL_BIND_TRY(filtered, make_filter(std::move(plan), std::move(p.expr)));
    plan = std::move(filtered);
  }
  return make_dml(std::move(*first), first_provider->schema(), WriteOp::Delete, std::move(plan));
}

Result<PlanPtr> Binder::delete_(const gsp::Delete& s) {
  // MariaDB's DELETE of the joined rows of several tables, in either form; no ORDER BY or LIMIT.
  if (options_.multi_table_delete && (!s.tables.empty() || !s.using_.empty()) && s.order_by.empty() && !s.limit &&
      s.returning.empty())
    return delete_of_items(s);
  if (!s.tables.empty() || ((!s.order_by.empty() || s.limit) && !options_.dml_limits))
    return refuse("DELETE of several tables, or with ORDER BY or LIMIT");
  if (s.from.size() != 1) return refuse("DELETE of several tables");
  const auto* target = s.from.front().relation.as<gsp::NamedTable>();
  if (!target) return refuse("DELETE from a derived table");
  QL_BIND_TRY(name, table_name(target->name));
  QL_BIND_TRY(provider, catalog_table(name, target->name));
  std::vector<gsp::TableWithJoins> from{s.from.front()};
  from.insert(from.end(), s.using_.begin(), s.using_.end());
  QL_BIND_TRY(input, from_clause(from, nullptr));
  Scope scope{&input.plan->schema(), &input.using_groups, nullptr};
  ExprEnv env{&scope, ExprContext::Where};
  PlanPtr plan = input.plan;
  if (s.selection) {
    QL_BIND_TRY(p, predicate(*s.selection, env));
    QL_BIND_TRY(filtered, make_filter(std::move(plan), std::move(p.expr)));
    plan = std::move(filtered);
  }
  QL_BIND_CHECK(ordered_limit(s.order_by, s.limit.get(), env, "DELETE"));
  QL_BIND_TRY(returned, returning(s.returning, plan, env.with(ExprContext::SelectList)));
  return make_dml(std::move(name), provider->schema(), WriteOp::Delete, std::move(plan), std::move(returned));
}

Result<void> Binder::ordered_limit(const std::vector<gsp::OrderByItem>& order, const gsp::Expr* limit,
                                   const ExprEnv& env, std::string_view statement) {
  // The order and the count choose which rows change; the rows' new values do not depend on
  // them, so the plan keeps only that they bind.
  for (const gsp::OrderByItem& o : order) QL_BIND_CHECK(expr(o.expr, env.with(ExprContext::OrderBy)));
  if (limit) {
    QL_BIND_TRY(n, expr(*limit, env.with(ExprContext::Limit)));
    if (!n.type.is_integer() && !n.type.is_null())
      return fail(PlanError::make(Msg::not_integer_literal, std::string(statement) + " ... LIMIT", shown_type(n.type)));
  }
  return {};
}

Result<PlanPtr> Binder::truncate(const gsp::Truncate& s) {
  if (s.tables.size() > options_.truncate_tables) return refuse("TRUNCATE");
  PlanPtr last;
  for (const gsp::ObjectName& t : s.tables) {
    QL_BIND_TRY(name, table_name(t));
    QL_BIND_TRY(provider, catalog_table(name, t));
    QL_BIND_TRY(scan, make_table_scan(name, provider));
    last = make_dml(std::move(name), provider->schema(), WriteOp::Delete, std::move(scan));
  }
  if (!last) return refuse("TRUNCATE");
  return last;
}

Result<PlanPtr> Binder::create_table(const gsp::CreateTable& s) {
  if (!s.query) return refuse("CREATE TABLE");
  QL_BIND_TRY(name, table_name(s.name));
  QL_BIND_TRY(input, query(*s.query, nullptr));
  if (!s.columns.empty()) {
    std::vector<std::string> names;
    for (const gsp::ColumnDef& c : s.columns) names.push_back(name_of(c.name));
    QL_BIND_TRY(renamed, rename_columns(std::move(input), names, "CREATE TABLE " + name.to_string()));
    input = std::move(renamed);
  }
  // A table's columns, and a view's, each have a name of their own.
  if (repeated_name(input->schema())) return refuse_repeated_names(*input);
  return make_ddl(DdlKind::CreateTableAs, std::move(name), std::move(input), s.or_replace);
}

Result<PlanPtr> Binder::create_view(const gsp::CreateView& s) {
  QL_BIND_TRY(name, table_name(s.name));
  QL_BIND_TRY(input, query(*s.query, nullptr));
  if (!s.columns.empty()) {
    std::vector<std::string> names;
    for (const gsp::Ident& c : s.columns) names.push_back(name_of(c));
    QL_BIND_TRY(renamed, rename_columns(std::move(input), names, "CREATE VIEW " + name.to_string()));
    input = std::move(renamed);
  }
  // A table's columns, and a view's, each have a name of their own.
  if (repeated_name(input->schema())) return refuse_repeated_names(*input);
  return make_ddl(DdlKind::CreateView, std::move(name), std::move(input), s.or_replace);
}

}  // namespace quorlane::planner::bind

namespace quorlane::planner {

namespace {
std::atomic<std::uint64_t> g_statements_planned{0};
}  // namespace

std::uint64_t statements_planned() { return g_statements_planned.load(std::memory_order_relaxed); }

Result<PlanPtr> plan_statement(const SessionState& session, const gsp::Statement& statement,
                               const BindOptions& options) {
  g_statements_planned.fetch_add(1, std::memory_order_relaxed);
  bind::Binder b(session, options);
  auto plan = b.statement(statement);
  if (plan && options.literals_read) QL_BIND_CHECK(bind::unreadable_literals(**plan, options.reading.forms));
  return plan;
}

Result<PlanPtr> plan_query(const SessionState& session, const gsp::Query& query, const BindOptions& options) {
  bind::Binder b(session, options);
  auto plan = b.query(query, nullptr);
  if (plan && options.literals_read) QL_BIND_CHECK(bind::unreadable_literals(**plan, options.reading.forms));
  return plan;
}

}  // namespace quorlane::planner
