// The text toolkit: splicing, scanning, words, vocabulary, operands and generated names,
// each table from the cases their callers rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/chars.hpp"
#include "engine/text/edit.hpp"
#include "engine/text/items.hpp"
#include "engine/text/operands.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/source.hpp"
#include "engine/text/vocabulary.hpp"

namespace {

using namespace quorlane::text;
using Pos = std::optional<std::size_t>;
// The expected answer of a search that finds nothing, typed as Pos so that it compares directly
// with the optional offsets these functions return.
constexpr Pos none = std::nullopt;

// Offsets are half-open and refer to the original text, so the order of the list does not matter:
// {7, 9, "Y"} before {0, 3, "X"} still gives "X" + "3456" + "Y" + "9". Inserts at one offset keep
// their list order. Of two overlapping edits the one that starts first wins and the other is
// dropped whole: after {2, 6} the characters 6 and 7 stay, although {4, 8} covered them. Edits
// that merely touch both apply.
TEST(Splice, Replacements) {
  struct Row {
    std::vector<Replacement> edits;
    std::string want;
  };
  // Each digit is its own offset, so an expected string shows directly which positions survived.
  const std::string ten = "0123456789";
  const Row rows[] = {
      {{}, ten},
      {{{7, 9, "Y"}, {0, 3, "X"}}, "X3456Y9"},
      {{{4, 4, "a"}, {4, 4, "b"}}, "0123ab456789"},
      {{{2, 6, "X"}, {4, 8, "Y"}}, "01X6789"},
      {{{0, 3, "X"}, {3, 5, "Y"}}, "XY56789"},
      {{{10, 10, "!"}}, "0123456789!"},
      {{{2, 4, ""}}, "01456789"},
  };
  for (const Row& r : rows) EXPECT_EQ(apply_replacements(ten, r.edits), r.want);
}

// Overlapping spans are not merged. {2, 5} and {2, 8} remove just 2 to 4, because the first one
// taken shuts out the second, and the result is "01" + "56789". An empty span removes nothing and
// does not block a span at the same start: {3, 3} followed by {3, 4} still removes the 3.
TEST(Splice, RemovedSpans) {
  const std::string ten = "0123456789";
  EXPECT_EQ(remove_spans(ten, std::vector<Span>{}), ten);
  EXPECT_EQ(remove_spans(ten, std::vector<Span>{{2, 5}, {2, 8}}), "0156789");
  EXPECT_EQ(remove_spans(ten, std::vector<Span>{{2, 8}, {4, 6}}), "0189");
  EXPECT_EQ(remove_spans(ten, std::vector<Span>{{3, 3}, {3, 4}}), "012456789");
}

// Edits whose text holds stretches of the original, with the edits inside them applied:
// a << b << c and f(g(x).a).b nest in one splice.
TEST(Splice, NestedEdits) {
  const std::string t = "a+b+c";
  // Puts parentheses round a span. Piece::from(s) names original offsets rather than copied text,
  // which is what lets other edits that lie inside s be applied within the copy.
  auto wrap = [](Span s) {
    return NestedEdit{s, {Piece::fixed("("), Piece::from(s), Piece::fixed(")")}};
  };
  struct Row {
    std::vector<NestedEdit> edits;
    std::string want;
  };
  // An edit inside another one shows up only where a piece of the outer edit copies its place. In
  // the "f((c))" row the outer edit replaces all five characters but copies only 4 to 5, so
  // wrap({4, 5}) is applied inside it, while wrap({0, 1}) falls on text that is not copied and
  // disappears.
  const Row rows[] = {
      {{}, t},
      {{wrap({0, 3}), wrap({0, 5})}, "((a+b)+c)"},
      {{wrap({0, 5}), wrap({2, 3}), wrap({4, 5})}, "(a+(b)+(c))"},
      {{wrap({0, 3}), wrap({2, 5})}, "(a+b)+c"},  // overlapping: the first wins
      {{wrap({0, 5}), wrap({0, 5})}, "(a+b+c)"},  // the same span twice: once
      {{{{0, 5}, {Piece::fixed("f("), Piece::from({4, 5}), Piece::fixed(")")}}, wrap({0, 1}), wrap({4, 5})}, "f((c))"},
      {{{{0, 5}, {Piece::from({0, 3}), Piece::fixed("!")}}, wrap({2, 5})}, "a+b!"},  // straddles its piece: left out
  };
  for (const Row& r : rows) EXPECT_EQ(apply_nested_edits(t, r.edits), r.want);
  // Thousands deep costs no stack.
  const std::string deep(5000, 'x');
  std::vector<NestedEdit> chain;
  std::string want = "(x)";
  // All 5000 edits start at 0 and shrink by one character, from the whole text down to {0, 1}, so
  // each one sits directly inside the one before it.
  for (std::size_t i = 0; i < deep.size(); ++i) chain.push_back(wrap({0, deep.size() - i}));
  // Builds the expected text from the innermost pair outwards: "(x)", then "((x)x)", then
  // "(((x)x)x)". The start value is the first pair, so 4999 steps make 5000.
  for (std::size_t i = 1; i < deep.size(); ++i) want = "(" + want + "x)";
  // Compared through EXPECT_TRUE, a failure prints the expression and not two strings of 15000
  // characters.
  EXPECT_TRUE(apply_nested_edits(deep, chain) == want);
}

// What a Source treats as opaque: everything between the markers below is one region.
TEST(SourceRegions, OneRuleForEveryText) {
  struct Row {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> regions;
  };
  // Regions are half-open and include their markers. In a 'it''s' b the quote opens at 2, the
  // doubled quote at 5 and 6 stays inside, and the one at 8 closes, which gives {2, 9}. Doubled
  // double quotes do not join in this way: "x""y" is two regions. A line comment stops before its
  // newline, and an unclosed string or block comment runs to the end of the text.
  const Row rows[] = {
      {"a 'it''s' b", {{2, 9}}},
      {"'a\\'b'", {{0, 4}, {5, 6}}},  // a backslash escapes nothing
      {"\"x\"\"y\" `z`", {{0, 3}, {3, 6}, {7, 10}}},
      {"a -- c 'd\nb", {{2, 9}}},
      {"a /* x */ b /* y", {{2, 9}, {12, 16}}},
      {"$$a 'b$$ $t$ x $t$", {{0, 8}, {9, 18}}},
      {"$1, a$b$, $5 $x", {}},  // parameters, names and money signs are no quotes
      {"'unclosed", {{0, 9}}},
  };
  for (const Row& r : rows) {
    const Source src(r.text);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const Region& g : src.regions()) got.emplace_back(g.start, g.end);
    EXPECT_EQ(got, r.regions) << r.text;
  }
}

// With backslash escapes, a backslash keeps the next character inside '...' and "...", and
// a Source read again keeps its lexicon.
TEST(SourceRegions, BackslashEscapes) {
  struct Row {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> regions;
  };
  // Two backslashes are one escaped pair, so the quote after them closes the string at 5. In the
  // last row a backslash is the final character of an unclosed string: the region has to stop at
  // 10, the length of the text, and not step over a character that is not there.
  const Row rows[] = {
      {"'a\\'b' c", {{0, 6}}},
      {"\"a\\\"b\" `c\\`", {{0, 6}, {7, 11}}},  // backticks escape nothing
      {"'a\\\\' b", {{0, 5}}},
      {"'a''b' 'c\\", {{0, 6}, {7, 10}}},
  };
  for (const Row& r : rows) {
    Source src("", Lexicon{.backslash_escapes = true});
    // Only the text is handed over here, and the lexicon comes from the constructor call above. If
    // assign() fell back to the default rule, the first row would give {0, 4} and {5, 8} instead
    // of {0, 6}.
    src.assign(r.text);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const Region& g : src.regions()) got.emplace_back(g.start, g.end);
    EXPECT_EQ(got, r.regions) << r.text;
  }
}

// The lexical rules a dialect adds: # comments, nesting block comments, raw strings in which a
// backslash escapes nothing. Without the rule, each reads as the one rule for every dialect does.
TEST(SourceRegions, DialectRules) {
  struct Row {
    Lexicon lexicon;
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> regions;
  };
  const Lexicon hash{.hash_comments = true};
  const Lexicon nested{.nested_comments = true};
  // The raw prefix is paired with backslash escapes because it makes a difference only where a
  // backslash escapes in plain strings. The last row of the table leaves the prefix rule out, and
  // the same r'\' then runs on to the next quote.
  const Lexicon raw{.backslash_escapes = true, .raw_string_prefix = true};
  const Row rows[] = {
      {hash, "a # b 'c\nd", {{2, 8}}},
      {{}, "a # b 'c\nd", {{6, 10}}},
      {hash, "'#' # x", {{0, 3}, {4, 7}}},
      {hash, "a #x\r\nb", {{2, 4}}},
      {nested, "/* a /* b */ c */ d", {{0, 17}}},
      {{}, "/* a /* b */ c */ d", {{0, 12}}},
      {nested, "/* a /* b */ c", {{0, 14}}},  // still open at the end
      {raw, "r'\\' x", {{1, 4}}},
      {raw, "RB'\\' x", {{2, 5}}},
      {raw, "br'\\d' 'a\\'b'", {{2, 6}, {7, 13}}},
      {raw, "xr'\\' x'", {{2, 8}}},  // xr is no prefix: the backslash escapes
      {Lexicon{.backslash_escapes = true}, "r'\\' x'", {{1, 7}}},
  };
  for (const Row& r : rows) {
    const Source src(r.text, r.lexicon);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const Region& g : src.regions()) got.emplace_back(g.start, g.end);
    EXPECT_EQ(got, r.regions) << r.text;
  }
}

TEST(SourceWords, LowerCasedOutsideRegions) {
  struct Row {
    std::string text;
    std::string words;  // word:start-end, blank separated
  };
  // Offsets count bytes. A word may hold digits but does not start with one, so 1.5e3 yields only
  // e3. The two bytes of ï belong to no word and split naïve into na and ve. Square brackets are
  // not a region under this lexicon, so order is found between them.
  const Row rows[] = {
      {"SELECT a_1, B2 FROM t", "select:0-6 a_1:7-10 b2:12-14 from:15-19 t:20-21"},
      {"x 'it''s' y", "x:0-1 y:10-11"},
      {"a 'unclosed b c", "a:0-1"},
      {"-- note\n[order] 1.5e3 naïve", "order:9-14 e3:19-21 na:22-24 ve:26-28"},
      {"/* select */ $$ from $$ x", "x:24-25"},
      {"", ""},
  };
  for (const Row& r : rows) {
    const Source src(r.text);
    std::string got;
    for (const WordToken& w : src.words())
      got += (got.empty() ? "" : " ") + std::string(w.word()) + ":" + std::to_string(w.start) + "-" + std::to_string(w.end);
    EXPECT_EQ(got, r.words) << r.text;
  }
}

TEST(Scanning, WhiteSpaceAndBoundaries) {
  // Unicode blanks count with their full byte length: two ASCII blanks and the two bytes of U+00A0
  // put x at 4.
  EXPECT_EQ(skip_whitespace("  \u00a0x", 0), Pos(4));
  EXPECT_EQ(skip_whitespace("   ", 0), none);
  EXPECT_EQ(skip_whitespace_backward("ab", 0), none);
  // The backward search returns the index of the last character that is not blank, here b at 1,
  // and not the offset after it.
  EXPECT_EQ(skip_whitespace_backward("ab \u3000", 6), Pos(1));
  EXPECT_TRUE(is_word_boundary("from", 0, 4));
  EXPECT_FALSE(is_word_boundary("xfrom", 1, 5));
  EXPECT_TRUE(keyword_at("From(", 0, "from"));
  EXPECT_FALSE(keyword_at("FROMAGE", 0, "from"));
  EXPECT_EQ(word_end_at("123abc", 0).end, 3u);
  // The digits stop at 3, but a letter follows directly, so the end is reported together with the
  // fact that the word goes on.
  EXPECT_FALSE(word_end_at("123abc", 0).ends_word);
}

TEST(Scanning, DepthAndBrackets) {
  const Source a("f(a, '(', b");
  // The parenthesis at 6 stands inside a string and is not counted, which leaves the one at 1.
  EXPECT_EQ(a.depth_at(10), 1u);
  const Source b("a) (b");
  // A close without an open leaves the depth at zero. If it went below, the open at 3 would bring
  // it back to 0 instead of 1.
  EXPECT_EQ(b.depth_at(4), 1u);
  const Source c("(a, ')', (b))");
  EXPECT_EQ(find_matching_close(c, 0), Pos(12));
  EXPECT_EQ(find_matching_open(c, 12), Pos(0));
  EXPECT_EQ(find_matching_close(Source("(a"), 0), none);
  EXPECT_EQ(find_matching_close(Source(")"), 0), none);
  const Source d("x (a (b) c) d");
  EXPECT_EQ(d.innermost_open_paren(9), Pos(2));
  EXPECT_EQ(d.innermost_open_paren(12), none);
  // A vertical tab is not skipped as a blank, so no group is seen and the start position comes
  // back unchanged.
  EXPECT_EQ(skip_paren_group(Source("\v(x)"), 0), Pos(0));
  EXPECT_EQ(skip_paren_group(Source("  (x) y"), 0), Pos(5));
  const Source e("ARRAY<STRUCT<a INT>> x");
  // The bracket pair is a parameter. The open at 5 has to pass the inner pair at 12 and 18 before
  // it finds its own close at 19.
  EXPECT_EQ(find_matching_close(e, 5, '<', '>'), Pos(19));
  EXPECT_EQ(skip_string_literal(Source("'it''s' x"), 0), Pos(7));
  EXPECT_EQ(skip_string_literal(Source("'abc"), 0), none);
}

// A hinted question gives the searched answer whatever order the positions come in: in
// text order, backwards, in long jumps, and repeated.
TEST(Scanning, HintedDepthAndBracketsMatchTheSearch) {
  std::string long_text;
  // In each round the f(...) group balances itself, the stray close ends the open left by the
  // round before, and a new open is left behind. The first stray close and the last open therefore
  // have no partner, and many pairs span two rounds.
  for (int i = 0; i < 40; ++i) long_text += "f(a, (b), ')') ) (";
  const std::string texts[] = {"", "x (a (b) c) d", "a) (b", "(a, ')', (b))", "((((", "))))", long_text};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Source src(text);
    std::vector<std::size_t> forward, backward, jumps;
    for (std::size_t p = 0; p <= text.size(); ++p) forward.push_back(p);
    backward.assign(forward.rbegin(), forward.rend());
    // For each p this asks the same place twice, jumps towards the end of the text, and comes back
    // to p + 1. The last value can lie past the end, as 1 does for the empty text, and the loop
    // below skips it.
    for (std::size_t p = 0; p <= text.size(); p += 37) jumps.insert(jumps.end(), {p, p, text.size() - p / 2, p + 1});
    for (const auto* order : {&forward, &backward, &jumps}) {
      // One hint variable serves both questions for a whole pass and starts again at 0 for the
      // next order.
      std::size_t hint = 0;
      for (const std::size_t p : *order) {
        if (p > text.size()) continue;
        EXPECT_EQ(src.matching_paren(p, hint), src.matching_paren(p)) << p;
        EXPECT_EQ(src.depth_at(p, hint), src.depth_at(p)) << p;
      }
    }
  }
}

TEST(Scanning, TopLevelSplitting) {
  auto items = [](std::string_view t) {
    std::vector<std::string> out;
    for (auto s : split_top_level(t)) out.emplace_back(s);
    return out;
  };
  EXPECT_EQ(items("a, f(b, c), 'x,y'"), (std::vector<std::string>{"a", "f(b, c)", "'x,y'"}));
  // Empty items are dropped, so a doubled comma does not produce an empty string, and a list of
  // blanks and commas gives no items at all.
  EXPECT_EQ(items("a,,b"), (std::vector<std::string>{"a", "b"}));
  // Angle brackets of a type shield their commas just as parentheses do.
  EXPECT_EQ(items("STRUCT<a INT, b INT>, c"), (std::vector<std::string>{"STRUCT<a INT, b INT>", "c"}));
  EXPECT_EQ(items(" , "), std::vector<std::string>{});
  // A comment stays part of its item, and the comma inside it does not split.
  EXPECT_EQ(items("a, -- b, c\n d"), (std::vector<std::string>{"a", "-- b, c\n d"}));
  const Source names("a DESC, b");
  // The name is the leading word of the item, so DESC is left off. One item without a name, such
  // as the 1 below, makes the whole list fail instead of being skipped.
  EXPECT_EQ(list_item_names(names, {0, names.size()}), (std::vector<std::string_view>{"a", "b"}));
  const Source bad("a, 1");
  EXPECT_FALSE(list_item_names(bad, {0, bad.size()}));
  const Source colon("'a:b' : c");
  EXPECT_EQ(find_top_level_colon(colon, {0, colon.size()}), Pos(6));
  const Source comma("f(a, b) -- , c");
  EXPECT_FALSE(has_top_level_comma(comma, {0, comma.size()}));
}

TEST(Scanning, LiteralsAndStatements) {
  auto spans = [](std::string_view t, std::string_view needle) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const Span& s : find_literal(Source(t), needle)) out.emplace_back(s.start, s.end);
    return out;
  };
  using P = std::vector<std::pair<std::size_t, std::size_t>>;
  // The needle is matched with its exact blanks: ",x" at 5 does not count as ", x".
  EXPECT_EQ(spans("a, x ,x , x", ", x"), (P{{1, 4}, {8, 11}}));
  EXPECT_EQ(spans("'a, x' -- , x\n, x", ", x"), (P{{14, 17}}));  // never inside a string or comment
  EXPECT_EQ(spans("f('1') g('1'", "('1')"), (P{{1, 6}}));        // a whole string inside it is fine
  // Matches do not overlap, as the search goes on after the end of the last one. An empty needle
  // matches nowhere.
  EXPECT_EQ(spans("aaa", "aa"), (P{{0, 2}}));
  EXPECT_EQ(spans("abc", ""), P{});
  const Source upper("SELECT x FROM t");
  EXPECT_EQ(find_literal_ignore_case(upper, "x from").size(), 1u);
  EXPECT_EQ(upper.lower_text(), "select x from t");
  const Source s("SELECT ';'; SELECT (1;2); SELECT 3");
  // The semicolon at 8 is in a string and the one at 21 in parentheses, so the statements end at
  // 10 and 24. The last has no semicolon and ends with the text. A statement starts right after
  // the previous semicolon, so its leading blank belongs to it.
  EXPECT_EQ(statement_end(s, 0), 10u);
  EXPECT_EQ(statement_end(s, 11), 24u);
  EXPECT_EQ(statement_end(s, 25), s.size());
  EXPECT_EQ(statement_start(s, 30), 25u);
  EXPECT_EQ(statement_start(s, 5), 0u);
  const Source c(" -- a\n /* b */ \u3000x 'y'");
  EXPECT_TRUE(only_blank_or_comments(c, {0, 18}));
  EXPECT_FALSE(only_blank_or_comments(c, {0, 19}));
  // A string is a region like a comment, yet it counts as content.
  EXPECT_FALSE(only_blank_or_comments(c, {20, 23}));
}

TEST(Scanning, KeywordSearch) {
  // Depth is measured from the start of the search, so a FROM inside f(...) is not found from 0.
  // Case does not matter.
  auto found = [](std::string_view t) { return find_keyword(Source(t), 0, "from").has_value(); };
  EXPECT_FALSE(found("f(SELECT x FROM t)"));
  EXPECT_FALSE(found("'from'"));
  EXPECT_FALSE(found("xfrom"));
  EXPECT_FALSE(found("a -- from\n/* from */"));
  EXPECT_TRUE(found("x FROM t"));
  EXPECT_TRUE(found("x from t"));
  const Source pipe("(a |> b) |> c");
  EXPECT_EQ(find_pipe_operator(pipe, 0), Pos(9));
  EXPECT_EQ(find_pipe_operator(pipe, 1), Pos(3));  // the group opened before `from` does not count
}

TEST(Vocabulary, WordTables) {
  EXPECT_EQ(canonical_date_part("Days"), "DAY");
  EXPECT_EQ(canonical_date_part("YYYY"), "YEAR");
  for (const char* w : {"dd", "mins", "dayofweek", ""}) EXPECT_FALSE(canonical_date_part(w)) << w;
  EXPECT_TRUE(is_compound_interval_unit("day_hour"));
  // This lookup expects lower-case input, unlike canonical_date_part, which accepts "Days" and
  // "YYYY" as they are. A caller has to fold the case first.
  EXPECT_FALSE(is_compound_interval_unit("DAY_HOUR"));
  EXPECT_FALSE(is_compound_interval_unit("millisecond"));
  EXPECT_TRUE(is_frame_bound_word("Preceding"));
}

TEST(Vocabulary, GrammarWords) {
  // Date parts, plurals included, and window frame words count as grammar, while cast and struct
  // do not.
  for (const char* w : {"then", "not", "end", "days", "interval", "preceding"}) EXPECT_TRUE(is_grammar_word(w)) << w;
  for (const char* w : {"total", "cast", "struct", "a"}) EXPECT_FALSE(is_grammar_word(w)) << w;
}

TEST(Vocabulary, JoinsAndClauses) {
  EXPECT_FALSE(is_join_or_clause_keyword(Source("t2 left outer join t3 on x"), 0));
  EXPECT_TRUE(is_join_or_clause_keyword(Source("t2 on x"), 0));
  const WordAnswer using_ = is_join_clause_word(Source("t2 using (id)"), 0);
  EXPECT_TRUE(using_.found);
  // The index counts word tokens and not bytes: t2 is 0 and using is 1, although using starts at
  // byte 3.
  EXPECT_EQ(using_.index, 1u);
  // The FROM at 17 belongs to the subquery, so the search passes it and stops at the outer one.
  EXPECT_EQ(find_clause_keyword_token(Source("SELECT (SELECT a FROM t) FROM u"), 0), Pos(25));
  const Source e("DISTRIBUTE BY a SORT BY b");
  // A clause ends where the next clause keyword starts, at the close of the group around it, or at
  // the end of the text. A semicolon inside parentheses does not end it.
  EXPECT_EQ(clause_end_from(e, 14), 16u);
  EXPECT_EQ(clause_end_from(Source("a) x"), 0), 1u);
  EXPECT_EQ(clause_end_from(Source("f(a; b)"), 0), 7u);
  EXPECT_EQ(natural_cross_join_spans(Source("a natural cross join b natural join c cross join d")).size(), 1u);
  const Source w("x = 1 AND y > 2");
  // Reads backwards from the operator at 12 and stops behind AND, so the operand is y alone.
  EXPECT_EQ(expression_start_before(w, w.words().size(), 12), Pos(10));
}

// A primary is read whole: a call with its name, a dotted or quoted path, subscripts.
TEST(Operands, Primaries) {
  struct Row {
    std::string text;
    Pos end;  // of the primary that starts at 0
  };
  // What cannot be completed is left out: "a." ends after the name, and f(x without its close
  // gives only f. A sign is no part of a primary, so "+x" has none at 0.
  const Row rows[] = {
      {"f(x).a[0] + 1", 9}, {"t.c << 2", 3}, {"`p.d`.f(x) y", 10}, {"'x'.y", 5},     {"(a + b) c", 7},
      {"1.5e-3 x", 6},      {"col1 x", 4},   {"a.", 1},            {"+x", none},      {"f(x", 1},
  };
  for (const Row& r : rows) EXPECT_EQ(primary_end_at(Source(r.text), 0), r.end) << r.text;
  struct Before {
    std::string text;
    Pos start;  // of the primary that ends before the last '#'
  };
  // A keyword before a parenthesis is not taken for a call name: SELECT (a + b) starts at 7,
  // whereas f(x).a[0] includes its f.
  const Before before[] = {
      {"x + f(x).a[0] #", 4}, {"a, t.`c` #", 3}, {"SELECT (a + b) #", 7}, {"col1 #", 0},
      {"x * .5 #", 4},        {"'s' #", 0},      {"a + #", none},         {"#", none},
  };
  for (const Before& b : before) EXPECT_EQ(primary_start_before(Source(b.text), b.text.rfind('#')), b.start) << b.text;
}

TEST(Operands, CastOperandStart) {
  auto start = [](std::string_view t) { return find_cast_operand_start(Source(t), t.find("::")); };
  EXPECT_EQ(start("SELECT a.b[1]::int list"), Pos(7));
  EXPECT_EQ(start("'{1,2}'::int list"), Pos(0));
  EXPECT_EQ(start("CASE WHEN x THEN 1 END::int list"), Pos(0));
  // A closing parenthesis directly before :: gives no start, unlike the subscript of a.b[1] and
  // the END of a CASE.
  EXPECT_EQ(start("(a + b)::int list"), none);
  EXPECT_EQ(start("(a + b) ::int list"), Pos(7));
}

TEST(Operands, VariantPaths) {
  const Source a("t.v:a");
  // The position passed is that of the colon, and the base is read backwards from it. A blank
  // between the two, as in the case below, means there is no path.
  const auto base = parse_variant_path(a, 3);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->start, 0u);
  EXPECT_EQ(base->text, "t.v");
  EXPECT_FALSE(parse_variant_path(Source("t.v :a"), 4));
  const auto path = variant_path_segments(Source("a.b[0].c::int"), 0);
  ASSERT_TRUE(path);
  // The path comes back as a quoted string literal, and reading stops at 8, before the :: of the
  // cast. A key that is already quoted is not quoted a second time.
  EXPECT_EQ(path->text, "'a.b[0].c'");
  EXPECT_EQ(path->end, 8u);
  EXPECT_FALSE(variant_path_segments(Source("$x"), 0));
  EXPECT_EQ(variant_path_segments(Source("['key']"), 0)->text, "'key'");
}

TEST(Operands, ListTypesAndNames) {
  EXPECT_EQ(list_type_end(Source("int list"), 0), Pos(8));
  EXPECT_EQ(list_type_end(Source("int  (3)  list x"), 0), Pos(14));
  EXPECT_EQ(list_type_end(Source("numeric (10, 2) LIST"), 0), Pos(20));
  for (const char* t : {"int[]", "double precision list", "int"}) EXPECT_FALSE(list_type_end(Source(t), 0)) << t;
  // The result is the position of the closing parenthesis. A column list between the name and AS,
  // as in the next case, gives no result.
  EXPECT_EQ(alias_paren_group(Source("cte AS (SELECT 1) , b"), 0), Pos(16));
  EXPECT_FALSE(alias_paren_group(Source("cte (a) AS (SELECT 1)"), 0));
  // The type text is lower-cased, its runs of blanks are reduced to one, and each byte is written
  // as two hex digits. The two blanks in this input therefore appear as a single 20, and spellings
  // that differ only in blanks or case share a name.
  EXPECT_EQ(make_row_alias("int,  text"), "__quorlane_cast_row_696e742c2074657874");
  EXPECT_EQ(make_row_alias("  "), "__quorlane_cast_row_");
  EXPECT_EQ(materialize_list_cast_name("INT   LIST"), "__quorlane_materialize_list_cast_696e74206c697374");
  // A character outside ASCII becomes one underscore however many bytes it has: the dot and the é
  // give two, not three.
  EXPECT_EQ(identifier_from_text("a-b.é"), "a_b__");
  EXPECT_EQ(identifier_from_text(""), "var");
}

TEST(Items, AliasesMoneyAndAggregates) {
  const Source alias("AS [x y] (a, b) WHERE");
  // The alias runs through the bracketed name and the column list up to 15, just before the blank
  // in front of WHERE.
  EXPECT_EQ(read_alias(alias, 0), Pos(15));
  EXPECT_FALSE(read_alias(Source("x"), 0));
  EXPECT_FALSE(read_alias(Source("AS "), 0));
  for (const char* t : {"$5", "$.5", "$-5"}) EXPECT_TRUE(is_money_literal_start(t, 0)) << t;
  // A dollar sign directly after a name character or an @ does not start an amount, even with a
  // digit behind it.
  EXPECT_FALSE(is_money_literal_start("a$5", 1));
  EXPECT_FALSE(is_money_literal_start("@$5", 1));
  for (const char* t : {"$x", "$."}) EXPECT_FALSE(is_money_literal_start(t, 0)) << t;
  // An aggregate anywhere in the item but inside a subquery of its own.
  for (const char* t : {"SUM (x)", "string_agg(x, ',')", "round(sum(x), 1)", "coalesce(max(x), 0) AS m",
                        "CASE WHEN count(*) > 1 THEN 1 END", "(SELECT 1) + avg(x)"})
    EXPECT_TRUE(holds_aggregate_call(t)) << t;
  // The name alone is not enough: it needs its parenthesis, must not be qualified, and has to
  // stand outside strings. A call inside a subquery belongs to that subquery.
  for (const char* t : {"sum", "percentile(x)", "t.sum(x)", "(SELECT max(x) FROM t)", "'sum(x)'", "coalesce(x, 0)"})
    EXPECT_FALSE(holds_aggregate_call(t)) << t;
}

TEST(Items, Stars) {
  EXPECT_TRUE(star_has_exclude("* EXCLUDE (a)"));
  EXPECT_FALSE(star_has_exclude("* REPLACE (f(exclude) AS x)"));
  // The item has to begin with the star itself, so a qualified star is not recognised here.
  EXPECT_FALSE(star_has_exclude("t.* EXCLUDE (a)"));
  const Source rename("SELECT a, * RENAME (x AS y)");
  EXPECT_TRUE(item_has_star_before(rename, rename.text().find("RENAME")));
  const Source plain("SELECT a, b RENAME");
  EXPECT_FALSE(item_has_star_before(plain, plain.text().find("RENAME")));
  const Source count("SELECT count(*) RENAME");
  // A star inside a call counts as well, since the check asks only whether the same list item has
  // one earlier.
  EXPECT_TRUE(item_has_star_before(count, count.text().find("RENAME")));
  // Only the last part of the qualifier goes: a.b.* becomes a.*, and t.* becomes a bare star. A
  // quoted qualifier, as in the next case, is left as it is.
  EXPECT_EQ(strip_star_qualifier_before_except(Source("SELECT a.b.* EXCEPT (c), t.* EXCLUDE (d)")),
            "SELECT a.* EXCEPT (c), * EXCLUDE (d)");
  EXPECT_EQ(strip_star_qualifier_before_except(Source("SELECT \"t\".* EXCEPT (c)")), "SELECT \"t\".* EXCEPT (c)");
  EXPECT_EQ(parse_exclude_list("* EXCLUDE (\"a\", `b`)"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(parse_exclude_list("* REPLACE (f(EXCLUDE (a)) AS x)"));
  EXPECT_FALSE(parse_exclude_list("* EXCLUDE a"));
}

TEST(Items, ListsAndArguments) {
  // Each bare value becomes a row of its own, while rows that already have parentheses stay
  // unchanged.
  EXPECT_EQ(parenthesize_value_rows("1, 2"), "(1), (2)");
  EXPECT_EQ(parenthesize_value_rows("(1, 'a'), (2, 'b')"), "(1, 'a'), (2, 'b')");
  EXPECT_FALSE(parenthesize_value_rows(""));
  EXPECT_EQ(rewrite_json_colon_arg("'k' : v ABSENT ON NULL"), "'k', v");
  EXPECT_EQ(rewrite_json_colon_arg("'a:b'"), "'a:b'");
  EXPECT_EQ(split_json_object_entry("KEY 'k' VALUE v FORMAT JSON"), "'k', v");
  EXPECT_EQ(split_json_object_entry("'k' VALUE v"), "'k', v");
  // Without a key before it, VALUE is not read as the separator and the entry is returned as it
  // came.
  EXPECT_EQ(split_json_object_entry("VALUE v"), "VALUE v");
  EXPECT_EQ(split_json_object_entry("'k' VALUE v RETURNING CLOB"), "'k', v");
  EXPECT_EQ(array_join_item_name("arr"), "arr");
  EXPECT_EQ(array_join_item_name("t.arr.*"), "t.arr");
  // A plain dotted path keeps its alias in the result, whereas an expression such as f(a) is
  // replaced by its alias alone.
  EXPECT_EQ(array_join_item_name("a.b AS c"), "a.b AS c");
  EXPECT_EQ(array_join_item_name("f(a) AS c"), "c");
  EXPECT_EQ(array_join_item_name("x AS"), "x AS");
  const Source body("  (a, b)  ");
  EXPECT_EQ(trailing_paren_body(body, 0), "a, b");
  // The group must be the last thing in the text, apart from blanks.
  EXPECT_FALSE(trailing_paren_body(Source("(a) x"), 0));
}

}  // namespace
