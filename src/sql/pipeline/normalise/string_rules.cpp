// Rows of the later name table for strings, regular expressions and splitting.
#include <array>
#include <bit>
#include <cstdint>

#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

constexpr DialectSet kHiveTargets = kHiveFamily;

Expression is_null_of(Expression x) { return binary<Kind::Is>(std::move(x), null_node()); }

Expression upper_of(Expression x) {
  UnaryFunc u;
  u.this_ = std::move(x);
  return Expression::make<Kind::Upper>(std::move(u));
}

// CONCAT('\Q', x, '\E'): a delimiter taken literally by a Java-style regular expression.
Expression quoted_pattern(Expression x) { return call("CONCAT", args_of(str_lit("\\Q"), std::move(x), str_lit("\\E"))); }

// T-SQL's CHAR is its code page's character, none past 255: its call form writes that for every target.
Outcome char_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.to(DialectSet::of(D::MySQL, D::TSQL, D::SingleStore)) || pair.from(kTsqlFamily))
    return Outcome::decline();
  return renamed(node, "CHR");
}

// The arguments as DECODE's list form, which the DECODE builder reads as a CASE.
Outcome decode_as_case(Expression& node, const Pair& pair) {
  DecodeCase d;
  d.expressions = std::move(fn_of(node).args);
  Expression list = Expression::make<Kind::DecodeCase>(std::move(d));
  return run_action(Action::DecodeAsCase, list, pair);
}

Outcome decode_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n == 1) {
    if (pair.to(kHiveTargets)) return Outcome::done(call("DECODE", args_of(take_arg(node, 0), str_lit("utf-8"))));
    if (pair.to(kTrinoFamily)) return renamed(node, "FROM_UTF8");
    return same_name(node);
  }
  if (n < 3 || pair.to(DialectSet::of(D::Snowflake, D::Spark, D::Redshift, D::Oracle, D::Databricks, D::Teradata)))
    return Outcome::decline();
  return decode_as_case(node, pair);
}

Outcome encode_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(kHiveTargets)) return Outcome::done(call("ENCODE", args_of(take_arg(node, 0), str_lit("utf-8"))));
  if (pair.to(kTrinoFamily)) return renamed(node, "TO_UTF8");
  return same_name(node);
}

Outcome farm_fingerprint(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(kRedshift)) return renamed(node, "FARMFINGERPRINT64");
  if (pair.to(kClickHouse)) return renamed(node, "farmFingerprint64");
  return Outcome::decline();
}

Outcome isnan_rule(Expression& node, const Pair& pair) {
  // A target with neither name has a form of the test, found by the source's own name.
  if (!function_vocabulary::is_open(pair.target) && !function_vocabulary::has(pair.target, "ISNAN") &&
      !function_vocabulary::has(pair.target, "IS_NAN"))
    return Outcome::decline();
  const DialectSet underscored =
      DialectSet::of(D::PostgreSQL, D::BigQuery, D::Trino, D::Presto, D::Redshift, D::ClickHouse, D::Athena);
  return renamed(node, pair.to(underscored) ? "IS_NAN" : "ISNAN");
}

// Snowflake's score is a percentage and ignores case.
Outcome jarowinkler(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kDuckDB) || pair.to(kClickHouse)) {
    Expression a = upper_of(take_arg(node, 0));
    Expression b = upper_of(take_arg(node, 1));
    if (pair.to(kClickHouse)) return Outcome::done(call("jaroWinklerSimilarity", args_of(std::move(a), std::move(b))));
    Expression score = binary<Kind::Mul>(call("JARO_WINKLER_SIMILARITY", args_of(std::move(a), std::move(b))), int_lit(100));
    return Outcome::done(cast_node(std::move(score), DataType(DataType::Int{})));
  }
  return same_name(node);
}

Outcome left_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (std::optional<Expression> kept = left_right_negative_count(node, false, pair.source, pair.target))
    return Outcome::done(std::move(*kept));
  // SQLite has no LEFT (the word is a join keyword there).
  if (pair.to(DialectSet::of(D::Hive, D::Trino, D::Presto, D::Athena, D::SQLite)))
    return Outcome::done(call("SUBSTRING", args_of(take_arg(node, 0), int_lit(1), take_arg(node, 1))));
  if (pair.to(kSparkPair) && pair.from(kTsqlFamily))
    return Outcome::done(
        call("LEFT", args_of(cast_node(take_arg(node, 0), DataType(DataType::VarChar{})), take_arg(node, 1))));
  return Outcome::decline();
}

Outcome levenshtein(Expression& node, const Pair& pair) {
  if (pair.to(kBigQuery)) return renamed(node, "EDIT_DISTANCE");
  if (pair.to(kDrill)) return renamed(node, "LEVENSHTEIN_DISTANCE");
  return Outcome::decline();
}

// SQLite's like(X, Y) is Y LIKE X: the pattern comes first.
Outcome like_rule(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  const bool pattern_first = pair.from(kSQLite);
  LikeOp op;
  op.left = take_arg(node, pattern_first ? 1 : 0);
  op.right = take_arg(node, pattern_first ? 0 : 1);
  if (argc(node) >= 3) op.escape = take_arg(node, 2);
  return Outcome::done(Expression::make<Kind::Like>(std::move(op)));
}

Outcome nvl_rule(Expression& node, const Pair&) {
  return argc(node) >= 3 ? renamed(node, "COALESCE") : Outcome::decline();
}

Outcome regexp_split(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kHiveTargets)) return renamed(node, "SPLIT");
  if (pair.to(kDuckDB)) return renamed(node, "STR_SPLIT_REGEX");
  return renamed(node, "REGEXP_SPLIT");
}

// MySQL matches without case under its default collation; the other sources keep case.
Expression pattern_keeping_case(Expression p, const Pair& pair) {
  if (pattern_case_differs(false, pair)) return case_ignoring_pattern(std::move(p));
  if (!pair.to(DialectSet::of(D::MySQL)) || pair.from(kMysqlPair)) return p;
  return case_sensitive_pattern(std::move(p));
}

// DuckDB's REGEXP_FULL_MATCH (its ~ too) matches the whole text, REGEXP_MATCHES any part of it.
Outcome regexp_match(Expression& node, const Pair& pair) {
  if (argc(node) < 2 || pair.to(kDuckDB)) return Outcome::decline();
  const bool whole = iequals(fn_of(node).name, "REGEXP_FULL_MATCH");
  if (!whole && pair.from(kRegexpMatchesGivesMatches)) return Outcome::decline();
  std::optional<Expression> flags;
  if (argc(node) >= 3) flags = take_arg(node, 2);
  Expression p = take_arg(node, 1);
  if (whole && !pair.to(kWholeTextMatch)) p = whole_text_pattern(std::move(p));
  if (!flags) p = pattern_keeping_case(std::move(p), pair);
  return Outcome::done(regexp_like_of(take_arg(node, 0), std::move(p), std::move(flags)));
}

// PostgreSQL's REGEXP_MATCHES is a set: a row for each match, and none where nothing matches, so
// that the query loses the rows without a match. No call of another dialect gives that.
Outcome regexp_match_set(Expression&, const Pair& pair) {
  if (!pair.from(kRegexpMatchesGivesMatches) || pair.to(kRegexpMatchesGivesMatches)) return Outcome::decline();
  return Outcome::done(Result<Expression>(
      unexpected(Error::unsupported("REGEXP_MATCHES as a set of matches", dialect_name(pair.target)))));
}

Outcome rlike_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kDuckDB)) return renamed(node, pair.from(kSnowflake) ? "REGEXP_FULL_MATCH" : "REGEXP_MATCHES");
  Expression x = take_arg(node, 0);
  return Outcome::done(regexp_like_of(std::move(x), match_pattern_for_target(take_arg(node, 1), false, pair), std::nullopt));
}

// The delimiter is a regular expression in the Hive family and plain text elsewhere.
Outcome split_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  // PostgreSQL has no SPLIT; its STRING_TO_ARRAY reads a plain delimiter, and an empty one gives
  // the whole text, as Snowflake does.
  if (pair.to(DialectSet::of(D::PostgreSQL)) && !pair.from(kHiveFamily)) return renamed(node, "STRING_TO_ARRAY");
  if (pair.from(kHiveFamily)) {
    if (pair.to(kTrinoFamily)) return renamed(node, "REGEXP_SPLIT");
    if (pair.to(kDuckDB)) return renamed(node, "STR_SPLIT_REGEX");
    return same_name(node);
  }
  if (pair.from(kTrinoFamily | DialectSet::of(D::Doris, D::StarRocks)) && pair.to(kHiveTargets))
    return Outcome::done(call("SPLIT", args_of(take_arg(node, 0), quoted_pattern(take_arg(node, 1)))));
  if (pair.from(kSnowflake) && pair.to(kDuckDB)) {
    // Snowflake splits on no delimiter into the whole text and on NULL into NULL.
    std::vector<std::pair<Expression, Expression>> whens;
    const Expression& s = arg(node, 0);
    const Expression& d = arg(node, 1);
    whens.emplace_back(is_null_of(deep_copy(d)), null_node());
    ::vernatic::Array whole;
    whole.expressions.push_back(deep_copy(s));
    whens.emplace_back(binary<Kind::Eq>(deep_copy(d), str_lit("")), Expression::make<Kind::Array>(std::move(whole)));
    Expression split = call("STR_SPLIT", args_of(take_arg(node, 0), take_arg(node, 1)));
    return Outcome::done(case_node(std::nullopt, std::move(whens), std::move(split)));
  }
  return Outcome::decline();
}

// Snowflake counts parts from 1, reads 0 as 1 and negatives from the end, and gives the whole text
// back for an empty delimiter.
// What SPLIT_PART makes of part 0: the empty text (DuckDB), the first part (Snowflake); the other
// dialects fail on it.
constexpr DialectSet kSplitPartZeroEmpty = DialectSet::of(D::DuckDB);
constexpr DialectSet kSplitPartZeroFirst = DialectSet::of(D::Snowflake);

// Part 0 read as the source reads it, for a target that reads it otherwise: a written 0 is the
// empty text or part 1, a part the text does not show is tested for 0.
std::optional<Outcome> split_part_zero(Expression& node, const Pair& pair) {
  const bool empty = pair.from(kSplitPartZeroEmpty) && !pair.to(kSplitPartZeroEmpty);
  const bool first = pair.from(kSplitPartZeroFirst) && !pair.to(kSplitPartZeroFirst) && !pair.to(kDuckDB);
  if (!empty && !first) return std::nullopt;
  Expression& n = fn_of(node).args[2];
  const std::optional<std::int64_t> v = numeric_literal_sign_value(n);
  if (v && *v != 0) return std::nullopt;
  if (first) {
    if (v) {
      n = int_lit(1);
      return std::nullopt;
    }
    if (transforms::unrepeatable(n)) return std::nullopt;
    Expression zero = binary<Kind::Eq>(n.clone(), int_lit(0));
    n = case_node(std::nullopt, when_of(std::move(zero), int_lit(1)), std::move(n));
    return std::nullopt;
  }
  const Expression& text = arg(node, 0);
  const Expression& delimiter = arg(node, 1);
  if (transforms::unrepeatable(text) || transforms::unrepeatable(delimiter) || (!v && transforms::unrepeatable(n)))
    return Outcome::done(unexpected(Error::unsupported("SPLIT_PART of part 0 of a value that cannot be repeated",
                                                       dialect_name(pair.target))));
  Expression unknown = binary<Kind::Or>(is_null_of(text.clone()), is_null_of(delimiter.clone()));
  Expression none = case_node(std::nullopt, when_of(std::move(unknown), null_node()), str_lit(""));
  if (v) return Outcome::done(std::move(none));
  Expression zero = binary<Kind::Eq>(n.clone(), int_lit(0));
  Expression part = call("SPLIT_PART", args_of(take_arg(node, 0), take_arg(node, 1), take_arg(node, 2)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(zero), std::move(none)), std::move(part)));
}

Outcome split_part(Expression& node, const Pair& pair) {
  if (argc(node) != 3) return Outcome::decline();
  if (std::optional<Outcome> zero = split_part_zero(node, pair)) return std::move(*zero);
  if (pair.from(kSplitPartPastEndNull) && !pair.to(kSplitPartPastEndNull)) {
    // The Trino family answers NULL for a part past the last, the others an empty text: the parts
    // are one more than the delimiters (none for an empty delimiter, which the CASE then passes).
    const Expression& s = arg(node, 0);
    const Expression& d = arg(node, 1);
    Expression removed = call("REPLACE", args_of(deep_copy(s), deep_copy(d), str_lit("")));
    Expression delimiters = binary<Kind::Div>(paren(binary<Kind::Sub>(char_length_of(s), char_length_of(removed))),
                                              call("NULLIF", args_of(char_length_of(d), int_lit(0))));
    Expression past = binary<Kind::Gt>(deep_copy(arg(node, 2)), binary<Kind::Add>(int_lit(1), std::move(delimiters)));
    Expression part = call("SPLIT_PART", args_of(take_arg(node, 0), take_arg(node, 1), take_arg(node, 2)));
    return Outcome::done(case_node(std::nullopt, when_of(std::move(past), null_node()), std::move(part)));
  }
  if (!pair.from(kSnowflake) || !pair.to(kDuckDB)) return same_name(node);
  auto part = [&] {
    const Expression& c = arg(node, 2);
    return paren(case_node(std::nullopt, when_of(binary<Kind::Eq>(deep_copy(c), int_lit(0)), int_lit(1)), deep_copy(c)));
  };
  std::vector<std::pair<Expression, Expression>> inner;
  inner.emplace_back(binary<Kind::Or>(binary<Kind::Eq>(part(), int_lit(1)), binary<Kind::Eq>(part(), num_lit("-1"))),
                     deep_copy(arg(node, 0)));
  Expression whole = case_node(std::nullopt, std::move(inner), str_lit(""));
  Expression empty = binary<Kind::Eq>(deep_copy(arg(node, 1)), str_lit(""));
  Expression p = part();
  Expression split = call("SPLIT_PART", args_of(take_arg(node, 0), take_arg(node, 1), std::move(p)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(empty), std::move(whole)), std::move(split)));
}

Outcome split_to_array(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n != 1 && n != 2) return Outcome::decline();
  Expression s = take_arg(node, 0);
  Expression d = n == 2 ? take_arg(node, 1) : str_lit(",");
  const char* name = pair.to(kPostgreSQL) ? "STRING_TO_ARRAY"
                     : pair.to(kDuckDB)   ? "STR_SPLIT"
                     : pair.to(kRedshift) ? "SPLIT_TO_ARRAY"
                                          : "SPLIT";
  return Outcome::done(call(name, args_of(std::move(s), std::move(d))));
}

// ClickHouse puts the separator first.
Outcome split_by_regexp(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  const char* name = pair.to(kHiveTargets) ? "SPLIT" : pair.to(kDuckDB) ? "STR_SPLIT_REGEX" : nullptr;
  if (!name) return Outcome::decline();
  return Outcome::done(call(name, args_of(take_arg(node, 1), take_arg(node, 0))));
}

Outcome split_by_string(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kHiveTargets))
    return Outcome::done(call("SPLIT", args_of(take_arg(node, 1), quoted_pattern(take_arg(node, 0)))));
  const char* name = pair.to(kDuckDB) ? "STR_SPLIT" : pair.to(DialectSet::of(D::Doris)) ? "SPLIT_BY_STRING" : nullptr;
  if (!name) return Outcome::decline();
  return Outcome::done(call(name, args_of(take_arg(node, 1), take_arg(node, 0))));
}

Outcome str_split(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(kHiveTargets))
    return Outcome::done(call("SPLIT", args_of(take_arg(node, 0), quoted_pattern(take_arg(node, 1)))));
  if (pair.to(kPostgresPair)) return renamed(node, "STRING_TO_ARRAY");
  if (pair.to(DialectSet::of(D::Doris, D::StarRocks))) return renamed(node, "SPLIT_BY_STRING");
  if (pair.to(kDuckDB)) return renamed(node, "STR_SPLIT");
  return renamed(node, "SPLIT");
}

Outcome unicode_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(kMySQL)) {
    ConvertToCharset c;
    c.this_ = take_arg(node, 0);
    c.dest = ident_node("utf32");
    return Outcome::done(call("ORD", args_of(Expression::make<Kind::ConvertToCharset>(std::move(c)))));
  }
  if (pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return same_name(node);
  if (pair.to(kOracle)) return Outcome::done(call("ASCII", args_of(call("UNISTR", args_of(take_arg(node, 0))))));
  return renamed(node, "ASCII");
}

// XOR(a, b, ...): the logical operator for the MySQL family, except from DuckDB, whose XOR is
// bitwise; Doris and StarRocks read no XOR operator and get its AND/OR form.
Outcome xor_rule(Expression& node, const Pair& pair) {
  if (argc(node) < 2 || pair.to(kClickHouse)) return Outcome::decline();
  std::vector<Expression>& a = fn_of(node).args;
  const bool bitwise_source = pair.from(kDuckDB);
  if (pair.to(kMysqlFamily) && !bitwise_source) {
    Xor x;
    x.expressions = std::move(a);
    Expression logical = Expression::make<Kind::Xor>(std::move(x));
    if (pair.to(DialectSet::of(D::Doris, D::StarRocks))) return run_action(Action::XorExpansion, logical, pair);
    return Outcome::done(std::move(logical));
  }
  // SQLite has no XOR function; its writer spells the bitwise operator out with | and &.
  const bool bitwise = pair.to(DialectSet::of(D::PostgreSQL, D::BigQuery, D::Redshift)) ||
                       (bitwise_source && pair.to(kMysqlFamily | kSQLite));
  if (!bitwise && !pair.to(kTrinoPair)) return same_name(node);
  Expression acc = std::move(a[0]);
  for (std::size_t i = 1; i < a.size(); ++i)
    acc = bitwise ? binary<Kind::BitwiseXor>(std::move(acc), std::move(a[i]))
                  : call("BITWISE_XOR", args_of(std::move(acc), std::move(a[i])));
  return Outcome::done(std::move(acc));
}


// ---- regular expressions, hashing and encodings

Outcome as_written(Expression& node) {
  const std::string name = fn_of(node).name;
  return Outcome::done(call(name, std::move(fn_of(node).args)));
}

template <Kind K>
Expression text_case(Expression x) {
  UnaryFunc f;
  f.this_ = std::move(x);
  return Expression::make<K>(std::move(f));
}

// The hex of a call of these digests is the target's digest itself where the source's digest is
// bytes and the target's is their hex text already.
bool digest_is_hex_text(const Expression& x, const Pair& pair) {
  if (!pair.from(kDigestBytes)) return false;
  if (call_named(x, "MD5")) return pair.to(kMd5HexText);
  if (call_named(x, "SHA1") || call_named(x, "SHA")) return pair.to(kSha1HexText);
  if (call_named(x, "SHA256")) return pair.to(kSha256HexText);
  return false;
}

// A value PostgreSQL holds as bytes: a bytes literal, a cast to a binary type, or a digest of the
// SHA-2 family (its MD5 is hex text).
bool bytes_in_postgres(const Expression& x) {
  if (const Literal* l = x.get_if<Kind::Literal>()) return l->get_if<Literal::HexString>() || l->get_if<Literal::ByteString>();
  if (const Cast* c = x.get_if<Kind::Cast>()) return c->to.is<DataType::VarBinary>() || c->to.is<DataType::Binary>() || c->to.is<DataType::Blob>();
  return call_named(x, "SHA256") || call_named(x, "SHA224") || call_named(x, "SHA384") || call_named(x, "SHA512");
}

// HEX of a column, whose type the text does not show, where the target's call reads a number
// otherwise than the source's or takes integers only: the target asks the value's type as it runs.
// The digits come in lower case from PostgreSQL's forms and in upper case from the others'; a
// NULL stays NULL, or is '' from SQLite.
std::optional<Expression> hex_of_column(Expression& node, const Pair& pair, bool& lower_digits) {
  const Expression* x = &arg(node, 0);
  x = &without_parens(*x);
  if (!x->is(Kind::Column)) return std::nullopt;
  // PostgreSQL's TO_HEX of an INTEGER (and of a SMALLINT, which it widens to one) writes 32 bits'
  // two's complement; DuckDB's HEX writes every integer in 64: its narrow integers keep 32 there.
  if (pair.from(kPostgreSQL) && pair.to(kDuckDB)) {
    In narrow;
    narrow.this_ = call("TYPEOF", args_of(x->clone()));
    for (const char* type : {"INTEGER", "SMALLINT", "TINYINT"}) narrow.expressions.push_back(str_lit(type));
    Expression low = binary<Kind::BitwiseAnd>(cast_node(x->clone(), DataType(DataType::BigInt{})), int_lit(4294967295LL));
    lower_digits = false;
    return case_node(std::nullopt, when_of(Expression::make<Kind::In>(std::move(narrow)), call("HEX", args_of(std::move(low)))),
                     call("HEX", args_of(x->clone())));
  }
  const bool digits = pair.from(kHexOfNumberDigits);
  const bool as_text = pair.from(kHexOfNumberText);
  if (!digits && !as_text) return std::nullopt;
  const auto text_of = [&] { return cast_node(x->clone(), DataType(DataType::Text{})); };
  const auto null_as_empty = [&](Expression e) -> Expression {
    if (!as_text) return e;
    return call("COALESCE", args_of(std::move(e), str_lit("")));
  };
  std::optional<Expression> out;
  if (pair.to(kPostgreSQL)) {
    // A bytea's text is its hex after \x; a cast through text binds for every type. The integer
    // arm also asks for digits only, which a constant folds to false before its cast is tried.
    const auto type_is = [&](const char* type) {
      return binary<Kind::Eq>(cast_node(call("PG_TYPEOF", args_of(x->clone())), DataType(DataType::Text{})),
                              str_lit(type));
    };
    std::vector<std::pair<Expression, Expression>> whens;
    whens.emplace_back(type_is("bytea"), call("SUBSTRING", args_of(text_of(), int_lit(3))));
    if (digits) {
      Expression integer = binary<Kind::Or>(binary<Kind::Or>(type_is("smallint"), type_is("integer")), type_is("bigint"));
      Expression only_digits =
          binary<Kind::Eq>(call("TRANSLATE", args_of(text_of(), str_lit("-0123456789"), str_lit(""))), str_lit(""));
      whens.emplace_back(binary<Kind::And>(paren(std::move(integer)), std::move(only_digits)),
                         call("TO_HEX", args_of(cast_node(text_of(), DataType(DataType::BigInt{})))));
    }
    Expression bytes = call("CONVERT_TO", args_of(text_of(), str_lit("UTF8")));
    out = case_node(std::nullopt, std::move(whens), call("ENCODE", args_of(std::move(bytes), str_lit("hex"))));
    lower_digits = true;
  } else if (pair.to(kSQLite) && digits) {
    std::vector<std::pair<Expression, Expression>> whens;
    whens.emplace_back(str_lit("integer"), call("PRINTF", args_of(str_lit("%X"), x->clone())));
    whens.emplace_back(str_lit("null"), null_node());
    out = case_node(call("TYPEOF", args_of(x->clone())), std::move(whens), call("HEX", args_of(x->clone())));
    lower_digits = false;
  } else if (pair.to(kDuckDB) && as_text) {
    std::vector<std::pair<Expression, Expression>> whens;
    whens.emplace_back(str_lit("BLOB"), call("HEX", args_of(x->clone())));
    out = case_node(call("TYPEOF", args_of(x->clone())), std::move(whens),
                    call("HEX", args_of(cast_node(x->clone(), DataType(DataType::Text{})))));
    lower_digits = false;
  } else if (pair.to(DialectSet::of(D::MySQL, D::TiDB, D::SingleStore)) && as_text) {
    // A number cast to bytes is the bytes of its text there.
    out = call("HEX", args_of(cast_node(x->clone(), DataType(DataType::VarBinary{}))));
    lower_digits = false;
  }
  if (!out) return std::nullopt;
  return null_as_empty(std::move(*out));
}

// HEX and TO_HEX: the digits in the source's letter case. PostgreSQL's TO_HEX takes integers
// only, so a text written out is encoded; SQLite's HEX reads a number as its text, so a number
// written out is printed in hex.
Outcome hex_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  const bool lower = pair.from(kHexLowerCase);
  const auto in_case = [&](Expression e, bool target_lower) {
    if (lower == target_lower) return e;
    return lower ? text_case<Kind::Lower>(std::move(e)) : text_case<Kind::Upper>(std::move(e));
  };
  if (digest_is_hex_text(arg(node, 0), pair)) return Outcome::done(in_case(take_arg(node, 0), true));
  if (pair.source != pair.target) {
    bool lower_digits = false;
    if (std::optional<Expression> typed = hex_of_column(node, pair, lower_digits))
      return Outcome::done(in_case(std::move(*typed), lower_digits));
  }
  // SQLite's HEX of a number is the hex of its text, and of NULL ''.
  if (pair.from(kSQLite) && !pair.to(kSQLite)) {
    if (const CompactText* n = number_text(arg(node, 0)))
      fn_of(node).args[0] = str_lit(std::string(n->view()));
    else if (const std::optional<std::int64_t> v = numeric_literal_sign_value(arg(node, 0)))
      fn_of(node).args[0] = str_lit(std::to_string(*v));
    else if (arg(node, 0).is(Kind::Null))
      fn_of(node).args[0] = str_lit("");
  }
  // PostgreSQL writes a negative integer in its 32 bits' two's complement, the others in 64.
  if (pair.from(kPostgreSQL) && !pair.to(kPostgreSQL))
    if (const std::optional<std::int64_t> v = numeric_literal_sign_value(arg(node, 0)); v && *v < 0 && *v >= -2147483648LL)
      fn_of(node).args[0] = int_lit(*v + 4294967296LL);
  // A NULL gives NULL (SQLite's own HEX gives ''; PostgreSQL cannot type a bare NULL).
  if (!pair.from(kSQLite) && arg(node, 0).is(Kind::Null) && pair.to(kSQLite | DialectSet::of(D::PostgreSQL)))
    return Outcome::done(null_node());
  // A negative integer is written in 64 bits' two's complement outside PostgreSQL, whose TO_HEX of an
  // int4 keeps 32.
  if (!pair.from(kPostgreSQL) && pair.to(kPostgreSQL))
    if (const std::optional<std::int64_t> v = numeric_literal_sign_value(arg(node, 0)); v && *v < 0)
      fn_of(node).args[0] = cast_node(take_arg(node, 0), DataType(DataType::BigInt{}));
  if (pair.to(DialectSet::of(D::PostgreSQL, D::Redshift))) {
    if (pair.to(kPostgreSQL) && bytes_in_postgres(arg(node, 0)))
      return Outcome::done(in_case(call("ENCODE", args_of(take_arg(node, 0), str_lit("hex"))), true));
    if (pair.to(kPostgreSQL) && string_text(arg(node, 0))) {
      Expression bytes = call("CONVERT_TO", args_of(take_arg(node, 0), str_lit("UTF8")));
      return Outcome::done(in_case(call("ENCODE", args_of(std::move(bytes), str_lit("hex"))), true));
    }
    return Outcome::done(in_case(call("TO_HEX", std::move(fn_of(node).args)), true));
  }
  // A whole number's digits: a number written out, arithmetic of whole numbers, or any value of
  // PostgreSQL's TO_HEX, which takes integers only.
  const auto whole_number = [&](const Expression& x) {
    if (number_text(x) || numeric_literal_sign_value(x) || pair.from(kPostgresPair)) return true;
    return x.is(Kind::Add) || x.is(Kind::Sub) || x.is(Kind::Mul) || x.is(Kind::Neg) || x.is(Kind::BitwiseAnd) ||
           x.is(Kind::BitwiseOr) || x.is(Kind::BitwiseXor) || x.is(Kind::BitwiseNot) || x.is(Kind::BitwiseLeftShift) ||
           x.is(Kind::BitwiseRightShift);
  };
  if (pair.to(kSQLite) && !pair.from(kSQLite) && whole_number(arg(node, 0))) {
    // PRINTF writes a NULL as 0: a value that may be NULL keeps its NULL.
    Expression x = take_arg(node, 0);
    const bool known = number_text(x) || numeric_literal_sign_value(x) || transforms::unrepeatable(x);
    Expression printed = call("PRINTF", args_of(str_lit("%X"), x.clone()));
    if (!known) printed = case_node(std::nullopt, when_of(is_null_node(std::move(x)), null_node()), std::move(printed));
    return Outcome::done(in_case(std::move(printed), false));
  }
  // DuckDB's TO_HEX is the lower-case hex of another dialect's rules: its HEX is upper case.
  if (pair.to(kDuckDB)) return Outcome::done(in_case(call("HEX", std::move(fn_of(node).args)), false));
  if (pair.to(DialectSet::of(D::Trino, D::Presto))) return Outcome::done(in_case(call("TO_HEX", std::move(fn_of(node).args)), false));
  if (pair.to(kHiveFamily | kMysqlFamily | DialectSet::of(D::TiDB, D::SQLite)))
    return Outcome::done(in_case(call("HEX", std::move(fn_of(node).args)), false));
  return as_written(node);
}

// BIT_COUNT of a 64-bit integer, where the target's literal is a 32-bit INTEGER: a negative one
// has 64 bits to count.
Outcome bit_count_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || arg(node, 0).is(Kind::Cast)) return Outcome::decline();
  // The other way, DuckDB's negative INTEGER literal has 32 bits to count.
  if (pair.from(kDuckDB) && pair.to(kIntegersIn64Bits))
    if (const std::optional<std::int64_t> v = numeric_literal_sign_value(arg(node, 0)); v && *v < 0 && *v >= INT32_MIN)
      return Outcome::done(int_lit(std::popcount(static_cast<std::uint32_t>(*v))));
  if (!pair.from(kIntegersIn64Bits) || !pair.to(kDuckDB)) return Outcome::decline();
  fn_of(node).args[0] = cast_node(take_arg(node, 0), DataType(DataType::BigInt{}));
  return as_written(node);
}

Outcome ilike_rule(Expression& node, const Pair&) {
  if (argc(node) < 2) return Outcome::decline();
  LikeOp op;
  op.left = take_arg(node, 0);
  op.right = take_arg(node, 1);
  if (argc(node) >= 3) op.escape = take_arg(node, 2);
  return Outcome::done(Expression::make<Kind::ILike>(std::move(op)));
}

Outcome regexp_like_rule(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(kDuckDB))
    return renamed_first(node, pair.from(kSnowflake) ? "REGEXP_FULL_MATCH" : "REGEXP_MATCHES", std::min<std::size_t>(argc(node), 3));
  std::optional<Expression> flags;
  if (argc(node) >= 3) flags = take_arg(node, 2);
  Expression x = take_arg(node, 0);
  Expression p = match_pattern_for_target(take_arg(node, 1), flags.has_value(), pair);
  return Outcome::done(regexp_like_of(std::move(x), std::move(p), std::move(flags)));
}

// Which group a two-argument REGEXP_EXTRACT gives: 0 is the whole match, 1 the first group.
int default_group_of_source(const Pair& pair) { return pair.from(DialectSet::of(D::DuckDB, D::Trino, D::Presto)) ? 0 : 1; }
int default_group_of_target(const Pair& pair) {
  return pair.to(DialectSet::of(D::BigQuery, D::DuckDB, D::Trino, D::Presto)) ? 0 : 1;
}

Outcome regexp_extract(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  // The Hive family answers a failed match with ''; PostgreSQL reads the group out of REGEXP_MATCH.
  if ((n == 2 || n == 3) && pair.from(kHiveFamily) && pair.to(DialectSet::of(D::PostgreSQL))) {
    const CompactText* g = n == 3 ? number_text(arg(node, 2)) : nullptr;
    if (n == 3 && (!g || *g == "0")) return Outcome::decline();
    Expression s = take_arg(node, 0);
    Expression p = take_arg(node, 1);
    Expression group = n == 3 ? take_arg(node, 2) : int_lit(1);
    // A NULL text or pattern stays NULL.
    Expression missing = is_null_of(deep_copy(s));
    if (!string_text(p)) missing = binary<Kind::Or>(std::move(missing), is_null_of(deep_copy(p)));
    Expression unmatched = case_node(std::nullopt, when_of(std::move(missing), null_node()), str_lit(""));
    return Outcome::done(
        call("COALESCE", args_of(regexp_match_group(std::move(s), std::move(p), std::move(group)), std::move(unmatched))));
  }
  // The Trino family answers a failed match with NULL, DuckDB with ''.
  if ((n == 2 || n == 3) && pair.from(kTrinoFamily) && pair.to(kDuckDB)) {
    Expression matches = call("REGEXP_MATCHES", args_of(deep_copy(arg(node, 0)), deep_copy(arg(node, 1))));
    Expression extract = call("REGEXP_EXTRACT", std::move(fn_of(node).args));
    return Outcome::done(case_node(std::nullopt, when_of(std::move(matches), std::move(extract)), null_node()));
  }
  if (n == 2) {
    if (pair.to(kSnowflake)) return renamed(node, "REGEXP_SUBSTR");
    const int gs = default_group_of_source(pair);
    if (gs == default_group_of_target(pair)) return same_name(node);
    fn_of(node).args.push_back(int_lit(gs));
    return renamed(node, "REGEXP_EXTRACT");
  }
  if (n == 3 && pair.to(kBigQuery)) {
    const CompactText* g = number_text(arg(node, 2));
    if (g && *g == "0") return renamed_first(node, "REGEXP_EXTRACT", 2);
    return Outcome::decline();
  }
  if (n == 4 && pair.to(kSnowflake)) {
    Expression s = take_arg(node, 0);
    Expression p = take_arg(node, 1);
    Expression group = take_arg(node, 2);
    return Outcome::done(
        call("REGEXP_SUBSTR", args_of(std::move(s), std::move(p), int_lit(1), int_lit(1), take_arg(node, 3), std::move(group))));
  }
  return Outcome::decline();
}

Outcome regexp_substr(Expression& node, const Pair& pair) {
  if (argc(node) == 2 && pattern_case_differs(false, pair)) {
    fn_of(node).args[1] = case_ignoring_pattern(take_arg(node, 1));
    return Outcome::done(call("REGEXP_SUBSTR", std::move(fn_of(node).args)));
  }
  // MariaDB answers a failed match with '', the others with NULL.
  if (argc(node) == 2 && pair.to(DialectSet::of(D::MySQL)) && !pair.from(kMysqlPair))
    return Outcome::done(null_if_no_match(call("REGEXP_SUBSTR", args_of(take_arg(node, 0), pattern_keeping_case(take_arg(node, 1), pair)))));
  if (argc(node) != 3 || !pair.to(DialectSet::of(D::DuckDB, D::Spark, D::Trino, D::Presto, D::Databricks)))
    return Outcome::decline();
  Expression from = call("SUBSTRING", args_of(take_arg(node, 0), take_arg(node, 2)));
  return Outcome::done(call("REGEXP_EXTRACT", args_of(std::move(from), take_arg(node, 1))));
}

Outcome hashbytes(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || pair.to(DialectSet::of(D::TSQL))) return Outcome::decline();
  const CompactText* algorithm = string_text(arg(node, 0));
  if (!algorithm) return Outcome::decline();
  const std::string algo = upper(*algorithm);
  Expression x = take_arg(node, 1);
  if (algo == "MD5") return Outcome::done(call("MD5", args_of(std::move(x))));
  if (algo == "SHA1") return Outcome::done(call(pair.to(kSparkPair) ? "SHA" : "SHA1", args_of(std::move(x))));
  if (algo == "SHA2_256") return Outcome::done(call("SHA2", args_of(std::move(x), int_lit(256))));
  if (algo == "SHA2_512") return Outcome::done(call("SHA2", args_of(std::move(x), int_lit(512))));
  return Outcome::done(call("HASHBYTES", args_of(str_lit(algo), std::move(x))));
}

Outcome unhex_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(kHiveFamily)) return renamed(node, "UNHEX");
  if (pair.to(kTrinoPair)) return renamed(node, "FROM_HEX");
  if (pair.to(kBigQuery)) {
    // BigQuery's digests are bytes already: a hex text of them is what FROM_HEX reads.
    Expression a = take_arg(node, 0);
    const bool digest = call_named(a, "MD5") || call_named(a, "SHA1") || call_named(a, "SHA256") || call_named(a, "SHA512");
    if (digest) a = call("TO_HEX", args_of(std::move(a)));
    return Outcome::done(call("FROM_HEX", args_of(std::move(a))));
  }
  return as_written(node);
}

Outcome spark_codec(Expression& node, const Pair& pair, const char* name) {
  if (argc(node) != 1 || !pair.to(kSparkPair)) return Outcome::decline();
  return Outcome::done(call(name, args_of(take_arg(node, 0), str_lit("utf-8"))));
}
Outcome to_utf8(Expression& node, const Pair& pair) { return spark_codec(node, pair, "ENCODE"); }
Outcome from_utf8(Expression& node, const Pair& pair) { return spark_codec(node, pair, "DECODE"); }

Outcome strtol(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kTrinoPair)) return Outcome::decline();
  return renamed(node, "FROM_BASE");
}

Outcome to_base64(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kHive)) return Outcome::decline();
  return renamed(node, "BASE64");
}
Outcome from_base64(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kHive)) return Outcome::decline();
  return renamed(node, "UNBASE64");
}

constexpr std::array kChar{&char_rule};
constexpr std::array kDecode{&decode_rule};
constexpr std::array kEncode{&encode_rule};
constexpr std::array kFarmFingerprint{&farm_fingerprint};
constexpr std::array kIsNan{&isnan_rule};
constexpr std::array kJaroWinkler{&jarowinkler};
constexpr std::array kLeft{&left_rule};
constexpr std::array kLevenshtein{&levenshtein};
constexpr std::array kLike{&like_rule};
constexpr std::array kNvl{&nvl_rule};
constexpr std::array kRegexpMatch{&regexp_match};
constexpr std::array kRegexpMatches{&regexp_match_set, &regexp_match};
constexpr std::array kRegexpSplit{&regexp_split};
constexpr std::array kRlike{&rlike_rule};
constexpr std::array kSplit{&split_rule};
constexpr std::array kSplitPart{&split_part};
constexpr std::array kSplitToArray{&split_to_array};
constexpr std::array kSplitByRegexp{&split_by_regexp};
constexpr std::array kSplitByString{&split_by_string};
constexpr std::array kStrSplit{&str_split};
constexpr std::array kUnicode{&unicode_rule};
constexpr std::array kXor{&xor_rule};
constexpr std::array kHex{&hex_rule};
constexpr std::array kBitCount{&bit_count_rule};
constexpr std::array kIlike{&ilike_rule};
constexpr std::array kRegexpLike{&regexp_like_rule};
constexpr std::array kRegexpExtract{&regexp_extract};
constexpr std::array kRegexpSubstr{&regexp_substr};
constexpr std::array kHashbytes{&hashbytes};
constexpr std::array kUnhex{&unhex_rule};
constexpr std::array kToUtf8{&to_utf8};
constexpr std::array kFromUtf8{&from_utf8};
constexpr std::array kStrtol{&strtol};
constexpr std::array kToBase64{&to_base64};
constexpr std::array kFromBase64{&from_base64};

// ---- string position area

// CHARINDEX(needle, haystack[, start]) as LOCATE, which takes the same arguments, as INSTR,
// which takes the haystack first, or as the position node for targets whose own search has
// another name (ClickHouse's has the start, the Trino family's moves the search); a start below
// 1 counts as 1 in CHARINDEX, and finds nothing in LOCATE or searches from the end in INSTR, so
// it is raised to 1.
Outcome charindex_as_locate(Expression& node, const Pair& pair);

// A start below one searches from the first character, which every target's form reads alike.
Outcome charindex_start_below_one(Expression& node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.size() != 3 || !pair.from(kSearchStartBelowOneAsOne) || pair.to(kSearchStartBelowOneAsOne))
    return Outcome::decline();
  const std::optional<std::int64_t> start = numeric_literal_sign_value(f->args[2]);
  if (start && *start >= 1) return Outcome::decline();
  if (start) {
    f->args[2] = int_lit(1);
  } else {
    // A start the text does not show is raised to 1 where it falls below, by the target's search
    // where it has one of its own.
    if (Outcome searched = charindex_as_locate(node, pair); !searched.declined()) return searched;
    if (transforms::unrepeatable(f->args[2])) return Outcome::decline();
    Expression below = binary<Kind::Lt>(f->args[2].clone(), int_lit(1));
    f->args[2] = case_node(std::nullopt, when_of(std::move(below), int_lit(1)), std::move(f->args[2]));
  }
  Outcome searched = charindex_as_locate(node, pair);
  return searched.declined() ? Outcome::done(std::move(node)) : std::move(searched);
}

Outcome charindex_as_locate(Expression& node, const Pair& pair) {
  constexpr DialectSet kLocate = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks);
  constexpr DialectSet kInstr = DialectSet::of(D::Oracle, D::Teradata, D::Exasol);
  constexpr DialectSet kNode = kClickHouse | kTrinoFamily;
  const std::size_t n = argc(node);
  const bool locate = pair.to(kLocate) && !pair.from(kLocate);
  const bool as_node = pair.to(kNode) && !pair.from(kNode);
  if ((n != 2 && n != 3) || (!locate && !as_node && !(pair.to(kInstr) && !pair.from(kInstr))))
    return Outcome::decline();
  Expression needle = take_arg(node, 0);
  Expression haystack = take_arg(node, 1);
  std::optional<Expression> start;
  if (n == 3) {
    start = take_arg(node, 2);
    const CompactText* text = number_text(*start);
    const std::optional<std::int64_t> v = text ? parse_i64(*text) : std::nullopt;
    if (!v || *v < 1) start = call("GREATEST", args_of(std::move(*start), int_lit(1)));
  }
  if (as_node) {
    StrPosition p;
    p.this_ = std::move(haystack);
    p.substr = std::move(needle);
    const bool moved = start.has_value() && pair.to(kTrinoFamily);
    p.position = std::move(start);
    Expression found = Expression::make<Kind::StrPosition>(std::move(p));
    // The Trino family's third STRPOS argument counts occurrences, so the search itself is moved.
    if (moved) return run_action(Action::StrPositionNode, found, pair);
    return Outcome::done(std::move(found));
  }
  std::vector<Expression> args = locate ? args_of(std::move(needle), std::move(haystack))
                                        : args_of(std::move(haystack), std::move(needle));
  if (start) args.push_back(std::move(*start));
  return Outcome::done(call(locate ? "LOCATE" : "INSTR", std::move(args)));
}

constexpr std::array kCharindex{&charindex_start_below_one, &charindex_as_locate};

// ---- casts and numerics area: SHA2 for DuckDB

// MySQL's SHA2(x, 256) (0 means 256) is DuckDB's SHA256, both lower-case hex; DuckDB has no
// other width, so those calls stay as written.
Outcome sha2_for_duckdb(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kDuckDB) || pair.from(kDuckDB)) return Outcome::decline();
  const auto* text = number_text(arg(node, 1));
  const std::optional<std::int64_t> bits = text ? parse_i64(*text) : std::nullopt;
  if (!bits || (*bits != 256 && *bits != 0)) return Outcome::decline();
  return Outcome::done(call("SHA256", args_of(take_arg(node, 0))));
}

// PostgreSQL's SHA224 .. SHA512 answer bytes: a source whose digest is its hex text gets the
// bytes of the text's UTF-8 digested and written in hex.
Expression postgres_hex_digest(int bits, Expression x) {
  Expression bytes = call("CONVERT_TO", args_of(std::move(x), str_lit("UTF8")));
  return call("ENCODE", args_of(call("SHA" + std::to_string(bits), args_of(std::move(bytes))), str_lit("hex")));
}

Outcome sha2_for_postgres(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kPostgreSQL) || !pair.from(kSha2HexText)) return Outcome::decline();
  const auto* text = number_text(arg(node, 1));
  const std::optional<std::int64_t> bits = text ? parse_i64(*text) : std::nullopt;
  if (!bits || (*bits != 0 && *bits != 224 && *bits != 256 && *bits != 384 && *bits != 512)) return Outcome::decline();
  return Outcome::done(postgres_hex_digest(*bits == 0 ? 256 : static_cast<int>(*bits), take_arg(node, 0)));
}

Outcome sha256_for_postgres(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kPostgreSQL) || !pair.from(kSha256HexText)) return Outcome::decline();
  return Outcome::done(postgres_hex_digest(256, take_arg(node, 0)));
}

constexpr std::array kSha2{&sha2_for_duckdb, &sha2_for_postgres};
constexpr std::array kSha256{&sha256_for_postgres};

constexpr std::array kRows{
    // ---- string position area
    NameArm{"CHARINDEX", kCharindex},
    NameArm{"CHAR", kChar},
    NameArm{"DECODE", kDecode},
    NameArm{"ENCODE", kEncode},
    NameArm{"FARM_FINGERPRINT", kFarmFingerprint},
    NameArm{"ISNAN", kIsNan},
    NameArm{"IS_NAN", kIsNan},
    NameArm{"JAROWINKLER_SIMILARITY", kJaroWinkler},
    NameArm{"LEFT", kLeft},
    NameArm{"LEVENSHTEIN", kLevenshtein},
    NameArm{"LIKE", kLike},
    NameArm{"NVL", kNvl},
    NameArm{"REGEXP_FULL_MATCH", kRegexpMatch},
    NameArm{"REGEXP_MATCHES", kRegexpMatches},
    NameArm{"REGEXP_SPLIT", kRegexpSplit},
    NameArm{"STR_SPLIT_REGEX", kRegexpSplit},
    NameArm{"RLIKE", kRlike},
    NameArm{"SPLIT", kSplit},
    NameArm{"SPLIT_PART", kSplitPart},
    NameArm{"SPLIT_TO_ARRAY", kSplitToArray},
    NameArm{"SPLITBYREGEXP", kSplitByRegexp},
    NameArm{"SPLITBYSTRING", kSplitByString},
    NameArm{"STR_SPLIT", kStrSplit},
    NameArm{"STRING_TO_ARRAY", kStrSplit},
    NameArm{"UNICODE", kUnicode},
    NameArm{"XOR", kXor},
    NameArm{"HEX", kHex},
    NameArm{"BIT_COUNT", kBitCount},
    NameArm{"TO_HEX", kHex},
    NameArm{"ILIKE", kIlike},
    NameArm{"REGEXP_LIKE", kRegexpLike},
    NameArm{"REGEXP_EXTRACT", kRegexpExtract},
    NameArm{"REGEXP_SUBSTR", kRegexpSubstr},
    NameArm{"HASHBYTES", kHashbytes},
    NameArm{"UNHEX", kUnhex},
    NameArm{"FROM_HEX", kUnhex},
    NameArm{"TO_UTF8", kToUtf8},
    NameArm{"FROM_UTF8", kFromUtf8},
    NameArm{"STRTOL", kStrtol},
    NameArm{"TO_BASE64", kToBase64},
    NameArm{"FROM_BASE64", kFromBase64},
    // ---- casts and numerics area
    NameArm{"SHA2", kSha2},
    NameArm{"SHA256", kSha256},
};

}  // namespace

const std::span<const NameArm> kStringNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
