// The options after a CREATE TABLE column list, as one fixed chain: comment, WITH options,
// MySQL options, Hive and Spark layout, ON COMMIT and the ON target, collation, OPTIONS,
// Redshift distribution and sort keys, partitioning and clustering, the query, stage options,
// INHERITS. Clauses the tree keeps as text are rebuilt here with their own spacing rules.
#include "sql/parser/ddl_table_rules.hpp"

namespace vernatic {

using namespace parser_detail;

// Each step takes its clause if it stands at the current token and otherwise leaves the input to
// the next step, so the order of the calls is the accepted clause order. Moving a call changes
// which statements parse, and also the order in which nodes land in t.properties. The first error
// returned by a sub-parser ends the chain.
Result<void> Parser::parse_trailing_table_options(CreateTable& t, const TableForm& form) {
  if (features_.rowid_table_options && form.has_columns) parse_rowid_table_options(t.properties);
  // The text is held here until the layout properties have been appended, so the comment node
  // comes after them in t.properties even though the clause is written first.
  std::optional<std::string> comment;
  // The string must follow the keyword directly. COMMENT = 'x' does not match here and stays for
  // the option readers further down the chain.
  if (check_seq({TokenType::Comment, TokenType::String})) {
    skip();
    comment = take_text();
  }
  // WITH (SYSTEM_VERSIONING ...) and WITH ROW ACCESS POLICY are read at the end of the chain.
  const bool late_with = check(TokenType::With) &&
                         (check_next(TokenType::LParen) ? check_identifier_word_at(2, "SYSTEM_VERSIONING")
                                                        : (check_word_at(1, "ROW") && check_word_at(2, "ACCESS") &&
                                                           check_word_at(3, "POLICY")));
  // A late WITH has to stay unread here: parse_with_properties expects a parenthesised list of key
  // = value pairs, which ROW ACCESS POLICY is not, and it would turn SYSTEM_VERSIONING into an
  // ordinary text pair instead of its own node.
  if (check(TokenType::With) && !late_with) {
    skip();
    QL_TRY(pairs, parse_with_properties(form.known_kind || features_.table_parameters));
    for (auto& p : pairs) t.with_properties.push_back(std::move(p));
  }
  // This is the run before the query. Its pairs go into the same with_properties vector as the
  // WITH list just read, so bare and parenthesised parameters end up in one sequence.
  if (form.known_kind || features_.table_parameters) parse_snowflake_properties(t, false);
  // An ENGINE followed by the engine's own clauses (ORDER BY, TTL ...) is read as those clauses are,
  // so that the table reads back the way it is written.
  if (features_.engine_clauses_after_engine_option && engine_clauses_follow())
    QL_TRY_VOID(parse_clickhouse_dictionary_options(t.properties));
  // Dialects with engine_table_options skip this reader, because ENGINE and its companions are
  // read as clauses by parse_clickhouse_dictionary_options later in the chain.
  if (!features_.engine_table_options) t.mysql_table_options = parse_mysql_table_options();
  if (check(TokenType::Rollup)) QL_TRY_ASSIGN(t.rollup, parse_rollup_property());
  QL_TRY(layout, parse_hive_table_layout());
  for (auto& p : layout) t.properties.push_back(std::move(p));
  // With volatile_table_kinds the ON clause comes after the index options, so it is left alone
  // here and looked for once parse_index_options has returned.
  if (!features_.volatile_table_kinds && check(TokenType::On)) QL_TRY_VOID(parse_on_clause(t));
  if (comment) {
    SchemaCommentProperty p;
    p.this_ = string_lit(std::move(*comment));
    t.properties.push_back(Expression::make<Kind::SchemaCommentProperty>(std::move(p)));
  }
  // In dialects that read the MySQL options, DEFAULT COLLATE = x has already been taken there as a
  // text pair. The form without "=" is given back by that reader and becomes a CollateProperty
  // here.
  if (match(TokenType::Default) && match(TokenType::Collate)) {
    CollateProperty p;
    QL_TRY_ASSIGN(p.this_, parse_primary());
    p.default_ = ddl::boolean(true);
    t.properties.push_back(Expression::make<Kind::CollateProperty>(std::move(p)));
  }
  // parse_options_list reports no flag of its own, but it appends one node whenever it reads
  // OPTIONS, even for an empty list. Comparing the sizes therefore tells whether the clause was
  // present.
  const std::size_t before_options = t.properties.size();
  QL_TRY_VOID(parse_options_list(t.properties));
  const bool options_read = t.properties.size() > before_options;
  if (features_.properties_clause && match_identifier_word("PROPERTIES")) {
    QL_TRY(items, parse_optional_paren_list());
    if (!items.empty()) {
      Properties p;
      p.expressions = std::move(items);
      t.properties.push_back(Expression::make<Kind::Properties>(std::move(p)));
    }
  }
  QL_TRY_VOID(parse_redshift_options(t.properties));
  if (features_.volatile_table_kinds) {
    QL_TRY(partition_word_left, parse_index_options(t.properties));
    if (!partition_word_left && check_seq({TokenType::On, TokenType::Commit})) QL_TRY_VOID(parse_on_clause(t));
  }
  // The engine clauses may stand before the query or after it, so the same reader runs here and
  // once more behind AS.
  if (features_.engine_table_options) QL_TRY_VOID(parse_clickhouse_dictionary_options(t.properties));
  if (features_.engine_table_options && match_identifier_word("EMPTY")) t.properties.push_back(ddl::var("EMPTY"));
  // With a column list, AS comes before partitioning and clustering; without one it comes after
  // them. has_columns is tested first so that AS stays unconsumed for the later branch when there
  // are no columns.
  if (form.has_columns && match(TokenType::As)) {
    QL_TRY_ASSIGN(t.as_select, parse_table_query());
    if (features_.engine_table_options) QL_TRY_VOID(parse_clickhouse_dictionary_options(t.properties));
  }
  QL_TRY_VOID(parse_partition_and_cluster(t.properties));
  // OPTIONS may follow PARTITION BY and CLUSTER BY also after a column list, as it does without one.
  if (!form.has_columns || !options_read) QL_TRY_VOID(parse_options_list(t.properties));
  if (!form.has_columns && match(TokenType::As)) QL_TRY_ASSIGN(t.as_select, parse_table_query());
  // This is the run after the query, where PARTITION_TYPE replaces PARTITION as an accepted key.
  // It must precede parse_stage_options, whose parenthesised lists it deliberately refuses.
  if (form.known_kind || features_.table_parameters) parse_snowflake_properties(t, true);
  parse_stage_options(t.properties);
  // The late WITH forms that were held back at the top of the chain are consumed here.
  QL_TRY_ASSIGN(t.post_table_properties, parse_table_with_options());
  if (match_identifier_word("INHERITS")) {
    QL_TRY_VOID(expect(TokenType::LParen));
    // At least one parent is required; INHERITS () fails in parse_table_name.
    do {
      QL_TRY(parent, parse_table_name());
      t.inherits.push_back(std::move(parent));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return {};
}

// WITHOUT ROWID and STRICT in any order, comma-separated; a comma that no option follows is left.
void Parser::parse_rowid_table_options(std::vector<Expression>& properties) {
  for (bool first = true;; first = false) {
    // From the second round on, the option is looked for one token further, behind a possible
    // comma, before anything is consumed. That is how a comma without an option after it can be
    // left in place.
    const std::size_t at = first ? 0 : 1;
    const bool rowid = check_word_at(at, "WITHOUT") && check_word_at(at + 1, "ROWID");
    const bool strict = !rowid && check_word_at(at, "STRICT");
    if (!rowid && !strict) return;
    if (!first && !check(TokenType::Comma)) return;
    // The count covers the comma and the words. For WITHOUT ROWID, STRICT the first round skips 0
    // + 2 tokens and the second 1 + 1, the comma and STRICT.
    skip(at + (rowid ? 2 : 1));
    properties.push_back(ddl::var(rowid ? "WITHOUT ROWID" : "STRICT"));
  }
}

// ------------------------------------------------------------------ index options

// PRIMARY [AMP] INDEX (cols), UNIQUE [PRIMARY] INDEX (cols), INDEX (cols), NO PRIMARY INDEX and
// PARTITION BY expr after the column list, optionally comma-separated. True when it stopped at a
// PARTITION that no BY follows.
Result<bool> Parser::parse_index_options(std::vector<Expression>& properties) {
  // The column list is optional: without "(" the call succeeds and leaves index.params empty, so a
  // bare PRIMARY INDEX is accepted.
  auto columns = [this](Index& index) -> Result<void> {
    if (!match(TokenType::LParen)) return {};
    QL_TRY(names, parse_dotted_name());
    for (Identifier& name : names) index.params.push_back(ddl::identifier_node(std::move(name)));
    QL_TRY_VOID(expect(TokenType::RParen));
    return {};
  };
  for (;;) {
    // The comma is dropped only when a word that can start another index option follows. Any other
    // comma stays for the caller.
    if (check(TokenType::Comma) && (check_next(TokenType::No) || check_next(TokenType::Unique) ||
                                    check_next(TokenType::Index) || check_next(TokenType::PrimaryKey)))
      skip();
    if (at_end()) return false;
    // A fresh node is built in each round. The two index branches fall through to the push at the
    // end of the loop, while NO PRIMARY INDEX and PARTITION BY push their own property and
    // continue, so no empty Index is added for them.
    Index index;
    if (check(TokenType::PrimaryKey) || check(TokenType::Unique)) {
      if (match(TokenType::Unique)) {
        index.unique = true;
        if (match(TokenType::PrimaryKey)) index.primary = ddl::boolean(true);
      } else {
        skip();
        index.primary = ddl::boolean(true);
      }
      if (match_identifier_word("AMP")) index.amp = ddl::boolean(true);
      // The word INDEX is optional after PRIMARY or UNIQUE, so its absence is no error.
      match(TokenType::Index);
      QL_TRY_VOID(columns(index));
    } else if (match(TokenType::Index)) {
      QL_TRY_VOID(columns(index));
    } else if (check_seq({TokenType::No, TokenType::PrimaryKey, TokenType::Index})) {
      // A table without a primary index has nothing to name; the words stand as one property.
      skip(3);
      properties.push_back(ddl::var("NO PRIMARY INDEX"));
      continue;
    } else if (check_seq({TokenType::Partition, TokenType::By}) || check(TokenType::PartitionBy)) {
      // The words may arrive as a single PartitionBy token or as PARTITION and BY apart, hence one
      // or two tokens to skip.
      skip(check(TokenType::PartitionBy) ? 1 : 2);
      PartitionedByProperty p;
      QL_TRY_ASSIGN(p.this_, parse_primary());
      properties.push_back(Expression::make<Kind::PartitionedByProperty>(std::move(p)));
      continue;
    } else {
      // Nothing is consumed on this exit. The result tells the caller whether PARTITION is the
      // current token, which here means a PARTITION without BY.
      return check(TokenType::Partition);
    }
    properties.push_back(Expression::make<Kind::Index>(std::move(index)));
  }
}

// ------------------------------------------------------------------ late options

// A row access policy, the key model, distribution and properties, and system versioning.
Result<std::vector<Expression>> Parser::parse_table_with_options() {
  std::vector<Expression> out;
  if (features_.row_access_policies) {
    // parse_row_access_policy returns its text without WITH, whether or not the word was written,
    // so the prefix is added here and both spellings give the same node.
    if (std::optional<std::string> policy = parse_row_access_policy()) out.push_back(ddl::raw("WITH " + *policy));
  }
  if (features_.key_model_clauses) {
    // Both words of the key model are checked before either is skipped, so a lone UNIQUE or
    // DUPLICATE is not consumed.
    const bool unique = check_word("UNIQUE") && check_word_at(1, "KEY");
    if (unique || (check_word("DUPLICATE") && check_word_at(1, "KEY"))) {
      skip(2);
      QL_TRY(keys, parse_paren_identifier_list());
      if (unique) {
        UniqueKeyProperty p;
        p.expressions = std::move(keys);
        out.push_back(Expression::make<Kind::UniqueKeyProperty>(std::move(p)));
      } else {
        DuplicateKeyProperty p;
        p.expressions = std::move(keys);
        out.push_back(Expression::make<Kind::DuplicateKeyProperty>(std::move(p)));
      }
    }
    if (match_identifier_word("DISTRIBUTED")) {
      QL_TRY(distributed, parse_distributed_by());
      if (distributed) out.push_back(std::move(*distributed));
    }
    if (match_identifier_word("PROPERTIES")) {
      QL_TRY(items, parse_optional_paren_list());
      // An empty list adds no node, so PROPERTIES () leaves no trace in the tree.
      if (!items.empty()) {
        Properties p;
        p.expressions = std::move(items);
        out.push_back(Expression::make<Kind::Properties>(std::move(p)));
      }
    }
  }
  // All three tokens are checked without moving. When they do not match, what was collected so far
  // is returned and the WITH stays unread; when they do, skip(3) passes WITH, "(" and
  // SYSTEM_VERSIONING.
  if (!(check_seq({TokenType::With, TokenType::LParen}) && check_identifier_word_at(2, "SYSTEM_VERSIONING"))) return out;
  skip(3);
  QL_TRY_VOID(expect(TokenType::Eq));
  // v.on is set only by ON. For OFF it stays unset, and that is how the node tells the two
  // switches apart.
  WithSystemVersioningProperty v;
  if (match(TokenType::On)) {
    v.on = ddl::boolean(true);
    if (match(TokenType::LParen)) {
      // The settings may come in any order, with optional commas between them. Every round either
      // reads a setting, returns an error or skips one token, so the loop moves forward and ends
      // at ")" or at the end of the input.
      while (!at_end() && !check(TokenType::RParen)) {
        if (match_identifier_word("HISTORY_TABLE")) {
          QL_TRY_VOID(expect(TokenType::Eq));
          QL_TRY(history, parse_table_name());
          v.this_ = ddl::table_node(std::move(history));
        } else if (match_identifier_word("DATA_CONSISTENCY_CHECK")) {
          QL_TRY_VOID(expect(TokenType::Eq));
          QL_TRY(check_value, parse_identifier());
          v.data_consistency = ddl::identifier_node(ident(std::move(check_value)));
        } else {
          skip();
        }
        match(TokenType::Comma);
      }
      QL_TRY_VOID(expect(TokenType::RParen));
    }
  } else if (!match_identifier_word("OFF")) {
    return fail<Msg::expected_system_versioning_switch>();
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  v.with_ = ddl::boolean(true);
  out.push_back(Expression::make<Kind::WithSystemVersioningProperty>(std::move(v)));
  return out;
}

// Collects the policy clause as text up to the next clause of the table. The optional WITH is
// consumed before the three words are tested, so the backtrack mark has to put it back on a
// mismatch; the SYSTEM_VERSIONING test in parse_table_with_options relies on finding that WITH.
std::optional<std::string> Parser::parse_row_access_policy() {
  Backtrack mark(*this);
  match(TokenType::With);
  if (!(check_word("ROW") && check_word_at(1, "ACCESS") && check_word_at(2, "POLICY"))) return std::nullopt;
  skip(3);
  const std::size_t from = position_;
  std::size_t depth = 0;
  while (!at_end()) {
    // Stop words count only outside parentheses. In p ON (a, tag) the column tag is part of the
    // policy, while a TAG after the ")" ends it. Because ")" is counted down only when depth is
    // above zero, the unsigned counter cannot wrap.
    if (depth == 0) {
      const bool stop = check_name_word("TAG") || check_name_word("OPTIONS") || check_name_word("BUILD") ||
                        check_name_word("SECURITY") || check(TokenType::Comment) || check(TokenType::As) ||
                        check(TokenType::Semicolon) || check(TokenType::Refresh) ||
                        (check_word("AUTO") && check_word_at(1, "REFRESH")) ||
                        (check_word("COPY") && check_word_at(1, "GRANTS"));
      if (stop) break;
      if (check(TokenType::LParen)) depth = 1;
    } else if (check(TokenType::LParen)) {
      ++depth;
    } else if (check(TokenType::RParen)) {
      --depth;
    }
    skip();
  }
  // The commit must come before the return, or the mark would rewind over the whole clause just
  // read.
  mark.commit();
  const std::string text = join_tokens(from, position_);
  return text.empty() ? std::string("ROW ACCESS POLICY") : "ROW ACCESS POLICY " + text;
}

// The list ends at the first token that gives no name, so () yields an empty vector and a trailing
// comma, as in (a,), yields just a. The closing parenthesis is required in both cases.
Result<std::vector<Expression>> Parser::parse_paren_identifier_list() {
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<Expression> out;
  for (;;) {
    QL_TRY(name, try_parse_identifier());
    if (!name) break;
    out.push_back(std::move(*name));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return out;
}

// ON COMMIT PRESERVE | DELETE ROWS, or the storage target after ON.
Result<void> Parser::parse_on_clause(CreateTable& t) {
  // Callers leave ON as the current token, because COMMIT has to be looked up behind it. The
  // branch for a storage target then skips ON alone, the other one skips ON COMMIT together.
  if (!check_next(TokenType::Commit)) {
    skip();
    QL_TRY(target, parse_on_property());
    OnProperty p;
    p.this_ = std::move(target);
    t.on_property = std::move(p);
    return {};
  }
  skip(2);
  if (check_seq({TokenType::Preserve, TokenType::Rows})) t.on_commit = OnCommit::PreserveRows;
  else if (check_seq({TokenType::Delete, TokenType::Rows})) t.on_commit = OnCommit::DeleteRows;
  else return fail<Msg::expected_on_commit_rows>();
  skip(2);
  return {};
}

// ON name or ON scheme (columns).
Result<Expression> Parser::parse_on_property() {
  // A name alone becomes a plain identifier node. With parentheses it becomes a Schema holding the
  // name and at least one column.
  QL_TRY(name, parse_name_token());
  if (!match(TokenType::LParen)) return ddl::identifier_node(std::move(name));
  Schema s;
  s.this_ = ddl::identifier_node(std::move(name));
  do {
    QL_TRY(column, parse_name_token());
    s.expressions.push_back(ddl::identifier_node(std::move(column)));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Schema>(std::move(s));
}

// OPTIONS (...): structured entries where the dialect writes name = value options, else the list.
Result<void> Parser::parse_options_list(std::vector<Expression>& properties) {
  if (features_.expression_partition_properties) {
    QL_TRY(options, parse_options_property());
    if (options) properties.push_back(std::move(*options));
    return {};
  }
  if (!match_identifier_word("OPTIONS")) return {};
  Properties p;
  QL_TRY_ASSIGN(p.expressions, parse_optional_paren_list());
  // a = b = c names no one key: written as key=value it is a key the property lists do not read.
  for (const Expression& item : p.expressions) {
    // Equality nests to the left, so a = b = c arrives as (a = b) = c. Looking at the left operand
    // is therefore enough to find the chain.
    const BinaryOp* eq = item.get_if<Kind::Eq>();
    if (eq && eq->left.is(Kind::Eq)) return fail<Msg::unexpected_token>(token_type_name(TokenType::Eq));
  }
  properties.push_back(Expression::make<Kind::Properties>(std::move(p)));
  return {};
}

// Returns an empty optional when OPTIONS is absent. Otherwise the result is all or nothing: if
// every item is key = value with a simple name as its key, an OptionsProperty is built, and a
// single item of another shape sends the whole list into a generic Properties node. OPTIONS ()
// counts as structured and gives no entries.
Result<std::optional<Expression>> Parser::parse_options_property() {
  if (!match_identifier_word("OPTIONS")) return std::optional<Expression>();
  QL_TRY(items, parse_optional_paren_list());
  OptionsProperty options;
  bool structured = true;
  for (const Expression& item : items) {
    if (item.kind() != Kind::Eq) {
      structured = false;
      break;
    }
    const BinaryOp& eq = item.get<Kind::Eq>();
    OptionEntry entry;
    if (eq.left.kind() == Kind::Identifier) {
      // A key may have been parsed as an identifier, a column without a table, or a Var, and all
      // three are reduced to an identifier. A qualified name such as t.a is no key and makes the
      // list unstructured.
      entry.key = eq.left.get<Kind::Identifier>();
    } else if (eq.left.kind() == Kind::Column && !eq.left.get<Kind::Column>().table()) {
      entry.key = eq.left.get<Kind::Column>().name;
    } else if (eq.left.kind() == Kind::Var) {
      entry.key = ident(eq.left.get<Kind::Var>().this_);
    } else {
      structured = false;
      break;
    }
    entry.key.set_span({});
    // The value is cloned, not moved, because a later item can still turn the list into the
    // generic form, which needs every item intact.
    entry.value = eq.right.clone();
    options.entries.push_back(std::move(entry));
  }
  if (structured) return std::optional<Expression>(Expression::make<Kind::OptionsProperty>(std::move(options)));
  Properties p;
  p.expressions = std::move(items);
  return std::optional<Expression>(Expression::make<Kind::Properties>(std::move(p)));
}

// ROLLUP (name [(columns)], ...)
Result<std::optional<RollupProperty>> Parser::parse_rollup_property() {
  // The caller has already checked that ROLLUP is the current token, so it is skipped without a
  // test.
  skip();
  QL_TRY_VOID(expect(TokenType::LParen));
  RollupProperty r;
  do {
    RollupIndex index;
    QL_TRY_ASSIGN(index.name, parse_identifier_or_placeholder());
    // The column list is optional for each name. Without one, index.expressions stays empty.
    if (match(TokenType::LParen)) {
      do {
        QL_TRY(column, parse_identifier_or_placeholder());
        index.expressions.push_back(std::move(column));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    r.expressions.push_back(std::move(index));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<RollupProperty>(std::move(r));
}

// ------------------------------------------------------------------ Redshift

Result<void> Parser::parse_redshift_options(std::vector<Expression>& properties) {
  // The attributes may come in any order and may repeat, each adding its own node.
  // parse_style_attribute is tried last, and the loop ends when it too finds nothing.
  for (;;) {
    if (match_identifier_word("DISTKEY")) {
      QL_TRY(p, parse_dist_key_property());
      if (p) properties.push_back(std::move(*p));
    } else if (match_word_sequence({"COMPOUND", "SORTKEY"})) {
      QL_TRY(p, parse_sort_key_property());
      if (p) {
        // The sort key reader knows nothing of COMPOUND, so the flag is set on its finished node
        // before that is moved into the list.
        p->get<Kind::SortKeyProperty>().compound = ddl::boolean(true);
        properties.push_back(std::move(*p));
      }
    } else if (match_identifier_word("SORTKEY")) {
      QL_TRY(p, parse_sort_key_property());
      if (p) properties.push_back(std::move(*p));
    } else if (!parse_style_attribute(properties)) {
      return {};
    }
  }
}

// The caller has consumed DISTKEY. An empty optional means that no column was read, and the caller
// then adds no property.
Result<std::optional<Expression>> Parser::parse_dist_key_property() {
  if (!match(TokenType::LParen)) return std::optional<Expression>();
  QL_TRY(column, try_parse_identifier());
  if (!column) return std::optional<Expression>();
  match(TokenType::RParen);
  DistKeyProperty p;
  p.this_ = std::move(*column);
  return std::optional<Expression>(Expression::make<Kind::DistKeyProperty>(std::move(p)));
}

Result<std::optional<Expression>> Parser::parse_sort_key_property() {
  std::vector<Expression> columns;
  if (match(TokenType::LParen)) {
    for (;;) {
      QL_TRY(column, try_parse_identifier());
      if (!column) break;
      columns.push_back(std::move(*column));
      if (!match(TokenType::Comma)) break;
    }
    match(TokenType::RParen);
  } else {
    QL_TRY(column, try_parse_identifier());
    if (column) columns.push_back(std::move(*column));
  }
  if (columns.empty()) return std::optional<Expression>();
  SortKeyProperty p;
  // One column is stored bare, so SORTKEY a and SORTKEY (a) give the same node. Two or more, as in
  // SORTKEY (a, b), are wrapped in a Tuple.
  if (columns.size() == 1) {
    p.this_ = std::move(columns.front());
  } else {
    Tuple tuple;
    tuple.expressions = std::move(columns);
    p.this_ = Expression::make<Kind::Tuple>(std::move(tuple));
  }
  return std::optional<Expression>(Expression::make<Kind::SortKeyProperty>(std::move(p)));
}

// ------------------------------------------------------------------ Snowflake properties and stage options

namespace {

// The parameters of dynamic, Iceberg and external tables; a parenthesised value of one is an
// option list.
constexpr std::string_view kSnowflakeTableKeys[] = {"TARGET_LAG", "CATALOG", "EXTERNAL_VOLUME", "BASE_LOCATION",
                                                    "REFRESH_MODE", "INITIALIZE", "DATA_RETENTION_TIME_IN_DAYS",
                                                    "LOCATION", "FILE_FORMAT", "AUTO_REFRESH"};

// Tells parse_with_properties whether the parenthesised value of a key is an option list.
// WAREHOUSE is tested apart from the array because it has its own token type, which the word
// checks run over the same array in parse_snowflake_properties do not cover.
bool is_snowflake_table_key(std::string_view key) {
  for (std::string_view w : kSnowflakeTableKeys)
    if (parser::eq_word(key, w)) return true;
  return key == "WAREHOUSE";
}

}  // namespace

// KEY = value runs of dynamic, Iceberg and external tables; second: the run after the query.
void Parser::parse_snowflake_properties(CreateTable& t, bool second) {
  bool known = false;
  // Besides answering, the lambda sets known for the current token, and the loop passes that on to
  // read_snowflake_value. It is true for WAREHOUSE and the listed keys and reset to false before
  // the generic parameters are tried.
  auto is_key = [&] {
    known = true;
    if (check(TokenType::Warehouse)) return true;
    for (std::string_view w : kSnowflakeTableKeys)
      if (check_identifier_word(w)) return true;
    known = false;
    // Any parameter of a table (CHANGE_TRACKING = TRUE, COMMENT = 'x', K = (...)), where the dialect
    // reads them; the stage options' parenthesised lists are read after these.
    // A keyword (FORMAT) names a parameter too: the writer leaves WITH (...) keys bare.
    if (features_.table_parameters && check_next(TokenType::Eq) &&
        !(check_at(2, TokenType::LParen) && (check_name_word("STAGE_FILE_FORMAT") || check_name_word("STAGE_COPY_OPTIONS"))) &&
        (check_name_like() || check(TokenType::Comment) || is_non_reserved_keyword()))
      return true;
    return check_identifier_word(second ? "PARTITION_TYPE" : "PARTITION");
  };
  // is_key stands last because it is meant for a token that can start a pair; AS and ";" end the
  // run first, which leaves the query to the caller.
  while (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::As) && is_key()) {
    // The mark covers a single pair. When the value cannot be read, the key is given back for the
    // clause readers that follow, while the pairs stored earlier stay.
    Backtrack mark(*this);
    std::string key = take_option_word();
    std::optional<std::string> value = read_snowflake_value(known);
    if (!value) return;
    mark.commit();
    t.with_properties.emplace_back(std::move(key), std::move(*value));
  }
}

// known: a parameter of the dialect's own, whose parenthesised value (FILE_FORMAT = (...)) is an
// option list rather than a WITH list's value.
std::optional<std::string> Parser::read_snowflake_value(bool known) {
  auto plain = [this]() -> std::optional<std::string> {
    if (check_name_like() || check(TokenType::Warehouse) || can_be_alias() || check(TokenType::Number) ||
        check(TokenType::True) || check(TokenType::False))
      return take_text();
    return std::nullopt;
  };
  // A name directly after the key is its value, since "=" is optional in this form.
  if (check_name_like()) return take_text();
  if (!match(TokenType::Eq)) return plain();
  if (check(TokenType::String)) return take_written_token();
  // known is tested before the match, so for an unknown parameter the "(" is still there for
  // parse_with_property_value, which reads it itself.
  if (known && match(TokenType::LParen)) return option_list_text();
  // Another parameter's parenthesised value is kept as a WITH list's is, since a WITH list is
  // written in this bare form and must read back the same.
  if (check(TokenType::LParen) || is_array_value()) {
    // An error from the value parser is turned into an empty result, which makes the caller rewind
    // the pair instead of reporting it.
    auto value = parse_with_property_value();
    if (!value) return std::nullopt;
    return std::move(*value);
  }
  std::string text;
  // A stage path may start with a separate "@" token or with a word that already carries the "@".
  // Both lead to the same text, to which the path parts are then added.
  if (match(TokenType::DAt)) {
    text = "@";
    if (check_name_like() || can_be_alias()) text += take_text();
  } else if (check(TokenType::Var) && !peek().text.empty() && peek().text.front() == '@') {
    text = take_text();
  } else {
    return plain();
  }
  static constexpr std::string_view kStops[] = {"location", "file_format", "warehouse", "partition", "auto_refresh",
                                               "partition_type"};
  // Each round adds "/" and the name after it, so @s/a/b comes back unchanged. The stop words keep
  // a path with a trailing slash from swallowing the next parameter: in @s/ FILE_FORMAT = ... the
  // text ends as "@s/" and FILE_FORMAT remains to be read as a key.
  while (match(TokenType::Slash)) {
    text += '/';
    bool stop = false;
    for (std::string_view w : kStops) stop = stop || check_word(w);
    if (stop) break;
    if (check_name_like() || can_be_alias()) text += take_text();
  }
  return text;
}

// An option list after its "(", written as the dialect writes one, K=v with no blank around
// "=", so that it reads back to the same text whether it stood bare or in a WITH list (where the
// writer moves an external table's FILE_FORMAT).
std::optional<std::string> Parser::option_list_text() {
    // The caller has consumed the "(", which is why the text and the depth start with it. (TYPE =
    // CSV NULL_IF = ('a', 'b')) becomes (TYPE=CSV NULL_IF=('a', 'b')): no blank around "=" or
    // inside parentheses, one after a comma and between options.
    std::string text = "(";
    std::size_t depth = 1;
    TokenType previous = TokenType::LParen;
    while (!at_end() && depth > 0) {
      const TokenType type = peek().token_type;
      if (type == TokenType::LParen) ++depth;
      // The depth drops before the token is written, so the closing ")" is still appended in the
      // round that ends the loop.
      if (type == TokenType::RParen) --depth;
      bool tight = previous == TokenType::LParen || previous == TokenType::Eq || type == TokenType::RParen ||
                   type == TokenType::Comma || type == TokenType::Eq;
      // Strings and quoted names keep their quotes: FIELD_DELIMITER = ',' must not become a bare comma.
      std::string token = written_token(position_, features_.backtick_quoted_names_in_text);
      // Two operator marks side by side would read as another operator (: and = as :=).
      if (tight && !token.empty() && parser_detail::joins_as_one_mark(text.back(), token.front())) tight = false;
      if (!tight) text += ' ';
      text += token;
      previous = type;
      skip();
    }
    // The input ended inside the list. Both callers take the empty result as a failure rather than
    // keeping a cut-off text.
    if (depth > 0) return std::nullopt;
    return text;
}

// STAGE_FILE_FORMAT = (...) and STAGE_COPY_OPTIONS = (...), kept as text.
void Parser::parse_stage_options(std::vector<Expression>& properties) {
  while (check_name_word("STAGE_FILE_FORMAT") || check_name_word("STAGE_COPY_OPTIONS")) {
    // The keyword is stored in upper case and the list with a blank after each token, so
    // stage_file_format = (TYPE = CSV) is kept as STAGE_FILE_FORMAT = (TYPE = CSV ).
    std::string text = upper(take_text());
    match(TokenType::Eq);
    if (!match(TokenType::LParen)) continue;
    text += " = (";
    std::size_t depth = 1;
    while (!at_end()) {
      if (check(TokenType::LParen)) ++depth;
      // The decrement sits in the condition on purpose: an inner ")" lowers the depth and is then
      // written like any token, while the outermost one is skipped unwritten because the final
      // text adds it.
      if (check(TokenType::RParen) && --depth == 0) {
        skip();
        break;
      }
      text += written_token(position_, features_.backtick_quoted_names_in_text);
      text += ' ';
      skip();
    }
    properties.push_back(ddl::raw(text + ")"));
  }
}

// ------------------------------------------------------------------ MySQL options

bool Parser::engine_clauses_follow() {
  // Pure look-ahead: the mark is not committed on any path, so ENGINE is the current token again
  // when the caller starts reading. ENGINE = X(a) ORDER BY b gives true, ENGINE = X followed by
  // another table option gives false.
  if (!check_name_word("ENGINE")) return false;
  Backtrack start(*this);
  skip();
  (void)match(TokenType::Eq);
  // An engine name written as a string belongs to the option form, which parse_mysql_table_options
  // reads as text.
  if (at_end() || check(TokenType::String)) return false;
  skip();
  if (match(TokenType::LParen)) {
    // The skip in the loop header also runs after the round that brings depth to 0, so the
    // position ends up behind the closing parenthesis.
    for (long depth = 1; depth > 0 && !at_end(); skip()) {
      if (check(TokenType::LParen)) ++depth;
      else if (check(TokenType::RParen)) --depth;
    }
  }
  return check(TokenType::Order) || check(TokenType::Partition) || check_identifier_word("PARTITIONED") || check(TokenType::PrimaryKey) ||
         check(TokenType::Sample) || check(TokenType::Settings) || check_identifier_word("TTL");
}

// Reads options as name and text pairs until something else follows. Alternative spellings are
// folded into one name, and values given as strings keep their quotes. Returning without a commit
// gives the current option back, so clauses that merely begin like one remain for later steps.
std::vector<std::pair<std::string, std::string>> Parser::parse_mysql_table_options() {
  std::vector<std::pair<std::string, std::string>> out;
  for (;;) {
    match(TokenType::Comma);
    if (at_end()) return out;
    Backtrack mark(*this);
    // MariaDB reads the "=" as optional (ENGINE MyISAM, DEFAULT CHARSET latin1).
    auto value = [this]() -> std::optional<std::string> {
      // Whether "=" was written also decides what may follow. A word that is merely usable as an
      // alias counts as a value only after "="; without it, the word could be the start of the
      // next clause.
      const bool eq = match(TokenType::Eq);
      if (!eq && !features_.alter_table_options) return std::nullopt;
      if (check(TokenType::String)) return take_written_token();
      if (check(TokenType::Number) || check_name_like() || (eq && can_be_alias())) return take_text();
      return std::nullopt;
    };
    if (check_plain_mysql_option()) {
      std::string name = upper(take_text());
      mark.commit();  // a plain option keeps its name (and =) consumed when its value is missing
      std::optional<std::string> v = value();
      if (!v) return out;
      out.emplace_back(std::move(name), std::move(*v));
    } else if (match(TokenType::Default)) {
      // "=" is required here. Without it the function returns and the mark restores DEFAULT, so
      // that parse_trailing_table_options can read the clause as a collation property.
      if (check(TokenType::Collate) && check_next(TokenType::Eq)) {
        skip();
        std::optional<std::string> v = value();
        if (!v) return out;
        mark.commit();
        out.emplace_back("DEFAULT COLLATE", std::move(*v));
        continue;
      }
      if (!(check_name_word("CHARSET") || check_name_word("CHARACTER"))) return out;
      // CHARSET is one word and CHARACTER SET two. Both end in the same pair name, as they do in
      // the branch without DEFAULT.
      if (check_name_word("CHARACTER")) {
        skip();
        match(TokenType::Set);
      } else {
        skip();
      }
      std::optional<std::string> v = value();
      if (!v) return out;
      mark.commit();
      out.emplace_back("DEFAULT CHARACTER SET", std::move(*v));
    } else if (match(TokenType::Comment)) {
      match(TokenType::Eq);
      if (!check(TokenType::String)) return out;
      mark.commit();
      out.emplace_back("COMMENT", take_written_token());
    } else if ((check_name_word("CHARACTER") && check_next(TokenType::Set)) || check_name_word("CHARSET")) {
      skip(check_name_word("CHARSET") ? 1 : 2);
      std::optional<std::string> v = value();
      if (!v) return out;
      mark.commit();
      out.emplace_back("CHARACTER SET", std::move(*v));
    } else {
      return out;
    }
  }
}

// Tests without consuming whether a table option starts here. The words mirror the branches of
// parse_mysql_table_options, so a new branch there needs its counterpart here; a plain option
// added to check_plain_mysql_option reaches both.
bool Parser::starts_table_option() const {
  return check_plain_mysql_option() || check(TokenType::Comment) || check_name_word("CHARSET") ||
         (check_name_word("CHARACTER") && check_next(TokenType::Set)) ||
         (check(TokenType::Default) && (check_identifier_word_at(1, "CHARSET") || check_identifier_word_at(1, "CHARACTER") ||
                                        check_at(1, TokenType::Collate)));
}

bool Parser::check_plain_mysql_option() const {
  // These two have token types of their own and are tested by type; the other names are compared
  // as identifier words.
  if (check(TokenType::AutoIncrement) || check(TokenType::Collate)) return true;
  static constexpr std::string_view kWords[] = {"ENGINE", "ROW_FORMAT", "KEY_BLOCK_SIZE", "PACK_KEYS",
                                               "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES",
                                               "MAX_ROWS", "MIN_ROWS", "CHECKSUM", "DELAY_KEY_WRITE",
                                               "COMPRESSION", "CONNECTION", "TABLESPACE", "ENCRYPTION"};
  for (std::string_view w : kWords)
    if (check_identifier_word(w)) return true;
  return false;
}

// ------------------------------------------------------------------ WITH ( key = value, ... )

Result<std::vector<std::pair<std::string, std::string>>> Parser::parse_with_properties(bool option_lists) {
  // () gives no pairs, and a trailing comma is accepted because the loop tests for ")" again after
  // each comma.
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<std::pair<std::string, std::string>> out;
  while (!check(TokenType::RParen)) {
    QL_TRY(key, parse_option_word());
    // The two words are joined into one key with an underscore, so PARTITIONED BY = x and
    // PARTITIONED_BY = x store the same name.
    if (parser::eq_word(key, "PARTITIONED") && match(TokenType::By)) key = "PARTITIONED_BY";
    QL_TRY_VOID(expect(TokenType::Eq));
    // The "(" is matched last, so it is consumed only when option_list_text is going to read on
    // from there. With option lists enabled, FILE_FORMAT = (TYPE = CSV) is stored as (TYPE=CSV);
    // under a key that is not listed the same value is kept as (TYPE = CSV).
    if (option_lists && is_snowflake_table_key(key) && match(TokenType::LParen)) {
      std::optional<std::string> list = option_list_text();
      // Unclosed: the input ended, and expecting its ")" gives the usual error.
      if (!list) QL_TRY_VOID(expect(TokenType::RParen));
      if (!list) break;
      out.emplace_back(std::move(key), std::move(*list));
    } else {
      QL_TRY(value, parse_with_property_value());
      out.emplace_back(std::move(key), std::move(value));
    }
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return out;
}

Result<std::string> Parser::parse_with_property_value() {
  if (match(TokenType::LParen)) {
    std::string text = "(";
    std::size_t depth = 1;
    TokenType prev = TokenType::LParen;
    bool first = true;
    while (!at_end()) {
      const TokenType cur = peek().token_type;
      if (cur == TokenType::LParen) ++depth;
      // The outermost ")" ends the loop unread, so the expect below both consumes it and reports
      // an input that ended too early. Inner ones lower the depth and are written.
      if (cur == TokenType::RParen && depth == 1) break;
      if (cur == TokenType::RParen) --depth;
      // Commas and parentheses attach to the text before them, and a token after a parenthesis
      // gets no blank. (f(4,id),g) is stored as (f(4, id), g).
      const bool tight = first || cur == TokenType::Comma || cur == TokenType::LParen || cur == TokenType::RParen ||
                         prev == TokenType::LParen || prev == TokenType::RParen;
      if (!tight) text += ' ';
      // Strings and quoted names as written: their bare text would read as other tokens.
      text += written_token(position_, features_.backtick_quoted_names_in_text);
      skip();
      prev = cur;
      first = false;
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return text + ")";
  }
  if (check(TokenType::String)) return take_written_token();
  if (check(TokenType::Number)) return take_text();
  // This test has to precede the final fallback, which would take ARRAY as an ordinary word and
  // leave the "[" behind.
  if (is_array_value()) {
    std::string text = take_text() + "[";
    skip();
    // Elements are names or strings, and strings keep their quotes: ARRAY['a','b'] becomes
    // ARRAY['a', 'b']. ARRAY[] is accepted as well.
    while (check_name_like() || check(TokenType::String)) {
      text += take_written_token();
      if (!match(TokenType::Comma)) break;
      text += ", ";
    }
    QL_TRY_VOID(expect(TokenType::RBracket));
    return text + "]";
  }
  return parse_option_word();
}

// The bracket is part of the test, so a plain word ARRAY can still be a value.
bool Parser::is_array_value() const { return check_name_word("ARRAY") && check_next(TokenType::LBracket); }

// A key or a word value of an option list kept as text: a quoted one keeps its quotes, since bare
// a blank or a keyword in it would read as other words.
Result<std::string> Parser::parse_option_word() {
  if (!check(TokenType::QuotedIdentifier)) return parse_identifier();
  return take_option_word();
}

// Unlike parse_option_word this reports no error, so the caller must already know that the current
// token is a usable key, as is_key ensures in parse_snowflake_properties.
std::string Parser::take_option_word() {
  if (!check(TokenType::QuotedIdentifier)) return take_text();
  // written_token reads the token at the given position without moving, so the skip after it is
  // needed to consume the name.
  std::string text = written_token(position_, features_.backtick_quoted_names_in_text);
  skip();
  return text;
}

}  // namespace vernatic
