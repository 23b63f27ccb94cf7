// The trigger gates of the pass table: the driver skips a pass whose trigger words and
// characters a text lacks, so a gate must never hide a change. Every gated pass, run
// without its gate over every text the tests know (case inputs, dialect corpora, engine
// queries, the TPC-H queries as written for each dialect), leaves each text that lacks its
// triggers unchanged, and every sequence gives the same text gated and ungated.
#include <gtest/gtest.h>

#include <algorithm>

#include "known_texts.hpp"
#include "engine/text/source.hpp"
#include "engine/textnorm/driver.hpp"

namespace {

namespace tn = quorlane::textnorm;

using textnorm_cases::Text;
using textnorm_cases::texts;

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

// The same where strings take backslash escapes: the words a text holds are then those of
// both readings, since a pass may read part of its text again by the default rules.
TEST(PassGates, GatedPassesChangeNoTextWithoutTheirTriggersWithBackslashEscapes) {
  const quorlane::text::Lexicon backslash{true};
  std::size_t skipped = 0;
  for (const tn::PassId id : tn::sequence_passes(tn::SequenceId::MySql)) {
    const tn::PassInfo& p = tn::pass_info(id);
    if (p.pending() || !tn::pass_has_triggers(id)) continue;
    for (const Text& t : texts()) {
      if (tn::pass_may_fire(id, t.sql, backslash)) continue;
      ++skipped;
      const quorlane::text::Source src(t.sql, backslash);
      const tn::PassResult r = p.fn(src);
      EXPECT_FALSE(r && *r != t.sql) << p.name << " fired on " << t.name;
    }
  }
  EXPECT_GT(skipped, texts().size());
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
    bool backslash = false;  // strings take backslash escapes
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
      // Where a backslash escapes a quote, a word after it may be read either way.
      {P::StripIntegerAfterSigned, "SELECT 'a\\', signed integer FROM t", true, true},
      {P::StripIntegerAfterSigned, "SELECT 'a\\', sign FROM t", false, true},
      // A pass without triggers runs on every text.
      {P::RewriteGenericParenthesizedRelationAliases, "SELECT 1", true},
  };
  for (const Row& r : rows) EXPECT_EQ(tn::pass_may_fire(r.id, r.text, {r.backslash}), r.fires) << tn::pass_info(r.id).name << ": " << r.text;
  EXPECT_FALSE(tn::pass_has_triggers(P::RewriteGenericParenthesizedRelationAliases));
}

}  // namespace
