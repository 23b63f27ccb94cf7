// The string special forms: TRIM, SUBSTRING, OVERLAY, POSITION, INSTR, STRPOS, LOCATE, INITCAP,
// NORMALIZE, CHR and CHAR. The three substring searches build one node with haystack, needle,
// start and occurrence in fixed fields, whatever order the call takes them in.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Builds the node for each TRIM form. The standard flag is true for calls with a position keyword
// or FROM and false for the comma and single-argument forms. The explicit_position flag is kept
// apart from position because TRIM(s) and TRIM(BOTH s) both carry Both, and only the flag tells
// them apart.
Expression trim_node(Expression s, std::optional<Expression> characters, TrimPosition position, bool standard,
                     bool explicit_position) {
  TrimFunc t;
  t.this_ = std::move(s);
  t.characters = std::move(characters);
  t.position = position;
  t.sql_standard_syntax = standard;
  t.position_explicit = explicit_position;
  return Expression::make<Kind::Trim>(std::move(t));
}

// The parameter order here is haystack first, while POSITION with IN and LOCATE read the needle
// first, so those callers swap their operands. An absent needle, start or occurrence stays nullopt
// rather than getting a default value.
Expression str_position(Expression haystack, std::optional<Expression> needle, std::optional<Expression> position,
                        std::optional<Expression> occurrence) {
  StrPosition p;
  p.this_ = std::move(haystack);
  p.substr = std::move(needle);
  p.position = std::move(position);
  p.occurrence = std::move(occurrence);
  return Expression::make<Kind::StrPosition>(std::move(p));
}

}  // namespace

// TRIM([LEADING | TRAILING | BOTH] [characters] FROM s), TRIM(characters FROM s), TRIM(s, chars)
// and TRIM(s).
Result<Expression> Parser::parse_trim_function() {
  // Parsing starts after the opening parenthesis: nothing here consumes one, yet each successful
  // path consumes the closing one. The other functions below keep the same contract.
  std::optional<TrimPosition> position;
  if (match(TokenType::Leading)) position = TrimPosition::Leading;
  else if (match(TokenType::Trailing)) position = TrimPosition::Trailing;
  else if (match(TokenType::Both)) position = TrimPosition::Both;
  const bool explicit_position = position.has_value();
  // The check only peeks, so FROM is still there for the match below. That lets TRIM(FROM s) share
  // this branch, with position Both and explicit_position false.
  if (explicit_position || check(TokenType::From)) {
    const TrimPosition where = position.value_or(TrimPosition::Both);
    if (match(TokenType::From)) {
      QL_TRY(s, parse_expression());
      QL_TRY_VOID(expect(TokenType::RParen));
      return trim_node(std::move(s), std::nullopt, where, true, explicit_position);
    }
    // Whether this operand is the characters or the subject is not known until the next token is
    // seen. In TRIM(LEADING 'x' FROM s) it becomes the characters; in TRIM(LEADING s) no FROM
    // follows and it becomes the subject. It is read at the | level, narrower than the full
    // expression used when no keyword leads.
    QL_TRY(c, parse_bitwise_or());
    c = parse_argument_alias(std::move(c));
    if (match(TokenType::From)) {
      QL_TRY(s, parse_bitwise_or());
      s = parse_argument_alias(std::move(s));
      QL_TRY_VOID(expect(TokenType::RParen));
      return trim_node(std::move(s), std::move(c), where, true, explicit_position);
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return trim_node(std::move(c), std::nullopt, where, true, explicit_position);
  }
  QL_TRY(e1, parse_expression());
  e1 = parse_argument_alias(std::move(e1));
  if (match(TokenType::Comma)) {
    QL_TRY(e2, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    // The flag affects the comma form alone. For TRIM(a, b) the subject is b when it is set and a
    // otherwise; with FROM the subject is the operand after the keyword in either case.
    if (features_.trim_characters_first) return trim_node(std::move(e2), std::move(e1), TrimPosition::Both, false, false);
    return trim_node(std::move(e1), std::move(e2), TrimPosition::Both, false, false);
  }
  // Reached when an operand came first and no position keyword did. TRIM('x' FROM s) gives subject
  // s, characters 'x' and position Both, with explicit_position false.
  if (match(TokenType::From)) {
    QL_TRY(e2, parse_expression());
    e2 = parse_argument_alias(std::move(e2));
    QL_TRY_VOID(expect(TokenType::RParen));
    return trim_node(std::move(e2), std::move(e1), TrimPosition::Both, true, false);
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return trim_node(std::move(e1), std::nullopt, TrimPosition::Both, false, false);
}

// SUBSTRING(s, start [, length]), SUBSTRING(s FROM start [FOR length]), SUBSTRING(s FOR length
// [FROM start]) and SUBSTRING(s).
Result<Expression> Parser::parse_substring_function(std::string_view name) {
  QL_TRY(s, parse_alias_argument());
  SubstringFunc f;
  if (match(TokenType::Comma)) {
    QL_TRY_ASSIGN(f.start, parse_alias_argument());
    if (match(TokenType::Comma)) QL_TRY_ASSIGN(f.length, parse_alias_argument());
  } else if (match(TokenType::For)) {
    // Records the keyword spelling, since the comma form fills the same start and length fields
    // and the two would otherwise look alike in the node.
    f.from_for_syntax = true;
    QL_TRY_ASSIGN(f.length, parse_alias_argument());
    if (match(TokenType::From)) {
      QL_TRY_ASSIGN(f.start, parse_alias_argument());
    } else {
      // A length without a start counts from the first character: SUBSTRING(s FOR 3) yields start
      // 1 and length 3, just as SUBSTRING(s FROM 1 FOR 3) does.
      f.start = number_lit("1");
    }
  } else if (match(TokenType::From)) {
    f.from_for_syntax = true;
    QL_TRY_ASSIGN(f.start, parse_alias_argument());
    if (match(TokenType::For)) QL_TRY_ASSIGN(f.length, parse_alias_argument());
  } else {
    // With no start or length there is nothing to put in a Substring node, so the call is kept
    // under the name the caller passed in. This is the one path that uses name.
    QL_TRY_VOID(expect(TokenType::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(s));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  f.this_ = std::move(s);
  return Expression::make<Kind::Substring>(std::move(f));
}

// OVERLAY(s PLACING r FROM f [FOR l]) and OVERLAY(s, r, f [, l]); fewer arguments, or the
// dialect's plain form, make a plain call.
Result<Expression> Parser::parse_overlay_function(std::string_view name) {
  // Tested before any operand is read, because the plain form hands the whole argument list to the
  // general call parser and never looks for PLACING.
  if (features_.overlay_plain_call) {
    QL_TRY(args, parse_call_argument_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY(s, parse_expression());
  OverlayFunc o;
  if (match(TokenType::Placing)) {
    QL_TRY_ASSIGN(o.replacement, parse_expression());
    QL_TRY_VOID(expect(TokenType::From));
    QL_TRY_ASSIGN(o.from, parse_expression());
    if (match(TokenType::For)) QL_TRY_ASSIGN(o.length, parse_expression());
  } else if (match(TokenType::Comma)) {
    QL_TRY(r, parse_expression());
    // The second argument is held in r until a third is known to follow. OVERLAY(s, r) has no from
    // position, so it falls back to a plain call; OVERLAY(s, r, 2) moves r into the node and sets
    // from to 2.
    if (!match(TokenType::Comma)) {
      QL_TRY_VOID(expect(TokenType::RParen));
      std::vector<Expression> args;
      args.push_back(std::move(s));
      args.push_back(std::move(r));
      return parser::make_function(name, std::move(args));
    }
    o.replacement = std::move(r);
    QL_TRY_ASSIGN(o.from, parse_expression());
    if (match(TokenType::Comma)) QL_TRY_ASSIGN(o.length, parse_expression());
  } else {
    QL_TRY_VOID(expect(TokenType::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(s));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  o.this_ = std::move(s);
  return Expression::make<Kind::Overlay>(std::move(o));
}

// POSITION(needle IN haystack) and the comma forms.
Result<Expression> Parser::parse_position_function() {
  // Two layers of result are unpacked: a parse error returns at once, while an empty optional
  // means no first operand was found and becomes the error below. The argument parser leaves the
  // closing parenthesis for this function to consume.
  QL_TRY(node, parse_position_arguments());
  if (!node) return unexpected(error_expected_position_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::move(*node);
}

// One operand at the | level, so that IN is no predicate and comparisons end it; nothing when it
// fails without consuming a token.
Result<std::optional<Expression>> Parser::parse_position_operand() {
  // Remembered so that a failure can be sorted afterwards. Nothing consumed means the operand is
  // simply absent; a failure further on means it is malformed and the error must reach the user.
  const std::size_t start = position();
  auto e = parse_bitwise_or();
  if (!e) {
    // An unmoved position is not enough by itself: an error that survives_trial accepts is passed
    // on even when no token was consumed.
    if (position() == start && !parser::survives_trial(e.error())) return std::nullopt;
    return unexpected(std::move(e).error());
  }
  Expression out = parse_clickhouse_argument_alias(std::move(*e));
  return std::optional<Expression>(parse_argument_alias(std::move(out)));
}

// Returns nullopt only when the first operand is absent. After that, operands sit in call order,
// and their roles are decided at the end from their count and the dialect flag.
Result<std::optional<Expression>> Parser::parse_position_arguments() {
  QL_TRY(first, parse_position_operand());
  if (!first) return std::nullopt;
  if (match(TokenType::In)) {
    QL_TRY(haystack, parse_position_operand());
    // The needle and IN are already consumed here, so a missing haystack is a hard error and not
    // the empty result used for a missing first operand.
    if (!haystack) return fail<Msg::expected_position_after_in>();
    return std::optional<Expression>(str_position(std::move(*haystack), std::move(*first), std::nullopt, std::nullopt));
  }
  std::vector<Expression> operands;
  operands.push_back(std::move(*first));
  while (match(TokenType::Comma)) {
    QL_TRY(next, parse_position_operand());
    // An absent operand after a comma ends the list without an error, so POSITION(a, b, ) is read
    // as two operands.
    if (!next) break;
    operands.push_back(std::move(*next));
  }
  std::optional<Expression> start;
  // The start is third in both operand orders, so it is taken out before the flag is looked at.
  if (operands.size() >= 3) start = std::move(operands[2]);
  // With the flag set, POSITION(a, b) searches a for b; without it, it searches b for a. The IN
  // form above returns earlier and is not affected.
  if (features_.position_haystack_first) {
    std::optional<Expression> needle;
    if (operands.size() >= 2) needle = std::move(operands[1]);
    return std::optional<Expression>(str_position(std::move(operands[0]), std::move(needle), std::move(start), std::nullopt));
  }
  // This guard must come before the return below, which reads operands[1]. A lone operand is the
  // needle here, whereas in the haystack-first branch it is the haystack and the needle stays
  // empty.
  if (operands.size() == 1)
    return std::optional<Expression>(str_position(string_lit(""), std::move(operands[0]), std::nullopt, std::nullopt));
  return std::optional<Expression>(
      str_position(std::move(operands[1]), std::move(operands[0]), std::move(start), std::nullopt));
}

// INSTR(s, sub [, position [, occurrence]]) and STRPOS(s, sub [, occurrence]).
Result<Expression> Parser::parse_instr_function(bool occurrence) {
  // Unlike POSITION, both operands are required: a missing comma is an error, and there is no
  // fallback to a plain call.
  QL_TRY(s, parse_expression());
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY(sub, parse_expression());
  std::optional<Expression> third;
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(third, parse_expression());
  // The occurrence that the INSTR of Oracle, BigQuery, Teradata and Exasol take after the start,
  // and that INSTR is written with.
  std::optional<Expression> fourth;
  // When occurrence is true the third argument already fills that role, so a fourth is not read
  // and its comma fails at the closing parenthesis. INSTR(s, 'a', 2, 3) gives start 2 and
  // occurrence 3; the same third argument with occurrence true gives occurrence 2 and no start.
  if (!occurrence && third && match(TokenType::Comma)) QL_TRY_ASSIGN(fourth, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  if (occurrence) return str_position(std::move(s), std::move(sub), std::nullopt, std::move(third));
  return str_position(std::move(s), std::move(sub), std::move(third), std::move(fourth));
}

// LOCATE(needle, haystack [, start]); LOCATE() and LOCATE(a) are plain calls.
Result<Expression> Parser::parse_locate_function(std::string_view name) {
  std::vector<Expression> args;
  // Must be tried before parsing an expression, which would fail on the closing parenthesis of an
  // empty call.
  if (match(TokenType::RParen)) return parser::make_function(name, std::move(args));
  QL_TRY(a, parse_expression());
  if (match(TokenType::RParen)) {
    args.push_back(std::move(a));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY(b, parse_expression());
  std::optional<Expression> start;
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(start, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  // The operands swap places here: LOCATE('b', s, 4) becomes haystack s, needle 'b' and start 4.
  return str_position(std::move(b), std::move(a), std::move(start), std::nullopt);
}

// INITCAP(s) as its node; INITCAP(s, delimiters) as a plain call.
Result<Expression> Parser::parse_initcap_function() {
  QL_TRY(s, parse_expression());
  if (!match(TokenType::Comma)) {
    QL_TRY_VOID(expect(TokenType::RParen));
    return unary_func<Kind::Initcap>(std::move(s));
  }
  QL_TRY(d, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<Expression> args;
  args.push_back(std::move(s));
  args.push_back(std::move(d));
  // The name is fixed because this function is not given the spelling used in the call.
  return parser::make_function("INITCAP", std::move(args));
}

// NORMALIZE(s [, form]).
Result<Expression> Parser::parse_normalize_function() {
  Normalize n;
  QL_TRY_ASSIGN(n.this_, parse_expression());
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(n.form, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Normalize>(std::move(n));
}

// CHR(...) and CHAR(...), with USING charset as a character function; without it a plain call.
Result<Expression> Parser::parse_char_function(std::string_view name, bool chr) {
  QL_TRY(args, parse_named_expression_list());
  std::optional<std::string> charset;
  // If input ends right after USING, charset stays empty and the closing parenthesis check reports
  // the error, so advance is not called past the end.
  if (match(TokenType::Using) && !at_end()) charset = advance().text;
  QL_TRY_VOID(expect(TokenType::RParen));
  if (!charset) return parser::make_function(name, std::move(args));
  CharFunc f;
  f.args = std::move(args);
  f.charset = std::move(charset);
  // The name is set only for CHR; a CHAR call leaves the field at its default.
  if (chr) f.name = "CHR";
  return Expression::make<Kind::CharFunc>(std::move(f));
}

}  // namespace vernatic
