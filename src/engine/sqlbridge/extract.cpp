#include "engine/sqlbridge/extract.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"
#include "sql/ast/table_names.hpp"
#include "sql/ast/children.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/worker.hpp"

namespace quorlane::sqlbridge {

namespace {

// How a dialect keeps an unquoted name, and so what an output column named by one is called.
enum class NameFolding : std::uint8_t { AsWritten, Lower, Upper };

// PostgreSQL (and the engines that read its SQL), Trino and Hive fold unquoted names to lower
// case, Snowflake, Oracle and Exasol to upper case; PostgreSQL, DuckDB, SQLite and MariaDB as
// they name a view's columns (tests/python/test_extract.py), the others as they document it.
NameFolding unquoted_names(SqlDialect d) {
  switch (d) {
    case SqlDialect::Postgres:
    case SqlDialect::Redshift:
    case SqlDialect::CockroachDb:
    case SqlDialect::RisingWave:
    case SqlDialect::Materialize:
    case SqlDialect::Trino:
    case SqlDialect::Presto:
    case SqlDialect::Athena:
    case SqlDialect::Hive: return NameFolding::Lower;
    case SqlDialect::Snowflake:
    case SqlDialect::Oracle:
    case SqlDialect::Exasol: return NameFolding::Upper;
    default: return NameFolding::AsWritten;
  }
}

// A name as the dialect keeps it: an unquoted one folded as its engine folds it, its ASCII
// letters only (PostgreSQL keeps `AS ÄR` as Är).
std::string kept_name(std::string name, bool quoted, NameFolding folding) {
  if (quoted) return name;
  if (folding == NameFolding::Lower) return base::ascii_lower(name);
  if (folding == NameFolding::Upper) return base::ascii_upper(name);
  return name;
}

// The name a select item gives its column, if it gives one: its alias, or the last part of a
// name however many parts qualify it (schema.table.column, catalog.schema.table.column) or of a
// field access; a call written bare (CURRENT_USER, LOCALTIME) is named by its word, as every engine
// names it, folded as an unquoted name is. The name comes back as the dialect keeps it.
std::optional<std::string> item_name(const ::vernatic::Expression& item, NameFolding folding) {
  using ::vernatic::Kind;
  const ::vernatic::Identifier* id = nullptr;
  if (const auto* plain = item.get_if<Kind::Identifier>()) id = plain;
  else if (const auto* column = item.get_if<Kind::Column>()) id = &column->name;
  else if (const auto* alias = item.get_if<Kind::Alias>()) id = &alias->alias;
  else if (const auto* dot = item.get_if<Kind::Dot>(); dot && dot->field.name.str() != "*") id = &dot->field;
  if (id) return kept_name(id->name.str(), id->quoted, folding);
  if (const auto* call = item.get_if<Kind::Function>(); call && call->no_parens && call->args.empty() && !call->quoted) {
    return kept_name(std::string(call->name), false, folding);
  }
  return std::nullopt;
}

// The SELECT whose items name a query's columns: a set operation's first branch, through
// brackets.
const ::vernatic::Expression* naming_select(const ::vernatic::Expression& e) {
  using ::vernatic::Kind;
  const ::vernatic::Expression* x = &e;
  for (;;) {
    if (x->get_if<Kind::Select>()) return x;
    if (const auto* u = x->get_if<Kind::Union>()) x = &u->left;
    else if (const auto* i = x->get_if<Kind::Intersect>()) x = &i->left;
    else if (const auto* d = x->get_if<Kind::Except>()) x = &d->left;
    else if (const auto* q = x->get_if<Kind::Subquery>()) x = &q->this_;
    else return nullptr;
  }
}

Extracted<std::vector<std::string>> output_columns_body(std::string_view sql, SqlDialect dialect) {
  using Kind = ::vernatic::Kind;
  const ::vernatic::DialectType d = to_dialect_type(dialect);
  auto statements = ::vernatic::parse(::vernatic::EngineDialect::build(d), sql);
  if (!statements) return base::unexpected(statements.error().to_string());
  const NameFolding folding = unquoted_names(dialect);
  // An item the message quotes as the dialect writes it.
  const auto written = [&](const ::vernatic::Expression& item) {
    std::string text = ::vernatic::generate_or_empty(item, d);
    return text.empty() ? ::vernatic::display_text(item) : text;
  };
  for (const ::vernatic::Expression& st : *statements) {
    // A query's select list, else the RETURNING list of a write.
    const std::vector<::vernatic::Expression>* items = nullptr;
    if (const ::vernatic::Expression* found = naming_select(st)) items = &found->get_if<Kind::Select>()->expressions;
    else if (const auto* in = st.get_if<Kind::Insert>(); in && !in->returning.empty()) items = &in->returning;
    else if (const auto* up = st.get_if<Kind::Update>(); up && !up->returning.empty()) items = &up->returning;
    else if (const auto* del = st.get_if<Kind::Delete>(); del && !del->returning.empty()) items = &del->returning;
    if (!items) continue;
    std::vector<std::string> out;
    for (const ::vernatic::Expression& item : *items) {
      if (std::optional<std::string> name = item_name(item, folding)) {
        out.push_back(std::move(*name));
      } else if (item.kind() == Kind::Star) {
        return base::unexpected("unable to extract output columns due to star: " + written(item));
      } else {
        return base::unexpected("unable to determine output column name for expression: " + written(item));
      }
    }
    return out;
  }
  return base::unexpected(std::string("no SELECT statement found in SQL"));
}

using Statements = std::vector<::vernatic::Expression>;

Extracted<Statements> parse_text(std::string_view sql, SqlDialect dialect) {
  auto statements = ::vernatic::parse(::vernatic::EngineDialect::build(to_dialect_type(dialect)), sql);
  if (!statements) return base::unexpected(statements.error().to_string());
  return std::move(*statements);
}

std::string written_name(const ::vernatic::TableRef& t) {
  std::string out;
  for (const auto* part : {t.catalog ? &*t.catalog : nullptr, t.schema ? &*t.schema : nullptr})
    if (part) out += part->name.str() + ".";
  return out + t.name.name.str();
}

void add_from_item(const ::vernatic::Expression& item, std::vector<std::pair<std::string, std::string>>& out) {
  using ::vernatic::Kind;
  if (const auto* t = item.get_if<Kind::Table>()) {
    std::string name = written_name(*t);
    std::string qualifier = t->alias ? t->alias->name.str() : name;
    out.emplace_back(std::move(name), std::move(qualifier));
  } else if (const auto* sq = item.get_if<Kind::Subquery>(); sq && sq->alias) {
    out.emplace_back(sq->alias->name.str(), sq->alias->name.str());
  }
}

std::optional<std::vector<std::string>> select_item_names(const ::vernatic::Expression& body) {
  using ::vernatic::Kind;
  const auto* select = body.get_if<Kind::Select>();
  if (!select) return std::nullopt;
  std::vector<std::string> out;
  for (const ::vernatic::Expression& item : select->expressions) {
    std::optional<std::string> name = item_name(item, NameFolding::AsWritten);
    if (!name) return std::nullopt;
    out.push_back(base::to_lower_full(*name));
  }
  return out;
}

template <typename Body>
auto on_worker(Body body) -> std::invoke_result_t<Body&> {
  auto done = ::vernatic::run_on_worker_stack(kWorkerStackSize, body);
  if (done) return std::move(*done);
  return base::unexpected(done.error().message("failed to spawn extraction thread: {}", "extraction thread panicked"));
}

void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

struct FunctionName {
  std::string_view name;
  bool aggregate;
};

std::optional<FunctionName> builtin_function(::vernatic::Kind kind) {
  switch (kind) {
#define QL_FUNCTION_NAME(kind_name, text, aggregate) \
  case ::vernatic::Kind::kind_name:                  \
    return FunctionName{text, aggregate};
#include "engine/sqlbridge/function_names.def"
#undef QL_FUNCTION_NAME
    default: return std::nullopt;
  }
}

std::optional<std::string> function_name(const ::vernatic::Expression& n) {
  using ::vernatic::Kind;
  if (const auto* f = n.get_if<Kind::Function>()) return base::to_upper_full(f->name);
  if (const auto* f = n.get_if<Kind::AggregateFunction>()) return base::to_upper_full(f->name);
  if (auto b = builtin_function(n.kind())) return std::string(b->name);
  return std::nullopt;
}

bool is_aggregate(const ::vernatic::Expression& n) {
  if (n.kind() == ::vernatic::Kind::AggregateFunction) return true;
  auto b = builtin_function(n.kind());
  return b && b->aggregate;
}

void append_tables(const Statements& statements, SqlDialect dialect, std::vector<std::string>& out,
                   std::vector<std::string>* paths = nullptr) {
  const ::vernatic::WithKey key = [dialect](const ::vernatic::Identifier& id) {
    return with_name_key(id.name.str(), id.quoted, dialect);
  };
  // Where the dialect recurses without RECURSIVE, a WITH query reading its own name reads itself,
  // and the table of that name elsewhere.
  const auto& semantics = ::vernatic::dialect_semantics(to_dialect_type(dialect));
  const ::vernatic::WithView view{semantics.with_recurses_unmarked,
                                  semantics.recursive_with_sees_later_entries, semantics.with_sees_later_entries};
  for (const ::vernatic::Expression& st : statements) {
    for (std::string& name : ::vernatic::referenced_table_names(st, key, view)) out.push_back(std::move(name));
    if (paths)
      for (std::string& path : ::vernatic::referenced_table_paths(st, key, view)) paths->push_back(std::move(path));
  }
}

// Whether n is a field access whose base is a name of one or more parts, bracketed or not
// (`s.t.c`, `(c).ssn`): one name, not an access to what another node computes.
bool dotted_name(const ::vernatic::Expression& n) {
  using ::vernatic::Kind;
  const auto* dot = n.get_if<Kind::Dot>();
  if (!dot) return false;
  const ::vernatic::Expression* base = &dot->this_;
  for (;;) {
    if (const auto* inner = base->get_if<Kind::Dot>()) base = &inner->this_;
    else if (const auto* paren = base->get_if<Kind::Paren>()) base = &paren->this_;
    else return base->is(Kind::Column);
  }
}

// The column a name reads: its last part (`(c).ssn` reads ssn of c); none for every field
// (`(c).*`) and any other node.
const ::vernatic::Identifier* named_column(const ::vernatic::Expression& n) {
  using ::vernatic::Kind;
  if (const auto* column = n.get_if<Kind::Column>()) return &column->name;
  if (!dotted_name(n)) return nullptr;
  const ::vernatic::Identifier& field = n.get<Kind::Dot>().field;
  return field.name.str() == "*" ? nullptr : &field;
}

// The nodes a walk goes on to from n. The shared child lists leave out the parts of a field
// access and of a method call, which hold columns and subqueries like any other operand; the
// parts of a dotted name are its column, not columns of their own.
void push_children(const ::vernatic::Expression& n, std::vector<const ::vernatic::Expression*>& stack) {
  using ::vernatic::Kind;
  if (dotted_name(n)) return;
  const std::size_t first = stack.size();
  for (const ::vernatic::Expression* child : ::vernatic::direct_children(n)) stack.push_back(child);
  if (const auto* dot = n.get_if<Kind::Dot>()) stack.push_back(&dot->this_);
  if (const auto* call = n.get_if<Kind::MethodCall>()) {
    // A one-part name before the call is its schema or package (udfs.score(x)), not a column.
    const auto* owner = call->this_.get_if<Kind::Column>();
    if (!owner || owner->table()) stack.push_back(&call->this_);
    for (const ::vernatic::Expression& arg : call->args) stack.push_back(&arg);
  }
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
}

// Whether a join compares every column of a name both its sides hold.
bool natural_join(const std::vector<::vernatic::Join>& joins) {
  using ::vernatic::JoinKind;
  return std::any_of(joins.begin(), joins.end(), [](const ::vernatic::Join& j) {
    return j.kind == JoinKind::Natural || j.kind == JoinKind::NaturalLeft || j.kind == JoinKind::NaturalRight ||
           j.kind == JoinKind::NaturalFull;
  });
}

// Whether the statements read columns they do not name, as a star does: a star (`*`, `t.*`,
// `(c).*`) but a call's own argument (COUNT(*)), a natural join, a pivot, COLUMNS(...) in either form.
bool reads_unnamed(const Statements& statements) {
  using ::vernatic::Kind;
  struct Place {
    const ::vernatic::Expression* node;
    bool argument;  // a call's own argument
  };
  std::vector<Place> walk;
  for (const ::vernatic::Expression& st : statements) walk.push_back({&st, false});
  std::vector<const ::vernatic::Expression*> children;
  while (!walk.empty()) {
    const Place at = walk.back();
    walk.pop_back();
    const ::vernatic::Expression& n = *at.node;
    if (n.is(Kind::Star)) {
      if (!at.argument) return true;
    } else if (const auto* column = n.get_if<Kind::Column>()) {
      if (column->name.name.str() == "*" && !at.argument) return true;
    } else if (const auto* dot = n.get_if<Kind::Dot>()) {
      if (dot->field.name.str() == "*") return true;
    } else if (const auto* select = n.get_if<Kind::Select>()) {
      if (natural_join(select->joins)) return true;
    } else if (const auto* joined = n.get_if<Kind::JoinedTable>()) {
      if (natural_join(joined->joins)) return true;
    } else if (n.is(Kind::Pivot) || n.is(Kind::Unpivot) || n.is(Kind::Columns)) {
      return true;
    }
    const auto called = function_name(n);
    // COLUMNS(...) read as a call (its selector a lambda or a list comprehension) selects columns too.
    if (called == "COLUMNS") return true;
    const bool call = called.has_value();
    children.clear();
    push_children(n, children);
    for (const ::vernatic::Expression* child : children) walk.push_back({child, call});
  }
  return false;
}

MetadataResult metadata_of(const Statements& statements, SqlDialect dialect) {
  using ::vernatic::Kind;
  MetadataResult out;
  append_tables(statements, dialect, out.tables, &out.table_paths);
  for (const ::vernatic::Expression& st : statements) {
    // An aggregate that is only ever the function of a window is no aggregation.
    std::uint64_t aggregates = 0, windowed_aggregates = 0;
    std::vector<const ::vernatic::Expression*> walk{&st};
    while (!walk.empty()) {
      const ::vernatic::Expression* n = walk.back();
      walk.pop_back();
      push_children(*n, walk);
      ++out.node_count;
      if (const ::vernatic::Identifier* column = named_column(*n)) out.columns.push_back(column->name.str());
      if (auto name = function_name(*n)) out.functions.push_back(std::move(*name));
      if (is_aggregate(*n)) ++aggregates;
      if (const auto* w = n->get_if<Kind::WindowFunction>()) {
        out.has_window_functions = true;
        if (is_aggregate(w->this_)) ++windowed_aggregates;
      }
      if (n->kind() == Kind::Subquery || n->kind() == Kind::Exists) out.has_subqueries = true;
      if (const auto* in = n->get_if<Kind::In>(); in && in->query) out.has_subqueries = true;
    }
    if (aggregates > windowed_aggregates) out.has_aggregation = true;
  }
  sort_unique(out.tables);
  sort_unique(out.columns);
  sort_unique(out.functions);
  return out;
}

}  // namespace

Extracted<std::vector<std::string>> tables_on_thread(std::string_view sql, SqlDialect dialect) {
  return on_worker([sql, dialect]() -> Extracted<std::vector<std::string>> {
    auto statements = parse_text(sql, dialect);
    if (!statements) return base::unexpected(std::move(statements.error()));
    std::vector<std::string> out;
    append_tables(*statements, dialect, out);
    sort_unique(out);
    return out;
  });
}

Extracted<MetadataResult> metadata_on_thread(std::string_view sql, SqlDialect dialect) {
  return on_worker([sql, dialect]() -> Extracted<MetadataResult> {
    auto statements = parse_text(sql, dialect);
    if (!statements) return base::unexpected(std::move(statements.error()));
    return metadata_of(*statements, dialect);
  });
}

Extracted<bool> reads_unnamed_on_thread(std::string_view sql, SqlDialect dialect) {
  return on_worker([sql, dialect]() -> Extracted<bool> {
    auto statements = parse_text(sql, dialect);
    if (!statements) return base::unexpected(std::move(statements.error()));
    return reads_unnamed(*statements);
  });
}

Extracted<std::vector<std::pair<std::string, std::string>>> from_items_on_thread(std::string_view sql,
                                                                                 SqlDialect dialect) {
  return on_worker([sql, dialect]() -> Extracted<std::vector<std::pair<std::string, std::string>>> {
    auto statements = parse_text(sql, dialect);
    if (!statements) return base::unexpected(std::move(statements.error()));
    std::vector<std::pair<std::string, std::string>> out;
    for (const ::vernatic::Expression& st : *statements) {
      const auto* select = st.get_if<::vernatic::Kind::Select>();
      if (!select) continue;
      if (select->from)
        for (const ::vernatic::Expression& item : select->from->expressions) add_from_item(item, out);
      for (const ::vernatic::Join& j : select->joins) add_from_item(j.this_, out);
    }
    return out;
  });
}

WithColumns with_columns_on_thread(std::string_view sql, SqlDialect dialect) {
  auto found = on_worker([sql, dialect]() -> Extracted<WithColumns> {
    auto statements = parse_text(sql, dialect);
    if (!statements) return base::unexpected(std::move(statements.error()));
    WithColumns out;
    for (const ::vernatic::Expression& st : *statements) {
      const auto* select = st.get_if<::vernatic::Kind::Select>();
      if (!select || !select->with) continue;
      for (const ::vernatic::Cte& cte : select->with->ctes) {
        std::string name = base::to_lower_full(cte.alias.name.str());
        if (name.empty()) continue;
        std::optional<std::vector<std::string>> columns;
        if (!cte.columns.empty()) {
          columns.emplace();
          for (const ::vernatic::Identifier& c : cte.columns) columns->push_back(c.name.str());
        } else {
          columns = select_item_names(cte.this_);
        }
        out[std::move(name)] = std::move(columns);
      }
    }
    return out;
  });
  return found ? std::move(*found) : WithColumns{};
}

Extracted<std::vector<std::string>> output_columns_on_thread(std::string_view sql, SqlDialect dialect) {
  auto done = ::vernatic::run_on_worker_stack(kWorkerStackSize, [sql, dialect] { return output_columns_body(sql, dialect); });
  if (done) return std::move(*done);
  return base::unexpected(done.error().message("failed to spawn extraction thread: {}", "extraction thread panicked"));
}

}  // namespace quorlane::sqlbridge
