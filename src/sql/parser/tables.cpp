// FROM: the list of sources, table factors and their names, the suffixes and aliases after a
// table, and joins.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

// One move of the reference into its node; the comments (nearly always none) copied only when
// there are some.
Expression table_expr(TableRef&& r, const std::vector<std::string>& trailing) {
  Expression e = Expression::make<Kind::Table>();
  TableRef& t = e.get<Kind::Table>();
  t = std::move(r);
  if (trailing.empty()) t.trailing_comments.clear();
  else t.trailing_comments = trailing;
  return e;
}

// x.INFORMATION_SCHEMA.V names the one view INFORMATION_SCHEMA.V of x, aliased by its short name.
void join_information_schema_name(TableRef& r) {
  if (!r.schema) {
    if (!r.catalog && !r.alias && upper(r.name.name).find("INFORMATION_SCHEMA.") != std::string::npos) {
      r.alias = r.name;
      r.alias_explicit_as = true;
    }
    return;
  }
  if (!eq_word(r.schema->name, "INFORMATION_SCHEMA")) return;
  std::string view = r.name.name;
  r.name = ident(r.schema->name + "." + view, true);
  if (!r.alias) {
    r.alias = ident(std::move(view));
    r.alias_explicit_as = true;
  }
  r.schema = std::move(r.catalog);
  r.catalog.reset();
}

// Tokens after a table at which neither a suffix nor an alias begins: no suffix test matches
// their types or their texts, and none of them is an implicit alias word.
constexpr parser::TokenSet kTableSourceEnds = {
    TokenType::Comma, TokenType::Semicolon, TokenType::RParen,  TokenType::Where,   TokenType::On,
    TokenType::Join,  TokenType::Inner,     TokenType::Left,    TokenType::Right,   TokenType::Full,
    TokenType::Cross, TokenType::Natural,   TokenType::Outer,   TokenType::Group,   TokenType::GroupBy,
    TokenType::Order, TokenType::OrderBy,   TokenType::Having,  TokenType::Union,   TokenType::Except,
    TokenType::Intersect};

// Tokens after a source that begin no join.
constexpr parser::TokenSet kJoinPrefixFree = {
    TokenType::Semicolon, TokenType::RParen, TokenType::Where,  TokenType::On,     TokenType::Group,
    TokenType::GroupBy,   TokenType::Order,  TokenType::OrderBy, TokenType::Having, TokenType::Union,
    TokenType::Except,    TokenType::Intersect};

// What every table source takes last, whatever followed it.
void finish_table_source(Expression& node, bool only, bool information_schema_views) {
  if (only) {
    if (auto* r = node.get_if<Kind::Table>()) r->only = true;
  }
  if (information_schema_views) {
    if (auto* r = node.get_if<Kind::Table>()) join_information_schema_name(*r);
  }
}

}  // namespace

// ------------------------------------------------------------------ FROM list

Result<std::vector<Expression>> Parser::parse_from_list() {
  std::vector<Expression> list;
  while (true) {
    std::vector<std::string> comments = take_leading_comments();
    QL_TRY(src, parse_table_with_joins());
    if (!comments.empty()) {
      if (auto* t = src.get_if<Kind::Table>()) {
        t->trailing_comments.insert(t->trailing_comments.end(), comments.begin(), comments.end());
      } else if (auto* p = src.get_if<Kind::Pivot>()) {
        if (auto* pt = p->this_.get_if<Kind::Table>()) pt->leading_comments = std::move(comments);
      }
    }
    list.push_back(std::move(src));
    if (!match(TokenType::Comma) || at_end()) return list;
    if (!features_.unpivot_in_from_list && check(TokenType::Unpivot)) return list;
    if (check_in(parser::kFromListEnd)) return list;
  }
}

// One source: ROWS FROM, an UNPIVOT source, or a table factor with its suffixes.
Result<Expression> Parser::parse_table_with_joins() {
  const bool only = match(TokenType::Only);
  if (check_word("rows") && check_word_at(1, "from")) {
    skip(2);
    return parse_rows_from();
  }
  if (match(TokenType::Unpivot)) return parse_unpivot_source();
  QL_TRY(factor, guarded([this] { return parse_table_factor(); }));
  return parse_table_factor_suffixes(std::move(factor), only);
}

// ------------------------------------------------------------------ table factors

Result<Expression> Parser::parse_table_factor() {
  if (at_end()) {
    if (no_tokens()) return unexpected(empty_token_list());
    return fail<Msg::expected_table_source>(token_type_name(peek().token_type));
  }
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  const bool at_sign = !cur.text.empty() && cur.text[0] == '@';
  switch (t) {
    case TokenType::Values:
      if (check_next(TokenType::LParen)) return parse_values_table();
      if (features_.values_as_table_name) return take_table_word(false);
      break;
    case TokenType::DAt: return parse_stage_reference();
    case TokenType::String:
      if (at_sign) return take_quoted_stage_reference();
      break;
    case TokenType::Var:
      if (at_sign) return parse_stage_reference();
      return parse_named_table();
    case TokenType::Identifier: case TokenType::QuotedIdentifier: return parse_named_table();
    case TokenType::LParen: return nested_query_step([this] { return parse_parenthesised_factor(); });
    case TokenType::Lateral: return nested_query_step([this] { return parse_lateral_factor(); });
    default: break;
  }
  if (check_named_table_factor()) return parse_named_table();
  if (features_.set_operation_words_as_names && check_in(parser::kSetOperations)) {
    if (!check_in_at(1, parser::kSetOperandStarts)) return parse_named_table();
  } else if (t == TokenType::String || t == TokenType::DollarString) {
    return take_table_word(true);
  } else if (t == TokenType::LBrace) {
    // Where braces hold typed query parameters, the name reader takes them.
    if (features_.brace_query_parameters) return parse_named_table();
    return parse_brace_parameter();
  } else if (t == TokenType::Dollar && check_next(TokenType::LBrace)) {
    return parse_dollar_brace_parameter();
  }
  return fail<Msg::expected_table_source>(token_type_name(t));
}

// A keyword, a number or a word that starts a table name here.
bool Parser::check_named_table_factor() const {
  if (can_start_name() || check_digit_led_name()) return true;
  if (features_.digit_leading_table_parts && check(TokenType::Number)) return true;
  return (check(TokenType::Pivot) || check(TokenType::Unpivot)) && !check_next(TokenType::LParen);
}

// One token as the whole table name (a string is a quoted name).
Expression Parser::take_table_word(bool quoted) {
  Token w = advance();
  TableRef r;
  r.name = ident(std::move(w.text), quoted);
  return table_expr(std::move(r), std::move(w.trailing_comments));
}

// a, a.b, a..b, a.b.c or a.b.c.d (the first two parts then make the catalog), with wildcard
// parts where the dialect has them; a call after the name is a table function.
Result<Expression> Parser::parse_named_table() {
  if (features_.prefix_table_aliases && check_next(TokenType::Colon) && !check_at(2, TokenType::Colon))
    return nested_query_step([this] { return parse_prefix_aliased_factor(); });
  QL_TRY(a, parse_table_name_part());
  if (match(TokenType::LParen)) return parse_table_function(std::move(a));
  if (!match(TokenType::Dot)) {
    take_glued_star(a);
    // The common one-part name is built in its node: the large record is not moved.
    Expression e = Expression::make<Kind::Table>();
    TableRef& t = e.get<Kind::Table>();
    t.name = std::move(a);
    if (const std::vector<std::string>& trailing = previous_trailing_comments(); !trailing.empty())
      t.trailing_comments = trailing;
    return e;
  }
  TableRef r;
  if (match(TokenType::Dot)) {
    QL_TRY_ASSIGN(r.name, parse_table_name_part());
    r.schema = ident("");
    r.catalog = std::move(a);
    return table_expr(std::move(r), previous_trailing_comments());
  }
  if (features_.wildcard_tables && match(TokenType::Star)) {
    r.name = ident("*");
    r.schema = std::move(a);
    return table_expr(std::move(r), previous_trailing_comments());
  }
  QL_TRY(b, parse_table_name_part());
  if (check(TokenType::LParen)) return parse_dotted_table_function(a.name + "." + b.name);
  if (!match(TokenType::Dot)) {
    take_glued_star(b);
    r.name = std::move(b);
    r.schema = std::move(a);
    return table_expr(std::move(r), previous_trailing_comments());
  }
  if (features_.wildcard_tables && match(TokenType::Star)) {
    r.name = ident("*");
    r.schema = std::move(b);
    r.catalog = std::move(a);
    return table_expr(std::move(r), previous_trailing_comments());
  }
  QL_TRY(c, parse_table_name_part());
  if (check(TokenType::LParen)) return parse_dotted_table_function(a.name + "." + b.name + "." + c.name);
  if (!match(TokenType::Dot)) {
    take_glued_star(c);
    r.name = std::move(c);
    r.schema = std::move(b);
    r.catalog = std::move(a);
    return table_expr(std::move(r), previous_trailing_comments());
  }
  QL_TRY(d, parse_table_name_part());
  take_glued_star(d);
  r.name = std::move(d);
  r.schema = std::move(c);
  r.catalog = ident(a.name + "." + b.name);
  return table_expr(std::move(r), previous_trailing_comments());
}

// s.f(...) or c.s.f(...): a call named by its dotted path.
Result<Expression> Parser::parse_dotted_table_function(std::string name) {
  skip();
  QL_TRY(args, parse_table_function_arguments());
  QL_TRY_VOID(expect(TokenType::RParen));
  return function_expr(std::move(name), std::move(args), previous_trailing_comments());
}

// alias: source, the alias written first; the comments around the colon go before the source's.
Result<Expression> Parser::parse_prefix_aliased_factor() {
  QL_TRY(alias, parse_table_name_part());
  std::vector<std::string> comments = previous_trailing_comments();
  QL_TRY(colon, expect(TokenType::Colon));
  append_comments(comments, colon.trailing_comments);
  QL_TRY(factor, parse_table_with_joins());
  // The alias written first is the source's only one: a second (f: t AS g, f: g: x) was dropped
  // or written after it, which does not read back.
  const auto* aliased_table = factor.get_if<Kind::Table>();
  const auto* aliased_query = factor.get_if<Kind::Subquery>();
  if (factor.is(Kind::Alias) || (aliased_table && aliased_table->alias) || (aliased_query && aliased_query->alias))
    return fail<Msg::prefix_alias_of_aliased_source>(alias.name);
  if (auto* t = factor.get_if<Kind::Table>()) {
    t->alias = std::move(alias);
    t->alias_explicit_as = true;
    if (!comments.empty()) {
      append_comments(comments, t->trailing_comments);
      t->trailing_comments = std::move(comments);
    }
    return factor;
  }
  if (auto* s = factor.get_if<Kind::Subquery>()) {
    s->alias = std::move(alias);
    return factor;
  }
  return alias_expr(std::move(factor), std::move(alias), std::move(comments));
}

// A * written against the last part (events_*) joins it.
void Parser::take_glued_star(Identifier& part) {
  if (features_.wildcard_tables && check(TokenType::Star) && position_ > 0 && peek().span.start == previous().span.end) {
    skip();
    part.name += "*";
  }
}

Result<Identifier> Parser::parse_table_name_part() {
  if ((features_.digit_leading_names || features_.digit_leading_table_parts) && check(TokenType::Number))
    return take_digit_led_table_part();
  QL_TRY(part, parse_identifier_or_placeholder());
  if (features_.dashed_table_names && !part.quoted && check_dashed_name_part()) return take_dashed_name(std::move(part.name));
  return part;
}

// A part that starts with digits, with the tokens glued to them: words only, or anything where
// table parts may start with digits.
Identifier Parser::take_digit_led_table_part() {
  const bool glue_any = features_.digit_leading_table_parts;
  Token first = advance();
  std::string name = first.text;
  std::uint64_t end = first.span.end;
  while (!at_end()) {
    const Token& t = peek();
    if (t.span.start != end) break;
    if (!glue_any && t.token_type != TokenType::Var && t.token_type != TokenType::Identifier) break;
    name += t.text;
    end = t.span.end;
    skip();
  }
  return ident(std::move(name), true);
}

// A dash followed, at most one space on, by a word or number continues the part (my-project).
bool Parser::check_dashed_name_part() const {
  const Token* d = peek_at(0);
  const Token* n = peek_at(1);
  if (!d || d->token_type != TokenType::Dash || !n) return false;
  const bool word = n->token_type == TokenType::Number || n->token_type == TokenType::Identifier ||
                    n->token_type == TokenType::Var || parser::is_non_reserved_token_type(n->token_type);
  return word && (n->span.start == d->span.end || n->span.start == d->span.end + 1);
}

Identifier Parser::take_dashed_name(std::string name) {
  while (check_dashed_name_part()) {
    skip();
    name += "-";
    Token w = advance();
    name += w.text;
    std::uint64_t end = w.span.end;
    while (!at_end() && peek().span.start == end && !check_in(parser::kDashedNameStops)) {
      name += peek().text;
      end = peek().span.end;
      skip();
    }
  }
  return ident(std::move(name));
}

// A table name outside FROM (SELECT ... INTO t): a path of up to three parts, or IDENTIFIER(...).
Result<TableRef> Parser::parse_table_name() {
  TableRef r;
  if (!at_end()) r.leading_comments = peek().leading_comments;
  if (check_identifier_word("identifier") && check_next(TokenType::LParen)) {
    QL_TRY_VOID(parse_identifier_function(r));
  } else {
    QL_TRY_VOID(parse_table_path(r));
  }
  r.trailing_comments = previous_trailing_comments();
  return r;
}

// IDENTIFIER(name | 'text' | $var | ?), a name given by a value.
Result<void> Parser::parse_identifier_function(TableRef& r) {
  skip(2);
  Expression arg;
  if (match(TokenType::Parameter) || match(TokenType::Placeholder)) {
    arg = Expression::make<Kind::Placeholder>(Placeholder{});
  } else if (check(TokenType::String)) {
    arg = string_lit(take_text());
  } else if (match(TokenType::Dollar)) {
    QL_TRY(name, expect_identifier());
    Var v;
    v.this_ = "$" + name;
    arg = Expression::make<Kind::Var>(std::move(v));
  } else {
    QL_TRY(name, expect_identifier());
    arg = Expression::make<Kind::Identifier>(ident(std::move(name)));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  Function f;
  f.name = "IDENTIFIER";
  f.args.push_back(std::move(arg));
  r.name = ident("");
  r.identifier_func = Expression::make<Kind::Function>(std::move(f));
  return {};
}

Result<void> Parser::parse_table_path(TableRef& r) {
  QL_TRY(first, parse_table_name_part());
  const bool wildcard = features_.wildcard_tables;
  if (!check(TokenType::Dot)) {
    r.name = std::move(first);
    return {};
  }
  if (match_seq({TokenType::Dot, TokenType::Dot})) {
    QL_TRY_ASSIGN(r.name, parse_table_name_part());
    r.catalog = std::move(first);
    r.schema = ident("");
    return {};
  }
  if (wildcard && match_seq({TokenType::Dot, TokenType::Star})) {
    r.schema = std::move(first);
    r.name = ident("*");
    return {};
  }
  skip();
  QL_TRY(second, parse_table_name_part());
  if (wildcard && match_seq({TokenType::Dot, TokenType::Star})) {
    r.catalog = std::move(first);
    r.schema = std::move(second);
    r.name = ident("*");
  } else if (match(TokenType::Dot)) {
    QL_TRY_ASSIGN(r.name, parse_table_name_part());
    r.catalog = std::move(first);
    r.schema = std::move(second);
  } else {
    r.schema = std::move(first);
    r.name = std::move(second);
  }
  return {};
}

// ------------------------------------------------------------------ after a table

// What may follow a table factor, in one fixed order: a first group before the alias (time
// travel, partitions, sample, hints, PIVOT / UNPIVOT, MATCH_RECOGNIZE), the alias, and a second
// group after it. Each suffix is tried once at its place. Most tables are followed by one of
// kTableSourceEnds or by nothing: the chain of tests is skipped then, and only the steps every
// table takes remain.
Result<Expression> Parser::parse_table_factor_suffixes(Expression table, bool only) {
  const auto source_ends = [this] { return at_end() || kTableSourceEnds.contains(peek().token_type); };
  if (!source_ends()) {
    QL_TRY_ASSIGN(table, parse_suffixes_before_alias(std::move(table)));
    QL_TRY_ASSIGN(table, parse_table_alias(std::move(table)));
    if (!source_ends()) return parse_suffixes_after_alias(std::move(table), only);
  }
  finish_table_source(table, only, features_.information_schema_views);
  return table;
}

Result<Expression> Parser::parse_suffixes_before_alias(Expression table) {
  match(TokenType::Star);
  QL_TRY_VOID(parse_time_travel(table));
  if (features_.partition_selection) QL_TRY_VOID(parse_partition_selection(table));
  QL_TRY_ASSIGN(table, parse_table_sample_suffix(std::move(table), false));
  QL_TRY_VOID(parse_table_hints(table));
  QL_TRY_VOID(parse_indexed_by(table));
  if (check_seq({TokenType::Pivot, TokenType::LParen})) {
    skip();
    QL_TRY_ASSIGN(table, parse_pivot(std::move(table)));
  }
  if (check_unpivot_clause()) {
    skip();
    return parse_unpivot(std::move(table));
  }
  if (check(TokenType::MatchRecognize) && !table.is(Kind::Pivot) && !table.is(Kind::Unpivot))
    return parse_match_recognize(std::move(table));
  return table;
}

Result<Expression> Parser::parse_suffixes_after_alias(Expression node, bool only) {
  if (features_.subquery_column_lists) QL_TRY_VOID(parse_subquery_column_list(node));
  if (features_.final_modifier && match(TokenType::Final)) {
    if (auto* r = node.get_if<Kind::Table>()) r->final_ = true;
  }
  QL_TRY_VOID(parse_indexed_by(node));
  QL_TRY_VOID(parse_table_hints(node));
  if (check_unpivot_clause()) {
    skip();
    QL_TRY_ASSIGN(node, parse_unpivot(std::move(node)));
  } else if (check_seq({TokenType::Pivot, TokenType::LParen})) {
    skip();
    QL_TRY_ASSIGN(node, parse_pivot(std::move(node)));
  }
  if (node.is(Kind::Pivot) || node.is(Kind::Unpivot)) QL_TRY_VOID(parse_pivot_alias(node));
  QL_TRY_VOID(parse_unnest_offset_after_alias(node));
  if (check_identifier_word("AT")) QL_TRY_ASSIGN(node, parse_at_index(std::move(node)));
  QL_TRY_ASSIGN(node, parse_table_sample_suffix(std::move(node), true));
  if (check_system_time()) {
    std::optional<std::string> text = parse_system_time_after_alias();
    if (auto* r = node.get_if<Kind::Table>(); r && text) r->system_time = std::move(text);
  }
  finish_table_source(node, only, features_.information_schema_views);
  return node;
}

// UNNEST(...) AS v WITH OFFSET [AS] o: the offset is named after the value's alias.
Result<void> Parser::parse_unnest_offset_after_alias(Expression& node) {
  if (!features_.unnest_offset_alias || !check(TokenType::With) || !check_word_at(1, "offset")) return {};
  Alias* a = node.get_if<Kind::Alias>();
  UnnestFunc* u = a ? a->this_.get_if<Kind::Unnest>() : nullptr;
  if (!u || u->with_ordinality || !a->column_aliases.empty() || !a->pre_alias_comments.empty() ||
      !a->trailing_comments.empty())
    return {};
  skip(2);
  u->with_ordinality = true;
  QL_TRY_ASSIGN(u->offset_alias, parse_offset_alias());
  // An offset left unnamed is called offset.
  if (!u->offset_alias) u->offset_alias = ident("offset");
  // The value's name goes into the UNNEST, whose writer puts it before WITH OFFSET.
  u->alias = std::move(a->alias);
  Expression unnest = std::move(a->this_);
  node = std::move(unnest);
  return {};
}

// A sample after a table goes into the table; any other source is wrapped in a TableSample. After
// the alias the comments that follow the sample stay with the table.
Result<Expression> Parser::parse_table_sample_suffix(Expression node, bool after_alias) {
  QL_TRY(sample, parse_sample_clause());
  if (!sample) return node;
  if (auto* r = node.get_if<Kind::Table>()) {
    r->table_sample = std::move(*sample);
    if (after_alias) append_comments(r->trailing_comments, previous_trailing_comments());
    return node;
  }
  TableSample ts;
  ts.this_ = std::move(node);
  ts.sample = std::move(*sample);
  return Expression::make<Kind::TableSample>(std::move(ts));
}

// (a, b, ...) right after an unaliased subquery names its columns, when nothing else can follow.
Result<void> Parser::parse_subquery_column_list(Expression& node) {
  auto* s = node.get_if<Kind::Subquery>();
  if (!s || s->alias || !check(TokenType::LParen)) return {};
  std::size_t n = 1;
  while (true) {
    const Token* name = peek_at(n);
    if (!name || !(is_name_token(name->token_type) || parser::is_non_reserved_token_type(name->token_type))) return {};
    if (check_at(n + 1, TokenType::RParen)) break;
    if (!check_at(n + 1, TokenType::Comma)) return {};
    n += 2;
  }
  skip();
  std::vector<Identifier> columns;
  do {
    columns.push_back(ident(take_text()));
  } while (match(TokenType::Comma));
  skip();
  s->column_aliases = std::move(columns);
  return {};
}

// The alias of a PIVOT or UNPIVOT: AS name, or a plain or quoted word.
Result<void> Parser::parse_pivot_alias(Expression& node) {
  std::optional<Identifier> alias;
  if (match(TokenType::As)) {
    QL_TRY(name, parse_alias_name());
    alias = std::move(name);
  } else if (check(TokenType::Var) || check(TokenType::QuotedIdentifier)) {
    const bool quoted = check(TokenType::QuotedIdentifier);
    alias = ident(take_text(), quoted);
  }
  if (!alias) return {};
  if (auto* p = node.get_if<Kind::Pivot>()) p->alias = std::move(alias);
  else if (auto* u = node.get_if<Kind::Unpivot>()) u->alias = std::move(alias);
  return {};
}

// WITH (...) and index hints, read only after a table; they replace the hints read so far.
Result<void> Parser::parse_table_hints(Expression& table) {
  auto* ref = table.get_if<Kind::Table>();
  if (!ref) return {};
  const bool with_hints = check_seq({TokenType::With, TokenType::LParen});
  // USE, IGNORE or FORCE: most tables are followed by none, which their lengths turn away.
  const std::size_t len = at_end() ? 0 : peek().text.size();
  const bool index_hints = (len == 3 || len == 5 || check(TokenType::Ignore)) &&
                           (check_word("USE") || check(TokenType::Ignore) || check_word("FORCE")) &&
                           (check_word_at(1, "KEY") || check_word_at(1, "INDEX"));
  if (!with_hints && !index_hints) return {};
  QL_TRY(hints, parse_index_hints());
  if (hints) ref->hints = std::move(hints->get<Kind::Tuple>().expressions);
  return {};
}

// UNPIVOT followed by its clause (and not a word used as an alias).
bool Parser::check_unpivot_clause() const {
  return check(TokenType::Unpivot) &&
         (check_next(TokenType::LParen) || check_word_at(1, "INCLUDE") || check_word_at(1, "EXCLUDE"));
}

// PARTITION (p, ...) after a table name selects partitions.
Result<void> Parser::parse_partition_selection(Expression& table) {
  if (!match(TokenType::Partition) || !match(TokenType::LParen)) return {};
  std::vector<Identifier> parts;
  do {
    QL_TRY(part, parse_identifier_or_placeholder());
    parts.push_back(std::move(part));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (auto* r = table.get_if<Kind::Table>()) r->partitions = std::move(parts);
  return {};
}

// INDEXED BY name[.name].
// INDEXED BY i or NOT INDEXED, before or after the alias (the writer puts it after).
Result<bool> Parser::parse_indexed_by(Expression& table) {
  const bool not_indexed = check(TokenType::Not) && check_next_word("INDEXED");
  if (!not_indexed && !check_identifier_word("INDEXED")) return false;
  // A table takes one index choice: a second (before and after its alias) has no place to be written.
  if (const auto* r = table.get_if<Kind::Table>())
    for (const Expression& hint : r->hints)
      if (const Identifier* id = hint.get_if<Kind::Identifier>();
          id && (id->name == "NOT INDEXED" || std::string_view(id->name).starts_with("INDEXED BY ")))
        return fail<Msg::unexpected_token>(std::string(not_indexed ? "NOT" : "INDEXED"));
  if (not_indexed) {
    skip(2);
    if (auto* r = table.get_if<Kind::Table>()) r->hints.push_back(Expression::make<Kind::Identifier>(ident("NOT INDEXED")));
    return true;
  }
  skip();
  QL_TRY_VOID(expect(TokenType::By));
  QL_TRY(name, parse_identifier());
  if (match(TokenType::Dot)) {
    QL_TRY(second, parse_identifier());
    name = name + "." + second;
  }
  if (auto* r = table.get_if<Kind::Table>())
    r->hints.push_back(Expression::make<Kind::Identifier>(ident("INDEXED BY " + name)));
  return true;
}

// t AT index: the table path becomes a column, its alias an Alias around it.
Result<Expression> Parser::parse_at_index(Expression node) {
  skip();
  QL_TRY(index_name, parse_identifier());
  AtIndex at;
  at.expression = Expression::make<Kind::Identifier>(ident(std::move(index_name)));
  auto* r = node.get_if<Kind::Table>();
  if (!r) {
    at.this_ = std::move(node);
    return Expression::make<Kind::AtIndex>(std::move(at));
  }
  std::string path;
  if (r->catalog) path += r->catalog->name + ".";
  if (r->schema) path += r->schema->name + ".";
  path += r->name.name;
  if (!r->alias) {
    at.this_ = column_expr(ident(std::move(path)), std::move(r->trailing_comments));
  } else {
    Alias a;
    a.this_ = column_expr(ident(std::move(path)));
    a.alias = std::move(*r->alias);
    a.column_aliases = std::move(r->column_aliases);
    a.trailing_comments = std::move(r->trailing_comments);
    at.this_ = Expression::make<Kind::Alias>(std::move(a));
  }
  return Expression::make<Kind::AtIndex>(std::move(at));
}

// ------------------------------------------------------------------ table aliases

Result<Expression> Parser::parse_table_alias(Expression table) {
  if (check(TokenType::As)) return parse_explicit_table_alias(std::move(table));
  if (!check_implicit_table_alias()) return table;
  return parse_implicit_table_alias(std::move(table));
}

// A word after a table that is its alias without AS.
bool Parser::check_implicit_table_alias() const {
  if (at_end()) return false;
  const TokenType t = peek().token_type;
  if (t == TokenType::QuotedIdentifier) return true;
  if (t == TokenType::Var) return !check_clause_word_after_table();
  const TokenType nt = peek_at(1) ? peek_at(1)->token_type : TokenType::Eof;
  return is_table_alias_keyword() ||
         (features_.keywords_as_names && (t == TokenType::First || t == TokenType::Last)) ||
         (t == TokenType::Unpivot && !check_unpivot_clause()) || (t == TokenType::Pivot && nt != TokenType::LParen) ||
         (t == TokenType::Window && nt != TokenType::Identifier && nt != TokenType::Var) ||
         (t == TokenType::Partition && !features_.partition_selection);
}

// Plain words that begin a clause after a table rather than name its alias.
bool Parser::check_clause_word_after_table() const {
  if (check_word("MATCH_CONDITION")) return true;
  return (check_word("LOCK") && check_next(TokenType::In)) || (check_word("OPTION") && check_next(TokenType::LParen)) ||
         (check_word("POSITIONAL") && check_next(TokenType::Join)) ||
         (features_.join_strictness_prefixes && (check_word("ARRAY") || check_word("PASTE")) && check_next(TokenType::Join)) ||
         (features_.join_strictness_prefixes && check_word("GLOBAL") &&
          (check_in_at(1, parser::kJoinStarts) || check_in_at(1, parser::kClickHouseJoinStrictness))) ||
         (features_.parallel_with && check_word("PARALLEL") && check_next(TokenType::With));
}

// AS name [(col, ...)], or AS (col, ...) alone.
Result<Expression> Parser::parse_explicit_table_alias(Expression table) {
  skip();
  if (match(TokenType::LParen)) {
    Alias wrap;
    QL_TRY_ASSIGN(wrap.column_aliases, parse_alias_columns(true));
    wrap.this_ = std::move(table);
    wrap.alias = ident("");
    return Expression::make<Kind::Alias>(std::move(wrap));
  }
  QL_TRY(name, parse_alias_name());
  std::vector<Identifier> columns;
  if (match(TokenType::LParen)) {
    // name type, ... is a typed column list.
    if (check_in(parser::kNameTokens) && (check_next(TokenType::Identifier) || check_next(TokenType::Var) ||
                                          check_in_at(1, parser::TYPE_TOKENS))) {
      QL_TRY(typed, parse_typed_alias_columns());
      TableAlias ta;
      ta.this_ = Expression::make<Kind::Identifier>(std::move(name));
      ta.columns = std::move(typed);
      std::vector<Expression> pair;
      pair.push_back(std::move(table));
      pair.push_back(Expression::make<Kind::TableAlias>(std::move(ta)));
      return tuple_expr(std::move(pair));
    }
    QL_TRY_ASSIGN(columns, parse_alias_columns(true));
  }
  return attach_table_alias(std::move(table), std::move(name), true, std::move(columns), true);
}

Result<Expression> Parser::parse_implicit_table_alias(Expression table) {
  const bool keyword = parser::is_non_reserved_token_type(peek().token_type);
  const Token& tok = advance();
  Identifier name = ident(tok.text.str(), tok.token_type == TokenType::QuotedIdentifier);
  std::vector<Identifier> columns;
  if (match(TokenType::LParen)) QL_TRY_ASSIGN(columns, parse_alias_columns(false));
  return attach_table_alias(std::move(table), std::move(name), keyword, std::move(columns), false);
}

// The column names of an alias up to and with the ")"; after AS the list may be empty.
Result<std::vector<Identifier>> Parser::parse_alias_columns(bool after_as) {
  std::vector<Identifier> columns;
  if (after_as) {
    while (!check(TokenType::RParen) && !at_end()) {
      QL_TRY(col, parse_identifier());
      columns.push_back(ident(std::move(col)));
      if (!match(TokenType::Comma)) break;
    }
  } else {
    do {
      QL_TRY(col, parse_identifier());
      columns.push_back(ident(std::move(col)));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return columns;
}

// The alias goes where the source keeps one; every other source is wrapped in an Alias.
Result<Expression> Parser::attach_table_alias(Expression table, Identifier name, bool explicit_as,
                                              std::vector<Identifier> columns, bool after_as) {
  // A generated series names its one column after the function where the dialect does so.
  if (features_.generate_series_alias_column && columns.empty()) {
    if (const auto* f = table.get_if<Kind::Function>(); f && eq_word(f->name, "generate_series"))
      columns.push_back(ident("generate_series"));
  }
  switch (table.kind()) {
    case Kind::Table: {
      auto& r = table.get<Kind::Table>();
      r.alias = std::move(name);
      r.alias_explicit_as = explicit_as;
      r.column_aliases = std::move(columns);
      // Comments after the alias follow the table.
      append_comments(r.trailing_comments, previous_trailing_comments());
      return table;
    }
    case Kind::Subquery: {
      auto& s = table.get<Kind::Subquery>();
      s.alias = std::move(name);
      s.column_aliases = std::move(columns);
      return table;
    }
    case Kind::Pivot: table.get<Kind::Pivot>().alias = std::move(name); return table;
    case Kind::Unpivot: table.get<Kind::Unpivot>().alias = std::move(name); return table;
    case Kind::JoinedTable: table.get<Kind::JoinedTable>().alias = std::move(name); return table;
    case Kind::MatchRecognize: {
      auto& m = table.get<Kind::MatchRecognize>();
      m.alias = std::move(name);
      if (after_as) m.alias_explicit_as = true;
      return table;
    }
    default: {
      Alias a;
      a.this_ = std::move(table);
      a.alias = std::move(name);
      a.column_aliases = std::move(columns);
      return Expression::make<Kind::Alias>(std::move(a));
    }
  }
}

// ------------------------------------------------------------------ joins

Result<std::vector<Join>> Parser::parse_joins() {
  std::vector<Join> joins;
  std::size_t group_start = 0;
  std::uint64_t group = 0;
  while (true) {
    while (true) {
      const std::size_t start = position_;
      QL_TRY(prefix, try_parse_join_prefix());
      if (!prefix) break;
      QL_TRY(j, parse_join_rest(std::move(*prefix), start));
      j.nesting_group = group;
      joins.push_back(std::move(j));
    }
    QL_TRY_VOID(parse_deferred_join_conditions(joins, group_start));
    if (joins.size() == group_start || !is_join_start()) return joins;
    ++group;
    group_start = joins.size();
  }
}

// After a run of joins and their deferred conditions, another run may follow.
bool Parser::is_join_start() const {
  if (check_in(parser::kJoinStarts)) return true;
  return features_.join_strictness_prefixes && (check(TokenType::All) || check(TokenType::Any) || check_word("ARRAY") ||
                                                check_word("GLOBAL") || check_word("PASTE"));
}

// The words before JOIN (or a comma, or STRAIGHT_JOIN); nothing is read unless a join follows.
Result<std::optional<Parser::JoinPrefix>> Parser::try_parse_join_prefix() {
  if (at_end()) return std::nullopt;
  // Most sources end at one of these, which no join prefix reads: no trial is set up for them.
  if (!features_.join_strictness_prefixes && kJoinPrefixFree.contains(peek().token_type)) return std::nullopt;
  Backtrack mark(*this);
  if (features_.join_strictness_prefixes) {
    if (std::optional<JoinPrefix> prefix = parse_clickhouse_join_prefix()) {
      mark.commit();
      return prefix;
    }
    mark.restore();
  }
  std::optional<JoinPrefix> prefix = parse_join_words();
  if (prefix) mark.commit();
  return prefix;
}

namespace {

Parser::JoinPrefix join_prefix(JoinKind kind, bool expects_join_keyword = true) {
  Parser::JoinPrefix p;
  p.kind = kind;
  p.expects_join_keyword = expects_join_keyword;
  return p;
}

Parser::JoinPrefix join_prefix_with(Parser::JoinPrefix p, JoinKind kind) {
  p.kind = kind;
  return p;
}

constexpr std::pair<TokenType, JoinKind> kNaturalSides[] = {
    {TokenType::Left, JoinKind::NaturalLeft}, {TokenType::Right, JoinKind::NaturalRight}, {TokenType::Full, JoinKind::NaturalFull}};
constexpr std::pair<TokenType, JoinKind> kAsOfSides[] = {
    {TokenType::Left, JoinKind::AsOfLeft}, {TokenType::Right, JoinKind::AsOfRight}};

}  // namespace

std::optional<Parser::JoinPrefix> Parser::parse_join_words() {
  const TokenType t = peek().token_type;
  switch (t) {
    case TokenType::Join: return join_prefix(JoinKind::Inner);
    case TokenType::Comma: skip(); return join_prefix(JoinKind::Implicit, false);
    case TokenType::StraightJoin: skip(); return join_prefix(JoinKind::Straight, false);
    case TokenType::Inner: {
      if (check_in_at(1, parser::kSetOperations)) return std::nullopt;
      skip();
      JoinPrefix p = join_prefix(JoinKind::Inner);
      p.use_inner_keyword = true;
      p.join_hint = parse_join_hint();
      return p;
    }
    case TokenType::Left: case TokenType::Right: case TokenType::Full: return parse_side_join_prefix(t);
    case TokenType::Outer: {
      skip();
      JoinPrefix p = match(TokenType::Apply) ? join_prefix(JoinKind::OuterApply, false) : join_prefix(JoinKind::Outer);
      p.use_outer_keyword = true;
      return p;
    }
    case TokenType::Cross:
      skip();
      return match(TokenType::Apply) ? join_prefix(JoinKind::CrossApply, false) : join_prefix(JoinKind::Cross);
    case TokenType::Natural: return parse_sided_join_prefix(kNaturalSides, JoinKind::Natural);
    case TokenType::AsOf: return parse_sided_join_prefix(kAsOfSides, JoinKind::AsOf);
    case TokenType::Semi: skip(); return join_prefix(JoinKind::Semi);
    case TokenType::Anti: skip(); return join_prefix(JoinKind::Anti);
    case TokenType::Lateral:
      if (check_next(TokenType::View)) return std::nullopt;
      skip();
      return join_prefix(JoinKind::Lateral);
    default:
      if (!check_identifier_word("POSITIONAL") || !check_next(TokenType::Join)) return std::nullopt;
      skip();
      return join_prefix(JoinKind::Positional);
  }
}

// LEFT | RIGHT | FULL [OUTER] [INNER] [hint] [SEMI | ANTI | LATERAL]; not a join where a set
// operator follows.
std::optional<Parser::JoinPrefix> Parser::parse_side_join_prefix(TokenType side) {
  if (check_in_at(1, parser::kSetOperations) ||
      (check_next(TokenType::Inner) && check_in_at(2, parser::kSetOperations)))
    return std::nullopt;
  skip();
  JoinPrefix p;
  p.use_outer_keyword = match(TokenType::Outer);
  if (side != TokenType::Full && match(TokenType::Inner)) p.use_inner_keyword = true;
  p.join_hint = parse_join_hint();
  const bool left = side == TokenType::Left;
  if (side != TokenType::Full) {
    if (match(TokenType::Semi)) return join_prefix_with(p, left ? JoinKind::LeftSemi : JoinKind::RightSemi);
    if (match(TokenType::Anti)) return join_prefix_with(p, left ? JoinKind::LeftAnti : JoinKind::RightAnti);
    if (left && match(TokenType::Lateral)) return join_prefix_with(p, JoinKind::LeftLateral);
  }
  return join_prefix_with(p, left ? JoinKind::Left : side == TokenType::Right ? JoinKind::Right : JoinKind::Full);
}

// NATURAL or ASOF, then a side with [OUTER], or [INNER].
Parser::JoinPrefix Parser::parse_sided_join_prefix(std::span<const std::pair<TokenType, JoinKind>> sides,
                                                   JoinKind plain) {
  skip();
  JoinPrefix p;
  for (const auto& [side, kind] : sides) {
    if (match(side)) {
      p.use_outer_keyword = match(TokenType::Outer);
      return join_prefix_with(p, kind);
    }
  }
  p.use_inner_keyword = match(TokenType::Inner);
  return join_prefix_with(p, plain);
}

// LOOP, HASH, REMOTE or MERGE between the join words and JOIN.
std::optional<std::string> Parser::parse_join_hint() {
  if (check_in(parser::kNameTokens) && (check_word("LOOP") || check_word("HASH") || check_word("REMOTE")))
    return upper(take_text());
  if (check_seq({TokenType::Merge, TokenType::Join})) {
    skip();
    return std::string("MERGE");
  }
  return std::nullopt;
}

// JOIN, the joined source, and the join's MATCH_CONDITION and condition when they follow.
Result<Join> Parser::parse_join_rest(JoinPrefix prefix, std::size_t start) {
  Join j;
  j.kind = prefix.kind;
  j.use_inner_keyword = prefix.use_inner_keyword;
  j.use_outer_keyword = prefix.use_outer_keyword;
  j.join_hint = std::move(prefix.join_hint);
  j.comments = tokens_[start].leading_comments;
  for (std::size_t i = start; i < position_; ++i)
    j.comments.insert(j.comments.end(), tokens_[i].trailing_comments.begin(), tokens_[i].trailing_comments.end());
  if (prefix.expects_join_keyword) {
    if (match_identifier_word("directed")) j.directed = true;
    QL_TRY_VOID(expect(TokenType::Join));
  }
  if (j.kind == JoinKind::Array || j.kind == JoinKind::LeftArray) {
    QL_TRY_ASSIGN(j.this_, parse_array_join_items());
  } else {
    QL_TRY_ASSIGN(j.this_, guarded([this] { return parse_table_with_joins(); }));
  }
  // An ASOF join's source may be aliased LIMIT or OFFSET when MATCH_CONDITION follows.
  const bool asof = is_as_of(j.kind);
  if (asof && (check(TokenType::Limit) || check(TokenType::Offset)) && check_word_at(1, "match_condition")) {
    Alias a;
    a.this_ = std::move(j.this_);
    a.alias = ident(take_text());
    j.this_ = Expression::make<Kind::Alias>(std::move(a));
  }
  if (match_identifier_word("match_condition")) {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_ASSIGN(j.match_condition, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  QL_TRY_VOID(parse_join_condition(j, false));
  return j;
}

// The list after ARRAY JOIN: expressions with optional aliases; NULL when the list is empty, the
// item itself when there is one, a tuple of them otherwise.
Result<Expression> Parser::parse_array_join_items() {
  std::vector<Expression> items;
  if (!at_end() && !check(TokenType::RParen) && !check(TokenType::Semicolon)) {
    do {
      QL_TRY(item, parse_expression());
      if (match(TokenType::As)) {
        QL_TRY(name, parse_identifier());
        item = alias_expr(std::move(item), ident(std::move(name)));
      }
      items.push_back(std::move(item));
    } while (match(TokenType::Comma));
  }
  if (items.empty()) return Expression::make<Kind::Null>();
  if (items.size() == 1) return std::move(items.front());
  return tuple_expr(std::move(items));
}

// ON cond or USING [(]cols[)]; false when neither follows. An empty USING () is allowed only for
// a condition written after its run of joins.
Result<bool> Parser::parse_join_condition(Join& j, bool deferred) {
  if (match(TokenType::On)) {
    QL_TRY_ASSIGN(j.on, parse_expression());
    return true;
  }
  if (!match(TokenType::Using)) return false;
  const bool paren = match(TokenType::LParen);
  if (deferred && paren && check(TokenType::RParen)) {
    j.using_.clear();
  } else {
    QL_TRY_ASSIGN(j.using_, parse_using_columns());
  }
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  return true;
}

// Conditions written after a run of joins belong to the joins that still lack one, innermost first.
Result<void> Parser::parse_deferred_join_conditions(std::vector<Join>& joins, std::size_t group_start) {
  std::vector<std::size_t> pending;
  for (std::size_t i = group_start; i < joins.size(); ++i)
    if (!joins[i].on && joins[i].using_.empty()) pending.push_back(i);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    QL_TRY(found, parse_join_condition(joins[*it], true));
    if (!found) break;
    joins[*it].deferred_condition = true;
  }
  return {};
}

Result<std::vector<Identifier>> Parser::parse_using_columns() {
  std::vector<Identifier> cols;
  do {
    QL_TRY(id, parse_identifier_or_placeholder());
    cols.push_back(std::move(id));
  } while (match(TokenType::Comma));
  return cols;
}

}  // namespace vernatic
