// FROM: the items left to right (a comma is a join without keys), each relation with its alias:
// tables and WITH entries by name, derived tables (LATERAL ones seeing the items before them),
// UNNEST, VALUES, series functions and parenthesised joins.
#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/planner/binder/binder_impl.hpp"

namespace quorlane::planner::bind {

namespace {

Result<FromBinding> refuse(std::string_view what) {
  return fail(PlanError::make(Msg::unsupported_expression, what));
}

// A relation's column names, those the engine does not keep named by their place.
std::vector<std::string> output_names(const PlanSchema& s, std::string_view positional_words, bool& positional) {
  std::vector<std::string> names;
  names.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    names.push_back(s.at(i).field.name());
    if (in_word_list(positional_words, base::ascii_lower(names.back()))) {
      names.back() = "column" + std::to_string(i + 1);
      positional = true;
    }
  }
  return names;
}

}  // namespace

Result<FromBinding> Binder::from_clause(std::span<const gsp::TableWithJoins> from, const Scope* outer) {
  // SELECT without FROM reads one row of no columns.
  if (from.empty()) return FromBinding{make_empty_relation(true), {}};
  QL_BIND_TRY(acc, table_with_joins(from.front(), outer, nullptr));
  for (std::size_t i = 1; i < from.size(); ++i) {
    QL_BIND_TRY(right, table_with_joins(from[i], outer, &acc));
    QL_BIND_TRY(plan, make_join(acc.plan, right.plan, JoinType::Inner));
    append_using(acc.using_groups, right.using_groups);
    acc.plan = std::move(plan);
  }
  return acc;
}

Result<FromBinding> Binder::table_with_joins(const gsp::TableWithJoins& t, const Scope* outer,
                                             const FromBinding* left) {
  QL_BIND_TRY(acc, table_factor(t.relation, outer, left));
  for (const gsp::Join& j : t.joins) {
    QL_BIND_TRY(next, join(std::move(acc), j, outer));
    acc = std::move(next);
  }
  return acc;
}

Result<FromBinding> Binder::table_factor(const gsp::TableFactor& f, const Scope* outer,
                                         const FromBinding* lateral_left, bool apply) {
  auto bind = [&]() -> Result<FromBinding> {
    // What a LATERAL item sees: the items before it, then the enclosing queries.
    Scope lateral{lateral_left ? &lateral_left->plan->schema() : nullptr,
                  lateral_left ? &lateral_left->using_groups : nullptr, outer};
    const Scope* lateral_scope = lateral_left ? &lateral : outer;
    if (const auto* t = f.as<gsp::NamedTable>()) {
      if (t->args && !t->version && !t->sample) {
        QL_BIND_TRY(plan, table_function(t->name, *t->args, t->alias, t->with_ordinality, lateral_scope));
        return FromBinding{std::move(plan), {}};
      }
      QL_BIND_TRY(plan, named_table(*t));
      return FromBinding{std::move(plan), {}};
    }
    if (const auto* d = f.as<gsp::DerivedTable>()) {
      // A derived table sees the enclosing queries; only a LATERAL one sees its siblings.
      QL_BIND_TRY(plan, query(*d->subquery, d->lateral || apply ? lateral_scope : outer));
      bool positional = false;
      const std::vector<std::string> names = output_names(plan->schema(), options_.positional_column_names, positional);
      if (!d->alias && positional) {
        QL_BIND_TRY(renamed, with_output_names(plan, names));
        if (renamed) plan = std::move(*renamed);
      }
      QL_BIND_TRY(aliased_plan, aliased(std::move(plan), d->alias));
      return FromBinding{std::move(aliased_plan), {}};
    }
    if (const auto* u = f.as<gsp::UnnestFactor>()) {
      QL_BIND_TRY(plan, unnest_factor(*u, lateral_scope));
      return FromBinding{std::move(plan), {}};
    }
    if (const auto* n = f.as<gsp::NestedJoin>()) {
      QL_BIND_TRY(inner, table_with_joins(*n->table, outer, lateral_left));
      if (!n->alias) return inner;
      QL_BIND_TRY(plan, aliased(std::move(inner.plan), n->alias));
      return FromBinding{std::move(plan), {}};
    }
    if (const auto* fn = f.as<gsp::FunctionFactor>()) {
      QL_BIND_TRY(plan, table_function(fn->name, fn->args, fn->alias, fn->with_ordinality, lateral_scope));
      return FromBinding{std::move(plan), {}};
    }
    if (f.as<gsp::TableFunctionFactor>()) return refuse("table functions");
    if (f.as<gsp::JsonTableFactor>()) return refuse("JSON_TABLE");
    if (f.as<gsp::PivotFactor>()) return refuse("PIVOT");
    if (f.as<gsp::UnpivotFactor>()) return refuse("UNPIVOT");
    return refuse("MATCH_RECOGNIZE");
  };
  // A derived table is one level with the query it holds.
  if (f.as<gsp::DerivedTable>()) return vernatic::maybe_grow(bind);
  return nested(bind);
}

Result<PlanPtr> Binder::named_table(const gsp::NamedTable& t) {
  if (t.args) return fail(PlanError::make(Msg::unsupported_expression, "table functions"));
  if (t.version) return fail(PlanError::make(Msg::unsupported_expression, "time travel"));
  if (t.sample) return fail(PlanError::make(Msg::unsupported_expression, "TABLESAMPLE"));
  if (t.with_ordinality) return fail(PlanError::make(Msg::unsupported_expression, "WITH ORDINALITY"));
  QL_BIND_TRY(name, table_name(t.name));
  // A WITH entry shadows a table of its name.
  if (name.part_count() == 1) {
    if (auto cte = cte_plan(with_key(t.name.parts.front()))) {
      TableReference as = t.alias ? TableReference::bare(name_of(t.alias->name)) : name;
      PlanPtr plan = std::move(*cte);
      if (t.alias && !t.alias->columns.empty()) {
        std::vector<std::string> names;
        for (const gsp::TableAliasColumn& c : t.alias->columns) names.push_back(name_of(c.name));
        QL_BIND_TRY(renamed, rename_columns(std::move(plan), names, "Table alias " + as.to_string()));
        plan = std::move(renamed);
      }
      return derived(std::move(plan), std::move(as));
    }
  }
  QL_BIND_TRY(provider, catalog_table(name, t.name));
  QL_BIND_TRY(scan, make_table_scan(std::move(name), std::move(provider)));
  return aliased(std::move(scan), t.alias);
}

Result<TableProviderPtr> Binder::catalog_table(TableReference& name, const gsp::ObjectName& written) const {
  auto found = in_catalog(name, written);
  if (!found && options_.bare_names_in_every_schema && name.part_count() == 1 && written.parts.size() == 1)
    if (TableProviderPtr other = in_other_schema(name, written)) return other;
  const auto home = [](const std::optional<std::string>& part, std::string_view word) {
    return part && !word.empty() && base::ascii_lower(*part) == word;
  };
  if (!found && home(name.schema(), options_.home_schema) && (!name.catalog() || home(name.catalog(), options_.home_catalog))) {
    TableReference bare = TableReference::bare(name.table());
    const TableReference resolved = session_.resolve(bare);
    const CatalogProviderPtr catalog = session_.catalogs().catalog(*resolved.catalog());
    // A schema of the home's name that the session also reads bare names from is the home itself
    // (memory.main.t where the schema's own tables stand in main).
    const std::string schema = base::ascii_lower(*name.schema());
    if (!catalog || !catalog->schema(schema) || resolved.schema() == schema) {
      gsp::ObjectName last;
      last.parts.push_back(written.parts.back());
      if (auto again = in_catalog(bare, last)) {
        name = std::move(bare);
        return again;
      }
    }
  }
  if (found || !options_.database_qualifier_is_current || !name.schema() || name.catalog()) return found;
  // db.t, where the catalog holds no database db: the current database's t, the schema's own
  // tables, whatever that database is called.
  const TableReference full = session_.resolve(name);
  const CatalogProviderPtr catalog = session_.catalogs().catalog(*full.catalog());
  if (!catalog || catalog->schema(base::to_lower_full(*name.schema()))) return found;
  if (!options_.current_database.empty() && base::to_lower_full(*name.schema()) != options_.current_database)
    return found;
  TableReference bare = TableReference::bare(name.table());
  gsp::ObjectName last;
  last.parts.push_back(written.parts.back());
  auto again = in_catalog(bare, last);
  return again ? again : found;
}

namespace {

// The name with its table and schema parts as the dialect's catalogue compares them.
TableReference keyed(const TableReference& name, const gsp::ObjectName& written, SqlDialect d) {
  const auto key = [&](std::size_t from_end) {
    const gsp::Ident& part = written.parts[written.parts.size() - from_end];
    return table_name_key(part.value, part.quote != 0, d);
  };
  if (written.parts.size() != name.part_count()) return name;
  if (name.catalog()) return TableReference::full(*name.catalog(), key(2), key(1));
  if (name.schema()) return TableReference::partial(key(2), key(1));
  return TableReference::bare(key(1));
}

}  // namespace

// The bare name's table in the first schema after the home one that has it, by the catalogue's key.
TableProviderPtr Binder::in_other_schema(const TableReference& bare, const gsp::ObjectName& written) const {
  const TableReference full = session_.resolve(bare);
  const CatalogProviderPtr catalog = session_.catalogs().catalog(*full.catalog());
  if (!catalog) return nullptr;
  const gsp::Ident& part = written.parts.back();
  const std::string key = options_.with_names ? table_name_key(part.value, part.quote != 0, *options_.with_names)
                                              : full.table();
  for (const std::string& schema_key : catalog->schema_names()) {
    if (schema_key == *full.schema()) continue;
    if (TableProviderPtr t = catalog->schema(schema_key)->table(key)) return t;
  }
  return nullptr;
}

// The first table whose schema and own keys are the lower-cased name's in any letter case: a key
// the catalogue keeps in its case ("Tally") is found as a bare name's folded spelling would be.
Result<TableProviderPtr> Binder::in_any_case(const TableReference& lowered) const {
  const TableReference full = session_.resolve(lowered);
  const CatalogProviderPtr catalog = session_.catalogs().catalog(*full.catalog());
  if (!catalog) return fail(PlanError::table_not_found(full));
  for (const std::string& schema_key : catalog->schema_names()) {
    if (base::to_lower_full(schema_key) != *full.schema()) continue;
    const SchemaProviderPtr schema = catalog->schema(schema_key);
    for (const std::string& key : schema->table_names())
      if (base::to_lower_full(key) == full.table()) return schema->table(key);
  }
  return fail(PlanError::table_not_found(full));
}

Result<TableProviderPtr> Binder::in_catalog(TableReference& name, const gsp::ObjectName& written) const {
  // The table's own part as the dialect's catalogue compares it (MariaDB's Tally and tally are two
  // tables, though its names read alike elsewhere); the item keeps its name as the planner reads it.
  auto found = session_.table(options_.with_names ? keyed(name, written, *options_.with_names) : name);
  if (found || !options_.table_names_ignore_case) return found;
  std::vector<std::string> lowered;
  for (const gsp::Ident& p : written.parts) lowered.push_back(base::to_lower_full(p.value));
  auto ref = table_reference_from_parts(std::move(lowered));
  if (!ref) return found;
  auto again = session_.table(*ref);
  if (!again) again = in_any_case(*ref);
  if (!again) return found;
  // Where column names keep their case, so do qualifiers: the item keeps its name as written.
  if (options_.names_ignore_case) name = std::move(*ref);
  return again;
}

Result<PlanPtr> Binder::aliased(PlanPtr plan, const std::optional<gsp::TableAlias>& alias) {
  if (!alias) return plan;
  const std::string name = name_of(alias->name);
  if (!alias->columns.empty()) {
    std::vector<std::string> names;
    for (const gsp::TableAliasColumn& c : alias->columns) names.push_back(name_of(c.name));
    QL_BIND_TRY(renamed, rename_columns(std::move(plan), names, "Table alias " + name));
    plan = std::move(renamed);
  }
  return derived(std::move(plan), TableReference::bare(name));
}

Result<PlanPtr> Binder::derived(PlanPtr plan, TableReference alias) {
  // A table's columns have names of their own; a query's may repeat one.
  if (plan->is<plan::TableScan>()) return make_subquery_alias(std::move(plan), std::move(alias));
  const PlanSchema& s = plan->schema();
  bool positional = false;
  std::vector<std::string> names = output_names(s, options_.positional_column_names, positional);
  if (!positional && (options_.repeated_names == RepeatedNames::Ambiguous || !repeated_name(s)))
    return make_subquery_alias(std::move(plan), std::move(alias));
  if (!positional && options_.repeated_names == RepeatedNames::Refused) return refuse_repeated_names(*plan);
  // The second and later of a name take a number, skipping any the relation already has.
  std::unordered_set<std::string> taken(names.begin(), names.end());
  std::unordered_map<std::string, std::size_t> count;
  std::vector<std::string> wanted = names;
  for (std::size_t i = 0; i < s.size() && options_.repeated_names == RepeatedNames::Numbered; ++i) {
    std::size_t& n = count[names[i]];
    if (n++ == 0) continue;
    std::string renamed;
    do renamed = names[i] + std::string(options_.repeat_separator) + std::to_string(n - 1);
    while (!taken.insert(renamed).second && ++n);
    wanted[i] = std::move(renamed);
  }
  QL_BIND_TRY(renamed, with_output_names(plan, wanted));
  if (!renamed) return make_subquery_alias(std::move(plan), std::move(alias));
  return make_subquery_alias(std::move(*renamed), std::move(alias));
}

Result<PlanPtr> Binder::columns_by_position(PlanPtr plan) {
  if (!repeated_name(plan->schema())) return plan;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < plan->schema().size(); ++i) names.push_back(std::string(kPlacedColumnPrefix) + std::to_string(i + 1));
  QL_BIND_TRY(renamed, with_output_names(plan, names));
  if (!renamed) return plan;
  return std::move(*renamed);
}

Result<std::optional<PlanPtr>> Binder::with_output_names(const PlanPtr& plan, const std::vector<std::string>& names) {
  using Out = std::optional<PlanPtr>;
  if (const auto* p = plan->as<plan::Projection>()) {
    // The projection that makes the names, its outputs one by one: a wildcard as the columns
    // it stands for.
    std::vector<ExprPtr> exprs;
    for (const ExprPtr& e : p->exprs) {
      if (const auto* w = e->as<Wildcard>()) {
        QL_BIND_TRY(fields, expand_wildcard(*w, *p->input));
        for (const QualifiedField& f : fields) exprs.push_back(column_of(f));
        continue;
      }
      exprs.push_back(e);
    }
    if (exprs.size() != names.size()) return Out();
    for (std::size_t i = 0; i < exprs.size(); ++i)
      if (plan->schema().at(i).field.name() != names[i]) {
        const ExprPtr inner = exprs[i]->is<Alias>() ? exprs[i]->as<Alias>()->expr : exprs[i];
        exprs[i] = planner::alias(inner, names[i]);
      }
    QL_BIND_TRY(out, make_projection(p->input, std::move(exprs)));
    return Out(std::move(out));
  }
  // The nodes above it that keep its outputs, built again over the renamed one.
  const auto over = [&](const PlanPtr& input, auto rebuild) -> Result<Out> {
    QL_BIND_TRY(inner, with_output_names(input, names));
    if (!inner) return Out();
    QL_BIND_TRY(out, rebuild(std::move(*inner)));
    return Out(std::move(out));
  };
  if (const auto* x = plan->as<plan::Sort>())
    return over(x->input, [&](PlanPtr in) { return make_sort(std::move(in), x->exprs); });
  if (const auto* x = plan->as<plan::Limit>())
    return over(x->input, [&](PlanPtr in) { return make_limit(std::move(in), x->skip, x->fetch); });
  if (const auto* x = plan->as<plan::Distinct>(); x && x->form == plan::Distinct::Form::All)
    return over(x->input, [&](PlanPtr in) -> Result<PlanPtr> { return make_distinct(std::move(in)); });
  if (const auto* x = plan->as<plan::Union>())
    return over(x->branches.front(), [&](PlanPtr in) {
      std::vector<PlanPtr> branches = x->branches;
      branches.front() = std::move(in);
      return make_union(std::move(branches));
    });
  return Out();
}

std::optional<std::pair<std::size_t, std::size_t>> repeated_name(const PlanSchema& s) {
  std::unordered_map<std::string_view, std::size_t> first;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (const auto [at, fresh] = first.emplace(s.at(i).field.name(), i); !fresh) return std::pair{at->second, i};
  return std::nullopt;
}

Result<PlanPtr> Binder::refuse_repeated_names(const LogicalPlan& plan) {
  const PlanSchema& s = plan.schema();
  const auto r = repeated_name(s);
  if (!r) return fail(PlanError::internal("no repeated name to refuse"));
  return fail(PlanError::make(Msg::projection_duplicate_names, s.at(r->first).flat_name(), r->first,
                              s.at(r->second).flat_name(), r->second));
}

Result<PlanPtr> Binder::rename_columns(PlanPtr plan, std::span<const std::string> names, const std::string& what) {
  if (names.size() > plan->schema().size())
    return fail(PlanError::make(Msg::alias_column_count, what, plan->schema().size(), names.size()));
  // Names given to every column replace the ones the query repeats (WITH p(a, b) AS (SELECT id, id ...)).
  if (names.size() == plan->schema().size()) {
    QL_BIND_TRY(placed, columns_by_position(std::move(plan)));
    plan = std::move(placed);
  }
  const PlanSchema& s = plan->schema();
  std::vector<ExprPtr> exprs;
  for (std::size_t i = 0; i < s.size(); ++i) {
    ExprPtr c = column_of(s.at(i));
    exprs.push_back(i < names.size() ? alias(std::move(c), names[i]) : std::move(c));
  }
  return make_projection(std::move(plan), std::move(exprs));
}

Result<PlanPtr> Binder::unnest_factor(const gsp::UnnestFactor& u, const Scope* outer) {
  if (u.with_ordinality && u.with_offset)
    return fail(PlanError::make(Msg::unsupported_expression, "UNNEST WITH ORDINALITY and WITH OFFSET"));
  const PlanSchema none;
  Scope scope{&none, nullptr, outer};
  ExprEnv env{&scope, ExprContext::Unnest};
  std::vector<std::string> names;
  if (u.alias)
    for (const gsp::TableAliasColumn& c : u.alias->columns) names.push_back(name_of(c.name));
  // The lists as columns of one row, then each replaced by its elements.
  std::vector<ExprPtr> columns;
  std::vector<Column> unnested;
  for (std::size_t i = 0; i < u.arrays.size(); ++i) {
    std::string name = i < names.size() ? names[i] : i == 0 ? "unnest" : "unnest_" + std::to_string(i + 1);
    // ROWS FROM's items are calls: a series is the list of its elements, unnest(a) the list a.
    const gsp::FunctionCall* call = u.rows_from ? u.arrays[i].as<gsp::FunctionCall>() : nullptr;
    if (u.rows_from && (!call || call->args.kind != gsp::FunctionArguments::Kind::List || call->over || call->filter))
      return fail(PlanError::make(Msg::unsupported_expression, "ROWS FROM"));
    const gsp::FunctionArgList* args = call ? &call->args.list : nullptr;
    const bool list_itself = call && call->name.parts.size() == 1 && name_of(call->name.parts[0]) == "unnest" &&
                             args->args.size() == 1 && args->args[0].kind == gsp::FunctionArg::Kind::Unnamed &&
                             args->args[0].arg.kind == gsp::FunctionArgExpr::Kind::Expr;
    ExprPtr list;
    if (call && !list_itself) {
      QL_BIND_TRY(series, series_list(call->name, args->args, env));
      if (i >= names.size()) name = series.second;
      list = std::move(series.first);
    } else {
      QL_BIND_TRY(b, expr(list_itself ? *args->args[0].arg.expr : u.arrays[i], env));
      if (list_itself && i >= names.size()) name = "unnest";
      list = std::move(b.expr);
    }
    unnested.push_back(Column{std::nullopt, name});
    columns.push_back(alias(std::move(list), std::move(name)));
  }
  // The ordinality column takes the alias name after the unnested ones.
  const std::size_t width = columns.size() + (u.with_ordinality ? 1 : 0);
  if (names.size() > width) return fail(PlanError::make(Msg::alias_column_count, "UNNEST", width, names.size()));
  QL_BIND_TRY(row, make_projection(make_empty_relation(true), std::move(columns)));
  std::optional<std::string> offset;
  if (u.with_offset) offset = u.offset_alias ? name_of(*u.offset_alias) : "offset";
  if (u.with_ordinality) offset = names.size() == width ? names.back() : "ordinality";
  QL_BIND_TRY(plan, make_unnest(std::move(row), std::move(unnested), std::move(offset), u.with_ordinality));
  if (!u.alias) return plan;
  return make_subquery_alias(std::move(plan), TableReference::bare(name_of(u.alias->name)));
}

}  // namespace quorlane::planner::bind
