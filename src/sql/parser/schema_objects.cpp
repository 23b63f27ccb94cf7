// CREATE DATABASE, DOMAIN, SCHEMA and TYPE at their object words, with the dotted name parts and
// the AT / BEFORE point in time that databases and schemas share.
#include "sql/parser/ddl_table_rules.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

// After AT or BEFORE (consumed): ( ... ) rebuilt from its tokens, strings and quoted names as
// written. A table's, a schema's and a database's clone read it alike.
Result<Expression> Parser::parse_point_in_time_text(std::string keyword) {
  // The result opens with the keyword in upper case and its bracket, so `at (x)` yields `AT (x)`.
  // The keyword's own token must already be consumed, because the next thing read is the opening
  // bracket.
  std::string text = upper(keyword) + " (";
  QL_TRY_VOID(expect(TokenType::LParen));
  // Counts the bracket just consumed, so the loop ends at the bracket that matches it and not at a
  // nested one.
  std::size_t depth = 1;
  TokenType prev = TokenType::LParen;
  // A bracket left open is an error: the text would gain a bracket on every read.
  while (!at_end() && !check(TokenType::Semicolon)) {
    const TokenType cur = peek().token_type;
    if (cur == TokenType::LParen) ++depth;
    // The decrement runs only for a closing bracket. Nested ones leave depth above zero and are
    // copied like other tokens. The outermost brings it to zero and is left unread for the check
    // after the loop.
    if (cur == TokenType::RParen && --depth == 0) break;
    // Decides whether a space goes before this token. After a comma or arrow the space has already
    // been added below, so adding one here would double it. The tokens `a`, `,`, `-`, `5` become
    // `a, -5`: the comma hugs `a`, the dash follows the comma's own space, and the 5 hugs the
    // dash.
    const bool tight = text.back() == '(' || prev == TokenType::LParen || prev == TokenType::Comma ||
                       prev == TokenType::Dash || prev == TokenType::Arrow || cur == TokenType::LParen ||
                       cur == TokenType::RParen || cur == TokenType::Comma;
    if (!tight) text += ' ';
    // As read: the token's text has lost its escapes, or a prefixed literal its prefix and quotes.
    if ((cur == TokenType::String || cur == TokenType::QuotedIdentifier || parser::kVerbatimTokens.contains(cur)) &&
        !sql_.empty()) {
      text += token_source(position_);
    } else if (cur == TokenType::String) {
      // Without the source text the literal is rebuilt by doubling each quote inside it: the text
      // it's becomes 'it''s'.
      text += '\'';
      for (char ch : peek().text) text += ch == '\'' ? std::string("''") : std::string(1, ch);
      text += '\'';
    } else {
      text += peek().text;
    }
    if (cur == TokenType::Comma || cur == TokenType::Arrow) text += ' ';
    prev = cur;
    skip();
  }
  // The loop also stops at a semicolon or at the end of input, and this is where such an unclosed
  // bracket turns into an error.
  QL_TRY_VOID(expect(TokenType::RParen));
  return ddl::raw(text + ")");
}

// Reads one part, then another after each dot, so `a.b.c` gives three parts in written order. On
// success the list is never empty, as the first part is read before any dot is looked for.
Result<std::vector<Identifier>> Parser::parse_name_parts() {
  std::vector<Identifier> parts;
  do {
    QL_TRY(part, parse_name_token());
    parts.push_back(std::move(part));
  } while (match(TokenType::Dot));
  return parts;
}

// ------------------------------------------------------------------ CREATE DATABASE

Result<Expression> Parser::parse_create_database() {
  QL_TRY_VOID(expect(TokenType::Database));
  CreateDatabase d;
  d.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY(name, expect_identifier());
  d.name = ident(std::move(name));
  if (match_identifier_word("CLONE")) {
    QL_TRY(source, expect_identifier());
    d.clone_from = ident(std::move(source));
  }
  if (check_identifier_word("AT") || check(TokenType::Before)) {
    // take_text() both consumes AT or BEFORE and hands over the word that begins the rebuilt text.
    // The clause is looked for whether or not CLONE was given.
    QL_TRY_ASSIGN(d.at_clause, parse_point_in_time_text(take_text()));
  }
  QL_TRY(cluster, parse_on_cluster());
  (void)cluster;  // read for its errors; the node does not keep it
  // Options may come in any order and are stored as written, repeats included. The first token
  // that starts no option ends the loop and stays unread.
  while (!at_end()) {
    QL_TRY(option, parse_database_option());
    if (!option) break;
    d.options.push_back(std::move(*option));
  }
  return Expression::make<Kind::CreateDatabase>(std::move(d));
}

// There are three outcomes: an error when an option is started but malformed, an option, or an
// empty optional when no option starts here. The caller has to tell the last from a failure.
Result<std::optional<DatabaseOption>> Parser::parse_database_option() {
  using O = DatabaseOption;
  // Reads an optional `=`, then a string or an identifier, so `ENCODING = 'UTF8'` and `ENCODING
  // UTF8` both give UTF8.
  auto value = [this]() -> Result<std::string> {
    (void)match(TokenType::Eq);
    if (check(TokenType::String)) {
      // A view of the current token's text, narrowed past any quotes at either end. The characters
      // are copied into a string of their own before the parser moves on.
      std::string_view s = peek().text;
      while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
      while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
      std::string out(s);
      skip();
      return out;
    }
    return expect_identifier();
  };
  auto name = [this]() -> Result<Identifier> {
    (void)match(TokenType::Eq);
    QL_TRY(text, expect_identifier());
    return ident(std::move(text));
  };
  // A bare = stands for OWNER.
  if (check_identifier_word("OWNER") || check(TokenType::Eq)) {
    // A bare `=` is left in place for name() to consume, so `OWNER = bob`, `OWNER bob` and `= bob`
    // all give the same option.
    if (!check(TokenType::Eq)) skip();
    QL_TRY(owner, name());
    return std::optional<O>(O::Owner{std::move(owner)});
  }
  if (match_identifier_word("TEMPLATE")) {
    QL_TRY(source, name());
    return std::optional<O>(O::Template{std::move(source)});
  }
  if (match_identifier_word("ENCODING")) {
    QL_TRY(v, value());
    return std::optional<O>(O::Encoding{std::move(v)});
  }
  if (match_identifier_word("CHARACTER")) {
    (void)match(TokenType::Set);
    QL_TRY(v, value());
    return std::optional<O>(O::CharacterSet{std::move(v)});
  }
  if (match(TokenType::Collate) || match_identifier_word("COLLATE")) {
    QL_TRY(v, value());
    return std::optional<O>(O::Collate{std::move(v)});
  }
  if (match_identifier_word("LOCATION")) {
    QL_TRY(v, value());
    return std::optional<O>(O::Location{std::move(v)});
  }
  // No option word matched, so nothing has been consumed. This is a success that tells the
  // caller's loop to stop.
  return std::optional<O>();
}

// ------------------------------------------------------------------ CREATE DOMAIN

// A domain is kept as a type whose definition is the domain.
Result<Expression> Parser::parse_create_domain() {
  QL_TRY_VOID(expect(TokenType::Domain));
  CreateType t;
  t.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(t.name, parse_table_name());
  QL_TRY_VOID(expect(TokenType::As));
  TypeDefinition::Domain d;
  QL_TRY_ASSIGN(d.base_type, parse_data_type());
  // DEFAULT and the constraints may be mixed in any order. Constraints add up in written order,
  // while a later DEFAULT replaces an earlier one.
  while (!at_end()) {
    if (match(TokenType::Default)) {
      QL_TRY_ASSIGN(d.default_, parse_domain_default());
    } else if (check_seq({TokenType::Not, TokenType::Null})) {
      skip(2);
      // NOT NULL is stored as an unnamed constraint holding the test VALUE IS NOT NULL, in the
      // same list as the CHECK conditions.
      IsNull n;
      n.this_ = ddl::identifier_node(ident("VALUE"));
      n.not_ = true;
      d.constraints.push_back(DomainConstraint{std::nullopt, Expression::make<Kind::IsNull>(std::move(n))});
    } else if (check(TokenType::Constraint) || check(TokenType::Check)) {
      // Stays empty for a bare CHECK. Once CONSTRAINT and a name are read, CHECK must follow.
      std::optional<Identifier> name;
      if (match(TokenType::Constraint)) {
        QL_TRY(text, expect_identifier());
        name = ident(std::move(text));
      }
      QL_TRY_VOID(expect(TokenType::Check));
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY(condition, parse_expression());
      QL_TRY_VOID(expect(TokenType::RParen));
      d.constraints.push_back(DomainConstraint{std::move(name), std::move(condition)});
    } else {
      break;
    }
  }
  t.definition = TypeDefinition(std::move(d));
  return Expression::make<Kind::CreateType>(std::move(t));
}

// DEFAULT 1 NOT NULL: the expression reader takes NOT NULL after an operand for a null test, but
// here it is the domain's constraint, so it is given back to the clause loop.
Result<Expression> Parser::parse_domain_default() {
  const std::size_t from = position_;
  QL_TRY(value, parse_expression());
  // An operand plus NOT NULL takes at least three tokens. With from at 5, `1 NOT NULL` ends at
  // position 8 and passes, while a lone `1` ends at 6 and returns at once. The length test comes
  // first, which also keeps both lookbacks inside the tokens of this expression.
  if (position_ < from + 3 || tokens_[position_ - 2].token_type != TokenType::Not ||
      tokens_[position_ - 1].token_type != TokenType::Null)
    return value;
  // The last two tokens alone do not settle it: the root of the tree must be NOT over a test
  // against NULL. With any other shape the expression is returned whole and the position stays
  // put.
  auto* negated = value.get_if<Kind::Not>();
  auto* test = negated ? negated->this_.get_if<Kind::Is>() : nullptr;
  if (!test || !test->right.is(Kind::Null)) return value;
  Expression operand = std::move(test->left);
  // Steps back onto NOT, so that the loop in parse_create_domain finds the pair and records the
  // constraint. In the example above, position 8 becomes 6.
  set_position(position_ - 2);
  return operand;
}

// ------------------------------------------------------------------ CREATE SCHEMA

// The clauses are read only in this order: CLONE, AT / BEFORE, AUTHORIZATION, WITH, DEFAULT COLLATE.
Result<Expression> Parser::parse_create_schema(std::vector<std::string> leading_comments) {
  QL_TRY_VOID(expect(TokenType::Schema));
  CreateSchema s;
  s.leading_comments = std::move(leading_comments);
  s.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(s.name, parse_name_parts());
  if (match_identifier_word("CLONE")) QL_TRY_ASSIGN(s.clone_from, parse_name_parts());
  if (check_identifier_word("AT") || check(TokenType::Before)) {
    QL_TRY_ASSIGN(s.at_clause, parse_point_in_time_text(take_text()));
  }
  if (match(TokenType::Authorization)) {
    QL_TRY(owner, expect_identifier());
    s.authorization = ident(std::move(owner));
  }
  if (match(TokenType::With)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    do {
      Property p;
      // The key keeps its written kind, a string literal or an identifier node, so the two remain
      // distinct in the tree.
      if (check(TokenType::String)) {
        QL_TRY(key, expect_string());
        p.this_ = string_lit(std::move(key));
      } else {
        QL_TRY(key, parse_identifier());
        p.this_ = ddl::identifier_node(ident(std::move(key)));
      }
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY_ASSIGN(p.value, parse_expression());
      s.properties.push_back(Expression::make<Kind::Property>(std::move(p)));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match(TokenType::Default) && match(TokenType::Collate)) {
    CollateProperty c;
    QL_TRY_ASSIGN(c.this_, parse_primary());
    // The flag marks the collation as the DEFAULT COLLATE form. The node joins the list that holds
    // the WITH properties, after them.
    c.default_ = ddl::boolean(true);
    s.properties.push_back(Expression::make<Kind::CollateProperty>(std::move(c)));
  }
  return Expression::make<Kind::CreateSchema>(std::move(s));
}

// ------------------------------------------------------------------ CREATE TYPE

Result<Expression> Parser::parse_create_type() {
  QL_TRY_VOID(expect(TokenType::Type));
  CreateType t;
  t.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(t.name, parse_table_name());
  QL_TRY_VOID(expect(TokenType::As));
  // The token after AS picks the form: a bracket at once means a composite type, otherwise RANGE
  // or ENUM must come before the bracket.
  if (match(TokenType::LParen)) {
    std::vector<TypeAttribute> attributes;
    do {
      TypeAttribute a;
      QL_TRY(name, expect_identifier());
      a.name = ident(std::move(name));
      QL_TRY_ASSIGN(a.data_type, parse_data_type());
      if (match(TokenType::Collate) || match_identifier_word("COLLATE")) {
        QL_TRY(collation, expect_identifier());
        a.collate = ident(std::move(collation));
      }
      attributes.push_back(std::move(a));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    t.definition = TypeDefinition(TypeDefinition::Composite{std::move(attributes)});
  } else if (match(TokenType::Range)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    TypeDefinition::Range r;
    (void)match_identifier_word("SUBTYPE");
    (void)match(TokenType::Eq);
    // The word SUBTYPE and its `=` are both optional, so `RANGE (SUBTYPE = int4)` and `RANGE
    // (int4)` read alike. The subtype has to come first, ahead of the named functions.
    QL_TRY_ASSIGN(r.subtype, parse_data_type());
    while (match(TokenType::Comma)) {
      if (check_identifier_word("SUBTYPE_DIFF") || check_identifier_word("CANONICAL")) {
        // Noted before the word is skipped, since it decides further down which field receives the
        // function name.
        const bool diff = check_identifier_word("SUBTYPE_DIFF");
        skip();
        (void)match(TokenType::Eq);
        QL_TRY(function, expect_identifier());
        (diff ? r.subtype_diff : r.canonical) = std::move(function);
      }
    }
    // An unknown option word after a comma is not consumed by the loop, so it is reported here as
    // a missing closing bracket.
    QL_TRY_VOID(expect(TokenType::RParen));
    t.definition = TypeDefinition(std::move(r));
  } else if (match(TokenType::Enum)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    std::vector<std::string> labels;
    // At least one label is needed, and each must be a string token. Quotes at the ends are
    // trimmed from a view, and emplace_back then copies what is left, so the labels do not depend
    // on the token.
    do {
      QL_TRY(label, expect(TokenType::String));
      std::string_view s = label.text;
      while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
      while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
      labels.emplace_back(s);
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    t.definition = TypeDefinition(TypeDefinition::Enum{std::move(labels)});
  } else {
    // Anything else after AS is an error, so a node is never returned without a definition.
    return fail<Msg::expected_type_definition>();
  }
  return Expression::make<Kind::CreateType>(std::move(t));
}

}  // namespace vernatic
