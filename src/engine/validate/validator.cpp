#include "engine/validate/validator.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"
#include "engine/front/kept.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/utils.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/textnorm/tree.hpp"
#include "engine/validate/binding.hpp"
#include "engine/validate/classify.hpp"
#include "engine/validate/function_use.hpp"
#include "engine/validate/misspelt.hpp"
#include "engine/validate/names.hpp"
#include "engine/validate/outer_aggregate.hpp"
#include "engine/validate/stubs.hpp"
#include "engine/validate/shown_sql.hpp"
#include "engine/validate/syntax.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/nesting.hpp"

namespace quorlane::validate {

namespace {

namespace fv = vernatic::function_vocabulary;

constexpr std::size_t kParserRecursionLimit = vernatic::kNestingLimit;

// The column names a SELECT groups by; a position stands for its select item.
std::set<std::string> grouping_names(const gsp::Select& s) {
  std::set<std::string> names;
  if (!s.group_by) return names;
  for (const gsp::Expr& g : s.group_by->exprs) {
    const gsp::Expr* e = &g;
    if (g.as<gsp::Value>()) {
      const std::string text = gsp::to_sql(g);
      bool digits = !text.empty() && text.size() < 10;
      for (char c : text) digits = digits && c >= '0' && c <= '9';
      const std::size_t pos = digits ? std::stoul(text) : 0;
      if (pos >= 1 && pos <= s.projection.size() && s.projection[pos - 1].kind != gsp::SelectItem::Kind::Wildcard &&
          s.projection[pos - 1].kind != gsp::SelectItem::Kind::QualifiedWildcard)
        e = &s.projection[pos - 1].expr;
    }
    for (std::string& n : column_names(*e)) names.insert(std::move(n));
  }
  return names;
}

bool aggregating(const gsp::Select& s) {
  return (s.group_by && (!s.group_by->exprs.empty() || s.group_by->all)) || s.having;
}

struct NameSets {
  std::set<std::string> scalar, aggregate;
  std::set<const gsp::Expr*> judged;
  FunctionUseContext context(const gsp::Select* s) {
    FunctionUseContext c{{}, false, &aggregate, &scalar, &judged};
    if (s && aggregating(*s)) {
      c.aggregating = true;
      c.grouping_names = grouping_names(*s);
    }
    return c;
  }
};

void judge_select(const gsp::Select& s, FunctionUseContext& grouped, NameSets& sets) {
  FunctionUseContext ungrouped = sets.context(nullptr);
  for (const gsp::SelectItem& i : s.projection)
    if (i.kind == gsp::SelectItem::Kind::Expr || i.kind == gsp::SelectItem::Kind::ExprWithAlias)
      classify_function_uses(i.expr, grouped);
  for (const gsp::Expr* e : {s.having.get(), s.qualify.get()})
    if (e) classify_function_uses(*e, grouped);
  // No aggregate may stand in WHERE, so a call there is a scalar whatever the grouping.
  for (const gsp::Expr* e : {s.prewhere.get(), s.selection.get()})
    if (e) classify_function_uses(*e, ungrouped);
  for (const gsp::OrderByItem& o : s.sort_by) classify_function_uses(o.expr, grouped);
  if (s.group_by)
    for (const gsp::Expr& g : s.group_by->exprs) classify_function_uses(g, ungrouped);
}

// Every query of a statement, nested ones included, each judged by its own SELECTs.
class QueryWalk final : public gsp::Visitor {
 public:
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    std::vector<const gsp::SetExpr*> todo{&q.body};
    // The first SELECT's context serves the query's ORDER BY and LIMIT too: its grouping
    // names are read once.
    std::optional<FunctionUseContext> first;
    while (!todo.empty()) {
      const gsp::SetExpr* b = todo.back();
      todo.pop_back();
      if (const auto* s = b->as<gsp::Select>()) {
        FunctionUseContext grouped = sets.context(s);
        judge_select(*s, grouped, sets);
        if (!first) first = std::move(grouped);
      } else if (const auto* op = b->as<gsp::SetOperation>()) {
        if (op->right) todo.push_back(op->right.get());
        if (op->left) todo.push_back(op->left.get());
      }
    }
    // ORDER BY and LIMIT of the query read the outputs of its first SELECT.
    FunctionUseContext context = first ? std::move(*first) : sets.context(nullptr);
    for (const gsp::OrderByItem& o : q.order_by) classify_function_uses(o.expr, context);
    if (q.limit) classify_function_uses(*q.limit, context);
    return gsp::WalkControl::Continue;
  }
  // A call no SELECT judged (a queries' are judged on entering it, before their expressions
  // are visited) stands where no aggregate may: a scalar.
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* call = e.as<gsp::FunctionCall>();
    if (call && !call->name.parts.empty() && !sets.judged.count(&e)) {
      FunctionUseContext ungrouped = sets.context(nullptr);
      classify_function_use(e, ungrouped);
    }
    return gsp::WalkControl::Continue;
  }
  NameSets sets;
};

gsp::Dialect parser_dialect(SqlDialect d) { return gsp::dialect_for_queries(d); }

// The first call by an unqualified name that the session lacks and that is a misspelt builtin;
// a qualified name is the user's own.
class MisspeltCalls final : public gsp::Visitor {
 public:
  MisspeltCalls(const planner::SessionState& session, SqlDialect dialect) : session_(session), dialect_(dialect) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* call = e.as<gsp::FunctionCall>();
    if (!call || call->name.parts.size() != 1) return gsp::WalkControl::Continue;
    const std::string& written = call->name.parts.front().value;
    const std::string name = base::to_lower_full(written);
    if (session_.scalar_function(name) || session_.aggregate_function(name) || session_.window_function(name))
      return gsp::WalkControl::Continue;
    found = misspelt_function(written, dialect_);
    return found ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
  }
  std::optional<ValidationError> found;

 private:
  const planner::SessionState& session_;
  SqlDialect dialect_;
};

// The first call, without OVER, of a name the session has only as a window function: every
// engine refuses it (RANK(), ROW_NUMBER(), LAG(x)).
class WindowWithoutOver final : public gsp::Visitor {
 public:
  WindowWithoutOver(const planner::SessionState& session, SqlDialect dialect) : session_(session), dialect_(dialect) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* call = e.as<gsp::FunctionCall>();
    if (!call || call->name.parts.size() != 1 || call->over || !call->within_group.empty())
      return gsp::WalkControl::Continue;
    const std::string name = base::to_lower_full(call->name.parts.front().value);
    // A vocabulary read from the engine says it of every name (FIRST_VALUE, whose aggregate
    // the planner keeps for other uses); elsewhere the session's functions do.
    const vernatic::DialectType d = to_dialect_type(dialect_);
    const auto* entry = fv::counts_are_exact(d) ? fv::find(d, name) : nullptr;
    const bool window_only = (entry && entry->kinds == fv::Window) ||
                             (session_.window_function(name) && !session_.scalar_function(name) &&
                              !session_.aggregate_function(name));
    if (!window_only) return gsp::WalkControl::Continue;
    ErrorKind kind;
    kind.type = ErrorKind::Type::Other;
    kind.detail = "Window function '" + call->name.parts.front().value + "' needs an OVER clause";
    found = make_error(kind, kind.detail);
    found->code = ErrorCode::E099;
    return gsp::WalkControl::Stop;
  }
  std::optional<ValidationError> found;

 private:
  const planner::SessionState& session_;
  SqlDialect dialect_;
};

std::optional<ValidationError> misspelt_call(const gsp::Statement& st, const planner::SessionState& session,
                                             SqlDialect dialect) {
  MisspeltCalls v(session, dialect);
  gsp::walk(st, v);
  return std::move(v.found);
}

std::string lower_name(const std::optional<std::string>& name, const char* fallback) {
  return base::to_lower_full(name ? *name : std::string(fallback));
}

ValidationError syntax_error(std::string message) {
  ErrorKind kind;
  kind.type = ErrorKind::Type::SyntaxError;
  return make_error(std::move(kind), std::move(message));
}

}  // namespace

CalledFunctions collect_called_functions(const gsp::Query& query) {
  QueryWalk w;
  gsp::walk(query, w);
  return {{w.sets.scalar.begin(), w.sets.scalar.end()}, {w.sets.aggregate.begin(), w.sets.aggregate.end()}};
}

CalledFunctions collect_called_functions(const gsp::Statement& statement) {
  QueryWalk w;
  gsp::walk(statement, w);
  return {{w.sets.scalar.begin(), w.sets.scalar.end()}, {w.sets.aggregate.begin(), w.sets.aggregate.end()}};
}

namespace {

// The built-in functions and the stub catalogue are the same for every validation: they are
// registered once and shared read-only; a session copies a registry only when it registers a
// stub of its own.
const planner::SessionState& function_base() {
  static const planner::SessionState base = [] {
    planner::SessionState s;
    register_stub_functions(s);
    return s;
  }();
  return base;
}

// Only what a session is built from: the dialect, the defaults and each table's place, key, quote
// mark and columns. One list serves the copy and the comparison, so a field the catalogue comes to
// read cannot be copied and yet not compared (a schema differing only in it met a stale session).
template <class T>  // a TableDef, const or not
auto table_fields(T& t) { return std::tie(t.database, t.schema, t.primary_key, t.keeps_quotes); }
template <class C>
auto column_fields(C& c) { return std::tie(c.name, c.type, c.nullable, c.keeps_quotes); }
template <class S>
auto document_fields(S& s) { return std::tie(s.dialect, s.database, s.schema_name); }

schema::SchemaDefinition catalog_input(const schema::SchemaDefinition& schema) {
  schema::SchemaDefinition out;
  document_fields(out) = document_fields(schema);
  for (const auto& [key, table] : schema.tables) {
    schema::TableDef& t = out.tables[key];
    table_fields(t) = table_fields(table);
    t.columns.resize(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i) column_fields(t.columns[i]) = column_fields(table.columns[i]);
  }
  return out;
}

bool same_catalog_input(const schema::SchemaDefinition& kept, const schema::SchemaDefinition& schema) {
  if (document_fields(kept) != document_fields(schema) || kept.tables.size() != schema.tables.size()) return false;
  for (auto a = kept.tables.begin(), b = schema.tables.begin(); a != kept.tables.end(); ++a, ++b) {
    const schema::TableDef &x = a->second, &y = b->second;
    if (a->first != b->first || table_fields(x) != table_fields(y) || x.columns.size() != y.columns.size())
      return false;
    for (std::size_t i = 0; i < x.columns.size(); ++i)
      if (column_fields(x.columns[i]) != column_fields(y.columns[i])) return false;
  }
  return true;
}

planner::SessionState build_session(const schema::SchemaDefinition& schema) {
  planner::SessionConfig config;
  config.default_catalog = lower_name(schema.database, "quorlane-core");
  // Where the engine fixes the schema of bare names, that one; else public, as a guess.
  config.default_schema = lower_name(schema.schema_name, std::string(default_schema(schema.dialect).value_or("public")).c_str());
  planner::SessionState session = function_base().with_config(std::move(config));
  planner::SchemaOnlyCatalog::from_schema(session, schema);
  return session;
}

// The sessions of the last few schemas, most recently used first. An entry keeps its own copy
// of what it was built from and serves only a document equal in all of it, so a schema that
// changed, or a new one at a freed one's address, never meets a stale catalog. A caller's key
// (never reused, given only to a schema that never changes) stands for that comparison: the
// entry remembers the last key whose schema matched it.
class SessionCache {
 public:
  planner::SessionState session_for(const schema::SchemaDefinition& schema, std::uint64_t key) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::size_t i = 0;
      while (i < entries_.size() && !(key != 0 && entries_[i].key == key)) ++i;
      if (i == entries_.size()) {
        for (i = 0; i < entries_.size() && !same_catalog_input(entries_[i].entry->source, schema);) ++i;
        if (i < entries_.size()) entries_[i].key = key;
      }
      if (i < entries_.size()) {
        std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                    entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return entries_.front().entry->session.fork();
      }
    }
    auto entry = std::make_shared<Entry>(Entry{catalog_input(schema), build_session(schema)});
    planner::SessionState session = entry->session.fork();
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.insert(entries_.begin(), Slot{std::move(entry), key});
    if (entries_.size() > kEntries) entries_.pop_back();
    return session;
  }

 private:
  struct Entry {
    schema::SchemaDefinition source;
    planner::SessionState session;
  };
  struct Slot {
    std::shared_ptr<const Entry> entry;
    std::uint64_t key;  // 0: none
  };
  static constexpr std::size_t kEntries = 8;
  std::mutex mutex_;
  std::vector<Slot> entries_;
};

}  // namespace

planner::SessionState validation_session(const schema::SchemaDefinition& schema, std::uint64_t schema_key) {
  static SessionCache cache;
  return cache.session_for(schema, schema_key);
}

ValidationMetadata plan_metadata(const planner::LogicalPlan& root) {
  ValidationMetadata m;
  std::vector<const planner::LogicalPlan*> todo{&root};
  const auto subqueries_of = [&](const planner::ExprPtr& e) {
    if (!e) return;
    planner::visit(*e, [&](const planner::Expr& x) {
      const planner::Subquery* sq = planner::subquery_of(x);
      if (sq && sq->plan) {
        m.has_subquery = true;
        todo.push_back(sq->plan.get());
      }
      return planner::Recursion::Continue;
    });
  };
  while (!todo.empty()) {
    const planner::LogicalPlan* p = todo.back();
    todo.pop_back();
    if (p->is<planner::plan::Aggregate>()) m.has_aggregation = true;
    if (p->is<planner::plan::Join>()) ++m.join_count;
    if (const auto* scan = p->as<planner::plan::TableScan>()) {
      const std::string& t = scan->table_name.table();
      if (std::find(m.tables_referenced.begin(), m.tables_referenced.end(), t) == m.tables_referenced.end())
        m.tables_referenced.push_back(t);
    }
    if (const auto* alias = p->as<planner::plan::SubqueryAlias>(); alias && alias->input && !alias->input->is<planner::plan::TableScan>())
      m.has_subquery = true;
    if (const auto* proj = p->as<planner::plan::Projection>())
      for (const planner::ExprPtr& e : proj->exprs) subqueries_of(e);
    if (const auto* f = p->as<planner::plan::Filter>()) subqueries_of(f->predicate);
    // The inputs go on in reverse, so that the first is taken next; borrowed, not copied.
    const std::size_t mark = todo.size();
    p->visit([&](const auto& n) {
      std::decay_t<decltype(n)>::inputs(n, [&](const planner::PlanPtr& in) { todo.push_back(in.get()); });
    });
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(mark), todo.end());
  }
  const int score = 2 * static_cast<int>(std::min<std::uint64_t>(m.join_count, 1u << 20)) +
                    (m.tables_referenced.size() > 1 ? 1 : 0) + (m.has_aggregation ? 1 : 0) + (m.has_subquery ? 2 : 0);
  m.complexity = score < 2 ? Complexity::Low : score < 5 ? Complexity::Medium : Complexity::High;
  return m;
}

Validation validate_sql(front::Front& input, std::optional<SqlDialect> dialect_opt, std::uint64_t schema_key) {
  const schema::SchemaDefinition& schema = input.schema();
  const std::string_view sql = input.sql();
  const SqlDialect dialect = dialect_opt.value_or(schema.dialect);
  // Errors name types as the dialect writes them, not in the planner's words.
  const planner::TypeNamingScope type_names(shown_types(dialect));
  Validation out;
  planner::SessionState session = validation_session(schema, schema_key);

  static_assert(kParserRecursionLimit == gsp::ParseOptions{}.recursion_limit,
                "the validator reads the text as the other analyses of the call do");
  // The statements are prepared for the planner in place.
  const std::string_view text = input.validation_text(dialect);
  // Names are judged as the user wrote them: the dialect's passes may spell a call or a type in
  // the planner's words. A text the passes left alone is judged before it is prepared; another
  // is read as written, and judged where it reads into as many statements.
  const front::Reading* written = text == sql ? nullptr : &input.statements(parser_dialect(dialect));
  front::Reading parsed = input.read_to_change(text, parser_dialect(dialect));
  if (!parsed) {
    out.result.errors.push_back(syntax_error("Syntax error: " + parsed.error().to_string()));
  } else if (parsed->empty()) {
    out.result.errors.push_back(syntax_error("Empty SQL statement"));
  } else {
    // The side maps serve only the candidates of an ambiguous column, so a text that plans
    // never pays for the two extra parses they take; they are read from the text as given.
    std::optional<FromItemMap> from_items;
    WithColumnMap with_columns;
    const auto side_maps = [&] {
      if (from_items) return;
      auto items = sqlbridge::from_items_on_thread(sql, dialect);
      from_items = items ? collect_from_item_map(*items) : FromItemMap{};
      with_columns = sqlbridge::with_columns_on_thread(sql, dialect);
    };
    planner::BindOptions options = binding_options(dialect);
    // A document that names its database names the current one: another database's name is no
    // alias of it. Without a name, the current database may be called anything.
    if (const auto& named = schema.schema_name ? schema.schema_name : schema.database)
      options.current_database = base::to_lower_full(*named);
    const bool names_judged = !written || (*written && (*written)->size() == parsed->size());
    // The functions the statements before this one make: a call of one is the text's own.
    std::vector<std::string> made;
    for (std::size_t i = 0; i < parsed->size(); ++i) {
      if (i > 0)
        if (const auto* o = (names_judged && written ? (**written)[i - 1] : (*parsed)[i - 1]).as<gsp::OtherStatement>())
          if (auto r = front::routine_created(o->keyword, o->rest, parser_dialect(dialect)); r && !r->procedure)
            made.push_back(r->name);
      gsp::Statement& st = (*parsed)[i];
      // Syntax too is judged as written (the passes re-print FILTER as a CASE), and as prepared.
      auto foreign = names_judged && written ? foreign_syntax((**written)[i], dialect) : std::nullopt;
      if (!foreign) foreign = foreign_syntax(st, dialect, !written);
      if (foreign) {
        out.result.errors.push_back(std::move(*foreign));
        continue;
      }
      if (auto unknown = names_judged ? unknown_name(written ? (**written)[i] : st, dialect, made) : std::nullopt) {
        out.result.errors.push_back(std::move(*unknown));
        continue;
      }
      if (names_judged)
        if (auto other_case = table_in_other_case(written ? (**written)[i] : st, schema, dialect)) {
          out.result.errors.push_back(std::move(*other_case));
          continue;
        }
      const OutputNameReading reading{options.order_names, options.names_ignore_case, options.group_names_output_first,
                                      options.aliases.order_by_expression, options.set_order_terms, &options};
      if (auto ambiguous = names_judged ? ambiguous_order_name(written ? (**written)[i] : st, reading, schema)
                                        : std::nullopt) {
        out.result.errors.push_back(std::move(*ambiguous));
        continue;
      }
      textnorm::prepare_parsed_statement(st, dialect);
      // Each statement's stubs are its own: a name one statement calls as an aggregate and
      // another as a scalar is each in its statement.
      planner::SessionState statement_session = session.snapshot();
      const CalledFunctions called = collect_called_functions(static_cast<const gsp::Statement&>(st));
      // A name no session function has, one edit from a builtin of the dialect: a misspelling,
      // not a function of the user's own.
      if (auto misspelt = misspelt_call(st, statement_session, dialect)) {
        out.result.errors.push_back(std::move(*misspelt));
        continue;
      }
      WindowWithoutOver windows(statement_session, dialect);
      gsp::walk(static_cast<const gsp::Statement&>(st), windows);
      if (windows.found) {
        out.result.errors.push_back(std::move(*windows.found));
        continue;
      }
      register_missing_stubs(statement_session, called.scalar, called.aggregate, to_dialect_type(dialect));
      register_typed_calls(statement_session, called.scalar, dialect);
      auto plan = planner::plan_statement(statement_session, st, options);
      // The planner counts an aggregate of an outer query's columns per row of its subquery;
      // the engine counts it over the outer rows and judges the outer query so.
      if (plan)
        if (auto refused = refused_outer_aggregate(**plan, dialect, options.bare_columns_anywhere))
          plan = base::unexpected(std::move(*refused));
      if (!plan) {
        side_maps();
        for (ValidationError& e : map_planner_error(plan.error(), schema, *from_items, with_columns))
          out.result.errors.push_back(std::move(e));
      } else if (!out.plan) {
        out.plan = std::move(*plan);
      }
    }
  }
  out.result.valid = out.result.errors.empty();
  if (out.result.valid && out.plan) out.result.metadata = plan_metadata(*out.plan);
  if (!out.result.valid) out.plan.reset();
  return out;
}

Validation validate_sql(std::string_view sql, const schema::SchemaDefinition& schema,
                        std::optional<SqlDialect> dialect, std::uint64_t schema_key) {
  front::Front input(sql, &schema, front::Front::Shared::No);
  return validate_sql(input, dialect, schema_key);
}

ValidationResult validate(std::string_view sql, const schema::SchemaDefinition& schema,
                          std::optional<SqlDialect> dialect, std::uint64_t schema_key) {
  return validate_sql(sql, schema, dialect, schema_key).result;
}

}  // namespace quorlane::validate
