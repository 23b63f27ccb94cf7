// The DROP statements of each object kind, after the DROP dispatch has read DROP (and ICEBERG or
// TEMPORARY where it takes them): tables, indexes, routines, views, types, sequences, schemas,
// databases and triggers.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// CASCADE sets the flag; RESTRICT is read and leaves it unset.
bool read_cascade(Parser& p) {
  if (p.match(TokenType::Cascade)) return true;
  (void)p.match(TokenType::Restrict);
  return false;
}

}  // namespace

// Reads IF EXISTS only as the whole pair.
bool Parser::match_if_exists() { return match_seq({TokenType::If, TokenType::Exists}); }

// DROP TABLE [IF EXISTS] t [, ...] [CASCADE [CONSTRAINTS] | RESTRICT] [PURGE]
//   [ON CLUSTER c] [SYNC] [NO] [DELAY]
Result<Expression> Parser::parse_drop(std::vector<std::string> leading_comments, bool iceberg) {
  QL_TRY_VOID(expect(TokenType::Table));
  DropTable d;
  d.leading_comments = std::move(leading_comments);
  d.iceberg = iceberg;
  if (check(TokenType::If) && peek_at(1)) {
    if (check_next(TokenType::Exists)) {
      skip(2);
      d.if_exists = true;
    } else if (features_.drop_if_empty_and_sync && parser::eq_word(peek_at(1)->text, "EMPTY")) {
      // IF EMPTY only guards the drop; nothing of it is kept.
      skip(2);
    }
  }
  do {
    QL_TRY(name, parse_table_name());
    d.names.push_back(std::move(name));
  } while (match(TokenType::Comma));
  if (match(TokenType::Cascade)) {
    if (match_identifier_word("CONSTRAINTS")) d.cascade_constraints = true;
    else d.cascade = true;
  } else if (match(TokenType::Restrict)) {
    d.restrict = true;
  }
  d.purge = match_identifier_word("PURGE");
  if (features_.drop_if_empty_and_sync) {
    QL_TRY(cluster, parse_on_cluster());
    (void)cluster;  // the node has no place for it
    d.sync = match_identifier_word("SYNC");
    if (!match(TokenType::No)) (void)match_identifier_word("NO");
    (void)match_identifier_word("DELAY");
  }
  return Expression::make<Kind::DropTable>(std::move(d));
}

// DROP INDEX [CONCURRENTLY] [IF EXISTS] a.b [ON t]
Result<Expression> Parser::parse_drop_index() {
  QL_TRY_VOID(expect(TokenType::Index));
  DropIndex d;
  d.concurrently = match_identifier_word("CONCURRENTLY");
  d.if_exists = match_if_exists();
  // A quoted name keeps its quotes, or a name with a blank or of the wrong case is another name.
  const bool quoted = check(TokenType::QuotedIdentifier);
  QL_TRY(first, expect_identifier());
  std::string name = std::move(first);
  bool dotted = false;
  while (match(TokenType::Dot)) {
    QL_TRY(part, expect_identifier());
    name += "." + part;
    dotted = true;
  }
  d.name = ident(std::move(name), quoted && !dotted);
  if (match(TokenType::On)) QL_TRY_ASSIGN(d.table, parse_table_name());
  return Expression::make<Kind::DropIndex>(std::move(d));
}

// The part DROP FUNCTION and DROP PROCEDURE share: [IF EXISTS] name [(type, ...)] [CASCADE | RESTRICT]
Result<Parser::DroppedRoutine> Parser::parse_dropped_routine(TokenType object) {
  QL_TRY_VOID(expect(object));
  DroppedRoutine r;
  r.if_exists = match_if_exists();
  QL_TRY_ASSIGN(r.name, parse_table_name());
  if (match(TokenType::LParen)) {
    std::vector<DataType> types;
    if (!check(TokenType::RParen)) {
      do {
        QL_TRY(type, parse_data_type());
        types.push_back(std::move(type));
      } while (match(TokenType::Comma));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    r.parameters = std::move(types);
  }
  r.cascade = read_cascade(*this);
  return r;
}

Result<Expression> Parser::parse_drop_function() {
  QL_TRY(r, parse_dropped_routine(TokenType::Function));
  DropFunction d;
  d.name = std::move(r.name);
  d.parameters = std::move(r.parameters);
  d.if_exists = r.if_exists;
  d.cascade = r.cascade;
  return Expression::make<Kind::DropFunction>(std::move(d));
}

Result<Expression> Parser::parse_drop_procedure() {
  QL_TRY(r, parse_dropped_routine(TokenType::Procedure));
  DropProcedure d;
  d.name = std::move(r.name);
  d.parameters = std::move(r.parameters);
  d.if_exists = r.if_exists;
  d.cascade = r.cascade;
  return Expression::make<Kind::DropProcedure>(std::move(d));
}

// DROP [MATERIALIZED] VIEW [IF EXISTS] v [ON CLUSTER c] [SYNC]; the cluster and SYNC leave no trace.
Result<Expression> Parser::parse_drop_view(bool materialized) {
  QL_TRY_VOID(expect(TokenType::View));
  DropView d;
  d.materialized = materialized;
  d.if_exists = match_if_exists();
  QL_TRY_ASSIGN(d.name, parse_table_name());
  if (features_.drop_if_empty_and_sync) {
    QL_TRY(cluster, parse_on_cluster());
    (void)cluster;
    (void)match_identifier_word("SYNC");
  }
  return Expression::make<Kind::DropView>(std::move(d));
}

Result<Expression> Parser::parse_drop_type() {
  QL_TRY_VOID(expect(TokenType::Type));
  DropType d;
  d.if_exists = match_if_exists();
  QL_TRY_ASSIGN(d.name, parse_table_name());
  d.cascade = read_cascade(*this);
  return Expression::make<Kind::DropType>(std::move(d));
}

Result<Expression> Parser::parse_drop_sequence() {
  QL_TRY_VOID(expect(TokenType::Sequence));
  DropSequence d;
  d.if_exists = match_if_exists();
  QL_TRY_ASSIGN(d.name, parse_table_name());
  d.cascade = read_cascade(*this);
  return Expression::make<Kind::DropSequence>(std::move(d));
}

// The schema name is one part: DROP SCHEMA db.s reads db and leaves the rest.
Result<Expression> Parser::parse_drop_schema() {
  QL_TRY_VOID(expect(TokenType::Schema));
  DropSchema d;
  d.if_exists = match_if_exists();
  QL_TRY(name, expect_identifier());
  d.name = ident(std::move(name));
  d.cascade = read_cascade(*this);
  return Expression::make<Kind::DropSchema>(std::move(d));
}

Result<Expression> Parser::parse_drop_database() {
  QL_TRY_VOID(expect(TokenType::Database));
  DropDatabase d;
  d.if_exists = match_if_exists();
  if (!d.if_exists && features_.drop_if_empty_and_sync && check(TokenType::If) && peek_at(1) &&
      parser::eq_word(peek_at(1)->text, "EMPTY"))
    skip(2);
  QL_TRY(name, expect_identifier());
  d.name = ident(std::move(name));
  if (features_.drop_if_empty_and_sync) {
    QL_TRY(cluster, parse_on_cluster());
    (void)cluster;
    d.sync = match_identifier_word("SYNC");
  }
  return Expression::make<Kind::DropDatabase>(std::move(d));
}

Result<Expression> Parser::parse_drop_trigger() {
  QL_TRY_VOID(expect(TokenType::Trigger));
  DropTrigger d;
  d.if_exists = match_if_exists();
  QL_TRY(name, expect_identifier());
  d.name = ident(std::move(name));
  if (match(TokenType::On)) QL_TRY_ASSIGN(d.table, parse_table_name());
  d.cascade = read_cascade(*this);
  return Expression::make<Kind::DropTrigger>(std::move(d));
}

}  // namespace vernatic
