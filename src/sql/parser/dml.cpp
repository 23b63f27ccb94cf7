// INSERT (with ON CONFLICT, OUTPUT and the multi-table form), UPDATE, DELETE, REPLACE and TRUNCATE.
#include <algorithm>

#include "base/ascii.hpp"
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

std::vector<std::string> comments_of(const CommentList& c) { return std::vector<std::string>(c.begin(), c.end()); }

bool identifier_like(const Token* t) {
  return t && (t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
               t->token_type == TokenType::Var);
}

// A hint comment's text as the statement's hint.
Hint hint_of(std::vector<HintExpression> expressions) {
  Hint h;
  h.expressions = std::move(expressions);
  return h;
}

TableRef copy_of(const TableRef& r) {
  CloneWork work;
  TableRef out;
  clone_val(r, out, work);
  drain_clone(work);
  return out;
}

}  // namespace

// ------------------------------------------------------------------ INSERT

Result<Expression> Parser::parse_insert() {
  const std::size_t head = position_;
  QL_TRY(insert_token, expect(TokenType::Insert));
  Insert ins;
  ins.leading_comments = comments_of(insert_token.leading_comments);
  QL_TRY_VOID(parse_insert_head(ins));
  if (check(TokenType::First) || check(TokenType::All)) {
    skip();
    return parse_multitable_insert(ins.leading_comments, ins.overwrite);
  }
  if (!ins.overwrite) {
    QL_TRY_VOID(expect(TokenType::Into));
  } else {
    // LOCAL means something only for a directory; elsewhere it would be dropped unseen.
    if (check(TokenType::Local) && !check_identifier_word_at(1, "DIRECTORY"))
      return fail<Msg::unexpected_token>(token_type_name(TokenType::Local));
    const bool local = match(TokenType::Local);
    if (check_identifier_word("DIRECTORY")) return parse_insert_directory(std::move(ins), local);
    (void)match(TokenType::Into);
  }
  QL_TRY_VOID(parse_insert_target(ins));
  QL_TRY_VOID(parse_insert_partition(ins));
  QL_TRY_VOID(parse_insert_columns(ins));
  if (match(TokenType::Output)) QL_TRY_ASSIGN(ins.output, parse_output_clause());
  if (check(TokenType::By)) {
    if (!check_word_at(1, "NAME")) return fail<Msg::unexpected_token>(token_type_name(TokenType::By));
    skip(2);
    ins.by_name = true;
  }
  // OVERRIDING SYSTEM VALUE keeps the values given for an identity, USER VALUE numbers the rows
  // anyway: the statement is kept as written, for the engines that have the words.
  if (features_.insert_overriding && check_word("OVERRIDING")) {
    if (!(check_word_at(1, "SYSTEM") || check_word_at(1, "USER")) || !check_word_at(2, "VALUE"))
      return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
    while (!at_end() && !check(TokenType::Semicolon)) skip();
    Command c;
    c.this_ = !sql_.empty() ? source_slice(head, position_ - 1) : join_tokens(head, position_);
    return Expression::make<Kind::Command>(std::move(c));
  }
  QL_TRY(command, parse_insert_source(ins));
  if (command) return std::move(*command);
  QL_TRY_VOID(parse_insert_tail(ins));
  return Expression::make<Kind::Insert>(std::move(ins));
}

// The word after OR of INSERT OR and UPDATE OR: what a row that breaks a constraint does.
Result<std::string> Parser::parse_conflict_word(std::string_view statement) {
  const Token* t = peek_at(0);
  std::string word;
  if (t && t->token_type == TokenType::Ignore) word = "IGNORE";
  else if (t && t->token_type == TokenType::Replace) word = "REPLACE";
  else if (t && t->token_type == TokenType::Rollback) word = "ROLLBACK";
  else if (identifier_like(t) && parser::eq_word(t->text, "ABORT")) word = "ABORT";
  else if (identifier_like(t) && parser::eq_word(t->text, "FAIL")) word = "FAIL";
  else return fail<Msg::expected_insert_or_action>(statement);
  skip();
  return word;
}

// The hint, OR action or IGNORE, and OVERWRITE after INSERT.
Result<void> Parser::parse_insert_head(Insert& ins) {
  if (check(TokenType::Hint)) ins.hint = hint_of(parse_hint_token());
  if (match(TokenType::Or)) {
    QL_TRY_ASSIGN(ins.conflict_action, parse_conflict_word("INSERT"));
  } else if (match(TokenType::Ignore)) {
    ins.ignore = true;
  }
  ins.overwrite = match(TokenType::Overwrite);
  return {};
}

// INSERT OVERWRITE [LOCAL] DIRECTORY 'path' [ROW FORMAT DELIMITED ...] [STORED AS name] statement
Result<Expression> Parser::parse_insert_directory(Insert ins, bool local) {
  skip();
  DirectoryInsert dir;
  dir.local = local;
  QL_TRY_ASSIGN(dir.path, expect_string());
  if (check_seq({TokenType::Row, TokenType::Format})) {
    skip(2);
    QL_TRY_ASSIGN(dir.row_format, parse_row_format_delimited());
  }
  if (match_identifier_word("STORED")) {
    QL_TRY_VOID(expect(TokenType::As));
    QL_TRY_ASSIGN(dir.stored_as, expect_identifier());
  }
  QL_TRY(query, parse_nested_statement());
  Insert out;
  out.overwrite = true;
  out.directory = std::move(dir);
  out.query = std::move(query);
  out.table.name = ident("");
  out.hint = std::move(ins.hint);
  out.conflict_action = std::move(ins.conflict_action);
  out.ignore = ins.ignore;
  out.leading_comments = std::move(ins.leading_comments);
  return Expression::make<Kind::Insert>(std::move(out));
}

// DELIMITED and the terminator items, in any order; a later item replaces an earlier one.
Result<RowFormat> Parser::parse_row_format_delimited() {
  RowFormat rf;
  rf.delimited = match_identifier_word("DELIMITED");
  auto terminator = [this](std::initializer_list<std::string_view> optional_words) -> Result<std::string> {
    for (std::string_view w : optional_words) (void)match_identifier_word(w);
    (void)match_identifier_word("TERMINATED");
    (void)match(TokenType::By);
    return expect_string();
  };
  while (true) {
    if (match_identifier_word("FIELDS") || match_identifier_word("FIELD")) {
      QL_TRY_ASSIGN(rf.fields_terminated_by, terminator({}));
    } else if (match_identifier_word("COLLECTION")) {
      QL_TRY_ASSIGN(rf.collection_items_terminated_by, terminator({"ITEMS"}));
    } else if (match_identifier_word("MAP")) {
      QL_TRY_ASSIGN(rf.map_keys_terminated_by, terminator({"KEYS"}));
    } else if (match_identifier_word("LINES")) {
      QL_TRY_ASSIGN(rf.lines_terminated_by, terminator({}));
    } else if (match(TokenType::Null)) {
      (void)match_identifier_word("DEFINED");
      (void)match(TokenType::As);
      QL_TRY_ASSIGN(rf.null_defined_as, expect_string());
    } else {
      return rf;
    }
  }
}

// [TABLE] name or FUNCTION f(args), then the alias, IF EXISTS and REPLACE WHERE.
Result<void> Parser::parse_insert_target(Insert& ins) {
  (void)match(TokenType::Table);
  if (match(TokenType::Function)) {
    Function f;
    QL_TRY_ASSIGN(f.name, parse_identifier());
    QL_TRY_VOID(expect(TokenType::LParen));
    if (!check(TokenType::RParen)) QL_TRY_ASSIGN(f.args, parse_named_expression_list(0));
    QL_TRY_VOID(expect(TokenType::RParen));
    ins.function_target = Expression::make<Kind::Function>(std::move(f));
    ins.table.name = ident("");
  } else {
    QL_TRY(first, parse_identifier_or_placeholder());
    ins.table.name = std::move(first);
    if (match(TokenType::Dot)) {
      QL_TRY(second, parse_identifier_or_placeholder());
      ins.table.schema = std::move(ins.table.name);
      ins.table.name = std::move(second);
      if (match(TokenType::Dot)) {
        QL_TRY(third, parse_identifier_or_placeholder());
        ins.table.catalog = std::move(ins.table.schema);
        ins.table.schema = std::move(ins.table.name);
        ins.table.name = std::move(third);
      }
    }
  }
  ins.table.trailing_comments = previous_trailing_comments();
  if (identifier_like(peek_at(0)) && !(features_.insert_overriding && check_word("OVERRIDING"))) {
    QL_TRY(alias, expect_identifier());
    ins.alias = ident(std::move(alias));
  } else if (match(TokenType::As)) {
    ins.alias_explicit_as = true;
    QL_TRY(alias, expect_identifier());
    ins.alias = ident(std::move(alias));
  }
  ins.if_exists = match_seq({TokenType::If, TokenType::Exists});
  if (match(TokenType::Replace)) {
    // REPLACE without WHERE would be dropped unseen.
    QL_TRY_VOID(expect(TokenType::Where));
    QL_TRY_ASSIGN(ins.replace_where, parse_or());
  }
  return {};
}

// PARTITION BY expr, PARTITION (name [= value], ...) and SETTINGS items.
Result<void> Parser::parse_insert_partition(Insert& ins) {
  if (check_seq({TokenType::Partition, TokenType::By})) {
    skip(2);
    QL_TRY_ASSIGN(ins.partition_by, parse_expression());
  } else if (match(TokenType::Partition)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    do {
      QL_TRY(name, expect_identifier());
      std::optional<Expression> value;
      if (match(TokenType::Eq)) QL_TRY_ASSIGN(value, parse_expression());
      ins.partition.emplace_back(ident(std::move(name)), std::move(value));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match(TokenType::Settings)) {
    do {
      QL_TRY(item, parse_expression());
      ins.settings.push_back(std::move(item));
    } while (match(TokenType::Comma));
  }
  return {};
}

// (a, b, ...), unless the parenthesis opens the source query.
Result<void> Parser::parse_insert_columns(Insert& ins) {
  // A row of the columns' defaults, as MySQL writes it: no columns and an empty row.
  if (check(TokenType::LParen) && check_at(1, TokenType::RParen) && check_at(2, TokenType::Values) &&
      check_at(3, TokenType::LParen) && check_at(4, TokenType::RParen) && !check_at(5, TokenType::Comma)) {
    skip(5);
    ins.default_values = true;
    return {};
  }
  if (!check(TokenType::LParen) || check_next(TokenType::With) || check_next(TokenType::Select)) return {};
  if (features_.insert_column_transformers) {
    const Token* n = peek_at(1);
    const bool transformer =
        n && (n->token_type == TokenType::Star ||
              (n->token_type == TokenType::Var && check_at(2, TokenType::Dot) && check_at(3, TokenType::Star)) ||
              (n->token_type == TokenType::Var && n->text.size() == 7 && parser::eq_word(n->text, "COLUMNS")));
    // Dropping the transformer would insert into every column instead.
    if (transformer) return unbuilt<Msg::insert_column_transformer>();
  }
  skip();
  QL_TRY_ASSIGN(ins.columns, parse_name_list());
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

// DEFAULT VALUES, inline data, VALUES rows or a statement. A Command when the statement is
// kept as text instead of an Insert.
Result<std::optional<Expression>> Parser::parse_insert_source(Insert& ins) {
  if (ins.default_values) return std::nullopt;
  if (check(TokenType::Default)) {
    skip();
    // DEFAULT without VALUES would be dropped unseen.
    QL_TRY_VOID(expect(TokenType::Values));
    ins.default_values = true;
    return std::nullopt;
  }
  if (features_.insert_inline_data) {
    const Token* name = peek_at(1);
    if (check(TokenType::Format) && name && !parser::eq_word(name->text, "VALUES") &&
        (name->token_type == TokenType::Identifier || name->token_type == TokenType::Var)) {
      skip();
      Command c;
      c.this_ = "FORMAT " + take_text();
      // The inline data runs to the end of the statement; it is kept as written.
      const std::size_t data = position_;
      while (!at_end() && !check(TokenType::Semicolon)) skip();
      // The tokenizer hands the data over as tokens of its own, their texts as written.
      if (position_ > data) c.this_ += " " + join_tokens(data, position_);
      ins.query = Expression::make<Kind::Command>(std::move(c));
      return std::nullopt;
    }
    if (match_word_sequence({"FORMAT", "VALUES"})) {
      do {
        QL_TRY_VOID(expect(TokenType::LParen));
        QL_TRY(row, parse_named_expression_list(0));
        QL_TRY_VOID(expect(TokenType::RParen));
        ins.values.push_back(std::move(row));
      } while (match(TokenType::Comma));
      return std::nullopt;
    }
  }
  if (check(TokenType::Table)) return std::nullopt;
  if (features_.insert_set_assignments && ins.columns.empty() && check(TokenType::Set)) {
    QL_TRY_VOID(parse_insert_set_row(ins));
    return std::nullopt;
  }
  // MySQL's empty row without a column list is a row of the columns' defaults too.
  if (ins.columns.empty() && check(TokenType::Values) && check_at(1, TokenType::LParen) &&
      check_at(2, TokenType::RParen) && !check_at(3, TokenType::Comma)) {
    skip(3);
    ins.default_values = true;
    return std::nullopt;
  }
  if (match(TokenType::Values)) return parse_insert_values(ins);
  // The reader drops a unary plus, which would leave a bare row: INSERT INTO t + (1, 2) would be
  // written INSERT INTO t (1, 2).
  if (check(TokenType::Plus)) return fail<Msg::unexpected_token>(token_type_name(TokenType::Plus));
  const std::size_t source = position_;
  QL_TRY(query, parse_nested_statement());
  // A name or a value is no rows: INSERT INTO t VIEW was an insert of the column VIEW.
  if (!is_rows_source(query)) {
    position_ = source;
    return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
  }
  ins.query = std::move(query);
  return std::nullopt;
}

// A statement that gives rows to an INSERT: a query, VALUES, a procedure's result, or a text kept whole.
bool Parser::is_rows_source(const Expression& e) {
  switch (e.kind()) {
    case Kind::Select:
    case Kind::Union:
    case Kind::Intersect:
    case Kind::Except:
    case Kind::Subquery:
    case Kind::Values:
    case Kind::Pivot:
    case Kind::Execute:
    case Kind::Command: return true;
    default: return false;
  }
}

// The rows after VALUES.
Result<std::optional<Expression>> Parser::parse_insert_values(Insert& ins) {
  const bool loose = features_.loose_values_rows;
  if (loose && (at_end() || check(TokenType::Semicolon))) {
    Command c;
    c.this_ = "INSERT INTO VALUES";
    return std::optional<Expression>(Expression::make<Kind::Command>(std::move(c)));
  }
  if (loose && !check(TokenType::LParen)) {
    do {
      QL_TRY(value, parse_expression());
      std::vector<Expression> row;
      row.push_back(std::move(value));
      ins.values.push_back(std::move(row));
    } while (match(TokenType::Comma));
    return std::nullopt;
  }
  while (true) {
    QL_TRY_VOID(expect(TokenType::LParen));
    std::vector<Expression> row;
    if (!check(TokenType::RParen)) QL_TRY_ASSIGN(row, parse_values_row());
    QL_TRY_VOID(expect(TokenType::RParen));
    ins.values.push_back(std::move(row));
    if (at_end()) break;
    if (match(TokenType::Comma)) {
      if (loose && !check(TokenType::LParen)) break;
      continue;
    }
    if (loose && check(TokenType::LParen)) continue;
    break;
  }
  return std::nullopt;
}

// TABLE name source, AS alias of the source, ON CONFLICT / ON DUPLICATE KEY UPDATE, RETURNING.
Result<void> Parser::parse_insert_tail(Insert& ins) {
  if (match(TokenType::Table)) {
    TableRef r;
    QL_TRY_ASSIGN(r.name, parse_name_token());
    if (match(TokenType::Dot)) {
      QL_TRY(second, parse_name_token());
      r.schema = std::move(r.name);
      r.name = std::move(second);
    }
    r.trailing_comments = previous_trailing_comments();
    ins.source = Expression::make<Kind::Table>(std::move(r));
  }
  if (match(TokenType::As)) {
    // The names a column takes: NEW, as MySQL's own examples name the row, among them.
    QL_TRY(alias, expect_name_mysql_aware());
    ins.source_alias = std::move(alias);
  }
  if (match(TokenType::On)) {
    if (match_word("CONFLICT")) {
      QL_TRY_ASSIGN(ins.on_conflict, parse_on_conflict());
    } else if (match_word("DUPLICATE")) {
      QL_TRY_VOID(expect(TokenType::Key));
      QL_TRY_VOID(expect(TokenType::Update));
      OnConflict oc;
      oc.duplicate = Expression::make<Kind::Boolean>(BooleanLiteral{true});
      QL_TRY_ASSIGN(oc.expressions, parse_set_assignments());
      ins.on_conflict = Expression::make<Kind::OnConflict>(std::move(oc));
    } else {
      return fail<Msg::expected_conflict_or_duplicate>();
    }
  }
  if (match(TokenType::Returning)) QL_TRY_ASSIGN(ins.returning, parse_select_items());
  return {};
}

// column = value, ...; a column written a.b is a Column, one part an Identifier.
// SET a = 1, b = 2 is the row (a, b) VALUES (1, 2): in either form a value that names a column
// reads the value set before it in the row.
Result<void> Parser::parse_insert_set_row(Insert& ins) {
  QL_TRY_VOID(expect(TokenType::Set));
  std::vector<Expression> row;
  do {
    QL_TRY(column, expect_name_mysql_aware());
    for (const Identifier& seen : ins.columns)
      if (quorlane::base::ascii_iequals(seen.name, column.name))
        return unexpected(error_at_current("a column set twice in one row"));
    QL_TRY_VOID(expect(TokenType::Eq));
    ins.columns.push_back(std::move(column));
    QL_TRY(value, parse_assigned_value());
    row.push_back(std::move(value));
  } while (match(TokenType::Comma));
  ins.values.push_back(std::move(row));
  return {};
}

// The value given a column: DEFAULT is the column's default, as in a VALUES row, where read as a
// name it became a column or a text called DEFAULT; DEFAULT(c) is a call.
Result<Expression> Parser::parse_assigned_value() {
  if (check(TokenType::Default) && !check_next(TokenType::LParen)) {
    skip();
    Var var;
    var.this_ = "DEFAULT";
    return Expression::make<Kind::Var>(std::move(var));
  }
  return parse_expression();
}

// The values of SET (a, b) = (x, y) or = ROW(x, y), as many as the columns: DEFAULT in the row is
// each column's default, as it is after a single =. A sub-SELECT gives the one column its value, or
// several columns one row: then it is the one value, for a RowAssignment.
Result<std::vector<Expression>> Parser::parse_set_row_values(std::size_t width) {
  std::vector<Expression> each;
  if ((check(TokenType::Row) || check_word("ROW")) && check_next(TokenType::LParen)) skip();
  if (!check(TokenType::LParen)) QL_TRY_VOID(expect(TokenType::LParen));
  if (check_at(1, TokenType::Select) || check_at(1, TokenType::With)) {
    QL_TRY(values, parse_primary());
    const Subquery* sub = values.get_if<Kind::Subquery>();
    const Select* select = sub ? sub->this_.get_if<Kind::Select>() : nullptr;
    const bool star = select && std::any_of(select->expressions.begin(), select->expressions.end(),
                                            [](const Expression& e) { return e.is(Kind::Star); });
    if (width > 1 && select && !star && select->expressions.size() != width) return fail<Msg::set_row_of_other_width>();
    each.push_back(std::move(values));
    return each;
  } else {
    skip();
    do {
      QL_TRY(value, parse_assigned_value());
      each.push_back(std::move(value));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (each.size() != width) return fail<Msg::set_row_of_other_width>();
  return each;
}

Result<std::vector<Expression>> Parser::parse_set_assignments() {
  std::vector<Expression> out;
  do {
    if (check(TokenType::LParen) && !features_.set_column_rows)
      return fail<Msg::set_row_form_unread>("SET (columns) = (...)");
    if (match(TokenType::LParen)) {
      std::vector<Expression> targets;
      do {
        QL_TRY(target, parse_name_token());
        targets.push_back(Expression::make<Kind::Identifier>(std::move(target)));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(each, parse_set_row_values(targets.size()));
      if (each.size() != targets.size()) {
        if (!features_.set_row_of_a_query) return fail<Msg::set_row_form_unread>("SET (columns) = (SELECT ...)");
        RowAssignment row;
        for (Expression& target : targets) row.columns.push_back(std::move(target.get<Kind::Identifier>()));
        row.query = std::move(each[0]);
        out.push_back(Expression::make<Kind::RowAssignment>(std::move(row)));
        continue;
      }
      for (std::size_t i = 0; i < targets.size(); ++i)
        out.push_back(binary<Kind::Eq>(std::move(targets[i]), std::move(each[i])));
      continue;
    }
    QL_TRY(first, parse_name_token());
    Expression target;
    if (match(TokenType::Dot)) {
      QL_TRY(second, parse_name_token());
      Column c;
      c.name = std::move(second);
      c.set_table(std::move(first));
      target = Expression::make<Kind::Column>(std::move(c));
    } else {
      target = Expression::make<Kind::Identifier>(std::move(first));
    }
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(value, parse_assigned_value());
    out.push_back(binary<Kind::Eq>(std::move(target), std::move(value)));
  } while (match(TokenType::Comma));
  return out;
}

// After ON CONFLICT: [ON CONSTRAINT name | (keys)] [WHERE p] DO NOTHING | DO UPDATE SET ... [WHERE c],
// then any further ON CONFLICT clauses, held by the first.
Result<Expression> Parser::parse_on_conflict() {
  QL_TRY(first, parse_one_on_conflict());
  std::vector<Expression> others;
  while (check(TokenType::On) && peek_at(1) && parser::eq_word(peek_at(1)->text, "CONFLICT")) {
    skip(2);
    QL_TRY(other, parse_one_on_conflict());
    others.push_back(std::move(other));
  }
  first.get<Kind::OnConflict>().others = std::move(others);
  return first;
}

Result<Expression> Parser::parse_one_on_conflict() {
  OnConflict oc;
  if (match(TokenType::On)) {
    // ON names a constraint; anything else after it would be dropped unseen.
    QL_TRY_VOID(expect(TokenType::Constraint));
    QL_TRY(name, expect_identifier());
    oc.constraint = Expression::make<Kind::Identifier>(ident(std::move(name)));
  }
  if (!oc.constraint && match(TokenType::LParen)) {
    QL_TRY(keys, parse_named_expression_list(0));
    QL_TRY_VOID(expect(TokenType::RParen));
    Tuple t;
    t.expressions = std::move(keys);
    oc.conflict_keys = Expression::make<Kind::Tuple>(std::move(t));
  }
  if (match(TokenType::Where)) QL_TRY_ASSIGN(oc.index_predicate, parse_expression());
  if (!match_identifier_word("DO")) return fail<Msg::expected_do_after_on_conflict>();
  if (match_identifier_word("NOTHING")) {
    oc.action = Expression::make<Kind::Identifier>(ident("NOTHING"));
  } else if (match(TokenType::Update)) {
    QL_TRY_VOID(expect(TokenType::Set));
    QL_TRY(assignments, parse_set_assignments());
    Tuple t;
    t.expressions = std::move(assignments);
    oc.action = Expression::make<Kind::Tuple>(std::move(t));
  } else {
    return fail<Msg::expected_nothing_or_update>();
  }
  if (match(TokenType::Where)) QL_TRY_ASSIGN(oc.where_, parse_expression());
  return Expression::make<Kind::OnConflict>(std::move(oc));
}

Result<OutputClause> Parser::parse_output_clause() {
  OutputClause out;
  do {
    QL_TRY(item, parse_expression());
    if (match(TokenType::As)) {
      QL_TRY(name, parse_identifier_or_placeholder());
      item = alias_expr(std::move(item), std::move(name));
    }
    out.columns.push_back(std::move(item));
  } while (match(TokenType::Comma));
  if (match(TokenType::Into)) QL_TRY_ASSIGN(out.into_table, parse_expression());
  return out;
}

// INSERT [OVERWRITE] FIRST | ALL [WHEN c [THEN]] [ELSE] INTO t [(cols)] [VALUES (row)] ... source
Result<Expression> Parser::parse_multitable_insert(std::vector<std::string> leading_comments, bool overwrite) {
  MultitableInserts m;
  m.kind = upper(previous().text);
  m.leading_comments = std::move(leading_comments);
  m.overwrite = overwrite;
  while (true) {
    std::optional<Expression> condition;
    bool is_else = false;
    if (match(TokenType::When)) {
      QL_TRY_ASSIGN(condition, parse_or());
      (void)match(TokenType::Then);
    }
    if (match(TokenType::Else)) is_else = true;
    if (!check(TokenType::Into)) {
      // A condition that no INTO follows would be dropped unseen.
      if (condition || is_else) QL_TRY_VOID(expect(TokenType::Into));
      break;
    }
    skip();
    Insert branch;
    std::optional<Expression> target = parse_dotted_path();
    if (target) branch.table = std::move(target->get<Kind::Table>());
    else branch.table.name = ident("");
    if (match(TokenType::LParen)) {
      QL_TRY_ASSIGN(branch.columns, parse_name_list());
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    if (match(TokenType::Values)) {
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY(row, parse_named_expression_list(0));
      QL_TRY_VOID(expect(TokenType::RParen));
      branch.values.push_back(std::move(row));
    }
    ConditionalInsert ci;
    ci.this_ = Expression::make<Kind::Insert>(std::move(branch));
    ci.expression = std::move(condition);
    if (is_else) ci.else_ = Expression::make<Kind::Boolean>(BooleanLiteral{true});
    m.expressions.push_back(Expression::make<Kind::ConditionalInsert>(std::move(ci)));
  }
  QL_TRY_ASSIGN(m.source, parse_nested_statement());
  return Expression::make<Kind::MultitableInserts>(std::move(m));
}

// ------------------------------------------------------------------ UPDATE

// TOP (n) after UPDATE or DELETE: the most rows the statement changes, which rows unsaid, as
// LIMIT n without ORDER BY. A share of the rows has no LIMIT to become.
Result<std::optional<Expression>> Parser::parse_dml_top(std::string_view statement) {
  if (!features_.dml_top || !check_top() || !check_next(TokenType::LParen)) return std::nullopt;
  QL_TRY(top, parse_top_clause());
  if (top.percent || top.with_ties)
    return unbuilt<Msg::keyword_form>(std::string(statement) + (top.percent ? " TOP ... PERCENT" : " TOP ... WITH TIES"));
  return std::optional<Expression>(std::move(top.this_));
}

Result<Expression> Parser::parse_update() {
  QL_TRY(update_token, expect(TokenType::Update));
  Update u;
  u.leading_comments = comments_of(update_token.leading_comments);
  if (check(TokenType::Hint)) u.hint = hint_of(parse_hint_token());
  if (check_identifier_word("STATISTICS")) {
    Command c;
    c.this_ = "UPDATE";
    while (!at_end() && !check(TokenType::Semicolon)) c.this_ += " " + take_text();
    return Expression::make<Kind::Command>(std::move(c));
  }
  // SQLite's UPDATE OR word, MySQL's UPDATE IGNORE: one setting, what a conflicting row does.
  if (match(TokenType::Or)) QL_TRY_ASSIGN(u.conflict_action, parse_conflict_word("UPDATE"));
  else if (match(TokenType::Ignore)) u.conflict_action = "IGNORE";
  QL_TRY_ASSIGN(u.limit, parse_dml_top("UPDATE"));
  QL_TRY_ASSIGN(u.table, parse_update_table());
  while (match(TokenType::Comma)) {
    QL_TRY(extra, parse_update_table());
    u.extra_tables.push_back(std::move(extra));
  }
  QL_TRY_VOID(parse_update_joins(u));
  if (match(TokenType::From)) {
    From f;
    QL_TRY_ASSIGN(f.expressions, parse_from_list());
    u.from_clause = std::move(f);
    QL_TRY_ASSIGN(u.from_joins, parse_joins());
    u.from_before_set = true;
  }
  QL_TRY_VOID(expect(TokenType::Set));
  QL_TRY_VOID(parse_update_assignments(u));
  if (!u.from_before_set && match(TokenType::From)) {
    From f;
    QL_TRY_ASSIGN(f.expressions, parse_from_list());
    u.from_clause = std::move(f);
    QL_TRY_ASSIGN(u.from_joins, parse_joins());
  }
  if (match(TokenType::Where)) {
    QL_TRY(condition, parse_expression());
    u.where_clause = Where{std::move(condition)};
  }
  if (match(TokenType::Returning)) QL_TRY_ASSIGN(u.returning, parse_select_items());
  if (match_seq({TokenType::Order, TokenType::By})) QL_TRY_ASSIGN(u.order_by, parse_ordered_expression(false));
  if (match(TokenType::Limit)) QL_TRY_ASSIGN(u.limit, parse_expression());
  return Expression::make<Kind::Update>(std::move(u));
}

// [ONLY] [[catalog.]schema.]name [[AS] alias]
Result<TableRef> Parser::parse_update_table() {
  TableRef r;
  r.only = match(TokenType::Only);
  QL_TRY_ASSIGN(r.name, parse_name_token());
  if (match(TokenType::Dot)) {
    QL_TRY(second, parse_name_token());
    r.schema = std::move(r.name);
    r.name = std::move(second);
    if (match(TokenType::Dot)) {
      QL_TRY(third, parse_name_token());
      r.catalog = std::move(r.schema);
      r.schema = std::move(r.name);
      r.name = std::move(third);
    }
  }
  if (identifier_like(peek_at(0))) {
    QL_TRY_ASSIGN(r.alias, parse_name_token());
  } else if (match(TokenType::As)) {
    r.alias_explicit_as = true;
    QL_TRY_ASSIGN(r.alias, parse_name_token());
  }
  return r;
}

// Joins written between the tables and SET.
Result<void> Parser::parse_update_joins(Update& u) {
  while (true) {
    QL_TRY(prefix, try_parse_join_prefix());
    if (!prefix) return {};
    Join j;
    j.kind = prefix->kind;
    j.use_inner_keyword = prefix->use_inner_keyword;
    j.use_outer_keyword = prefix->use_outer_keyword;
    j.join_hint = std::move(prefix->join_hint);
    (void)match(TokenType::Join);
    QL_TRY_ASSIGN(j.this_, guarded([this] { return parse_table_with_joins(); }));
    if (match(TokenType::On)) QL_TRY_ASSIGN(j.on, parse_expression());
    u.table_joins.push_back(std::move(j));
  }
}

// target = value, ... with dotted targets kept as one name; OUTPUT ends the list.
Result<void> Parser::parse_update_assignments(Update& u) {
  while (true) {
    // (a, b) = (x, y): each column its own value, all of them read from the row as it was.
    if (check(TokenType::LParen) && !features_.set_column_rows)
      return fail<Msg::set_row_form_unread>("SET (columns) = (...)");
    if (match(TokenType::LParen)) {
      std::vector<Identifier> targets;
      do {
        QL_TRY(target, expect_name_mysql_aware());
        targets.push_back(std::move(target));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(each, parse_set_row_values(targets.size()));
      if (each.size() != targets.size()) {
        if (!features_.set_row_of_a_query) return fail<Msg::set_row_form_unread>("SET (columns) = (SELECT ...)");
        // The row's pair names no one column: its columns are the RowAssignment's.
        RowAssignment row;
        row.columns = std::move(targets);
        row.query = std::move(each[0]);
        u.set.emplace_back(Identifier{}, Expression::make<Kind::RowAssignment>(std::move(row)));
      } else {
        for (std::size_t i = 0; i < targets.size(); ++i) u.set.emplace_back(std::move(targets[i]), std::move(each[i]));
      }
      if (match(TokenType::Comma)) continue;
      if (match(TokenType::Output)) QL_TRY_ASSIGN(u.output, parse_output_clause());
      return {};
    }
    QL_TRY(target, expect_name_mysql_aware());
    while (match(TokenType::Dot)) {
      QL_TRY(part, expect_name_mysql_aware());
      target.name += "." + part.name;
    }
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(value, parse_assigned_value());
    u.set.emplace_back(std::move(target), std::move(value));
    if (match(TokenType::Comma)) continue;
    if (match(TokenType::Output)) QL_TRY_ASSIGN(u.output, parse_output_clause());
    return {};
  }
}

// ------------------------------------------------------------------ DELETE

Result<Expression> Parser::parse_delete() {
  QL_TRY(delete_token, expect(TokenType::Delete));
  Delete d;
  d.leading_comments = comments_of(delete_token.leading_comments);
  if (check(TokenType::Hint)) d.hint = hint_of(parse_hint_token());
  QL_TRY_ASSIGN(d.limit, parse_dml_top("DELETE"));
  QL_TRY_VOID(parse_delete_targets(d));
  QL_TRY_ASSIGN(d.on_cluster, parse_on_cluster());
  if (!d.no_from && d.tables.empty() && check(TokenType::Comma)) {
    d.tables.push_back(copy_of(d.table));
    while (match(TokenType::Comma)) {
      TableRef r;
      QL_TRY_ASSIGN(r.name, parse_name_token());
      d.tables.push_back(std::move(r));
    }
    d.tables_from_using = true;
  }
  if (match_word_sequence({"FORCE", "INDEX"})) {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY(index, parse_name_token());
    d.force_index = std::move(index.name);
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (identifier_like(peek_at(0)) && !check_word("FORCE")) {
    QL_TRY_ASSIGN(d.alias, parse_name_token());
  } else if (match(TokenType::As)) {
    d.alias_explicit_as = true;
    QL_TRY_ASSIGN(d.alias, parse_name_token());
  }
  QL_TRY_ASSIGN(d.joins, parse_joins());
  // T-SQL's DELETE FROM t FROM t JOIN u: the second FROM lists the tables read, the target first
  // among them, as DELETE t FROM t JOIN u does.
  if (d.tables.empty() && !d.no_from && !d.alias && d.joins.empty() && check(TokenType::From)) {
    skip();
    TableRef target = std::move(d.table);
    QL_TRY_ASSIGN(d.table, parse_table_name());
    if (identifier_like(peek_at(0))) {
      QL_TRY_ASSIGN(d.alias, parse_name_token());
    } else if (match(TokenType::As)) {
      d.alias_explicit_as = true;
      QL_TRY_ASSIGN(d.alias, parse_name_token());
    }
    const Identifier& first = d.alias ? *d.alias : d.table.name;
    if (target.schema || !quorlane::base::ascii_iequals(first.name, target.name.name))
      return unexpected(error_at_current("DELETE ... FROM whose first table is not the target"));
    d.tables.push_back(std::move(target));
    QL_TRY_ASSIGN(d.joins, parse_joins());
  }
  QL_TRY_VOID(parse_delete_using(d));
  QL_TRY_VOID(parse_delete_tail(d));
  return Expression::make<Kind::Delete>(std::move(d));
}

// The tables before FROM, FROM [ONLY] table, or the FROM-less form.
Result<void> Parser::parse_delete_targets(Delete& d) {
  bool from_written = false;
  if (!check(TokenType::From)) {
    while (true) {
      QL_TRY(name, parse_table_name());
      d.tables.push_back(std::move(name));
      if (match(TokenType::Comma)) continue;
      if (match(TokenType::Output)) QL_TRY_ASSIGN(d.output, parse_output_clause());
      break;
    }
    if (match(TokenType::Only)) {
      d.table = std::move(d.tables.front());
      d.tables.erase(d.tables.begin());
      d.table.only = true;
      d.no_from = true;
      return {};
    }
    if (!check(TokenType::From)) {
      d.table = std::move(d.tables.front());
      d.tables.erase(d.tables.begin());
      d.no_from = true;
      return {};
    }
  }
  from_written = match(TokenType::From);
  d.no_from = !from_written;
  const bool only = match(TokenType::Only);
  QL_TRY_ASSIGN(d.table, parse_table_name());
  d.table.only = only;
  return {};
}

// USING name [alias], (VALUES ...) AS v (cols), (subquery) AS s, ... or USING t JOIN ...
Result<void> Parser::parse_delete_using(Delete& d) {
  if (!check(TokenType::Using)) return {};
  do {
    skip();
    if (check(TokenType::LParen)) {
      QL_TRY(derived, parse_delete_derived_source());
      d.using_.push_back(std::move(derived));
      continue;
    }
    TableRef r;
    QL_TRY_ASSIGN(r.name, parse_name_token());
    if (!is_join_start()) {
      if (identifier_like(peek_at(0))) {
        QL_TRY_ASSIGN(r.alias, parse_name_token());
      } else if (match(TokenType::As)) {
        r.alias_explicit_as = true;
        QL_TRY_ASSIGN(r.alias, parse_name_token());
      }
    }
    d.using_.push_back(std::move(r));
    if (is_join_start()) {
      QL_TRY(joins, parse_joins());
      for (auto& j : joins) d.joins.push_back(std::move(j));
      return {};
    }
  } while (check(TokenType::Comma));
  return {};
}

// A derived source of USING: a TableRef without a name whose one hint is the source.
Result<TableRef> Parser::parse_delete_derived_source() {
  Expression source;
  if (check_next(TokenType::Values)) {
    skip();
    Paren p;
    QL_TRY_ASSIGN(p.this_, parse_values());
    QL_TRY_VOID(expect(TokenType::RParen));
    source = Expression::make<Kind::Paren>(std::move(p));
  } else {
    QL_TRY_ASSIGN(source, parse_primary());
  }
  TableRef r;
  r.name = ident("");
  // The alias may come without AS, as a named source's does (USING (SELECT ...) s).
  const bool as = match(TokenType::As);
  if (as || identifier_like(peek_at(0))) {
    r.alias_explicit_as = as;
    QL_TRY_ASSIGN(r.alias, parse_name_token());
    if (match(TokenType::LParen)) {
      do {
        QL_TRY(column, parse_dotted_identifier());
        r.column_aliases.push_back(std::move(column));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
    }
  }
  r.hints.push_back(std::move(source));
  return r;
}

// IN PARTITION p (read and dropped), OUTPUT, WHERE, ORDER BY, LIMIT, RETURNING.
Result<void> Parser::parse_delete_tail(Delete& d) {
  // Dropping the partition would delete from every partition instead.
  if (features_.delete_in_partition && check(TokenType::In) && peek_at(1) && parser::is_partition_word(peek_at(1)->text))
    return unbuilt<Msg::delete_in_partition>();
  if (!d.output && match(TokenType::Output)) QL_TRY_ASSIGN(d.output, parse_output_clause());
  if (match(TokenType::Where)) {
    QL_TRY(condition, parse_expression());
    d.where_clause = Where{std::move(condition)};
  }
  if (match_seq({TokenType::Order, TokenType::By})) QL_TRY_ASSIGN(d.order_by, parse_ordered_expression(false));
  if (match(TokenType::Limit)) QL_TRY_ASSIGN(d.limit, parse_expression());
  if (match(TokenType::Returning)) QL_TRY_ASSIGN(d.returning, parse_select_items());
  return {};
}

// ------------------------------------------------------------------ REPLACE

Result<Expression> Parser::parse_replace() {
  QL_TRY(replace_token, expect(TokenType::Replace));
  std::vector<std::string> leading = comments_of(replace_token.leading_comments);
  if (match(TokenType::LParen)) {
    Function f;
    f.name = "REPLACE";
    QL_TRY_ASSIGN(f.args, parse_named_expression_list(0));
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::Function>(std::move(f));
  }
  if (features_.replace_table_statements) {
    // REPLACE [TEMPORARY] TABLE belongs to the table rules.
    if (check(TokenType::Table) || check(TokenType::Temporary)) {
      const bool temporary = match(TokenType::Temporary);
      return parse_create_table(true, temporary, std::move(leading), std::nullopt);
    }
    if (check(TokenType::Dictionary) || check_identifier_word("DICTIONARY")) {
      std::string text = "REPLACE";
      while (!at_end() && !check(TokenType::Semicolon)) {
        text += " " + written_token(position_, false);
        skip();
      }
      Command c;
      c.this_ = std::move(text);
      return Expression::make<Kind::Command>(std::move(c));
    }
  }
  // REPLACE VIEW belongs to the view rules.
  if (features_.replace_view_statements && check(TokenType::View)) return unbuilt<Msg::statement>("REPLACE VIEW");
  return parse_replace_into(std::move(leading));
}

// REPLACE [INTO] t [(cols)] VALUES (...), ... | query
Result<Expression> Parser::parse_replace_into(std::vector<std::string> leading_comments) {
  Insert ins;
  ins.is_replace = true;
  ins.leading_comments = std::move(leading_comments);
  (void)match(TokenType::Into);
  QL_TRY_ASSIGN(ins.table.name, expect_name_mysql_aware());
  if (match(TokenType::Dot)) {
    QL_TRY(second, expect_name_mysql_aware());
    ins.table.schema = std::move(ins.table.name);
    ins.table.name = std::move(second);
  }
  if (match(TokenType::LParen)) {
    if (!check(TokenType::RParen)) {
      do {
        QL_TRY(name, parse_name_token());
        ins.columns.push_back(std::move(name));
      } while (match(TokenType::Comma));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (at_end() || check(TokenType::Semicolon)) return Expression::make<Kind::Insert>(std::move(ins));
  if (features_.insert_set_assignments && ins.columns.empty() && check(TokenType::Set)) {
    QL_TRY_VOID(parse_insert_set_row(ins));
  } else if (match(TokenType::Values)) {
    do {
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY(row, parse_named_expression_list(0));
      QL_TRY_VOID(expect(TokenType::RParen));
      ins.values.push_back(std::move(row));
    } while (match(TokenType::Comma));
  } else if (check(TokenType::Table)) {
    // TABLE u is the rows of u, as after INSERT: read as a statement it became a column TABLE
    // with the alias u.
    QL_TRY_VOID(parse_insert_tail(ins));
  } else if (check(TokenType::Select) || check(TokenType::With) || check(TokenType::LParen)) {
    QL_TRY_ASSIGN(ins.query, parse_nested_statement());
  } else {
    // Any other source reads as an expression, which no REPLACE takes and whose parts would be lost.
    QL_TRY_VOID(expect(TokenType::Values));
  }
  return Expression::make<Kind::Insert>(std::move(ins));
}

// ------------------------------------------------------------------ TRUNCATE

Result<Expression> Parser::parse_truncate() {
  QL_TRY_VOID(expect(TokenType::Truncate));
  // ALL TABLES as written, whether ALL came as a word or as the keyword: read as a table name
  // it would truncate a table called ALL.
  if (features_.truncate_all_tables_as_text && (check_identifier_word("ALL") || check(TokenType::All)) &&
      check_word_at(1, "TABLES"))
    return parse_truncate_all_tables();
  Truncate tr;
  if (match(TokenType::Database)) {
    tr.target = TruncateTarget::Database;
  } else {
    tr.target = TruncateTarget::Table;
    (void)match(TokenType::Temporary);
    (void)match(TokenType::Table);
  }
  tr.if_exists = match_seq({TokenType::If, TokenType::Exists});
  const bool only = match(TokenType::Only);
  QL_TRY_ASSIGN(tr.table, parse_table_name());
  tr.table.only = only;
  const bool star = match(TokenType::Star);
  if (check(TokenType::With) && check_next(TokenType::LParen)) {
    QL_TRY(hints, parse_with_table_hints());
    if (hints) tr.table.hints = std::move(hints->get<Kind::Tuple>().expressions);
  }
  QL_TRY_ASSIGN(tr.on_cluster, parse_on_cluster());
  if (star) tr.extra_tables.push_back(TruncateTableEntry{copy_of(tr.table), true});
  while (match(TokenType::Comma)) {
    TruncateTableEntry entry;
    const bool entry_only = match(TokenType::Only);
    QL_TRY_ASSIGN(entry.table, parse_table_name());
    entry.table.only = entry_only;
    entry.star = match(TokenType::Star);
    tr.extra_tables.push_back(std::move(entry));
  }
  if (match_identifier_word("CONTINUE")) {
    tr.identity = TruncateIdentity::Continue;
    (void)match(TokenType::Identity);
  } else if (match(TokenType::Restart)) {
    tr.identity = TruncateIdentity::Restart;
    (void)match(TokenType::Identity);
  }
  if (match(TokenType::Cascade)) tr.cascade = true;
  else if (match(TokenType::Restrict)) tr.restrict = true;
  QL_TRY_ASSIGN(tr.partition, parse_partition());
  if (features_.settings_and_format_clauses && match(TokenType::Settings)) {
    do {
      QL_TRY_VOID(parse_expression());
    } while (match(TokenType::Comma));
  }
  return Expression::make<Kind::Truncate>(std::move(tr));
}

// TRUNCATE ALL TABLES ... kept as text.
Expression Parser::parse_truncate_all_tables() {
  std::string text = "TRUNCATE";
  while (!at_end() && !check(TokenType::Semicolon)) {
    text += " " + written_token(position_, false);
    skip();
  }
  Command c;
  c.this_ = std::move(text);
  return Expression::make<Kind::Command>(std::move(c));
}

// WITH (hint, ...) and WITH (PARTITIONS (n, m TO k, ...)) after a table.
Result<std::optional<Expression>> Parser::parse_with_table_hints() {
  if (at_end() || !parser::eq_word(peek().text, "WITH")) return std::nullopt;
  skip(2);
  WithTableHint h;
  if (check_identifier_word("PARTITIONS")) {
    skip();
    QL_TRY_VOID(expect(TokenType::LParen));
    Anonymous partitions;
    partitions.this_ = Expression::make<Kind::Identifier>(ident("PARTITIONS"));
    if (!check(TokenType::RParen)) {
      do {
        QL_TRY(bound, parse_primary());
        if (match_word("TO")) {
          PartitionRange range;
          range.this_ = std::move(bound);
          QL_TRY_ASSIGN(range.expression, parse_primary());
          bound = Expression::make<Kind::PartitionRange>(std::move(range));
        }
        partitions.expressions.push_back(std::move(bound));
      } while (match(TokenType::Comma));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    h.expressions.push_back(Expression::make<Kind::Anonymous>(std::move(partitions)));
  } else {
    while (true) {
      QL_TRY(hint, parse_call_with_odbc_escape());
      if (!hint) hint = parse_variable_or_parameter();
      if (!hint) break;
      h.expressions.push_back(std::move(*hint));
      if (!match(TokenType::Comma)) break;
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  if (h.expressions.empty()) return std::nullopt;
  Tuple t;
  t.expressions.push_back(Expression::make<Kind::WithTableHint>(std::move(h)));
  return std::optional<Expression>(Expression::make<Kind::Tuple>(std::move(t)));
}

}  // namespace vernatic
