// The pieces a long script is run in: every pass the table does not mark as reading across
// statements gives each statement alone the text it gives it inside a script, and every
// sequence gives a script the same text run statement by statement as run whole. The
// scripts are the texts the tests know, each as it stands (the corpora and the written
// TPC-H queries hold several statements) and joined a few at a time with ";\n", so that a
// pass that reads on past a statement's end meets the next one.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>

#include "case_file.hpp"
#include "engine/text/source.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/interval.hpp"
#include "known_texts.hpp"

namespace {

namespace tn = quorlane::textnorm;
using textnorm_cases::Text;
constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

const std::vector<Text>& scripts() {
  static const std::vector<Text> out = [] {
    constexpr std::size_t kJoined = 6;
    std::vector<Text> s;
    const auto& all = textnorm_cases::texts();
    for (std::size_t i = 0; i < all.size(); i += kJoined) {
      Text joined{all[i].name + " and the next ones", ""};
      for (std::size_t k = i; k < std::min(all.size(), i + kJoined); ++k) joined.sql += all[k].sql + ";\n";
      s.push_back(std::move(joined));
    }
    for (const Text& t : all)
      if (tn::statement_pieces(t.sql, {}, 1).size() > 1) s.push_back(t);
    return s;
  }();
  return out;
}

// The statements of `sql` one by one through the pass, joined.
std::string statement_by_statement(tn::PassId id, std::string_view sql) {
  std::string out;
  for (const std::string_view s : tn::statement_pieces(sql, {}, 1)) out += tn::run_pass(id, s, tn::Gating::Off);
  return out;
}

// On the texts as written, and on the text each step of a sequence is given: a pass may read
// across statements only in what an earlier pass wrote (a generated name, say).
TEST(PassLocality, LocalPassesGiveAStatementAloneItsTextInTheScript) {
  std::size_t local = 0;
  for (const tn::PassInfo& p : tn::pass_registry()) {
    if (p.pending() || !tn::pass_is_local(p.id)) continue;
    ++local;
    for (const Text& t : scripts())
      EXPECT_EQ(statement_by_statement(p.id, t.sql), tn::run_pass(p.id, t.sql, tn::Gating::Off)) << p.name << " on " << t.name;
  }
  EXPECT_GT(local, 250u);
  for (std::size_t k = 0; k < static_cast<std::size_t>(tn::SequenceId::None); ++k) {
    const auto seq = static_cast<tn::SequenceId>(k);
    for (const Text& t : scripts()) {
      std::string current = t.sql;
      for (const tn::PassId id : tn::sequence_passes(seq)) {
        if (tn::pass_info(id).pending()) continue;
        std::string next = tn::run_pass(id, current, tn::Gating::Off);
        if (tn::pass_is_local(id)) {
          EXPECT_EQ(statement_by_statement(id, current), next)
              << tn::pass_info(id).name << " in " << tn::sequence_name(seq) << " on " << t.name;
        }
        current = std::move(next);
      }
    }
  }
}

// A statement cut short beside a whole one: the pass a case is written for finds what it
// looks for in the whole statement, and in the cut one finds its start without its end, the
// shape of every pass found reading on past a ';' (an INTERVAL with its unit in the next
// statement, a TRANSFORM ... USING cut to a later FROM, an unclosed ${ closed by a later }).
// The cut one stands before the whole one and, cut from the other side, after it, and the
// statement is also cut in two by a ';'; each cut falls between two tokens.
struct CutScript {
  tn::PassId pass;
  std::string name;
  std::string sql;
};

const std::vector<CutScript>& cut_scripts() {
  static const std::vector<CutScript> out = [] {
    std::string error;
    const auto cases = textnorm_cases::load_cases(QL_TEST_DATA_DIR, error);
    EXPECT_EQ(error, "");
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); };
    std::vector<CutScript> s;
    for (const textnorm_cases::Case& c : cases) {
      if (c.op != "pass" || c.args.empty()) continue;
      const auto id = tn::pass_from_name(c.args[0]);
      if (!id || tn::pass_info(*id).pending()) continue;
      const std::string& t = c.input;
      for (std::size_t cut = 1; cut < t.size(); ++cut) {
        if (word(t[cut - 1]) && word(t[cut])) continue;
        const std::string name = c.file + ":" + c.id + " cut at " + std::to_string(cut);
        s.push_back({*id, name + " before it", t.substr(0, cut) + ";\n" + t});
        s.push_back({*id, name + " after it", t + ";\n" + t.substr(cut)});
        s.push_back({*id, name + " in two", t.substr(0, cut) + ";" + t.substr(cut)});
      }
    }
    return s;
  }();
  return out;
}

TEST(PassLocality, AStatementCutShortReadsNothingOfItsNeighbour) {
  for (const CutScript& s : cut_scripts()) {
    if (!tn::pass_is_local(s.pass)) continue;
    EXPECT_EQ(statement_by_statement(s.pass, s.sql), tn::run_pass(s.pass, s.sql, tn::Gating::Off))
        << tn::pass_info(s.pass).name << " on " << s.name << ":\n" << s.sql;
  }
  EXPECT_GT(cut_scripts().size(), 10000u);
}

// The same scripts through every sequence that runs the case's pass: the passes before it
// and after it meet the cut statement too, and a pass given each statement alone must
// still keep the ';' that ends it.
TEST(PassLocality, SequencesGiveACutScriptTheSameTextStatementByStatement) {
  std::vector<std::vector<tn::SequenceId>> running(tn::pass_registry().size());
  for (std::size_t k = 0; k < static_cast<std::size_t>(tn::SequenceId::None); ++k)
    for (const tn::PassId p : tn::sequence_passes(static_cast<tn::SequenceId>(k))) {
      auto& seqs = running[static_cast<std::size_t>(p)];
      if (seqs.empty() || seqs.back() != static_cast<tn::SequenceId>(k)) seqs.push_back(static_cast<tn::SequenceId>(k));
    }
  for (const CutScript& s : cut_scripts())
    for (const tn::SequenceId seq : running[static_cast<std::size_t>(s.pass)])
      EXPECT_EQ(tn::run_sequence(s.sql, seq, tn::Gating::On, 1), tn::run_sequence(s.sql, seq, tn::Gating::On, kWhole))
          << tn::sequence_name(seq) << " on " << s.name << ":\n" << s.sql;
}

TEST(PassLocality, SequencesGiveTheSameTextStatementByStatement) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(tn::SequenceId::None); ++k) {
    const auto seq = static_cast<tn::SequenceId>(k);
    for (const Text& t : scripts())
      EXPECT_EQ(tn::run_sequence(t.sql, seq, tn::Gating::On, 1), tn::run_sequence(t.sql, seq, tn::Gating::On, kWhole))
          << tn::sequence_name(seq) << " on " << t.name;
  }
}

// A line comment put where a case's text has white space stays a comment, whole: the first
// rewrite of raw text makes it a block comment, which no pass can extend by putting text after
// a piece it took from the text (an INTERVAL amount took its ')' into the line comment after
// it, a list item its ','). A pass may drop the comment with what it strips, or keep it.
TEST(PassComments, NoPassWritesIntoALineComment) {
  std::string error;
  const auto cases = textnorm_cases::load_cases(QL_TEST_DATA_DIR, error);
  EXPECT_EQ(error, "");
  constexpr std::string_view kMark = "qlmark", kComment = "/* qlmark */";
  std::size_t runs = 0;
  for (const textnorm_cases::Case& c : cases) {
    std::optional<tn::PassId> id;
    if (c.op == "pass" && !c.args.empty()) id = tn::pass_from_name(c.args[0]);
    if (c.op != "interval" && (!id || tn::pass_info(*id).pending())) continue;
    const quorlane::text::Source src(c.input);
    for (std::size_t at = 0; at < c.input.size(); ++at) {
      if (c.input[at] != ' ' && c.input[at] != '\n') continue;
      // Not inside a comment, nor at the end of a line comment's line, which would hold the mark.
      if (src.is_opaque(at) || (at > 0 && src.is_opaque(at - 1))) continue;
      std::string sql = c.input.substr(0, at) + " -- " + std::string(kMark) + "\n" + c.input.substr(at);
      if (auto first = tn::normalize_interval_text(sql)) sql = std::move(*first);
      const std::string out = id ? tn::run_pass(*id, sql, tn::Gating::Off) : sql;
      ++runs;
      for (std::size_t m = out.find(kMark); m != std::string::npos; m = out.find(kMark, m + 1))
        EXPECT_TRUE(m >= 3 && out.compare(m - 3, kComment.size(), kComment) == 0)
            << c.file << ":" << c.id << " at " << at << ":\n" << out;
    }
  }
  EXPECT_GT(runs, 8000u);
}

// Where a script is cut: after a ';' at depth 0 outside strings, quoted names, comments and
// dollar-quoted bodies, with at least the asked length in each piece but the last.
TEST(PassLocality, PiecesEndAtStatementEnds) {
  struct Row {
    std::string_view text;
    std::size_t piece_bytes;
    std::vector<std::string_view> pieces;
    bool backslash = false;
  };
  const Row rows[] = {
      {"SELECT 1; SELECT 2;", 1, {"SELECT 1;", " SELECT 2;"}},
      {"SELECT 1; SELECT 2", 1, {"SELECT 1;", " SELECT 2"}},
      {"SELECT 1;", 1, {"SELECT 1;"}},
      {"", 1, {""}},
      {"SELECT f(1; 2); SELECT 3", 1, {"SELECT f(1; 2);", " SELECT 3"}},
      {"SELECT ';'; SELECT \";\"; SELECT `;`", 1, {"SELECT ';';", " SELECT \";\";", " SELECT `;`"}},
      {"SELECT 1 -- ;\n; /* ; */ SELECT 2", 1, {"SELECT 1 -- ;\n;", " /* ; */ SELECT 2"}},
      {"SELECT $x$ ; $x$; SELECT $1; SELECT 2", 1, {"SELECT $x$ ; $x$;", " SELECT $1;", " SELECT 2"}},
      // Nor inside a bracketed name, which the bracketed-name pass reads whole.
      {"SELECT [a;b] FROM t; SELECT 2", 1, {"SELECT [a;b] FROM t;", " SELECT 2"}},
      {"SELECT [a; SELECT 2", 1, {"SELECT [a;", " SELECT 2"}},
      // A quote inside a bracketed name: the bracket scan's strings hide its ';' too.
      {"SELECT [x\"y] FROM t; SELECT \"a;b\"", 1, {"SELECT [x\"y] FROM t; SELECT \"a;b\""}},
      // Nor inside a template comment, which ends at the first #}.
      {"SELECT 1 {# a; b #}; SELECT 2", 1, {"SELECT 1 {# a; b #};", " SELECT 2"}},
      {"SELECT 1 {# a; SELECT 2", 1, {"SELECT 1 {# a;", " SELECT 2"}},
      {"SELECT '{# a'; SELECT '#}'", 1, {"SELECT '{# a';", " SELECT '#}'"}},
      // A ')' with nothing open does not hide the next ';'.
      {"SELECT 1); SELECT 2", 1, {"SELECT 1);", " SELECT 2"}},
      // A quote that never closes runs to the end.
      {"SELECT 'a; SELECT 2", 1, {"SELECT 'a; SELECT 2"}},
      {"SELECT 'a\\'; b'; SELECT 2", 1, {"SELECT 'a\\';", " b'; SELECT 2"}},
      {"SELECT 'a\\'; b'; SELECT 2", 1, {"SELECT 'a\\'; b';", " SELECT 2"}, true},
      {"SELECT 1; SELECT 2; SELECT 3", 10, {"SELECT 1; SELECT 2;", " SELECT 3"}},
      {"SELECT 1; SELECT 2; SELECT 3", 100, {"SELECT 1; SELECT 2; SELECT 3"}},
  };
  for (const Row& r : rows) {
    const auto got = tn::statement_pieces(r.text, {r.backslash}, r.piece_bytes);
    EXPECT_EQ(std::vector<std::string_view>(got.begin(), got.end()), r.pieces) << r.text;
  }
}

}  // namespace
