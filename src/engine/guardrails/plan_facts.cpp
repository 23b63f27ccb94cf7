#include "engine/guardrails/plan_facts.hpp"

#include <algorithm>

#include <cctype>
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/explain/explain.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/lineage/access.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/validate/binding.hpp"
#include "engine/validate/names.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/source.hpp"

namespace quorlane::guardrails {
namespace {

// Whole-row references judged in one text at most; past them it is refused as unread.
constexpr std::size_t kMaxWholeRows = 16;

std::optional<PlanFacts> plan_facts(front::Front& input) {
  const explain::ExplainResult result = explain::explain(input);
  if (!result.valid || !result.explanation) return std::nullopt;
  const explain::Explanation& e = *result.explanation;
  const explain::CostSignals& cost = e.cost_signals;
  PlanFacts facts;
  facts.join_count = cost.join_count;
  facts.table_count = cost.table_count;
  facts.complexity_score = cost.complexity_score;
  facts.has_limit = cost.has_limit;
  facts.has_cross_join = cost.has_cross_join;
  facts.uses_select_star = cost.uses_select_star;
  // Only the plan's own steps count: a filter inside a derived table does not bound what the
  // outer query reads.
  facts.has_filter_step = std::any_of(e.plan_steps.begin(), e.plan_steps.end(), [](const explain::PlanStepEntry& s) {
    return s.operation.type == explain::StepType::Filter;
  });
  facts.tables = e.lineage.tables;
  return facts;
}

// Each statement must pass on its own, so the text is as costly as its costliest statement
// and reads every table any of them reads.
void merge(PlanFacts& into, PlanFacts&& f) {
  into.join_count = std::max(into.join_count, f.join_count);
  into.table_count = std::max(into.table_count, f.table_count);
  into.complexity_score = std::max(into.complexity_score, f.complexity_score);
  into.has_limit = into.has_limit && f.has_limit;
  into.has_filter_step = into.has_filter_step && f.has_filter_step;
  into.has_cross_join = into.has_cross_join || f.has_cross_join;
  into.uses_select_star = into.uses_select_star || f.uses_select_star;
  for (auto& t : f.tables)
    if (std::find(into.tables.begin(), into.tables.end(), t) == into.tables.end()) into.tables.push_back(std::move(t));
}

// A column name any dialect takes bare.
bool plain_name(std::string_view n) {
  return !n.empty() && std::isalpha(static_cast<unsigned char>(n[0])) &&
         std::all_of(n.begin(), n.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
}

// A column of each relation name of a reading, lowered name to column: each alias, and each
// table's own name where it has none; a schema table's first plain column, a derived table's or
// a WITH query's first output column (a star's being the first of the table it reads). Which
// table or WITH query a name means is the reading's scopes' answer.
class RelationColumns : public gsp::Visitor {
 public:
  RelationColumns(const schema::SchemaDefinition& schema, const front::Scopes& scopes)
      : schema_(schema), scopes_(scopes) {}
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    if (q.with)
      for (const auto& cte : q.with->ctes) {
        std::optional<std::string> column;
        if (!cte.columns.empty()) column = cte.columns.front().name.value;
        else if (cte.query) column = first_output(*cte.query);
        if (column && plain_name(*column) && cte.query) withs_[cte.query.get()] = *column;
      }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& f) override {
    const gsp::Ident* alias = lineage::relation_alias(f);
    std::optional<std::string> column;
    std::string name;
    if (const auto* t = f.as<gsp::NamedTable>(); t && t->name.last()) {
      name = (alias ? *alias : *t->name.last()).value;
      column = named_column(t->name);
    } else if (const auto* d = f.as<gsp::DerivedTable>(); d && alias && d->subquery) {
      name = alias->value;
      if (d->alias && !d->alias->columns.empty()) column = d->alias->columns.front().name.value;
      else column = first_output(*d->subquery);
    }
    if (column && plain_name(*column)) columns.emplace(base::to_lower_full(name), *column);
    return gsp::WalkControl::Continue;
  }
  std::map<std::string, std::string> columns;

 private:
  std::optional<std::string> named_column(const gsp::ObjectName& name) const {
    const front::Relation* r = scopes_.named(name);
    if (!r) return std::nullopt;
    if (r->kind == front::Relation::Kind::Cte) {
      auto w = withs_.find(r->query);
      return w == withs_.end() ? std::nullopt : std::optional<std::string>(w->second);
    }
    const auto table = r->table ? lineage::access::lookup_table(schema_, *r->table) : std::nullopt;
    if (!table) return std::nullopt;
    for (const auto& c : table->table->columns)
      if (plain_name(c.name)) return c.name;
    return std::nullopt;
  }
  std::optional<std::string> first_output(const gsp::Query& q, int depth = 0) const {
    const gsp::SetExpr* b = &q.body;
    for (;;) {
      if (const auto* p = b->as<gsp::QueryBody>(); p && p->query) b = &p->query->body;
      else if (const auto* op = b->as<gsp::SetOperation>(); op && op->left) b = op->left.get();
      else break;
    }
    const auto* s = b->as<gsp::Select>();
    if (!s || s->projection.empty() || depth > 8) return std::nullopt;
    const gsp::SelectItem& item = s->projection.front();
    using K = gsp::SelectItem::Kind;
    if (item.kind == K::ExprWithAlias) return item.alias.value;
    if (item.kind == K::Expr) {
      if (const auto* id = item.expr.as<gsp::Identifier>()) return id->ident.value;
      if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return c->parts.back().value;
      return std::nullopt;
    }
    // A star: the first column of the first relation it reads.
    if (s->from.empty()) return std::nullopt;
    const gsp::TableFactor& f = s->from.front().relation;
    if (const auto* t = f.as<gsp::NamedTable>()) return named_column(t->name);
    if (const auto* d = f.as<gsp::DerivedTable>(); d && d->subquery) return first_output(*d->subquery, depth + 1);
    return std::nullopt;
  }
  const schema::SchemaDefinition& schema_;
  const front::Scopes& scopes_;
  std::map<const gsp::Query*, std::string> withs_;  // each WITH query's first column
};

// A row's columns given to a call (ROW(c.*), to_jsonb(c.*)) written as its whole row (c), which
// the loop below then writes as a column: the binder takes no star among a call's arguments.
class StarArguments : public gsp::MutVisitor {
 public:
  gsp::WalkControl expression(gsp::Expr& e) override {
    if (auto* f = e.as<gsp::FunctionCall>(); f && f->args.kind == gsp::FunctionArguments::Kind::List)
      for (auto& a : f->args.list.args)
        if (a.arg.kind == gsp::FunctionArgExpr::Kind::QualifiedWildcard && a.arg.qualifier.parts.size() == 1) {
          gsp::Identifier id;
          id.ident = a.arg.qualifier.parts.front();
          a.arg.kind = gsp::FunctionArgExpr::Kind::Expr;
          a.arg.expr = gsp::Own<gsp::Expr>(gsp::Expr(std::move(id)));
          a.arg.qualifier = {};
          changed = true;
        }
    return gsp::WalkControl::Continue;
  }
  bool changed = false;
};

// A whole-row reference `name` written as a column of its table (c as c.id), so that the binder,
// which takes no whole rows, reads the rest of the text.
class AsColumn : public gsp::MutVisitor {
 public:
  AsColumn(std::string name, std::string column) : name_(std::move(name)), column_(std::move(column)) {}
  gsp::WalkControl expression(gsp::Expr& e) override {
    if (const auto* id = e.as<gsp::Identifier>(); id && base::to_lower_full(id->ident.value) == name_) {
      gsp::CompoundIdentifier c;
      c.parts = {id->ident, gsp::Ident{column_, 0, {}}};
      e = std::move(c);
      return gsp::WalkControl::SkipChildren;
    }
    return gsp::WalkControl::Continue;
  }

 private:
  std::string name_, column_;
};

// Each call of a macro the text makes, written as its body with the arguments in: the engine binds
// a column passed to it among the body's tables, not where the call stands.
class MacroBodies : public gsp::MutVisitor {
 public:
  MacroBodies(const std::vector<front::CreatedRoutine>& made, gsp::Dialect d) : made_(made), d_(d) {}
  gsp::WalkControl expression(gsp::Expr& e) override {
    const auto* f = e.as<gsp::FunctionCall>();
    if (!f || f->args.kind != gsp::FunctionArguments::Kind::List || !f->name.last()) return gsp::WalkControl::Continue;
    const auto called =
        front::routines_called(made_, front::routine_key(*f->name.last(), d_), false, front::schema_called(f->name, d_));
    if (called.size() != 1 || !called.front()->macro || !called.front()->body) return gsp::WalkControl::Continue;
    std::vector<front::CallArgument> given;
    for (const auto& a : f->args.list.args) {
      if (a.kind == gsp::FunctionArg::Kind::ExprNamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr || !a.arg.expr)
        return gsp::WalkControl::Continue;
      given.push_back({a.kind == gsp::FunctionArg::Kind::Named ? base::to_lower_full(a.name.value) : std::string(),
                       gsp::to_sql(*a.arg.expr)});
    }
    const auto body = front::macro_body_called(*called.front(), given, d_);
    if (!body) return gsp::WalkControl::Continue;
    auto parsed = gsp::parse_statements("SELECT (" + *body + ")", d_);
    if (!parsed || parsed->size() != 1) return gsp::WalkControl::Continue;
    auto* q = parsed->front().as<gsp::Query>();
    auto* select = q ? q->body.as<gsp::Select>() : nullptr;
    if (!select || select->projection.size() != 1 || select->projection.front().kind != gsp::SelectItem::Kind::Expr)
      return gsp::WalkControl::Continue;
    e = std::move(select->projection.front().expr);
    changed = true;
    return gsp::WalkControl::SkipChildren;
  }
  bool changed = false;

 private:
  const std::vector<front::CreatedRoutine>& made_;
  gsp::Dialect d_;
};

}  // namespace

// The planner's texts for a call of types no builtin takes, each of which a routine made before
// the text may take. Its operators are not here: it types a quoted literal, jsonb, inet and
// interval arithmetic short of the engine (`now() + '1 day'`, `'10.0.0.1'::inet + 1`), so its
// refusal there proves no routine; nor ANY/ALL over a non-list, which no routine can take.
constexpr planner::Msg kUntypedCalls[] = {
    planner::Msg::no_function_matches,
    planner::Msg::zero_arguments,
    planner::Msg::unnest_non_list,
};

namespace {
// Whether `said` is the text of the row `text`, each {} standing for any argument.
bool said_as(std::string_view said, std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t hole = text.find("{}", from);
    pieces.push_back(text.substr(from, hole == std::string_view::npos ? std::string_view::npos : hole - from));
    if (hole == std::string_view::npos) break;
    from = hole + 2;
  }
  if (!said.starts_with(pieces.front())) return false;
  std::size_t at = pieces.front().size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = said.find(pieces[i], at);
    if (at == std::string_view::npos) return false;
    at += pieces[i].size();
  }
  return pieces.size() == 1 ? said.size() == at : said.size() >= at + pieces.back().size() && said.ends_with(pieces.back());
}
}  // namespace

namespace {
// The refusals of a call no builtin takes among a text's errors: of its types, or of its count of
// arguments (`upper('a', 'b')`), which a routine of the builtin's name made before may take.
void untyped_calls(const explain::ExplainResult& result, std::vector<std::string>& out) {
  const std::string_view lead = planner::error_kind_prefix(planner::ErrorKind::Plan);
  for (const auto& e : result.validation.errors) {
    std::string_view said = e.message;
    if (const std::size_t at = said.find(lead); at != std::string_view::npos) said.remove_prefix(at + lead.size());
    const bool untyped = validate::is_argument_count_refused(said) ||
                         std::any_of(std::begin(kUntypedCalls), std::end(kUntypedCalls),
                                     [&](planner::Msg id) { return said_as(said, planner::message_row(id).text); });
    if (untyped && std::find(out.begin(), out.end(), said) == out.end()) out.emplace_back(said);
  }
}

// Each call standing as a FROM item (`FROM upper(1)`), written as a call in a select list, which
// the planner types as it would there: the planner takes no scalar call as a FROM item.
// A call whose arguments may read the items before it, in any join form and in the FROMs of the
// selects around it (the engine makes every call in FROM lateral), is typed over them
// (`SELECT upper(u.id) FROM users u`), as the engine types it there.
class CallsInFrom final : public gsp::Visitor {
 public:
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    withs_.push_back(q.with ? &*q.with : nullptr);
    return gsp::WalkControl::Continue;
  }
  void leave_query(const gsp::Query&) override { withs_.pop_back(); }
  void enter_select(const gsp::Select& s) override {
    std::vector<const gsp::TableFactor*> items;
    for (const auto& from : s.from) flatten(from, items);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string call = written_call(*items[i]);
      if (call.empty()) continue;
      // Only the items its arguments name (every one where a name is unqualified), so that a
      // FROM of many calls stays linear.
      bool bare = false;
      const std::set<std::string> named = qualifiers(*items[i], bare);
      std::string earlier;
      const auto take = [&](const gsp::TableFactor& f) {
        const gsp::Ident* alias = lineage::relation_alias(f);
        const auto* t = f.as<gsp::NamedTable>();
        const gsp::Ident* name = alias ? alias : t && t->name.last() ? t->name.last() : nullptr;
        if (bare || (name && named.count(base::to_lower_full(name->value))))
          earlier += (earlier.empty() ? "" : ", ") + written_item(f);
      };
      for (const auto& outer : scopes_)
        for (const auto* f : outer) take(*f);
      for (std::size_t j = 0; j < i; ++j) take(*items[j]);
      if (earlier.empty()) continue;
      std::string over = call + " FROM " + earlier;
      if (std::find(calls.begin(), calls.end(), over) == calls.end()) calls.push_back(std::move(over));
    }
    // The selects inside this one see its tables (a correlated subquery, EXISTS).
    std::vector<const gsp::TableFactor*> tables;
    for (const auto* f : items)
      if (const auto* t = f->as<gsp::NamedTable>(); t && !t->args) tables.push_back(f);
    scopes_.push_back(std::move(tables));
  }
  void leave_select(const gsp::Select&) override {
    if (!scopes_.empty()) scopes_.pop_back();
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& f) override {
    std::string call = written_call(f);
    if (!call.empty() && std::find(calls.begin(), calls.end(), call) == calls.end()) calls.push_back(std::move(call));
    return gsp::WalkControl::Continue;
  }
  std::vector<std::string> calls;

 private:
  // A FROM's items in order, those of a parenthesised join among them.
  static void flatten(const gsp::TableWithJoins& t, std::vector<const gsp::TableFactor*>& out) {
    const auto one = [&](const gsp::TableFactor& f) {
      if (const auto* n = f.as<gsp::NestedJoin>(); n && n->table) flatten(*n->table, out);
      else out.push_back(&f);
    };
    one(t.relation);
    for (const auto& j : t.joins) one(j.relation);
  }
  // An item as a FROM item of its own: a WITH query's name stands as its query.
  std::string written_item(const gsp::TableFactor& f) const {
    if (const auto* t = f.as<gsp::NamedTable>(); t && !t->args && t->name.parts.size() == 1)
      for (auto w = withs_.rbegin(); w != withs_.rend(); ++w) {
        if (!*w) continue;
        for (const auto& cte : (*w)->ctes)
          if (base::ascii_iequals(cte.alias.value, t->name.parts.front().value) && cte.columns.empty() && cte.query)
            return "(" + gsp::to_sql(*cte.query) + ") AS " +
                   gsp::to_sql(t->alias ? t->alias->name : t->name.parts.front());
      }
    return gsp::to_sql(f);
  }
  // The first parts of the qualified names a FROM item's expressions write, lower case; `bare`
  // where one is unqualified.
  static std::set<std::string> qualifiers(const gsp::TableFactor& f, bool& bare) {
    struct Names final : gsp::Visitor {
      std::set<std::string> found;
      bool bare = false;
      gsp::WalkControl expression(const gsp::Expr& e) override {
        if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() > 1)
          found.insert(base::to_lower_full(c->parts.front().value));
        else if (e.as<gsp::Identifier>())
          bare = true;
        return gsp::WalkControl::Continue;
      }
    } names;
    gsp::walk(f, names);
    bare = names.bare;
    return std::move(names.found);
  }
  std::vector<const gsp::With*> withs_;
  std::vector<std::vector<const gsp::TableFactor*>> scopes_;
  static std::string written_call(const gsp::TableFactor& f) {
    std::string call;
    if (const auto* t = f.as<gsp::NamedTable>(); t && t->args) {
      call = gsp::to_sql(t->name) + "(";
      for (std::size_t i = 0; i < t->args->size(); ++i) call += (i ? ", " : "") + gsp::to_sql((*t->args)[i]);
      call += ")";
    } else if (const auto* c = f.as<gsp::FunctionFactor>()) {
      call = gsp::to_sql(c->name) + "(";
      for (std::size_t i = 0; i < c->args.size(); ++i) call += (i ? ", " : "") + gsp::to_sql(c->args[i]);
      call += ")";
    }
    return call;
  }
};
}  // namespace

std::vector<std::string> calls_no_builtin_takes(front::Front& input) {
  std::vector<std::string> out;
  if (!validate::binding_options(input.schema().dialect).routines_overload_builtins) return out;
  const explain::ExplainResult result = explain::explain(input);
  if (result.valid) return out;
  untyped_calls(result, out);
  const front::Reading& reading = input.statements(gsp::dialect_for_queries(input.schema().dialect));
  if (!reading) return out;
  CallsInFrom from;
  for (const auto& s : *reading) gsp::walk(s, from);
  // Where its arguments read a FROM item before it, the call alone does not plan; over the
  // items before it, it does.
  for (const auto& call : from.calls) {
    const std::string text = "SELECT " + call;  // the reading keeps a view of its text
    front::Front alone(text, input);
    untyped_calls(explain::explain(alone), out);
  }
  return out;
}

bool unplanned_construct_only(front::Front& input) {
  constexpr std::string_view kNotTaken = "This feature is not implemented: ";
  const auto not_taken = [&](const validate::ValidationError& e) { return std::string_view(e.message).starts_with(kNotTaken); };
  explain::ExplainResult result = explain::explain(input);
  if (result.valid || result.validation.errors.empty()) return false;
  if (std::all_of(result.validation.errors.begin(), result.validation.errors.end(), not_taken)) return true;
  // A relation's name written where a value stands is its whole row (SELECT c FROM customers c),
  // which the binder reports as a missing column, and then stops. Each such name is written as a
  // column of its table, one at a time, until the binder says what else, if anything, it lacks.
  const gsp::Dialect dialect = gsp::dialect_for_queries(input.schema().dialect);
  const front::Reading& reading = input.statements(dialect);
  if (!reading) return false;
  std::vector<gsp::Statement> statements = *reading;
  std::set<std::string> done;
  StarArguments stars;
  for (auto& s : statements) gsp::walk(s, stars);
  std::vector<front::CreatedRoutine> made;
  const bool undoable = front::rolls_back(statements, dialect);
  for (const auto& s : statements)
    if (const auto* o = s.as<gsp::OtherStatement>()) {
      for (auto& r : front::routines_created(o->keyword, o->rest, dialect)) {
        r.undoable = undoable;
        made.push_back(std::move(r));
      }
      for (auto& r : front::routines_dropped(o->keyword, o->rest, dialect)) {
        r.undoable = undoable;
        made.push_back(std::move(r));
      }
      if (const auto moved = front::routine_moved(o->keyword, o->rest, dialect))
        front::move_routines(made, *moved, undoable);
    }
  MacroBodies macros(made, dialect);
  if (!made.empty())
    for (auto& s : statements) gsp::walk(s, macros);
  if (stars.changed || macros.changed) {
    const std::string text = gsp::to_sql(statements);
    front::Front rewritten(text, input);
    result = explain::explain(rewritten);
    if (result.valid) return true;
  }
  for (std::size_t round = 0; round < kMaxWholeRows; ++round) {
    const auto& errors = result.validation.errors;
    const auto missing = std::find_if(errors.begin(), errors.end(), [&](const auto& e) { return !not_taken(e); });
    if (missing == errors.end()) return true;
    if (missing->kind.type != validate::ErrorKind::Type::ColumnNotFound || missing->kind.qualifier) return false;
    const std::string name = base::to_lower_full(missing->kind.column);
    const front::Scopes scopes(statements, input.schema(), front::ScopeStyle::Tables);
    RelationColumns relations(input.schema(), scopes);
    for (const auto& s : statements) gsp::walk(s, relations);
    const auto column = relations.columns.find(name);
    if (column == relations.columns.end() || !done.insert(name).second) return false;
    AsColumn rewrite(name, column->second);
    for (auto& s : statements) gsp::walk(s, rewrite);
    const std::string text = gsp::to_sql(statements);
    front::Front rewritten(text, input);
    result = explain::explain(rewritten);
    if (result.valid) return true;
  }
  return false;
}

std::optional<PlanFacts> explain_facts(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return explain_facts(input);
}

std::optional<PlanFacts> explain_facts(front::Front& input) {
  const std::string_view sql = input.sql();
  auto whole = plan_facts(input);
  if (!whole || sql.size() > text::Source::kMaxSize) return whole;
  // The explanation describes one statement's plan; a later statement must not ride on it.
  const text::Source src(sql, front::lexicon_of(gsp::dialect_for_queries(input.schema().dialect)));
  std::vector<std::string_view> statements;
  for (std::size_t pos = 0; pos <= sql.size();) {
    const std::size_t end = text::statement_end(src, pos);
    if (!text::only_blank_or_comments(src, {pos, end})) statements.push_back(sql.substr(pos, end - pos));
    pos = end + 1;
  }
  if (statements.size() < 2) return whole;
  std::optional<PlanFacts> all;
  for (const auto statement : statements) {
    // A statement that only plans after the ones before it (or never plans) is judged with
    // the text as a whole.
    front::Front one(statement, input);
    auto f = plan_facts(one);
    if (!f) continue;
    if (all) merge(*all, std::move(*f));
    else all = std::move(f);
  }
  if (all) merge(*all, std::move(*whole));
  return all ? all : whole;
}

}  // namespace quorlane::guardrails
