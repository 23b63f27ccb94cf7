#include "engine/guardrails/engine.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/ascii.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/kinds.hpp"
#include "engine/front/settings.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/fast_path.hpp"
#include "engine/guardrails/names.hpp"
#include "engine/guardrails/reads.hpp"
#include "engine/guardrails/rules.hpp"
#include "engine/lineage/access.hpp"
#include "engine/pii/query.hpp"

namespace quorlane::guardrails {

namespace {
// The verdict on the schema as given (check_policy adds the blocked columns it does not show).
// `widened`: the schema holds columns check_policy added, whose types are not known, so the
// operands are typed in the judgement on the schema as given only.
PolicyResult judge_policy(std::string_view sql, const schema::SchemaDefinition& schema, const PolicyConfig& policy,
                          ExplainFacts explain, std::chrono::steady_clock::time_point start, bool scoped = false,
                          front::Front* sibling = nullptr, bool widened = false);

constexpr std::array<FallbackCheck, 3> kFallbacks = {&quick_check_data_protection, &quick_check_blocked_columns,
                                                     &quick_check_blocked_tables};

bool restricts_reads(const PolicyConfig& p) {
  return !p.tag_rules.empty() ||
         (p.data_protection && (!p.data_protection->blocked_columns.empty() || !p.data_protection->blocked_tables.empty()));
}

// Whether a rule the policy sets reads the plan's shape (its joins, tables counted, LIMIT, star,
// filter steps); the others judge what the text does: its statements, reads and calls.
bool needs_plan(const PolicyConfig& p) {
  if (p.cost_control && *p.cost_control != CostControlConfig{}) return true;
  return p.data_protection && p.data_protection->require_where_clause.value_or(false);
}

PolicyResult result_of(std::string_view sql, RuleRun run, std::uint64_t evaluation_ms) {
  PolicyResult r;
  r.allowed = std::none_of(run.findings.violations.begin(), run.findings.violations.end(),
                           [](const PolicyViolation& v) { return v.severity == PolicySeverity::Error; });
  r.audit = build_audit(sql, {r.allowed, run.findings.violations.size(), run.findings.warnings.size(),
                              run.policies_evaluated, evaluation_ms});
  r.violations = std::move(run.findings.violations);
  r.warnings = std::move(run.findings.warnings);
  r.policies_evaluated = run.policies_evaluated;
  return r;
}
template <class T>
void add_once(std::vector<T>& to, std::vector<T>& from) {
  for (auto& x : from)
    if (std::find(to.begin(), to.end(), x) == to.end()) to.push_back(std::move(x));
}

// Each of `names` as what the policy's read rules cannot judge: a violation of each rule that
// restricts reads (a warning of tag rules that only warn), said by `say(name, against)`.
template <class Say, class Remedy>
void add_unjudged(const PolicyConfig& policy, PolicyResult& r, const std::vector<std::string>& names, Say say,
                  Remedy remedy) {
  const auto note = [&](std::string_view rule, PolicyCategory category, std::string_view against, bool refuse) {
    for (const auto& name : names) {
      if (!refuse) {
        PolicyWarning w{std::string(rule), category, say(name, against)};
        if (std::find(r.warnings.begin(), r.warnings.end(), w) == r.warnings.end()) r.warnings.push_back(std::move(w));
        continue;
      }
      PolicyViolation v{std::string(rule), category, PolicySeverity::Error, say(name, against), remedy(name),
                        {BlockedPattern{name}}};
      if (std::find(r.violations.begin(), r.violations.end(), v) == r.violations.end()) r.violations.push_back(std::move(v));
    }
  };
  const auto& data = policy.data_protection;
  if (data && !data->blocked_columns.empty())
    note("blocked_columns", PolicyCategory::DataProtection, "the blocked columns", true);
  if (data && !data->blocked_tables.empty()) note("blocked_tables", PolicyCategory::DataProtection, "the blocked tables", true);
  if (!policy.tag_rules.empty()) note("tag_rules", PolicyCategory::TagRules, "the tag rules", tag_rules_block(policy));
  r.allowed = std::none_of(r.violations.begin(), r.violations.end(),
                           [](const PolicyViolation& v) { return v.severity == PolicySeverity::Error; });
}

// A read of a relation the text makes where one of that name may have been made before, and the
// make then fails.
PolicyViolation made_where_one_may_stand(const std::string& name) {
  return {"validation_failed", PolicyCategory::Custom, PolicySeverity::Error,
          "Query reads " + name + " after a CREATE of it that fails where a relation " + name +
              " was made before, and then reads that one: what it reads cannot be known, so it cannot be checked "
              "against the policy",
          "Make " + name + " TEMPORARY (CREATE TEMPORARY TABLE " + name +
              " ...), which stands over any relation of that name, or add it to the schema",
          {CustomRule{name + " may be a relation made before the text"}}};
}

void add_relations_not_described(front::Front& input, const PolicyConfig& policy, PolicyResult& r) {
  std::vector<RelationNotDescribed> unknown = relations_not_described(input);
  // A relation an entry names is judged as that entry's table (with the columns it blocks where
  // the schema lacks it).
  if (const auto& data = policy.data_protection)
    std::erase_if(unknown, [&](const RelationNotDescribed& u) {
      return std::any_of(data->blocked_columns.begin(), data->blocked_columns.end(),
                         [&](const auto& e) { return names_table(e.table, u.name); }) ||
             std::any_of(data->blocked_tables.begin(), data->blocked_tables.end(),
                         [&](const auto& e) { return names_table(e.table, u.name); });
    });
  std::vector<std::string> before, made;
  for (auto& u : unknown) (u.made_where_one_may_stand ? made : before).push_back(std::move(u.name));
  add_unjudged(
      policy, r, before,
      [](const std::string& name, std::string_view against) {
        return "Query reads " + name + ", which the schema does not describe: its reads cannot be checked against " +
               std::string(against);
      },
      [](const std::string& name) { return "Add " + name + " to the schema, or query the tables it reads directly"; });
  // No blocked data is read there: what is read cannot be known, since the make fails where the
  // name was made before. One refusal says so, with the make that always stands.
  const auto& data = policy.data_protection;
  const bool refuse = (data && (!data->blocked_columns.empty() || !data->blocked_tables.empty())) ||
                      (!policy.tag_rules.empty() && tag_rules_block(policy));
  for (const auto& name : made) {
    PolicyViolation v = made_where_one_may_stand(name);
    if (!refuse) {
      if (policy.tag_rules.empty()) continue;
      PolicyWarning w{"tag_rules", PolicyCategory::TagRules, v.message};
      if (std::find(r.warnings.begin(), r.warnings.end(), w) == r.warnings.end()) r.warnings.push_back(std::move(w));
      continue;
    }
    if (std::find(r.violations.begin(), r.violations.end(), v) == r.violations.end()) r.violations.push_back(std::move(v));
    r.allowed = false;
  }
}

// A call no builtin takes with the types given runs, where the engine runs it at all, a routine
// made before the text: as one called by a name the dialect lacks, it is refused by what it says.
// Its body may change anything too, so the lists of statement kinds refuse it as well.
void add_calls_no_builtin_takes(front::Front& input, const PolicyConfig& policy, PolicyResult& r) {
  const auto& patterns = policy.query_patterns;
  const bool kinds = patterns && (patterns->allowed_statements || patterns->block_statements);
  if (!restricts_reads(policy) && !kinds) return;
  const std::vector<std::string> found = calls_no_builtin_takes(input);
  if (found.empty()) return;
  add_unjudged(
      policy, r, found,
      [](const std::string& said, std::string_view against) {
        return "Query makes a call no builtin takes (" + said +
               "): only a routine made before it runs it, whose reads cannot be checked against " + std::string(against);
      },
      [](const std::string&) { return std::string("Call the builtin with the types it takes"); });
  if (!kinds) return;
  const std::string rule = patterns->allowed_statements ? "allowed_statements" : "block_statements";
  for (const auto& said : found) {
    PolicyViolation v{rule, PolicyCategory::QueryPatterns, PolicySeverity::Error,
                      "Query makes a call no builtin takes (" + said +
                          "): only a routine made before it runs it, whose statements' kinds cannot be known",
                      "Call the builtin with the types it takes", {BlockedStatement{std::string(front::kUnknownKind)}}};
    if (std::find(r.violations.begin(), r.violations.end(), v) == r.violations.end()) r.violations.push_back(std::move(v));
  }
  r.allowed = false;
}

// An operator or cast no builtin takes with the operands the text writes runs, where the engine
// runs it at all, one a user made before the text: what it reads and what its body does cannot
// be told, as for a routine made before.
void add_operators_no_builtin_takes(front::Front& input, const PolicyConfig& policy, PolicyResult& r) {
  const auto& patterns = policy.query_patterns;
  const bool kinds = patterns && (patterns->allowed_statements || patterns->block_statements);
  if (!restricts_reads(policy) && !kinds) return;
  const std::vector<std::string> found = operators_no_builtin_takes(input);
  if (found.empty()) return;
  add_unjudged(
      policy, r, found,
      [](const std::string& said, std::string_view against) {
        return "Query applies an operator or cast no builtin takes (" + said +
               "): only one a user made before runs it, whose reads cannot be checked against " + std::string(against);
      },
      [](const std::string&) { return std::string("Cast the operands to types the builtin operator takes"); });
  if (!kinds) return;
  const std::string rule = patterns->allowed_statements ? "allowed_statements" : "block_statements";
  for (const auto& said : found) {
    PolicyViolation v{rule, PolicyCategory::QueryPatterns, PolicySeverity::Error,
                      "Query applies an operator or cast no builtin takes (" + said +
                          "): only one a user made before runs it, whose statements' kinds cannot be known",
                      "Cast the operands to types the builtin operator takes", {BlockedStatement{std::string(front::kUnknownKind)}}};
    if (std::find(r.violations.begin(), r.violations.end(), v) == r.violations.end()) r.violations.push_back(std::move(v));
  }
  r.allowed = false;
}

// A field of a row of a table's type that the table has no column of is a routine's call.
void add_row_fields_no_column_holds(front::Front& input, const PolicyConfig& policy, PolicyResult& r) {
  add_unjudged(
      policy, r, row_fields_no_column_holds(input),
      [](const std::string& said, std::string_view against) {
        return "Query reads a field of a row that its table has no column of (" + said +
               "): the engine calls a routine made before it of that name, whose reads cannot be checked against " +
               std::string(against);
      },
      [](const std::string&) { return std::string("Read the table's own columns"); });
}

// A text that moves its bare names (USE, SET search_path) is judged a scope at a time: the
// statements read in each schema as a text of their own against the schema their names reach
// there, each change of scope alone. None where the scopes are not followed so far.
std::optional<PolicyResult> check_by_scope(front::Front& input, const PolicyConfig& policy, ExplainFacts explain,
                                           std::chrono::steady_clock::time_point start) {
  const schema::SchemaDefinition& schema = input.schema();
  const gsp::Dialect d = gsp::dialect_for_queries(schema.dialect);
  const front::Reading& written = input.read(input.interval_text(), d);
  if (!written) return std::nullopt;
  const front::ScopesInForce track = front::scopes_in_force(*written, d, &schema);
  if (track.unjudged || !(track.moved() || track.scoped)) return std::nullopt;
  const auto parts = front::texts_by_scope(input.interval_text(), *written, d, track);
  // A text of one part is judged whole: no part is read again as itself.
  if (!parts || parts->size() < 2) return std::nullopt;
  PolicyResult out;
  out.allowed = true;
  const auto judge = [&](std::string_view text, const schema::SchemaDefinition& in, bool scoped) {
    // A scope's schema lacks what the given one holds out of the scope: its gaps are no blocked
    // columns the schema omits, nor relations made before the text.
    PolicyResult r = judge_policy(text, in, policy, explain, std::chrono::steady_clock::now(), scoped);
    // A relation neither the given schema nor the scope's describes, in a scope, is one made
    // before the text there all the same (USE db; SELECT * FROM v reads db's view v).
    if (scoped && restricts_reads(policy)) {
      front::Front given(text, &schema);
      add_relations_not_described(given, policy, r);
    }
    out.allowed = out.allowed && r.allowed;
    add_once(out.violations, r.violations);
    add_once(out.warnings, r.warnings);
    out.policies_evaluated = std::max(out.policies_evaluated, r.policies_evaluated);
  };
  for (const auto& part : *parts) {
    if (part.schema.empty()) {
      judge(part.text, schema, false);
      continue;
    }
    judge(part.text, front::scoped_schema(schema, part.schema), true);
    if (!front::bare_keys_placed(schema)) judge(part.text, schema, true);
  }
  out.audit = build_audit(input.sql(), {out.allowed, out.violations.size(), out.warnings.size(),
                                        out.policies_evaluated, elapsed_ms(start)});
  return out;
}

// The schema with each blocked column it does not show added to the table the entry names (and
// that table, where the schema lacks it): the schema may omit a column the engine's table has, and
// a read the schema cannot resolve, a star or a pattern may be of it. None where nothing is added.
// The fields the text reads through a qualifier (c.name), with each qualifier's table where a
// FROM item names it (its alias, else its table's last name), lower case.
class QualifiedReads final : public gsp::Visitor {
 public:
  std::vector<std::pair<std::string, std::string>> fields;  // qualifier, field
  std::vector<std::pair<std::string, std::string>> items;   // qualifier, table as written
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() >= 2)
      fields.emplace_back(base::ascii_lower(c->parts[c->parts.size() - 2].value), c->parts.back().value);
    // (c).name reads the field of c's row as c.name does.
    if (const auto* fa = e.as<gsp::CompoundFieldAccess>(); fa && !fa->chain.empty() &&
                                                           fa->chain.front().kind == gsp::AccessElement::Kind::Dot) {
      const gsp::Expr* root = fa->root.get();
      while (root && root->as<gsp::Nested>()) root = root->as<gsp::Nested>()->expr.get();
      if (const auto* i = root ? root->as<gsp::Identifier>() : nullptr)
        fields.emplace_back(base::ascii_lower(i->ident.value), fa->chain.front().field.value);
    }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* n = t.as<gsp::NamedTable>(); n && !n->args && !n->name.parts.empty())
      items.emplace_back(base::ascii_lower(n->alias ? n->alias->name.value : n->name.parts.back().value),
                         gsp::to_sql(n->name));
    return gsp::WalkControl::Continue;
  }
};

std::optional<schema::SchemaDefinition> with_blocked_columns(const schema::SchemaDefinition& schema,
                                                             const PolicyConfig& policy, const QualifiedReads& reads) {
  if (!policy.data_protection) return std::nullopt;
  std::optional<schema::SchemaDefinition> out;
  for (const auto& entry : policy.data_protection->blocked_columns) {
    const auto* in = out ? &*out : &schema;
    const auto table = lineage::access::lookup_table(*in, entry.table);
    const std::string key = table ? *table->key : entry.table;
    std::vector<std::string> missing;
    for (const auto& c : entry.columns)
      if (!table || std::none_of(table->table->columns.begin(), table->table->columns.end(),
                                 [&](const schema::ColumnDef& d) { return same_name(d.name, c); }))
        missing.push_back(c);
    if (missing.empty()) continue;
    if (!out) out = schema;
    schema::TableDef& def = out->tables[key];
    // Where the table is missing, a field read through its name that is no blocked name is a column
    // of it but not the blocked one: c.name cannot be c.ssn.
    if (!table)
      for (const auto& read : reads.fields) {
        const std::string& qualifier = read.first;
        const std::string& field = read.second;
        const bool of_table = std::any_of(reads.items.begin(), reads.items.end(), [&](const auto& item) {
          return item.first == qualifier && entry_names_table(schema, entry.table, item.second);
        });
        const auto same = [&](const std::string& c) { return same_name(c, field); };
        if (of_table && std::none_of(entry.columns.begin(), entry.columns.end(), same) &&
            std::none_of(def.columns.begin(), def.columns.end(), [&](const schema::ColumnDef& d) { return same_name(d.name, field); }))
          def.columns.push_back(schema::ColumnDef{.name = field, .type = "TEXT"});
      }
    for (auto& c : missing) def.columns.push_back(schema::ColumnDef{.name = std::move(c), .type = "TEXT"});
  }
  return out;
}

// The columns a FROM item renames by position over a table the schema lacks a blocked column of
// (FROM customers AS t(a, b)): where the column stands in the engine's table the schema does not
// show, and any of the names given may be it. Each such table, with the entry's message.
class RenamedByPosition final : public gsp::Visitor {
 public:
  RenamedByPosition(const schema::SchemaDefinition& given, const PolicyConfig& policy, Findings& out)
      : given_(given), policy_(policy), out_(out) {}
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    const auto* n = t.as<gsp::NamedTable>();
    if (!n || n->args || !n->alias || n->alias->columns.empty()) return gsp::WalkControl::Continue;
    const std::string name = gsp::to_sql(n->name);
    const auto table = lineage::access::lookup_table(given_, name);
    for (const auto& entry : policy_.data_protection->blocked_columns) {
      if (!entry_names_table(given_, entry.table, name)) continue;
      for (const auto& c : entry.columns) {
        if (table && std::any_of(table->table->columns.begin(), table->table->columns.end(),
                                 [&](const schema::ColumnDef& d) { return same_name(d.name, c); }))
          continue;
        out_.violations.push_back(
            {"blocked_columns", PolicyCategory::DataProtection, PolicySeverity::Error,
             entry.message ? *entry.message
                           : "Columns of '" + name + "' renamed by position may include the blocked column '" + c +
                                 "', which the schema does not show",
             "Name the columns instead of renaming them by position", {BlockedColumn{name, c}}});
      }
    }
    return gsp::WalkControl::Continue;
  }

 private:
  const schema::SchemaDefinition& given_;
  const PolicyConfig& policy_;
  Findings& out_;
};

}  // namespace

PolicyResult validation_failure(std::string_view sql, std::uint64_t evaluation_ms) {
  PolicyResult r;
  r.allowed = false;
  r.violations.push_back({"validation_failed", PolicyCategory::Custom, PolicySeverity::Error,
                          "Query failed validation and cannot be checked against policies",
                          "Fix the validation errors before running policy checks",
                          {CustomRule{"Query did not pass SQL validation"}}});
  r.policies_evaluated = 0;
  r.audit = build_audit(sql, {false, 1, 0, 0, evaluation_ms});
  return r;
}

PolicyResult check_policy(std::string_view sql, const schema::SchemaDefinition& schema, const PolicyConfig& policy,
                          ExplainFacts explain) {
  const auto start = std::chrono::steady_clock::now();
  // A blocked column the schema does not show is judged as though its table had it, beside the
  // verdict on the schema as given: where the schema's own columns decide, the two agree.
  // Whether anything is added does not hang on the text's reads: where the schema shows every
  // blocked column, the text is read once, as any other check reads it.
  if (!with_blocked_columns(schema, policy, QualifiedReads{})) return judge_policy(sql, schema, policy, explain, start);
  // The text is read once for the reads below and both judgements.
  front::Front shared(sql, &schema);
  QualifiedReads reads;
  const front::Reading& reading = shared.statements(gsp::dialect_for_queries(schema.dialect));
  const std::vector<gsp::Statement> none;
  const std::vector<gsp::Statement>& statements = reading ? *reading : none;
  for (const auto& st : statements) gsp::walk(st, reads);
  if (auto widened = with_blocked_columns(schema, policy, reads)) {
    PolicyResult out = judge_policy(sql, schema, policy, explain, start, false, &shared);
    PolicyConfig columns_only;
    columns_only.data_protection.emplace();
    columns_only.data_protection->blocked_columns = policy.data_protection->blocked_columns;
    PolicyResult wide = judge_policy(sql, *widened, columns_only, explain, start, false, &shared, true);
    Findings renamed;
    RenamedByPosition v(schema, policy, renamed);
    for (const auto& st : statements) gsp::walk(st, v);
    for (auto& v : renamed.violations) wide.violations.push_back(std::move(v));
    for (auto& v : wide.violations)
      if (v.rule == "blocked_columns" && std::find(out.violations.begin(), out.violations.end(), v) == out.violations.end())
        out.violations.push_back(std::move(v));
    out.allowed = std::none_of(out.violations.begin(), out.violations.end(),
                               [](const PolicyViolation& v) { return v.severity == PolicySeverity::Error; });
    out.audit = build_audit(sql, {out.allowed, out.violations.size(), out.warnings.size(), out.policies_evaluated,
                                  elapsed_ms(start)});
    return out;
  }
  return judge_policy(sql, schema, policy, explain, start, false, &shared);
}

namespace {
PolicyResult judge_policy(std::string_view sql, const schema::SchemaDefinition& schema, const PolicyConfig& policy,
                          ExplainFacts explain, std::chrono::steady_clock::time_point start, bool scoped,
                          front::Front* sibling, bool widened) {
  // What the engine runs is judged: a MySQL executable comment is text it runs.
  const gsp::Dialect d = gsp::dialect_for_queries(schema.dialect);
  auto opened = gsp::open_executable_comments(sql, d);
  // A PIVOT written as a statement is read as the query whose reads are the same.
  if (auto pivots = front::pivot_statements_as_queries(opened ? std::string_view(*opened) : sql, d))
    opened = std::move(pivots);
  const std::string_view text = opened ? std::string_view(*opened) : sql;
  // Another judgement of the same call (on the schema widened) shares the readings it can.
  front::Front input = sibling ? front::Front(text, &schema, *sibling) : front::Front(text, &schema);
  if (restricts_reads(policy) && !needs_plan(policy))
    if (auto by_scope = check_by_scope(input, policy, explain, start)) {
      by_scope->audit.sql_hash = sql_hash(sql);
      return std::move(*by_scope);
    }
  // A statement after a rename or a schema move reads the schema as it left it: the text is
  // planned and read against that schema, and each column read there is the given schema's
  // column it holds, which the rules judge.
  const auto renamed = pii::renamed_schema(input);
  std::optional<front::Front> after;
  if (renamed) after.emplace(input.sql(), &renamed->schema, input);
  front::Front& judged = after ? *after : input;
  const auto given_reads = [&](QueryReads reads) {
    if (!renamed) return reads;
    std::vector<ColumnAccess> columns;
    for (const auto& c : reads.columns)
      for (auto& held : renamed->given_columns(c.table, c.column)) columns.push_back(std::move(held));
    reads.columns = sorted_accesses(std::move(columns));
    return reads;
  };
  // What every road's verdict takes on, whichever road judged the text. A relation neither the
  // schema nor the text makes was made before it (a view over a blocked column reads it), and
  // the planner takes one the text makes only IF NOT EXISTS, or a temporary one read under a
  // schema, as the text's own: the engine reads the one made before. The given schema is asked:
  // the one the text leaves holds what it makes, made or not. Where the planner refused the
  // text, a call no builtin takes runs a routine made before; so does an operator or cast of
  // operands no builtin takes, planned or not.
  const auto judged_by_rules = [&](PolicyResult r, bool planned) {
    if (restricts_reads(policy) && !scoped) add_relations_not_described(input, policy, r);
    if (!planned) add_calls_no_builtin_takes(judged, policy, r);
    if (!widened) add_operators_no_builtin_takes(input, policy, r);
    if (restricts_reads(policy)) add_row_fields_no_column_holds(input, policy, r);
    r.audit = build_audit(sql, {r.allowed, r.violations.size(), r.warnings.size(), r.policies_evaluated,
                                elapsed_ms(start)});
    return r;
  };
  const auto facts = explain(judged);
  if (facts) {
    // The rules that restrict reads judge what the text reads; a text no reader reads cannot
    // be judged by them.
    std::optional<QueryReads> reads;
    if (restricts_reads(policy)) {
      reads = given_reads(query_reads(judged));
      if (!reads->read) return validation_failure(sql, elapsed_ms(start));
    }
    RuleRun run = run_policy_rules(default_rules(), {sql, *facts, schema, policy, &input, reads ? &*reads : nullptr});
    return judged_by_rules(result_of(sql, std::move(run), elapsed_ms(start)), true);
  }
  const std::uint64_t ms = elapsed_ms(start);
  for (FallbackCheck check : kFallbacks)
    if (auto r = check(input, policy, ms)) return judged_by_rules(std::move(*r), false);
  // A statement the planner does not take (MERGE, SELECT INTO) still does what its text says:
  // rules that judge statements, reads and calls judge it from its reading, where every table it
  // names is the schema's.
  if (!needs_plan(policy) && unplanned_construct_only(judged)) {
    const QueryReads reads = given_reads(query_reads(judged));
    const bool known = std::all_of(reads.tables.begin(), reads.tables.end(), [&](const std::string& t) {
      return lineage::access::lookup_table(judged.schema(), t).has_value();
    });
    if (reads.read && known) {
      const PlanFacts unplanned;
      RuleRun run = run_policy_rules(default_rules(), {sql, unplanned, schema, policy, &input, &reads});
      return judged_by_rules(result_of(sql, std::move(run), elapsed_ms(start)), false);
    }
  }
  // A text that reads what it makes where a relation of that name may stand is refused as the
  // read policies refuse it, with the same remedy.
  PolicyResult failed = validation_failure(sql, ms);
  std::vector<PolicyViolation> made;
  for (const auto& u : relations_not_described(input))
    if (u.made_where_one_may_stand) {
      PolicyViolation v = made_where_one_may_stand(u.name);
      if (std::find(made.begin(), made.end(), v) == made.end()) made.push_back(std::move(v));
    }
  if (!made.empty()) {
    failed.violations = std::move(made);
    failed.audit = build_audit(sql, {false, failed.violations.size(), 0, 0, ms});
  }
  return failed;
}
}  // namespace

}  // namespace quorlane::guardrails
