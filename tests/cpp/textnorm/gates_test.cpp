// The trigger gates of the pass table: the driver skips a pass whose trigger words and
// characters a text lacks, so a gate must never hide a change. Every gated pass, run
// without its gate over every text the tests know (case inputs, dialect corpora, engine
// queries, the TPC-H queries as written for each dialect), leaves each text that lacks its
// triggers unchanged, and every sequence gives the same text gated and ungated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "case_file.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/text/source.hpp"
#include "engine/textnorm/driver.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

namespace tn = quorlane::textnorm;
namespace fs = std::filesystem;
using quorlane::SqlDialect;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Text {
  std::string name;
  std::string sql;
};

std::vector<Text> known_texts() {
  std::vector<Text> out;
  const fs::path dir(QL_TEST_DATA_DIR);
  std::string error;
  for (const auto& c : textnorm_cases::load_cases(dir.string(), error)) out.push_back({c.file + ":" + c.id, c.input});
  EXPECT_EQ(error, "");
  for (const auto& entry : fs::directory_iterator(dir / "corpus")) {
    if (entry.path().extension() != ".sql") continue;
    const std::string all = read_file(entry.path());
    out.push_back({entry.path().filename().string(), all});
    // Each query alone too: a pass that reads the start of its text sees each one first.
    std::size_t n = 0;
    for (std::size_t at = all.find("-- query"); at != std::string::npos; ++n) {
      const std::size_t next = all.find("-- query", at + 1);
      out.push_back({entry.path().filename().string() + "#" + std::to_string(n), all.substr(at, next - at)});
      at = next;
    }
  }
  std::ifstream in(dir / "engine-corpus.json");
  // Held by name: a range over a member of the parsed temporary would outlive it.
  const nlohmann::json corpus = nlohmann::json::parse(in);
  for (const auto& query : corpus.at("queries")) {
    out.push_back({query.at("id").get<std::string>(), query.at("sql").get<std::string>()});
    for (const auto& [fault, sql] : query.at("faults").items()) out.push_back({fault, sql.get<std::string>()});
  }
  const fs::path tpch = dir / ".." / ".." / ".." / "bench" / "corpus" / "tpch";
  for (int i = 1; i <= 22; ++i) {
    const std::string q = read_file(tpch / ((i < 10 ? "q0" : "q") + std::to_string(i) + ".sql"));
    out.push_back({"tpch q" + std::to_string(i), q});
    for (std::size_t d = 0; d < std::size(quorlane::kSqlDialectNames); ++d) {
      const auto dialect = static_cast<SqlDialect>(d);
      if (tn::sequence_for(dialect) == tn::SequenceId::None) continue;
      auto written = vernatic::lib::transpile(q, vernatic::DialectType::Generic, quorlane::to_dialect_type(dialect));
      if (!written) continue;
      std::string text;
      for (const std::string& s : *written) text += s + ";\n";
      out.push_back({"tpch q" + std::to_string(i) + " " + std::string(quorlane::kSqlDialectNames[d]), text});
    }
  }
  return out;
}

const std::vector<Text>& texts() {
  static const std::vector<Text> t = known_texts();
  return t;
}

TEST(PassGates, GatedPassesChangeNoTextWithoutTheirTriggers) {
  std::size_t gated = 0, skipped = 0;
  for (const tn::PassInfo& p : tn::pass_registry()) {
    if (p.pending() || !tn::pass_has_triggers(p.id)) continue;
    ++gated;
    for (const Text& t : texts()) {
      if (tn::pass_may_fire(p.id, t.sql)) continue;
      ++skipped;
      EXPECT_EQ(tn::run_pass(p.id, t.sql, tn::Gating::Off), t.sql) << p.name << " fired on " << t.name;
    }
  }
  EXPECT_GT(gated, 60u);
  EXPECT_GT(skipped, gated * texts().size() / 2);
}

TEST(PassGates, SequencesGiveTheSameTextGatedAndUngated) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(tn::SequenceId::None); ++k) {
    const auto seq = static_cast<tn::SequenceId>(k);
    for (const Text& t : texts())
      EXPECT_EQ(tn::run_sequence(t.sql, seq, tn::Gating::On), tn::run_sequence(t.sql, seq, tn::Gating::Off))
          << tn::sequence_name(seq) << " on " << t.name;
  }
}

// A pass that leaves a text as it was returns nothing, so that it copies nothing; the
// passes of the sequence whose strings take backslash escapes also read them so.
TEST(PassResults, UnchangedTextIsNoText) {
  const auto escaping = tn::sequence_passes(tn::SequenceId::MySql);
  for (const tn::PassInfo& p : tn::pass_registry()) {
    if (p.pending()) continue;
    const bool escapes = std::find(escaping.begin(), escaping.end(), p.id) != escaping.end();
    for (const Text& t : texts()) {
      for (const bool backslash : {false, true}) {
        if (backslash && !escapes) continue;
        const quorlane::text::Source src(t.sql, {backslash});
        const tn::PassResult r = p.fn(src);
        EXPECT_FALSE(r && *r == t.sql) << p.name << " copied " << t.name << (backslash ? " (backslash escapes)" : "");
      }
    }
  }
}

// What counts as a trigger: a word outside strings, quoted names and comments, in any
// case; a character anywhere.
TEST(PassGates, WhatATextHolds) {
  struct Row {
    tn::PassId id;
    std::string_view text;
    bool fires;
  };
  using P = tn::PassId;
  const Row rows[] = {
      {P::RewriteGenericSortByClauses, "SELECT a FROM t SORT BY a", true},
      {P::RewriteGenericSortByClauses, "select a from t sort by a", true},
      {P::RewriteGenericSortByClauses, "SELECT 'sort' FROM t", false},
      {P::RewriteGenericSortByClauses, "SELECT \"sort\" FROM t", false},
      {P::RewriteGenericSortByClauses, "SELECT a FROM t -- sort by a", false},
      {P::RewriteGenericSortByClauses, "SELECT a /* sort by */ FROM t", false},
      {P::RewriteGenericSortByClauses, "SELECT $$sort by$$ FROM t", false},
      {P::RewriteGenericSortByClauses, "SELECT sorted FROM t", false},
      {P::RewriteGenericTrimFromCalls, "SELECT TRIM(BOTH FROM a), x FROM t", true},
      {P::RewriteGenericVariantPathAccess, "SELECT v:a FROM t", true},
      {P::RewriteGenericVariantPathAccess, "SELECT v FROM t", false},
      {P::RewriteGenericVariantPathAccess, "SELECT 'a:b' FROM t", true},
      // A pass without triggers runs on every text.
      {P::RewriteGenericParenthesizedRelationAliases, "SELECT 1", true},
  };
  for (const Row& r : rows) EXPECT_EQ(tn::pass_may_fire(r.id, r.text), r.fires) << tn::pass_info(r.id).name << ": " << r.text;
  EXPECT_FALSE(tn::pass_has_triggers(P::RewriteGenericParenthesizedRelationAliases));
}

}  // namespace
