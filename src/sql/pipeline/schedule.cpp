#include "sql/pipeline/schedule.hpp"

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>

#include "sql/pipeline/engine_bridge.hpp"
#include "sql/stack.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using T = DialectType;

bool in(T d, std::initializer_list<T> set) {
  for (T x : set)
    if (x == d) return true;
  return false;
}

Result<Expression> apply(Result<Expression> (*pass)(Expression), Expression statement) {
  return pass(std::move(statement));
}

// Walks over a list of passes in order, stopping at the first error.
Result<Expression> apply_all(std::initializer_list<Pass> passes, Expression statement) {
  for (Pass pass : passes) {
    auto next = pass(std::move(statement));
    if (!next) return next;
    statement = std::move(*next);
  }
  return statement;
}

constexpr ScheduleStep kSchedule[] = {
    {1, "remap DuckDB type kinds", [](T s, T) { return s == T::DuckDB; },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_remap_duckdb_type_kind, std::move(e)); }},
    {2, "source transform", [](T s, T t) { return s != T::Generic && s != t; },
     [](Expression e, const ScheduleEnv& env) { return transform(env.source, std::move(e)); }},
    {3, "T-SQL ISNULL over JSON",
     [](T s, T t) { return in(s, {T::TSQL, T::Fabric}) && !in(t, {T::TSQL, T::Fabric}); },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_rewrite_tsql_isnull_json, std::move(e)); }},
    {4, "Snowflake CURRENT_TIME to LOCALTIME", [](T s, T t) { return s == T::Snowflake && t != T::Snowflake; },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_current_time_to_localtime, std::move(e)); }},
    {5, "Snowflake generators for DuckDB", [](T s, T t) { return s == T::Snowflake && t == T::DuckDB; },
     [](Expression e, const ScheduleEnv&) {
       return apply_all({dialects::maybe_grow_walk_rewrite_snowflake_repeat, dialects::maybe_grow_walk_rewrite_snowflake_random,
                         dialects::maybe_grow_walk_rewrite_snowflake_generators},
                        std::move(e));
     }},
    {6, "BigQuery arrays of STRUCT", [](T s, T t) { return s == T::BigQuery && t != T::BigQuery; },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_rewrite_bigquery_arrays, std::move(e)); }},
    {7, "cross-dialect statement rewrite", [](T, T) { return true; },
     [](Expression e, const ScheduleEnv& env) {
       return dialects::cross_dialect_rewrite_statement(std::move(e), env.source.type(), env.target_type);
     }},
    {8, "PostgreSQL TIMESTAMPTZ for SQLite", [](T s, T t) { return s == T::PostgreSQL && t == T::SQLite; },
     [](Expression e, const ScheduleEnv&) { return dialects::run_walk_timestamptz_for_sqlite(std::move(e)); }},
    {9, "BigQuery SELECT for DuckDB", [](T s, T t) { return s == T::BigQuery && t == T::DuckDB; },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_bigquery_select_pass_for_duckdb, std::move(e)); }},
    {10, "BigQuery UNNEST",
     [](T s, T t) {
       return s == T::BigQuery && in(t, {T::DuckDB, T::Spark, T::Trino, T::Presto, T::Databricks, T::Athena});
     },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_rewrite_bigquery_unnest, std::move(e)); }},
    {11, "BigQuery UNNEST for BigQuery and Redshift",
     [](T s, T t) { return s == T::BigQuery && in(t, {T::BigQuery, T::Redshift}); },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_rewrite_bigquery_unnest_b, std::move(e)); }},
    {12, "BigQuery SELECT for Redshift", [](T s, T t) { return s == T::BigQuery && t == T::Redshift; },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_bigquery_select_pass_for_redshift, std::move(e)); }},
    {13, "UNNEST call to cross join",
     [](T s, T t) { return in(s, {T::PostgreSQL, T::Redshift}) && in(t, {T::Trino, T::Presto, T::Athena}); },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_unnest_call_to_cross_join, std::move(e)); }},
    {14, "DISTINCT ON", [](T, T) { return true; },
     [](Expression e, const ScheduleEnv& env) {
       return transforms::eliminate_distinct_on(std::move(e), env.target_type, env.source.type());
     }},
    {15, "date functions for Snowflake", [](T, T t) { return t == T::Snowflake; },
     [](Expression e, const ScheduleEnv&) { return dialects::run_walk_date_functions_for_snowflake(std::move(e)); }},
    {16, "UNNEST to EXPLODE", [](T, T t) { return in(t, {T::Hive, T::Spark, T::Databricks}); },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_unnest_to_explode, std::move(e)); }},
    {17, "UNION ORDER BY and LIMIT", [](T, T t) { return in(t, {T::TSQL, T::ClickHouse}); },
     [](Expression e, const ScheduleEnv&) { return transforms::wrap_union_order_limit(std::move(e)); }},
    {18, "COUNT to COUNT_BIG",
     [](T s, T t) { return in(t, {T::TSQL, T::Fabric}) && !in(s, {T::TSQL, T::Fabric}); },
     [](Expression e, const ScheduleEnv&) { return apply(dialects::maybe_grow_walk_count_to_count_big, std::move(e)); }},
    {19, "target transform", [](T, T) { return true; },
     [](Expression e, const ScheduleEnv& env) { return transform(env.target, std::move(e)); }},
    {20, "DuckDB range", [](T, T t) { return t == T::DuckDB; },
     [](Expression e, const ScheduleEnv&) -> Result<Expression> { return rewrite_range_in_select(std::move(e)); }},
};

constexpr std::uint8_t kGenerationStep = 21;

Result<std::string> generate_with(const EngineDialect& target, const Expression& statement, DialectType source,
                                  bool pretty) {
  GeneratorConfig config = target.generator_config_hook ? target.generator_config_hook(statement)
                                                        : *target.generator_config;
  config.source_dialect = source;
  if (pretty) config.pretty = true;
  return pipeline::generate_with_config(std::make_shared<const GeneratorConfig>(std::move(config)), statement);
}

bool is_range_call(const Expression& e) {
  const Function* fn = e.get_if<Kind::Function>();
  if (!fn) return false;
  const std::string& n = fn->name;
  static constexpr char kRange[] = "range";
  if (n.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = n[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kRange[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const ScheduleStep> transpile_schedule() { return kSchedule; }

std::vector<std::uint8_t> scheduled_steps(DialectType s, DialectType t) {
  std::vector<std::uint8_t> out;
  if (s == T::Generic && t == T::Generic) return {kGenerationStep};
  for (const ScheduleStep& step : kSchedule)
    if (step.gate(s, t)) out.push_back(step.number);
  out.push_back(kGenerationStep);
  return out;
}

Result<std::string> generate_for_target(const EngineDialect& target, const Expression& statement, DialectType source) {
  return generate_with(target, statement, source, false);
}

Result<std::string> generate_pretty_for_target(const EngineDialect& target, const Expression& statement,
                                               DialectType source) {
  return generate_with(target, statement, source, true);
}

Result<std::string> generate_statement_only(Expression statement, const ScheduleEnv& env) {
  return env.pretty ? generate_pretty_for_target(env.target, statement, env.source.type())
                    : generate_for_target(env.target, statement, env.source.type());
}

Result<std::string> transpile_one_statement(Expression statement, const ScheduleEnv& env) {
  const T s = env.source.type();
  const T t = env.target_type;
  for (const ScheduleStep& step : kSchedule) {
    if (!step.gate(s, t)) continue;
    auto next = step.run(std::move(statement), env);
    if (!next) return unexpected(std::move(next).error());
    statement = std::move(*next);
  }
  return generate_statement_only(std::move(statement), env);
}

Expression rewrite_range_in_select(Expression statement) {
  Select* select = statement.get_if<Kind::Select>();
  if (!select || !select->from) return statement;
  bool applies = false;
  for (const Expression& source : select->from->expressions) {
    if (is_range_call(source)) applies = true;
    else if (const Alias* alias = source.get_if<Kind::Alias>(); alias && is_range_call(alias->this_)) applies = true;
    if (applies) break;
  }
  if (!applies) return statement;
  for (Expression& item : select->expressions) item = dialects::range_row_number_to_column(std::move(item));
  return statement;
}

Result<void> reject_pgvector_operators(const EngineDialect& source, std::string_view sql) {
  auto tokens = Tokenizer::tokenize(*source.tokenizer_config, sql);
  if (!tokens) return unexpected(std::move(tokens).error());
  const std::vector<Token>& list = *tokens;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TokenType k = list[i].token_type;
    if (k == TokenType::Lt && i + 2 < list.size() && list[i + 1].token_type == TokenType::Tilde &&
        list[i + 2].token_type == TokenType::Gt)
      return unexpected(Error::unsupported("PostgreSQL pgvector Hamming distance operator <~>", "SQLite"));
    if (k == TokenType::NullsafeEq)
      return unexpected(Error::unsupported("PostgreSQL pgvector cosine distance operator <=>", "SQLite"));
  }
  return {};
}

Result<std::vector<std::string>> transpile_statements(const EngineDialect& source, std::string_view sql,
                                                      const EngineDialect& target, bool pretty) {
  const T s = source.type();
  const T t = target.type();
  if (s == T::PostgreSQL && t == T::SQLite) {
    auto checked = reject_pgvector_operators(source, sql);
    if (!checked) return unexpected(std::move(checked).error());
  }
  auto statements = parse(source, sql);
  if (!statements) return unexpected(std::move(statements).error());

  const ScheduleEnv env{source, t, target, pretty};
  const bool generic_pair = s == T::Generic && t == T::Generic;
  std::vector<std::string> out;
  out.reserve(statements->size());
  for (Expression& statement : *statements) {
    auto text = generic_pair ? generate_statement_only(std::move(statement), env)
                             : transpile_one_statement(std::move(statement), env);
    if (!text) return unexpected(std::move(text).error());
    out.push_back(std::move(*text));
  }
  return out;
}

namespace lib {

Result<std::vector<std::string>> transpile(std::string_view sql, DialectType source, DialectType target) {
  const EngineDialect source_dialect = EngineDialect::build(source);
  const EngineDialect target_dialect = EngineDialect::build(target);
  return transpile_statements(source_dialect, sql, target_dialect, false);
}

Result<Expression> parse_one(std::string_view sql, DialectType dialect) {
  auto statements = [&] {
    const EngineDialect d = EngineDialect::build(dialect);
    return parse(d, sql);
  }();
  if (!statements) return unexpected(std::move(statements).error());
  if (statements->size() == 1) return std::move(statements->front());
  return unexpected(Error::parse(0, 0, 0, 0, "Expected 1 statement, found " + std::to_string(statements->size())));
}

}  // namespace lib
}  // namespace vernatic
