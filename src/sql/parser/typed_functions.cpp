// The special-syntax stage of a call: the registry's typed groups, the unary and binary
// function families, TRY_CAST, IF, COUNT_IF, the window functions and TRANSLATE ... USING.
#include "sql/function_registry.hpp"
#include "sql/parser/internal.hpp"
#include "sql/split_calls.hpp"

namespace vernatic {

using namespace parser_detail;
using function_registry::FamilyGroup;
using function_registry::TypedGroup;

namespace {

// An array the text shows: one written out, a split's, or a cast to an array type.
bool is_array_valued(const Expression& e) {
  // These two kinds count whatever their elements are, so an empty written array counts too.
  if (e.is(Kind::Array) || e.is(Kind::ArrayFunc)) return true;
  // A cast settles the question by its target type alone and its operand is not looked at. An
  // array cast to a string type is therefore no array here.
  if (const Cast* c = e.get_if<Kind::Cast>()) return c->to.is<DataType::Array>() || c->to.is<DataType::List>();
  const Function* f = e.get_if<Kind::Function>();
  // Other calls count only when split_call knows their name. A plain column gives false even if it
  // holds an array, because nothing in the text shows its type.
  return f && split_call(f->name) != nullptr;
}

// One row of the tables below, which pair a canonical function name with the kind of node built
// for it.
struct NameKind {
  std::string_view name;
  Kind kind;
};

// The one-argument functions with a node of their own; ABS, LOWER, UPPER, ATAN, LENGTH,
// ARRAY_SIZE, ARRAY_LENGTH and TYPEOF have rules of their own below.
constexpr NameKind kUnaryKinds[] = {
    {"LN", Kind::Ln},
    {"EXP", Kind::Exp},
    {"SQRT", Kind::Sqrt},
    {"ABS", Kind::Abs},
    {"SIN", Kind::Sin},
    {"COS", Kind::Cos},
    {"TAN", Kind::Tan},
    {"ASIN", Kind::Asin},
    {"ACOS", Kind::Acos},
    {"ATAN", Kind::Atan},
    {"RADIANS", Kind::Radians},
    {"DEGREES", Kind::Degrees},
    {"YEAR", Kind::Year},
    {"MONTH", Kind::Month},
    {"DAY", Kind::Day},
    {"HOUR", Kind::Hour},
    {"MINUTE", Kind::Minute},
    {"SECOND", Kind::Second},
    {"QUARTER", Kind::Quarter},
    {"EPOCH", Kind::Epoch},
    {"EPOCH_MS", Kind::EpochMs},
    {"DAYOFWEEK_ISO", Kind::DayOfWeekIso},
    {"DAYOFWEEK", Kind::DayOfWeek},
    {"DAYOFYEAR", Kind::DayOfYear},
    {"DAYOFMONTH", Kind::DayOfMonth},
    {"WEEKOFYEAR", Kind::WeekOfYear},
    {"ARRAY_REVERSE", Kind::ArrayReverse},
    {"ARRAY_DISTINCT", Kind::ArrayDistinct},
    {"ARRAY_COMPACT", Kind::ArrayCompact},
    {"CARDINALITY", Kind::Cardinality},
    {"EXPLODE", Kind::Explode},
    {"EXPLODE_OUTER", Kind::ExplodeOuter},
    {"ARRAY_SIZE", Kind::ArraySize},
    {"ARRAY_LENGTH", Kind::ArrayLength},
    {"MAP_KEYS", Kind::MapKeys},
    {"MAP_VALUES", Kind::MapValues},
    {"MAP_FROM_ENTRIES", Kind::MapFromEntries},
    {"LOWER", Kind::Lower},
    {"UPPER", Kind::Upper},
    {"LENGTH", Kind::Length},
    {"BYTE_LENGTH", Kind::ByteLength},
    {"TYPEOF", Kind::Typeof},
};

// Each kind listed here must store a BinaryFunc, because binary_node fills that payload without
// testing for it. The same holds for kUnaryKinds and UnaryFunc. MONTHS_BETWEEN is the one row
// whose call may take a third argument.
constexpr NameKind kBinaryKinds[] = {
    {"MOD", Kind::ModFunc},
    {"POW", Kind::Power},
    {"CONTAINS", Kind::Contains},
    {"ATAN2", Kind::Atan2},
    {"STARTS_WITH", Kind::StartsWith},
    {"ENDS_WITH", Kind::EndsWith},
    {"ADD_MONTHS", Kind::AddMonths},
    {"NEXT_DAY", Kind::NextDay},
    {"MONTHS_BETWEEN", Kind::MonthsBetween},
    {"MAP_FROM_ARRAYS", Kind::MapFromArrays},
    {"MAP_CONTAINS_KEY", Kind::MapContainsKey},
    {"ELEMENT_AT", Kind::ElementAt},
    {"ARRAY_CONTAINS", Kind::ArrayContains},
    {"ARRAY_POSITION", Kind::ArrayPosition},
    {"ARRAY_APPEND", Kind::ArrayAppend},
    {"ARRAY_PREPEND", Kind::ArrayPrepend},
    {"ARRAY_UNION", Kind::ArrayUnion},
    {"ARRAY_EXCEPT", Kind::ArrayExcept},
    {"ARRAY_REMOVE", Kind::ArrayRemove},
};

// The comparison is exact and case-sensitive, so callers pass the canonical spelling and not the
// text as written. An empty result tells them that the name has no row, and they test it before
// reading a token.
std::optional<Kind> kind_of(std::span<const NameKind> rows, std::string_view name) {
  for (const NameKind& r : rows)
    if (r.name == name) return r.kind;
  return std::nullopt;
}

// The kind must be one that stores a UnaryFunc, since the result of get_as is dereferenced
// unchecked.
Expression unary_node(Kind kind, Expression arg) {
  Expression e(kind);
  e.get_as<UnaryFunc>()->this_ = std::move(arg);
  return e;
}

// original_name stays unset unless the call was spelled differently from the node's own name.
// Two-argument ATAN passes "ATAN" so that its Atan2 node still records the spelling.
Expression binary_node(Kind kind, Expression a, Expression b, std::optional<std::string> original_name = std::nullopt) {
  Expression e(kind);
  BinaryFunc* f = e.get_as<BinaryFunc>();
  f->this_ = std::move(a);
  f->expression = std::move(b);
  f->original_name = std::move(original_name);
  return e;
}

}  // namespace

// The name and "(" are consumed. Nothing (and nothing consumed) when the name has no special
// syntax, so that the caller goes on with the dispatch kinds and the generic call.
Result<std::optional<Expression>> Parser::parse_special_function(std::string_view name, std::string_view upper_name,
                                                                 std::string_view canonical, bool quoted) {
  // A conversion with the value a failed one gives is the CAST that says the same.
  if (!quoted && upper_name.starts_with("TO_")) {
    // Stays empty for other TO_ names, which then go on to the registry lookup below. For the two
    // binary types the text after "TO_" is the type name, so TO_BINARY_FLOAT looks up
    // BINARY_FLOAT.
    std::optional<DataType> to;
    // Each the type its name reads as in a CAST.
    if (upper_name == "TO_NUMBER") to = DataType(DataType::Custom{"NUMBER"});
    else if (upper_name == "TO_BINARY_DOUBLE" || upper_name == "TO_BINARY_FLOAT")
      to = parser::simple_data_type_from_name(std::string_view(upper_name).substr(3));
    else if (upper_name == "TO_DATE") to = DataType(DataType::Date{});
    else if (upper_name == "TO_TIMESTAMP") to = DataType(DataType::Timestamp{});
    // Both tests are needed: TO_DATE(x) without a default clause has a type but must keep its
    // ordinary handling, so it falls through with nothing consumed.
    if (to && conversion_default_ahead()) return found(parse_conversion_with_default(std::move(*to)));
  }
  // The family dispatch at the end is reached only by names that have an entry here. A name known
  // to typed_dispatch_group alone would return empty at this point.
  const function_registry::TypedFunctionSpec* spec = function_registry::typed_function_spec(canonical);
  if (!spec) return std::nullopt;
  // A case either returns a node or breaks to the family dispatch. Breaking is sound only while no
  // token has been read, so a helper called here must decide that a name is not its own before it
  // parses anything.
  switch (spec->typed_group) {
    case TypedGroup::Aggregate:
      if (canonical == "COUNT_IF") return found(parse_count_if(name));
      break;
    case TypedGroup::OneArgument: {
      // An empty result means the name has no row in the unary table, and it may still belong to a
      // family below.
      QL_TRY(unary, parse_unary_function(name, upper_name, canonical));
      if (unary) return unary;
      break;
    }
    case TypedGroup::TwoArguments: {
      QL_TRY(binary_call, parse_binary_function(canonical));
      if (binary_call) return binary_call;
      break;
    }
    case TypedGroup::If:
      if (canonical == "IF") return found(parse_if_function(name, upper_name));
      break;
    case TypedGroup::TryCast:
      if (canonical == "TRY_CAST") return found(parse_try_cast_function());
      break;
    case TypedGroup::OwnSyntax: {
      QL_TRY(form, parse_named_special_form(name, upper_name, canonical, quoted));
      if (form) return form;
      break;
    }
  }
  // Reached by names whose group gave no node, such as an aggregate other than COUNT_IF.
  return parse_family_call(name, upper_name, canonical);
}

// The families that the registry's dispatch groups name.
Result<std::optional<Expression>> Parser::parse_family_call(std::string_view name, std::string_view upper_name,
                                                            std::string_view canonical) {
  // This is a second grouping in the registry, separate from the typed_group switched on by the
  // caller.
  const std::optional<FamilyGroup> group = function_registry::typed_dispatch_group(canonical);
  if (!group) return std::nullopt;
  switch (*group) {
    case FamilyGroup::Aggregate: return found(parse_aggregate_function(name, upper_name, canonical));
    case FamilyGroup::Window: return found(parse_window_function(name, upper_name));
    case FamilyGroup::Json: return found(parse_json_function(name, upper_name, canonical));
    case FamilyGroup::Translate:
      // The feature is tested before parse_translate_using runs, because that method consumes the
      // first argument and can no longer hand the call back. Without the feature, TRANSLATE goes
      // to the generic call untouched.
      if (features_.translate_using) return found(parse_translate_using(name));
      return std::nullopt;
  }
  return std::nullopt;
}

// NAME ( expression ), with the departures of ATAN, LENGTH, ARRAY_SIZE, ARRAY_LENGTH and TYPEOF.
Result<std::optional<Expression>> Parser::parse_unary_function(std::string_view name, std::string_view upper_name,
                                                               std::string_view canonical) {
  // The table is consulted before any argument is read, which keeps the promise that an empty
  // result has consumed nothing.
  const std::optional<Kind> kind = kind_of(kUnaryKinds, canonical);
  if (!kind) return std::nullopt;
  const bool aliased = *kind == Kind::Abs || *kind == Kind::Lower || *kind == Kind::Upper;
  Expression arg;
  if (aliased) {
    QL_TRY_ASSIGN(arg, parse_argument_expression());
  } else {
    QL_TRY_ASSIGN(arg, parse_expression());
  }
  // This must come before the comma test below, since an alias stands between the argument and the
  // comma or parenthesis that ends it.
  if (*kind == Kind::Typeof) arg = parse_clickhouse_argument_alias(std::move(arg));
  // Only these kinds accept a comma after the first argument. For the others the comma is left in
  // place and the expect of ")" fails, so SQRT(a, b) is an error and not a generic call.
  const bool second = *kind == Kind::Atan || *kind == Kind::Length || *kind == Kind::ArraySize ||
                      *kind == Kind::ArrayLength || *kind == Kind::Typeof;
  if (second && match(TokenType::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(arg));
    // TYPEOF takes a whole list of further arguments. The others take exactly one more, so
    // LENGTH(a, b, c) stops at the expect of ")".
    if (*kind == Kind::Typeof) {
      QL_TRY(rest, parse_call_argument_list());
      for (auto& a : rest) args.push_back(std::move(a));
    } else {
      QL_TRY(b, parse_expression());
      args.push_back(std::move(b));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    // args holds exactly two entries here, the first argument and the one read after the comma, so
    // ATAN(y, x) becomes Atan2 with y on the left.
    if (*kind == Kind::Atan)
      return std::optional<Expression>(binary_node(Kind::Atan2, std::move(args[0]), std::move(args[1]), "ATAN"));
    // LEN(a, b) keeps the spelling used, in upper case; the others keep the name as written.
    return std::optional<Expression>(parser::make_function(*kind == Kind::Length ? upper_name : name, std::move(args)));
  }
  // From here on the call has exactly one argument. The tests that follow depend on their order:
  // the array test comes first, so LENGTH of a written array is ArraySize even where LENGTH counts
  // bytes.
  QL_TRY_VOID(expect(TokenType::RParen));
  // The length of an array written out, or of a split's, is its element count, in every dialect
  // that takes one.
  if (*kind == Kind::Length && is_array_valued(arg))
    return std::optional<Expression>(unary_node(Kind::ArraySize, std::move(arg)));
  // Where LENGTH counts bytes, only its character-counting aliases are the length node.
  if (*kind == Kind::Length && features_.length_counts_bytes && upper_name == "LENGTH")
    return std::optional<Expression>(unary_node(Kind::ByteLength, std::move(arg)));
  // In a dialect where LENGTH counts bytes, LENGTH('ab') has already returned as ByteLength, while
  // LEN('ab') has the same canonical name but another upper_name and arrives here as Length.
  return std::optional<Expression>(unary_node(*kind, std::move(arg)));
}

// NAME ( expression , expression ); MONTHS_BETWEEN takes a third argument as a plain call.
Result<std::optional<Expression>> Parser::parse_binary_function(std::string_view canonical) {
  const std::optional<Kind> kind = kind_of(kBinaryKinds, canonical);
  // Past this point the call is committed to the binary form: a missing second argument, as in
  // MOD(a), is an error and does not fall back to a generic call.
  if (!kind) return std::nullopt;
  QL_TRY(a, parse_expression());
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY(b, parse_expression());
  // The kind is tested first, so for any other name a second comma is not consumed and the expect
  // of ")" below rejects it.
  if (*kind == Kind::MonthsBetween && match(TokenType::Comma)) {
    QL_TRY(c, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(a));
    args.push_back(std::move(b));
    args.push_back(std::move(c));
    // The name is a literal because this method receives only the canonical name, so the spelling
    // used in the text is not kept for this form.
    return std::optional<Expression>(parser::make_function("MONTHS_BETWEEN", std::move(args)));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(binary_node(*kind, std::move(a), std::move(b)));
}

// TRY_CAST ( expression AS type ).
Result<Expression> Parser::parse_try_cast_function() {
  // TryCast stores the same Cast payload as a plain cast; only the kind of the finished node tells
  // the two apart.
  Cast c;
  QL_TRY_ASSIGN(c.this_, parse_expression());
  QL_TRY_VOID(expect(TokenType::As));
  QL_TRY_ASSIGN(c.to, parse_data_type());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::TryCast>(std::move(c));
}

// IF, IIF and IFF with two or three arguments; IF() is a plain call.
Result<Expression> Parser::parse_if_function(std::string_view name, std::string_view upper_name) {
  // The empty call must be taken before the list is parsed, because the count test below would
  // refuse zero arguments.
  if (match(TokenType::RParen)) return parser::make_function(name, {});
  QL_TRY(args, parse_named_expression_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  // This check guards the indexing below. IF(a, b) leaves false_value unset, IF(a, b, c) fills it,
  // and one or four arguments fail.
  if (args.size() != 2 && args.size() != 3) return fail<Msg::if_argument_count>();
  IfFunc f;
  f.condition = std::move(args[0]);
  f.true_value = std::move(args[1]);
  if (args.size() == 3) f.false_value = std::move(args[2]);
  // IF, IIF and IFF all arrive with the canonical name IF and build the same node, so the spelling
  // is recorded here, in upper case.
  f.original_name = std::string(upper_name);
  return Expression::make<Kind::IfFunc>(std::move(f));
}

// COUNT_IF([DISTINCT] condition) [FILTER (...)]; where the dialect combines aggregates,
// countIf(x, cond, ...) with several arguments.
Result<Expression> Parser::parse_count_if(std::string_view name) {
  AggFunc f;
  // DISTINCT has to be consumed before the condition, or it would be read as the start of the
  // expression.
  f.distinct = match(TokenType::Distinct);
  QL_TRY(condition, parse_expression());
  // The alias is taken before the comma test, because in "cond AS c, y" the comma only comes into
  // view once the alias is gone.
  condition = parse_count_if_alias(std::move(condition));
  // The feature test comes first so that, without it, the comma stays unread and the expect of ")"
  // reports the extra argument.
  if (features_.count_if_combinator && match(TokenType::Comma)) {
    CombinedAggFunc c;
    // The combined form is given this fixed spelling whatever the text used; name is kept only by
    // the single-argument form below.
    c.this_ = Expression::make<Kind::Identifier>(make_identifier("countIf"));
    c.expressions.push_back(std::move(condition));
    QL_TRY(second, parse_expression());
    c.expressions.push_back(parse_count_if_alias(std::move(second)));
    while (match(TokenType::Comma)) {
      QL_TRY(more, parse_expression());
      c.expressions.push_back(std::move(more));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::CombinedAggFunc>(std::move(c));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  // FILTER stands outside the parentheses, so it can be looked for only after ")" has been
  // consumed.
  QL_TRY_ASSIGN(f.filter, parse_filter_clause());
  f.this_ = std::move(condition);
  f.name = std::string(name);
  return Expression::make<Kind::CountIf>(std::move(f));
}

// x AS name right before "," or ")".
Expression Parser::parse_count_if_alias(Expression e) {
  if (!features_.aliased_arguments || !check(TokenType::As)) return e;
  // Nothing is consumed while looking ahead. In COUNT_IF(a > 1 AS big) the offsets from the
  // current token are AS at 0, big at 1 and ")" at 2. The null test covers input that ends right
  // after AS.
  const Token* name = peek_at(1);
  const bool name_ok = name && (is_name_token(name->token_type) || parser::is_non_reserved_token_type(name->token_type));
  if (!name_ok || !(check_at(2, TokenType::Comma) || check_at(2, TokenType::RParen))) return e;
  // All three tokens are known to fit by now: AS is dropped, the name becomes the alias, and the
  // comma or ")" stays for the caller.
  skip();
  return alias_expr(std::move(e), ident(take_text()));
}

// ------------------------------------------------------------------ window functions

Result<Expression> Parser::parse_window_function(std::string_view name, std::string_view upper_name) {
  if (upper_name == "ROW_NUMBER") {
    // Only the empty call gets the RowNumber node. With arguments the call is kept as a plain
    // Function that holds them.
    if (match(TokenType::RParen)) return Expression::make<Kind::RowNumber>();
    QL_TRY(args, parse_aliased_argument_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    Function f = make_function(name, std::move(args));
    // This is read directly after the expect of ")", before another token is consumed, so that the
    // comments are those behind the closing parenthesis.
    f.trailing_comments = previous_trailing_comments();
    return Expression::make<Kind::Function>(std::move(f));
  }
  if (upper_name == "RANK" || upper_name == "PERCENT_RANK" || upper_name == "CUME_DIST" || upper_name == "DENSE_RANK")
    return parse_rank_like(upper_name);
  if (upper_name == "NTILE") {
    NTileFunc f;
    // NTILE() is accepted and leaves both num_buckets and order_by unset.
    if (!check(TokenType::RParen)) {
      QL_TRY(buckets, parse_expression());
      f.num_buckets = std::move(buckets);
      while (features_.ntile_extra_arguments && match(TokenType::Comma)) QL_TRY_VOID(parse_expression());
      if (match(TokenType::Order)) {
        QL_TRY_VOID(expect(TokenType::By));
        QL_TRY(ob, parse_ordering_list(false));
        f.order_by = std::move(ob.expressions);
      }
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::NTile>(std::move(f));
  }
  // Every name not handled above ends up here, so a new window function with a syntax of its own
  // needs its branch before this line.
  return parse_value_window_function(name, upper_name);
}

// RANK, PERCENT_RANK and CUME_DIST: (), (ORDER BY ...) or (args); DENSE_RANK: () or (args).
Result<Expression> Parser::parse_rank_like(std::string_view upper_name) {
  // The optional tells a call without ORDER BY from one that has it. RANK() leaves both variables
  // empty, RANK(ORDER BY x) fills only order_by, and RANK(1, 2) fills only args.
  std::optional<std::vector<Ordered>> order_by;
  std::vector<Expression> args;
  if (!check(TokenType::RParen)) {
    // DENSE_RANK is kept out of this branch because order_by is never passed to its node.
    if (upper_name != "DENSE_RANK" && match(TokenType::Order)) {
      QL_TRY_VOID(expect(TokenType::By));
      QL_TRY(ob, parse_ordering_list(false));
      order_by = std::move(ob.expressions);
    } else {
      do {
        QL_TRY(a, parse_expression());
        args.push_back(std::move(a));
      } while (match(TokenType::Comma));
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  // The arguments are parsed alike for all four names; from here the name only selects the node.
  if (upper_name == "DENSE_RANK") {
    DenseRank d;
    d.args = std::move(args);
    return Expression::make<Kind::DenseRank>(std::move(d));
  }
  if (upper_name == "RANK") {
    Rank r;
    r.order_by = std::move(order_by);
    r.args = std::move(args);
    return Expression::make<Kind::Rank>(std::move(r));
  }
  if (upper_name == "PERCENT_RANK") {
    PercentRank r;
    r.order_by = std::move(order_by);
    r.args = std::move(args);
    return Expression::make<Kind::PercentRank>(std::move(r));
  }
  // CUME_DIST is what remains, since the caller passes only four names. A fifth one would need its
  // own branch above or it would become a CumeDist.
  CumeDist r;
  r.order_by = std::move(order_by);
  r.args = std::move(args);
  return Expression::make<Kind::CumeDist>(std::move(r));
}

// LEAD, LAG, FIRST_VALUE, LAST_VALUE and NTH_VALUE with their null treatment inside or after
// the parentheses, and NTH_VALUE's FROM FIRST | LAST.
Result<Expression> Parser::parse_value_window_function(std::string_view name, std::string_view upper_name) {
  (void)name;
  // All the functions handled here need a first argument, so there is no branch for empty
  // parentheses.
  QL_TRY(value, parse_expression());
  if (upper_name == "LEAD" || upper_name == "LAG") {
    LeadLagFunc f;
    f.this_ = std::move(value);
    // The default is looked for only after an offset: LAG(x, 1, 0) gives offset 1 and default 0,
    // and LAG(x) leaves both unset.
    if (match(TokenType::Comma)) {
      QL_TRY_ASSIGN(f.offset, parse_expression());
      if (match(TokenType::Comma)) QL_TRY_ASSIGN(f.default_, parse_expression());
    }
    f.ignore_nulls = match_null_treatment();
    QL_TRY_VOID(expect(TokenType::RParen));
    // The place after the parenthesis is tried only when the read inside set nothing. In LAG(x
    // IGNORE NULLS) OVER (...) the first read has settled it.
    if (!f.ignore_nulls) f.ignore_nulls = match_null_treatment();
    if (upper_name == "LEAD") return Expression::make<Kind::Lead>(std::move(f));
    return Expression::make<Kind::Lag>(std::move(f));
  }
  if (upper_name == "NTH_VALUE") {
    NthValueFunc f;
    f.this_ = std::move(value);
    // Unlike the offset of LEAD and LAG, the second argument of NTH_VALUE is required.
    QL_TRY_VOID(expect(TokenType::Comma));
    QL_TRY_ASSIGN(f.offset, parse_expression());
    f.ignore_nulls = match_null_treatment();
    QL_TRY_VOID(expect(TokenType::RParen));
    // Both words must match together. In SELECT NTH_VALUE(x, 2) FROM t the FROM begins the query's
    // own clause and must stay unread, which leaves from_first as it was.
    if (match_seq({TokenType::From, TokenType::First})) f.from_first = true;
    else if (match_seq({TokenType::From, TokenType::Last})) f.from_first = false;
    // This follows the FROM FIRST | LAST test because that is the order in the text, as in
    // NTH_VALUE(x, 2) FROM LAST IGNORE NULLS.
    if (!f.ignore_nulls) f.ignore_nulls = match_null_treatment();
    return Expression::make<Kind::NthValue>(std::move(f));
  }
  ValueFunc f;
  f.this_ = std::move(value);
  // ORDER BY is read before the null treatment, so the accepted order inside the parentheses is
  // FIRST_VALUE(x ORDER BY y IGNORE NULLS).
  if (match_seq({TokenType::Order, TokenType::By})) QL_TRY_ASSIGN(f.order_by, parse_sort_expressions());
  f.ignore_nulls = match_null_treatment();
  if (!f.ignore_nulls && match(TokenType::Comma)) {
    // FIRST_VALUE(x, TRUE) asks to skip nulls; any other second argument asks nothing.
    QL_TRY(flag, parse_expression());
    // get_if gives null for anything but a boolean literal, hence the pointer test before the
    // value is read. After FIRST_VALUE(x, FALSE) the field is still unset, so a treatment behind
    // the parenthesis is still looked for.
    const auto* b = flag.get_if<Kind::Boolean>();
    if (b && b->value) f.ignore_nulls = true;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  if (!f.ignore_nulls) f.ignore_nulls = match_null_treatment();
  if (upper_name == "FIRST_VALUE") return Expression::make<Kind::FirstValue>(std::move(f));
  return Expression::make<Kind::LastValue>(std::move(f));
}

// TRANSLATE(s USING conversion [WITH ERROR]); without USING a plain call.
Result<Expression> Parser::parse_translate_using(std::string_view name) {
  // Both forms begin with this expression, and only the token after it tells them apart.
  QL_TRY(s, parse_expression());
  if (match(TokenType::Using)) {
    TranslateCharacters t;
    QL_TRY_ASSIGN(t.expression, parse_expression());
    // Both words are checked before either is skipped, so a WITH not followed by ERROR stays in
    // place and fails at the expect of ")". Without the clause, with_error stays unset.
    if (check_word("with") && check_word_at(1, "error")) {
      skip(2);
      BooleanLiteral b;
      b.value = true;
      t.with_error = Expression::make<Kind::Boolean>(std::move(b));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    t.this_ = std::move(s);
    return Expression::make<Kind::TranslateCharacters>(std::move(t));
  }
  // The first argument is already consumed, so this method must finish the plain call itself.
  // TRANSLATE(s, 'ab', 'xy') becomes a call with three arguments, s put back in front of the other
  // two.
  std::vector<Expression> args;
  args.push_back(std::move(s));
  if (match(TokenType::Comma)) {
    QL_TRY(rest, parse_named_expression_list());
    for (auto& a : rest) args.push_back(std::move(a));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function(name, std::move(args));
}

}  // namespace vernatic
