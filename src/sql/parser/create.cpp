// The CREATE dispatch: the prefixes every CREATE statement shares, then the object parser chosen
// by the object keyword. Objects the tree does not model are kept as Raw text.
#include "sql/parser/ddl_table_rules.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// What stands between CREATE and the object keyword.
struct CreatePrefix {
  bool or_replace = false;
  bool or_alter = false;
  bool temporary = false;
  bool materialized = false;
  bool secure = false;
  std::optional<std::string> algorithm;
  std::optional<std::string> definer;
  std::optional<std::string> security;
  std::optional<std::string> table_kind;
  std::vector<std::string> leading_comments;
};

}  // namespace

// CREATE FLOW ... AUTO CDC INTO ...: the run may start at any of the six tokens after the flow's name.
bool Parser::check_create_flow_as_text() const {
  if (!features_.pipeline_statements_as_text || !check_identifier_word_at(1, "FLOW")) return false;
  for (std::size_t i = 2; i < 8; ++i)
    if (check_word_at(i, "AUTO") && check_word_at(i + 1, "CDC") && check_at(i + 2, TokenType::Into)) return true;
  return false;
}

Result<Expression> Parser::parse_create() {
  if (check_create_flow_as_text()) return parse_statement_as_command();
  const std::size_t statement_start = position_;
  QL_TRY(create_token, expect(TokenType::Create));
  CreatePrefix p;
  p.leading_comments = ddl::comments_of(create_token.leading_comments);
  if (check_seq({TokenType::Or, TokenType::Replace})) {
    skip(2);
    p.or_replace = true;
  } else {
    p.or_alter = match_word_sequence({"OR", "ALTER"});
  }
  p.temporary = match(TokenType::Temporary);
  p.materialized = match(TokenType::Materialized);
  // MySQL view options; a word of theirs without its = or SECURITY ends the loop and is left to
  // the object choice, which keeps the statement as text.
  while (check_name_like()) {
    if (check_identifier_word("ALGORITHM") && check_next(TokenType::Eq)) {
      skip(2);
      QL_TRY(value, parse_identifier());
      p.algorithm = upper(value);
    } else if (check_identifier_word("DEFINER") && check_next(TokenType::Eq)) {
      skip(2);
      std::string definer;
      while (!at_end() && !check(TokenType::View) &&
             !(check_name_like() && (check_identifier_word("ALGORITHM") || check_identifier_word("DEFINER") ||
                                       check_identifier_word("SQL") || check_identifier_word("SECURITY"))))
        definer += take_text();
      p.definer = std::move(definer);
    } else if (check_identifier_word("SQL") && check_identifier_word_at(1, "SECURITY")) {
      skip(2);
      if (check_word("DEFINER") || check_word("INVOKER")) p.security = upper(take_text());
    } else {
      break;
    }
  }
  p.secure = match_identifier_word("SECURE");
  for (std::string_view kind : {"DYNAMIC", "ICEBERG", "EXTERNAL", "HYBRID", "TRANSIENT", "UNLOGGED", "DICTIONARY"}) {
    if (check_identifier_word(kind)) {
      skip();
      p.table_kind = std::string(kind);
      break;
    }
  }
  if (!p.table_kind && check(TokenType::Dictionary)) {
    skip();
    p.table_kind = std::string("DICTIONARY");
  }
  if (features_.volatile_table_kinds) {
    std::string run;
    while (check(TokenType::Set) || check(TokenType::Temporary) ||
           (check_name_like() && (check_identifier_word("MULTISET") || check_identifier_word("VOLATILE") ||
                                    check_identifier_word("GLOBAL")))) {
      if (!run.empty()) run += ' ';
      run += upper(take_text());
    }
    if (!run.empty()) p.table_kind = std::move(run);
  }
  if (p.table_kind && *p.table_kind == "DICTIONARY")
    return parse_create_table(p.or_replace, p.temporary, std::move(p.leading_comments), p.table_kind);
  if (check(TokenType::View)) {
    CreateViewHead head;
    head.or_replace = p.or_replace;
    head.or_alter = p.or_alter;
    head.materialized = p.materialized;
    head.temporary = p.temporary;
    head.secure = p.secure;
    head.algorithm = std::move(p.algorithm);
    head.definer = std::move(p.definer);
    if (p.security)
      head.security = *p.security == "DEFINER" ? SqlSecurityKind::Definer : SqlSecurityKind::Invoker;
    return parse_create_view(std::move(head));
  }
  return parse_create_object(std::move(p.leading_comments), p.or_replace, p.or_alter, p.temporary, p.materialized,
                             p.table_kind, statement_start);
}

// The object keyword; a word no rule claims keeps the statement as text.
Result<Expression> Parser::parse_create_object(std::vector<std::string> leading_comments, bool or_replace,
                                               bool or_alter, bool temporary, bool materialized,
                                               std::optional<std::string> table_kind, std::size_t statement_start) {
  switch (peek().token_type) {
    case TokenType::Database: return parse_create_database();
    case TokenType::Schema: return parse_create_schema(std::move(leading_comments));
    case TokenType::Table:
      if (check_next(TokenType::Function)) {
        skip();
        return parse_create_function(or_replace, or_alter, temporary, true);
      }
      return parse_create_table(or_replace, temporary, std::move(leading_comments),
                                materialized ? std::optional<std::string>("MATERIALIZED") : std::move(table_kind));
    case TokenType::Function: return parse_create_function(or_replace, or_alter, temporary, false);
    case TokenType::Index: return parse_create_index(false, std::nullopt);
    case TokenType::Unique: skip(); return parse_create_index_head(true);
    case TokenType::Procedure: return parse_create_procedure(or_replace, or_alter);
    case TokenType::Sequence: return parse_create_sequence(temporary, or_replace);
    case TokenType::Constraint:
      if (!check_next(TokenType::Trigger)) break;
      skip();
      return parse_create_trigger(or_replace, or_alter, true, statement_start);
    case TokenType::Trigger: return parse_create_trigger(or_replace, or_alter, false, statement_start);
    case TokenType::Type: return parse_create_type();
    case TokenType::Domain: return parse_create_domain();
    default: break;
  }
  return parse_create_by_word(or_replace, temporary, materialized, statement_start);
}

Result<Expression> Parser::parse_create_by_word(bool or_replace, bool temporary, bool materialized,
                                                std::size_t statement_start) {
  if (check_identifier_word("CLUSTERED") || check_identifier_word("NONCLUSTERED") ||
      (check_identifier_word("COLUMNSTORE") && check_next(TokenType::Index)))
    return parse_create_index_head(false);
  if (check_identifier_word("TAG")) return parse_create_tag(or_replace, statement_start);
  if (check_identifier_word("STAGE")) return parse_create_stage(or_replace, temporary, statement_start);
  if (check_identifier_word("STREAM")) return parse_create_stream(statement_start);
  if (check_identifier_word("TASK")) return parse_create_task(or_replace);
  if ((check_identifier_word("FILE") || check(TokenType::File)) && check_identifier_word_at(1, "FORMAT"))
    return parse_create_file_format(or_replace, temporary, statement_start);
  if (check_identifier_word("SYNONYM")) {
    skip();
    CreateSynonym s;
    QL_TRY_ASSIGN(s.name, parse_table_name());
    QL_TRY_VOID(expect(TokenType::For));
    QL_TRY_ASSIGN(s.target, parse_table_name());
    return Expression::make<Kind::CreateSynonym>(std::move(s));
  }
  std::string head = "CREATE";
  if (or_replace) head += " OR REPLACE";
  const bool pipeline_object = check_identifier_word("STREAMING") || check_identifier_word("LIVE");
  if (!pipeline_object) {
    if (temporary) head += " TEMPORARY";
    if (materialized) head += " MATERIALIZED";
  }
  head += ' ';
  // Words read before this one that the head does not spell (a table kind, SECURE, OR ALTER, view
  // options) would be lost: the text then starts right after CREATE, as written.
  const std::size_t in_head = 1 + (or_replace ? 2 : 0) + (temporary ? 1 : 0) + (materialized ? 1 : 0);
  std::size_t from = position_;
  if (position_ - statement_start > in_head) {
    head = "CREATE ";
    from = statement_start + 1;
  }
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  // Written back as read: the tokens lose quoting and escapes a re-read depends on.
  if (!sql_.empty() && position_ > from) return ddl::raw(head + source_slice(from, position_ - 1));
  return ddl::raw(head + join_tokens(from, position_));
}

// After UNIQUE: [CLUSTERED | NONCLUSTERED] [COLUMNSTORE] INDEX ...
Result<Expression> Parser::parse_create_index_head(bool unique) {
  std::optional<std::string> clustered;
  for (std::string_view word : {"CLUSTERED", "NONCLUSTERED", "COLUMNSTORE"}) {
    if (!check_identifier_word(word)) continue;
    skip();
    clustered = clustered ? *clustered + " " + std::string(word) : std::string(word);
  }
  return parse_create_index(unique, std::move(clustered));
}

}  // namespace vernatic
