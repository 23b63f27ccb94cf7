// DuckDB's rewrites of other dialects' string, number, bit and truth-value calls.
#include <utility>

#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/duckdb_rules.hpp"

namespace vernatic::duckdb::rules {
namespace {

using namespace xform;

// Rewrites calls by name into forms DuckDB accepts, building new syntax nodes and evaluating
// nothing itself. The table at the end pairs each source name with a rule; a rule takes ownership
// of the call, moves its arguments into the replacement and returns that. Many rules check the
// argument count first and hand a call of another shape back through unchanged, so that test has
// to come before anything is moved out. Where an operand appears several times in the result, the
// earlier uses are clones and only the last one may move it.
std::size_t argc(const Function& f) { return f.args.size(); }

// Swaps the name and keeps every argument in its order, whatever their number. The argument list
// is moved out, so f must not be read afterwards.
Expression renamed(Function&& f, std::string_view name) { return call(name, std::move(f.args)); }

// ---------------------------------------------------------------- strings

Expression len(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return unary_func<Kind::Length>(std::move(f.args[0]));
}

// SPACE(3) becomes REPEAT(' ', CAST(3 AS BIGINT)). The cast gives REPEAT the count type it is
// declared with, even when the count is an expression of another type.
Expression space(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return call("REPEAT", args_of(str_lit(" "), cast_node(std::move(f.args[0]), bigint_type())));
}

// DuckDB's RPAD needs the fill text spelled out, so the two-argument form gains a single blank. A
// call that already names its fill has three arguments and passes through as it is.
Expression rpad(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  f.args.push_back(str_lit(" "));
  return renamed(std::move(f), "RPAD");
}

// DuckDB's REPLACE takes three arguments, so the two-argument form has its third one added here; a
// three-argument call needs no change.
Expression replace(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  f.args.push_back(str_lit(""));
  return renamed(std::move(f), "REPLACE");
}

Expression str_split(Function&& f) { return renamed(std::move(f), "STR_SPLIT"); }

// CHARINDEX takes the sought text first and STRPOS takes it second, hence the swap. With a start
// position the search runs on a substring and the hit is moved back to a position in the whole
// string: for CHARINDEX('b', 'abcb', 3) the substring is 'cb', STRPOS gives 2, and 2 + 3 - 1 = 4.
Expression charindex(Function&& f) {
  if (argc(f) == 2) return call("STRPOS", args_of(std::move(f.args[1]), std::move(f.args[0])));
  if (argc(f) != 3) return unchanged(std::move(f));
  Expression sub = std::move(f.args[0]);
  Expression str = std::move(f.args[1]);
  Expression start = std::move(f.args[2]);
  Expression start_test = binary<Kind::Lte>(start.clone(), int_lit(0));
  // A start of zero or less searches from position 1. The clamped value feeds both the substring
  // and the final offset, which must agree or the reported position would shift.
  Expression s1 = case_node(std::nullopt, when_of(std::move(start_test), int_lit(1)), start.clone());
  SubstringFunc part;
  part.this_ = std::move(str);
  part.start = s1.clone();
  Expression p = call("STRPOS", args_of(Expression::make<Kind::Substring>(std::move(part)), std::move(sub)));
  // No match has to be caught before the offset is added: with a start of 3, a STRPOS of 0 would
  // otherwise come out as 0 + 3 - 1 = 2.
  Expression found = binary<Kind::Eq>(p.clone(), int_lit(0));
  Expression at = binary<Kind::Sub>(binary<Kind::Add>(std::move(p), std::move(s1)), int_lit(1));
  return case_node(std::nullopt, when_of(std::move(found), int_lit(0)), std::move(at));
}

// The third argument caps the distance: a distance of 5 with a cap of 3 gives 3. Without a cap,
// the call is only renamed.
Expression editdistance(Function&& f) {
  if (argc(f) != 3) return renamed(std::move(f), "LEVENSHTEIN");
  Expression m = std::move(f.args[2]);
  Expression lev = call("LEVENSHTEIN", args_of(std::move(f.args[0]), std::move(f.args[1])));
  // DuckDB's LEAST skips nulls, so LEAST(NULL, 3) would be 3. Testing both operands first keeps a
  // null distance or a null cap null.
  Expression missing = binary<Kind::Or>(is_null(lev.clone()), is_null(m.clone()));
  Expression capped = varargs<Kind::Least>(args_of(std::move(lev), std::move(m)));
  return case_node(std::nullopt, when_of(std::move(missing), null_node()), std::move(capped));
}

Expression editdist3(Function&& f) { return renamed(std::move(f), "LEVENSHTEIN"); }

// Only the first two arguments reach LEVENSHTEIN, which accepts no more than that; further ones
// are cut off. The count test before it also keeps resize from growing the list with blank
// expressions.
Expression edit_distance(Function&& f) {
  if (argc(f) < 2) return unchanged(std::move(f));
  f.args.resize(2);
  return renamed(std::move(f), "LEVENSHTEIN");
}

Expression endswith(Function&& f) { return renamed(std::move(f), "ENDS_WITH"); }

// STRTOK(s, d, n): the n-th non-empty piece of s split at any character of d.
Expression strtok(Function&& f) {
  // The references below point into f.args, so nothing may be moved out of f while they are in
  // use; each use of s, d and n is a clone.
  if (argc(f) != 3) return unchanged(std::move(f));
  const Expression& s = f.args[0];
  const Expression& d = f.args[1];
  const Expression& n = f.args[2];
  auto empty_d = [&] { return binary<Kind::Eq>(d.clone(), str_lit("")); };
  // The delimiters end up inside a regex character class, so characters with a meaning there get a
  // backslash first. For the delimiters '-.' the pattern becomes [\-\.], and 'a-b.c' splits into
  // a, b and c, of which item 2 is b. Unescaped, a hyphen between two characters would be read as
  // a range. The 'g' option makes the replacement cover all matches and not just the first.
  Expression esc = call("REGEXP_REPLACE",
                        args_of(d.clone(), str_lit("([\\[\\]^.\\-*+?(){}|$\\\\])"), str_lit("\\\\\\1"), str_lit("g")));
  DPipe open;
  open.this_ = str_lit("[");
  open.expression = std::move(esc);
  DPipe closed;
  closed.this_ = Expression::make<Kind::DPipe>(std::move(open));
  closed.expression = str_lit("]");
  Expression pat = case_node(std::nullopt, when_of(empty_d(), str_lit("")), Expression::make<Kind::DPipe>(std::move(closed)));
  Expression split = call("REGEXP_SPLIT_TO_ARRAY", args_of(s.clone(), std::move(pat)));
  // Neighbouring delimiters leave empty pieces in the split. They are filtered out before
  // indexing, so that n counts only pieces with text: 'a--b' has b as its second.
  Expression keep = normalise::lambda1("x", not_node(binary<Kind::Eq>(Expression::column("x"), str_lit(""))));
  Subscript item;
  item.this_ = call("LIST_FILTER", args_of(std::move(split), std::move(keep)));
  item.index = n.clone();
  // CASE takes the first branch that holds, so order matters. The two branches that pair empty_d()
  // with a further condition must stand before the one that tests it alone, or they could never be
  // reached. A null s, d or n that makes an earlier test null simply falls through to a later
  // branch.
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(binary<Kind::And>(empty_d(), binary<Kind::Eq>(s.clone(), str_lit(""))), null_node());
  whens.emplace_back(binary<Kind::And>(empty_d(), binary<Kind::Eq>(n.clone(), int_lit(1))), s.clone());
  whens.emplace_back(empty_d(), null_node());
  // DuckDB reads a negative list index as counting from the end, so without this branch an n of -1
  // would return the last piece.
  whens.emplace_back(binary<Kind::Lt>(n.clone(), int_lit(0)), null_node());
  whens.emplace_back(binary<Kind::Or>(binary<Kind::Or>(is_null(s.clone()), is_null(d.clone())), is_null(n.clone())),
                     null_node());
  return case_node(std::nullopt, std::move(whens), Expression::make<Kind::Subscript>(std::move(item)));
}

// ---------------------------------------------------------------- numbers

bool fractional_literal(const Expression& e) {
  const CompactText* t = number_text(e);
  return t && t->find('.') != std::string::npos;
}

// Named arguments may come in any order and are matched without regard to case; if a name is
// repeated, the last value wins. Values are cloned, not moved, because a call without EXPR still
// has to be returned whole. A missing scale becomes 0.
Expression round_named(Function&& f) {
  std::optional<Expression> expr, scale, mode;
  for (const Expression& a : f.args) {
    const NamedArgument* n = a.get_if<Kind::NamedArgument>();
    if (!n) continue;
    const std::string name = upper(n->name.name);
    if (name == "EXPR") expr = n->value.clone();
    else if (name == "SCALE") scale = n->value.clone();
    else if (name == "ROUNDING_MODE") mode = n->value.clone();
  }
  if (!expr) return unchanged(std::move(f));
  Expression s = scale ? std::move(*scale) : int_lit(0);
  const CompactText* m = mode ? string_text(*mode) : nullptr;
  return call(m && *m == "HALF_TO_EVEN" ? "ROUND_EVEN" : "ROUND", args_of(std::move(*expr), std::move(s)));
}

Expression round(Function&& f) {
  // One named argument is enough to leave the positional reading below, which relies on args[1]
  // and args[2] being the places and the mode.
  for (const Expression& a : f.args)
    if (a.is(Kind::NamedArgument)) return round_named(std::move(f));
  if (argc(f) == 2) {
    // DuckDB's places are an INTEGER, no wider integer: a count computed in another (a length is a
    // BIGINT) is cast too.
    const Expression* places = &f.args[1];
    // The sign is looked through only to judge what is under it. The cast then wraps the whole
    // argument, so -LENGTH(s) is cast together with its minus.
    if (const UnaryOp* neg = places->get_if<Kind::Neg>()) places = &neg->this_;
    const bool computed = !places->is(Kind::Literal) && !places->is(Kind::Column) && !places->is(Kind::Null) &&
                          !places->is(Kind::Placeholder) && !places->is(Kind::Parameter);
    if (computed || fractional_literal(f.args[1])) f.args[1] = cast_node(std::move(f.args[1]), int_type());
    return renamed(std::move(f), "ROUND");
  }
  if (argc(f) == 3) {
    // A third argument is a rounding mode's name, or T-SQL's flag to cut off rather than round:
    // only its 0 rounds; any other is kept, and the call of three arguments is refused by name.
    const CompactText* m = string_text(f.args[2]);
    const std::optional<std::int64_t> flag = normalise::numeric_literal_sign_value(f.args[2]);
    // flag is an empty optional when the argument is no numeric literal, and an empty optional
    // differs from 0, so such a call is kept as well. ROUND(x, 2, 0) goes on to ROUND(x, 2), while
    // ROUND(x, 2, 1) stays.
    if (!m && flag != 0) return unchanged(std::move(f));
    const bool even = m && *m == "HALF_TO_EVEN";
    return call(even ? "ROUND_EVEN" : "ROUND", args_of(std::move(f.args[0]), std::move(f.args[1])));
  }
  return unchanged(std::move(f));
}

// Rounds at n places by scaling up, applying fn and scaling back. For FLOOR(1.275, 2), 1.275 * 100
// = 127.5, which floors to 127, and 127 / 100 = 1.27. The outer ROUND trims any floating-point
// residue the division leaves. A sum as x is parenthesised, since otherwise only its last term
// would be multiplied.
Expression scaled_rounding(std::string_view fn, Expression x, Expression n) {
  if (fractional_literal(n)) n = cast_node(std::move(n), int_type());
  Expression p = call("POWER", args_of(int_lit(10), n.clone()));
  Expression scaled = binary<Kind::Mul>(paren_if_arithmetic(std::move(x)), p.clone());
  Expression div = binary<Kind::Div>(call(fn, args_of(std::move(scaled))), std::move(p));
  return call("ROUND", args_of(std::move(div), std::move(n)));
}

Expression floor_fn(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return scaled_rounding("FLOOR", std::move(f.args[0]), std::move(f.args[1]));
}

Expression ceil_fn(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return scaled_rounding("CEIL", std::move(f.args[0]), std::move(f.args[1]));
}

// With one argument the call turns into the Ceil node, and the CEILING spelling is gone. Other
// counts go to ceil_fn, which scales two arguments and leaves the rest alone.
Expression ceiling_fn(Function&& f) {
  if (argc(f) == 1) {
    CeilFunc c;
    c.this_ = std::move(f.args[0]);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  return ceil_fn(std::move(f));
}

Expression square(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return call("POWER", args_of(std::move(f.args[0]), int_lit(2)));
}

// Gives 0 for a zero divisor, but only when the dividend is not null: DIV0(5, 0) is 0, whereas
// DIV0(NULL, 0) goes on to the division and stays null.
Expression div0(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression& a = f.args[0];
  Expression& b = f.args[1];
  Expression zero = binary<Kind::Eq>(b.clone(), int_lit(0));
  Expression a_set = not_node(is_null(a.clone()));
  Expression condition = binary<Kind::And>(std::move(zero), std::move(a_set));
  return case_node(std::nullopt, when_of(std::move(condition), int_lit(0)), binary<Kind::Div>(std::move(a), divisor_past_zero(std::move(b))));
}

// Unlike div0, this looks at the divisor alone, and a null divisor counts like a zero one:
// DIV0NULL(5, NULL) is 0.
Expression div0null(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression& a = f.args[0];
  Expression& b = f.args[1];
  Expression condition = binary<Kind::Or>(binary<Kind::Eq>(b.clone(), int_lit(0)), is_null(b.clone()));
  return case_node(std::nullopt, when_of(std::move(condition), int_lit(0)), binary<Kind::Div>(std::move(a), divisor_past_zero(std::move(b))));
}

// The quotient sits in the branch where the divisor differs from 0. A null divisor makes that test
// null, so it ends in the null ELSE just as a zero does.
Expression safe_divide(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression condition = binary<Kind::Neq>(f.args[1].clone(), int_lit(0));
  Expression quotient = binary<Kind::Div>(std::move(f.args[0]), divisor_past_zero(std::move(f.args[1])));
  return case_node(std::nullopt, when_of(std::move(condition), std::move(quotient)), null_node());
}

// Keeps a nested shift grouped when it becomes an operand of & or |; as call arguments the two
// needed no parentheses, as operands they may.
Expression paren_if_shift(Expression e) {
  return e.is(Kind::BitwiseLeftShift) || e.is(Kind::BitwiseRightShift) ? paren(std::move(e)) : std::move(e);
}

Expression bitand_fn(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::BitwiseAnd>(paren_if_shift(std::move(f.args[0])), paren_if_shift(std::move(f.args[1])));
}
Expression bitor_fn(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::BitwiseOr>(paren_if_shift(std::move(f.args[0])), paren_if_shift(std::move(f.args[1])));
}
Expression bitxor_fn(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::BitwiseXor>(std::move(f.args[0]), std::move(f.args[1]));
}
Expression bitnot_fn(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  UnaryOp op;
  op.this_ = paren(std::move(f.args[0]));
  return Expression::make<Kind::BitwiseNot>(std::move(op));
}

// Judges by syntax only: a cast to a binary type is recognised, but a column that happens to hold
// bytes is not. BLOB may arrive as a built-in type or as a custom type name, so both are checked.
bool is_byte_cast(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c) return false;
  const DataType& t = c->to;
  const auto* custom = t.get_if<DataType::Custom>();
  return t.is<DataType::Binary>() || t.is<DataType::VarBinary>() || t.is<DataType::Blob>() ||
         (custom && custom->name == "BLOB");
}

// One template serves both directions. Bytes go through BIT, which DuckDB can shift, and back to
// BLOB. Other values are widened to INT128 first, so a left shift of 1 by 64 still has room, which
// a 64-bit integer would not give.
template <Kind Shift>
Expression shift(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression& x = f.args[0];
  if (is_byte_cast(x)) {
    Expression bits = cast_node(std::move(x), custom_type("BIT"));
    return cast_node(paren(binary<Shift>(std::move(bits), std::move(f.args[1]))), DataType(DataType::Blob{}));
  }
  return binary<Shift>(cast_node(std::move(x), custom_type("INT128")), std::move(f.args[1]));
}

// Positive x is counted from zero, other values by magnitude, and the remainder keeps the result
// within 0 to 32767. So 1 gives 0, 32768 gives 32767, 32769 wraps to 0, and -5 gives 5.
Expression bitmap_bit_position(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression& x = f.args[0];
  Expression positive = binary<Kind::Gt>(x.clone(), int_lit(0));
  Expression less = binary<Kind::Sub>(x.clone(), int_lit(1));
  Expression pick = case_node(std::nullopt, when_of(std::move(positive), std::move(less)), unary_func<Kind::Abs>(std::move(x)));
  return binary<Kind::Mod>(paren(std::move(pick)), int_lit(32768));
}

// A number is true where it rounds to no zero; a truth value, which DuckDB does not round, is itself.
bool truth_valued(const Expression& x) {
  switch (x.kind()) {
    case Kind::Boolean: case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
    case Kind::And: case Kind::Or: case Kind::Not: case Kind::Is: case Kind::In: case Kind::Like: case Kind::ILike:
    case Kind::Between: case Kind::Exists:
      return true;
    default: return false;
  }
}
// Under this rule 0.4 rounds to 0 and counts as false, while 0.6 rounds to 1 and counts as true.
Expression round0(Expression x) {
  if (truth_valued(x)) return x;
  return call("ROUND", args_of(std::move(x), int_lit(0)));
}

Expression booland(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return paren(binary<Kind::And>(paren(round0(std::move(f.args[0]))), paren(round0(std::move(f.args[1])))));
}
Expression boolor(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return paren(binary<Kind::Or>(paren(round0(std::move(f.args[0]))), paren(round0(std::move(f.args[1])))));
}
Expression boolnot(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return not_node(paren(round0(std::move(f.args[0]))));
}
// Spelled out as (a AND NOT b) OR (NOT a AND b). Each operand occurs twice, so the left half takes
// clones and the right half moves the originals; building them the other way round would clone
// emptied expressions.
Expression boolxor(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression a = round0(std::move(f.args[0]));
  Expression b = round0(std::move(f.args[1]));
  Expression left = paren(binary<Kind::And>(a.clone(), not_node(b.clone())));
  Expression right = paren(binary<Kind::And>(not_node(std::move(a)), std::move(b)));
  return binary<Kind::Or>(std::move(left), std::move(right));
}

Expression upper_text(const Expression& x) { return unary_func<Kind::Upper>(cast_node(x.clone(), DataType(DataType::Text{}))); }

// The two spellings that to_boolean and try_to_boolean handle ahead of their casts. upper_text
// casts to text before upper-casing, so 'on' matches and a non-text x can still be compared. It
// works on clones, leaving x for the caller to move.
std::vector<std::pair<Expression, Expression>> on_off(const Expression& x) {
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(binary<Kind::Eq>(upper_text(x), str_lit("ON")), normalise::bool_node(true));
  whens.emplace_back(binary<Kind::Eq>(upper_text(x), str_lit("OFF")), normalise::bool_node(false));
  return whens;
}

Expression to_boolean(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression& x = f.args[0];
  auto whens = on_off(x);
  // TRY_CAST yields null for text such as 'true', so ISNAN and ISINF are null too and CASE moves
  // on to the plain cast. A strict cast here would fail on that text before it could be read as a
  // boolean.
  auto real = [&] { return cast_node<Kind::TryCast>(x.clone(), DataType(DataType::Float{std::nullopt, std::nullopt, true})); };
  Expression odd = binary<Kind::Or>(call("ISNAN", args_of(real())), call("ISINF", args_of(real())));
  whens.emplace_back(std::move(odd),
                     call("ERROR", args_of(str_lit("TO_BOOLEAN: Non-numeric values NaN and INF are not supported"))));
  return case_node(std::nullopt, std::move(whens), cast_node(std::move(x), DataType(DataType::Boolean{})));
}

// Text that is no boolean gives null through TRY_CAST, where to_boolean raises an error; hence
// there is no ERROR branch here.
Expression try_to_boolean(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  auto whens = on_off(f.args[0]);
  return case_node(std::nullopt, std::move(whens),
                   cast_node<Kind::TryCast>(std::move(f.args[0]), DataType(DataType::Boolean{})));
}

Expression to_double(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return cast_node(std::move(f.args[0]), DataType(DataType::Double{}));
}
// Also serves the TRY_TO_NUMBER, TRY_TO_NUMERIC and TRY_TO_DECIMAL rows. A call with a format,
// precision or scale has more than one argument and is left as it is.
Expression try_to_double(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return cast_node<Kind::TryCast>(std::move(f.args[0]), DataType(DataType::Double{}));
}

// DuckDB's GREATEST and LEAST already skip nulls, so the plain nodes are enough for these two.
Expression greatest_ignore_nulls(Function&& f) { return varargs<Kind::Greatest>(std::move(f.args)); }
Expression least_ignore_nulls(Function&& f) { return varargs<Kind::Least>(std::move(f.args)); }

// Names are in upper case and each occurs once; several may share a rule. A row with unchanged
// keeps the call as written. A new rule takes effect only once it has a row here.
constexpr Row kRows[] = {
    {"LEN", len},
    {"SUBSTR", unchanged},
    {"POSITION", unchanged},
    {"SPACE", space},
    {"RPAD", rpad},
    {"REPLACE", replace},
    {"SPLIT", str_split},
    {"STRING_SPLIT", str_split},
    {"STRTOK_TO_ARRAY", str_split},
    {"STRTOK", strtok},
    {"CHARINDEX", charindex},
    {"EDITDISTANCE", editdistance},
    {"EDITDIST3", editdist3},
    {"EDIT_DISTANCE", edit_distance},
    {"ENDSWITH", endswith},

    {"ROUND", round},
    {"FLOOR", floor_fn},
    {"CEIL", ceil_fn},
    {"CEILING", ceiling_fn},
    {"SQUARE", square},
    {"DIV0", div0},
    {"DIV0NULL", div0null},
    {"SAFE_DIVIDE", safe_divide},
    {"BITAND", bitand_fn},
    {"BITOR", bitor_fn},
    {"BITXOR", bitxor_fn},
    {"BITNOT", bitnot_fn},
    {"BITSHIFTLEFT", shift<Kind::BitwiseLeftShift>},
    {"BITSHIFTRIGHT", shift<Kind::BitwiseRightShift>},
    {"BITMAP_BIT_POSITION", bitmap_bit_position},
    {"BOOLAND", booland},
    {"BOOLOR", boolor},
    {"BOOLNOT", boolnot},
    {"BOOLXOR", boolxor},
    {"TO_BOOLEAN", to_boolean},
    {"TRY_TO_BOOLEAN", try_to_boolean},
    {"TO_DOUBLE", to_double},
    {"TRY_TO_DOUBLE", try_to_double},
    {"TRY_TO_NUMBER", try_to_double},
    {"TRY_TO_NUMERIC", try_to_double},
    {"TRY_TO_DECIMAL", try_to_double},
    {"GREATEST", unchanged},
    {"LEAST", unchanged},
    {"GREATEST_IGNORE_NULLS", greatest_ignore_nulls},
    {"LEAST_IGNORE_NULLS", least_ignore_nulls},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Row> string_and_number_rows() { return kRows; }

}  // namespace vernatic::duckdb::rules
