// GRANT and REVOKE: privileges with column lists, ON [kind] object, TO / FROM principals.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Accepts a null token and answers false, so callers can pass peek_at(0) directly at the end of
// the input.
bool identifier_like(const Token* t) {
  return t && (t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
               t->token_type == TokenType::Var);
}

}  // namespace

// GRANT privileges ON [kind] object [(params)] TO principals [WITH GRANT OPTION] [AS name]
Result<Expression> Parser::parse_grant() {
  QL_TRY_VOID(expect(TokenType::Grant));
  // This check comes before any privilege is read, because the lookahead starts at the current
  // token, just past GRANT. After a match, the whole statement is left to parse_command and no
  // Grant node is built.
  if (features_.grant_access_forms_as_text && check_raw_grant(TokenType::To, true)) return parse_command();
  Grant g;
  QL_TRY_ASSIGN(g.privileges, parse_privilege_list());
  QL_TRY_VOID(expect(TokenType::On));
  g.kind = parse_securable_kind();
  QL_TRY_ASSIGN(g.securable, parse_securable_name());
  if (check(TokenType::LParen)) QL_TRY_ASSIGN(g.function_params, parse_function_param_names());
  QL_TRY_VOID(expect(TokenType::To));
  QL_TRY_ASSIGN(g.principals, parse_principal_list());
  if (match(TokenType::With) && match(TokenType::Grant) && check(TokenType::Var) && check_word("OPTION")) {
    skip();
    g.grant_option = true;
  }
  if (match(TokenType::As)) {
    QL_TRY(name, parse_identifier());
    g.as_principal = ident(std::move(name));
  }
  return Expression::make<Kind::Grant>(std::move(g));
}

// REVOKE [GRANT OPTION FOR] privileges ON [kind] object [(params)] FROM principals [CASCADE | RESTRICT]
Result<Expression> Parser::parse_revoke() {
  QL_TRY_VOID(expect(TokenType::Revoke));
  // Same test as for GRANT, but the target word is FROM, and REPLACE is not considered.
  if (features_.grant_access_forms_as_text && check_raw_grant(TokenType::From, false)) return parse_command();
  Revoke r;
  // GRANT at this point can only open GRANT OPTION FOR, so once it is consumed a missing OPTION or
  // FOR is an error and is not reread as a privilege name.
  if (match(TokenType::Grant)) {
    if (!check(TokenType::Var) || !check_word("OPTION")) return fail<Msg::expected_option_after_grant>();
    skip();
    QL_TRY_VOID(expect(TokenType::For));
    r.grant_option = true;
  }
  QL_TRY_ASSIGN(r.privileges, parse_privilege_list());
  QL_TRY_VOID(expect(TokenType::On));
  r.kind = parse_securable_kind();
  QL_TRY_ASSIGN(r.securable, parse_securable_name());
  if (check(TokenType::LParen)) QL_TRY_ASSIGN(r.function_params, parse_function_param_names());
  QL_TRY_VOID(expect(TokenType::From));
  QL_TRY_ASSIGN(r.principals, parse_principal_list());
  // At most one of the two flags is set, since RESTRICT is tried only when CASCADE did not match.
  if (match(TokenType::Cascade)) r.cascade = true;
  else if (match(TokenType::Restrict)) r.restrict = true;
  return Expression::make<Kind::Revoke>(std::move(r));
}

// Whether the statement's shape is one the grammar does not cover: role grants without ON, two
// ONs (ON CLUSTER), a wildcard in a name, WITH REPLACE OPTION. Looks ahead, consumes nothing.
bool Parser::check_raw_grant(TokenType target, bool replace_test) const {
  // Only tokens at depth 0 count, so words inside a column or parameter list cannot pass for ON,
  // the target or a wildcard. A stray closing parenthesis at depth 0 is ignored, which keeps the
  // unsigned counter from wrapping.
  std::size_t depth = 0;
  std::size_t ons = 0;
  bool target_seen = false;
  bool replace_seen = false;
  bool wildcard_seen = false;
  // The scan ends at a semicolon or the end of the input, so a following statement does not affect
  // the answer.
  for (std::size_t n = 0; peek_at(n) && !check_at(n, TokenType::Semicolon); ++n) {
    const TokenType t = peek_at(n)->token_type;
    if (t == TokenType::LParen) ++depth;
    else if (t == TokenType::RParen && depth > 0) --depth;
    if (depth != 0) continue;
    // A star counts as a wildcard only between ON and the target, and only when it follows
    // something other than a dot or ON. In ON *.* the first star follows ON and the second a dot,
    // so neither counts; in ON foo* the star follows a word and does.
    if (t == TokenType::On) ++ons;
    else if (t == target) target_seen = true;
    else if (t == TokenType::Replace && target_seen) replace_seen = true;
    else if (t == TokenType::Star && ons > 0 && !target_seen && n > 0 && !check_at(n - 1, TokenType::Dot) &&
             !check_at(n - 1, TokenType::On))
      wildcard_seen = true;
  }
  // GRANT analyst TO bob has a target but no ON and gives true; GRANT SELECT ON t TO bob has one
  // ON and gives false. With neither ON nor target the answer is false, and the caller's
  // expect(On) then reports the error.
  return ons >= 2 || wildcard_seen || (replace_test && replace_seen) || (target_seen && ons == 0);
}

// SELECT (a, b), INSERT, ALL PRIVILEGES, ...: each privilege its words upper-cased.
Result<std::vector<Privilege>> Parser::parse_privilege_list() {
  std::vector<Privilege> out;
  while (true) {
    Privilege p;
    // Words are gathered until ON or a token that is no name, such as a comma or parenthesis, so
    // create table becomes the single privilege CREATE TABLE.
    while (!at_end() && !check(TokenType::On) && (identifier_like(peek_at(0)) || is_non_reserved_keyword()))
      p.name += (p.name.empty() ? "" : " ") + upper(take_text());
    // No word here ends the list without an error; the caller's expect(On) decides whether the
    // next token is acceptable.
    if (p.name.empty()) return out;
    if (match(TokenType::LParen)) {
      auto column_word = [this] { return identifier_like(peek_at(0)) || is_non_reserved_keyword(); };
      if (column_word()) {
        // Column names keep their text as taken, unlike privilege names, which are upper-cased.
        p.columns.push_back(take_text());
        while (match(TokenType::Comma)) {
          if (!column_word()) break;
          p.columns.push_back(take_text());
        }
      }
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    out.push_back(std::move(p));
    if (!match(TokenType::Comma)) return out;
  }
}

// Reads the optional object kind. Kinds with their own token type are handled by the switch, the
// others are matched as words. On nullopt nothing has been consumed, so the current token is still
// there for parse_securable_name.
std::optional<std::string> Parser::parse_securable_kind() {
  if (at_end()) return std::nullopt;
  switch (peek().token_type) {
    case TokenType::Database:
    case TokenType::Schema:
    case TokenType::Table:
    case TokenType::Warehouse:
    case TokenType::Function:
    case TokenType::Procedure:
    case TokenType::Sequence:
    case TokenType::View: return upper(take_text());
    default: break;
  }
  if (!identifier_like(peek_at(0))) return std::nullopt;
  for (std::string_view w : {"STAGE", "INTEGRATION", "TASK", "STREAM", "PIPE", "TAG", "SHARE"}) {
    if (check_word(w)) {
      skip();
      return std::string(w);
    }
  }
  // Both words are checked before either is skipped, so an object merely named file is left to be
  // read as a name.
  if (check_word("FILE") && check_word_at(1, "FORMAT")) {
    skip(2);
    return std::string("FILE FORMAT");
  }
  if (check_word("NETWORK") && check_word_at(1, "POLICY")) {
    skip(2);
    return std::string("NETWORK POLICY");
  }
  return std::nullopt;
}

// The object's parts joined with dots into one unquoted name; * stands for every object.
Result<Identifier> Parser::parse_securable_name() {
  // The empty test puts a dot before every part but the first: db, public and * give db.public.*.
  std::string name;
  do {
    if (!name.empty()) name += ".";
    if (match(TokenType::Star)) {
      name += "*";
    } else {
      QL_TRY(part, parse_identifier());
      name += part;
    }
  } while (match(TokenType::Dot));
  return ident(std::move(name));
}

// Reads a parenthesised list of bare names. An empty pair gives an empty vector, and a comma must
// be followed by another name.
Result<std::vector<std::string>> Parser::parse_function_param_names() {
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<std::string> names;
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(name, parse_identifier());
      names.push_back(std::move(name));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return names;
}

// [ROLE | GROUP | SHARE] name, ...
Result<std::vector<GrantPrincipal>> Parser::parse_principal_list() {
  std::vector<GrantPrincipal> out;
  do {
    GrantPrincipal p;
    // GROUP is consumed by match, while ROLE and SHARE are only looked at, hence the separate skip
    // below for those two. Without a prefix no flag is set, and the name is read directly.
    if (match(TokenType::Group)) p.is_group = true;
    else if (check(TokenType::Var) && check_word("ROLE")) p.is_role = true;
    else if (check_identifier_word("SHARE")) p.is_share = true;
    if (p.is_role || p.is_share) skip();
    QL_TRY_ASSIGN(p.name, parse_identifier_or_placeholder());
    out.push_back(std::move(p));
  } while (match(TokenType::Comma));
  return out;
}

}  // namespace vernatic
