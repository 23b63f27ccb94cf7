#include "sql/pipeline/dialect_ops.hpp"

#include <array>
#include <utility>

#include "sql/pipeline/engine_bridge.hpp"
#include "sql/stack.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

// Every dialect's per-node transform is the identity until the dialect transforms land.
Result<Expression> identity_node_transform(Expression node) { return node; }

// The per-node transform walk. With only identity transforms there is nothing to rebuild.
Result<Expression> walk_transform_nodes(Expression statement, NodeTransform fn) {
  if (fn == nullptr || fn == &identity_node_transform) return statement;
  return fn(std::move(statement));
}

using T = DialectType;

constexpr Pass kPostgres[] = {transforms::eliminate_qualify, transforms::semi_anti_join_to_exists,
                              dialects::maybe_grow_walk_postgres_select_pass};
constexpr Pass kMySql[] = {transforms::eliminate_qualify, transforms::emulate_full_outer_join,
                           transforms::semi_anti_join_to_exists, transforms::expand_generate_date_array};
constexpr Pass kBigQuery[] = {
    transforms::semi_anti_join_to_exists, transforms::cte_columns_to_aliases,
    [](Expression e) { return transforms::explode_to_unnest(std::move(e), T::BigQuery); }};
constexpr Pass kSnowflake[] = {transforms::semi_anti_join_to_exists, transforms::inline_named_windows,
                               transforms::explode_to_flatten};
constexpr Pass kDuckDb[] = {transforms::explode_to_unnest_duckdb, transforms::clean_like_all_markers};
constexpr Pass kQualifyOnly[] = {transforms::eliminate_qualify};
constexpr Pass kHive[] = {transforms::eliminate_qualify, transforms::rewrite_with_clause};
constexpr Pass kSpark[] = {transforms::eliminate_qualify, transforms::name_anonymous_aliases,
                           transforms::rewrite_parenthesized_values, transforms::rewrite_with_clause};
constexpr Pass kTrino[] = {transforms::eliminate_qualify,
                           [](Expression e) { return transforms::explode_to_unnest(std::move(e), T::Trino); }};
constexpr Pass kPresto[] = {transforms::eliminate_qualify, transforms::inline_named_windows,
                            [](Expression e) { return transforms::explode_to_unnest(std::move(e), T::Presto); }};
constexpr Pass kRedshift[] = {transforms::eliminate_qualify, transforms::inline_named_windows,
                              transforms::expand_generate_date_array};
constexpr Pass kTSql[] = {transforms::eliminate_qualify,         transforms::semi_anti_join_to_exists,
                          transforms::tsql_boolean_conditions,   transforms::expand_generate_date_array,
                          transforms::rewrite_with_clause,       transforms::rewrite_derived_tables};
constexpr Pass kClickHouse[] = {transforms::wrap_union_order_limit};
constexpr Pass kDatabricks[] = {transforms::name_anonymous_aliases, transforms::rewrite_parenthesized_values,
                                transforms::rewrite_with_clause};
constexpr Pass kStarRocks[] = {
    transforms::eliminate_qualify, transforms::rewrite_delete_condition,
    [](Expression e) { return transforms::eliminate_distinct_on(std::move(e), T::StarRocks, T::StarRocks); },
    transforms::expand_generate_date_array};

}  // namespace

std::span<const Pass> pass_list(DialectType d) {
  switch (d) {
    case T::PostgreSQL: return kPostgres;
    case T::MySQL: return kMySql;
    case T::BigQuery: return kBigQuery;
    case T::Snowflake: return kSnowflake;
    case T::DuckDB: return kDuckDb;
    case T::SQLite: return kQualifyOnly;
    case T::Hive: return kHive;
    case T::Spark: return kSpark;
    case T::Trino: return kTrino;
    case T::Presto: return kPresto;
    case T::Redshift: return kRedshift;
    case T::TSQL: return kTSql;
    case T::Oracle: return kQualifyOnly;
    case T::ClickHouse: return kClickHouse;
    case T::Databricks: return kDatabricks;
    case T::StarRocks: return kStarRocks;
    default: return {};
  }
}

EngineDialect EngineDialect::build(DialectType d) {
  const DialectSettings& settings = dialect_settings(d);
  EngineDialect out{d, &settings.tokenizer, settings.generator, &identity_node_transform, nullptr, {}};
  if (d == T::Athena) out.generator_config_hook = &athena_generator_config_hook;
  return out;
}

GeneratorConfig athena_generator_config(const Expression& statement) {
  GeneratorConfig config = *dialect_settings(T::Athena).generator;
  bool backtick = false;
  switch (statement.kind()) {
    case Kind::DropTable: case Kind::AlterTable: case Kind::DropIndex: case Kind::AlterView:
    case Kind::AlterIndex: case Kind::CreateSchema: case Kind::DropSchema: case Kind::CreateDatabase:
    case Kind::DropDatabase: case Kind::DropFunction: case Kind::DropProcedure: case Kind::DropSequence:
    case Kind::AlterSequence: case Kind::Describe: case Kind::Show:
      backtick = true;
      break;
    default:
      // CREATE TABLE takes the backtick when it is EXTERNAL or has no query; its record does
      // not carry either yet, so it keeps the double quote.
      break;
  }
  const char32_t quote = backtick ? U'`' : U'"';
  config.identifier_quote_start = quote;
  config.identifier_quote_end = quote;
  config.identifier_quote_char = quote;
  config.source_dialect.reset();
  config.pretty = false;
  return config;
}

GeneratorConfig athena_generator_config_hook(const Expression& statement) {
  return athena_generator_config(statement);
}

Result<std::vector<Expression>> parse(const EngineDialect& dialect, std::string_view sql) {
  auto tokens = Tokenizer::tokenize(*dialect.tokenizer_config, sql);
  if (!tokens) return unexpected(std::move(tokens).error());
  return pipeline::parse_token_list(std::move(*tokens), sql, dialect.type());
}

Result<Expression> transform(const EngineDialect& dialect, Expression statement) {
  if (dialect.preprocess_hook) {
    auto pre = dialect.preprocess_hook(std::move(statement));
    if (!pre) return pre;
    statement = std::move(*pre);
  } else {
    for (Pass pass : pass_list(dialect.type())) {
      auto next = pass(std::move(statement));
      if (!next) return next;
      statement = std::move(*next);
    }
  }
  return maybe_grow([&] { return walk_transform_nodes(std::move(statement), dialect.node_transform); });
}

Result<std::string> generate(const EngineDialect& dialect, const Expression& statement) {
  if (dialect.generator_config_hook)
    return pipeline::generate_with_config(
        std::make_shared<const GeneratorConfig>(dialect.generator_config_hook(statement)), statement);
  return pipeline::generate_with_config(dialect.generator_config, statement);
}

}  // namespace vernatic
