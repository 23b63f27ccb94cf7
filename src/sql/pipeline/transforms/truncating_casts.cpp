// Casts whose reading differs between source and target. CAST(x AS INT) truncating where the
// target's cast rounds: the fraction goes first. An operand
// whose text does not show it to be a number is read as an exact decimal before it is truncated,
// so that a text of digits still casts as it did.
#include "sql/pipeline/transforms/truncating_casts.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/condition_numbers.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;
using normalise::DialectSet;
using D = DialectType;

// Targets without TRY_CAST whose normaliser writes one as a guarded cast, held to the type's bounds
// and read as the source reads a text: a cast that answers NULL for a text it cannot read is that.
constexpr DialectSet kGuardedTryCasts = DialectSet::of(D::PostgreSQL, D::MySQL, D::SQLite);
// Targets that spell the truncation TRUNCATE(x, 0).
constexpr DialectSet kTruncateWithDigits = DialectSet::of(D::MySQL);
// How a target takes a regular expression's group out of a text: PostgreSQL's REGEXP_MATCH gives
// an array of the groups (NULL without a match), DuckDB's REGEXP_EXTRACT the group ('' without one).
constexpr DialectSet kRegexpGroupByMatch = DialectSet::of(D::PostgreSQL);
constexpr DialectSet kRegexpGroupByExtract = DialectSet::of(D::DuckDB);
// The decimal an operand of unknown type is read as: one wide enough for a double's fraction where
// the target's bare DECIMAL has a size (DuckDB's keeps three places, Snowflake's none).
bool bare_decimal_is_sized(DialectType target) { return !dialect_semantics(target).bare_decimal_size.empty(); }

// A type of the integer family, also as a name a dialect's transform keeps in its own spelling
// (Fabric's INT), and ClickHouse's Nullable(T) of one, which these steps meet before it reads as T.
bool is_integer_type(const DataType& t) {
  if (const auto* n = t.get_if<DataType::Nullable>()) return is_integer_type(*n->inner);
  return normalise::is_whole_type(t, normalise::WholeReader::Casts);
}

bool is_number_type(const DataType& t) {
  return is_integer_type(t) || t.is<DataType::Decimal>() || t.is<DataType::Float>() || t.is<DataType::Double>();
}

bool is_arithmetic_kind(const Expression& e) {
  return e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Div) || e.is(Kind::Mod) ||
         e.is(Kind::Neg);
}

// A fraction is possible and the text shows a number.
bool shows_number(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_number(p->this_);
  if (number_text(e)) return true;
  if (const Cast* c = e.get_if<Kind::Cast>()) return is_number_type(c->to);
  return is_arithmetic_kind(e);
}

// Nothing to truncate, or a text the cast parses.
bool leaves_as_is(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return leaves_as_is(p->this_);
  if (const CompactText* n = number_text(e)) return n->view().find_first_of(".eE") == std::string_view::npos;
  if (const Cast* c = e.get_if<Kind::Cast>(); c && is_integer_type(c->to)) return true;
  return e.is(Kind::Literal) || e.is(Kind::Null) || e.is(Kind::Boolean);
}

Expression truncated(Expression x, DialectType target) {
  if (kTruncateWithDigits.has(target)) return call("TRUNCATE", args_of(std::move(x), int_lit(0)));
  if (!shows_number(x)) {
    DataType::Decimal d;
    if (bare_decimal_is_sized(target)) {
      d.precision = 38;
      d.scale = 10;
    }
    x = cast_node(std::move(x), DataType(std::move(d)));
  }
  return call("TRUNC", args_of(std::move(x)));
}

Expression truncating_cast(Expression node, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_integer_type(c->to) || leaves_as_is(c->this_)) return node;
  c->this_ = truncated(std::move(c->this_), target);
  return node;
}

// A number, a boolean or NULL, which every target casts alike.
bool casts_without_text(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return casts_without_text(p->this_);
  return shows_number(e) || e.is(Kind::Null) || e.is(Kind::Boolean);
}

// A literal text a float cast reads as an infinity or NaN ('Infinity', '-inf', 'NaN', any case,
// between blanks): the cast of it does not fail, and the normaliser writes its value for each target.
bool float_word(const Expression& e, const DataType& to) {
  const CompactText* text = normalise::string_text(e);
  if (!text || !(to.is<DataType::Double>() || to.is<DataType::Float>())) return false;
  std::string_view t = text->view();
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (normalise::iequals(t, "nan")) return true;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  return normalise::iequals(t, "inf") || normalise::iequals(t, "infinity");
}

// The test a cast must pass where a text that is no number must give NULL, read off the cast
// as the source wrote it (the truncation then builds casts of its own).
std::optional<Expression> failure_test(const Expression& node, DialectType target) {
  const Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_number_type(c->to) || casts_without_text(c->this_) ||
      float_word(c->this_, c->to))
    return std::nullopt;
  // An integer cast reads no exponent ('1e3' fails, or is 1 where a leading number is read).
  return normalise::number_text_test(c->this_, target,
                                     is_integer_type(c->to) ? normalise::NumberGrammar::Fraction
                                                            : normalise::NumberGrammar::Number);
}

// A target whose CAST takes a default for a failed conversion needs no test.
Expression null_on_conversion_error(Expression node, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_number_type(c->to) || casts_without_text(c->this_) ||
      !generator_dialect_facts(target).cast_default_on_conversion_error)
    return node;
  c->default_ = Expression::make<Kind::Null>();
  return node;
}

// The source's cast to an integer type cuts an exact number's fraction, the target's rounds it.
bool decimal_casts_differ(DialectType source, DialectType target) {
  return dialect_semantics(source).decimal_integer_cast == RoundTies::TowardZero &&
         dialect_semantics(target).decimal_integer_cast == RoundTies::AwayFromZero;
}

bool failed_number_casts_differ(DialectType source, DialectType target) {
  const FailedNumberCast to = dialect_semantics(target).failed_number_cast;
  return dialect_semantics(source).failed_number_cast == FailedNumberCast::Null &&
         (to == FailedNumberCast::Error || to == FailedNumberCast::LeadingNumber);
}

// The texts each reading of a cast to BOOLEAN takes as true and as false, lower case.
struct BooleanWords {
  std::span<const std::string_view> truths, falsehoods;
};
constexpr std::string_view kPrefixTrue[] = {"t", "tr", "tru", "true", "y", "ye", "yes", "on", "1"};
constexpr std::string_view kPrefixFalse[] = {"f", "fa", "fal", "fals", "false", "n", "no", "of", "off", "0"};
constexpr std::string_view kLetterTrue[] = {"t", "true", "y", "yes", "1"};
constexpr std::string_view kLetterFalse[] = {"f", "false", "n", "no", "0"};
constexpr std::string_view kOnOffTrue[] = {"t", "true", "y", "yes", "on", "1"};
constexpr std::string_view kOnOffFalse[] = {"f", "false", "n", "no", "off", "0"};
constexpr std::string_view kWordTrue[] = {"true"};
constexpr std::string_view kWordFalse[] = {"false"};

std::optional<BooleanWords> boolean_words(TextBoolean b) {
  switch (b) {
    case TextBoolean::Prefixes: return BooleanWords{kPrefixTrue, kPrefixFalse};
    case TextBoolean::Letters: return BooleanWords{kLetterTrue, kLetterFalse};
    case TextBoolean::LettersOnOff: return BooleanWords{kOnOffTrue, kOnOffFalse};
    case TextBoolean::Words: return BooleanWords{kWordTrue, kWordFalse};
    case TextBoolean::Number: return BooleanWords{};
    case TextBoolean::Unstated: return std::nullopt;
  }
  return std::nullopt;
}

bool all_in(std::span<const std::string_view> words, std::span<const std::string_view> of) {
  return std::all_of(words.begin(), words.end(),
                     [&](std::string_view w) { return std::find(of.begin(), of.end(), w) != of.end(); });
}

// The source reads words the target does not read alike (a text the source refuses is no matter).
bool boolean_casts_differ(DialectType source, DialectType target) {
  const TextBoolean from = dialect_semantics(source).text_boolean_cast;
  const std::optional<BooleanWords> s = boolean_words(from);
  const std::optional<BooleanWords> t = boolean_words(dialect_semantics(target).text_boolean_cast);
  if (from == TextBoolean::Number || !s || !t) return false;
  return !all_in(s->truths, t->truths) || !all_in(s->falsehoods, t->falsehoods);
}

}  // namespace

namespace {

// BOOLEAN, or BigQuery's BOOL read by its name.
bool is_truth_type(const DataType& t) {
  const DataType::Custom* named = t.get_if<DataType::Custom>();
  return t.is<DataType::Boolean>() ||
         (named && (normalise::iequals(named->name, "BOOL") || normalise::iequals(named->name, "BOOLEAN")));
}

// The truth the source gives an operand whose type the text does not show (a column), which may
// hold a text or a number: the words the source reads in its text, else a number's truth (not 0),
// NULL for any other text. Nothing where the source reads no words or the target cannot test a
// number's text.
std::optional<Expression> truth_of_unknown(const Expression& x, DialectType source, DialectType target) {
  const std::optional<BooleanWords> words = boolean_words(dialect_semantics(source).text_boolean_cast);
  if (!words || words->truths.empty()) return std::nullopt;
  // This step runs before the source's patterns are respelt for the target.
  std::optional<Expression> number =
      normalise::number_text_test(x, target, normalise::NumberGrammar::Number, source);
  const bool try_cast = generator_dialect_facts(target).try_cast_form == TryCastForm::TryCast;
  if (!number && !try_cast) return std::nullopt;
  auto text = [&] { return cast_node(x.clone(), DataType(DataType::Text{})); };
  auto test = [&](std::span<const std::string_view> list) {
    In in;
    in.this_ = call("LOWER", args_of(call("TRIM", args_of(text()))));
    for (std::string_view w : list) in.expressions.push_back(str_lit(w));
    return Expression::make<Kind::In>(std::move(in));
  };
  // A number's truth: tested where the target can test its text, else its TRY_CAST (NULL for a text).
  BinaryOp ne;
  if (number) {
    ne.left = cast_node(text(), DataType(DataType::Double{}));
  } else {
    Cast tried;
    tried.this_ = text();
    tried.to = DataType(DataType::Double{});
    ne.left = Expression::make<Kind::TryCast>(std::move(tried));
  }
  ne.right = int_lit(0);
  Expression truth = Expression::make<Kind::Neq>(std::move(ne));
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(test(words->truths), normalise::bool_node(true));
  whens.emplace_back(test(words->falsehoods), normalise::bool_node(false));
  if (!number) return case_node(std::nullopt, std::move(whens), std::move(truth));
  whens.emplace_back(std::move(*number), std::move(truth));
  return case_node(std::nullopt, std::move(whens), std::nullopt);
}

// CAST(text AS BOOLEAN) as the words the source reads: a literal folded, a computed text tested
// against them (NULL for any other text, which the source refuses or answers NULL for).
Expression boolean_cast_as_source(Expression node, DialectType source, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_truth_type(c->to) || casts_without_text(c->this_)) return node;
  if (!shows_text(c->this_)) {
    std::optional<Expression> truth = truth_of_unknown(c->this_, source, target);
    return truth ? std::move(*truth) : std::move(node);
  }
  const BooleanWords words = *boolean_words(dialect_semantics(source).text_boolean_cast);
  auto lower = [](std::string_view t) {
    std::string out(t);
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (char& ch : out) ch = quorlane::base::ascii_lower(ch);
    return out;
  };
  auto has = [](std::span<const std::string_view> list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
  };
  if (const CompactText* text = normalise::string_text(c->this_)) {
    const std::string w = lower(text->view());
    if (has(words.truths, w)) return normalise::bool_node(true);
    if (has(words.falsehoods, w)) return normalise::bool_node(false);
    return node;
  }
  auto test = [&](Expression x, std::span<const std::string_view> list) {
    In in;
    in.this_ = call("LOWER", args_of(call("TRIM", args_of(std::move(x)))));
    for (std::string_view w : list) in.expressions.push_back(str_lit(w));
    return Expression::make<Kind::In>(std::move(in));
  };
  Expression x = std::move(c->this_);
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(test(x.clone(), words.truths), normalise::bool_node(true));
  whens.emplace_back(test(std::move(x), words.falsehoods), normalise::bool_node(false));
  return case_node(std::nullopt, std::move(whens), std::nullopt);
}

// TRY_CAST (or SAFE_CAST) of a text to BOOLEAN as the words the source reads, NULL for any other
// text as the source answers: a literal folded, a computed text tested against the words, a column
// read as the text or the number it may be.
Expression try_boolean_cast_as_source(Expression node, DialectType source, DialectType target) {
  if (!node.is(Kind::TryCast) && !node.is(Kind::SafeCast)) return node;
  Cast& c = node.is(Kind::SafeCast) ? node.get<Kind::SafeCast>() : node.get<Kind::TryCast>();
  if (c.format || c.default_ || !is_truth_type(c.to) || casts_without_text(c.this_)) return node;
  if (!shows_text(c.this_)) {
    std::optional<Expression> truth = truth_of_unknown(c.this_, source, target);
    return truth ? std::move(*truth) : std::move(node);
  }
  Expression read =
      boolean_cast_as_source(cast_node(std::move(c.this_), DataType(DataType::Boolean{})), source, target);
  // A literal the source reads as no word stays a cast: its TRY_CAST answers NULL.
  if (read.is(Kind::Cast)) return normalise::null_node();
  return read;
}

// The source's TRY_CAST to BOOLEAN reads words that the target cannot test for (it has no TRY_CAST)
// or reads otherwise.
bool try_boolean_casts_differ(DialectType source, DialectType target) {
  const std::optional<BooleanWords> s = boolean_words(dialect_semantics(source).text_boolean_cast);
  if (!s || s->truths.empty() || generator_dialect_facts(source).try_cast_form == TryCastForm::Cast) return false;
  return generator_dialect_facts(target).try_cast_form == TryCastForm::Cast || boolean_casts_differ(source, target);
}

// The sources that read a text cast to an integer by the number it begins with ('12abc' is 12, 'abc'
// is 0), where the target's cast refuses such a text or answers NULL.
bool leading_number_casts_differ(DialectType source, DialectType target) {
  const FailedNumberCast to = dialect_semantics(target).failed_number_cast;
  return dialect_semantics(source).failed_number_cast == FailedNumberCast::LeadingNumber &&
         (to == FailedNumberCast::Error || to == FailedNumberCast::Null);
}

// The whole number a text begins with, after blanks, as the source reads it: a sign and digits;
// "0" where there are none.
std::string leading_integer(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
  const std::size_t start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == digits) return "0";
  return std::string(t.substr(start, i - start));
}

// The number a text begins with, after blanks, as the source reads it for a cast to a fraction type:
// a sign, digits with a point, and an exponent with digits; "0" where there are none.
std::string leading_number(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
  const std::size_t start = i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  bool any = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    any = digits() || any;
  }
  if (!any) return "0";
  std::size_t end = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits()) end = i;
  }
  std::string out(t.substr(start, end - start));
  // A point with no digit after it ('3.') or before it ('.5') is read by every target once completed.
  const std::size_t dot = out.find('.');
  if (dot != std::string::npos && (dot + 1 == out.size() || !(out[dot + 1] >= '0' && out[dot + 1] <= '9')))
    out.insert(dot + 1, "0");
  if (dot != std::string::npos && (dot == 0 || !(out[dot - 1] >= '0' && out[dot - 1] <= '9'))) out.insert(dot, "0");
  return out;
}

// CAST(text AS INT) of an operand whose text shows it to be text, read by the number it begins with:
// a literal at once, a computed text through a regular expression (NULL stays NULL, a text that
// begins with no number is 0). A cast to a fraction type (REAL, DOUBLE, DECIMAL) reads a fraction
// and an exponent too. An operand of unknown type keeps its cast.
// A cast to an integer type; MySQL's SIGNED and UNSIGNED reach these steps under their own names.
bool casts_to_whole(const Cast& c) {
  const auto* custom = c.to.get_if<DataType::Custom>();
  return is_integer_type(c.to) ||
         (custom && (normalise::iequals(custom->name, "signed") || normalise::iequals(custom->name, "unsigned")));
}

bool casts_to_fraction(const Cast& c) {
  return c.to.is<DataType::Double>() || c.to.is<DataType::Float>() || c.to.is<DataType::Decimal>();
}

bool leading_integer_cast(Expression& node, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !shows_text(c->this_)) return false;
  const bool whole = casts_to_whole(*c);
  if (!whole && !casts_to_fraction(*c)) return false;
  if (const CompactText* text = normalise::string_text(c->this_)) {
    c->this_ = str_lit(whole ? leading_integer(text->view()) : leading_number(text->view()));
    return true;
  }
  if (!kRegexpGroupByMatch.has(target) && !kRegexpGroupByExtract.has(target)) return false;
  Expression x = std::move(c->this_);
  // A fraction's pattern takes a point with digits on either side, and an exponent with digits; its
  // digits are completed ('3.' and '.5' read as 3.0 and 0.5) by the cast, which reads both.
  Expression pattern = str_lit(whole ? "^\\s*([+-]?[0-9]+)" : "^\\s*([+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?)");
  Expression found = null_node();
  if (kRegexpGroupByMatch.has(target)) {
    Subscript group;
    group.this_ = paren(call("REGEXP_MATCH", args_of(x.clone(), std::move(pattern))));
    group.index = int_lit(1);
    found = Expression::make<Kind::Subscript>(std::move(group));
  } else {
    RegexpExtractFunc extract;
    extract.this_ = x.clone();
    extract.pattern = std::move(pattern);
    extract.group = int_lit(1);
    found = call("NULLIF", args_of(Expression::make<Kind::RegexpExtract>(std::move(extract)), str_lit("")));
  }
  Expression present = normalise::not_node(binary<Kind::Is>(std::move(x), normalise::null_node()));
  VarArgFunc either;
  either.expressions.push_back(std::move(found));
  either.expressions.push_back(case_node(std::nullopt, when_of(std::move(present), str_lit("0")), std::nullopt));
  c->this_ = Expression::make<Kind::Coalesce>(std::move(either));
  return true;
}

// CAST(column AS INT), whose type the text does not show, where the target can tell a text from a
// number as the query runs: the test and the reading of the text by the number it begins with, the
// cast itself being left to read a number. A target that reads a text so itself keeps its cast for
// one. Nothing where the target cannot tell.
std::optional<std::pair<Expression, Expression>> leading_integer_of_column(const Expression& node, DialectType target) {
  const Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !(casts_to_whole(*c) || casts_to_fraction(*c)) || !c->this_.is(Kind::Column))
    return std::nullopt;
  std::optional<Expression> is_text = normalise::text_value_test(c->this_, target);
  if (!is_text) return std::nullopt;
  if (dialect_semantics(target).failed_number_cast == FailedNumberCast::LeadingNumber)
    return std::pair<Expression, Expression>(std::move(*is_text), node.clone());
  Expression of_text = node.clone();
  Cast& text_cast = of_text.get<Kind::Cast>();
  text_cast.this_ = cast_node(std::move(text_cast.this_), DataType(DataType::Text{}));
  if (!leading_integer_cast(of_text, target)) return std::nullopt;
  return std::pair<Expression, Expression>(std::move(*is_text), std::move(of_text));
}

// CONVERT(type, x) and TRY_CONVERT(type, x) with no style are CAST and TRY_CAST to the source; to a
// number type or BIT they are read so here, that the casts' rules reach them.
Expression convert_as_cast(Expression node) {
  const Function* f = node.get_if<Kind::Function>();
  const bool safe = f && normalise::iequals(f->name, "TRY_CONVERT");
  if (!f || f->args.size() != 2 || !(safe || normalise::iequals(f->name, "CONVERT"))) return node;
  const DataType* to = f->args[0].get_if<Kind::DataType>();
  if (!to || !(is_number_type(*to) || to->is<DataType::Bit>())) return node;
  DataType type = deep_copy(*to);
  Expression x = std::move(node.get<Kind::Function>().args[1]);
  if (!safe) return cast_node(std::move(x), std::move(type));
  Cast tried;
  tried.this_ = std::move(x);
  tried.to = std::move(type);
  return Expression::make<Kind::TryCast>(std::move(tried));
}

// The source casts a number to a truth value that the target's cast of the same type does not give:
// the target keeps the number, or (for a BIT source) reads BIT as another type.
bool truth_casts_differ(DialectType source, DialectType target) {
  const NumberTruth from = dialect_semantics(source).number_truth_cast;
  const NumberTruth to = dialect_semantics(target).number_truth_cast;
  if (from == NumberTruth::Bit) return to != NumberTruth::Bit;
  return from == NumberTruth::Boolean && to == NumberTruth::Kept;
}

// CAST(n AS BOOLEAN) (CAST(n AS BIT) where BIT is the source's truth type) as the truth the source
// means: n <> 0, NULL where n is NULL. A BIT's truth is a number, 1 or 0, where the target's
// conditions are not numbers. A text operand reads words, not a number, and is another step's.
// The 1 or 0 of a literal text cast to BIT: TRUE and FALSE in any case, or a whole number, 1 where it is
// not 0 (blanks around either); nothing for another text, which the source refuses.
std::optional<Expression> bit_of_text(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (normalise::iequals(t, "true")) return int_lit(1);
  if (normalise::iequals(t, "false")) return int_lit(0);
  std::string_view digits = t;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return int_lit(digits.find_first_not_of('0') == std::string_view::npos ? 0 : 1);
}

// CAST (or TRY_CAST) to BIT, where BIT is the source's truth type, of a computed text or of a value
// whose type the text does not show, as the source reads it: a text is TRUE or FALSE in any case, or
// a whole number, 1 where it is not 0 (blanks around either), NULL otherwise; a number is 1 where it
// is not 0 (0.001 too). A column's type is tested as the query runs; each arm casts rather than compares, as the
// targets plan both arms of a CASE whatever the value's type. Nothing where the target cannot tell
// a text from a number, or the cast is another step's.
std::optional<Expression> bit_of_value(const Expression& node, DialectType source, DialectType target) {
  if (!node.is(Kind::Cast) && !node.is(Kind::TryCast)) return std::nullopt;
  const Cast& c = node.is(Kind::Cast) ? node.get<Kind::Cast>() : node.get<Kind::TryCast>();
  const DataType::Bit* b = c.to.get_if<DataType::Bit>();
  if (c.format || c.default_ || !b || b->length || dialect_semantics(source).number_truth_cast != NumberTruth::Bit ||
      casts_without_text(c.this_) || normalise::string_text(c.this_) || shows_number(c.this_))
    return std::nullopt;
  const Expression& x = c.this_;
  const bool text = shows_text(x);
  std::optional<Expression> is_text = text ? std::nullopt : normalise::text_value_test(x, target);
  if (!text && !is_text) return std::nullopt;
  auto trimmed = [&] { return call("TRIM", args_of(cast_node(x.clone(), DataType(DataType::Text{})))); };
  std::optional<Expression> whole = normalise::number_text_test(trimmed(), target, normalise::NumberGrammar::Integer, source);
  if (!whole)
    whole = normalise::regexp_like_of(trimmed(), str_lit(normalise::number_text_pattern(normalise::NumberGrammar::Integer)),
                                      std::nullopt);
  auto one_unless_zero = [](Expression number) {
    return case_node(std::nullopt, when_of(binary<Kind::Neq>(std::move(number), int_lit(0)), int_lit(1)), int_lit(0));
  };
  auto word = [&](std::string_view w) { return binary<Kind::Eq>(call("UPPER", args_of(trimmed())), str_lit(w)); };
  std::vector<std::pair<Expression, Expression>> reads;
  reads.emplace_back(word("TRUE"), int_lit(1));
  reads.emplace_back(word("FALSE"), int_lit(0));
  reads.emplace_back(std::move(*whole), one_unless_zero(cast_node(trimmed(), DataType(DataType::Double{}))));
  Expression of_text = case_node(std::nullopt, std::move(reads), std::nullopt);
  if (text) return of_text;
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(is_null(x.clone()), cast_node(null_node(), DataType(DataType::Int{})));
  whens.emplace_back(std::move(*is_text), std::move(of_text));
  return case_node(std::nullopt, std::move(whens), one_unless_zero(cast_node(x.clone(), DataType(DataType::Double{}))));
}

Expression truth_cast_as_source(Expression node, DialectType source, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_) return node;
  const bool bit = dialect_semantics(source).number_truth_cast == NumberTruth::Bit;
  const DataType::Bit* b = c->to.get_if<DataType::Bit>();
  if (shows_text(c->this_)) {
    const CompactText* text = normalise::string_text(c->this_);
    std::optional<Expression> folded = bit && b && !b->length && text ? bit_of_text(text->view()) : std::nullopt;
    return folded ? std::move(*folded) : std::move(node);
  }
  // BigQuery's reading keeps its BOOL by name.
  const DataType::Custom* named = c->to.get_if<DataType::Custom>();
  const bool boolean = c->to.is<DataType::Boolean>() ||
                       (named && (normalise::iequals(named->name, "BOOL") || normalise::iequals(named->name, "BOOLEAN")));
  if (bit ? !b || b->length : !boolean) return node;
  auto not_zero = [](Expression x) {
    BinaryOp ne;
    ne.left = paren_if_arithmetic(std::move(x));
    ne.right = int_lit(0);
    return paren(Expression::make<Kind::Neq>(std::move(ne)));
  };
  if (!bit && !shows_number(c->this_))
    if (std::optional<Expression> truth = truth_of_unknown(c->this_, source, target)) return std::move(*truth);
  if (!bit || dialect_semantics(target).conditions_are_numbers) return not_zero(std::move(c->this_));
  Expression x = std::move(c->this_);
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(is_null(x.clone()), null_node());
  whens.emplace_back(not_zero(std::move(x)), int_lit(1));
  return case_node(std::nullopt, std::move(whens), int_lit(0));
}

}  // namespace

bool bare_decimal_sizes_differ(DialectType source, DialectType target) {
  const std::string_view size = dialect_semantics(source).bare_decimal_size;
  return !size.empty() && dialect_semantics(target).bare_decimal_size != size;
}

// MySQL's bare DECIMAL holds no fraction, SQL Server's 18 digits and none after the point: 2.5 is 3
// there, where PostgreSQL's keeps every digit.
Result<Expression> walk_bare_decimal_sizes(Expression statement, DialectType source, DialectType) {
  if (!normalise::sized_bare_decimal(source)) return statement;
  return rewrite_walk(std::move(statement), [&](Expression node) {
    Cast* c = node.is(Kind::Cast)       ? &node.get<Kind::Cast>()
              : node.is(Kind::TryCast) ? &node.get<Kind::TryCast>()
                                       : node.get_if<Kind::SafeCast>();
    DataType* to = c ? &c->to : nullptr;
    // CONVERT(DECIMAL, x) and TRY_CONVERT, whose type the reader keeps as the first argument.
    if (Function* f = node.get_if<Kind::Function>();
        f && f->args.size() >= 2 && (normalise::iequals(f->name, "CONVERT") || normalise::iequals(f->name, "TRY_CONVERT")))
      to = f->args[0].get_if<Kind::DataType>();
    const auto* d = to ? to->get_if<DataType::Decimal>() : nullptr;
    if (d && !d->precision) *to = std::move(*normalise::sized_bare_decimal(source));
    return node;
  });
}

bool number_casts_differ(DialectType source, DialectType target) {
  return decimal_casts_differ(source, target) || failed_number_casts_differ(source, target) ||
         boolean_casts_differ(source, target) || leading_number_casts_differ(source, target) ||
         truth_casts_differ(source, target) || try_boolean_casts_differ(source, target) ||
         condition_texts_differ(source, target);
}

Result<Expression> walk_number_casts(Expression statement, DialectType source, DialectType target) {
  const bool truncate = decimal_casts_differ(source, target);
  const bool guard = failed_number_casts_differ(source, target);
  const bool booleans = boolean_casts_differ(source, target);
  const bool leading = leading_number_casts_differ(source, target);
  const bool truths = truth_casts_differ(source, target);
  const bool try_booleans = try_boolean_casts_differ(source, target);
  const bool condition_texts = condition_texts_differ(source, target);
  return rewrite_walk(std::move(statement), [=](Expression node) {
    if (condition_texts) node = condition_text_as_source(std::move(node), source, target);
    node = convert_as_cast(std::move(node));
    if (try_booleans) node = try_boolean_cast_as_source(std::move(node), source, target);
    if (booleans) node = boolean_cast_as_source(std::move(node), source, target);
    if (truths) {
      if (std::optional<Expression> bit = bit_of_value(node, source, target)) return std::move(*bit);
      node = truth_cast_as_source(std::move(node), source, target);
    }
    if (leading && leading_integer_cast(node, target)) return node;
    std::optional<std::pair<Expression, Expression>> by_value;
    // Both read a text by the number it begins with, but a cast that the target would round or cut
    // first would read the text as a whole number.
    if (leading || (truncate && dialect_semantics(source).failed_number_cast == FailedNumberCast::LeadingNumber))
      by_value = leading_integer_of_column(node, target);
    if (by_value) {
      if (truncate) node = truncating_cast(std::move(node), target);
      return case_node(std::nullopt, when_of(std::move(by_value->first), std::move(by_value->second)), std::move(node));
    }
    std::optional<Expression> test;
    if (guard) test = failure_test(node, target);
    if (test && kGuardedTryCasts.has(target))
      return Expression::make<Kind::TryCast>(std::move(node.get<Kind::Cast>()));
    // PostgreSQL converts a literal text as it reads the query, before the test could skip it: read as
    // a text, its conversion waits until the test has passed.
    if (Cast* c = node.get_if<Kind::Cast>(); test && c && normalise::string_text(c->this_))
      c->this_ = normalise::text_of(std::move(c->this_));
    if (guard && !test) node = null_on_conversion_error(std::move(node), target);
    if (truncate) node = truncating_cast(std::move(node), target);
    if (!test) return node;
    return case_node(std::nullopt, when_of(std::move(*test), std::move(node)), std::nullopt);
  });
}

}  // namespace vernatic::transforms
