// CREATE VIEW at its object word, after the CREATE dispatch has read CREATE and the words before
// VIEW: its clauses in their fixed order, the simple column list and the REFRESH clause.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

// Reads the clauses in one forward pass into a single CreateView node, then hands it to
// parse_view_query, which reads the body and wraps the node as an expression. The head supplies
// what was read before VIEW; only its algorithm and definer are moved out, so its security value
// is still intact when parse_view_security needs it. Clauses that may stand in two places, such as
// TO or COPY GRANTS, are tried at both, and the value already stored in the node keeps the second
// try from reading them again. Recognised forms with no tree node yet end the parse through
// unbuilt.
Result<Expression> Parser::parse_create_view(CreateViewHead head) {
  QL_TRY_VOID(expect(TokenType::View));
  CreateView v;
  v.or_replace = head.or_replace;
  v.or_alter = head.or_alter;
  v.materialized = head.materialized;
  v.temporary = head.temporary;
  v.secure = head.secure;
  v.algorithm = std::move(head.algorithm);
  v.definer = std::move(head.definer);
  v.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(v.name, parse_table_name());
  if (features_.view_engine_forms && check_identifier_word("UUID")) skip(2);
  QL_TRY_ASSIGN(v.on_cluster, parse_on_cluster());
  if (match(TokenType::To)) QL_TRY_ASSIGN(v.to_table, parse_table_name());
  QL_TRY_VOID(parse_view_grants_and_policy(v));
  if (check(TokenType::LParen)) {
    if (!v.materialized && !features_.view_engine_forms) {
      QL_TRY_ASSIGN(v.columns, parse_view_columns());
    } else {
      // The same parenthesis can open column definitions or plain names, so the definition reading
      // is tried first under a mark. A Schema result is reported as unbuilt; anything else rewinds
      // to the parenthesis, because parse_view_columns expects to read it itself.
      Backtrack mark(*this);
      QL_TRY(spec, parse_column_spec_list(std::nullopt));
      if (spec && spec->is(Kind::Schema)) {
        mark.commit();
        return unbuilt<Msg::view_column_definitions>();
      }
      mark.restore();
      QL_TRY_ASSIGN(v.columns, parse_view_columns());
    }
  }
  // Second place for these clauses, now after the column list; a COPY GRANTS written before the
  // list is already recorded.
  QL_TRY_VOID(parse_view_grants_and_policy(v));
  parse_view_security(v, head.security);
  if (match(TokenType::Comment)) {
    (void)match(TokenType::Eq);
    QL_TRY_ASSIGN(v.comment, expect_string());
  }
  if (match_identifier_word("TAG") && match(TokenType::LParen)) {
    do {
      QL_TRY(name, expect_identifier());
      std::string value;
      // A tag without = is kept with an empty string as its value.
      if (match(TokenType::Eq)) QL_TRY_ASSIGN(value, expect_string());
      v.tags.emplace_back(std::move(name), std::move(value));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match_identifier_word("OPTIONS")) QL_TRY_ASSIGN(v.options, parse_optional_paren_expressions());
  if (match_identifier_word("BUILD")) {
    if (match_identifier_word("IMMEDIATE")) v.build = "IMMEDIATE";
    else if (match_identifier_word("DEFERRED")) v.build = "DEFERRED";
    else {
      // Any other word is accepted and stored in upper case, so BUILD later gives LATER.
      QL_TRY(word, parse_identifier());
      v.build = upper(word);
    }
  }
  if (match(TokenType::Refresh)) {
    if (features_.view_engine_forms) {
      // The schedule is passed over without being recorded. The stop words matter because later
      // steps still need them: in REFRESH EVERY 1 HOUR APPEND TO t AS SELECT 1, the loop drops
      // EVERY 1 HOUR, APPEND is consumed after it, and TO is left for the target check below.
      while (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::As) && !check_identifier_word("POPULATE") &&
             !check_identifier_word("TO") && !check_identifier_word("APPEND") && !check_identifier_word("ENGINE"))
        skip();
      (void)match_identifier_word("APPEND");
    } else {
      QL_TRY_ASSIGN(v.refresh, parse_refresh_trigger_property());
    }
  }
  // The target may also follow the refresh clause; one read right after the view name takes
  // precedence.
  if (!v.to_table && match(TokenType::To)) QL_TRY_ASSIGN(v.to_table, parse_table_name());
  // A parenthesis here that does not open with SELECT or WITH is taken as column definitions, as
  // in TO t (a Int32).
  if (features_.view_engine_forms && check(TokenType::LParen) && !check_at(1, TokenType::Select) &&
      !check_at(1, TokenType::With))
    return unbuilt<Msg::view_column_definitions>();
  // Both words are checked before either is consumed, so AUTO alone stays in the stream. Without
  // YES or NO after them, auto_refresh keeps its default.
  if (peek_at(0) && peek_at(1) && parser::eq_word(peek().text, "AUTO") && parser::eq_word(peek_at(1)->text, "REFRESH")) {
    skip(2);
    if (match_identifier_word("YES")) v.auto_refresh = true;
    else if (match_identifier_word("NO")) v.auto_refresh = false;
  }
  if (v.materialized && features_.view_engine_forms) {
    // Engine and dictionary options belong to the table rules, not there yet.
    if (check_identifier_word("ENGINE") || check(TokenType::Order) || check(TokenType::Partition) ||
        check_identifier_word("PRIMARY") || check_identifier_word("TTL") || check(TokenType::Settings))
      return unbuilt<Msg::view_engine_options>();
    (void)match_identifier_word("POPULATE");
    (void)match_identifier_word("EMPTY");
  }
  return parse_view_query(std::move(v));
}

// COPY GRANTS and ROW ACCESS POLICY, each at two places of the statement.
Result<void> Parser::parse_view_grants_and_policy(CreateView& v) {
  if (!v.copy_grants && peek_at(0) && peek_at(1) && parser::eq_word(peek().text, "COPY") &&
      parser::eq_word(peek_at(1)->text, "GRANTS")) {
    skip(2);
    v.copy_grants = true;
  }
  // WITH is optional before ROW ACCESS POLICY, so the three words are looked for at offsets 1, 2
  // and 3 when it is present and at 0, 1 and 2 otherwise. Looking ahead leaves a WITH that begins
  // something else unread.
  const std::size_t lead = check(TokenType::With) ? 1 : 0;
  if (!v.row_access_policy && check_word_at(lead, "ROW") && check_word_at(lead + 1, "ACCESS") &&
      check_word_at(lead + 2, "POLICY"))
    return unbuilt<Msg::view_row_access_policy>();
  return {};
}

// SQL SECURITY or SECURITY after the name, unless the words before VIEW gave it.
void Parser::parse_view_security(CreateView& v, std::optional<SqlSecurityKind> given) {
  // The SQL SECURITY spelling is the default, also when no clause is present; only a bare SECURITY
  // clears it.
  v.security_sql_style = true;
  if (given) {
    v.security = given;
    return;
  }
  if (check_identifier_word("SQL") && check_word_at(1, "SECURITY")) {
    skip(2);
    v.security_after_name = true;
  } else if (match_identifier_word("SECURITY")) {
    v.security_sql_style = false;
  } else {
    return;
  }
  if (match_identifier_word("DEFINER")) v.security = SqlSecurityKind::Definer;
  else if (match_identifier_word("INVOKER")) v.security = SqlSecurityKind::Invoker;
  else if (match_identifier_word("NONE")) v.security = SqlSecurityKind::None;
}

// [AS] [LOCKING kind FOR access] query [WITH NO SCHEMA BINDING]; no query gives NULL.
Result<Expression> Parser::parse_view_query(CreateView v) {
  // AS is consumed, but SELECT and WITH are only checked, since the query parser must still see
  // them.
  if (!match(TokenType::As) && !check(TokenType::Select) && !check(TokenType::With)) {
    v.query = Expression::make<Kind::Null>();
    return Expression::make<Kind::CreateView>(std::move(v));
  }
  if (match(TokenType::Lock) || match_identifier_word("LOCKING")) {
    if (match(TokenType::Database) || match_identifier_word("DATABASE")) v.locking_mode = "DATABASE";
    else if (match(TokenType::Table)) v.locking_mode = "TABLE";
    else if (match(TokenType::Row)) v.locking_mode = "ROW";
    if (match(TokenType::For)) {
      for (std::string_view w : {"ACCESS", "READ", "WRITE"})
        if (match_identifier_word(w)) {
          v.locking_access = std::string(w);
          break;
        }
    }
  }
  if (match(TokenType::LParen)) {
    if (check(TokenType::With)) QL_TRY_ASSIGN(v.query, parse_statement_guarded());
    else QL_TRY_ASSIGN(v.query, parse_query());
    QL_TRY_VOID(expect(TokenType::RParen));
    v.query_parenthesized = true;
  } else if (check(TokenType::With)) {
    QL_TRY_ASSIGN(v.query, parse_statement_guarded());
  } else {
    QL_TRY_ASSIGN(v.query, parse_query());
  }
  v.no_schema_binding = match_word_sequence({"WITH", "NO", "SCHEMA", "BINDING"});
  return Expression::make<Kind::CreateView>(std::move(v));
}

// (name [OPTIONS (...)] [COMMENT 'text'], ...)
Result<std::vector<ViewColumn>> Parser::parse_view_columns() {
  // At least one name is required: an empty list or a trailing comma fails at expect_identifier.
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<ViewColumn> columns;
  do {
    ViewColumn c;
    QL_TRY(name, expect_identifier());
    c.name = ident(std::move(name));
    if (match_identifier_word("OPTIONS")) QL_TRY_ASSIGN(c.options, parse_optional_paren_expressions());
    if (match(TokenType::Comment)) QL_TRY_ASSIGN(c.comment, expect_string());
    columns.push_back(std::move(c));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return columns;
}

// After REFRESH: method ON kind [EVERY n unit] [STARTS 'time'], the last two only for SCHEDULE.
Result<RefreshTriggerProperty> Parser::parse_refresh_trigger_property() {
  RefreshTriggerProperty r;
  QL_TRY(method, parse_identifier());
  r.method = upper(method);
  QL_TRY_VOID(expect(TokenType::On));
  QL_TRY(kind, parse_identifier());
  r.kind = upper(kind);
  // For other kinds, EVERY and STARTS are left unread for the caller.
  if (r.kind != "SCHEDULE") return r;
  if (match_identifier_word("EVERY")) {
    QL_TRY(n, parse_number_literal());
    // For EVERY 2 hour, every holds 2 and unit holds HOUR; with no number, both stay unset and no
    // unit is read.
    if (n) {
      r.every = std::move(*n);
      QL_TRY(unit, parse_identifier());
      r.unit = upper(unit);
    }
  }
  if (match_identifier_word("STARTS")) {
    QL_TRY(text, expect_string());
    r.starts = string_lit(std::move(text));
  }
  return r;
}

}  // namespace vernatic
