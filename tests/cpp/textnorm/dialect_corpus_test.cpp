// Queries written in Snowflake, BigQuery, Databricks, Spark, Hive, Teradata and Materialize,
// through the validator's text preparation: each normalises into text the general parser
// reads with the dialect object the validator uses, and the tree rewrites then run on it.
// The corpus is the TPC-H queries as the transpiler writes them for the dialect, and the
// dialect's own constructs in corpus/<dialect>.sql (see corpus/README.md). A column spelt
// wrong in a query must still be there after the rewrites, for validation to report it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/schema/model.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/textnorm/tree.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

namespace g = quorlane::gsp;
namespace tn = quorlane::textnorm;
using quorlane::SqlDialect;

std::filesystem::path data_dir() { return std::filesystem::path(QL_TEST_DATA_DIR); }

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Query {
  std::string name;
  std::string sql;
  std::string misspell;  // a column of the query, or empty
};

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The position of `word` as a whole word in `text`, or npos.
std::size_t find_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool left = at == 0 || !is_word_char(text[at - 1]);
    const bool right = at + word.size() >= text.size() || !is_word_char(text[at + word.size()]);
    if (left && right) return at;
  }
  return std::string_view::npos;
}

// The corpus of one dialect: the TPC-H queries the transpiler writes for it, then the
// queries of its corpus file, each from its "-- query" line to the next.
std::vector<Query> corpus(SqlDialect d) {
  std::vector<Query> out;
  const auto tpch = data_dir() / ".." / ".." / ".." / "bench" / "corpus" / "tpch";
  for (int i = 1; i <= 22; ++i) {
    const std::string name = (i < 10 ? "q0" : "q") + std::to_string(i);
    auto written = vernatic::lib::transpile(read_file(tpch / (name + ".sql")), vernatic::DialectType::Generic,
                                            quorlane::to_dialect_type(d));
    if (!written) {
      ADD_FAILURE() << quorlane::sql_dialect_name(d) << " " << name << ": the transpiler cannot write it";
      continue;
    }
    std::string text;
    for (const std::string& s : *written) text += s + ";\n";
    out.push_back({"tpch-" + name, text, ""});
  }
  std::istringstream in(read_file(data_dir() / "corpus" / (std::string(quorlane::sql_dialect_name(d)) + ".sql")));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("-- query ", 0) == 0) {
      std::istringstream head(line.substr(9));
      std::string name, word, misspell;
      head >> name;
      while (head >> word)
        if (word == "misspell") head >> misspell;
      out.push_back({name, "", misspell});
    } else if (!out.empty()) {
      out.back().sql += line + "\n";
    }
  }
  return out;
}

const quorlane::schema::TableMap& tpch_tables() {
  static const auto tables = [] {
    auto s = quorlane::schema::from_yaml_str(read_file(data_dir() / "corpus" / "tpch.yaml"));
    return s ? s->tables : quorlane::schema::TableMap{};
  }();
  return tables;
}

// For a TPC-H query: the schema column that it names first.
std::string first_column(std::string_view sql) {
  std::size_t best = std::string_view::npos;
  std::string out;
  for (const auto& [table, def] : tpch_tables())
    for (const auto& c : def.columns)
      if (const std::size_t at = find_word(sql, c.name); at < best) {
        best = at;
        out = c.name;
      }
  return out;
}

// What the validator does to a text before its parser reads it.
std::string prepare(std::string_view sql, SqlDialect d) {
  const auto interval = tn::normalize_interval_text(sql);
  std::string_view text = interval ? std::string_view(*interval) : sql;
  const auto reparsed = tn::reparse_and_print(text);
  if (reparsed) text = *reparsed;
  return tn::normalize_for_validation(text, d, tpch_tables());
}

class DialectCorpus : public testing::TestWithParam<SqlDialect> {};

// The statements the validator's parser reads of the prepared text, rewritten for planning
// and printed; nothing when they do not parse.
std::optional<std::string> planned_text(const Query& q, std::string_view sql, SqlDialect d) {
  const std::string prepared = prepare(sql, d);
  auto statements = g::parse_statements(prepared, g::dialect_for_queries(d));
  if (!statements) {
    ADD_FAILURE() << q.name << ": " << statements.error().message << "\n" << sql << "->\n" << prepared;
    return std::nullopt;
  }
  EXPECT_FALSE(statements->empty()) << q.name;
  for (auto& s : *statements) tn::prepare_parsed_statement(s, d);
  return g::to_sql(*statements);
}

TEST_P(DialectCorpus, NormalisesIntoTextTheParserReads) {
  const SqlDialect d = GetParam();
  ASSERT_FALSE(tpch_tables().empty());
  const auto queries = corpus(d);
  ASSERT_GT(queries.size(), 22u);
  for (const Query& q : queries) {
    if (!planned_text(q, q.sql, d)) continue;
    const std::string column = q.misspell.empty() && q.name.rfind("tpch-", 0) == 0 ? first_column(q.sql) : q.misspell;
    if (column.empty()) continue;
    const std::size_t at = find_word(q.sql, column);
    ASSERT_NE(at, std::string::npos) << q.name << " has no column " << column;
    std::string wrong = q.sql;
    wrong.insert(at + column.size(), "x");
    const auto text = planned_text(q, wrong, d);
    if (text) {
      EXPECT_NE(find_word(*text, column + "x"), std::string::npos) << q.name << ": " << column << "x is gone\n" << *text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, DialectCorpus,
                         testing::Values(SqlDialect::Snowflake, SqlDialect::BigQuery, SqlDialect::Databricks,
                                         SqlDialect::Spark, SqlDialect::Hive, SqlDialect::Teradata,
                                         SqlDialect::Materialize),
                         [](const testing::TestParamInfo<SqlDialect>& p) {
                           return std::string(quorlane::sql_dialect_name(p.param));
                         });

}  // namespace
