// The remaining named special forms: CONVERT and TO_NUMBER, the numeric, null-handling and
// collection forms, MATCH ... AGAINST, the XML functions, TRANSFORM and its lambda arguments.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

// Gives an optional expression slot a TRUE marker: ToNumber's `safe` and XMLElement's `evalname`
// hold an expression instead of a bool, and an empty slot means the mark is absent.
Expression boolean_true() {
  BooleanLiteral b;
  b.value = true;
  return Expression::make<Kind::Boolean>(std::move(b));
}

// Moves argument i out but leaves its emptied slot in the vector, so later indexes still line up;
// take each index once. With two arguments, index 1 yields the second and indexes 2 and 3 yield
// nothing.
std::optional<Expression> take_at(std::vector<Expression>& args, std::size_t i) {
  if (i >= args.size()) return std::nullopt;
  return std::move(args[i]);
}

}  // namespace

// ------------------------------------------------------------------ conversions

// CONVERT and TRY_CONVERT: the type-first form where the dialect has it, CONVERT(x USING cs) as
// a cast to a character set, and otherwise a call under the upper-case name.
Result<Expression> Parser::parse_convert_function(std::string_view upper_name) {
  // The comparison is exact, so the caller has to pass the name in upper case; anything but
  // TRY_CONVERT is written as CONVERT.
  const std::string_view call_name = upper_name == "TRY_CONVERT" ? "TRY_CONVERT" : "CONVERT";
  if (features_.convert_type_first) {
    QL_TRY(typed, parse_convert_type_first(call_name));
    // An empty result has consumed nothing, so the value-first reading below starts at the same
    // token.
    if (typed) return std::move(*typed);
  }
  QL_TRY(e, parse_expression());
  if (match(TokenType::Using)) {
    QL_TRY(charset, expect_identifier());
    QL_TRY_VOID(expect(TokenType::RParen));
    return make_cast(std::move(e), DataType(DataType::CharacterSet{std::move(charset)}));
  }
  if (features_.convert_value_then_type && check(TokenType::Comma)) {
    // CONVERT(x, DATETIME) is CAST(x AS DATETIME); a second argument that is no type stays a call.
    Backtrack mark(*this);
    // The guard rewinds when it leaves scope uncommitted. After a failed trial the comma is
    // therefore next again, and the argument loop below reads the second argument as an
    // expression. `e` is moved only after the commit, so it is still whole for that path.
    skip();
    auto type = parse_data_type();
    // The closing parenthesis is part of the test: with a third argument, or with an expression
    // that merely begins like a type, the text is not taken as a cast.
    if (type && check(TokenType::RParen)) {
      mark.commit();
      skip();
      return make_cast(std::move(e), std::move(*type));
    }
  }
  std::vector<Expression> args;
  args.push_back(std::move(e));
  while (match(TokenType::Comma)) {
    QL_TRY(more, parse_expression());
    args.push_back(std::move(more));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function(call_name, std::move(args));
}

// CONVERT(type, value [, style]); nothing (and nothing consumed) when no type and comma lead.
Result<std::optional<Expression>> Parser::parse_convert_type_first(std::string_view call_name) {
  Backtrack mark(*this);
  // The spelling has to be saved before parse_data_type consumes the word, since the parsed type
  // no longer tells NVARCHAR from VARCHAR. The at_end test keeps peek from being asked for a token
  // past the end.
  const std::string word = at_end() ? std::string() : upper(peek().text);
  auto parsed = parse_data_type();
  // The comma is what confirms the type-first form. In CONVERT(date USING cs) the first word may
  // read as a type, but no comma follows, so the guard rewinds and the caller reads it as a value.
  if (!parsed || !check(TokenType::Comma)) return std::nullopt;
  mark.commit();
  skip();
  DataType type = std::move(*parsed);
  // NVARCHAR(20) keeps its national spelling, which the plain character types lose.
  if (word == "NCHAR" || word == "NVARCHAR") {
    // The length is copied out before `type` is overwritten below, because `c` and `v` point into
    // it. NVARCHAR(20) gives the custom type "NVARCHAR(20)", and without a length just "NVARCHAR".
    // A type that parsed as neither Char nor VarChar is left as it is.
    std::optional<std::uint32_t> length;
    if (const auto* c = std::get_if<DataType::Char>(&type.v)) length = c->length;
    if (const auto* v = std::get_if<DataType::VarChar>(&type.v)) length = v->length;
    if (std::holds_alternative<DataType::Char>(type.v) || std::holds_alternative<DataType::VarChar>(type.v))
      type = DataType(DataType::Custom{length ? word + "(" + std::to_string(*length) + ")" : word});
  }
  std::vector<Expression> args;
  // The type travels as an ordinary first argument, so the resulting call keeps the source order:
  // type, value, then the style if there is one.
  args.push_back(Expression::make<Kind::DataType>(std::move(type)));
  QL_TRY(value, parse_expression());
  args.push_back(std::move(value));
  if (match(TokenType::Comma)) {
    QL_TRY(style, parse_expression());
    args.push_back(std::move(style));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Expression>(parser::make_function(call_name, std::move(args)));
}

// TO_NUMBER(x [, format [, precision [, scale]]]); the TRY_ spellings are marked safe.
Result<Expression> Parser::parse_to_number_function(std::string_view canonical) {
  std::vector<Expression> args;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_named_expression_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  ToNumber n;
  // An empty argument list still builds a ToNumber node, with NULL as its operand.
  n.this_ = args.empty() ? Expression::make<Kind::Null>() : std::move(args[0]);
  n.format = take_at(args, 1);
  n.precision = take_at(args, 2);
  n.scale = take_at(args, 3);
  if (canonical == "TRY_TO_NUMBER") n.safe = boolean_true();
  return Expression::make<Kind::ToNumber>(std::move(n));
}

// Whether the first argument ahead is followed by DEFAULT: a scan to the first "," or ")" outside brackets.
bool Parser::conversion_default_ahead() const {
  // Only peeks, so the position is unchanged. For f(a, b) DEFAULT 0 the comma inside f sits at
  // depth 1 and is passed over, then DEFAULT at depth 0 answers true; for x, DEFAULT the comma at
  // depth 0 answers false first.
  std::size_t depth = 0;
  for (std::size_t n = 0;; ++n) {
    const Token* t = peek_at(n);
    // The loop has no bound of its own; running out of tokens is what ends it on unclosed input.
    if (!t) return false;
    if (t->token_type == TokenType::LParen || t->token_type == TokenType::LBracket) ++depth;
    else if (t->token_type == TokenType::RParen || t->token_type == TokenType::RBracket) {
      // A closing bracket at depth 0 belongs to the call itself, so the argument has ended.
      // Returning here also keeps the unsigned depth from wrapping below zero.
      if (depth == 0) return false;
      --depth;
    } else if (depth == 0 && t->token_type == TokenType::Comma) return false;
    else if (depth == 0 && t->token_type == TokenType::Default) return true;
  }
}

// TO_NUMBER(x DEFAULT v ON CONVERSION ERROR [, format]) and its kin, as CAST(x AS T DEFAULT v ON
// CONVERSION ERROR [, format]).
Result<Expression> Parser::parse_conversion_with_default(DataType to) {
  Cast c;
  QL_TRY_ASSIGN(c.this_, parse_or());
  c.to = std::move(to);
  QL_TRY_VOID(expect(TokenType::Default));
  QL_TRY_ASSIGN(c.default_, parse_additive());
  if (!match_word_sequence({"ON", "CONVERSION", "ERROR"})) return fail<Msg::expected_on_conversion_error>();
  QL_TRY_ASSIGN(c.format, parse_cast_format());
  QL_TRY_VOID(expect(TokenType::RParen));
  // Has to come straight after the closing parenthesis is consumed, while that parenthesis is
  // still the previous token.
  c.trailing_comments = previous_trailing_comments();
  return Expression::make<Kind::Cast>(std::move(c));
}

// ------------------------------------------------------------------ numeric forms

// RAND() and RAND(seed).
Result<Expression> Parser::parse_rand_function() {
  Rand r;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(r.seed, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Rand>(std::move(r));
}

// RANDOM(), RANDOM(seed) and RANDOM(low, high).
Result<Expression> Parser::parse_random_function() {
  // The empty form has its own node kind, Random; the forms with arguments share Rand with
  // parse_rand_function.
  if (match(TokenType::RParen)) return Expression::make<Kind::Random>();
  // The role of the first argument is known only once the next token is seen: RANDOM(5) makes it
  // the seed, while RANDOM(1, 10) makes 1 the lower and 10 the upper bound.
  QL_TRY(a, parse_expression());
  Rand r;
  if (match(TokenType::Comma)) {
    QL_TRY_ASSIGN(r.upper, parse_expression());
    r.lower = std::move(a);
  } else {
    r.seed = std::move(a);
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Rand>(std::move(r));
}

// CEIL(x [TO unit | , decimals]) and FLOOR(x [TO unit | , scale]); FLOOR with more arguments is a
// plain call.
Result<Expression> Parser::parse_ceil_floor_function(std::string_view name, bool ceil) {
  QL_TRY(x, parse_expression());
  std::optional<Expression> to;
  std::optional<Expression> second;
  if (match(TokenType::To)) {
    // The unit is a bare word (DAY, MONTH ...), kept as a Var.
    if (check(TokenType::Var)) {
      Var v;
      v.this_ = take_text();
      to = Expression::make<Kind::Var>(std::move(v));
    }
  }
  // A unit and a numeric second argument exclude each other, so at most one of `to` and `second`
  // is set.
  if (!to && match(TokenType::Comma)) QL_TRY_ASSIGN(second, parse_expression());
  // FLOOR(x, 2, 3) arrives here with 2 in `second` and the next comma unread, and becomes a plain
  // call with x, 2 and 3. CEIL does not take this branch, so a further comma fails at the closing
  // parenthesis.
  if (!ceil && check(TokenType::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(x));
    if (second) args.push_back(std::move(*second));
    while (match(TokenType::Comma)) {
      QL_TRY(more, parse_expression());
      args.push_back(std::move(more));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  if (ceil) {
    CeilFunc c;
    c.this_ = std::move(x);
    c.decimals = std::move(second);
    c.to = std::move(to);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  FloorFunc f;
  f.this_ = std::move(x);
  f.scale = std::move(second);
  f.to = std::move(to);
  return Expression::make<Kind::Floor>(std::move(f));
}

// NVL, NVL2, IFNULL and COALESCE by their argument counts.
Result<Expression> Parser::parse_null_handling_function(std::string_view name, std::string_view canonical) {
  std::vector<Expression> args;
  // COALESCE() is accepted with no arguments; the other names go to the list parser even when the
  // parenthesis closes at once.
  if (canonical != "COALESCE" || !check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_named_expression_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  // IFNULL(a, b) becomes a Coalesce node that remembers its spelling in `original_name`, while
  // IFNULL(a) falls through to the plain call at the end.
  if (canonical == "COALESCE" || (canonical == "IFNULL" && args.size() >= 2)) {
    VarArgFunc v;
    v.expressions = std::move(args);
    if (canonical == "IFNULL") v.original_name = "IFNULL";
    return Expression::make<Kind::Coalesce>(std::move(v));
  }
  if (canonical == "NVL" && args.size() == 2) {
    BinaryFunc b;
    b.this_ = std::move(args[0]);
    b.expression = std::move(args[1]);
    b.original_name = "NVL";
    return Expression::make<Kind::Nvl>(std::move(b));
  }
  // NVL(a, b, c) has no place in the two-operand Nvl node and turns into a COALESCE call over all
  // its arguments. NVL(a) matches no branch and stays a plain call.
  if (canonical == "NVL" && args.size() >= 3) return parser::make_function("COALESCE", std::move(args));
  if (canonical == "NVL2" && args.size() >= 3) {
    Nvl2Func n;
    n.this_ = std::move(args[0]);
    n.true_value = std::move(args[1]);
    n.false_value = std::move(args[2]);
    return Expression::make<Kind::Nvl2>(std::move(n));
  }
  return parser::make_function(name, std::move(args));
}

// RANGE_N(x BETWEEN range, ... [EACH e]).
Result<Expression> Parser::parse_range_n_function() {
  RangeN r;
  // The operand is read at the bitwise level instead of as a full expression, which would take
  // BETWEEN as its own operator; the next line needs that word unread.
  QL_TRY_ASSIGN(r.this_, parse_bitwise_or());
  QL_TRY_VOID(expect(TokenType::Between));
  // Testing for the end before each range lets the list be empty or end in a comma. In RANGE_N(x
  // BETWEEN 1, 2 EACH 3) the ranges are 1 and 2, and EACH takes 3.
  while (!check(TokenType::RParen) && !check(TokenType::Each)) {
    QL_TRY(range, parse_expression());
    r.expressions.push_back(std::move(range));
    if (!match(TokenType::Comma)) break;
  }
  if (match(TokenType::Each)) QL_TRY_ASSIGN(r.each, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::RangeN>(std::move(r));
}

// At least one argument is required, since the loop reads before it tests for a comma. The calling
// name is kept in `original_name`, because the node kind alone does not record which spelling was
// used.
Result<Expression> Parser::parse_array_intersect_function(std::string_view name) {
  VarArgFunc v;
  do {
    QL_TRY(e, parse_expression());
    v.expressions.push_back(std::move(e));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  v.original_name = std::string(name);
  return Expression::make<Kind::ArrayIntersect>(std::move(v));
}

// The argument is optional; with empty parentheses `this_` stays unset.
Result<Expression> Parser::parse_current_schemas_function() {
  CurrentSchemas c;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(c.this_, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::CurrentSchemas>(std::move(c));
}

// STRUCT(a AS x, ...) as a plain call with aliased arguments.
Result<Expression> Parser::parse_struct_function(std::string_view name) {
  std::vector<Expression> args;
  // The helper returns the whole argument list, not a single argument, so no comma loop is needed
  // here.
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_argument_with_alias());
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function(name, std::move(args));
}

// ------------------------------------------------------------------ MATCH, XML, TRANSFORM

// MATCH (columns) AGAINST (expr [modifier]); without AGAINST a plain call MATCH.
Result<Expression> Parser::parse_match_against() {
  std::vector<Expression> columns;
  if (features_.match_table_columns && match(TokenType::Table)) {
    QL_TRY(table, parse_identifier());
    Var v;
    // The keyword and the table name are folded into one Var, so TABLE t becomes the single column
    // entry "TABLE t".
    v.this_ = "TABLE " + table;
    columns.push_back(Expression::make<Kind::Var>(std::move(v)));
  } else {
    QL_TRY_ASSIGN(columns, parse_named_expression_list());
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  // The column list and its parenthesis are already consumed here, so the plain call is complete
  // without further reading.
  if (!check_word("AGAINST")) return parser::make_function("MATCH", std::move(columns));
  skip();
  QL_TRY_VOID(expect(TokenType::LParen));
  MatchAgainst m;
  // Reads just a primary: a full expression would take the IN of IN BOOLEAN MODE as the IN
  // operator and leave no modifier to match.
  QL_TRY_ASSIGN(m.this_, parse_primary());
  std::optional<std::string> modifier;
  // This chain relies on a failed word sequence consuming nothing: for IN BOOLEAN MODE the first
  // test fails at BOOLEAN, and the second must start again from IN. The stored text is a fixed
  // upper-case form, whatever case the source used.
  if (match_word_sequence({"IN", "NATURAL", "LANGUAGE", "MODE"})) {
    modifier = match_word_sequence({"WITH", "QUERY", "EXPANSION"}) ? "IN NATURAL LANGUAGE MODE WITH QUERY EXPANSION"
                                                                   : "IN NATURAL LANGUAGE MODE";
  } else if (match_word_sequence({"IN", "BOOLEAN", "MODE"})) {
    modifier = "IN BOOLEAN MODE";
  } else if (match_word_sequence({"WITH", "QUERY", "EXPANSION"})) {
    modifier = "WITH QUERY EXPANSION";
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  // The node turns the source order round: `this_` holds the search expression and `expressions`
  // the columns.
  m.expressions = std::move(columns);
  if (modifier) {
    Var v;
    v.this_ = std::move(*modifier);
    m.modifier = Expression::make<Kind::Var>(std::move(v));
  }
  return Expression::make<Kind::MatchAgainst>(std::move(m));
}

// XMLTABLE, XMLELEMENT, XMLCOMMENT and XMLATTRIBUTES.
Result<Expression> Parser::parse_xml_function(std::string_view name, std::string_view canonical) {
  if (canonical == "XMLTABLE") {
    QL_TRY(table, parse_xmltable());
    if (!table) return fail<Msg::failed_to_parse_xmltable>();
    QL_TRY_VOID(expect(TokenType::RParen));
    return std::move(*table);
  }
  if (canonical == "XMLELEMENT") {
    // The closing parenthesis is required before the result is examined, so XMLELEMENT() ends as a
    // call under `name` with no arguments.
    QL_TRY(element, parse_xml_element_arguments());
    QL_TRY_VOID(expect(TokenType::RParen));
    if (element) return std::move(*element);
    return parser::make_function(name, {});
  }
  std::vector<Expression> args;
  if (canonical == "XMLCOMMENT") {
    if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_named_expression_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    return parser::make_function("XMLCOMMENT", std::move(args));
  }
  // Reached by whatever canonical name the branches above did not take, and it writes
  // XMLATTRIBUTES. Each argument may carry its own AS alias, which wraps the expression just read.
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(e, parse_expression());
      if (match(TokenType::As)) {
        QL_TRY(alias, parse_identifier_or_placeholder());
        e = alias_expr(std::move(e), std::move(alias));
      }
      args.push_back(std::move(e));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function("XMLATTRIBUTES", std::move(args));
}

// XMLELEMENT(NAME n | n | EVALNAME expr [, arguments]); nothing when no element name stands.
Result<std::optional<Expression>> Parser::parse_xml_element_arguments() {
  std::optional<Expression> name;
  std::optional<Expression> evalname;
  if (check_word("name")) {
    skip();
    QL_TRY_ASSIGN(name, try_parse_identifier());
  } else if (check_word("evalname")) {
    skip();
    // The saved position tells a missing expression from a broken one. An error after tokens were
    // consumed, or one that survives a trial, is reported; otherwise the name just counts as
    // absent.
    const std::size_t start = position();
    auto e = parse_bitwise_or();
    if (e) {
      name = std::move(*e);
      // The expression itself goes into `name`; `evalname` is only the mark that the name is
      // computed instead of literal.
      evalname = boolean_true();
    } else if (position() != start || parser::survives_trial(e.error())) {
      return unexpected(std::move(e).error());
    }
  } else {
    QL_TRY_ASSIGN(name, try_parse_identifier());
  }
  std::vector<Expression> args;
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(args, parse_named_expression_list());
  // Returning nothing does not rewind here, unlike in parse_convert_type_first: what was read
  // stays consumed, and parse_xml_function goes on to expect the closing parenthesis.
  if (!name) return std::nullopt;
  XMLElement x;
  x.this_ = std::move(*name);
  x.expressions = std::move(args);
  x.evalname = std::move(evalname);
  return std::optional<Expression>(Expression::make<Kind::XMLElement>(std::move(x)));
}

// TRANSFORM(args) [ROW FORMAT ...] [RECORDWRITER ...] USING 'script' [AS (columns)] [ROW FORMAT
// ...] [RECORDREADER ...]; without USING a plain call (the array TRANSFORM).
Result<Expression> Parser::parse_transform_function(std::string_view name, bool quoted) {
  QueryTransform q;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(q.expressions, parse_transform_arguments());
  QL_TRY_VOID(expect(TokenType::RParen));
  // Matching ROW consumes it, so the helper starts at the word after it. The same clause may stand
  // again after the script, and the two are kept in separate fields.
  if (match(TokenType::Row)) QL_TRY_ASSIGN(q.row_format_before, parse_row_format_after_row());
  if (match_word_sequence({"RECORDWRITER"})) QL_TRY_ASSIGN(q.record_writer, parse_expression());
  if (!match(TokenType::Using)) {
    // Built as a bare Function first, so that the quoting of the name can be set before it is
    // wrapped into an expression.
    Function f = make_function(name, std::move(q.expressions));
    f.quoted = quoted;
    return Expression::make<Kind::Function>(std::move(f));
  }
  QL_TRY_ASSIGN(q.command_script, parse_expression());
  // AS and a name is the item's alias, as the writer puts it; the transform's AS takes a list.
  if (check(TokenType::As) && check_next(TokenType::LParen)) {
    // Skips AS alone; the opening parenthesis is left for the column list parser.
    skip();
    QL_TRY_ASSIGN(q.schema, parse_column_spec_list(std::nullopt));
    if (!q.schema) return fail<Msg::unexpected_statement_token>();
  }
  if (match(TokenType::Row)) QL_TRY_ASSIGN(q.row_format_after, parse_row_format_after_row());
  if (match_word_sequence({"RECORDREADER"})) QL_TRY_ASSIGN(q.record_reader, parse_expression());
  return Expression::make<Kind::QueryTransform>(std::move(q));
}

// TRANSFORM's arguments, any of which may be a one-parameter lambda (x -> e, x TYPE -> e).
Result<std::vector<Expression>> Parser::parse_transform_arguments() {
  std::vector<Expression> out;
  // Reads at least one argument, so the caller tests for an immediately closing parenthesis first.
  do {
    QL_TRY(arg, parse_transform_argument());
    out.push_back(std::move(arg));
  } while (match(TokenType::Comma));
  return out;
}

// Tries the lambda reading first and falls back to an ordinary expression. For x + 1 it takes x,
// finds neither an arrow nor a type word, rewinds to x and parses the whole as an expression; x
// INT -> x + 1 passes through the type and then meets the arrow.
Result<Expression> Parser::parse_transform_argument() {
  if (!(check_in(parser::kNameTokens) || can_be_alias())) return parse_expression();
  Backtrack start(*this);
  // Held by value, so moving its text into the lambda's parameter later leaves the parser's own
  // token intact for a rewind.
  Token name = advance();
  std::optional<DataType> type;
  if (!match(TokenType::Arrow)) {
    if (!is_data_type_word()) {
      start.restore();
      // The commit after the restore disarms the guard; otherwise leaving the function would
      // rewind once more and undo what parse_expression consumes.
      start.commit();
      return parse_expression();
    }
    QL_TRY(t, parse_data_type());
    // A type without an arrow after it is no lambda either, so the name and the type are both
    // given back.
    if (!match(TokenType::Arrow)) {
      start.restore();
      start.commit();
      return parse_expression();
    }
    type = std::move(t);
  }
  LambdaExpr l;
  l.parameters.push_back(ident(std::move(name.text)));
  QL_TRY_ASSIGN(l.body, parse_expression());
  // `parameter_types` stays empty for an untyped parameter and otherwise holds one entry, matching
  // the single parameter.
  if (type) l.parameter_types.push_back(std::move(*type));
  // Committed only once the body has been read, so an error in the body leaves the guard to rewind
  // to the parameter name.
  start.commit();
  return Expression::make<Kind::Lambda>(std::move(l));
}

}  // namespace vernatic
