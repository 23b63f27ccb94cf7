// Literals and typed literals: the simple-value readers other rules call, the character-set
// introducer, the BINARY cast and the ODBC escapes.
#include <algorithm>

#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

constexpr std::string_view kIntroducers[] = {
    "_ARMSCII8", "_ASCII",   "_BIG5",   "_BINARY", "_CP1250",  "_CP1251", "_CP1256", "_CP1257", "_CP850",
    "_CP852",    "_CP866",   "_CP932",  "_DEC8",   "_EUCJPMS", "_EUCKR",  "_GB18030", "_GB2312", "_GBK",
    "_GEOSTD8",  "_GREEK",   "_HEBREW", "_HP8",    "_KEYBCS2", "_KOI8R",  "_KOI8U",  "_LATIN1", "_LATIN2",
    "_LATIN5",   "_LATIN7",  "_MACCE",  "_MACROMAN", "_SJIS",  "_SWE7",   "_TIS620", "_UCS2",   "_UJIS",
    "_UTF16",    "_UTF16LE", "_UTF32",  "_UTF8",   "_UTF8MB3", "_UTF8MB4"};

Expression literal(Literal l) { return Expression::make<Kind::Literal>(std::move(l)); }

}  // namespace

namespace parser {

DataType number_suffix_type(std::string_view text) {
  if (text == "FLOAT") return DataType(DataType::Float{});
  if (text == "BINARY_FLOAT") return DataType(DataType::Float{24});
  if (text == "BIGINT") return DataType(DataType::BigInt{});
  if (text == "DOUBLE") return DataType(DataType::Double{});
  if (text == "TINYINT") return DataType(DataType::TinyInt{});
  if (text == "DECIMAL") return DataType(DataType::Decimal{});
  if (text == "SMALLINT") return DataType(DataType::SmallInt{});
  return DataType(DataType::Custom{std::string(text)});
}

}  // namespace parser

// ------------------------------------------------------------------ operand forms

// _utf8mb4'text': the character set a string is written in, where the dialect has them.
Result<std::optional<Expression>> Parser::try_parse_introducer() {
  if (!features_.charset_introducers || at_end()) return std::nullopt;
  const Token& cur = peek();
  if ((cur.token_type != TokenType::Var && cur.token_type != TokenType::Identifier) || cur.text.empty() ||
      cur.text[0] != '_' ||
      !(check_next(TokenType::String) || check_next(TokenType::BitString) || check_next(TokenType::HexString)))
    return std::nullopt;
  const std::string word = upper(cur.text);
  if (std::find(std::begin(kIntroducers), std::end(kIntroducers), word) == std::end(kIntroducers)) return std::nullopt;
  Introducer in;
  in.this_ = column_expr(ident(take_text()));
  QL_TRY_ASSIGN(in.expression, parse_primary());
  return std::optional<Expression>(Expression::make<Kind::Introducer>(std::move(in)));
}

// BINARY x: a cast of the operand to BINARY.
Result<Expression> Parser::parse_binary_cast() {
  skip();
  QL_TRY(operand, parse_unary());
  return make_cast(std::move(operand), DataType(DataType::Binary{}));
}

// After "{": {fn name(args)}, {d '...'}, {t '...'} and {ts '...'}; nothing for other brace forms.
Result<std::optional<Expression>> Parser::parse_odbc_escape() {
  if (check_identifier_word("fn")) {
    skip();
    QL_TRY(name, parse_identifier_or_placeholder());
    QL_TRY_VOID(expect(TokenType::LParen));
    Function f;
    f.name = std::move(name.name);
    if (!check(TokenType::RParen)) {
      do {
        QL_TRY(arg, parse_expression());
        f.args.push_back(std::move(arg));
      } while (match(TokenType::Comma));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    QL_TRY_VOID(expect(TokenType::RBrace));
    return std::optional<Expression>(Expression::make<Kind::Function>(std::move(f)));
  }
  if (!(check(TokenType::Identifier) || check(TokenType::Var)) || !check_next(TokenType::String)) return std::nullopt;
  const std::string word = peek().text;
  const bool date = eq_word(word, "d"), time = eq_word(word, "t"), timestamp = eq_word(word, "ts");
  if (!date && !time && !timestamp) return std::nullopt;
  skip();
  QL_TRY(text, expect_string());
  QL_TRY_VOID(expect(TokenType::RBrace));
  if (timestamp) {
    TimestampFunc ts;
    ts.this_ = string_lit(std::move(text));
    ts.with_tz = false;
    ts.safe = false;
    return std::optional<Expression>(Expression::make<Kind::Timestamp>(std::move(ts)));
  }
  if (date) return std::optional<Expression>(unary_func<Kind::Date>(string_lit(std::move(text))));
  return std::optional<Expression>(unary_func<Kind::Time>(string_lit(std::move(text))));
}

// ------------------------------------------------------------------ simple values

// One plain value without operators, for option lists and specifications: a literal, TRUE,
// FALSE, NULL, a star with its modifiers, a name, a variable or parameter, or a keyword as a name.
Result<std::optional<Expression>> Parser::parse_simple_value() {
  if (at_end()) return std::nullopt;
  if (auto s = parse_string_literal()) return s;
  QL_TRY(number, parse_number_literal());
  if (number) return number;
  if (check(TokenType::Null) || check(TokenType::Unknown)) {
    skip();
    return std::optional<Expression>(Expression::make<Kind::Null>());
  }
  if (check(TokenType::True) || check(TokenType::False)) {
    BooleanLiteral b;
    b.value = advance().token_type == TokenType::True;
    return std::optional<Expression>(Expression::make<Kind::Boolean>(std::move(b)));
  }
  QL_TRY(star, parse_simple_star());
  if (star) return star;
  if (auto id = parse_identifier_operand()) return id;
  if (auto v = parse_variable_or_parameter()) return v;
  if (is_non_reserved_keyword()) return std::optional<Expression>(Expression::make<Kind::Identifier>(ident(take_text())));
  return std::nullopt;
}

// A string-like token as its literal; the dollar, escape, triple-quoted and Unicode strings are
// not read here.
std::optional<Expression> Parser::parse_string_literal() {
  if (at_end()) return std::nullopt;
  switch (peek().token_type) {
    case TokenType::String: case TokenType::HeredocString: return literal(Literal(Literal::String{take_text()}));
    case TokenType::BitString: return literal(Literal(Literal::BitString{take_text()}));
    case TokenType::HexString: return literal(Literal(Literal::HexString{take_text()}));
    case TokenType::ByteString: return literal(Literal(Literal::ByteString{take_text()}));
    case TokenType::NationalString: return literal(Literal(Literal::NationalString{take_text()}));
    case TokenType::RawString: return literal(Literal(Literal::RawString{take_text()}));
    default: return std::nullopt;
  }
}

// A number token as its literal, kept as written; 1::BIGINT (one token) as a TRY_CAST of 1.
Result<std::optional<Expression>> Parser::parse_number_literal() {
  if (!check(TokenType::Number)) return std::nullopt;
  std::string text = take_text();
  const auto dc = text.find("::");
  if (dc == std::string::npos) return std::optional<Expression>(number_lit(std::move(text)));
  Cast c;
  c.this_ = number_lit(text.substr(0, dc));
  c.to = parser::number_suffix_type(std::string_view(text).substr(dc + 2));
  return std::optional<Expression>(Expression::make<Kind::TryCast>(std::move(c)));
}

std::optional<Expression> Parser::parse_identifier_operand() {
  if (!check(TokenType::Identifier) && !check(TokenType::QuotedIdentifier)) return std::nullopt;
  const bool quoted = check(TokenType::QuotedIdentifier);
  return Expression::make<Kind::Identifier>(ident(take_text(), quoted));
}


// * [EXCLUDE | EXCEPT ...] [REPLACE (...)] [RENAME (...)], the lists in this order. A list item
// that does not read ends the list and leaves what was read so far.
Result<std::optional<Expression>> Parser::parse_simple_star() {
  if (!match(TokenType::Star)) return std::nullopt;
  Star s;
  if (match_word("EXCLUDE") || match_word("EXCEPT")) {
    std::vector<Identifier> names;
    if (match(TokenType::LParen)) {
      while (!at_end()) {
        if (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) || check(TokenType::Var)) {
          const bool quoted = check(TokenType::QuotedIdentifier);
          names.push_back(ident(take_text(), quoted));
        } else if (can_be_alias()) {
          names.push_back(ident(take_text()));
        } else {
          break;
        }
        if (!match(TokenType::Comma)) break;
      }
      match(TokenType::RParen);
      s.except = std::move(names);
    } else if (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) || check(TokenType::Var)) {
      const bool quoted = check(TokenType::QuotedIdentifier);
      names.push_back(ident(take_text(), quoted));
      s.except = std::move(names);
    }
  }
  if (match_word("REPLACE") && match(TokenType::LParen)) {
    std::vector<Alias> items;
    while (!at_end()) {
      auto e = parse_or();
      if (!e && parser::survives_trial(e.error())) return unexpected(std::move(e).error());
      if (!e) break;
      Alias a;
      a.this_ = std::move(e).value();
      if (match(TokenType::As) && (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) || check(TokenType::Var))) {
        const bool quoted = check(TokenType::QuotedIdentifier);
        a.alias = ident(take_text(), quoted);
      }
      items.push_back(std::move(a));
      if (!match(TokenType::Comma)) break;
    }
    match(TokenType::RParen);
    s.replace = std::move(items);
  }
  if (match_word("RENAME") && match(TokenType::LParen)) {
    std::vector<std::pair<Identifier, Identifier>> pairs;
    while (!at_end() && (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) || check(TokenType::Var))) {
      const bool quoted = check(TokenType::QuotedIdentifier);
      Identifier old_name = ident(take_text(), quoted);
      if (match(TokenType::As) && (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) || check(TokenType::Var))) {
        const bool new_quoted = check(TokenType::QuotedIdentifier);
        pairs.emplace_back(std::move(old_name), ident(take_text(), new_quoted));
      }
      if (!match(TokenType::Comma)) break;
    }
    match(TokenType::RParen);
    s.rename = std::move(pairs);
  }
  return std::optional<Expression>(Expression::make<Kind::Star>(std::move(s)));
}

// After a table name: *, NOT INDEXED or ROWS FROM, skipped.
void Parser::skip_table_suffix_markers() {
  if (check_word("*")) skip();
  else if (check_word("NOT") && check_word_at(1, "INDEXED")) skip(2);
  else if (check_word("ROWS") && check_word_at(1, "FROM")) skip(2);
}

// After a type name: WITH [LOCAL] TIME ZONE, skipped; SYSUDTLIB. before a user type gives an
// empty name.
std::optional<Expression> Parser::skip_type_suffix_words() {
  if (match_word_sequence({"WITH", "TIME", "ZONE"}) || match_word_sequence({"WITH", "LOCAL", "TIME", "ZONE"}))
    return std::nullopt;
  if (check_word("SYSUDTLIB") && check_word_at(1, ".")) {
    skip(2);
    return Expression::make<Kind::Identifier>(ident(std::string()));
  }
  return std::nullopt;
}

// ------------------------------------------------------------------ bracket and brace literals

// [a, b], [x FOR x IN xs IF c], [:3] and {'a': 1, ...} where a simple value was expected;
// nothing when no bracket opens here.
Result<std::optional<Expression>> Parser::parse_bracket_subscript() {
  if (match(TokenType::LBrace)) {
    Struct st;
    if (!check(TokenType::RBrace)) {
      do {
        QL_TRY(element, parse_bracket_element());
        st.fields.emplace_back(std::nullopt, std::move(element));
      } while (match(TokenType::Comma));
    }
    QL_TRY_VOID(expect(TokenType::RBrace));
    return std::optional<Expression>(Expression::make<Kind::Struct>(std::move(st)));
  }
  if (!match(TokenType::LBracket)) return std::nullopt;
  Array a;
  if (!check(TokenType::RBracket)) {
    Expression first;
    if (check(TokenType::Colon)) {
      QL_TRY_ASSIGN(first, parse_slice_from(std::nullopt));
    } else {
      QL_TRY(named, try_parse_named_element());
      if (named) {
        first = std::move(*named);
      } else {
        QL_TRY(e, parse_expression());
        if (check(TokenType::Colon)) QL_TRY_ASSIGN(first, parse_slice_from(std::move(e)));
        else first = std::move(e);
      }
    }
    if (check(TokenType::For)) return found(parse_comprehension_rest(std::move(first)));
    a.expressions.push_back(std::move(first));
    while (match(TokenType::Comma)) {
      QL_TRY(element, parse_bracket_element());
      a.expressions.push_back(std::move(element));
    }
  }
  QL_TRY_VOID(expect(TokenType::RBracket));
  return std::optional<Expression>(Expression::make<Kind::Array>(std::move(a)));
}

// One element of a bracket or brace literal: key: value, key => value, or an expression.
Result<Expression> Parser::parse_bracket_element() {
  QL_TRY(named, try_parse_named_element());
  if (named) return std::move(*named);
  return parse_expression();
}

// key: value or key => value, the key a name or a string; nothing, with the position unchanged,
// for anything else. An error that survives a trial is still reported.
Result<std::optional<Expression>> Parser::try_parse_named_element() {
  Backtrack mark(*this);
  auto key = parse_primary();
  if (!key) {
    if (parser::survives_trial(key.error())) return unexpected(std::move(key).error());
    return std::nullopt;
  }
  std::optional<Identifier> name;
  if (auto* id = key->get_if<Kind::Identifier>()) {
    name = std::move(*id);
  } else if (auto* col = key->get_if<Kind::Column>(); col && !col->table()) {
    name = std::move(col->name);
  } else if (const auto* lit = key->get_if<Kind::Literal>()) {
    if (const auto* s = lit->get_if<Literal::String>()) name = ident(s->_0);
  }
  // A number or any other key is no name: [1:3] is a slice.
  if (!name || at_end() || !(check(TokenType::Colon) || peek().text == "=>")) return std::nullopt;
  skip();
  auto value = parse_expression();
  if (!value) {
    if (parser::survives_trial(value.error())) return unexpected(std::move(value).error());
    return std::nullopt;
  }
  mark.commit();
  NamedArgument n;
  n.name = std::move(*name);
  n.value = std::move(value).value();
  n.separator = NamedArgSeparator::DArrow;
  return std::optional<Expression>(Expression::make<Kind::NamedArgument>(std::move(n)));
}

// start : end [: step] inside brackets; the start itself when no colon follows.
Result<std::optional<Expression>> Parser::parse_slice_tail(std::optional<Expression> start) {
  if (!check(TokenType::Colon)) return start;
  return found(parse_slice_from(std::move(start)));
}

// The slice after its start, at the colon.
Result<Expression> Parser::parse_slice_from(std::optional<Expression> start) {
  skip();
  Slice s;
  s.this_ = std::move(start);
  if (check(TokenType::Dash) && check_next(TokenType::Colon)) {
    skip();
    s.expression = unary<Kind::Neg>(number_lit("1"));
  } else if (!at_end() && !check(TokenType::RBracket) && !check(TokenType::Colon)) {
    QL_TRY_ASSIGN(s.expression, parse_unary());
  }
  if (match(TokenType::Colon) && !check(TokenType::RBracket)) QL_TRY_ASSIGN(s.step, parse_unary());
  return Expression::make<Kind::Slice>(std::move(s));
}

}  // namespace vernatic
