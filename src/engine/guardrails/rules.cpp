#include "engine/guardrails/rules.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "engine/guardrails/names.hpp"
#include "engine/pii/query.hpp"
#include "engine/pii/walker.hpp"
#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/names.hpp"
#include "engine/front/kinds.hpp"
#include "engine/front/settings.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/safety/lexer.hpp"
#include "engine/safety/scanner.hpp"
#include "engine/safety/text_query_calls.hpp"
#include "engine/validate/binding.hpp"
#include "engine/validate/names.hpp"

namespace quorlane::guardrails {

namespace {

PolicyViolation violation(std::string_view rule, PolicyCategory category, std::string message, std::string remediation,
                          ViolationDetail detail) {
  return {std::string(rule), category, PolicySeverity::Error, std::move(message), std::move(remediation),
          std::move(detail)};
}

Findings check_limit(std::string_view rule, const std::optional<std::uint64_t>& limit, std::uint64_t count,
                     std::string_view message, std::string_view remediation, std::string_view metric) {
  Findings out;
  if (limit && count > *limit)
    out.violations.push_back(violation(rule, PolicyCategory::CostControl, fmt::format(fmt::runtime(message), count, *limit),
                                       std::string(remediation), {ExceededLimit{std::string(metric), *limit, count}}));
  return out;
}

Findings check_pattern(std::string_view rule, PolicyCategory category, const std::optional<bool>& flag, bool fires,
                       std::string_view message, std::string_view remediation, std::string_view pattern) {
  Findings out;
  if (flag.value_or(false) && fires)
    out.violations.push_back(violation(rule, category, std::string(message), std::string(remediation),
                                       {BlockedPattern{std::string(pattern)}}));
  return out;
}

// The section's setting, unset when the section is.
template <class Section, class T>
std::optional<T> setting(const std::optional<Section>& section, std::optional<T> Section::*member) {
  return section ? (*section).*member : std::nullopt;
}

std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) {
    if (!out.empty()) out += ", ";
    out += e;
  }
  return out;
}

// The call's readings, or readings of the rule's own when the caller has none.
template <class F>
auto with_input(const RuleInput& in, F&& f) {
  if (in.input) return f(*in.input);
  front::Front own(in.sql, &in.schema);
  return f(own);
}

// What the query reads, as the caller found it or read here.
template <class F>
void with_reads(const RuleInput& in, F&& f) {
  if (in.reads) return f(*in.reads);
  with_input(in, [&](front::Front& input) {
    f(query_reads(input));
    return 0;
  });
}

bool same_table(const schema::SchemaDefinition& schema, std::string_view entry, std::string_view named) {
  return entry_names_table(schema, entry, named, {});
}

Findings check_blocked_columns_rule(const RuleInput& in) {
  Findings out;
  if (!in.policy.data_protection) return out;
  const auto& entries = in.policy.data_protection->blocked_columns;
  if (entries.empty()) return out;
  with_reads(in, [&](const QueryReads& reads) {
    // A column the text writes is as blocked as one it reads: changing it is an access too.
    const auto written = sorted_accesses(with_input(in, [](front::Front& input) { return pii::written_columns(input); }));
    const auto judged = [&](const ColumnAccess& a) {
      return std::find(reads.columns.begin(), reads.columns.end(), a) != reads.columns.end() ||
             std::find(written.begin(), written.end(), a) != written.end();
    };
    for (const auto& entry : entries) {
      for (const auto& access : reads.columns) check_blocked_column(in.schema, entry, access, out);
      for (const auto& access : written)
        if (std::find(reads.columns.begin(), reads.columns.end(), access) == reads.columns.end())
          check_blocked_column(in.schema, entry, access, out);
      // Dropping, altering, renaming a table or granting rights on it is a use of each of its
      // columns: the change reaches them, or leaves them where the entry no longer names them.
      for (const auto& table : reads.changed_tables) {
        if (table != kEveryTable && !same_table(in.schema, entry.table, table)) continue;
        const auto key = lineage::access::lookup_table(in.schema, table == kEveryTable ? entry.table : table);
        const std::string shown = key ? *key->key : table == kEveryTable ? entry.table : table;
        for (const auto& column : entry.columns)
          if (const ColumnAccess access{shown, column}; !judged(access)) check_blocked_column(in.schema, entry, access, out);
      }
    }
    check_unjudged_reads(reads, "blocked_columns", PolicyCategory::DataProtection, "the blocked columns", true, out);
  });
  return out;
}

// The tables of the plan, then those the text names that the plan does not: a rewrite that
// readies the text for planning may drop a clause, and what the clause read with it.
Findings check_blocked_tables_rule(const RuleInput& in) {
  Findings out;
  if (!in.policy.data_protection) return out;
  const auto& entries = in.policy.data_protection->blocked_tables;
  if (entries.empty()) return out;
  with_reads(in, [&](const QueryReads& reads) {
    // The plan names a table by its last part, in the case its catalogue keeps: where the text
    // names it, the text's names stand for it (sales.orders is not public.orders, nor orders
    // "Orders").
    std::vector<std::string> tables;
    for (const auto& planned : in.facts.tables) {
      bool named = false;
      for (const auto& t : reads.tables)
        if (t != kEveryTable && names_table(t, planned)) {
          named = true;
          if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.push_back(t);
        }
      if (!named) tables.push_back(planned);
    }
    const auto key = [&](std::string_view name) {
      const auto t = lineage::access::lookup_table(in.schema, name);
      return base::to_lower_full(t ? std::string_view(*t->key) : name);
    };
    // What a change of the schema or of rights names is used as much as what a query reads.
    for (const auto* list : {&reads.tables, &reads.changed_tables})
      for (const auto& t : *list)
        if (t != kEveryTable &&
            std::none_of(tables.begin(), tables.end(), [&](const std::string& p) { return key(p) == key(t); }))
          tables.push_back(t);
    std::map<std::string, std::vector<std::string>> held;
    with_input(in, [&](front::Front& input) {
      for (const auto& t : tables) held[t] = pii::tables_held(input, t);
      return 0;
    });
    const bool every = std::find(reads.changed_tables.begin(), reads.changed_tables.end(), kEveryTable) !=
                       reads.changed_tables.end();
    for (const auto& entry : entries) {
      for (const auto& table : tables) {
        // A name the text's reading reached tables by is judged by those.
        const auto it = reads.reached.find(table);
        check_blocked_table(in.schema, entry, table, table, out,
                            it != reads.reached.end() ? std::span<const std::string* const>(it->second)
                                                      : std::span<const std::string* const>());
        // A table renamed or moved to the name the text reads is read under it.
        for (const auto& given : held.at(table)) check_blocked_table(in.schema, entry, given, table, out);
      }
      if (every && std::none_of(tables.begin(), tables.end(), [&](const std::string& t) { return same_table(in.schema, entry.table, t); }))
        check_blocked_table(in.schema, entry, entry.table, entry.table, out);
    }
    check_unjudged_reads(reads, "blocked_tables", PolicyCategory::DataProtection, "the blocked tables", true, out);
  });
  return out;
}

using safety::TextReads;
// The calls that write the server's files.
constexpr std::string_view kFileWriteCalls[] = {
#define QL_FILE_CALL(name, writes) writes ? std::string_view(name) : std::string_view(),
#include "engine/safety/scan_names.def"
};
// What a statement does beside its own kind: SELECT INTO makes a table where the engine creates
// one, and SQL run from a text, a block of code or a procedure is of no kind that can be known,
// unless the text is a constant whose statements the dialect reads: then their kinds. A call of a
// function the text makes runs its body: the kinds of its statements where the text shows them.
bool copy_runs_program(std::string_view rest, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return true;
  const std::vector<gsp::Token>& t = *tokens;
  for (std::size_t k = 1; k < t.size(); ++k)
    if (t[k].kind == gsp::TokenKind::Word && !t[k].quote && base::ascii_upper(t[k].text) == "PROGRAM" &&
        (t[k - 1].is(gsp::Keyword::FROM) || t[k - 1].is(gsp::Keyword::TO)))
      return true;
  return false;
}

class RunKinds final : public gsp::Visitor {
 public:
  // `changes`: also the changes a statement makes beside its kind's own (a REPLACE's DELETE, an
  // upsert's UPDATE, a COPY FROM's INSERT), which a list of blocked kinds refuses and a list of
  // allowed ones does not ask for.
  // `undoable`: the text rolls back, and a routine it replaces or renames may stand as it was.
  RunKinds(SqlDialect dialect, bool into_creates, bool changes, std::vector<std::string>& kinds, int depth = 0,
           bool undoable = false)
      : dialect_(dialect), d_(gsp::dialect_for_queries(dialect)), into_creates_(into_creates), changes_(changes),
        kinds_(kinds), depth_(depth), undoable_(undoable), runs_(d_, undoable) {}
  // The text's statements, and the one the walk is in.
  // The schema whose tables' columns a field of a row may name.
  void in_schema(const schema::SchemaDefinition& schema) { schema_ = &schema; }
  void at_statement(const std::vector<gsp::Statement>* all, std::size_t at) {
    all_ = all;
    at_ = at;
  }
  gsp::WalkControl statement(const gsp::Statement& s) override {
    // An EXPLAIN that only plans its statement runs none of it, nor the routines it calls.
    if (const auto* e = s.as<gsp::Explain>(); e && !front::explain_runs(*e)) return gsp::WalkControl::SkipChildren;
    // In a text something runs, each change it holds is of its kind, a WITH query's among them
    // (the text's own statements say theirs before the walk).
    if (depth_ > 0) add_change_kinds(s);
    // A REPLACE deletes the rows whose keys the new rows hold before it inserts them.
    if (const auto* i = s.as<gsp::Insert>(); i && changes_) {
      if (base::ascii_upper(i->verb).find("REPLACE") != std::string::npos) {
        add("INSERT");
        add("DELETE");
      }
      // ON DUPLICATE KEY UPDATE changes the row holding the key.
      if (i->has_on_duplicate) add("UPDATE");
    }
    // CREATE TABLE ... AS EXECUTE p runs p as EXECUTE p does.
    if (const auto run = front::executed_into_table(s); run && runs_.runs_unread("EXECUTE", *run))
      add(front::kUnknownKind);
    const auto* o = s.as<gsp::OtherStatement>();
    if (!o) return gsp::WalkControl::Continue;
    if (o->keyword == "COPY") {
      // COPY ... FROM inserts rows; from or to a PROGRAM it also runs a command, which may do anything.
      if (const auto copy = front::read_copy(o->rest); changes_ && copy && copy->into) add("INSERT");
      if (copy_runs_program(o->rest, d_)) add(front::kUnknownKind);
    }
    for (auto& r : front::routines_created(o->keyword, o->rest, d_)) {
      r.undoable = undoable_;
      routines_.push_back(std::move(r));
    }
    for (auto& r : front::routines_dropped(o->keyword, o->rest, d_)) {
      r.undoable = undoable_;
      routines_.push_back(std::move(r));
    }
    if (const auto moved = front::routine_moved(o->keyword, o->rest, d_))
      front::move_routines(routines_, *moved, undoable_);
    if (runs_.runs_unread(o->keyword, o->rest)) {
      add(front::kUnknownKind);
    } else if (auto fired = front::fired_body(o->keyword, o->rest, d_); fired && fired->body) {
      // A trigger, rule or event runs the kinds of its body's statements when fired.
      if (!fired->body->empty() && !run_text(*fired->body)) add(front::kUnknownKind);
    } else {
      // A statement prepared from what the text shows runs as the kinds of what it holds; a
      // procedure called by name as the kinds of its body's.
      // One prepared and dropped before anything runs it runs nothing.
      const bool never_run = o->keyword == "PREPARE" && all_ && at_ < all_->size() && &(*all_)[at_] == &s &&
                             front::prepared_runs_never(*all_, at_, d_);
      if ((o->keyword == "PREPARE" || o->keyword == "EXECUTE") && !never_run) {
        if (const auto text = front::query_run_by(o->keyword, o->rest, d_)) run_text(*text);
      } else if (const auto text = front::query_run_by(o->keyword, o->rest, d_); text && !never_run) {
        // What a COPY's query, a cursor's, a prefix's statement or a variable's value runs: its own
        // kind (COPY (DELETE ... RETURNING) deletes) and what the routines it calls run. The query a
        // SET, DO or HANDLER is read as is of this reading's making, and adds no kind of its own.
        const bool made_up = !front::statement_prefixed(o->keyword, o->rest, d_) &&
                             (o->keyword == "SET" || o->keyword == "DO" || o->keyword == "HANDLER");
        if (!run_text(*text, !made_up)) add(front::kUnknownKind);
      }
      if (const auto call = front::procedure_run(o->keyword, o->rest, d_); call && !call->name.empty())
        for (const front::CreatedRoutine* r : front::routines_called(routines_, call->name, true, call->schema))
          run_routine(*r);
    }
    return gsp::WalkControl::Continue;
  }
  void enter_select(const gsp::Select& s) override {
    if (!s.into) return;
    if (into_creates_ && s.into->variables.empty()) add("CREATE");
  }
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* f = e.as<gsp::FunctionCall>(); f && f->args.kind == gsp::FunctionArguments::Kind::List)
      call(f->name, f->args.list.args);
    // (e).f() is f(e).
    if (const auto* m = e.as<gsp::MethodCall>())
      for (const auto& c : m->chain)
        if (c.args.kind == gsp::FunctionArguments::Kind::List) call(c.name, c.args.list.args);
    // A field of a row named as a routine the text made may be a call of it on that row
    // ((u).f is f(u) where u has no column f): it runs what a call runs.
    if (const auto* fa = e.as<gsp::CompoundFieldAccess>())
      for (const auto& step : fa->chain)
        if (step.kind == gsp::AccessElement::Kind::Dot) {
          const auto called = front::routines_called(routines_, front::routine_key(step.field, d_), false);
          for (const front::CreatedRoutine* r : called) run_routine(*r);
          // Where a table's name is its whole row, a field no table has is a call of a routine
          // made before the text on that row, whose body may do anything.
          if (called.empty() && schema_ && validate::binding_options(dialect_).whole_row_names &&
              schema::tables_with_column(*schema_, step.field.value).empty())
            add(front::kUnknownKind);
        }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* f = t.as<gsp::FunctionFactor>()) call(f->name, f->args);
    else if (const auto* n = t.as<gsp::NamedTable>(); n && n->args) call(n->name, *n->args);
    return gsp::WalkControl::Continue;
  }

 private:
  void add_change_kinds(const gsp::Statement& s) {
    if (s.as<gsp::Update>()) add("UPDATE");
    if (s.as<gsp::Delete>()) add("DELETE");
    if (const auto* i = s.as<gsp::Insert>()) {
      const std::string verb = base::ascii_upper(i->verb);
      add(verb.empty() ? std::string("INSERT") : verb.substr(0, verb.find(' ')));
    }
    if (const auto* m = s.as<gsp::Merge>()) {
      add("MERGE");
      for (const auto& clause : m->clauses) {
        using K = gsp::MergeAction::Kind;
        add(clause.action.kind == K::Insert ? "INSERT" : clause.action.kind == K::Update ? "UPDATE" : "DELETE");
      }
    }
  }
  void call(const gsp::ObjectName& name, const std::vector<gsp::FunctionArg>& args) {
    const auto* last = name.last();
    if (!last) return;
    const std::string lower = front::routine_key(*last, d_);
    if (const auto called = front::routines_called(routines_, lower, false, front::schema_called(name, d_));
        !called.empty()) {
      for (const front::CreatedRoutine* r : called) run_routine(*r);
      return;
    }
    const auto row = std::find_if(std::begin(safety::kTextQueryCalls), std::end(safety::kTextQueryCalls),
                                  [&](const safety::TextQueryCall& c) { return c.name == lower; });
    // A routine neither the dialect nor the text has was made before the text: its body may do anything.
    if (row == std::end(safety::kTextQueryCalls)) {
      if (!routine_of_the_dialect(name, dialect_)) add(front::kUnknownKind);
      return;
    }
    if (row->reads == TextReads::Table) return;
    if (row->reads == TextReads::Everything || depth_ >= kMaxDepth) return add(front::kUnknownKind);
    bool judged = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
      if (row->argument != 0 && k + 1 != row->argument) continue;
      const gsp::FunctionArgExpr& a = args[k].arg;
      const auto* v = a.kind == gsp::FunctionArgExpr::Kind::Expr && a.expr ? a.expr->as<gsp::Value>() : nullptr;
      if (!v || v->kind != gsp::ValueKind::String) {
        if (row->argument != 0) return add(front::kUnknownKind);  // a text computed as it runs
        continue;
      }
      if (!run_text(v->unquoted())) {
        if (row->argument != 0) return add(front::kUnknownKind);
        continue;
      }
      judged = true;
    }
    if (!judged) add(front::kUnknownKind);
  }
  // A routine's body runs the kinds of its statements and of the routines it calls, those the text
  // made before as much as any; a body already run adds no kind again.
  void run_routine(const front::CreatedRoutine& r) {
    if (!r.body) return add(front::kUnknownKind);
    if (!ran_->insert(r.name + '\0' + *r.body).second) return;
    if (!run_text(*r.body)) add(front::kUnknownKind);
  }
  // The kinds of the statements a text holds and of what they run; false where the dialect does
  // not read it. A text of no statements (an empty body) runs none.
  bool run_text(const std::string& text, bool own_kinds = true) {
    if (depth_ >= kMaxDepth) return add(front::kUnknownKind), true;
    auto statements = gsp::parse_statements(text, d_);
    if (!statements) return false;
    RunKinds inner(dialect_, into_creates_, changes_, kinds_, depth_ + 1, undoable_);
    // What the text made and prepared before is there for the statements the text runs.
    inner.runs_ = runs_;
    inner.routines_ = routines_;
    inner.ran_ = ran_;
    inner.schema_ = schema_;
    // A call of a function neither the dialect nor the text has is of a routine made before the
    // text, whose body may do anything: refused here as the validator refuses it in a plain query.
    std::vector<std::string> made;
    for (const front::CreatedRoutine& r : routines_)
      if (!r.dropped) made.push_back(base::ascii_lower(r.name));
    for (const auto& st : *statements) {
      if (validate::unknown_name(st, dialect_, made)) add(front::kUnknownKind);
      if (own_kinds) add(safety::statement_type_of(st).value_or(std::string(front::kUnknownKind)));
      gsp::walk(st, inner);
    }
    return true;
  }
  void add(std::string_view kind) {
    if (std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end()) kinds_.emplace_back(kind);
  }
  static constexpr int kMaxDepth = 4;
  SqlDialect dialect_;
  gsp::Dialect d_;
  bool into_creates_;
  bool changes_;
  std::vector<std::string>& kinds_;
  int depth_;
  bool undoable_;
  const std::vector<gsp::Statement>* all_ = nullptr;
  std::size_t at_ = 0;
  const schema::SchemaDefinition* schema_ = nullptr;
  front::UnreadRuns runs_;
  std::vector<front::CreatedRoutine> routines_;
  std::shared_ptr<std::set<std::string>> ran_ = std::make_shared<std::set<std::string>>();
};

// The kinds of the statements as the schema's dialect reads them, with the changes beside their own where `changes`.
std::vector<std::string> kinds_of(const RuleInput& in, bool changes) {
  return with_input(in, [&](front::Front& input) {
    const gsp::Dialect d = gsp::dialect_for_queries(in.schema.dialect);
    std::vector<std::string> kinds = front::statement_kinds(input, d);
    if (const front::Reading& r = input.statements(d)) {
      RunKinds run(in.schema.dialect, safety::lex_dialect(d).select_into_creates, changes, kinds, 0,
                   front::rolls_back(*r, d));
      run.in_schema(in.schema);
      for (std::size_t i = 0; i < r->size(); ++i) {
        run.at_statement(&*r, i);
        gsp::walk((*r)[i], run);
      }
      // After a change of how the server reads the rest of the text, what the later statements
      // are cannot be told from it.
      for (std::size_t i = 0; i + 1 < r->size(); ++i)
        if (front::lexing_change((*r)[i], d) &&
            std::find(kinds.begin(), kinds.end(), front::kUnknownKind) == kinds.end())
          kinds.emplace_back(front::kUnknownKind);
    }
    return kinds;
  });
}

// Every statement is judged, not only the first, and so is each statement that runs inside
// another: a statement of a refused kind anywhere in the text is refused. A statement whose
// kind cannot be known is allowed by no list.
// The kinds of statement that only read; a list of them alone allows no change.
constexpr std::string_view kReadKinds[] = {"SELECT", "WITH", "VALUES", "TABLE", "EXPLAIN", "SHOW", "DESCRIBE", "DESC"};

Findings check_allowed_statements_rule(const RuleInput& in) {
  Findings out;
  if (!in.policy.query_patterns || !in.policy.query_patterns->allowed_statements) return out;
  const auto& allowed = *in.policy.query_patterns->allowed_statements;
  for (const auto& kind : kinds_of(in, false)) {
    if (std::any_of(allowed.begin(), allowed.end(), [&](const auto& e) { return same_statement_kind(e, kind); }))
      continue;
    out.violations.push_back(violation("allowed_statements", PolicyCategory::QueryPatterns,
                                       kind + " statements are not allowed by policy",
                                       "Only the following statement types are allowed: " + joined(allowed),
                                       {BlockedStatement{kind}}));
  }
  // A read that calls setval, lo_unlink or pg_terminate_backend changes what a list of reads
  // alone was written to keep as it is.
  const bool reads_only = std::all_of(allowed.begin(), allowed.end(), [](const auto& e) {
    return std::any_of(std::begin(kReadKinds), std::end(kReadKinds), [&](std::string_view k) { return same_statement_kind(e, k); });
  });
  if (!reads_only) return out;
  with_reads(in, [&](const QueryReads& reads) {
    for (const auto& call : reads.state_calls)
      out.violations.push_back(violation("allowed_statements", PolicyCategory::QueryPatterns,
                                         fmt::format("Query changes the server's state through {}, which a policy "
                                                     "allowing only {} does not allow", call, joined(allowed)),
                                         fmt::format("Leave {} out, or run it where the policy allows changes", call),
                                         {BlockedPattern{call}}));
  });
  return out;
}

// Whether a query writes the server's files: INTO OUTFILE or INTO DUMPFILE wherever the select
// puts it, as the dialect's lexer reads the text, or a call of a file-writing function.
bool writes_files(const RuleInput& in) {
  const safety::Lexed r = safety::lex(in.sql, safety::lex_dialect(in.schema.dialect));
  const auto word = [&](std::size_t i, std::string_view w) {
    return i < r.code.size() && r.code_token(i).kind == safety::Tok::Word && safety::spells(r, r.code_token(i), w);
  };
  for (std::size_t i = 0; i + 1 < r.code.size(); ++i)
    if (word(i, "into") && (word(i + 1, "outfile") || word(i + 1, "dumpfile"))) return true;
  bool calls = false;
  with_reads(in, [&](const QueryReads& reads) {
    for (const auto& change : reads.state_calls)
      calls = calls || std::find(std::begin(kFileWriteCalls), std::end(kFileWriteCalls), change) != std::end(kFileWriteCalls);
  });
  return calls;
}

Findings check_block_statements_rule(const RuleInput& in) {
  Findings out;
  if (!in.policy.query_patterns || !in.policy.query_patterns->block_statements) return out;
  const auto& blocked = *in.policy.query_patterns->block_statements;
  std::vector<std::string> kinds = kinds_of(in, true);
  // A file written from a query is a change of no statement kind: a list of blocked kinds cannot
  // tell it is none of them.
  if (std::find(kinds.begin(), kinds.end(), front::kUnknownKind) == kinds.end() && writes_files(in))
    kinds.emplace_back(front::kUnknownKind);
  for (const auto& kind : kinds) {
    // A statement whose kind cannot be known may be any of the blocked kinds.
    if (kind == front::kUnknownKind) {
      out.violations.push_back(violation("block_statements", PolicyCategory::QueryPatterns,
                                         "Query runs statements whose kind cannot be known, which may be blocked "
                                         "by policy",
                                         "Write the statements themselves; the following statement types are "
                                         "blocked: " + joined(blocked),
                                         {BlockedStatement{kind}}));
      continue;
    }
    if (std::none_of(blocked.begin(), blocked.end(), [&](const auto& e) { return same_statement_kind(e, kind); }))
      continue;
    out.violations.push_back(violation("block_statements", PolicyCategory::QueryPatterns,
                                       kind + " statements are blocked by policy",
                                       "The following statement types are blocked: " + joined(blocked),
                                       {BlockedStatement{kind}}));
  }
  return out;
}

Findings check_tag_rules_rule(const RuleInput& in) {
  Findings out;
  if (in.policy.tag_rules.empty() || in.schema.tables.empty()) return out;
  with_reads(in, [&](const QueryReads& reads) { out = check_tag_rules(reads, in.schema, in.policy); });
  return out;
}

constexpr std::array kRules = {
#define QL_LIMIT(name, limit, fact, message, remediation, metric)                                          \
  GuardrailRule{#name, PolicyCategory::CostControl, [](const RuleInput& in) {                             \
                  return check_limit(#name, setting(in.policy.cost_control, &CostControlConfig::limit),    \
                                     in.facts.fact, message, remediation, metric);                         \
                }},
#define QL_PATTERN(name, section, flag, fact, fires_on, message, remediation, pattern)                       \
  GuardrailRule{#name, section##_category, [](const RuleInput& in) {                                        \
                  return check_pattern(#name, section##_category,                                           \
                                       setting(in.policy.section, &section##_config::flag),                 \
                                       in.facts.fact == (fires_on), message, remediation, pattern);         \
                }},
#define QL_RULE(name, category) GuardrailRule{#name, PolicyCategory::category, &check_##name##_rule},
#define cost_control_category PolicyCategory::CostControl
#define data_protection_category PolicyCategory::DataProtection
#define cost_control_config CostControlConfig
#define data_protection_config DataProtectionConfig
#include "engine/guardrails/rules.def"
#undef QL_LIMIT
#undef QL_PATTERN
#undef QL_RULE
#undef cost_control_category
#undef data_protection_category
#undef cost_control_config
#undef data_protection_config
};

}  // namespace

std::span<const GuardrailRule> default_rules() { return kRules; }

RuleRun run_policy_rules(std::span<const GuardrailRule> rules, const RuleInput& input) {
  RuleRun run;
  for (const auto& rule : rules) {
    Findings f = rule.check(input);
    std::move(f.violations.begin(), f.violations.end(), std::back_inserter(run.findings.violations));
    std::move(f.warnings.begin(), f.warnings.end(), std::back_inserter(run.findings.warnings));
  }
  run.policies_evaluated = rules.size();
  return run;
}

void check_tag_rules_for_access(const ColumnAccess& access, const schema::SchemaDefinition& schema,
                                const std::vector<TagRuleConfig>& tag_rules, Findings& out) {
  const auto t = schema.tables.find(access.table);
  if (t == schema.tables.end()) return;
  const auto& columns = t->second.columns;
  const auto c = std::find_if(columns.begin(), columns.end(), [&](const auto& col) { return same_name(col.name, access.column); });
  if (c == columns.end()) return;
  const std::string qualified = access.table + "." + access.column;
  for (const auto& rule : tag_rules) {
    if (std::none_of(c->tags.begin(), c->tags.end(), [&](const auto& tag) { return same_name(tag, rule.tag); })) continue;
    if (std::any_of(rule.exceptions.begin(), rule.exceptions.end(),
                    [&](const auto& e) { return same_name(e, qualified); }))
      continue;
    std::string message = rule.message ? *rule.message
                                       : fmt::format("Column '{}.{}' has tag '{}' which is restricted by policy",
                                                     access.table, access.column, rule.tag);
    if (rule.action == TagRuleAction::Warn) {
      out.warnings.push_back({"tag_rules", PolicyCategory::TagRules, std::move(message)});
    } else {
      out.violations.push_back(violation(
          "tag_rules", PolicyCategory::TagRules, std::move(message),
          fmt::format("Remove column '{}.{}' from the query or request an exception", access.table, access.column),
          {TagViolation{rule.tag, access.table, access.column}}));
    }
  }
}

bool entry_names_table(const schema::SchemaDefinition& schema, std::string_view entry, std::string_view named,
                       std::span<const std::string* const> reached) {
  if (!names_table(entry, named)) {
    // `memory.t` is the session database's t: an entry naming main.t names it.
    const auto wider = front::catalogue_readings(schema, named);
    return std::any_of(wider.begin(), wider.end(),
                       [&](const std::string& w) { return entry_names_table(schema, entry, w, reached); });
  }
  if (front::name_parts(entry).size() < 2) return true;
  const auto blocked = lineage::access::lookup_table(schema, entry);
  if (!blocked) return true;
  const auto is_blocked = [&](const std::string& key) { return key == *blocked->key; };
  if (!reached.empty())
    return std::any_of(reached.begin(), reached.end(), [&](const std::string* k) { return is_blocked(*k); });
  const auto found = front::find_read_tables(schema, named);
  if (found.empty() && schema.bare_names_scoped && schema.schema_name && front::name_parts(named).size() == 1) {
    // Where the engine searches the scope alone, a bare name no table of the schema answers is the
    // scope's table of that name.
    return names_table(entry, front::quoted_part(*schema.schema_name) + "." + std::string(named));
  }
  return found.empty() || std::any_of(found.begin(), found.end(), [&](const front::SchemaTable& t) { return is_blocked(*t.key); });
}

void check_blocked_column(const schema::SchemaDefinition& schema, const BlockedColumnConfig& entry,
                          const ColumnAccess& access, Findings& out) {
  if (!entry_names_table(schema, entry.table, access.table)) return;
  if (std::none_of(entry.columns.begin(), entry.columns.end(), [&](const auto& c) { return same_name(c, access.column); }))
    return;
  out.violations.push_back(violation(
      "blocked_columns", PolicyCategory::DataProtection,
      entry.message ? *entry.message
                    : fmt::format("Access to column '{}.{}' is blocked by policy", access.table, access.column),
      fmt::format("Remove column '{}' from the query or request access", access.column),
      {BlockedColumn{access.table, access.column}}));
}

void check_blocked_table(const schema::SchemaDefinition& schema, const BlockedTableConfig& entry, std::string_view read,
                         std::string_view table, Findings& out, std::span<const std::string* const> reached) {
  if (!entry_names_table(schema, entry.table, read, reached)) return;
  out.violations.push_back(violation("blocked_tables", PolicyCategory::DataProtection,
                                     entry.message ? *entry.message
                                                   : fmt::format("Access to table '{}' is blocked by policy", table),
                                     fmt::format("Remove table '{}' from the query or request access", table),
                                     {BlockedTable{std::string(table)}}));
}

Findings check_tag_rules(std::string_view sql, const schema::SchemaDefinition& schema, const PolicyConfig& policy) {
  front::Front input(sql, &schema);
  return check_tag_rules(input, policy);
}

Findings check_tag_rules(front::Front& input, const PolicyConfig& policy) {
  return check_tag_rules(query_reads(input), input.schema(), policy);
}

Findings check_tag_rules(const QueryReads& reads, const schema::SchemaDefinition& schema, const PolicyConfig& policy) {
  Findings out;
  if (policy.tag_rules.empty() || schema.tables.empty()) return out;
  for (const auto& access : reads.columns) check_tag_rules_for_access(access, schema, policy.tag_rules, out);
  check_unjudged_reads(reads, "tag_rules", PolicyCategory::TagRules, "the tag rules", tag_rules_block(policy), out);
  return out;
}

bool tag_rules_block(const PolicyConfig& policy) {
  return std::any_of(policy.tag_rules.begin(), policy.tag_rules.end(),
                     [](const TagRuleConfig& r) { return r.action == TagRuleAction::Block; });
}

void check_unjudged_reads(const QueryReads& reads, std::string_view rule, PolicyCategory category,
                          std::string_view against, bool refuse, Findings& out) {
  for (const auto& call : reads.text_queries) {
    std::string message = fmt::format("Query reads through {}, whose reads cannot be checked against {}", call, against);
    if (!refuse) {
      out.warnings.push_back({std::string(rule), category, std::move(message)});
      continue;
    }
    out.violations.push_back(violation(rule, category, std::move(message),
                                       fmt::format("Query the tables directly instead of through {}", call),
                                       {BlockedPattern{call}}));
  }
}

}  // namespace quorlane::guardrails
