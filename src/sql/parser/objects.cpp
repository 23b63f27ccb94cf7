// CREATE INDEX and CREATE SEQUENCE, each at its object word after the CREATE dispatch has read
// CREATE and the words before it.
#include <algorithm>
#include <cctype>
#include <optional>

#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

// CREATE [UNIQUE] [CLUSTERED ...] INDEX [CONCURRENTLY] [IF NOT EXISTS] name ON t [USING m] (items)
//   [INCLUDE (c, ...)] [NULLS [NOT] DISTINCT] [WITH (k = v, ...)] [WHERE p] [ON filegroup]
Result<Expression> Parser::parse_create_index(bool unique, std::optional<std::string> clustered) {
  const std::size_t head = position_;
  QL_TRY_VOID(expect(TokenType::Index));
  CreateIndex ix;
  ix.unique = unique;
  ix.clustered = std::move(clustered);
  ix.concurrently = match_identifier_word("CONCURRENTLY");
  ix.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  // ON at once: an index the engine names itself, which IF NOT EXISTS has no name to look for.
  if (ix.if_not_exists && check(TokenType::On)) return fail<Msg::index_if_not_exists_without_name>();
  if (!check(TokenType::On)) QL_TRY_ASSIGN(ix.name, parse_name_token());
  QL_TRY_VOID(expect(TokenType::On));
  QL_TRY_ASSIGN(ix.table, parse_table_name());
  if (match(TokenType::Using)) QL_TRY_ASSIGN(ix.using_, expect_identifier());
  if (match(TokenType::LParen)) {
    QL_TRY_ASSIGN(ix.columns, parse_index_columns());
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (!(ix.clustered && ix.clustered->find("COLUMNSTORE") != std::string::npos)) {
    if (!features_.create_index_as_text) QL_TRY_VOID(expect(TokenType::LParen));
    return create_index_as_command(ix);
  }
  if (match_identifier_word("INCLUDE")) {
    QL_TRY_VOID(expect(TokenType::LParen));
    do {
      QL_TRY(name, parse_name_token());
      ix.include_columns.push_back(std::move(name));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  // NULLS NOT DISTINCT: a key that takes one NULL, not any number of them. The index is kept as
  // written, for the engines that have such keys; NULLS DISTINCT says what every key does, and an
  // index that is no key takes any rows either way.
  if (!ix.unique && check_word("NULLS") && check_word_at(1, "NOT") && check_word_at(2, "DISTINCT")) skip(3);
  if (check_word("NULLS") && check_word_at(1, "NOT") && check_word_at(2, "DISTINCT")) {
    const bool clustered_word = ix.clustered.has_value();
    while (!at_end() && !check(TokenType::Semicolon)) skip();
    Raw r;
    r.sql = std::string(ix.unique ? "CREATE UNIQUE " : "CREATE ") + (clustered_word ? *ix.clustered + " " : "") +
            (!sql_.empty() ? source_slice(head, position_ - 1) : join_tokens(head, position_));
    return Expression::make<Kind::Raw>(std::move(r));
  }
  if (check_word("NULLS") && check_word_at(1, "DISTINCT")) skip(2);
  if (check(TokenType::With) && check_next(TokenType::LParen)) {
    skip();
    QL_TRY_ASSIGN(ix.with_options, parse_with_properties());
  }
  if (match(TokenType::Where)) QL_TRY_ASSIGN(ix.where_clause, parse_expression());
  if (match(TokenType::On)) QL_TRY_ASSIGN(ix.on_filegroup, parse_index_filegroup());
  return Expression::make<Kind::CreateIndex>(std::move(ix));
}

// ON fg or ON scheme(col, ...): quoted names in brackets, a comma and a blank between columns.
Result<std::string> Parser::parse_index_filegroup() {
  std::string text = advance().text;
  if (!match(TokenType::LParen)) return text;
  text += "(";
  while (true) {
    const Token t = advance();
    text += t.token_type == TokenType::QuotedIdentifier ? "[" + t.text + "]" : t.text;
    if (!match(TokenType::Comma)) break;
    text += ", ";
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return text + ")";
}

// The index of a ClickHouse table defined by an expression: the statement kept as text.
Expression Parser::create_index_as_command(const CreateIndex& ix) {
  std::string text = ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  text += ix.name.name + " ON ";
  if (ix.table.schema) text += ix.table.schema->name + ".";
  text += ix.table.name.name;
  while (!at_end() && !check(TokenType::Semicolon)) {
    const Token& t = peek();
    text += " ";
    // A prefixed literal (b'x') or a string with escapes goes back as it was written: its text
    // alone has lost what a re-read depends on.
    if (t.token_type == TokenType::QuotedIdentifier) text += double_quoted_text(t.text);
    else text += written_token(position_, false);
    skip();
  }
  Command c;
  c.this_ = std::move(text);
  return Expression::make<Kind::Command>(std::move(c));
}

// The key items after the opening parenthesis; the caller reads the closing one.
Result<std::vector<IndexColumn>> Parser::parse_index_columns() {
  std::vector<IndexColumn> items;
  do {
    IndexColumn item;
    if (auto prefix = key_prefix_length()) {
      // name(n): the column's first n characters, whatever word names it (first, year, count).
      const bool quoted = check(TokenType::QuotedIdentifier);
      item.column = ident(take_text(), quoted);
      for (int i = 0; i < 3; ++i) skip();
      item.prefix_length = *prefix;
      if (match(TokenType::Asc)) item.asc = true;
      else if (match(TokenType::Desc)) item.desc = true;
      items.push_back(std::move(item));
      continue;
    }
    QL_TRY(e, parse_expression());
    // The brackets of a key, (a + b), are the key's syntax: the writer puts back what the target needs.
    e = take_without_parens(std::move(e));
    if (auto* i = e.get_if<Kind::Identifier>()) {
      item.column = std::move(*i);
    } else if (auto* c = e.get_if<Kind::Column>()) {
      item.column = std::move(c->name);
    } else {
      // An expression key (lower(a), (a + b)) is kept whole, under no column name.
      item.column = ident("?");
      item.expression = std::move(e);
    }
    if (!at_end() && is_name_token(peek().token_type)) {
      std::string opclass = take_text();
      while (match(TokenType::Dot)) {
        opclass += ".";
        if (!at_end() && (is_name_token(peek().token_type) || can_be_alias())) opclass += take_text();
      }
      item.opclass = std::move(opclass);
    }
    if (match(TokenType::Asc)) item.asc = true;
    else if (match(TokenType::Desc)) item.desc = true;
    if (match(TokenType::Nulls)) {
      if (match(TokenType::First)) item.nulls_first = true;
      else if (match(TokenType::Last)) item.nulls_first = false;
    }
    items.push_back(std::move(item));
  } while (match(TokenType::Comma));
  return items;
}

// The n of a key part name(n) where the dialect reads it as a prefix length: a word, then (n) and
// the end of the part. An expression key is bracketed there, so nothing else has this shape.
std::optional<std::uint32_t> Parser::key_prefix_length() const {
  if (!features_.key_prefix_lengths || at_end()) return std::nullopt;
  const Token& name = peek();
  const bool word = name.token_type == TokenType::QuotedIdentifier ||
                    (!name.text.empty() && std::all_of(name.text.begin(), name.text.end(), [](char ch) {
                      return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$';
                    }));
  const Token* open = peek_at(1);
  const Token* digits = peek_at(2);
  const Token* close = peek_at(3);
  if (!word || !open || !digits || !close || open->token_type != TokenType::LParen ||
      digits->token_type != TokenType::Number || close->token_type != TokenType::RParen)
    return std::nullopt;
  const Token* after = peek_at(4);
  if (after && !(after->token_type == TokenType::Comma || after->token_type == TokenType::RParen ||
                 after->token_type == TokenType::Asc || after->token_type == TokenType::Desc))
    return std::nullopt;
  const std::string_view text = digits->text;
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const std::uint32_t n = static_cast<std::uint32_t>(std::stoul(std::string(text)));
  if (n == 0) return std::nullopt;
  return n;
}

// CREATE [OR REPLACE] [TEMPORARY] SEQUENCE [IF NOT EXISTS] name [AS type] [WITH] option...
Result<Expression> Parser::parse_create_sequence(bool temporary, bool or_replace) {
  QL_TRY_VOID(expect(TokenType::Sequence));
  CreateSequence s;
  s.if_not_exists = match_seq({TokenType::If, TokenType::Not, TokenType::Exists});
  QL_TRY_ASSIGN(s.name, parse_table_name());
  s.temporary = temporary;
  s.or_replace = or_replace;
  if (match(TokenType::As)) {
    QL_TRY(type, parse_data_type());
    s.as_type = std::move(type);
  }
  (void)match(TokenType::With);
  while (true) {
    (void)match(TokenType::Comma);
    if (at_end()) break;
    QL_TRY(kind, parse_sequence_option(s));
    if (!kind) break;
    s.property_order.push_back(*kind);
  }
  return Expression::make<Kind::CreateSequence>(std::move(s));
}

// One option of CREATE SEQUENCE, or nothing at a token that starts none.
Result<std::optional<SequencePropertyKind>> Parser::parse_sequence_option(CreateSequence& s) {
  using K = SequencePropertyKind;
  const auto modifier = [this]() -> std::string {
    if (match_identifier_word("EXTEND")) return "EXTEND";
    if (match_identifier_word("NOEXTEND")) return "NOEXTEND";
    return "";
  };
  if (match(TokenType::Start)) {
    (void)match(TokenType::With);
    (void)match(TokenType::Eq);
    QL_TRY_ASSIGN(s.start, parse_signed_integer());
    return K::Start;
  }
  if (match(TokenType::Increment) || match_identifier_word("INCREMENT")) {
    (void)match(TokenType::By);
    (void)match(TokenType::Eq);
    QL_TRY_ASSIGN(s.increment, parse_signed_integer());
    return K::Increment;
  }
  if (match(TokenType::Minvalue)) {
    QL_TRY(n, parse_signed_integer());
    s.minvalue = SequenceBound(SequenceBound::Value{n});
    return K::Minvalue;
  }
  if (match(TokenType::Maxvalue)) {
    QL_TRY(n, parse_signed_integer());
    s.maxvalue = SequenceBound(SequenceBound::Value{n});
    return K::Maxvalue;
  }
  if (match(TokenType::Cache)) {
    QL_TRY_ASSIGN(s.cache, parse_signed_integer());
    return K::Cache;
  }
  if (match(TokenType::No)) {
    if (match(TokenType::Minvalue)) {
      s.minvalue = SequenceBound(SequenceBound::None{});
      return K::Minvalue;
    }
    if (match(TokenType::Maxvalue)) {
      s.maxvalue = SequenceBound(SequenceBound::None{});
      return K::Maxvalue;
    }
    if (match(TokenType::Cache) || match_identifier_word("CACHE")) return K::NoCache;
    if (match(TokenType::Cycle)) {
      s.cycle = false;
      return K::NoCycle;
    }
    return std::nullopt;  // NO stays consumed
  }
  if (match_identifier_word("NOMINVALUE")) {
    s.minvalue = SequenceBound(SequenceBound::None{});
    return K::NoMinvalueWord;
  }
  if (match_identifier_word("NOMAXVALUE")) {
    s.maxvalue = SequenceBound(SequenceBound::None{});
    return K::NoMaxvalueWord;
  }
  if (match_identifier_word("NOCACHE")) return K::NoCacheWord;
  if (match(TokenType::Cycle)) {
    s.cycle = true;
    return K::Cycle;
  }
  if (match(TokenType::NoCycle)) {
    s.cycle = false;
    return K::NoCycleWord;
  }
  if (match(TokenType::Owned)) {
    QL_TRY_VOID(expect(TokenType::By));
    if (match_identifier_word("NONE")) {
      s.owned_by.reset();
      s.owned_by_none = true;
    } else {
      QL_TRY_ASSIGN(s.owned_by, parse_table_name());
    }
    return K::OwnedBy;
  }
  if (match(TokenType::Order)) {
    s.order = true;
    return K::Order;
  }
  if (match_identifier_word("NOORDER")) {
    s.order = false;
    return K::NoOrder;
  }
  if (match(TokenType::Comment) || match_identifier_word("COMMENT")) {
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY(text, expect(TokenType::String));
    s.comment = text.text;
    return K::Comment;
  }
  if (match_identifier_word("SHARING")) {
    QL_TRY_VOID(expect(TokenType::Eq));
    QL_TRY_ASSIGN(s.sharing, parse_identifier());
    return K::Sharing;
  }
  if (match(TokenType::Keep) || match_identifier_word("KEEP")) return K::Keep;
  if (match_identifier_word("NOKEEP")) return K::NoKeep;
  if (match_identifier_word("SCALE")) {
    s.scale_modifier = modifier();
    return K::Scale;
  }
  if (match_identifier_word("NOSCALE")) return K::NoScale;
  if (match_identifier_word("SHARD")) {
    s.shard_modifier = modifier();
    return K::Shard;
  }
  if (match_identifier_word("NOSHARD")) return K::NoShard;
  if (match_identifier_word("SESSION")) return K::Session;
  if (match_identifier_word("GLOBAL")) return K::Global;
  return std::nullopt;
}

}  // namespace vernatic
