// String, numeric, hashing, collection and JSON writers: one row per call and target.
#include <functional>

#include "sql/generator/function_call.hpp"
#include "function_cases.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds function-call nodes for strings, numbers, hashes, collections and JSON, and compares the
// SQL text written for each target. A row of run_call_cases holds a label, a callable that makes
// the node, the target ({} for none), the expected text and, optionally, true for lower-case
// output. Labels may repeat, since the same node is often tried against several targets. The
// helper functions between the tests build nodes whose optional parts vary from row to row. What
// does not fit a row, such as errors, pretty output and the two helpers fill_struct_field_names
// and split_json_path, is checked by direct calls.
Expression trim(std::optional<Expression> chars, TrimPosition pos, bool standard, bool explicit_pos) {
  TrimFunc t;
  t.this_ = col("x");
  t.characters = std::move(chars);
  t.position = pos;
  // The two flags are independent: one asks for the FROM syntax, the other says that the position
  // was spelled out. With no characters and an unspelled position, the first alone turns TRIM(x)
  // into TRIM(FROM x).
  t.sql_standard_syntax = standard;
  t.position_explicit = explicit_pos;
  return node<Kind::Trim>(std::move(t));
}

Expression substring(bool from_for, bool with_length = true) {
  SubstringFunc s;
  s.this_ = col("x");
  s.start = num("2");
  if (with_length) s.length = num("3");
  // Only the spelling of the source is recorded here. PostgreSQL writes FROM and FOR even when
  // this is false, and Spark, T-SQL and Oracle write commas even when it is true.
  s.from_for_syntax = from_for;
  return node<Kind::Substring>(std::move(s));
}

Expression log_of(std::optional<Expression> base) {
  LogFunc l;
  l.this_ = col("x");
  // An empty base stands for the one-argument logarithm. The base is held apart from the value, so
  // each target can choose the argument order.
  l.base = std::move(base);
  return node<Kind::Log>(std::move(l));
}

Expression rand_of(std::optional<Expression> seed, std::optional<Expression> lower = {},
                   std::optional<Expression> upper = {}) {
  Rand r;
  // Seed and bounds are separate options. When both bounds are given the expected call is
  // RANDOM(1, 10), without the seed, even for MySQL.
  r.seed = std::move(seed);
  r.lower = std::move(lower);
  r.upper = std::move(upper);
  return node<Kind::Rand>(std::move(r));
}

TEST(StringFunctions, TrimForms) {
  using P = TrimPosition;
  // Without characters, a spelled-out LEADING or TRAILING becomes the function LTRIM or RTRIM, and
  // BOTH is plain TRIM. With characters, Hive and ClickHouse get the FROM form although the
  // standard flag is false.
  run_call_cases({
      {"leading, no characters", [] { return trim({}, P::Leading, true, true); }, {}, "LTRIM(x)"},
      {"trailing, no characters", [] { return trim({}, P::Trailing, false, true); }, D::PostgreSQL, "RTRIM(x)"},
      {"both, no characters", [] { return trim({}, P::Both, true, true); }, {}, "TRIM(x)"},
      {"plain", [] { return trim({}, P::Both, false, false); }, {}, "TRIM(x)"},
      {"keyword only", [] { return trim({}, P::Both, true, false); }, {}, "TRIM(FROM x)"},
      {"characters", [] { return trim(str("c"), P::Leading, false, true); }, D::PostgreSQL, "TRIM(x, 'c')"},
      {"characters", [] { return trim(str("c"), P::Both, false, false); }, D::Hive, "TRIM('c' FROM x)"},
      {"characters", [] { return trim(str("c"), P::Both, false, false); }, D::ClickHouse, "TRIM('c' FROM x)"},
      {"characters standard", [] { return trim(str("c"), P::Trailing, true, true); }, D::MySQL,
       "TRIM(TRAILING 'c' FROM x)"},
      {"lower", [] { return trim(col("c"), P::Both, true, true); }, {}, "trim(both c from x)", true},
  });
}

TEST(StringFunctions, SubstringPositionOverlay) {
  // Returns a callable and not a node, because a row wants something it can call to build its
  // tree. The flag is captured by value, since the inner lambda outlives this call.
  auto position = [](bool with_start) {
    return [with_start] {
      PositionFunc p;
      p.substring = str("a");
      p.string = col("s");
      // The start follows the string in both layouts: PostgreSQL gets 'a' IN s, 2, while
      // ClickHouse puts the searched string first and separates all three with commas.
      if (with_start) p.start = num("2");
      return node<Kind::Position>(std::move(p));
    };
  };
  run_call_cases({
      {"substring", [] { return substring(false); }, {}, "SUBSTRING(x, 2, 3)"},
      {"substring from", [] { return substring(true); }, {}, "SUBSTRING(x FROM 2 FOR 3)"},
      {"substring from", [] { return substring(true); }, D::Spark, "SUBSTRING(x, 2, 3)"},
      {"substring from", [] { return substring(true); }, D::TSQL, "SUBSTRING(x, 2, 3)"},
      {"substring", [] { return substring(false); }, D::PostgreSQL, "SUBSTRING(x FROM 2 FOR 3)"},
      {"substring", [] { return substring(false, false); }, D::PostgreSQL, "SUBSTRING(x FROM 2)"},
      {"substring", [] { return substring(false); }, D::Oracle, "SUBSTR(x, 2, 3)"},
      {"substring from", [] { return substring(true); }, D::Oracle, "SUBSTR(x, 2, 3)"},
      {"substring lower", [] { return substring(true); }, {}, "substring(x from 2 for 3)", true},
      {"position", position(false), {}, "POSITION('a' IN s)"},
      {"position", position(true), D::PostgreSQL, "POSITION('a' IN s, 2)"},
      {"position", position(true), D::ClickHouse, "POSITION(s, 'a', 2)"},
      {"position lower", position(false), {}, "position('a' in s)", true},
      {"overlay",
       [] {
         // The lower-case row checks that PLACING, FROM and FOR follow the keyword case along with
         // the function name.
         OverlayFunc o;
         o.this_ = col("x");
         o.replacement = col("y");
         o.from = num("1");
         o.length = num("2");
         return node<Kind::Overlay>(std::move(o));
       },
       {}, "overlay(x placing y from 1 for 2)", true},
  });
}

TEST(StringFunctions, FixedNames) {
  // Arguments that are unset are left out together with their comma, as in ELT(x). A format held
  // as raw text becomes a string literal with its quotes doubled: YYYY'Q' is written 'YYYY''Q'''.
  run_call_cases({
      {"char", [] { CharFunc c; c.args = exprs(num("65")); return node<Kind::CharFunc>(std::move(c)); }, {}, "CHAR(65)"},
      {"char stored name",
       [] {
         CharFunc c;
         c.args = exprs(num("65"), num("66"));
         // A stored name replaces the default CHAR and keeps its own case. The character set
         // follows the last argument after USING, with no comma before it.
         c.name = "Chr";
         c.charset = "utf8mb4";
         return node<Kind::CharFunc>(std::move(c));
       },
       {}, "Chr(65, 66 USING utf8mb4)"},
      {"char stored name, lower",
       [] {
         CharFunc c;
         c.args = exprs(num("65"));
         // The two escaped bytes form one character outside ASCII. Lower-casing must change only
         // the ASCII letters, so Chr becomes chr and these bytes pass through untouched.
         c.name = "Chr\xC3\x89";
         return node<Kind::CharFunc>(std::move(c));
       },
       {}, "chr\xC3\x89(65)", true},
      {"normalize",
       [] {
         Normalize n;
         n.this_ = col("x");
         // Only the presence of is_casefold matters: it changes the function name, and the
         // expression it holds is not written.
         n.is_casefold = col("unused");
         return node<Kind::Normalize>(std::move(n));
       },
       {}, "NORMALIZE_AND_CASEFOLD(x)"},
      {"stuff",
       [] {
         Stuff s;
         s.this_ = col("x");
         s.start = num("1");
         // The length is a plain integer in this node and not an expression, so a negative value
         // has to keep its sign. The next row leaves start and length unset and gets just two
         // arguments.
         s.length = -2;
         s.expression = str("y");
         return node<Kind::Stuff>(std::move(s));
       },
       {}, "STUFF(x, 1, -2, 'y')"},
      {"stuff, two arguments", [] { Stuff s; s.this_ = col("x"); s.expression = col("y"); return node<Kind::Stuff>(std::move(s)); },
       {}, "STUFF(x, y)"},
      {"to_char quote", [] { ToChar t; t.this_ = col("d"); t.format = "YYYY'Q'"; return node<Kind::ToChar>(std::move(t)); },
       {}, "TO_CHAR(d, 'YYYY''Q''')"},
      {"elt", [] { Elt e; e.this_ = col("x"); return node<Kind::Elt>(std::move(e)); }, {}, "ELT(x)"},
      {"concat_ws", [] { ConcatWs c; c.separator = str("-"); return node<Kind::ConcatWs>(std::move(c)); }, {},
       "concat_ws('-')", true},
      {"format",
       [] {
         Format f;
         f.this_ = str("%s");
         f.expressions = exprs(col("a"));
         return node<Kind::Format>(std::move(f));
       },
       {}, "FORMAT('%s', a)"},
      {"replace",
       [] {
         ReplaceFunc r;
         r.this_ = col("x");
         r.old = str("a");
         r.new_ = str("b");
         return node<Kind::Replace>(std::move(r));
       },
       D::MySQL, "REPLACE(x, 'a', 'b')"},
      {"translate", [] { Translate t; t.this_ = col("x"); t.to = str("b"); return node<Kind::Translate>(std::move(t)); },
       {}, "TRANSLATE(x, 'b')"},
  });
}

Expression str_position(bool start, bool occurrence, bool sought = true) {
  StrPosition p;
  // The searched string is s, the sought one 'a', the start 3 and the occurrence 2. The two
  // numbers differ, so the expected text shows which of them went into which argument.
  p.this_ = col("s");
  if (sought) p.substr = str("a");
  if (start) p.position = num("3");
  if (occurrence) p.occurrence = num("2");
  return node<Kind::StrPosition>(std::move(p));
}

Expression match_against(std::vector<Expression> columns, bool modifier) {
  MatchAgainst m;
  m.this_ = str("db");
  m.expressions = std::move(columns);
  if (modifier) {
    Var v;
    // The modifier is a Var, whose text is written as it is: it stays in upper case even in the
    // lower-case row.
    v.this_ = "IN BOOLEAN MODE";
    m.modifier = node<Kind::Var>(std::move(v));
  }
  return node<Kind::MatchAgainst>(std::move(m));
}

// A later occurrence has no place in POSITION ... IN, CHARINDEX or LOCATE, nor a start next to
// it in STRPOS: the writer refuses rather than search for the first one.
TEST(StringFunctions, OccurrenceWithoutAPlaceIsRefused) {
  // The flag says whether a start is set besides the occurrence. Trino needs both to be refused:
  // with the occurrence alone it has STRPOS(s, 'a', 2), as the table in the next test shows.
  const std::vector<std::pair<std::optional<D>, bool>> cases = {
      {D::PostgreSQL, false}, {D::Snowflake, true}, {D::Spark, true}, {D::MySQL, false}, {D::TSQL, false},
      {D::Trino, true}, {D::ClickHouse, true},
  };
  for (const auto& [d, start] : cases) {
    // The same check runs for each target, so the dialect name is attached to a failure to tell
    // them apart.
    SCOPED_TRACE(d ? std::string(dialect_name(*d)) : std::string("no dialect"));
    EXPECT_EQ(gen_error(str_position(start, true), d).rfind("Unsupported: a search", 0), 0u);
  }
  // An occurrence of 1 is the first one: nothing is lost.
  StrPosition p;
  p.this_ = col("s");
  p.substr = str("a");
  // The occurrence is set but has the value 1, so PostgreSQL accepts the node and writes the same
  // POSITION as without it.
  p.occurrence = num("1");
  EXPECT_EQ(gen(node<Kind::StrPosition>(std::move(p)), D::PostgreSQL), "POSITION('a' IN s)");
}

TEST(StringFunctions, PositionSlicingAndFullText) {
  // INSTR takes the start before the occurrence, so an occurrence of 2 without a start needs a
  // filled-in 1: INSTR(s, 'a', 1, 2). For PostgreSQL and Redshift, MATCH becomes one @@ test per
  // column joined by OR, with parentheses when there are two columns, and the modifier is not
  // carried over.
  run_call_cases({
      {"strpos", [] { return str_position(false, false); }, D::DuckDB, "STRPOS(s, 'a')"},
      {"strpos", [] { return str_position(false, false); }, D::PostgreSQL, "POSITION('a' IN s)"},
      {"strpos", [] { return str_position(false, false); }, D::BigQuery, "INSTR(s, 'a')"},
      {"strpos", [] { return str_position(false, false); }, D::TSQL, "CHARINDEX('a', s)"},
      {"strpos", [] { return str_position(false, false); }, D::ClickHouse, "POSITION(s, 'a')"},
      {"strpos", [] { return str_position(false, false); }, D::MySQL, "LOCATE('a', s)"},
      {"strpos all", [] { return str_position(true, true); }, D::Oracle, "INSTR(s, 'a', 3, 2)"},
      {"strpos start", [] { return str_position(true, false); }, D::ClickHouse, "POSITION(s, 'a', 3)"},
      // STRPOS's third argument counts occurrences: a start stays the LOCATE it is read as.
      {"strpos start", [] { return str_position(true, false); }, D::Trino, "LOCATE('a', s, 3)"},
      {"strpos start", [] { return str_position(true, false); }, {}, "LOCATE('a', s, 3)"},
      {"strpos start", [] { return str_position(true, false); }, D::Spark, "LOCATE('a', s, 3)"},
      {"strpos start", [] { return str_position(true, false); }, D::Snowflake, "CHARINDEX('a', s, 3)"},
      {"strpos occurrence", [] { return str_position(false, true); }, D::Oracle, "INSTR(s, 'a', 1, 2)"},
      {"strpos occurrence", [] { return str_position(false, true); }, D::Trino, "STRPOS(s, 'a', 2)"},
      {"strpos string only", [] { return str_position(false, false, false); }, {}, "STRPOS(s)"},
      {"strpos string only", [] { return str_position(false, false, false); }, D::PostgreSQL, "POSITION(s)"},
      {"strpos string only", [] { return str_position(false, false, false); }, D::TSQL, "CHARINDEX(s)"},
      {"strpos lower", [] { return str_position(false, false); }, D::PostgreSQL, "position('a' IN s)", true},
      {"strpos lower", [] { return str_position(false, false); }, D::DuckDB, "strpos(s, 'a')", true},
      {"length stored", [] { return unary_fn<Kind::Length>(col("s"), "LEN"); }, D::TSQL, "len(s)", true},
      {"length stored", [] { return unary_fn<Kind::Length>(col("s"), "LEN"); }, D::TSQL, "LEN(s)"},
      {"split_part", [] { SplitPart p; p.this_ = col("s"); p.part_index = num("2"); return node<Kind::SplitPart>(std::move(p)); },
       {}, "SPLIT_PART(s, 2)"},
      {"translate using",
       [] {
         TranslateCharacters t;
         t.this_ = col("s");
         t.expression = col("t");
         // Being set is what counts: the text gains WITH ERROR, while the column e itself is not
         // written.
         t.with_error = col("e");
         return node<Kind::TranslateCharacters>(std::move(t));
       },
       {}, "translate(s using t with error)", true},
      {"match", [] { return match_against(exprs(col("title"), col("body")), true); }, D::MySQL,
       "MATCH(title, body) AGAINST('db' IN BOOLEAN MODE)"},
      {"match", [] { return match_against(exprs(col("title"), col("body")), true); }, D::PostgreSQL,
       "(title @@ 'db' OR body @@ 'db')"},
      {"match", [] { return match_against(exprs(col("title"), col("body")), true); }, D::Redshift,
       "(title @@ 'db' or body @@ 'db')", true},
      {"match one", [] { return match_against(exprs(col("title")), false); }, {}, "MATCH(title) AGAINST('db')"},
      {"match one", [] { return match_against(exprs(col("title")), false); }, D::PostgreSQL, "title @@ 'db'"},
      {"match none", [] { return match_against({}, false); }, D::MySQL, "MATCH() AGAINST('db')"},
      {"match lower", [] { return match_against(exprs(col("t")), true); }, D::MySQL,
       "match(t) against('db' IN BOOLEAN MODE)", true},
  });
  // Without columns there is nothing to match on: the target cannot say it.
  GeneratorConfig strict = config_of(D::PostgreSQL);
  // At this level generate returns an error for the unsupported construct. The node is the one for
  // which the MySQL row above expects MATCH() AGAINST('db').
  strict.unsupported_level = UnsupportedLevel::FailImmediately;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(strict));
  auto r = g.generate(match_against({}, false));
  // An assertion and not an expectation, since reading the error on the next line makes sense only
  // if generation failed.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Generation error: MATCH ... AGAINST without columns is not supported in postgresql");
}

TEST(MathFunctions, PerTarget) {
  auto log10 = [] { return log_of(num("10")); };
  auto mod = [](Expression a) {
    // Holding the expression through a shared pointer keeps the closure copyable, and clone gives
    // each call a tree of its own to hand over.
    return [a = std::make_shared<Expression>(std::move(a))] { return binary_fn<Kind::ModFunc>(a->clone(), col("c")); };
  };
  // The short names LOG10 and LOG2 need a base that is exactly the number 10 or 2: 10.0 and the
  // string '10' keep the two-argument form. The order of those two also varies, with the value
  // first for BigQuery and T-SQL and the base first for PostgreSQL. Where MOD becomes %, a sum on
  // the left needs parentheses because % binds tighter than +, while a * b % c already groups from
  // the left.
  run_call_cases({
      {"log", [] { return log_of({}); }, D::Trino, "LOG(x)"},
      {"log10", log10, D::Trino, "LOG10(x)"},
      {"log10", log10, D::ClickHouse, "LOG10(x)"},
      {"log2", [] { return log_of(num("2")); }, D::Athena, "LOG2(x)"},
      {"log 10.0", [] { return log_of(num("10.0")); }, D::Trino, "LOG(10.0, x)"},
      {"log string 10", [] { return log_of(str("10")); }, D::Presto, "LOG('10', x)"},
      {"log value first", log10, D::BigQuery, "LOG(x, 10)"},
      {"log value first", log10, D::TSQL, "LOG(x, 10)"},
      {"log base first", log10, D::PostgreSQL, "LOG(10, x)"},
      {"log base first", log10, {}, "LOG(10, x)"},
      {"log name case", log10, D::DataFusion, "log(10, x)"},
      {"log keeps the function-name case", log10, {}, "LOG(10, x)", true},
      {"ceil to", [] { CeilFunc c; c.this_ = col("x"); c.decimals = num("2"); c.to = col("unit"); return node<Kind::Ceil>(std::move(c)); },
       {}, "CEIL(x TO unit)"},
      {"floor scale", [] { FloorFunc f; f.this_ = col("x"); f.scale = num("2"); return node<Kind::Floor>(std::move(f)); },
       {}, "FLOOR(x, 2)"},
      {"round lower", [] { RoundFunc r; r.this_ = col("x"); return node<Kind::Round>(std::move(r)); }, {}, "round(x)", true},
      {"power", [] { return binary_fn<Kind::Power>(col("a"), col("b")); }, D::Teradata, "a ** b"},
      {"power", [] { return binary_fn<Kind::Power>(col("a"), col("b")); }, D::MySQL, "POWER(a, b)"},
      {"power lower", [] { return binary_fn<Kind::Power>(col("a"), col("b")); }, {}, "power(a, b)", true},
      {"mod of a sum", mod(bin<Kind::Add>(col("a"), col("b"))), D::Snowflake, "(a + b) % c"},
      {"mod of a product", mod(bin<Kind::Mul>(col("a"), col("b"))), D::Snowflake, "a * b % c"},
      {"mod operator", mod(bin<Kind::Add>(col("a"), col("b"))), D::TSQL, "(a + b) % c"},
      {"mod call", mod(col("a")), D::Oracle, "MOD(a, c)"},
      {"mod call", mod(col("a")), D::SQLite, "MOD(a, c)"},
      {"safe_add", [] { SafeAdd s; s.this_ = col("a"); s.expression = col("b"); return node<Kind::SafeAdd>(std::move(s)); },
       D::Spark, "TRY_ADD(a, b)"},
      {"safe_add", [] { SafeAdd s; s.this_ = col("a"); s.expression = col("b"); return node<Kind::SafeAdd>(std::move(s)); },
       D::BigQuery, "SAFE_ADD(a, b)"},
      {"seeded random", [] { return rand_of(num("5")); }, D::Snowflake, "RANDOM(5)"},
      {"seeded random", [] { return rand_of(num("5")); }, D::DuckDB, "RANDOM()"},
      {"seeded random", [] { return rand_of(num("5")); }, D::MySQL, "RAND(5)"},
      {"bounded random", [] { return rand_of(num("5"), num("1"), num("10")); }, D::MySQL, "RANDOM(1, 10)"},
      {"random lower", [] { return rand_of({}); }, D::Snowflake, "random()", true},
      {"range_n",
       [] {
         RangeN r;
         // With no ranges set, nothing is written after BETWEEN, and EACH is left out as well.
         r.this_ = col("x");
         return node<Kind::RangeN>(std::move(r));
       },
       D::Teradata, "RANGE_N(x BETWEEN )"},
      {"range_n each",
       [] {
         RangeN r;
         r.this_ = col("x");
         r.expressions = exprs(num("1"), num("10"));
         // The step follows the whole list of ranges after the word EACH, not as another item
         // behind a comma.
         r.each = num("2");
         return node<Kind::RangeN>(std::move(r));
       },
       D::Teradata, "RANGE_N(x BETWEEN 1, 10 EACH 2)"},
      {"uniform seed only",
       [] {
         // Only the seed is set besides the two bounds, and it becomes the third argument.
         Uniform u;
         u.this_ = num("1");
         u.expression = num("9");
         u.seed = num("3");
         return node<Kind::Uniform>(std::move(u));
       },
       D::Snowflake, "UNIFORM(1, 9, 3)"},
  });
}

TEST(HashFunctions, FixedNamesInEveryDialect) {
  // The SHA2 length is an optional integer: unset, it is left out, and -1 is written as it stands.
  // The additional data of ENCRYPT moves up to second place when nothing is set before it, and the
  // safe part of DECRYPT does not show in the text. A compression method is raw text, so zst'd
  // becomes 'zst''d'.
  run_call_cases({
      {"sha2", [] { SHA2 s; s.this_ = col("x"); return node<Kind::SHA2>(std::move(s)); }, {}, "SHA2(x)"},
      {"sha2 256", [] { SHA2 s; s.this_ = col("x"); s.length = 256; return node<Kind::SHA2>(std::move(s)); }, D::MySQL,
       "SHA2(x, 256)"},
      {"sha2 negative", [] { SHA2 s; s.this_ = col("x"); s.length = -1; return node<Kind::SHA2>(std::move(s)); }, {},
       "sha2(x, -1)", true},
      {"encrypt aad", [] { Encrypt e; e.this_ = col("x"); e.aad = col("a"); return node<Kind::Encrypt>(std::move(e)); },
       {}, "ENCRYPT(x, a)"},
      {"decrypt safe", [] { Decrypt d; d.this_ = col("x"); d.passphrase = col("p"); d.safe = col("s"); return node<Kind::Decrypt>(std::move(d)); },
       {}, "DECRYPT(x, p)"},
      {"compress", [] { Compress c; c.this_ = col("x"); c.method = "zst'd"; return node<Kind::Compress>(std::move(c)); },
       {}, "COMPRESS(x, 'zst''d')"},
      {"decode", [] { DecodeFunc d; d.this_ = col("x"); return node<Kind::Decode>(std::move(d)); }, {}, "DECODE(x)"},
      {"decode pairs",
       [] {
         DecodeFunc d;
         d.this_ = col("x");
         // The pairs are flattened in the order they were added, each search value directly before
         // its result. The default goes last, which makes it the unpaired argument at the end.
         d.search_results.emplace_back(num("1"), str("a"));
         d.search_results.emplace_back(num("2"), str("b"));
         d.default_ = str("z");
         return node<Kind::Decode>(std::move(d));
       },
       D::Oracle, "DECODE(x, 1, 'a', 2, 'b', 'z')"},
      {"from_base", [] { FromBase f; f.this_ = str("ff"); f.expression = num("16"); return node<Kind::FromBase>(std::move(f)); },
       {}, "from_base('ff', 16)", true},
      {"to_binary", [] { ToBinary t; t.this_ = col("x"); t.format = "HEX"; return node<Kind::ToBinary>(std::move(t)); },
       D::Snowflake, "TO_BINARY(x, 'HEX')"},
  });
}

TEST(HashFunctions, DigestsEncodingsAndRawEncryption) {
  // Nodes with nothing set still write their name and an empty pair of parentheses, as
  // FARM_FINGERPRINT() shows. The string and the binary decompression are two kinds of node that
  // share the name DECOMPRESS. The key and the vector of ENCRYPT_RAW follow the value in that
  // order.
  run_call_cases({
      {"md5", [] { MD5Digest m; m.this_ = col("x"); return node<Kind::MD5Digest>(std::move(m)); }, {}, "md5(x)", true},
      {"md5 more", [] { MD5Digest m; m.this_ = col("x"); m.expressions = exprs(col("a"), col("b")); return node<Kind::MD5Digest>(std::move(m)); },
       {}, "MD5(x, a, b)"},
      {"sha2 digest", [] { SHA2Digest d; d.this_ = col("x"); d.length = 256; return node<Kind::SHA2Digest>(std::move(d)); },
       {}, "SHA2_DIGEST(x, 256)"},
      {"standard hash", [] { StandardHash h; h.this_ = col("x"); h.expression = str("SHA256"); return node<Kind::StandardHash>(std::move(h)); },
       D::BigQuery, "STANDARD_HASH(x, 'SHA256')"},
      {"farm fingerprint", [] { return node<Kind::FarmFingerprint>(FarmFingerprint{}); }, {}, "FARM_FINGERPRINT()"},
      {"base64 alphabet", [] { Base64Encode b; b.this_ = col("x"); b.alphabet = col("a"); return node<Kind::Base64Encode>(std::move(b)); },
       {}, "BASE64_ENCODE(x, a)"},
      {"try base64", [] { TryBase64DecodeString b; b.this_ = col("x"); return node<Kind::TryBase64DecodeString>(std::move(b)); },
       {}, "try_base64_decode_string(x)", true},
      {"decompress", [] { DecompressString d; d.this_ = col("x"); d.method = "zstd"; return node<Kind::DecompressString>(std::move(d)); },
       {}, "DECOMPRESS(x, 'zstd')"},
      {"decompress", [] { DecompressBinary d; d.this_ = col("x"); d.method = "zstd"; return node<Kind::DecompressBinary>(std::move(d)); },
       {}, "DECOMPRESS(x, 'zstd')"},
      {"convert using", [] { ConvertToCharset c; c.this_ = col("x"); c.dest = id_node("utf8mb4"); return node<Kind::ConvertToCharset>(std::move(c)); },
       D::MySQL, "CONVERT(x USING utf8mb4)"},
      {"decode case", [] { return node<Kind::DecodeCase>(DecodeCase{}); }, {}, "DECODE()"},
      {"encrypt raw", [] { EncryptRaw e; e.this_ = col("x"); e.key = col("k"); e.iv = col("v"); return node<Kind::EncryptRaw>(std::move(e)); },
       {}, "ENCRYPT_RAW(x, k, v)"},
  });
}

TEST(MathFunctions, SafeArithmeticAndNumericCalls) {
  // Shared by three rows to show the prefix per target: Databricks gets TRY_, BigQuery and the
  // case without a dialect get SAFE_.
  auto mul = [] { SafeMultiply m; m.this_ = col("a"); m.expression = col("b"); return node<Kind::SafeMultiply>(std::move(m)); };
  // The TRY_ prefix does not extend to division, which stays SAFE_DIVIDE on Spark. The bucket
  // threshold is not written. In the overflow clause with_count is judged by its presence, so WITH
  // COUNT appears without the column c, and an unset node gives WITHOUT COUNT.
  run_call_cases({
      {"safe multiply", mul, D::Databricks, "TRY_MULTIPLY(a, b)"},
      {"safe multiply", mul, D::BigQuery, "SAFE_MULTIPLY(a, b)"},
      {"safe multiply", mul, {}, "safe_multiply(a, b)", true},
      {"safe subtract", [] { SafeSubtract m; m.this_ = col("a"); m.expression = col("b"); return node<Kind::SafeSubtract>(std::move(m)); },
       D::Spark, "TRY_SUBTRACT(a, b)"},
      {"safe divide", [] { SafeDivide m; m.this_ = col("a"); m.expression = col("b"); return node<Kind::SafeDivide>(std::move(m)); },
       D::Spark, "SAFE_DIVIDE(a, b)"},
      {"truncate", [] { TruncateFunc t; t.this_ = col("x"); t.decimals = num("2"); return node<Kind::TruncFunc>(std::move(t)); },
       D::Oracle, "TRUNCATE(x, 2)"},
      {"width bucket", [] { WidthBucket w; w.this_ = col("x"); w.num_buckets = col("n"); w.threshold = num("1"); return node<Kind::WidthBucket>(std::move(w)); },
       {}, "WIDTH_BUCKET(x, n)"},
      {"to_decfloat", [] { ToDecfloat t; t.this_ = col("x"); t.format = "999.99"; return node<Kind::ToDecfloat>(std::move(t)); },
       {}, "TO_DECFLOAT(x, '999.99')"},
      {"number to str", [] { NumberToStr n; n.this_ = col("x"); n.format = "N2"; n.culture = str("de-de"); return node<Kind::NumberToStr>(std::move(n)); },
       D::TSQL, "FORMAT(x, 'N2', 'de-de')"},
      {"number to str quote", [] { NumberToStr n; n.this_ = col("x"); n.format = "#'"; return node<Kind::NumberToStr>(std::move(n)); },
       D::TSQL, "FORMAT(x, '#''')"},
      {"overflow truncate", [] { OverflowTruncateBehavior o; o.this_ = str("..."); o.with_count = col("c"); return node<Kind::OverflowTruncateBehavior>(std::move(o)); },
       {}, "TRUNCATE '...' WITH COUNT"},
      {"overflow truncate", [] { return node<Kind::OverflowTruncateBehavior>(OverflowTruncateBehavior{}); }, {},
       "truncate without count", true},
  });
}

Expression unnest(bool ordinality, bool with_alias, bool with_offset_alias) {
  UnnestFunc u;
  u.this_ = col("arr");
  // The offset alias has an effect only together with ordinality. BigQuery with both names gives
  // AS v WITH OFFSET AS pos; with v alone the name moves behind OFFSET, and with no name at all
  // the word offset itself is used.
  u.with_ordinality = ordinality;
  if (with_alias) u.alias = ident("v");
  if (with_offset_alias) u.offset_alias = ident("pos");
  return node<Kind::Unnest>(std::move(u));
}

Expression to_map(bool pairs) {
  Struct s;
  if (pairs) {
    // A key and its value are one PropertyEQ expression in an unnamed field. DuckDB writes the
    // pair as 'a': 1 inside braces, and without a dialect it is 'a' => 1 inside brackets.
    s.fields.emplace_back(std::nullopt, bin<Kind::PropertyEQ>(str("a"), num("1")));
    // This entry is not a pair, so it has no key to separate and is written unchanged in both
    // forms.
    s.fields.emplace_back(std::nullopt, col("bare"));
  }
  ToMap m;
  m.this_ = node<Kind::Struct>(std::move(s));
  return node<Kind::ToMap>(std::move(m));
}

TEST(CollectionFunctions, MapsListsAndUnnest) {
  // LIST gets brackets on Materialize and parentheses elsewhere, but a query inside it gets
  // parentheses on Materialize too. ClickHouse's arraySum is a fixed camel-case name, so the
  // lower-case setting must leave its capital S alone.
  run_call_cases({
      {"map pairs",
       [] {
         Map m;
         // There is one more key than there are values. Pairs are written up to the shorter list,
         // so 'c' does not appear.
         m.keys = exprs(str("a"), str("b"), str("c"));
         m.values = exprs(num("1"), num("2"));
         return node<Kind::Map>(std::move(m));
       },
       {}, "MAP('a', 1, 'b', 2)"},
      {"empty map", [] { return node<Kind::VarMap>(VarMap{}); }, {}, "MAP()"},
      {"to_map", [] { return to_map(true); }, D::DuckDB, "MAP {'a': 1, bare}"},
      {"to_map", [] { return to_map(true); }, {}, "MAP['a' => 1, bare]"},
      {"to_map empty", [] { return to_map(false); }, D::DuckDB, "map {}", true},
      {"to_map of a query", [] { ToMap m; m.this_ = select_node(select_a_from_t()); return node<Kind::ToMap>(std::move(m)); },
       D::DuckDB, "MAP(SELECT a FROM t)"},
      {"list", [] { List l; l.expressions = exprs(num("1")); return node<Kind::List>(std::move(l)); }, D::Materialize,
       "LIST[1]"},
      {"list", [] { List l; l.expressions = exprs(num("1")); return node<Kind::List>(std::move(l)); }, {}, "LIST(1)"},
      {"list of a query",
       [] { List l; l.expressions = exprs(select_node(select_a_from_t())); return node<Kind::List>(std::move(l)); },
       D::Materialize, "LIST(SELECT a FROM t)"},
      {"empty list", [] { return node<Kind::List>(List{}); }, D::Materialize, "LIST[]"},
      {"array_sum", [] { ArraySum a; a.this_ = col("x"); return node<Kind::ArraySum>(std::move(a)); }, D::ClickHouse,
       "arraySum(x)", true},
      {"array_sum", [] { ArraySum a; a.this_ = col("x"); return node<Kind::ArraySum>(std::move(a)); }, {}, "array_sum(x)",
       true},
      {"reduce", [] { Reduce r; r.this_ = col("x"); r.merge = col("m"); return node<Kind::Reduce>(std::move(r)); }, {},
       "REDUCE(x, m)"},
      {"array_sort desc", [] { ArraySortFunc a; a.this_ = col("x"); a.desc = true; return node<Kind::ArraySort>(std::move(a)); },
       {}, "ARRAY_SORT(x)"},
      {"columns unpacked",
       [] {
         Columns c;
         c.this_ = str("a.*");
         // The leading asterisk needs a Boolean node that holds true. The next row holds false and
         // is written without it, so the field being set is not enough.
         c.unpack = node<Kind::Boolean>(BooleanLiteral{true});
         return node<Kind::Columns>(std::move(c));
       },
       D::DuckDB, "*COLUMNS('a.*')"},
      {"columns", [] { Columns c; c.this_ = str("a"); c.unpack = node<Kind::Boolean>(BooleanLiteral{false}); return node<Kind::Columns>(std::move(c)); },
       D::DuckDB, "COLUMNS('a')"},
      {"unnest", [] { return unnest(false, false, true); }, {}, "UNNEST(arr)"},
      {"unnest alias", [] { return unnest(false, true, true); }, D::BigQuery, "UNNEST(arr) AS v"},
      {"unnest ordinality", [] { return unnest(true, true, true); }, D::PostgreSQL, "UNNEST(arr) WITH ORDINALITY AS v"},
      {"unnest offset", [] { return unnest(true, false, false); }, D::BigQuery, "unnest(arr) with offset AS offset", true},
      {"unnest offset alias", [] { return unnest(true, true, false); }, D::BigQuery, "UNNEST(arr) WITH OFFSET AS v"},
      {"unnest offset alias", [] { return unnest(true, false, true); }, D::Snowflake, "UNNEST(arr) WITH OFFSET AS pos"},
      {"unnest both aliases", [] { return unnest(true, true, true); }, D::BigQuery,
       "UNNEST(arr) AS v WITH OFFSET AS pos"},
  });
}

Expression array_of(std::vector<Expression> items, bool brackets, bool list_keyword = false) {
  ArrayConstructor a;
  a.expressions = std::move(items);
  // Records whether the array was written with bare brackets or with a keyword. DuckDB and
  // BigQuery keep that difference, as [1, 2] against ARRAY[1, 2]; Hive has the same ARRAY(...) for
  // both.
  a.bracket_notation = brackets;
  a.use_list_keyword = list_keyword;
  return node<Kind::ArrayFunc>(std::move(a));
}

Expression struct_of(std::vector<std::optional<std::string>> names) {
  Struct s;
  int v = 1;
  // Values count up from 1 by position and do not depend on the names, so two structs of equal
  // length differ at most in their field names.
  for (auto& n : names) s.fields.emplace_back(std::move(n), num(std::to_string(v++)));
  return node<Kind::Struct>(std::move(s));
}

TEST(CollectionFunctions, ArrayConstructorsPerTarget) {
  auto one_two = [](bool brackets, bool list = false) {
    // Captures by value, because the returned closure is called after one_two has returned and its
    // parameters are gone.
    return [=] { return array_of(exprs(num("1"), num("2")), brackets, list); };
  };
  // PostgreSQL, Trino and CockroachDB turn bare brackets into ARRAY[...], Spark and Hive into
  // ARRAY(...). A query as the only element gets parentheses on BigQuery and brackets on DuckDB.
  // In the SORT_ARRAY row the order is written and nulls_first is not.
  run_call_cases({
      {"brackets", one_two(true), D::PostgreSQL, "ARRAY[1, 2]"},
      {"brackets", one_two(true), D::Trino, "ARRAY[1, 2]"},
      {"brackets", one_two(true), D::CockroachDB, "ARRAY[1, 2]"},
      {"brackets", one_two(true), D::Spark, "ARRAY(1, 2)"},
      {"brackets", one_two(true), {}, "ARRAY(1, 2)"},
      {"brackets", one_two(true), D::DuckDB, "[1, 2]"},
      {"brackets", one_two(true), D::BigQuery, "[1, 2]"},
      {"brackets", one_two(true), D::Athena, "[1, 2]"},
      {"keyword", one_two(false), D::DuckDB, "ARRAY[1, 2]"},
      {"keyword", one_two(false), D::BigQuery, "ARRAY[1, 2]"},
      {"keyword", one_two(false), D::Hive, "ARRAY(1, 2)"},
      {"list keyword", one_two(false, true), D::DuckDB, "LIST[1, 2]"},
      {"list keyword", one_two(false, true), D::Spark, "LIST(1, 2)"},
      {"lower", one_two(false), {}, "array[1, 2]", true},
      {"lower brackets", one_two(true), D::DuckDB, "[1, 2]", true},
      {"empty", [] { return array_of({}, true); }, D::DuckDB, "[]"},
      {"empty", [] { return array_of({}, true); }, D::PostgreSQL, "ARRAY[]"},
      {"empty", [] { return array_of({}, true); }, D::Hive, "ARRAY()"},
      {"of a query", [] { return array_of(exprs(select_node(select_a_from_t())), false); }, D::BigQuery,
       "ARRAY(SELECT a FROM t)"},
      {"of a query", [] { return array_of(exprs(select_node(select_a_from_t())), false); }, D::DuckDB,
       "ARRAY[SELECT a FROM t]"},
      {"struct call names filled",
       [] {
         // The second call has no name for its value. DuckDB's struct literal needs a key for each
         // field, so the name 'a' is taken over from the first call, whose spelling in upper case
         // makes no difference.
         return array_of(exprs(fn("STRUCT", exprs(alias(num("1"), "a"))), fn("struct", exprs(num("2")))), false);
       },
       D::DuckDB, "ARRAY[{'a': 1}, {'a': 2}]"},
      {"filter", [] { ArrayFilterFunc f; f.this_ = col("a"); f.filter = col("f"); return node<Kind::ArrayFilter>(std::move(f)); },
       {}, "filter(a, f)", true},
      {"sort_array", [] { SortArray s; s.this_ = col("x"); s.asc = Expression::make<Kind::Boolean>(BooleanLiteral{true}); s.nulls_first = col("n"); return node<Kind::SortArray>(std::move(s)); },
       D::Spark, "SORT_ARRAY(x, TRUE)"},
  });
  // The two lengths lie on either side of the line break. Three names of 27 hold 81 characters and
  // are split one per line; three of 26 hold 78 and stay together, although that line is 89
  // characters long with its separators and brackets.
  const std::string e27 = std::string(27, 'e');
  const std::string e26 = std::string(26, 'e');
  EXPECT_EQ(gen(array_of(exprs(col(e27), col(e27), col(e27)), false), D::PostgreSQL, true),
            "ARRAY[\n  " + e27 + ",\n  " + e27 + ",\n  " + e27 + "\n]");
  EXPECT_EQ(gen(array_of(exprs(col(e26), col(e26), col(e26)), false), D::PostgreSQL, true),
            "ARRAY[" + e26 + ", " + e26 + ", " + e26 + "]");
}

TEST(CollectionFunctions, LaterStructsTakeTheFirstStructsFieldNames) {
  using N = std::vector<std::optional<std::string>>;
  auto check = [](std::vector<Expression> in, std::vector<Expression> expected) {
    const std::vector<Expression> out = generator::fill_struct_field_names(in);
    // The loop below indexes both vectors by the size of one, so a mismatch has to stop here.
    // ASSERT leaves only this lambda, and the later calls of check still run.
    ASSERT_EQ(out.size(), expected.size());
    // Nodes are compared, not generated text. The printed index tells which element of the list
    // differs.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i] == expected[i]) << i;
  };
  check(exprs(struct_of(N{"a", "b"}), struct_of(N{{}, {}})), exprs(struct_of(N{"a", "b"}), struct_of(N{"a", "b"})));
  // Names are filled by position and only where one is missing: the later struct keeps its own x
  // and takes just b for the second field.
  check(exprs(struct_of(N{"a", "b"}), struct_of(N{"x", {}})), exprs(struct_of(N{"a", "b"}), struct_of(N{"x", "b"})));
  // Counts that differ, an unnamed first element, an empty first struct and other nodes stay.
  check(exprs(struct_of(N{"a"}), struct_of(N{{}, {}})), exprs(struct_of(N{"a"}), struct_of(N{{}, {}})));
  // Names go from the first element to the later ones and not back, so an unnamed first struct
  // learns nothing from a named second.
  check(exprs(struct_of(N{{}, {}}), struct_of(N{"a", "b"})), exprs(struct_of(N{{}, {}}), struct_of(N{"a", "b"})));
  check(exprs(struct_of(N{}), struct_of(N{{}})), exprs(struct_of(N{}), struct_of(N{{}})));
  check(exprs(struct_of(N{"a"}), Expression(Kind::Null), col("c")),
        exprs(struct_of(N{"a"}), Expression(Kind::Null), col("c")));
  // Struct calls: the unnamed arguments get aliases.
  check(exprs(fn("STRUCT", exprs(alias(num("1"), "a"), alias(num("2"), "b"))), fn("struct", exprs(num("3"), num("4")))),
        exprs(fn("STRUCT", exprs(alias(num("1"), "a"), alias(num("2"), "b"))),
              fn("struct", exprs(alias(num("3"), "a"), alias(num("4"), "b")))));
}

Expression map_of(bool braces, bool keyword, std::size_t values = 2) {
  MapConstructor m;
  m.keys = exprs(str("a"), str("b"));
  m.values = exprs(num("1"), num("2"));
  // Cuts the values to the requested number while both keys stay; with 1, the key 'b' has no value
  // left.
  m.values.resize(values);
  m.curly_brace_syntax = braces;
  m.with_map_keyword = keyword;
  return node<Kind::MapFunc>(std::move(m));
}

Expression str_to_map(std::optional<Expression> pair, std::optional<Expression> kv) {
  StrToMap s;
  s.this_ = col("s");
  // An unset delimiter differs from a given one: Spark, Hive and Databricks fill in ',' between
  // pairs and ':' between key and value, while Presto, Trino and DuckDB write only what is there.
  s.pair_delim = std::move(pair);
  s.key_value_delim = std::move(kv);
  return node<Kind::StrToMap>(std::move(s));
}

TEST(CollectionFunctions, MapsAndStructs) {
  // With too few values the two map forms differ. Braces need whole pairs and stop after 'a': 1,
  // while the array form writes each list in full, ARRAY['a', 'b'] next to ARRAY[1]. The keyword
  // flag matters for braces only, since the array form is a call and has MAP either way.
  run_call_cases({
      {"map braces", [] { return map_of(true, true); }, D::Hive, "MAP {'a': 1, 'b': 2}"},
      {"map braces", [] { return map_of(true, false); }, D::DuckDB, "{'a': 1, 'b': 2}"},
      {"map braces lower", [] { return map_of(true, true); }, {}, "map {'a': 1, 'b': 2}", true},
      {"map arrays", [] { return map_of(false, true); }, D::DuckDB, "MAP(ARRAY['a', 'b'], ARRAY[1, 2])"},
      {"map arrays lower", [] { return map_of(false, false); }, {}, "map(array['a', 'b'], array[1, 2])", true},
      {"map short values", [] { return map_of(true, false, 1); }, {}, "{'a': 1}"},
      {"map short values", [] { return map_of(false, false, 1); }, {}, "MAP(ARRAY['a', 'b'], ARRAY[1])"},
      {"str_to_map", [] { return str_to_map({}, {}); }, D::Spark, "STR_TO_MAP(s, ',', ':')"},
      {"str_to_map", [] { return str_to_map({}, {}); }, D::Presto, "STR_TO_MAP(s)"},
      {"str_to_map", [] { return str_to_map(str(";"), {}); }, D::Spark, "STR_TO_MAP(s, ';', ':')"},
      {"str_to_map", [] { return str_to_map(str(";"), {}); }, D::Trino, "STR_TO_MAP(s, ';')"},
      {"str_to_map", [] { return str_to_map({}, str("=")); }, D::Databricks, "STR_TO_MAP(s, ',', '=')"},
      {"str_to_map", [] { return str_to_map({}, str("=")); }, D::DuckDB, "STR_TO_MAP(s, '=')"},
      {"str_to_map lower", [] { return str_to_map({}, {}); }, D::Hive, "str_to_map(s, ',', ':')", true},
      {"map_insert", [] { MapInsert m; m.this_ = col("m"); m.value = num("2"); m.update_flag = col("u"); return node<Kind::MapInsert>(std::move(m)); },
       {}, "MAP_INSERT(m, 2, u)"},
      {"map_delete", [] { MapDelete m; m.this_ = col("m"); return node<Kind::MapDelete>(std::move(m)); }, {}, "MAP_DELETE(m)"},
      {"named_struct",
       [] {
         NamedStructFunc n;
         // Names and values alternate as ordinary arguments, so the field names stay string
         // literals and do not become aliases.
         n.pairs.emplace_back(str("a"), num("1"));
         n.pairs.emplace_back(str("b"), num("2"));
         return node<Kind::NamedStruct>(std::move(n));
       },
       {}, "named_struct('a', 1, 'b', 2)", true},
      {"struct",
       [] {
         // A field name becomes an alias after its value, and an unnamed field is just the value.
         // The quoted name with a space gets Spark's backticks. In the rows for STRUCT_EXTRACT,
         // DuckDB needs the field as a string, so It's is written 'It''s', while BigQuery uses
         // s.x.
         StructConstructor s;
         s.fields.emplace_back(ident("x"), num("1"));
         s.fields.emplace_back(std::nullopt, num("2"));
         s.fields.emplace_back(ident("my field", true), num("3"));
         return node<Kind::StructFunc>(std::move(s));
       },
       D::Spark, "STRUCT(1 AS x, 2, 3 AS `my field`)"},
      {"struct lower", [] { StructConstructor s; s.fields.emplace_back(ident("x"), num("1")); return node<Kind::StructFunc>(std::move(s)); },
       {}, "struct(1 as x)", true},
      {"struct_extract", [] { StructExtractFunc s; s.this_ = col("s"); s.field = ident("x"); return node<Kind::StructExtract>(std::move(s)); },
       D::DuckDB, "STRUCT_EXTRACT(s, 'x')"},
      {"struct_extract", [] { StructExtractFunc s; s.this_ = col("s"); s.field = ident("It's", true); return node<Kind::StructExtract>(std::move(s)); },
       D::DuckDB, "struct_extract(s, 'It''s')", true},
      {"struct_extract", [] { StructExtractFunc s; s.this_ = col("s"); s.field = ident("x"); return node<Kind::StructExtract>(std::move(s)); },
       D::BigQuery, "s.x"},
      {"struct_extract", [] { StructExtractFunc s; s.this_ = col("s"); s.field = ident("x"); return node<Kind::StructExtract>(std::move(s)); },
       {}, "s.x"},
      {"object_insert", [] { ObjectInsert o; o.this_ = col("o"); o.value = num("1"); return node<Kind::ObjectInsert>(std::move(o)); },
       D::Snowflake, "OBJECT_INSERT(o, 1)"},
  });
}

Expression json_path(Kind kind, std::vector<Expression> paths) {
  JsonPathFunc j;
  j.this_ = col("j");
  j.paths = std::move(paths);
  // Both kinds carry the same JsonPathFunc data, but node takes its kind as a template argument,
  // so the run-time value has to be branched on. Anything other than JsonRemove becomes a
  // JsonExtractPath.
  return kind == Kind::JsonRemove ? node<Kind::JsonRemove>(std::move(j)) : node<Kind::JsonExtractPath>(std::move(j));
}

TEST(JsonFunctions, PathCallsAndClauses) {
  // For PostgreSQL and Redshift the extraction becomes the operator #>. One path is written as its
  // right side directly; two paths, or none, are wrapped in ARRAY[...]. DuckDB gets the call, and
  // JSON_REMOVE is a call on PostgreSQL too.
  run_call_cases({
      {"path one", [] { return json_path(Kind::JsonExtractPath, exprs(str("a"))); }, D::PostgreSQL, "j #> 'a'"},
      {"path two", [] { return json_path(Kind::JsonExtractPath, exprs(str("a"), str("b"))); }, D::Redshift,
       "j #> ARRAY['a', 'b']"},
      {"path none", [] { return json_path(Kind::JsonExtractPath, {}); }, D::PostgreSQL, "j #> array[]", true},
      {"path call", [] { return json_path(Kind::JsonExtractPath, exprs(str("a"))); }, D::DuckDB,
       "JSON_EXTRACT_PATH(j, 'a')"},
      {"remove", [] { return json_path(Kind::JsonRemove, exprs(str("$.a"))); }, D::PostgreSQL, "JSON_REMOVE(j, '$.a')"},
      {"json with unique",
       [] {
         JSON j;
         // Three outcomes hang on this field: a Boolean true writes WITH, a Boolean false writes
         // WITHOUT, and another expression, such as the column in a later row, writes neither.
         j.with_ = node<Kind::Boolean>(BooleanLiteral{true});
         j.unique = true;
         return node<Kind::JSON>(std::move(j));
       },
       {}, "JSON WITH UNIQUE KEYS"},
      {"json without", [] { JSON j; j.with_ = node<Kind::Boolean>(BooleanLiteral{false}); return node<Kind::JSON>(std::move(j)); },
       {}, "JSON WITHOUT"},
      {"json other with", [] { JSON j; j.this_ = col("x"); j.with_ = col("w"); return node<Kind::JSON>(std::move(j)); },
       {}, "json x", true},
      {"json_set modify",
       [] {
         JsonModifyFunc m;
         m.this_ = col("j");
         // The path and its new value are stored as a pair and written as two consecutive
         // arguments after the document.
         m.path_values.emplace_back(str("$.a"), num("1"));
         return node<Kind::JsonSet>(std::move(m));
       },
       D::MySQL, "JSON_SET(j, '$.a', 1)"},
      {"json_keys", [] { JSONKeys k; k.this_ = col("j"); k.expressions = exprs(col("a"), col("b")); return node<Kind::JSONKeys>(std::move(k)); },
       {}, "JSON_KEYS(j, a, b)"},
      {"json_type", [] { JSONType t; t.this_ = col("j"); t.expression = col("p"); return node<Kind::JSONType>(std::move(t)); },
       {}, "JSON_TYPE(j)"},
      {"openjson", [] { OpenJSON o; o.this_ = col("j"); o.path = str("$.a"); return node<Kind::OpenJSON>(std::move(o)); },
       D::TSQL, "OPENJSON(j, '$.a')"},
      {"openjson columns",
       [] {
         OpenJSON o;
         o.this_ = col("j");
         // The column list is not an argument of the call: it follows the closing parenthesis in a
         // WITH clause of its own. The row above sets a path instead, which does go inside.
         o.expressions = exprs(col("a"), col("b"));
         return node<Kind::OpenJSON>(std::move(o));
       },
       D::TSQL, "openjson(j) with (a, b)", true},
  });
  OpenJSON o;
  o.this_ = col("j");
  o.expressions = exprs(col("a"), col("b"));
  // Pretty output puts each column on its own line with four spaces, and the closing parenthesis
  // returns to the margin. Without a path the call keeps a single argument.
  EXPECT_EQ(gen(node<Kind::OpenJSON>(std::move(o)), D::TSQL, true), "OPENJSON(j) WITH (\n    a,\n    b\n)");
}

TEST(JsonFunctions, PathSplitting) {
  using V = std::vector<std::string>;
  EXPECT_EQ(generator::split_json_path("$.a.b"), (V{"a", "b"}));
  // Dots and brackets both end a segment, and an index comes out as text, so [0] gives the string
  // "0" without its brackets.
  EXPECT_EQ(generator::split_json_path("$.store.book[0].title"), (V{"store", "book", "0", "title"}));
  EXPECT_EQ(generator::split_json_path("$['first name'].x"), (V{"first name", "x"}));
  // A wildcard adds no segment at all, so the path reads as if it were $.a.b.
  EXPECT_EQ(generator::split_json_path("$.a[*].b"), (V{"a", "b"}));
  EXPECT_EQ(generator::split_json_path("$"), V{});
  // A dot with nothing after it adds no empty segment, so the result equals that of the bare root.
  EXPECT_EQ(generator::split_json_path("$."), V{});
  EXPECT_EQ(generator::split_json_path(""), V{});
  // Brackets differ from dots here: an empty pair does add an empty string, while the doubled dot
  // in $.a..b further down adds nothing.
  EXPECT_EQ(generator::split_json_path("a[]"), (V{"a", ""}));
  // The leading $ is optional; the result is the same as for $.a.b.
  EXPECT_EQ(generator::split_json_path("a.b"), (V{"a", "b"}));
  // A dot inside quotes belongs to the name and does not split it.
  EXPECT_EQ(generator::split_json_path("$['x.y']"), (V{"x.y"}));
  // A bracket that is opened at the very end counts like an empty pair and leaves an empty last
  // segment.
  EXPECT_EQ(generator::split_json_path("$.a["), (V{"a", ""}));
  // Quote characters are dropped wherever they occur within the brackets. A doubled quote is
  // therefore not read as an escaped one, and it''s comes out as its.
  EXPECT_EQ(generator::split_json_path("$['it''s']"), (V{"its"}));
  EXPECT_EQ(generator::split_json_path("$.a..b"), (V{"a", "b"}));
  // Without a closing quote or bracket the segment runs to the end of the input, and the dot after
  // unclosed stays part of it.
  EXPECT_EQ(generator::split_json_path("$['unclosed.x"), (V{"unclosed.x"}));
  // Bytes outside ASCII are carried over unchanged. The bracket after the last escape also ends
  // it: a hex escape in C++ takes in as many hex digits as follow.
  EXPECT_EQ(generator::split_json_path("$.caf\xC3\xA9[1]"), (V{"caf\xC3\xA9", "1"}));
}

TEST(ScalarFunctions, ChildErrorsEndTheWriter) {
  SubstringFunc s;
  s.this_ = col("x");
  // The failing node sits in the second operand, after x could already be written. The expected
  // result is exactly the child's own error, with no partial text and no extra wording from the
  // SUBSTRING writer.
  s.start = unwritable();
  EXPECT_EQ(strict_error(node<Kind::Substring>(std::move(s)), D::PostgreSQL), unwritable_error());
}

}  // namespace
}  // namespace vernatic::gentest
