// What every sequence gives every text the tests know, as one hash a line, for comparing
// the normaliser's output before and after a change that must not move it. Off unless
// QL_TEXTNORM_DIGEST names the file to write; QL_TEXTNORM_SHOW="Seq|name" prints that
// one output instead. The texts: each known text, those texts joined six at a time, all of
// them joined, and the TPC-H queries of each dialect repeated to past 1 MB (the long ones
// are run in pieces).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/interval.hpp"
#include "engine/textnorm/normalize.hpp"
#include "known_texts.hpp"

namespace {

namespace tn = quorlane::textnorm;
using textnorm_cases::Text;

std::vector<Text> digest_texts() {
  std::vector<Text> out = textnorm_cases::texts();
  const auto& all = textnorm_cases::texts();
  Text everything{"all joined", ""};
  for (std::size_t i = 0; i < all.size(); i += 6) {
    Text joined{all[i].name + " and the next ones", ""};
    for (std::size_t k = i; k < std::min(all.size(), i + 6); ++k) joined.sql += all[k].sql + ";\n";
    everything.sql += joined.sql;
    out.push_back(std::move(joined));
  }
  out.push_back(std::move(everything));
  std::map<std::string, std::string> tpch;  // dialect -> its queries
  for (const Text& t : all)
    if (t.name.rfind("tpch q", 0) == 0)
      if (const auto sp = t.name.find(' ', 6); sp != std::string::npos) tpch[t.name.substr(sp + 1)] += t.sql;
  for (auto& [d, q] : tpch) {
    std::string s;
    while (s.size() < (std::size_t{1} << 20) + 1000) s += q;
    out.push_back({"tpch script " + d, std::move(s)});
  }
  return out;
}

TEST(TextDigest, Write) {
  const char* path = std::getenv("QL_TEXTNORM_DIGEST");
  const char* show = std::getenv("QL_TEXTNORM_SHOW");
  if (!path && !show) GTEST_SKIP() << "QL_TEXTNORM_DIGEST unset";
  std::ofstream out;
  if (path) out.open(path);
  for (const Text& t : digest_texts())
    for (std::size_t k = 0; k < static_cast<std::size_t>(tn::SequenceId::None); ++k) {
      const auto seq = static_cast<tn::SequenceId>(k);
      const std::string key = std::string(tn::sequence_name(seq)) + "|" + t.name;
      if (show && key != show) continue;
      const std::string got = tn::run_sequence(t.sql, seq);
      if (show)
        std::cout << got;
      else
        out << key << "\t" << std::hash<std::string>{}(got) << "\n";
    }
}

}  // namespace

namespace {

// QL_TEXTNORM_CROSS=1: for each pass that reads across statements, the scripts (as written
// and as each step of a sequence receives them) on which it gives other text statement by
// statement than whole, with the first place they differ.
TEST(TextDigest, Cross) {
  if (!std::getenv("QL_TEXTNORM_CROSS")) GTEST_SKIP() << "QL_TEXTNORM_CROSS unset";
  std::vector<Text> scripts;
  const auto& all = textnorm_cases::texts();
  for (std::size_t i = 0; i < all.size(); i += 6) {
    Text joined{all[i].name + " and the next ones", ""};
    for (std::size_t k = i; k < std::min(all.size(), i + 6); ++k) joined.sql += all[k].sql + ";\n";
    scripts.push_back(std::move(joined));
  }
  for (const Text& t : all)
    if (tn::statement_pieces(t.sql, {}, 1).size() > 1) scripts.push_back(t);
  auto by_statement = [](tn::PassId id, std::string_view sql) {
    std::string out;
    for (const std::string_view s : tn::statement_pieces(sql, {}, 1)) out += tn::run_pass(id, s, tn::Gating::Off);
    return out;
  };
  std::map<std::string, std::size_t> counts;
  auto report = [&](tn::PassId id, const std::string& where, const std::string& a, const std::string& b) {
    const std::string name(tn::pass_info(id).name);
    if (counts[name]++ >= 3) return;
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    const std::size_t from = k > 80 ? k - 80 : 0;
    std::cout << "== " << name << " on " << where << "\n-- whole: " << a.substr(from, 200) << "\n-- each:  "
              << b.substr(from, 200) << "\n";
  };
  for (const Text& t : scripts) {
    for (const tn::PassInfo& p : tn::pass_registry()) {
      if (p.pending() || tn::pass_is_local(p.id)) continue;
      const std::string whole = tn::run_pass(p.id, t.sql, tn::Gating::Off);
      const std::string each = by_statement(p.id, t.sql);
      if (whole != each) report(p.id, t.name, whole, each);
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(tn::SequenceId::None); ++k) {
      const auto seq = static_cast<tn::SequenceId>(k);
      std::string current = t.sql;
      for (const tn::PassId id : tn::sequence_passes(seq)) {
        if (tn::pass_info(id).pending()) continue;
        std::string next = tn::run_pass(id, current, tn::Gating::Off);
        if (!tn::pass_is_local(id)) {
          const std::string each = by_statement(id, current);
          if (each != next) report(id, std::string(tn::sequence_name(seq)) + " step on " + t.name, next, each);
        }
        current = std::move(next);
      }
    }
  }
  for (const auto& [name, n] : counts) std::cout << "COUNT " << name << " " << n << "\n";
}

}  // namespace

namespace {

// QL_TEXTNORM_SPLIT=FILE QL_TEXTNORM_SEQ=n: the first pass after which the statements of the
// file, each run alone through the sequence, stop giving the text the whole file gives.
TEST(TextDigest, Split) {
  const char* path = std::getenv("QL_TEXTNORM_SPLIT");
  if (!path) GTEST_SKIP() << "QL_TEXTNORM_SPLIT unset";
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (const auto i = tn::normalize_interval_text(text)) text = *i;
  if (const auto r = tn::reparse_and_print(text)) text = *r;
  const auto seq = static_cast<tn::SequenceId>(std::atoi(std::getenv("QL_TEXTNORM_SEQ")));
  std::string whole = text;
  std::vector<std::string> pieces;
  for (const std::string_view p : tn::statement_pieces(text, {}, 1)) pieces.emplace_back(p);
  for (const tn::PassId id : tn::sequence_passes(seq)) {
    whole = tn::run_pass(id, whole);
    std::string joined;
    for (std::string& p : pieces) joined += (p = tn::run_pass(id, p));
    if (joined != whole) {
      std::cout << "first apart after " << tn::pass_info(id).name << "\n";
      std::size_t k = 0;
      while (k < whole.size() && k < joined.size() && whole[k] == joined[k]) ++k;
      std::cout << "whole: " << whole.substr(k > 100 ? k - 100 : 0, 300) << "\npieces: " << joined.substr(k > 100 ? k - 100 : 0, 300) << "\n";
      return;
    }
  }
  std::cout << "no difference\n";
}

}  // namespace
