// CREATE TABLE: the head, the forms tried after the name in their fixed order (PARTITION OF,
// CLONE / COPY / LIKE, options before the column list, AS query, key/value options), the column
// list and the parenthesised query. The trailing options are in table_options.cpp.
#include <cctype>

#include "sql/parser/ddl_table_rules.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

Expression make_create_table(CreateTable t) { return Expression::make<Kind::CreateTable>(std::move(t)); }

// The query of AS (...) or of (SELECT ...): a parenthesis or a bare subquery stands for its query.
Expression unwrap_parenthesised_query(Expression e, bool& parenthesised) {
  if (e.kind() == Kind::Paren) {
    parenthesised = true;
    return std::move(e.get<Kind::Paren>().this_);
  }
  if (e.kind() == Kind::Subquery) {
    Subquery& s = e.get<Kind::Subquery>();
    const bool bare = !s.alias && s.column_aliases.empty() && !s.order_by && !s.limit && !s.offset &&
                      !s.distribute_by && !s.sort_by && !s.cluster_by && !s.lateral && !s.modifiers_inside &&
                      s.trailing_comments.empty();
    parenthesised = true;
    if (bare) return std::move(s.this_);
    return e;
  }
  if (e.kind() == Kind::Union || e.kind() == Kind::Intersect || e.kind() == Kind::Except) return e;
  parenthesised = true;
  return e;
}

// One option's pieces as one text: no blank around "=", after "(" or ".", nor before ")" or ",".
std::string join_option_pieces(const std::vector<std::pair<std::string, TokenType>>& pieces) {
  std::string out;
  std::optional<TokenType> previous;
  for (const auto& [text, type] : pieces) {
    const bool tight = out.empty() ||
                       (previous && (*previous == TokenType::Dot || *previous == TokenType::LParen ||
                                     *previous == TokenType::Eq)) ||
                       type == TokenType::Dot || type == TokenType::LParen || type == TokenType::RParen ||
                       type == TokenType::Comma || type == TokenType::Eq;
    const bool joins = !out.empty() && !text.empty() && joins_as_one_mark(out.back(), text.front());
    if (!tight || joins || (previous && parser::number_then_dot(*previous, type))) out += ' ';
    out += text;
    previous = type;
  }
  return out;
}

}  // namespace

Result<Expression> Parser::parse_create_table(bool or_replace, bool temporary, std::vector<std::string> leading_comments,
                                              std::optional<std::string> kind) {
  CreateTable t;
  t.or_replace = or_replace;
  t.temporary = temporary;
  t.leading_comments = std::move(leading_comments);
  t.table_modifier = kind;
  if (kind && *kind == "DICTIONARY") {
    match(TokenType::Dictionary);
  } else {
    QL_TRY_VOID(expect(TokenType::Table));
  }
  if (check_seq({TokenType::If, TokenType::Not, TokenType::Exists})) {
    skip(3);
    t.if_not_exists = true;
  }
  TableForm form;
  form.known_kind = kind && (*kind == "HYBRID" || *kind == "DYNAMIC" || *kind == "ICEBERG" || *kind == "EXTERNAL" ||
                             *kind == "UNLOGGED" || *kind == "DICTIONARY" || *kind == "MATERIALIZED" ||
                             features_.volatile_table_kinds);
  form.dynamic = kind && *kind == "DYNAMIC";
  form.external = kind && *kind == "EXTERNAL";
  QL_TRY_ASSIGN(t.name, parse_table_name());
  if (features_.engine_table_options && check_name_word("UUID")) {
    skip();
    // Only a string is a UUID: a word taken here would be written back as a string.
    QL_TRY(uuid, expect(TokenType::String));
    t.uuid = std::move(uuid.text);
  }
  QL_TRY_ASSIGN(t.on_cluster, parse_on_cluster());
  if (features_.volatile_table_kinds && match(TokenType::Comma)) t.teradata_post_name_options = parse_post_name_options();
  return parse_create_table_forms(std::move(t), form);
}

// FALLBACK, NO JOURNAL, CHECKSUM = DEFAULT, ... between the name and the column list (after the
// first comma), each kept as written; never fails. Only a parenthesis can end the list: one right
// after an = is the value's own, any other is the column list (no option's value is a call, and
// MAP = TD_MAP1 (a INT) must keep its columns).
std::vector<std::string> Parser::parse_post_name_options() {
  std::vector<std::string> options;
  std::vector<std::pair<std::string, TokenType>> pieces;
  std::size_t depth = 0;
  bool equals = false;
  auto finish = [&] {
    std::string text = join_option_pieces(pieces);
    if (!text.empty()) options.push_back(std::move(text));
    pieces.clear();
    depth = 0;
    equals = false;
  };
  // The statement's end ends the list too, so that the next statement is not taken as an option.
  while (!at_end() && !check(TokenType::Semicolon)) {
    if (check(TokenType::LParen) && depth == 0) {
      if (!equals) break;
      if (!pieces.empty() && pieces.back().second != TokenType::Eq) break;
    }
    const Token& token = peek();
    const TokenType type = token.token_type;
    std::string text = token.text;
    const std::size_t at = position_;
    skip();
    if (type == TokenType::LParen) {
      ++depth;
    } else if (type == TokenType::RParen) {
      if (depth > 0 && --depth == 0) equals = false;
    } else if (type == TokenType::Comma && depth == 0) {
      finish();
      continue;
    } else if (type == TokenType::Eq && depth == 0) {
      equals = true;
    }
    const bool quoted = type == TokenType::String || type == TokenType::QuotedIdentifier;
    if ((quoted || parser::kVerbatimTokens.contains(type)) && !sql_.empty()) {
      pieces.emplace_back(token_source(at), type);  // as read: the text has lost its escapes
    } else if (type == TokenType::String) {
      pieces.emplace_back(string_text_as_read(text), type);
    } else if (type == TokenType::QuotedIdentifier) {
      pieces.emplace_back(double_quoted_text(text), type);
    } else {
      const bool percent_word = type == TokenType::Percent && parser::eq_word(text, "PERCENT");
      pieces.emplace_back(std::move(text), percent_word ? TokenType::Identifier : type);
    }
  }
  finish();
  return options;
}

// The forms after the head, in their fixed order; the first that matches reads the rest.
Result<Expression> Parser::parse_create_table_forms(CreateTable t, TableForm form) {
  if (check_seq({TokenType::Partition, TokenType::Of})) {
    skip(2);
    return parse_partition_of(std::move(t));
  }
  if (features_.engine_table_options && check_name_word("EMPTY") && check_next(TokenType::As)) {
    skip(2);
    const std::size_t from = position_;
    while (!at_end() && !check(TokenType::Semicolon)) skip();
    std::string sql = "CREATE TABLE";
    if (t.if_not_exists) sql += " IF NOT EXISTS";
    sql += " " + t.name.name.name + " EMPTY AS " + join_tokens(from, position_);
    return ddl::raw(std::move(sql));
  }
  const bool shallow = match_identifier_word("SHALLOW");
  const bool deep = !shallow && match_identifier_word("DEEP");
  const bool copy = check(TokenType::Copy) && !(peek_at(1) && (peek_at(1)->token_type == TokenType::Identifier ||
                                                               peek_at(1)->token_type == TokenType::Var) &&
                                                parser::eq_word(peek_at(1)->text, "GRANTS"));
  if (check_name_word("CLONE") || copy) {
    t.shallow_clone = shallow;
    t.deep_clone = deep;
    t.is_copy = copy;
    skip();
    if (features_.engine_table_options) match(TokenType::As);
    QL_TRY_ASSIGN(t.clone_source, parse_table_name());
    QL_TRY_ASSIGN(t.clone_at_clause, parse_clone_point_in_time());
    return make_create_table(std::move(t));
  }
  if (features_.expression_partition_properties && form.known_kind && form.external)
    return parse_external_table(std::move(t));
  if (match(TokenType::With))
    QL_TRY_ASSIGN(t.with_properties, parse_with_properties(form.known_kind || features_.table_parameters));
  if (check_word("COPY") && check_word_at(1, "GRANTS")) {
    skip(2);
    t.copy_grants = true;
  }
  if (check_word("USING") && check_word_at(1, "TEMPLATE")) {
    skip(2);
    QL_TRY_ASSIGN(t.using_template, parse_primary());
    return make_create_table(std::move(t));
  }
  // A table's parameters before AS where there is no column list, as the writer puts them.
  if (features_.table_parameters && !form.known_kind) parse_snowflake_properties(t, false);
  QL_TRY(attributes, parse_table_attributes_before_columns());
  // MariaDB's table options stand before the query where no column list is given.
  if (features_.alter_table_options && !check(TokenType::LParen) && !check(TokenType::As) && starts_table_option()) {
    Backtrack options(*this);
    std::vector<std::pair<std::string, std::string>> read = parse_mysql_table_options();
    if (!read.empty() && check(TokenType::As)) {
      options.commit();
      t.mysql_table_options = std::move(read);
    }
  }
  if (check(TokenType::As)) {
    t.post_table_properties = std::move(attributes);
    return parse_create_table_as(std::move(t));
  }
  if (features_.engine_table_options && !check(TokenType::LParen) &&
      (check_name_word("ENGINE") || check(TokenType::Settings) || check(TokenType::Sample) || check(TokenType::Order) ||
       check(TokenType::Comment))) {
    QL_TRY_VOID(parse_clickhouse_dictionary_options(t.properties));
    if (match(TokenType::As)) {
      QL_TRY(query, parse_table_query());
      // The query is written in parentheses, where only a query reads (not CREATE ... AS ...).
      if (!is_query(query)) return fail<Msg::unexpected_statement_token>();
      // Brackets read here are those, not a subquery.
      t.as_select = unwrap_parenthesised_query(std::move(query), t.as_select_parenthesized);
      QL_TRY_VOID(parse_clickhouse_dictionary_options(t.properties));
      t.as_select_parenthesized = true;
    }
    return make_create_table(std::move(t));
  }
  if (!(features_.engine_table_options && check(TokenType::LParen))) {
    // A word before "(" is no key with a value but a clause of the body (TBLPROPERTIES (...)).
    if (form.known_kind && !check(TokenType::LParen) && !check_at(1, TokenType::LParen))
      return parse_key_value_table(std::move(t));
    if (check(TokenType::Like)) {
      skip();
      TableConstraint::Like like;
      QL_TRY_ASSIGN(like.source, parse_table_name());
      t.constraints.push_back(TableConstraint(std::move(like)));
      return make_create_table(std::move(t));
    }
  }
  QL_TRY(early, parse_early_tag_or_layout(t));
  if (early) return make_create_table(std::move(t));
  return parse_create_table_body(std::move(t), form);
}

// The column list, or the parenthesised query, then the trailing options.
Result<Expression> Parser::parse_create_table_body(CreateTable t, TableForm form) {
  if (check(TokenType::LParen) && (check_at(1, TokenType::Select) || check_at(1, TokenType::With))) {
    QL_TRY(query, parse_primary());
    bool parenthesised = false;
    t.as_select = unwrap_parenthesised_query(std::move(query), parenthesised);
    t.as_select_parenthesized = true;
    return make_create_table(std::move(t));
  }
  // An option after the name may have taken the parenthesis, or none followed it.
  const bool options_only = !t.teradata_post_name_options.empty() && !check(TokenType::LParen);
  const bool no_columns = check(TokenType::Partition) || check(TokenType::PartitionBy) ||
                          check_seq({TokenType::Cluster, TokenType::By}) ||
                          check_name_word("OPTIONS") || check(TokenType::As) || options_only ||
                          (features_.properties_clause && check_name_word("PROPERTIES") && check_at(1, TokenType::LParen)) ||
                          // WITH (...) and nothing after it: the table's properties, as they are written.
                          (!t.with_properties.empty() && (at_end() || check(TokenType::Semicolon)));
  if (!no_columns) {
    QL_TRY_VOID(expect(TokenType::LParen));
    const bool names_only =
        form.dynamic && (check_name_like() || can_be_alias()) && (check_at(1, TokenType::Comma) || check_at(1, TokenType::RParen));
    if (names_only) {
      do {
        ColumnDef c;
        QL_TRY_ASSIGN(c.name, expect_name_mysql_aware());
        c.data_type = ddl::no_type();
        t.columns.push_back(std::move(c));
      } while (match(TokenType::Comma));
    } else {
      QL_TRY(elements, parse_table_elements());
      t.columns = std::move(elements.columns);
      t.constraints = std::move(elements.constraints);
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    t.empty_element_list = t.columns.empty() && t.constraints.empty();
    form.has_columns = true;
  }
  QL_TRY_VOID(parse_trailing_table_options(t, form));
  return make_create_table(std::move(t));
}

// TAG (...) or Hive layout clauses right after the name; true when one of them built the table.
Result<bool> Parser::parse_early_tag_or_layout(CreateTable& t) {
  bool tag = false;
  if (check_word("TAG")) {
    skip();
    tag = true;
  } else if (match(TokenType::With)) {
    tag = match_word("TAG");
  }
  if (tag) {
    Tags tags;
    QL_TRY_ASSIGN(tags.expressions, parse_tag_list());
    t.constraints.push_back(TableConstraint(TableConstraint::Tags{std::move(tags)}));
    return true;
  }
  const bool layout = check_name_word("TBLPROPERTIES") || check_name_word("LOCATION") || check_name_word("STORED") ||
                      check(TokenType::Row) || check(TokenType::Using) || check_name_word("CLUSTERED") ||
                      check_name_word("PARTITIONED") || check_name_word("COMMENT");
  if (!layout) return false;
  QL_TRY_ASSIGN(t.properties, parse_hive_table_layout());
  if (match(TokenType::As)) {
    QL_TRY_ASSIGN(t.as_select, parse_table_query());
    // Where the layout is written as options in WITH (...), only a query reads after AS.
    if (!is_query(*t.as_select)) return fail<Msg::unexpected_statement_token>();
  }
  return true;
}

// CREATE EXTERNAL TABLE name [(columns)] [WITH PARTITION COLUMNS [(columns)]] [WITH CONNECTION c] OPTIONS (...)
Result<Expression> Parser::parse_external_table(CreateTable t) {
  if (match(TokenType::LParen)) {
    QL_TRY(elements, parse_table_elements());
    t.columns = std::move(elements.columns);
    t.constraints = std::move(elements.constraints);
    QL_TRY_VOID(expect(TokenType::RParen));
    t.empty_element_list = t.columns.empty() && t.constraints.empty();
  }
  while (check(TokenType::With)) {
    if (check_identifier_word_at(1, "CONNECTION")) {
      skip(2);
      QL_TRY_ASSIGN(t.with_connection, parse_table_name());
    } else if (check_at(1, TokenType::Partition)) {
      skip(2);
      if (!match_identifier_word("COLUMNS")) return fail<Msg::expected_partition_columns>();
      if (match(TokenType::LParen)) {
        QL_TRY(elements, parse_table_elements());
        t.with_partition_columns = std::move(elements.columns);
        QL_TRY_VOID(expect(TokenType::RParen));
      }
    } else {
      break;
    }
  }
  QL_TRY(options, parse_options_property());
  if (options) t.properties.push_back(std::move(*options));
  return make_create_table(std::move(t));
}

// ------------------------------------------------------------------ forms without a column list

// DISTKEY, [COMPOUND | INTERLEAVED] SORTKEY, DISTSTYLE and BACKUP before the column list or the query.
Result<std::vector<Expression>> Parser::parse_table_attributes_before_columns() {
  std::vector<Expression> out;
  for (;;) {
    if (match_identifier_word("DISTKEY")) {
      if (!match(TokenType::LParen)) continue;
      QL_TRY(column, expect_identifier());
      QL_TRY_VOID(expect(TokenType::RParen));
      DistKeyProperty p;
      p.this_ = column_expr(ident(std::move(column)));
      out.push_back(Expression::make<Kind::DistKeyProperty>(std::move(p)));
    } else if (check_name_word("COMPOUND") || check_name_word("INTERLEAVED") || check_name_word("SORTKEY")) {
      const bool compound = check_name_word("COMPOUND");
      if (!check_name_word("SORTKEY")) skip();
      if (!(check_name_word("SORTKEY") && check_next(TokenType::LParen))) {
        if (check_name_word("SORTKEY")) skip();
        continue;
      }
      skip(2);
      Tuple columns;
      do {
        QL_TRY(column, expect_identifier());
        columns.expressions.push_back(column_expr(ident(std::move(column))));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
      SortKeyProperty p;
      p.this_ = Expression::make<Kind::Tuple>(std::move(columns));
      if (compound) p.compound = ddl::boolean(true);
      out.push_back(Expression::make<Kind::SortKeyProperty>(std::move(p)));
    } else if (!parse_style_attribute(out)) {
      return out;
    }
  }
}

// DISTSTYLE ALL | EVEN | KEY | AUTO and BACKUP YES | NO; the word alone is dropped.
bool Parser::parse_style_attribute(std::vector<Expression>& out) {
  if (match_identifier_word("DISTSTYLE")) {
    if (check_word("ALL") || check_word("EVEN") || check_word("KEY") || check_word("AUTO")) {
      DistStyleProperty p;
      p.this_ = ddl::var(upper(take_text()));
      out.push_back(Expression::make<Kind::DistStyleProperty>(std::move(p)));
    }
    return true;
  }
  if (match_identifier_word("BACKUP")) {
    if (check_word("YES") || check_word("NO")) {
      BackupProperty p;
      p.this_ = ddl::var(upper(take_text()));
      out.push_back(Expression::make<Kind::BackupProperty>(std::move(p)));
    }
    return true;
  }
  return false;
}

// AS query (at AS), and what may follow it.
Result<Expression> Parser::parse_create_table_as(CreateTable t) {
  skip();
  if (features_.engine_table_options && (check_name_like() || can_be_alias()) && !check(TokenType::Select) &&
      !check(TokenType::With) && !check(TokenType::LParen)) {
    // A table function as the source has no field to keep it in.
    if (check_next(TokenType::LParen)) return unbuilt<Msg::table_option>("AS table function");
    QL_TRY_ASSIGN(t.clone_source, parse_table_name());
    QL_TRY_VOID(parse_clickhouse_dictionary_options(t.properties));
    return make_create_table(std::move(t));
  }
  if (check(TokenType::LParen)) {
    QL_TRY(query, parse_primary());
    t.as_select = unwrap_parenthesised_query(std::move(query), t.as_select_parenthesized);
  } else if (check(TokenType::With)) {
    QL_TRY_ASSIGN(t.as_select, parse_table_query());
  } else {
    QL_TRY_ASSIGN(t.as_select, parse_query());
  }
  parse_teradata_index_options(t);
  if (features_.volatile_table_kinds && check_seq({TokenType::On, TokenType::Commit})) QL_TRY_VOID(parse_on_clause(t));
  return make_create_table(std::move(t));
}

// Index definitions and WITH [NO] DATA [AND [NO] STATISTICS] after the query; never fails.
void Parser::parse_teradata_index_options(CreateTable& t) {
  while (!at_end()) {
    TeradataIndex index;
    if (match(TokenType::Unique)) {
      index.kind = match(TokenType::PrimaryKey) ? TeradataIndexKind::UniquePrimary : TeradataIndexKind::Unique;
      match(TokenType::Index);
    } else if (match(TokenType::PrimaryKey)) {
      index.kind = match_identifier_word("AMP") ? TeradataIndexKind::PrimaryAmp : TeradataIndexKind::Primary;
      match(TokenType::Index);
    } else if (match(TokenType::No)) {
      match(TokenType::PrimaryKey);
      match(TokenType::Index);
      index.kind = TeradataIndexKind::NoPrimary;
      t.teradata_indexes.push_back(std::move(index));
      match(TokenType::Comma);
      continue;
    } else if (match(TokenType::Index)) {
      index.kind = TeradataIndexKind::Secondary;
    } else if (match(TokenType::With)) {
      const bool no = match(TokenType::No);
      match_identifier_word("DATA");
      t.with_data = !no;
      if (match(TokenType::And)) {
        const bool no_statistics = match(TokenType::No);
        match_identifier_word("STATISTICS");
        t.with_statistics = !no_statistics;
      }
      continue;
    } else {
      return;
    }
    if (check_name_like()) index.name = take_text();
    if (match(TokenType::LParen)) {
      while (check_name_like() || is_non_reserved_keyword() || check(TokenType::Comma)) {
        if (!match(TokenType::Comma)) index.columns.push_back(take_text());
      }
      match(TokenType::RParen);
    }
    t.teradata_indexes.push_back(std::move(index));
    match(TokenType::Comma);
  }
}

// KEY = value options of a table with a known kind word, and the query after them.
// The pairs follow a WITH list read before them, if any: both are written back as one list.
Result<Expression> Parser::parse_key_value_table(CreateTable t) {
  // A key or a bare value is a word: an operator that shares a keyword's token (% and MOD) is not
  // one, and written back as an option it would not read again.
  auto at_word = [this] {
    if (at_end() || !(check_name_like() || can_be_alias())) return false;
    if (is_name_token(peek().token_type)) return true;
    const std::string_view text = peek().text.sv();
    return !text.empty() && !std::ispunct(static_cast<unsigned char>(text.front()));
  };
  while (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::As)) {
    if (!(at_word() || check(TokenType::Warehouse))) break;
    std::string key = take_option_word();
    const Token* next = at_end() ? nullptr : &peek();
    if (next && is_name_token(next->token_type)) {
      t.with_properties.emplace_back(std::move(key), take_option_word());
    } else if (next && next->token_type == TokenType::Eq) {
      skip();
      if (at_word() && !is_array_value()) {
        t.with_properties.emplace_back(std::move(key), take_option_word());
      } else if (check(TokenType::String) || check(TokenType::Number) || is_array_value()) {
        // A number or an array as a WITH list holds it: the writer leaves the list's items bare.
        QL_TRY(value, parse_with_property_value());
        t.with_properties.emplace_back(std::move(key), std::move(value));
      } else {
        break;
      }
    } else if (at_word()) {
      t.with_properties.emplace_back(std::move(key), take_option_word());
    } else {
      // A key without its value would be lost.
      return fail<Msg::expected_identifier>(found_name());
    }
  }
  if (match(TokenType::As)) {
    QL_TRY_ASSIGN(t.as_select, parse_table_query());
    // Where the options are written in WITH (...), only a query reads after AS.
    if (!is_query(*t.as_select)) return fail<Msg::unexpected_statement_token>();
  }
  return make_create_table(std::move(t));
}

// A query or statement inside the table's definition: counted against the nesting limit, since a
// statement may hold another CREATE TABLE.
Result<Expression> Parser::parse_table_query() {
  return nested([this] { return parse_statement_guarded(); });
}

// ------------------------------------------------------------------ clone point in time

Result<std::optional<Expression>> Parser::parse_clone_point_in_time() {
  if (check_name_word("AT") || check(TokenType::Before)) {
    QL_TRY(text, parse_point_in_time_text(take_text()));
    return std::optional<Expression>(std::move(text));
  }
  // FOR VERSION AS OF is the spelling written where a time-travel clause takes FOR.
  const auto as_of_at = [this](std::size_t n) {
    return check_at(n, TokenType::VersionSnapshot) || check_at(n, TokenType::TimestampSnapshot) ||
           ((check_word_at(n, "VERSION") || check_word_at(n, "TIMESTAMP")) && check_at(n + 1, TokenType::As) &&
            check_word_at(n + 2, "OF"));
  };
  if (check(TokenType::For) && as_of_at(1)) skip();
  std::string kind;
  if (check(TokenType::VersionSnapshot) || check(TokenType::TimestampSnapshot)) {
    kind = check(TokenType::VersionSnapshot) ? "VERSION" : "TIMESTAMP";
    skip();
  } else if ((check_word("VERSION") || check_word("TIMESTAMP")) && check_next(TokenType::As) && check_word_at(2, "OF")) {
    kind = upper(take_text());
    skip(2);
  } else {
    return std::optional<Expression>();
  }
  QL_TRY(when, try_parse_bitwise_or());
  if (!when) return fail<Msg::expected_expression_after_as_of>(kind);
  Version v;
  v.this_ = ddl::identifier_node(ident(kind));
  v.kind = "AS OF";
  v.expression = std::move(*when);
  return std::optional<Expression>(Expression::make<Kind::Version>(std::move(v)));
}

// ------------------------------------------------------------------ PARTITION OF

Result<Expression> Parser::parse_partition_of(CreateTable t) {
  CreateTable child;
  child.name = std::move(t.name);
  child.if_not_exists = t.if_not_exists;
  child.or_replace = t.or_replace;
  child.temporary = t.temporary;
  child.table_modifier = std::move(t.table_modifier);
  child.leading_comments = std::move(t.leading_comments);
  PartitionedOfProperty of;
  QL_TRY(parent, parse_table_name());
  of.this_ = ddl::table_node(std::move(parent));
  const bool elements = check(TokenType::LParen) &&
                        (check_at(1, TokenType::Constraint) ||
                         (peek_at(1) && is_name_token(peek_at(1)->token_type) && check_at(2, TokenType::Default)));
  if (elements) {
    skip();
    QL_TRY(list, parse_partition_of_elements());
    QL_TRY_VOID(expect(TokenType::RParen));
    child.columns = std::move(list.columns);
    child.constraints = std::move(list.constraints);
  }
  if (match(TokenType::For)) {
    QL_TRY_VOID(expect(TokenType::Values));
    QL_TRY_ASSIGN(of.expression, parse_partition_of_bound());
  } else {
    match(TokenType::Default);
    of.expression = ddl::var("DEFAULT");
  }
  child.partition_of = Expression::make<Kind::PartitionedOfProperty>(std::move(of));
  if (check(TokenType::Partition) || check(TokenType::PartitionBy)) {
    if (match(TokenType::Partition)) {
      QL_TRY_VOID(expect(TokenType::By));
    } else {
      skip();
    }
    std::string text = "PARTITION BY ";
    if (check(TokenType::Identifier) || check(TokenType::Var)) text += take_written_token();
    else if (match(TokenType::List)) text += "LIST";
    else {
      match(TokenType::Range);
      text += "RANGE";
    }
    if (match(TokenType::LParen)) {
      // Spaced as read: glued, two tokens could read back as one (E 'x' as an escape string).
      const std::size_t from = position_;
      std::size_t depth = 1;
      while (!at_end()) {
        if (check(TokenType::LParen)) ++depth;
        if (check(TokenType::RParen) && --depth == 0) break;
        skip();
      }
      text += '(' + join_tokens(from, position_) + ')';
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    child.properties.push_back(ddl::raw(std::move(text)));
  }
  return make_create_table(std::move(child));
}

// IN (...), FROM (...) TO (...) or WITH (MODULUS m, REMAINDER r), after FOR VALUES.
Result<Expression> Parser::parse_partition_of_bound() {
  auto single_or_tuple = [](std::vector<Expression> values) {
    if (values.size() == 1) return std::move(values.front());
    Tuple tuple;
    tuple.expressions = std::move(values);
    return Expression::make<Kind::Tuple>(std::move(tuple));
  };
  auto bound_list = [this]() -> Result<std::vector<Expression>> {
    QL_TRY_VOID(expect(TokenType::LParen));
    std::vector<Expression> values;
    do {
      QL_TRY(v, parse_range_bound_value());
      values.push_back(std::move(v));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    return values;
  };
  PartitionBoundSpec spec;
  if (match(TokenType::In)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    std::vector<Expression> values;
    do {
      QL_TRY(v, parse_expression());
      values.push_back(std::move(v));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    spec.this_ = single_or_tuple(std::move(values));
  } else if (match(TokenType::From)) {
    QL_TRY(from, bound_list());
    spec.from_expressions = single_or_tuple(std::move(from));
    QL_TRY_VOID(expect(TokenType::To));
    QL_TRY(to, bound_list());
    spec.to_expressions = single_or_tuple(std::move(to));
  } else if (match(TokenType::With)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    match_word("MODULUS");
    QL_TRY_ASSIGN(spec.this_, parse_expression());
    QL_TRY_VOID(expect(TokenType::Comma));
    match_word_sequence({"REMAINDER"});
    QL_TRY_ASSIGN(spec.expression, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
  } else {
    return fail<Msg::expected_partition_of_bound>();
  }
  return Expression::make<Kind::PartitionBoundSpec>(std::move(spec));
}

Result<Expression> Parser::parse_range_bound_value() {
  if (match(TokenType::Maxvalue)) return ddl::var("MAXVALUE");
  if (match(TokenType::Minvalue)) return ddl::var("MINVALUE");
  return parse_expression();
}

}  // namespace vernatic
