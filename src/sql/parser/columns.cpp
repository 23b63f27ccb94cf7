// Column definitions: the name, the type or a typeless form, and the option loop with its
// constraints, generated, identity and computed forms, dialect attributes and the ClickHouse
// column expressions; the REFERENCES target they share with the table constraints.
#include "sql/parser/ddl_table_rules.hpp"

#include <algorithm>

namespace vernatic {

using namespace parser_detail;
using CK = ColumnConstraintKind;

bool Parser::check_name_like() const { return !at_end() && is_name_token(peek().token_type); }

bool Parser::check_name_word(std::string_view word) const { return check_identifier_word(word); }

// The rowid alias is a column declared INTEGER PRIMARY KEY in that spelling alone, and the
// affinity and the catalogue come from the declared text too: the text is kept with the type it
// was read as, words upper case and blanks as the writer puts them. A type with a quoted name, or
// any token besides words, numbers, signs and brackets, keeps none.
void Parser::keep_declared_type(ColumnDef& c, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < position_; ++i) {
    const Token& t = token_at(i);
    const std::string_view s = t.text;
    switch (t.token_type) {
      case TokenType::LParen: text += '('; continue;
      case TokenType::RParen: text += ')'; continue;
      case TokenType::Comma: text += ", "; continue;
      case TokenType::Dash: text += '-'; continue;
      case TokenType::Plus: text += '+'; continue;
      case TokenType::Number: text += s; continue;
      case TokenType::String: case TokenType::QuotedIdentifier: return;
      default: break;
    }
    auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; };
    const bool word = !s.empty() && letter(s.front()) &&
                      std::all_of(s.begin(), s.end(), [&](char ch) { return letter(ch) || (ch >= '0' && ch <= '9'); });
    if (!word) return;
    if (!text.empty() && text.back() != '(' && text.back() != ' ') text += ' ';
    text += upper(s);
  }
  if (text.empty()) return;
  DeclaredType d;
  d.text = std::move(text);
  CloneWork work;
  clone_val(c.data_type, d.read_as, work);
  drain_clone(work);
  c.declared_type = std::move(d);
}

// A type written as a run of words that no type word reads whole, as SQLite takes any: what it
// holds follows SQLite's rules for the words (INT anywhere makes an integer, then CHAR, CLOB or
// TEXT a text, BLOB bytes, REAL, FLOA or DOUB a double, anything else a number; an INT among a
// float's words a double, as the values it keeps are), with the length,
// precision and scale in brackets. None where the words are fewer than two or the type reads as is.
std::optional<DataType> Parser::parse_type_name_words() {
  Backtrack mark(*this);
  {
    Backtrack whole(*this);
    if (auto t = parse_data_type(); t && (at_end() || token_at(position_).token_type != TokenType::Var)) return std::nullopt;
  }
  std::string words;
  std::size_t count = 0;
  while (!at_end() && token_at(position_).token_type == TokenType::Var) {
    words += upper(token_at(position_).text) + " ";
    ++count;
    skip();
  }
  if (count < 2) return std::nullopt;
  std::optional<std::uint32_t> first, second;
  if (match(TokenType::LParen)) {
    auto a = parse_signed_number();
    if (!a) return std::nullopt;
    first = static_cast<std::uint32_t>(*a);
    if (match(TokenType::Comma)) {
      auto b = parse_signed_number();
      if (!b) return std::nullopt;
      second = static_cast<std::uint32_t>(*b);
    }
    if (!match(TokenType::RParen)) return std::nullopt;
  }
  mark.commit();
  auto has = [&](std::string_view w) { return words.find(w) != std::string::npos; };
  // INT inside a float's words (FLOATING POINT) makes SQLite's integer affinity, which keeps 3.5 as
  // 3.5 all the same: the column holds the floats its words name, which an integer would round.
  const bool floating = has("REAL") || has("FLOA") || has("DOUB");
  if (has("INT") && !floating) return DataType(DataType::BigInt{});
  if (has("CHAR") || has("CLOB") || has("TEXT"))
    return first ? DataType(DataType::VarChar{first, false}) : DataType(DataType::Text{});
  if (has("BLOB")) return DataType(DataType::Blob{});
  if (floating) return DataType(DataType::Double{});
  return DataType(DataType::Decimal{first, second});
}

Result<ColumnDef> Parser::parse_column_definition() {
  ColumnDef c;
  if (features_.dotted_column_names) {
    QL_TRY_ASSIGN(c.name, parse_identifier_or_placeholder());
    while (match(TokenType::Dot)) {
      QL_TRY(part, expect_name_mysql_aware());
      Identifier joined = ident(c.name.name + "." + part.name, c.name.quoted);
      joined.set_trailing_comments(std::move(part.trailing_comments_mut()));
      c.name = std::move(joined);
    }
  } else {
    QL_TRY_ASSIGN(c.name, expect_name_mysql_aware());
  }
  const bool typeless_expression =
      features_.typeless_column_expressions &&
      (check(TokenType::Default) || check(TokenType::Materialized) || check_name_word("ALIAS") ||
       check_name_word("EPHEMERAL"));
  // A computed column without a type is written GENERATED ALWAYS AS (...), which reads back here.
  const bool typeless_generated =
      check(TokenType::Generated) && (check_next(TokenType::Always) || check_next(TokenType::By));
  if (at_end() ? false : (check(TokenType::RParen) || check(TokenType::Comma) || typeless_expression)) {
    c.data_type = ddl::no_type();
    c.no_type = true;
  } else if (typeless_generated) {
    c.data_type = ddl::no_type();  // as a typeless AS (...) reads
  } else if (check(TokenType::As)) {
    c.data_type = ddl::no_type();
    skip();
    if (!at_end() && !check(TokenType::Comma) && !check(TokenType::RParen)) QL_TRY_VOID(parse_computed_column_body(c));
    return c;
  } else {
    const std::size_t type_start = position_;
    if (std::optional<DataType> words = features_.type_name_words ? parse_type_name_words() : std::nullopt)
      c.data_type = std::move(*words);
    else
      QL_TRY_ASSIGN(c.data_type, parse_data_type());
    if (features_.declared_column_type_text) keep_declared_type(c, type_start);
  }
  while (check_name_word("UNSIGNED") || check_name_word("ZEROFILL") || check_name_word("SIGNED")) {
    if (check_name_word("UNSIGNED")) c.unsigned_ = true;
    if (check_name_word("ZEROFILL")) c.zerofill = true;
    skip();
  }
  if (match_identifier_word("OPTIONS")) QL_TRY_ASSIGN(c.options, parse_optional_paren_list());
  for (;;) {
    QL_TRY(more, parse_column_option(c));
    if (!more) break;
  }
  return c;
}

// One clause of the option loop; false when the current token starts none and the column ends.
Result<bool> Parser::parse_column_option(ColumnDef& c) {
  if (at_end()) return false;
  switch (peek().token_type) {
    case TokenType::Not:
      if (check_next(TokenType::Null)) {
        skip(2);
        c.nullable = false;
        ddl::add(c, CK::NotNull);
        return true;
      }
      break;
    case TokenType::Null:
      skip();
      c.nullable = true;
      ddl::add(c, CK::Null);
      return true;
    case TokenType::PrimaryKey:
      if (!check_next(TokenType::Key)) break;
      skip(2);
      c.primary_key = true;
      if (match(TokenType::Asc)) c.primary_key_order = SortOrder::Asc;
      else if (match(TokenType::Desc)) c.primary_key_order = SortOrder::Desc;
      c.primary_key_clustering = parse_clustering_word();
      ddl::add(c, CK::PrimaryKey);
      return true;
    case TokenType::Unique: parse_column_unique(c); return true;
    case TokenType::Check: {
      skip();
      QL_TRY(read, parse_column_check(c));
      if (read) ddl::add(c, CK::Check);
      return true;
    }
    case TokenType::Constraint: QL_TRY_VOID(parse_named_column_constraint(c)); return true;
    case TokenType::AutoIncrement: QL_TRY_VOID(parse_auto_increment(c)); return true;
    case TokenType::Default: {
      skip();
      const std::size_t start = position_;
      if (features_.full_column_defaults) {
        QL_TRY_ASSIGN(c.default_, parse_expression());
      } else {
        // Operators up to the bitwise ones (DEFAULT 1 + 2); a comparison, IS or NOT would take
        // the NOT NULL that may follow as its operand.
        QL_TRY_ASSIGN(c.default_, parse_bitwise_or());
      }
      // DEFAULT 'x' COLLATE c collates the column, not the value (a collated value is bracketed):
      // the COLLATE is read again as the column's.
      if (c.default_->is(Kind::Collation)) {
        std::size_t depth = 0;
        for (std::size_t i = start; i < position_; ++i) {
          const TokenType t = token_at(i).token_type;
          if (t == TokenType::LParen || t == TokenType::LBracket) ++depth;
          else if ((t == TokenType::RParen || t == TokenType::RBracket) && depth) --depth;
          else if (t == TokenType::Collate && depth == 0) {
            position_ = i;
            break;
          }
        }
        while (c.default_->is(Kind::Collation)) {
          Expression inner = std::move(c.default_->get<Kind::Collation>().this_);
          c.default_ = std::move(inner);
        }
      }
      if (features_.default_names_are_text)
        if (const Column* name = c.default_->get_if<Kind::Column>(); name && !name->table())
          c.default_ = string_lit(name->name.name.str());
      // A repeated DEFAULT replaces the value and is written once, where the first stood.
      if (std::find(c.constraint_order.begin(), c.constraint_order.end(), CK::Default) == c.constraint_order.end())
        ddl::add(c, CK::Default);
      return true;
    }
    case TokenType::ForeignKey: {
      if (!check_next(TokenType::Key)) break;
      skip(2);
      QL_TRY_VOID(expect(TokenType::References));
      QL_TRY(ref, parse_foreign_key_ref());
      ref.has_foreign_key_keywords = true;
      c.constraints.push_back(ColumnConstraint::References{std::move(ref)});
      ddl::add(c, CK::References);
      return true;
    }
    case TokenType::On:
      if (!check_next(TokenType::Update)) break;
      skip(2);
      QL_TRY_ASSIGN(c.on_update, parse_unary());
      ddl::add(c, CK::OnUpdate);
      return true;
    case TokenType::References: {
      skip();
      QL_TRY(ref, parse_foreign_key_ref());
      c.constraints.push_back(ColumnConstraint::References{std::move(ref)});
      ddl::add(c, CK::References);
      return true;
    }
    case TokenType::Generated: QL_TRY_VOID(parse_generated_column(c)); return true;
    case TokenType::Collate: {
      skip();
      QL_TRY(name, parse_collation_name());
      c.constraints.push_back(ColumnConstraint::Collate{std::move(name)});
      ddl::add(c, CK::Collate);
      return true;
    }
    case TokenType::Comment: {
      skip();
      QL_TRY(text, expect_string());
      c.constraints.push_back(ColumnConstraint::Comment{std::move(text)});
      ddl::add(c, CK::Comment);
      return true;
    }
    default: break;
  }
  if (check_word("IDENTITY")) {
    QL_TRY_VOID(parse_auto_increment(c));
    return true;
  }
  return parse_column_attribute(c);
}

void Parser::parse_column_unique(ColumnDef& c) {
  skip();
  c.unique = true;
  if (features_.column_unique_key_words) (void)match(TokenType::Key);
  if (check_word("NULLS") && check_word_at(1, "NOT") && check_word_at(2, "DISTINCT")) {
    skip(3);
    c.unique_nulls_not_distinct = true;
  } else if (check_word("NULLS") && check_word_at(1, "DISTINCT")) {
    skip(2);  // what every unique key does
  }
  ddl::add(c, CK::Unique);
}

// After CHECK: whether a condition was read. Without a parenthesis only some dialects read one.
Result<bool> Parser::parse_column_check(ColumnDef& c) {
  if (match(TokenType::LParen)) {
    QL_TRY(e, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    c.constraints.push_back(ColumnConstraint::Check{std::move(e)});
    return true;
  }
  if (features_.unparenthesised_checks) {
    QL_TRY(e, parse_or());
    c.constraints.push_back(ColumnConstraint::Check{std::move(e)});
    return true;
  }
  return false;
}

Result<void> Parser::parse_named_column_constraint(ColumnDef& c) {
  skip();
  QL_TRY(name, expect_identifier());
  if (check_seq({TokenType::Not, TokenType::Null})) {
    skip(2);
    c.nullable = false;
    c.not_null_constraint_name = std::move(name);
    ddl::add(c, CK::NotNull);
  } else if (check_seq({TokenType::PrimaryKey, TokenType::Key})) {
    skip(2);
    c.primary_key = true;
    c.primary_key_constraint_name = std::move(name);
    c.primary_key_clustering = parse_clustering_word();
    ddl::add(c, CK::PrimaryKey);
  } else if (match(TokenType::References)) {
    QL_TRY(ref, parse_foreign_key_ref());
    ref.constraint_name = std::move(name);
    c.constraints.push_back(ColumnConstraint::References{std::move(ref)});
    ddl::add(c, CK::References);
  } else if (check(TokenType::Unique)) {
    parse_column_unique(c);
    c.unique_constraint_name = std::move(name);
  } else if (match(TokenType::Check)) {
    c.check_constraint_name = std::move(name);
    QL_TRY(read, parse_column_check(c));
    (void)read;  // a named CHECK is recorded in the order even without its condition
    ddl::add(c, CK::Check);
  }
  return {};
}

// COLLATE a.b: the parts joined by dots, a quoted part written between double quotes.
Result<Identifier> Parser::parse_collation_name() {
  QL_TRY(out, parse_identifier_or_placeholder());
  while (match(TokenType::Dot)) {
    if (out.quoted || !out.trailing_comments().empty() || out.span()) out = ident(out.quoted ? out.name : out.name);
    QL_TRY(part, parse_identifier_or_placeholder());
    out.name += "." + (part.quoted ? double_quoted_text(part.name) : part.name.str());
  }
  return out;
}

// ------------------------------------------------------------------ REFERENCES target

Result<ForeignKeyRef> Parser::parse_foreign_key_ref() {
  ForeignKeyRef r;
  QL_TRY_ASSIGN(r.table, parse_table_name());
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(r.columns, parse_dotted_name());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match(TokenType::Match)) r.match_type = parse_match_word();
  bool any_action = false;
  const bool delete_first = check_seq({TokenType::On, TokenType::Delete});
  if (delete_first || check_seq({TokenType::On, TokenType::Update})) {
    any_action = true;
    r.on_update_first = !delete_first;
    skip(2);
    QL_TRY(first, parse_referential_action());
    (delete_first ? r.on_delete : r.on_update) = first;
    if (check_seq({TokenType::On, delete_first ? TokenType::Update : TokenType::Delete})) {
      skip(2);
      QL_TRY(second, parse_referential_action());
      (delete_first ? r.on_update : r.on_delete) = second;
    }
  }
  if (!r.match_type && match(TokenType::Match)) {
    r.match_after_actions = any_action;
    r.match_type = parse_match_word();
  }
  if (check_name_word("DEFERRABLE")) {
    skip();
    r.deferrable = true;
  } else if (check(TokenType::Not) && peek_at(1) && is_name_token(peek_at(1)->token_type) &&
             parser::eq_word(peek_at(1)->text, "DEFERRABLE")) {
    skip(2);
    r.deferrable = false;
  }
  return r;
}

std::optional<MatchType> Parser::parse_match_word() {
  if (check(TokenType::Identifier) || check(TokenType::Var)) {
    const std::string w = upper(take_text());
    if (w == "SIMPLE") return MatchType::Simple;
    if (w == "PARTIAL") return MatchType::Partial;
    return std::nullopt;
  }
  if (match(TokenType::Full)) return MatchType::Full;
  return std::nullopt;
}

Result<ReferentialAction> Parser::parse_referential_action() {
  if (match(TokenType::Cascade)) return ReferentialAction::Cascade;
  if (check_seq({TokenType::Set, TokenType::Null})) {
    skip(2);
    return ReferentialAction::SetNull;
  }
  if (check_seq({TokenType::Set, TokenType::Default})) {
    skip(2);
    return ReferentialAction::SetDefault;
  }
  if (match(TokenType::Restrict)) return ReferentialAction::Restrict;
  if (match(TokenType::No)) {
    if (check(TokenType::Var) && parser::eq_word(peek().text, "ACTION")) skip();
    return ReferentialAction::NoAction;
  }
  return fail<Msg::expected_referential_action>();
}

// ------------------------------------------------------------------ generated, identity and computed columns

Result<void> Parser::parse_generated_column(ColumnDef& c) {
  skip();
  GeneratedAsIdentity g;
  if (match(TokenType::By)) {
    QL_TRY_VOID(expect(TokenType::Default));
    if (check_seq({TokenType::On, TokenType::Null})) {
      skip(2);
      g.on_null = true;
    }
  } else {
    QL_TRY_VOID(expect(TokenType::Always));
    g.always = true;
  }
  QL_TRY_VOID(expect(TokenType::As));
  if (match(TokenType::LParen)) {
    ComputedColumn cc;
    QL_TRY_ASSIGN(cc.expression, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    if (match_identifier_word("STORED")) {
      cc.persisted = true;
      cc.persistence_kind = "STORED";
    } else if (match_identifier_word("VIRTUAL")) {
      cc.persistence_kind = "VIRTUAL";
    }
    c.constraints.push_back(ColumnConstraint::ComputedColumn{std::move(cc)});
    ddl::add(c, CK::ComputedColumn);
    return {};
  }
  if (match(TokenType::Row)) {
    GeneratedAsRow row;
    if (match(TokenType::Start)) {
      row.start = true;
    } else {
      QL_TRY_VOID(expect(TokenType::End));
    }
    row.hidden = match_identifier_word("HIDDEN");
    c.constraints.push_back(ColumnConstraint::GeneratedAsRow{row});
    ddl::add(c, CK::GeneratedAsRow);
    return {};
  }
  if (match(TokenType::Identity) && match(TokenType::LParen)) QL_TRY_VOID(parse_identity_options(g));
  c.constraints.push_back(ColumnConstraint::GeneratedAsIdentity{std::move(g)});
  ddl::add(c, CK::GeneratedAsIdentity);
  return {};
}

// The options of IDENTITY ( ... ); a word no option starts is passed over. The list ends at its
// closing parenthesis, or fails when the tokens run out before it.
Result<void> Parser::parse_identity_options(GeneratedAsIdentity& g) {
  while (!at_end() && !check(TokenType::RParen)) {
    if (match(TokenType::Start)) {
      match(TokenType::With);
      QL_TRY_ASSIGN(g.start, parse_unary());
    } else if (match(TokenType::Increment)) {
      match(TokenType::By);
      QL_TRY_ASSIGN(g.increment, parse_unary());
    } else if (match(TokenType::Minvalue)) {
      QL_TRY_ASSIGN(g.minvalue, parse_unary());
    } else if (match(TokenType::Maxvalue)) {
      QL_TRY_ASSIGN(g.maxvalue, parse_unary());
    } else if (match(TokenType::Cycle)) {
      g.cycle = true;
    } else if (check_seq({TokenType::No, TokenType::Cycle})) {
      skip(2);
      g.cycle = false;
    } else {
      skip();
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

Result<void> Parser::parse_auto_increment(ColumnDef& c) {
  skip();
  c.auto_increment = true;
  ddl::add(c, CK::AutoIncrement);
  // A numbering may count down or start below zero: IDENTITY(-1, -1).
  const auto signed_value = [this]() -> Result<Expression> {
    const bool negative = match(TokenType::Dash);
    QL_TRY(value, parse_primary());
    if (!negative) return value;
    return unary<Kind::Neg>(std::move(value));
  };
  if (check_word("START")) {
    skip();
    QL_TRY_ASSIGN(c.auto_increment_start, signed_value());
    if (check_word("INCREMENT")) {
      skip();
      QL_TRY_ASSIGN(c.auto_increment_increment, signed_value());
    }
    if (match_identifier_word("NOORDER")) c.auto_increment_order = false;
    else if (match(TokenType::Order)) c.auto_increment_order = true;
  } else if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(c.auto_increment_start, signed_value());
    if (match(TokenType::Comma)) QL_TRY_ASSIGN(c.auto_increment_increment, signed_value());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return {};
}

// After AS: the expression, in parentheses or (as SQL Server reads it) without, and what says how
// it is kept.
Result<void> Parser::parse_computed_column_body(ColumnDef& c) {
  const bool parenthesized = match(TokenType::LParen);
  ComputedColumn cc;
  QL_TRY_ASSIGN(cc.expression, parse_expression());
  if (parenthesized) QL_TRY_VOID(expect(TokenType::RParen));
  if (check_name_like()) {
    if (match_identifier_word("STORED")) {
      cc.persisted = true;
      cc.persistence_kind = "STORED";
    } else if (match_identifier_word("VIRTUAL")) {
      cc.persistence_kind = "VIRTUAL";
    } else if (match_identifier_word("PERSISTED")) {
      cc.persisted = true;
      cc.persistence_kind = "PERSISTED";
      const bool ends = at_end() || check(TokenType::RParen) || check(TokenType::Comma) ||
                        check(TokenType::Semicolon) || check(TokenType::Not);
      if (!ends) {
        if (check_word("AUTO")) {
          skip();
        } else if (check(TokenType::Identifier) || check(TokenType::Var) || is_non_reserved_keyword()) {
          QL_TRY(type, parse_data_type());
          cc.data_type = std::move(type);
        }
      }
      if (check_seq({TokenType::Not, TokenType::Null})) {
        skip(2);
        cc.not_null = true;
      }
    }
  }
  c.constraints.push_back(ColumnConstraint::ComputedColumn{std::move(cc)});
  ddl::add(c, CK::ComputedColumn);
  return {};
}

// ------------------------------------------------------------------ dialect attributes and ClickHouse expressions

// Rows 15 to 27 of the option loop: attributes that set a field, and the words passed over.
Result<bool> Parser::parse_column_attribute(ColumnDef& c) {
  if (check_name_word("VISIBLE") || check_name_word("INVISIBLE")) {
    c.visible = parser::eq_word(take_text(), "VISIBLE");
    return true;
  }
  if (check_name_word("ENCODE")) {
    skip();
    QL_TRY_ASSIGN(c.encoding, parse_identifier());
    ddl::add(c, CK::Encode);
    return true;
  }
  if (features_.column_format_attribute && match(TokenType::Format)) {
    QL_TRY_ASSIGN(c.format, expect_string());
    return true;
  }
  QL_TRY(teradata, parse_character_attribute(c));
  if (teradata) return true;
  if (check_word("NOT") && check_word_at(1, "FOR") && check_word_at(2, "REPLICATION")) {
    skip(3);
    c.not_for_replication = true;
    return true;
  }
  if (match(TokenType::Not)) {
    if (match_identifier_word("CASESPECIFIC")) {
      c.casespecific = false;
      return true;
    }
    return parse_column_tail_option(c, true);
  }
  return parse_column_tail_option(c, true);
}

// The Teradata attributes of a character column.
Result<bool> Parser::parse_character_attribute(ColumnDef& c) {
  if (!check_name_like()) return false;
  if (match_identifier_word("TITLE")) {
    QL_TRY_ASSIGN(c.title, expect_string());
  } else if (match_identifier_word("INLINE")) {
    match_identifier_word("LENGTH");
    QL_TRY(n, parse_signed_number());
    c.inline_length = static_cast<std::uint64_t>(n);
  } else if (match_identifier_word("COMPRESS")) {
    if (match(TokenType::LParen)) {
      QL_TRY(values, parse_named_expression_list(4));
      QL_TRY_VOID(expect(TokenType::RParen));
      c.compress = std::move(values);
    } else if (check(TokenType::String)) {
      QL_TRY(value, parse_primary());
      c.compress = std::vector<Expression>{};
      c.compress->push_back(std::move(value));
    } else {
      c.compress = std::vector<Expression>{};
    }
  } else if (match_identifier_word("CHARACTER")) {
    match(TokenType::Set);
    QL_TRY_ASSIGN(c.character_set, parse_identifier());
  } else if (match_identifier_word("CHARSET")) {
    // MySQL's synonym of CHARACTER SET.
    QL_TRY_ASSIGN(c.character_set, parse_identifier());
  } else if (match_identifier_word("UPPERCASE")) {
    c.uppercase = true;
  } else if (match_identifier_word("CASESPECIFIC")) {
    c.casespecific = true;
  } else {
    return false;
  }
  return true;
}

// From TAG on (with_tag: a WITH may still introduce one).
Result<bool> Parser::parse_column_tail_option(ColumnDef& c, bool with_tag) {
  if (with_tag && (check_word("TAG") || check(TokenType::With))) {
    if (match(TokenType::With) && !check_word("TAG")) return parse_column_tail_option(c, false);
    skip();
    Tags t;
    QL_TRY_ASSIGN(t.expressions, parse_tag_list());
    c.constraints.push_back(ColumnConstraint::Tags{std::move(t)});
    ddl::add(c, CK::Tags);
    return true;
  }
  if (check_name_word("CODEC") || check_name_word("STATISTICS")) {
    const bool codec = check_name_word("CODEC");
    skip();
    QL_TRY_VOID(expect(TokenType::LParen));
    const std::size_t from = position_;
    skip_parenthesised_body();
    if (codec) c.codec = join_tokens(from, position_);
    QL_TRY_VOID(expect(TokenType::RParen));
    return true;
  }
  if (check_name_word("EPHEMERAL")) {
    QL_TRY_VOID(parse_ephemeral(c));
    return true;
  }
  if (match_identifier_word("ALIAS")) {
    QL_TRY_ASSIGN(c.alias_expr, parse_or());
    return true;
  }
  if (check(TokenType::Materialized) && !check_next(TokenType::View)) {
    skip();
    QL_TRY_ASSIGN(c.materialized_expr, parse_or());
    return true;
  }
  if (check(TokenType::As)) {
    skip();
    if (check(TokenType::LParen)) QL_TRY_VOID(parse_computed_column_body(c));
    return true;
  }
  if (features_.dictionary_column_attributes) {
    if (match_identifier_word("EXPRESSION")) {
      QL_TRY_ASSIGN(c.materialized_expr, parse_or());
      return true;
    }
    if (match_identifier_word("HIERARCHICAL") || match_identifier_word("IS_OBJECT_ID") ||
        match_identifier_word("INJECTIVE") || match_identifier_word("BIDIRECTIONAL"))
      return true;
  }
  if (match_identifier_word("TTL")) {
    QL_TRY_ASSIGN(c.ttl_expr, parse_expression());
    return true;
  }
  if (match_identifier_word("DEFERRABLE") || match_identifier_word("DEFERRED") || match_identifier_word("IMMEDIATE"))
    return true;
  if (features_.dictionary_column_attributes && check_seq({TokenType::Settings, TokenType::LParen})) {
    skip(2);
    skip_parenthesised_body();
    QL_TRY_VOID(expect(TokenType::RParen));
    return true;
  }
  return false;
}

// With the cursor after an opening parenthesis: up to its closing one (not consumed), or the end.
void Parser::skip_parenthesised_body() {
  std::size_t depth = 1;
  while (!at_end()) {
    if (check(TokenType::LParen)) ++depth;
    if (check(TokenType::RParen) && --depth == 0) return;
    skip();
  }
}

Result<void> Parser::parse_ephemeral(ColumnDef& c) {
  skip();
  auto ends_value = [this] {
    return at_end() || check(TokenType::RParen) || check(TokenType::Comma) || check_name_word("CODEC") ||
           check(TokenType::Comment) || check_name_word("TTL");
  };
  if (ends_value()) {
    c.ephemeral = std::optional<Expression>();
    return {};
  }
  QL_TRY(value, try_parse_bitwise_or());
  c.ephemeral = std::optional<Expression>(value ? std::move(*value) : Expression::make<Kind::Null>());
  if (c.no_type && !ends_value()) {
    QL_TRY_ASSIGN(c.data_type, parse_data_type());
    c.no_type = false;
  }
  return {};
}

// TAG ( name = value, ... ), at the parenthesis.
Result<std::vector<Expression>> Parser::parse_tag_list() {
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<Expression> tags;
  do {
    QL_TRY(name, parse_identifier());
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(value, parse_primary());
    Property p;
    p.this_ = ddl::identifier_node(ident(std::move(name)));
    p.value = std::move(value);
    tags.push_back(Expression::make<Kind::Property>(std::move(p)));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return tags;
}

// ------------------------------------------------------------------ column specs

// The type of a column spec, if one stands here: words that start a column option are no type,
// and a type that does not read leaves the cursor where it was.
std::optional<DataType> Parser::try_parse_column_type() {
  if (at_end()) return std::nullopt;
  const bool name_token = check(TokenType::Identifier) || check(TokenType::Var);
  if (!name_token && !is_non_reserved_keyword()) return std::nullopt;
  if (name_token && check_name_word("PATH")) return std::nullopt;
  if (features_.typeless_column_expressions &&
      (check_name_word("ALIAS") || check_name_word("EPHEMERAL") || check(TokenType::Materialized)))
    return std::nullopt;
  Backtrack mark(*this);
  auto type = parse_data_type();
  if (!type) return std::nullopt;
  mark.commit();
  return std::move(type).value();
}

// One column constraint of a column spec, as an expression node; nothing when none starts here.
Result<std::optional<Expression>> Parser::parse_column_constraint_node() {
  if (at_end()) return std::nullopt;
  if (check(TokenType::Constraint)) {
    Backtrack mark(*this);
    skip();
    QL_TRY(name, try_parse_identifier());
    if (!name) return std::nullopt;
    QL_TRY(inner, parse_column_constraint_node());
    if (!inner) return std::nullopt;
    mark.commit();
    return inner;
  }
  if (check(TokenType::PrimaryKey) && check_next(TokenType::Key)) {
    skip(2);
    return found(parse_primary_key_clause(false, false));
  }
  if (check(TokenType::AutoIncrement) || check_name_word("AUTO_INCREMENT") || check_name_word("AUTOINCREMENT")) {
    skip();
    return std::optional<Expression>(Expression::make<Kind::AutoIncrementColumnConstraint>(AutoIncrementColumnConstraint{}));
  }
  if (check_name_word("PATH")) {
    skip();
    PathColumnConstraint p;
    QL_TRY_ASSIGN(p.this_, parse_primary());
    return std::optional<Expression>(Expression::make<Kind::PathColumnConstraint>(std::move(p)));
  }
  // Kept by no field of a column spec: read so the spec goes on after them.
  if (check_seq({TokenType::Comment, TokenType::String})) {
    skip(2);
    return std::optional<Expression>(Expression::make<Kind::CommentColumnConstraint>(CommentColumnConstraint{}));
  }
  if (match(TokenType::Collate)) {
    QL_TRY(collation, parse_collation_name());
    return std::optional<Expression>(ddl::identifier_node(std::move(collation)));
  }
  return parse_constraint_expression();
}

// name [type] constraints and, where the dialect has them, the MATERIALIZED, ALIAS, EPHEMERAL,
// CODEC and TTL options; nothing when the element does not start with a name.
Result<std::optional<Expression>> Parser::parse_column_spec() {
  QL_TRY(value, parse_simple_value());
  if (!value) return std::nullopt;
  ColumnDef c;
  if (Identifier* id = value->get_if<Kind::Identifier>()) {
    c.name = std::move(*id);
  } else if (Column* col = value->get_if<Kind::Column>()) {
    c.name = std::move(col->name);
  } else if (const Var* v = value->get_if<Kind::Var>()) {
    c.name = ident(v->this_);
  } else {
    return std::nullopt;
  }
  // Before the type: the type reader would take FOR for a type name.
  if (check_word("FOR") && check_word_at(1, "ORDINALITY")) {
    skip(2);
    c.data_type = DataType(DataType::Unknown{});
    return std::optional<Expression>(Expression::make<Kind::ColumnDef>(std::move(c)));
  }
  std::optional<DataType> type = try_parse_column_type();
  c.data_type = type ? std::move(*type) : DataType(DataType::Unknown{});
  for (;;) {
    QL_TRY(node, parse_column_constraint_node());
    if (node) {
      add_column_spec_constraint(c, std::move(*node));
      continue;
    }
    if (!features_.typeless_column_expressions) break;
    if (check(TokenType::Materialized) && !check_next(TokenType::View)) {
      skip();
      QL_TRY_ASSIGN(c.materialized_expr, parse_or());
    } else if (check_name_word("ALIAS")) {
      skip();
      QL_TRY_ASSIGN(c.alias_expr, parse_or());
    } else if (check_name_word("EPHEMERAL")) {
      skip();
      const bool bare = at_end() || check(TokenType::RParen) || check(TokenType::Comma) ||
                        check(TokenType::Comment) || check_name_word("CODEC") || check_name_word("TTL");
      if (bare) {
        c.ephemeral.emplace();
      } else {
        QL_TRY(e, try_parse_bitwise_or());
        c.ephemeral = std::optional<Expression>(e ? std::move(*e) : Expression::make<Kind::Null>());
      }
    } else if (check_name_word("CODEC")) {
      skip();
      QL_TRY_VOID(expect(TokenType::LParen));
      const std::size_t from = position_;
      std::size_t depth = 1;
      while (!at_end()) {
        if (check(TokenType::LParen)) ++depth;
        if (check(TokenType::RParen) && --depth == 0) break;
        skip();
      }
      c.codec = join_tokens(from, position_);
      QL_TRY_VOID(expect(TokenType::RParen));
    } else if (check_name_word("TTL")) {
      skip();
      QL_TRY_ASSIGN(c.ttl_expr, parse_expression());
    } else {
      break;
    }
  }
  return std::optional<Expression>(Expression::make<Kind::ColumnDef>(std::move(c)));
}

// What a constraint node of a column spec sets in its record; kinds the record has no field for
// are dropped.
void Parser::add_column_spec_constraint(ColumnDef& c, Expression node) {
  switch (node.kind()) {
    case Kind::NotNullColumnConstraint:
      if (node.get<Kind::NotNullColumnConstraint>().allow_null) return;
      c.nullable = false;
      c.constraints.push_back(ColumnConstraint(ColumnConstraint::NotNull{}));
      return;
    case Kind::PrimaryKeyColumnConstraint:
    case Kind::PrimaryKey:
      c.primary_key = true;
      c.constraints.push_back(ColumnConstraint(ColumnConstraint::PrimaryKey{}));
      return;
    case Kind::UniqueColumnConstraint:
      c.unique = true;
      c.constraints.push_back(ColumnConstraint(ColumnConstraint::Unique{}));
      return;
    case Kind::AutoIncrementColumnConstraint: c.auto_increment = true; return;
    case Kind::DefaultColumnConstraint: {
      Expression value = std::move(node.get<Kind::DefaultColumnConstraint>().this_);
      c.default_ = value.clone();
      c.constraints.push_back(ColumnConstraint(ColumnConstraint::Default{std::move(value)}));
      return;
    }
    case Kind::CheckColumnConstraint:
      c.constraints.push_back(ColumnConstraint(ColumnConstraint::Check{std::move(node.get<Kind::CheckColumnConstraint>().this_)}));
      return;
    case Kind::PathColumnConstraint:
      c.constraints.push_back(ColumnConstraint(ColumnConstraint::Path{std::move(node.get<Kind::PathColumnConstraint>().this_)}));
      ddl::add(c, ColumnConstraintKind::Path);
      return;
    default: return;
  }
}

}  // namespace vernatic
