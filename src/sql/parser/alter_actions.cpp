// One action of ALTER TABLE: ADD, DROP, ALTER, MODIFY, CHANGE, RENAME, DELETE WHERE, the table
// constraints without ADD, SWAP WITH and the SET and UNSET families; the column actions of ALTER
// COLUMN; the capture of actions kept as text.
#include <charconv>

#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

using Action = AlterTableAction;

Action raw_action(std::string sql) { return Action(Action::Raw{std::move(sql)}); }

}  // namespace

Result<AlterTableAction> Parser::parse_alter_table() {
  // At the end of input there is no action to keep as text either: a capture would take the
  // table's own name for one.
  if (at_end()) return fail<Msg::expected_alter_table_action>(token_type_name(peek().token_type));
  // CHECK CONSTRAINT c and NOCHECK CONSTRAINT c: whether rows are checked against c from now on.
  if (features_.constraint_checking_actions && check_next(TokenType::Constraint) &&
      (check(TokenType::Check) || check_identifier_word("NOCHECK"))) {
    const TokenType head_type = peek().token_type;
    return capture_alter_action(upper(take_text()), head_type, false);
  }
  if (is_name_token(peek().token_type)) {
    if (check_identifier_word("MODIFY")) return parse_alter_table_modify();
    if (check_identifier_word("CHANGE")) return parse_alter_table_change();
    return parse_alter_table_word();
  }
  switch (peek().token_type) {
    case TokenType::Add: return parse_alter_table_add();
    case TokenType::Alter: return parse_alter_table_alter();
    case TokenType::Drop: return parse_alter_table_drop();
    case TokenType::Rename: return parse_alter_table_rename();
    case TokenType::Constraint:
    case TokenType::ForeignKey:
    case TokenType::PrimaryKey:
    case TokenType::Unique: return parse_alter_table_constraint();
    case TokenType::Delete: {
      skip();
      QL_TRY_VOID(expect(TokenType::Where));
      QL_TRY(condition, parse_expression());
      return Action(Action::Delete{std::move(condition)});
    }
    default: return parse_alter_table_word();
  }
}

// The head and the tokens up to a semicolon or, unless commas are kept, a comma outside
// parentheses (once a parenthesis closes that never opened, commas no longer end it).
Action Parser::capture_alter_action(std::string head, TokenType head_type, bool keep_commas) {
  CaptureRule rule;
  rule.keep_commas = keep_commas;
  return capture_alter_action(std::move(head), head_type, rule);
}

Action Parser::capture_alter_action(std::string head, TokenType head_type, const CaptureRule& rule) {
  std::vector<std::pair<std::string, TokenType>> items;
  items.emplace_back(std::move(head), head_type);
  long depth = 0;
  while (!at_end()) {
    const Token& t = peek();
    if (t.token_type == TokenType::Semicolon) break;
    if (t.token_type == TokenType::Comma && !rule.keep_commas && (rule.commas_at_any_depth || depth == 0)) break;
    // A string's or a quoted name's value alone would lose its quotes and escapes, and a prefixed
    // string its prefix (R'' would vanish).
    std::string text = written_token(position_, false);
    const TokenType type = t.token_type;
    skip();
    if (type == TokenType::RParen && rule.stop_below_zero && depth == 0) break;
    items.emplace_back(std::move(text), rule.types_as_var ? TokenType::Var : type);
    if (type == TokenType::LParen) ++depth;
    else if (type == TokenType::RParen) --depth;
  }
  return raw_action(parser::tokens_to_sql(std::move(items)));
}

// ADD [COLUMN] ..., ADD (...), ADD COLUMNS (...), ADD CONSTRAINT, ADD INDEX, ADD PARTITION ...
Result<AlterTableAction> Parser::parse_alter_table_add() {
  skip();  // ADD
  const Token* next = peek_at(0);
  if (features_.alter_table_actions_as_text && next &&
      (next->token_type == TokenType::Index ||
       (is_name_token(next->token_type) &&
        (parser::eq_word(next->text, "PROJECTION") || parser::eq_word(next->text, "STATISTICS")))))
    return capture_alter_action("ADD", TokenType::Add, parser::eq_word(next->text, "STATISTICS"));
  if (next && is_name_token(next->token_type)) {
    if (parser::eq_word(next->text, "SEARCH") && peek_at(1) && parser::eq_word(peek_at(1)->text, "OPTIMIZATION"))
      return capture_alter_action("ADD", TokenType::Add, false);
    if (parser::eq_word(next->text, "FULLTEXT") || parser::eq_word(next->text, "SPATIAL"))
      return parse_alter_table_add_index(upper(take_text()));
    if (parser::eq_word(next->text, "COLUMNS")) {
      skip();
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY(columns, parse_added_column_list());
      return Action(Action::AddColumns{std::move(columns), match(TokenType::Cascade)});
    }
  }
  if (check(TokenType::LParen)) {
    skip();
    return parse_added_list(false);
  }
  if (next && next->token_type == TokenType::Row && peek_at(1) && parser::eq_word(peek_at(1)->text, "ACCESS"))
    return capture_alter_action("ADD", TokenType::Add, false);
  if (check_seq({TokenType::If, TokenType::Not, TokenType::Exists})) {
    skip(3);
    if (check(TokenType::Partition)) return parse_alter_table_add_partition(true);
    // ADD IF NOT EXISTS (a INT, b INT), the list without the word COLUMN.
    if (match(TokenType::LParen)) return parse_added_list(true);
    // No FIRST or AFTER in this form: they are left to the caller.
    QL_TRY(column, parse_column_definition());
    return Action(Action::AddColumn{std::move(column), true, std::nullopt});
  }
  if (check(TokenType::Partition)) return parse_alter_table_add_partition(false);
  switch (peek().token_type) {
    case TokenType::Column:
      skip();
      // ADD COLUMN (a INT, b INT): several columns in one list.
      if (match(TokenType::LParen)) return parse_added_list(false);
      // ADD COLUMN IF NOT EXISTS (a INT, b INT): each column added where it is missing.
      if (check_seq({TokenType::If, TokenType::Not, TokenType::Exists}) && peek_at(3) &&
          peek_at(3)->token_type == TokenType::LParen) {
        skip(4);
        return parse_added_list(true);
      }
      return parse_alter_table_add_column();
    case TokenType::Constraint:
    case TokenType::ForeignKey:
    case TokenType::PrimaryKey:
    case TokenType::Check: return parse_alter_table_constraint();
    case TokenType::Unique:
      // UNIQUE (columns) is the constraint every dialect writes; a name or INDEX / KEY after it makes
      // it MySQL's unique index.
      if (check_next(TokenType::LParen) || (check_next(TokenType::Using) && check_at(2, TokenType::Index)) ||
          check_word_at(1, "NULLS"))
        return parse_alter_table_constraint();
      skip();
      return parse_alter_table_add_index(std::string("UNIQUE"));
    case TokenType::Index:
    case TokenType::Key: return parse_alter_table_add_index(std::nullopt);
    default: return parse_alter_table_add_column();
  }
}

// A table constraint as an action, named after CONSTRAINT or not.
Result<AlterTableAction> Parser::parse_alter_table_constraint() {
  // UNIQUE USING INDEX i and PRIMARY KEY USING INDEX i make a key of an index made before: its
  // columns are not written here, so the action is kept as text.
  const auto of_index = [this](std::size_t at) {
    if (check_word_at(at, "PRIMARY") && check_word_at(at + 1, "KEY")) ++at;
    else if (!check_at(at, TokenType::Unique) && !check_at(at, TokenType::PrimaryKey)) return false;
    return check_at(at + 1, TokenType::Using) && check_at(at + 2, TokenType::Index);
  };
  if (of_index(0) || (check(TokenType::Constraint) && of_index(2))) return capture_alter_action("ADD", TokenType::Add, false);
  std::optional<Identifier> name;
  if (match(TokenType::Constraint)) QL_TRY_ASSIGN(name, parse_name_token());
  QL_TRY(constraint, parse_table_constraint_body(std::move(name)));
  return Action(Action::AddConstraint{std::move(constraint)});
}

// After ADD [FULLTEXT | SPATIAL | UNIQUE]: [INDEX | KEY] [name] (key parts) modifiers.
Result<AlterTableAction> Parser::parse_alter_table_add_index(std::optional<std::string> kind) {
  TableConstraint::Index ix;
  ix.kind = std::move(kind);
  if (!match(TokenType::Index)) ix.use_key_keyword = match(TokenType::Key);
  if (!check(TokenType::LParen) && !check(TokenType::Using)) QL_TRY_ASSIGN(ix.name, parse_name_token());
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY_ASSIGN(ix.columns, parse_key_part_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  ix.modifiers = parse_constraint_modifiers();
  return Action(Action::AddConstraint{TableConstraint(std::move(ix))});
}

// [IF NOT EXISTS] column definition [FIRST | AFTER name[.name]]; also each continuation item of
// ADD COLUMN a INT, b INT.
Result<AlterTableAction> Parser::parse_alter_table_add_column() {
  Action::AddColumn a;
  if (check_seq({TokenType::If, TokenType::Not, TokenType::Exists})) {
    skip(3);
    a.if_not_exists = true;
  }
  QL_TRY_ASSIGN(a.column, parse_column_definition());
  if (match(TokenType::First)) {
    a.position = ColumnPosition(ColumnPosition::First{});
  } else if (match(TokenType::After)) {
    QL_TRY(first, expect_identifier());
    if (match(TokenType::Dot)) {
      QL_TRY(second, expect_identifier());
      first += "." + second;
    }
    a.position = ColumnPosition(ColumnPosition::After{ident(std::move(first))});
  }
  return Action(std::move(a));
}

// After the opening parenthesis: column definitions separated by commas, then the closing one.
Result<std::vector<ColumnDef>> Parser::parse_added_column_list() {
  std::vector<ColumnDef> columns;
  do {
    QL_TRY(column, parse_column_definition());
    columns.push_back(std::move(column));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return columns;
}

bool Parser::at_table_constraint() const {
  return check(TokenType::Constraint) || check(TokenType::PrimaryKey) || check(TokenType::ForeignKey) ||
         check(TokenType::Check) || (check(TokenType::Unique) && !check_next(TokenType::Comma));
}

// After ADD [COLUMN] [IF NOT EXISTS] and the opening parenthesis: columns and table constraints,
// as one list action and a constraint action each after it; where IF NOT EXISTS was written, an
// ADD COLUMN IF NOT EXISTS each, since the list has no such form.
Result<AlterTableAction> Parser::parse_added_list(bool if_not_exists) {
  std::vector<ColumnDef> columns;
  std::vector<AlterTableAction> constraints;
  do {
    if (at_table_constraint()) {
      QL_TRY(constraint, parse_alter_table_constraint());
      constraints.push_back(std::move(constraint));
      continue;
    }
    QL_TRY(column, parse_column_definition());
    columns.push_back(std::move(column));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<AlterTableAction> all;
  if (if_not_exists) {
    for (ColumnDef& c : columns) all.emplace_back(Action::AddColumn{std::move(c), true, std::nullopt});
  } else if (!columns.empty()) {
    all.emplace_back(Action::AddColumns{std::move(columns), false});
  }
  for (AlterTableAction& c : constraints) all.push_back(std::move(c));
  if (all.empty()) return fail<Msg::expected_alter_table_action>(token_type_name(peek().token_type));
  for (std::size_t i = 1; i < all.size(); ++i) more_actions_.push_back(std::move(all[i]));
  return std::move(all.front());
}

// PARTITION (item, ...) [LOCATION value]; items that do not read are dropped.
Result<AlterTableAction> Parser::parse_alter_table_add_partition(bool if_not_exists) {
  skip();  // PARTITION
  QL_TRY_VOID(expect(TokenType::LParen));
  Partition p;
  do {
    auto item = parse_and();
    if (item) p.expressions.push_back(std::move(*item));
    else if (parser::survives_trial(item.error())) return unexpected(std::move(item).error());
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  Action::AddPartition a;
  a.partition = Expression::make<Kind::Partition>(std::move(p));
  a.if_not_exists = if_not_exists;
  if (match_word_sequence({"LOCATION"})) QL_TRY_ASSIGN(a.location, parse_primary());
  return Action(std::move(a));
}

Result<AlterTableAction> Parser::parse_alter_table_drop() {
  skip();  // DROP
  const Token* next = peek_at(0);
  const auto word_at = [this](std::size_t n, std::string_view w) {
    const Token* t = peek_at(n);
    return t && parser::eq_word(t->text, w);
  };
  const bool named = next && is_name_token(next->token_type);
  if (features_.alter_table_actions_as_text && next &&
      (next->token_type == TokenType::Index ||
       (named && (word_at(0, "PROJECTION") || word_at(0, "STATISTICS") || word_at(0, "DETACHED") ||
                  word_at(0, "PART")))))
    return capture_alter_action("DROP", TokenType::Drop, word_at(0, "STATISTICS"));
  if (named && word_at(0, "CLUSTERING") && word_at(1, "KEY")) {
    skip(2);
    return raw_action("DROP CLUSTERING KEY");
  }
  if (check(TokenType::PrimaryKey) && check_next(TokenType::Key)) {
    skip(2);
    return raw_action("DROP PRIMARY KEY");
  }
  if ((named && word_at(0, "SEARCH") && word_at(1, "OPTIMIZATION")) || (named && word_at(0, "ALL") && word_at(1, "ROW")) ||
      (check(TokenType::Row) && word_at(1, "ACCESS")))
    return capture_alter_action("DROP", TokenType::Drop, false);
  bool if_exists = match_if_exists();
  if (match(TokenType::Column)) {
    if (!if_exists) if_exists = match_if_exists();
    return parse_alter_table_drop_column(if_exists);
  }
  if (check_identifier_word("COLUMNS") && check_next(TokenType::LParen)) {
    skip(2);
    Action::DropColumns d;
    do {
      QL_TRY(name, parse_name_token());
      d.names.push_back(std::move(name));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    return Action(std::move(d));
  }
  if (match(TokenType::Constraint)) {
    if (!if_exists) if_exists = match_if_exists();
    QL_TRY(name, parse_name_token());
    const bool cascade = match(TokenType::Cascade);
    if (!cascade) (void)match(TokenType::Restrict);
    return Action(Action::DropConstraint{std::move(name), if_exists, cascade});
  }
  // DROP INDEX i and DROP KEY i: a table's index by its name.
  // A bare KEY or INDEX before the end of the action is a column of that name.
  if ((check(TokenType::Index) || check(TokenType::Key)) && peek_at(1) &&
      (is_name_token(peek_at(1)->token_type) || peek_at(1)->token_type == TokenType::If)) {
    skip();
    if (!if_exists) if_exists = match_if_exists();
    QL_TRY(name, parse_name_token());
    return Action(Action::DropIndex{std::move(name), if_exists});
  }
  if (check(TokenType::ForeignKey) && check_next(TokenType::Key)) {
    skip(2);
    QL_TRY(name, parse_name_token());
    return Action(Action::DropForeignKey{std::move(name)});
  }
  if (match(TokenType::Partition)) {
    Action::DropPartition d;
    d.if_exists = if_exists;
    while (true) {
      QL_TRY(spec, parse_partition_spec());
      d.partitions.push_back(std::move(spec));
      if (!(check(TokenType::Comma) && check_next(TokenType::Partition))) break;
      skip(2);
    }
    return Action(std::move(d));
  }
  return parse_alter_table_drop_column(if_exists);
}

Result<AlterTableAction> Parser::parse_alter_table_drop_column(bool if_exists) {
  // The names ADD COLUMN takes: non-reserved words such as OLD among them.
  QL_TRY(name, expect_name_mysql_aware());
  if (features_.nested_column_names_in_alter && match(TokenType::Dot)) {
    QL_TRY(second, parse_name_token());
    name.name += "." + second.name;
  }
  const bool cascade = match(TokenType::Cascade);
  return Action(Action::DropColumn{std::move(name), if_exists, cascade});
}

// One partition of DROP PARTITION: (k = v, ...), a whole expression, ALL, or ID expr.
Result<std::vector<std::pair<Identifier, Expression>>> Parser::parse_partition_spec() {
  std::vector<std::pair<Identifier, Expression>> spec;
  if (check(TokenType::LParen)) {
    const Token* first = peek_at(1);
    const bool pairs = !features_.partition_expressions_in_alter || !first ||
                       (first->token_type != TokenType::LParen && first->token_type != TokenType::String &&
                        first->token_type != TokenType::Number && (!peek_at(2) || check_at(2, TokenType::Eq)));
    if (pairs) {
      skip();
      do {
        QL_TRY(key, expect_identifier());
        QL_TRY_VOID(expect(TokenType::Eq));
        QL_TRY(value, parse_expression());
        spec.emplace_back(ident(std::move(key)), std::move(value));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
      return spec;
    }
    QL_TRY(e, parse_expression());
    spec.emplace_back(ident("__expr__"), std::move(e));
    return spec;
  }
  if (!at_end() && parser::eq_word(peek().text, "ALL")) {
    skip();
    spec.emplace_back(ident("ALL"), Expression::make<Kind::Boolean>(BooleanLiteral{true}));
    return spec;
  }
  if (!at_end() && parser::eq_word(peek().text, "ID")) {
    skip();
    QL_TRY(e, parse_expression());
    spec.emplace_back(ident("ID"), std::move(e));
    return spec;
  }
  QL_TRY(e, parse_expression());
  spec.emplace_back(ident("__expr__"), std::move(e));
  return spec;
}

// ALTER INDEX i VISIBLE, the sort and distribution keys, and ALTER [COLUMN] c action.
Result<AlterTableAction> Parser::parse_alter_table_alter() {
  skip();  // ALTER
  if (match(TokenType::Index)) {
    QL_TRY(name, parse_name_token());
    if (match_identifier_word("VISIBLE")) return Action(Action::AlterIndex{std::move(name), true});
    if (match_identifier_word("INVISIBLE")) return Action(Action::AlterIndex{std::move(name), false});
    return fail<Msg::expected_index_visibility>();
  }
  if (match_identifier_word("SORTKEY")) {
    if (!at_end() && (check_word("AUTO") || check_word("NONE")))
      return Action(Action::AlterSortKey{take_text(), {}, false});
    if (!check(TokenType::LParen)) return fail<Msg::expected_sortkey>();
    return parse_sort_key_columns(false);
  }
  if (match_identifier_word("COMPOUND")) {
    if (!match_identifier_word("SORTKEY")) return fail<Msg::expected_sortkey_after_compound>();
    if (!check(TokenType::LParen)) return fail<Msg::expected_compound_sortkey_columns>();
    return parse_sort_key_columns(true);
  }
  if (match_identifier_word("DISTSTYLE")) {
    if (!at_end() && (check_word("ALL") || check_word("EVEN") || check_word("AUTO")))
      return Action(Action::AlterDistStyle{take_text(), std::nullopt});
    if (!match(TokenType::Key) && !match_identifier_word("KEY")) return fail<Msg::expected_diststyle>();
    if (!match_identifier_word("DISTKEY")) return fail<Msg::expected_distkey>();
    QL_TRY(column, parse_name_token());
    return Action(Action::AlterDistStyle{"KEY", std::move(column)});
  }
  if (match_identifier_word("DISTKEY")) {
    QL_TRY(column, parse_name_token());
    return Action(Action::AlterDistStyle{"KEY", std::move(column)});
  }
  // After COLUMN, the names ADD COLUMN takes (non-reserved words such as OLD among them).
  const bool column_word = match(TokenType::Column);
  QL_TRY(name, column_word ? expect_name_mysql_aware() : parse_name_token());
  if (check(TokenType::Add) && peek_at(1) && peek_at(1)->token_type == TokenType::Generated) {
    QL_TRY(identity, parse_alter_column_add_identity());
    return Action(Action::AlterColumn{std::move(name), std::move(identity), false});
  }
  QL_TRY(action, parse_alter_column_action());
  return Action(Action::AlterColumn{std::move(name), std::move(action), false});
}

Result<AlterTableAction> Parser::parse_sort_key_columns(bool compound) {
  QL_TRY(list, parse_paren_name_list());
  Action::AlterSortKey k;
  k.compound = compound;
  if (list)
    if (auto* t = list->get_if<Kind::Tuple>()) k.expressions = std::move(t->expressions);
  return Action(std::move(k));
}

// (name, ...): names read until none follows; the closing parenthesis is optional.
Result<std::optional<Expression>> Parser::parse_paren_name_list() {
  if (!match(TokenType::LParen)) return std::nullopt;
  Tuple t;
  while (true) {
    QL_TRY(name, try_parse_identifier());
    if (!name) break;
    t.expressions.push_back(std::move(*name));
    if (!match(TokenType::Comma)) break;
  }
  (void)match(TokenType::RParen);
  if (t.expressions.empty()) return std::nullopt;
  return Expression::make<Kind::Tuple>(std::move(t));
}

Result<AlterTableAction> Parser::parse_alter_table_modify() {
  skip();  // MODIFY
  if (features_.alter_table_actions_as_text) {
    const bool settings = check(TokenType::Settings) || check_identifier_word("SETTING");
    return capture_alter_action("MODIFY", TokenType::Var, settings);
  }
  Backtrack start(*this);
  (void)match(TokenType::Column);
  QL_TRY(name, expect_identifier());
  QL_TRY(action, parse_alter_column_action());
  if (!ends_alter_action()) return column_definition_as_text(start, "MODIFY");
  start.commit();
  return Action(Action::AlterColumn{ident(std::move(name)), std::move(action), true});
}

bool Parser::ends_alter_action() const {
  return at_end() || check(TokenType::Comma) || check(TokenType::Semicolon);
}

// MODIFY and CHANGE take a whole column definition (NOT NULL, DEFAULT, AFTER ...), more than
// the structured action holds: it is kept as written rather than cut off at its type.
// Each token is kept as the source spells it, so that quoted names keep their own quotes.
Action Parser::column_definition_as_text(Backtrack& start, std::string head) {
  start.restore();
  start.commit();
  std::vector<std::pair<std::string, TokenType>> items;
  items.emplace_back(std::move(head), TokenType::Var);
  long depth = 0;
  while (!at_end() && !check(TokenType::Semicolon) && !(depth == 0 && check(TokenType::Comma))) {
    const TokenType type = peek().token_type;
    items.emplace_back(written_token(position_, false), type);
    skip();
    if (type == TokenType::LParen) ++depth;
    else if (type == TokenType::RParen) --depth;
  }
  return raw_action(parser::tokens_to_sql(std::move(items)));
}

// CHANGE [COLUMN] old new [type] [COMMENT 'text'] [CASCADE | RESTRICT]
Result<AlterTableAction> Parser::parse_alter_table_change() {
  skip();  // CHANGE
  Backtrack start(*this);
  (void)match(TokenType::Column);
  Action::ChangeColumn c;
  QL_TRY(old_name, expect_identifier());
  QL_TRY(new_name, expect_identifier());
  c.old_name = ident(std::move(old_name));
  c.new_name = ident(std::move(new_name));
  if (!at_end() && !check(TokenType::Comma) && !check(TokenType::Semicolon) && !check(TokenType::Comment)) {
    const TokenType t = peek().token_type;
    if (parser::is_non_reserved_token_type(t) || t == TokenType::Identifier || t == TokenType::Var)
      QL_TRY_ASSIGN(c.data_type, parse_data_type());
  }
  if (match(TokenType::Comment)) QL_TRY_ASSIGN(c.comment, expect_string());
  if (match_word_sequence({"CASCADE"})) c.cascade = true;
  else (void)match_word_sequence({"RESTRICT"});
  if (!ends_alter_action()) return column_definition_as_text(start, "CHANGE");
  start.commit();
  return Action(std::move(c));
}

// RENAME TABLE a TO b, the one table's rename; several pairs at once have no ALTER of one table.
// Each pair is renamed in turn, so a later pair may take a name an earlier one freed (a swap
// through a third name): one ALTER TABLE each, in the written order.
Result<Expression> Parser::parse_rename_table() {
  const bool in_script = position_ == statement_start_;
  skip(2);  // RENAME TABLE
  std::vector<Expression> pairs;
  do {
    AlterTable alter;
    QL_TRY_ASSIGN(alter.name, parse_table_name());
    QL_TRY_VOID(expect(TokenType::To));
    QL_TRY(table, parse_table_name());
    alter.actions.emplace_back(Action::RenameTable{std::move(table)});
    pairs.push_back(Expression::make<Kind::AlterTable>(std::move(alter)));
  } while (match(TokenType::Comma));
  if (pairs.size() > 1 && !in_script) return fail<Msg::renamed_pairs_outside_a_script>();
  for (std::size_t i = 1; i < pairs.size(); ++i) more_statements_.push_back(std::move(pairs[i]));
  return std::move(pairs.front());
}

Result<AlterTableAction> Parser::parse_alter_table_rename() {
  skip();  // RENAME
  const Token* next = peek_at(0);
  const TokenType t = next ? next->token_type : TokenType::Semicolon;
  if (next && is_name_token(t)) return parse_alter_table_rename_name();
  if (next && t == TokenType::Column) {
    skip();
    Action::RenameColumn r;
    r.if_exists = match_if_exists();
    QL_TRY_ASSIGN(r.old_name, parse_renamed_column());
    QL_TRY_VOID(expect(TokenType::To));
    QL_TRY_ASSIGN(r.new_name, parse_renamed_column());
    return Action(std::move(r));
  }
  if (next && (t == TokenType::Index || t == TokenType::Key)) {
    skip();
    // The names as written: bare, a quoted one would read as other words.
    const std::size_t from_at = position_;
    QL_TRY_VOID(parse_identifier_or_placeholder());
    const std::string from = join_tokens(from_at, position_);
    QL_TRY_VOID(expect(TokenType::To));
    const std::size_t to_at = position_;
    QL_TRY_VOID(parse_identifier_or_placeholder());
    return raw_action("RENAME INDEX " + from + " TO " + join_tokens(to_at, position_));
  }
  if (next && t == TokenType::To) {
    skip();
    QL_TRY(table, parse_table_name());
    return Action(Action::RenameTable{std::move(table)});
  }
  if (next && can_be_alias()) return parse_alter_table_rename_name();
  return fail<Msg::expected_rename_target>();
}

// RENAME a TO b renames a column; RENAME b alone renames the table, also into a schema (RENAME s.b,
// the form written where TO is left out).
Result<AlterTableAction> Parser::parse_alter_table_rename_name() {
  if (check_next(TokenType::Dot)) {
    QL_TRY(table, parse_table_name());
    return Action(Action::RenameTable{std::move(table)});
  }
  QL_TRY(first, parse_name_token());
  if (match(TokenType::To)) {
    QL_TRY(second, parse_name_token());
    return Action(Action::RenameColumn{std::move(first), std::move(second), false});
  }
  TableRef table;
  table.name = std::move(first);
  return Action(Action::RenameTable{std::move(table)});
}

// A column name of RENAME COLUMN; nested names join one dotted part.
Result<Identifier> Parser::parse_renamed_column() {
  QL_TRY(name, expect_name_mysql_aware());
  if (features_.nested_column_names_in_alter && match(TokenType::Dot)) {
    QL_TRY(second, parse_name_token());
    return ident(name.name + "." + second.name);
  }
  return name;
}

// The words no other branch claims: SWAP WITH, SET and UNSET; the rest is not built yet.
Result<AlterTableAction> Parser::parse_alter_table_word() {
  if (check_word("SWAP")) {
    skip();
    QL_TRY_VOID(expect(TokenType::With));
    QL_TRY(table, parse_table_name());
    return Action(Action::SwapWith{std::move(table)});
  }
  if (match(TokenType::Set)) return parse_alter_table_set();
  if (check_word("UNSET")) {
    skip();
    return parse_alter_table_unset();
  }
  if (check_word("CLUSTER")) return parse_alter_table_cluster_by();
  if (features_.alter_table_options)
    if (std::optional<std::string> option = parse_alter_table_option()) return raw_action(std::move(*option));
  if (match(TokenType::AutoIncrement)) {
    QL_TRY_VOID(expect(TokenType::Eq));
    const std::size_t from = position();
    QL_TRY(value, parse_expression());
    (void)value;  // read only to find where it ends
    return raw_action("AUTO_INCREMENT=" + join_tokens(from, position()));
  }
  if (check(TokenType::Replace)) return parse_alter_table_replace_partition();
  // MySQL's switch of a table's index upkeep, as mysqldump writes it around each table's rows.
  if ((check_word("DISABLE") || check_word("ENABLE")) && peek_at(1) && is_name_token(peek_at(1)->token_type) &&
      parser::eq_word(peek_at(1)->text, "KEYS")) {
    const bool disable = check_word("DISABLE");
    skip(2);
    return raw_action(disable ? "DISABLE KEYS" : "ENABLE KEYS");
  }
  // PostgreSQL's change of owner, as pg_dump writes it after every table.
  if (check_word("OWNER") && peek_at(1) && peek_at(1)->token_type == TokenType::To) {
    skip(2);
    QL_TRY(owner, parse_name_token());
    return Action(Action::OwnerTo{std::move(owner)});
  }
  if (features_.alter_table_actions_as_text) {
    std::string head = take_written_token();
    return capture_alter_action(std::move(head), TokenType::Var, false);
  }
  static constexpr std::string_view kMaintenance[] = {"REORGANIZE", "COALESCE", "EXCHANGE", "ANALYZE", "OPTIMIZE",
                                                      "REBUILD",    "REPAIR",   "DISCARD",  "IMPORT"};
  if (is_name_token(peek().token_type))
    for (std::string_view w : kMaintenance)
      if (check_word(w)) {
        std::string head = take_text();
        CaptureRule rule;
        rule.stop_below_zero = true;
        return capture_alter_action(std::move(head), TokenType::Var, rule);
      }
  return fail<Msg::expected_alter_table_action>(token_type_name(peek().token_type));
}

// A table option among ALTER TABLE's actions, as CREATE TABLE writes it after its columns: ENGINE = e,
// AUTO_INCREMENT [=] n, [DEFAULT] CHARACTER SET [=] c, COMMENT [=] 'text' ... The "=" may be left out.
// Kept as NAME=value; nothing is read where no option starts here.
std::optional<std::string> Parser::parse_alter_table_option() {
  Backtrack mark(*this);
  std::string name;
  if (check_plain_mysql_option()) {
    name = upper(take_text());
  } else if (match(TokenType::Comment)) {
    name = "COMMENT";
  } else {
    const bool default_word = match(TokenType::Default);
    if (check_name_word("CHARSET")) skip();
    else if (check_name_word("CHARACTER") && check_next(TokenType::Set)) skip(2);
    else if (default_word && check(TokenType::Collate)) skip();
    else return std::nullopt;
    const bool collate = previous().token_type == TokenType::Collate;
    name = std::string(default_word ? "DEFAULT " : "") + (collate ? "COLLATE" : "CHARACTER SET");
  }
  (void)match(TokenType::Eq);
  std::string value;
  if (check(TokenType::String)) value = take_written_token();
  else if (check(TokenType::Number) || check_name_like() || can_be_alias()) value = take_text();
  else return std::nullopt;
  mark.commit();
  return name + "=" + value;
}

// CLUSTER BY (item [ASC | DESC] [NULLS FIRST | LAST], ...)
Result<AlterTableAction> Parser::parse_alter_table_cluster_by() {
  skip();  // CLUSTER
  QL_TRY_VOID(expect(TokenType::By));
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(items, parse_sort_expressions());
  Action::ClusterBy c;
  for (Ordered& o : items) c.expressions.push_back(Expression::make<Kind::Ordered>(std::move(o)));
  QL_TRY_VOID(expect(TokenType::RParen));
  return Action(std::move(c));
}

// REPLACE PARTITION ALL | ID 'p' | expr [FROM t]
Result<AlterTableAction> Parser::parse_alter_table_replace_partition() {
  skip();  // REPLACE
  if (!match(TokenType::Partition)) return fail<Msg::expected_partition_after_replace>();
  Action::ReplacePartition r;
  if (!at_end() && parser::eq_word(peek().text, "ALL")) {
    skip();
    r.partition = Expression::make<Kind::Identifier>(ident("ALL"));
  } else if (!at_end() && parser::eq_word(peek().text, "ID")) {
    skip();
    // The id is a string, kept as written; anything else was written as ID ?, losing it.
    if (!check(TokenType::String)) return fail<Msg::expected_string>(found_name());
    r.partition = Expression::make<Kind::Raw>(Raw{"ID " + written_token(position_, false)});
    skip();
  } else {
    QL_TRY_ASSIGN(r.partition, parse_expression());
  }
  if (match(TokenType::From)) {
    QL_TRY(table, parse_table_name());
    r.source = Expression::make<Kind::Table>(std::move(table));
  }
  return Action(std::move(r));
}

// A tag or option name: parts joined with dots.
Result<std::string> Parser::parse_dotted_option_name() {
  QL_TRY(name, parse_identifier());
  while (match(TokenType::Dot)) {
    QL_TRY(part, parse_identifier());
    name += "." + part;
  }
  return name;
}

Result<AlterTableAction> Parser::parse_alter_table_set() {
  if (check(TokenType::LParen)) return parse_alter_table_set_options();
  if (match_identifier_word("STAGE_FILE_FORMAT")) return Action(Action::SetStageFileFormat{parse_stage_option_list()});
  if (match_identifier_word("STAGE_COPY_OPTIONS")) return Action(Action::SetStageCopyOptions{parse_stage_option_list()});
  if (check_word("TAG")) {
    skip();
    Action::SetTag tags;
    do {
      QL_TRY(name, parse_dotted_option_name());
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(value, parse_primary());
      tags.expressions.emplace_back(std::move(name), std::move(value));
    } while (match(TokenType::Comma));
    return Action(std::move(tags));
  }
  if (match_identifier_word("LOGGED")) return Action(Action::SetAttribute{"LOGGED"});
  if (match_identifier_word("UNLOGGED")) return Action(Action::SetAttribute{"UNLOGGED"});
  if (match_identifier_word("WITHOUT")) {
    QL_TRY(name, parse_identifier());
    return Action(Action::SetAttribute{"WITHOUT " + name});
  }
  if (match_identifier_word("ACCESS")) {
    if (!match_identifier_word("METHOD")) return fail<Msg::expected_method_after_access>();
    QL_TRY(name, parse_identifier());
    return Action(Action::SetAttribute{"ACCESS METHOD " + name});
  }
  if (match_identifier_word("TABLESPACE")) {
    QL_TRY(name, parse_identifier());
    return Action(Action::SetAttribute{"TABLESPACE " + name});
  }
  if (match(TokenType::Authorization)) {
    std::string text = match_any_word({"ROLE"}) ? "ROLE " : "";
    QL_TRY(name, parse_identifier());
    return Action(Action::SetAttribute{"AUTHORIZATION " + text + name});
  }
  if (match_identifier_word("PROPERTIES")) return parse_set_properties(true);
  if (match_word_sequence({"TABLE", "PROPERTIES"})) return parse_set_table_properties();
  if (match_word_sequence({"LOCATION"})) {
    QL_TRY(location, expect_string());
    return Action(Action::SetLocation{std::move(location)});
  }
  if (match_word_sequence({"FILE", "FORMAT"})) {
    QL_TRY(format, parse_identifier());
    return Action(Action::SetFileFormat{std::move(format)});
  }
  if (!check_at(1, TokenType::Eq)) {
    CaptureRule rule;
    rule.commas_at_any_depth = true;
    return capture_alter_action("SET", TokenType::Set, rule);
  }
  return parse_set_properties(false);
}

// name = value, ...; after PROPERTIES a key may be a string and a value DEFAULT.
Result<AlterTableAction> Parser::parse_set_properties(bool properties_form) {
  Action::SetProperty p;
  do {
    std::string key;
    if (properties_form && check(TokenType::String)) QL_TRY_ASSIGN(key, expect_string());
    else QL_TRY_ASSIGN(key, parse_identifier());
    QL_TRY_VOID(expect(TokenType::Eq));
    if (properties_form && match(TokenType::Default)) {
      p.properties.emplace_back(std::move(key), Expression::make<Kind::Var>(Var{"DEFAULT"}));
      continue;
    }
    QL_TRY(value, parse_expression());
    p.properties.emplace_back(std::move(key), std::move(value));
  } while (match(TokenType::Comma));
  return Action(std::move(p));
}

// TABLE PROPERTIES (k = v, ...), a trailing comma accepted.
Result<AlterTableAction> Parser::parse_set_table_properties() {
  QL_TRY_VOID(expect(TokenType::LParen));
  Action::SetTableProperties p;
  while (!check(TokenType::RParen)) {
    QL_TRY(key, parse_primary());
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(value, parse_primary());
    p.properties.emplace_back(std::move(key), std::move(value));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Action(std::move(p));
}

Result<AlterTableAction> Parser::parse_alter_table_unset() {
  if (check_word("TAG")) {
    skip();
    Action::UnsetTag t;
    do {
      QL_TRY(name, parse_dotted_option_name());
      t.names.push_back(std::move(name));
    } while (match(TokenType::Comma));
    return Action(std::move(t));
  }
  const Token* after = peek_at(1);
  if (!after || after->token_type == TokenType::Comma || after->token_type == TokenType::Semicolon ||
      after->token_type == TokenType::Eq || after->token_type == TokenType::Eof) {
    Action::UnsetProperty u;
    do {
      QL_TRY(name, parse_identifier());
      u.properties.push_back(std::move(name));
    } while (match(TokenType::Comma));
    return Action(std::move(u));
  }
  CaptureRule rule;
  rule.commas_at_any_depth = true;
  rule.types_as_var = true;
  return capture_alter_action("UNSET", TokenType::Var, rule);
}

// The action after a column name in ALTER COLUMN and MODIFY.
Result<AlterColumnAction> Parser::parse_alter_column_action() {
  using A = AlterColumnAction;
  if (at_end()) return fail<Msg::expected_alter_column_action>();
  if (match(TokenType::Comment)) {
    QL_TRY(text, expect_string());
    return A(A::Comment{std::move(text)});
  }
  if (match(TokenType::Drop)) {
    if (match_seq({TokenType::Not, TokenType::Null})) return A(A::DropNotNull{});
    if (match(TokenType::Default)) return A(A::DropDefault{});
    return fail<Msg::expected_after_drop_in_alter_column>();
  }
  if (match(TokenType::Set)) {
    if (match_seq({TokenType::Not, TokenType::Null})) return A(A::SetNotNull{});
    if (match(TokenType::Default)) {
      QL_TRY(value, parse_primary());
      return A(A::SetDefault{std::move(value)});
    }
    if (match_identifier_word("DATA")) {
      if (!match(TokenType::Type)) (void)match_identifier_word("TYPE");
      return parse_alter_column_type(true);
    }
    if (match_identifier_word("VISIBLE")) return A(A::SetVisible{});
    if (match_identifier_word("INVISIBLE")) return A(A::SetInvisible{});
    return fail<Msg::expected_after_set_in_alter_column>();
  }
  if (match(TokenType::Type) || match_identifier_word("TYPE")) return parse_alter_column_type(false);
  // ALTER COLUMN c type [NULL | NOT NULL]: the column restated with its type.
  if (is_name_token(peek().token_type)) return parse_alter_column_type(false, true);
  return fail<Msg::expected_alter_column_action>();
}

// ADD GENERATED {ALWAYS | BY DEFAULT} AS IDENTITY [(options)], as pg_dump writes an identity
// column. The options stay as written; the sequence name, start and step are also read out for
// targets that number the column from a sequence of their own.
Result<AlterColumnAction> Parser::parse_alter_column_add_identity() {
  using A = AlterColumnAction;
  skip(2);  // ADD GENERATED
  A::AddIdentity add;
  if (match(TokenType::By)) {
    QL_TRY_VOID(expect(TokenType::Default));
  } else {
    QL_TRY_VOID(expect(TokenType::Always));
    add.always = true;
  }
  QL_TRY_VOID(expect(TokenType::As));
  QL_TRY_VOID(expect(TokenType::Identity));
  if (!check(TokenType::LParen)) return A(std::move(add));
  const std::size_t open = position();
  long depth = 0;
  do {
    if (check(TokenType::LParen)) ++depth;
    else if (check(TokenType::RParen)) --depth;
    skip();
  } while (!at_end() && depth > 0);
  if (depth > 0) QL_TRY_VOID(expect(TokenType::RParen));
  const std::size_t close = position();
  std::vector<std::pair<std::string, TokenType>> items;
  for (std::size_t i = open; i < close; ++i) {
    const Token& t = tokens()[i];
    items.emplace_back(written_token(i, false), t.token_type);
  }
  add.options = parser::tokens_to_sql(std::move(items));
  // The options of interest, between the parentheses.
  const auto word_at = [&](std::size_t i, std::string_view w) {
    return i < close && parser::eq_word(tokens()[i].text, w) && tokens()[i].token_type != TokenType::QuotedIdentifier &&
           tokens()[i].token_type != TokenType::String;
  };
  const auto number_at = [&](std::size_t& i) -> std::optional<std::int64_t> {
    bool negative = false;
    if (i < close && tokens()[i].token_type == TokenType::Dash) {
      negative = true;
      ++i;
    }
    if (i >= close || tokens()[i].token_type != TokenType::Number) return std::nullopt;
    const std::string& t = tokens()[i].text;
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    ++i;
    return negative ? -n : n;
  };
  for (std::size_t i = open + 1; i + 1 < close;) {
    if (word_at(i, "SEQUENCE") && word_at(i + 1, "NAME")) {
      i += 2;
      std::vector<Identifier> parts;
      while (i < close && is_name_token(tokens()[i].token_type)) {
        parts.push_back(ident(tokens()[i].text, tokens()[i].token_type == TokenType::QuotedIdentifier));
        if (i + 1 < close && tokens()[i + 1].token_type == TokenType::Dot) i += 2;
        else {
          ++i;
          break;
        }
      }
      if (parts.empty() || parts.size() > 3) {
        set_position(i);
        return fail<Msg::expected_identifier>(token_type_name(tokens()[i].token_type));
      }
      TableRef seq;
      seq.name = std::move(parts.back());
      if (parts.size() >= 2) seq.schema = std::move(parts[parts.size() - 2]);
      if (parts.size() == 3) seq.catalog = std::move(parts[0]);
      add.sequence = std::move(seq);
      continue;
    }
    const bool start = word_at(i, "START"), step = word_at(i, "INCREMENT");
    if (start || step) {
      ++i;
      if (word_at(i, start ? "WITH" : "BY")) ++i;
      std::optional<std::int64_t> n = number_at(i);
      if (!n) {
        set_position(i);
        return fail<Msg::expected_number>();
      }
      (start ? add.start : add.increment) = n;
      continue;
    }
    ++i;
  }
  return A(std::move(add));
}

// type [COLLATE c] [USING expr]; after SET DATA TYPE a string collation keeps its quotes. A
// restated column may say whether it takes NULL.
Result<AlterColumnAction> Parser::parse_alter_column_type(bool quote_collation, bool restated) {
  AlterColumnAction::SetDataType s;
  QL_TRY_ASSIGN(s.data_type, parse_data_type());
  if (match(TokenType::Collate)) {
    if (check(TokenType::String) || check(TokenType::QuotedIdentifier)) {
      // Kept as written: a name's quotes keep its case, a string's escapes its text.
      s.collate = quote_collation || check(TokenType::QuotedIdentifier) ? written_token(position_, false) : peek().text;
      skip();
    } else {
      QL_TRY_ASSIGN(s.collate, parse_identifier());
    }
  }
  if (restated && check(TokenType::Not) && check_next(TokenType::Null)) {
    skip();
    skip();
    s.not_null = true;
  } else if (restated) {
    (void)match(TokenType::Null);
  }
  if (match(TokenType::Using)) QL_TRY_ASSIGN(s.using_, parse_expression());
  return AlterColumnAction(std::move(s));
}

}  // namespace vernatic
