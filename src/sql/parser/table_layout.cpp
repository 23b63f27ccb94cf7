// Where a table's rows live: the Hive and Spark layout clauses, the trailing PARTITION BY and
// CLUSTER BY in their text and structured forms, and the RANGE / LIST partition definitions.
#include "sql/parser/ddl_table_rules.hpp"

namespace vernatic {

using namespace parser_detail;

// ------------------------------------------------------------------ Hive and Spark layout

Result<std::vector<Expression>> Parser::parse_hive_table_layout() {
  // The clauses are taken in any order and may repeat; a node is appended for one as it is read,
  // so the vector keeps source order. The loop ends without an error at the first token that
  // starts none of them, and that token is left for the caller.
  std::vector<Expression> out;
  for (;;) {
    // Both words are checked before either is consumed, so a ROW that is not followed by FORMAT
    // stays unread. The word clauses below work the other way: match_identifier_word takes their
    // first word at once, and the helper goes on from there.
    if (check_seq({TokenType::Row, TokenType::Format})) {
      skip(2);
      QL_TRY(row_format, parse_row_format());
      out.push_back(std::move(row_format));
      continue;
    }
    if (match_identifier_word("STORED")) {
      QL_TRY(stored, parse_stored_clause());
      // done means that STORED AS was read but no format could be taken after it. The clauses
      // gathered so far are returned as they are.
      if (stored.done) return out;
      if (stored.node) {
        out.push_back(std::move(*stored.node));
        continue;
      }
    }
    if (match_identifier_word("LOCATION")) {
      // Without its string the clause has no form: it was written LOCATION NULL, which no reader takes.
      std::optional<Expression> where = parse_string_literal();
      if (!where) return fail<Msg::expected_string>(found_name());
      LocationProperty p;
      p.this_ = std::move(*where);
      out.push_back(Expression::make<Kind::LocationProperty>(std::move(p)));
      continue;
    }
    if (match_identifier_word("TBLPROPERTIES")) {
      QL_TRY(p, parse_tblproperties());
      out.push_back(std::move(p));
      continue;
    }
    // A DISTRIBUTED that turns out not to start a BY HASH or BY RANDOM clause clears this flag, so
    // a USING right after it is not taken as a file format.
    bool using_allowed = true;
    if (match_identifier_word("DISTRIBUTED")) {
      QL_TRY(distributed, parse_distributed_by());
      if (distributed) {
        out.push_back(std::move(*distributed));
        continue;
      }
      using_allowed = false;
    }
    // The feature is tested before match, so a dialect without it leaves the USING token
    // unconsumed.
    if (using_allowed && features_.table_using_format && match(TokenType::Using)) {
      std::optional<Expression> format;
      // A format may be a plain name, a string or a keyword that can serve as an alias. The first
      // and last become identifier nodes and the string stays a literal, so USING parquet and
      // USING 'parquet' give different nodes.
      if (check_name_like()) format = ddl::identifier_node(ident(take_text()));
      else if (check(TokenType::String)) format = string_lit(take_text());
      else if (can_be_alias()) format = ddl::identifier_node(ident(take_text()));
      else return out;
      FileFormatProperty p;
      p.this_ = std::move(format);
      out.push_back(Expression::make<Kind::FileFormatProperty>(std::move(p)));
      continue;
    }
    if (match_identifier_word("CLUSTERED")) {
      QL_TRY(p, parse_clustered_by());
      out.push_back(std::move(p));
      continue;
    }
    if (match_identifier_word("PARTITIONED")) {
      QL_TRY(p, parse_partitioned_by());
      out.push_back(std::move(p));
      continue;
    }
    return out;
  }
}

// After STORED: AS format or BY handler.
Result<Parser::StoredClause> Parser::parse_stored_clause() {
  // The result has three states: node set for a clause that was read, done set when AS has no
  // usable format after it, and neither when STORED is followed by something other than AS or BY.
  StoredClause out;
  if (match(TokenType::As)) {
    std::optional<Expression> format;
    if (check(TokenType::String)) {
      format = string_lit(take_text());
    } else if (check_name_like()) {
      // INPUTFORMAT gets its branch ahead of the general alias test, so that it opens the two-part
      // form instead of being taken as a format name. STORED AS INPUTFORMAT 'a' OUTPUTFORMAT 'b'
      // gives one InputOutputFormat holding both strings; the second part is optional.
      format = ddl::identifier_node(ident(take_text()));
    } else if (match(TokenType::InputFormat)) {
      InputOutputFormat io;
      io.input_format = parse_string_literal();
      if (match_identifier_word("OUTPUTFORMAT")) io.output_format = parse_string_literal();
      format = Expression::make<Kind::InputOutputFormat>(std::move(io));
    } else if (can_be_alias()) {
      format = ddl::identifier_node(ident(take_text()));
    } else {
      out.done = true;
      return out;
    }
    FileFormatProperty p;
    p.this_ = std::move(format);
    // This flag separates STORED AS from USING: parse_hive_table_layout builds the same
    // FileFormatProperty for USING but leaves hive_format unset.
    p.hive_format = ddl::boolean(true);
    out.node = Expression::make<Kind::FileFormatProperty>(std::move(p));
  } else if (match(TokenType::By)) {
    StorageHandlerProperty p;
    std::optional<Expression> handler = parse_string_literal();
    p.this_ = handler ? std::move(*handler) : Expression::make<Kind::Null>();
    out.node = Expression::make<Kind::StorageHandlerProperty>(std::move(p));
  }
  return out;
}

// Reads the list after TBLPROPERTIES. In ('a' = '1', b) the first entry becomes an Eq node and the
// second, having no "=", stands as its key alone. The test for ")" before a key lets both an empty
// list and a trailing comma through.
Result<Expression> Parser::parse_tblproperties() {
  QL_TRY_VOID(expect(TokenType::LParen));
  Properties p;
  while (!check(TokenType::RParen)) {
    QL_TRY(key, parse_primary());
    if (match(TokenType::Eq)) {
      QL_TRY(value, parse_primary());
      p.expressions.push_back(binary<Kind::Eq>(std::move(key), std::move(value)));
    } else {
      p.expressions.push_back(std::move(key));
    }
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Properties>(std::move(p));
}

// Called after DISTRIBUTED. Both following words are checked before they are skipped, so when the
// result is empty nothing past DISTRIBUTED has been consumed. DISTRIBUTED BY HASH (k) BUCKETS 8
// gives kind HASH, one expression and 8 buckets.
Result<std::optional<Expression>> Parser::parse_distributed_by() {
  DistributedByProperty d;
  if (check_word("BY") && check_word_at(1, "HASH")) {
    skip(2);
    QL_TRY(names, parse_optional_paren_identifier_list());
    // The get needs no kind check, because the helper returns either nothing or a Tuple. With no
    // column list the expressions stay empty.
    if (names) d.expressions = std::move(names->get<Kind::Tuple>().expressions);
    d.kind = "HASH";
  } else if (check_word("BY") && check_word_at(1, "RANDOM")) {
    skip(2);
    d.kind = "RANDOM";
  } else {
    return std::optional<Expression>();
  }
  if (check_word("BUCKETS")) {
    skip();
    // AUTO stores nothing, so BUCKETS AUTO and a clause without BUCKETS both leave buckets unset.
    if (check_word("AUTO")) skip();
    else QL_TRY_ASSIGN(d.buckets, parse_number_literal());
  }
  // This is called whether or not an ordering follows, so parse_order_by has to accept its
  // absence.
  QL_TRY_ASSIGN(d.order, parse_order_by());
  return std::optional<Expression>(Expression::make<Kind::DistributedByProperty>(std::move(d)));
}

// Returns nothing both when no "(" follows and when the brackets hold no name, although in the
// second case the brackets are consumed. The closing bracket is optional here: match takes it if
// present and reports no error otherwise. A value, when there is one, is a Tuple, which
// parse_distributed_by relies on.
Result<std::optional<Expression>> Parser::parse_optional_paren_identifier_list() {
  if (!match(TokenType::LParen)) return std::optional<Expression>();
  Tuple t;
  for (;;) {
    QL_TRY(name, try_parse_identifier());
    if (!name) break;
    t.expressions.push_back(std::move(*name));
    if (!match(TokenType::Comma)) break;
  }
  match(TokenType::RParen);
  if (t.expressions.empty()) return std::optional<Expression>();
  return std::optional<Expression>(Expression::make<Kind::Tuple>(std::move(t)));
}

// Called after CLUSTERED, for example on BY (a) SORTED BY (b) INTO 4 BUCKETS. The SORTED and INTO
// parts are optional, but once their first word is consumed the rest of that part is required, and
// anything else is an error.
Result<Expression> Parser::parse_clustered_by() {
  QL_TRY_VOID(expect(TokenType::By));
  QL_TRY_VOID(expect(TokenType::LParen));
  ClusteredByProperty c;
  QL_TRY_ASSIGN(c.expressions, parse_named_expression_list(4));
  QL_TRY_VOID(expect(TokenType::RParen));
  if (match_identifier_word("SORTED")) {
    QL_TRY_VOID(expect(TokenType::By));
    QL_TRY_VOID(expect(TokenType::LParen));
    Tuple sorted;
    QL_TRY_ASSIGN(sorted.expressions, parse_named_expression_list(4));
    QL_TRY_VOID(expect(TokenType::RParen));
    c.sorted_by = Expression::make<Kind::Tuple>(std::move(sorted));
  }
  if (match(TokenType::Into)) {
    QL_TRY_ASSIGN(c.buckets, parse_expression());
    if (!match_identifier_word("BUCKETS")) return fail<Msg::expected_buckets>();
  }
  return Expression::make<Kind::ClusteredByProperty>(std::move(c));
}

namespace {

// Token kinds that may stand as a column name or as the first word of its type. The type keywords
// are accepted in the name position too, so a column called date can be followed by its type.
bool is_partition_type_token(TokenType t) {
  switch (t) {
    case TokenType::Identifier:
    case TokenType::Var:
    case TokenType::Boolean:
    case TokenType::TinyInt:
    case TokenType::SmallInt:
    case TokenType::Int:
    case TokenType::BigInt:
    case TokenType::Float:
    case TokenType::Double:
    case TokenType::Timestamp:
    case TokenType::Date: return true;
    default: return false;
  }
}

// The check on the word itself is needed because Identifier and Var tokens cover arbitrary words:
// by token kind alone, two adjacent names would look like a column and its type. A type whose
// first word is not in this list is not recognised as a column definition.
bool is_partition_type_word(std::string_view text) {
  static constexpr std::string_view kWords[] = {"INT",     "MAP",     "CHAR",     "DATE",     "FLOAT",    "ARRAY",   "BIGINT",
                                               "DOUBLE",  "STRING",  "BINARY",   "STRUCT",   "INTEGER",  "TINYINT", "DECIMAL",
                                               "NUMERIC", "VARCHAR", "BOOLEAN",  "SMALLINT", "DATETIME", "TIMESTAMP"};
  for (std::string_view w : kWords)
    if (parser::eq_word(text, w)) return true;
  return false;
}

}  // namespace

// Called after PARTITIONED. The items are wrapped in a Tuple even when there is just one, and (dt
// STRING, BUCKET(4, id)) gives a ColumnDef followed by a function. An empty list and a trailing
// comma are accepted, since ")" is tested before an item is read.
Result<Expression> Parser::parse_partitioned_by() {
  QL_TRY_VOID(expect(TokenType::By));
  QL_TRY_VOID(expect(TokenType::LParen));
  Tuple items;
  while (!check(TokenType::RParen)) {
    QL_TRY(item, parse_partitioned_by_item());
    items.expressions.push_back(std::move(item));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  PartitionedByProperty p;
  p.this_ = Expression::make<Kind::Tuple>(std::move(items));
  return Expression::make<Kind::PartitionedByProperty>(std::move(p));
}

// A transform, a column with its type, or an expression.
Result<Expression> Parser::parse_partitioned_by_item() {
  // The "(" is part of the test, so a column that is merely named bucket or truncate still reaches
  // the branches below.
  if ((check_name_word("BUCKET") || check_name_word("TRUNCATE")) && check_next(TokenType::LParen)) {
    std::string name = take_text();
    skip();
    QL_TRY(args, parse_named_expression_list(2));
    QL_TRY_VOID(expect(TokenType::RParen));
    return parser::make_function(name, std::move(args));
  }
  // Two tokens of lookahead decide, with nothing consumed. In "dt DATE" both tokens have a fitting
  // kind and DATE is a listed word, so a ColumnDef is read; in "year(ts)" the second token is "(",
  // and in a bare "dt" it is a comma or ")", so both go to parse_expression.
  if (!at_end() && is_partition_type_token(peek().token_type) && peek_at(1) &&
      is_partition_type_token(peek_at(1)->token_type) && is_partition_type_word(peek_at(1)->text)) {
    ColumnDef c;
    c.name = ident(take_text());
    QL_TRY_ASSIGN(c.data_type, parse_data_type());
    return Expression::make<Kind::ColumnDef>(std::move(c));
  }
  return parse_expression();
}

// ------------------------------------------------------------------ trailing PARTITION BY and CLUSTER BY

Result<void> Parser::parse_partition_and_cluster(std::vector<Expression>& properties) {
  // PARTITION BY is tried before CLUSTER BY and neither is required. The nodes are appended to the
  // caller's vector in that order, so a PARTITION BY written after the CLUSTER BY is not picked up
  // by this call.
  if (!features_.volatile_table_kinds && (check(TokenType::Partition) || check(TokenType::PartitionBy)))
    QL_TRY_VOID(parse_trailing_partition_by(properties));
  // With this feature the clause is either read as a structured node or left alone: when
  // parse_cluster_by_property yields nothing, the text form below is not tried.
  if (features_.expression_partition_properties) {
    if (std::optional<Expression> cluster = parse_cluster_by_property()) properties.push_back(std::move(*cluster));
    return {};
  }
  if (!check_seq({TokenType::Cluster, TokenType::By})) return {};
  skip(2);
  // Whether a bracket was opened is remembered for two reasons: the closing one is then required,
  // and the raw text is written back in the same form, CLUSTER BY (a, b) or CLUSTER BY a, b.
  const bool parenthesised = match(TokenType::LParen);
  std::string names;
  do {
    QL_TRY(name, parse_identifier());
    if (!names.empty()) names += ", ";
    names += name;
  } while (match(TokenType::Comma));
  if (parenthesised) QL_TRY_VOID(expect(TokenType::RParen));
  properties.push_back(ddl::raw(parenthesised ? "CLUSTER BY (" + names + ")" : "CLUSTER BY " + names));
  return {};
}

// Tries the forms from most to least structured: expressions, then LIST or RANGE definitions, then
// raw text. Falling through works because parse_partition_by_property goes back to the PARTITION
// token when it gives up.
Result<void> Parser::parse_trailing_partition_by(std::vector<Expression>& properties) {
  if (features_.expression_partition_properties) {
    if (std::optional<Expression> p = parse_partition_by_property()) {
      properties.push_back(std::move(*p));
      return {};
    }
  }
  // PARTITION without BY belongs to some other clause, so nothing is consumed and no property is
  // added.
  if (check(TokenType::Partition) && !check_next(TokenType::By)) return {};
  // The lexer's tokens come in two shapes: PARTITION and BY as two tokens, or a single
  // PartitionBy.
  skip(check(TokenType::Partition) ? 2 : 1);
  std::optional<std::string> kind;
  // LIST and RANGE are recognised by their token. Another word counts as a kind only when "("
  // comes right after it: HASH(id) has the kind HASH, while in "a, b" there is none and the items
  // are read as a plain list.
  if (match(TokenType::List)) kind = "LIST";
  else if (match(TokenType::Range)) kind = "RANGE";
  else if ((check(TokenType::Identifier) || check(TokenType::Var)) && check_next(TokenType::LParen)) kind = upper(take_text());
  if (features_.structured_partitions && kind && (*kind == "LIST" || *kind == "RANGE")) {
    QL_TRY(bound, parse_partition_bound(*kind));
    properties.push_back(std::move(bound));
    return {};
  }
  std::string text = "PARTITION BY ";
  // Marks the first token after the kind. Both the bracket count and the source slice below start
  // here, so the kind has to be put back in front of the slice.
  const std::size_t list_from = position_;
  if (!kind) {
    text += partition_list_text();
  } else if (features_.partition_kind_lists && *kind != "KEY" && *kind != "HASH") {
    text += *kind;
    append_parenthesized_text(text);
    while (match(TokenType::Comma)) {
      text += ", " + take_text();
      append_parenthesized_text(text);
    }
  } else {
    text += *kind + partition_kind_group_text();
  }
  // A bracket left open would gain its closing bracket on every read. Where the list is kept
  // as text only because it does not read as expressions, it is kept as read: a text rebuilt
  // from its tokens can read back as other tokens.
  std::size_t depth = 0;
  // The text helpers add the closing bracket themselves even if the input ended first, so the
  // tokens are counted again. HASH(a, (b) runs through depths 1, 2 and 1; the remaining 1 makes
  // the expect below report an error. The depth > 0 test keeps the unsigned counter from wrapping
  // on a stray ")".
  for (std::size_t i = list_from; i < position_; ++i) {
    if (tokens_[i].token_type == TokenType::LParen) ++depth;
    if (tokens_[i].token_type == TokenType::RParen && depth > 0) --depth;
  }
  if (depth > 0) QL_TRY_VOID(expect(TokenType::RParen));
  // The rebuilt text is replaced by the source slice when the source is at hand. The position test
  // guards the empty case: with nothing read, position_ - 1 would lie before list_from.
  if (features_.expression_partition_properties && !sql_.empty() && position_ > list_from)
    text = "PARTITION BY " + kind.value_or("") + source_between(list_from, position_ - 1, true);
  properties.push_back(ddl::raw(std::move(text)));
  return {};
}

// PARTITION BY a, f(x): items up to a word that starts another clause.
std::string Parser::partition_list_text() {
  if (check(TokenType::LParen)) return partition_kind_group_text();
  std::string text;
  bool first = true;
  // These stops match the ones in parse_partition_by_property; the two must agree, or the text
  // form would end at a different place than the expression form. They take effect before the
  // first item and after a comma, since an item with no comma behind it ends the loop anyway.
  while (!at_end() && !check(TokenType::RParen) && !check(TokenType::Semicolon) && !check(TokenType::Cluster) &&
         !check(TokenType::As) && !check_name_word("OPTIONS")) {
    if (!first) text += ", ";
    first = false;
    text += written_token(position_, false);
    skip();
    if (match(TokenType::LParen)) {
      text += '(';
      // Starts at 1 for the bracket just consumed. The bracket that brings it to 0 is skipped
      // rather than written, and the one ")" is added after the loop, so reaching the end of input
      // also gives a closed text.
      std::size_t depth = 1;
      while (!at_end()) {
        if (check(TokenType::LParen)) ++depth;
        if (check(TokenType::RParen) && --depth == 0) {
          skip();
          break;
        }
        text += written_token(position_, false);
        skip();
      }
      text += ')';
    }
    if (!match(TokenType::Comma)) break;
  }
  return text;
}

// (a, 'x') after a partition kind: a blank after each comma and between two names.
std::string Parser::partition_kind_group_text() {
  // No "(" gives an empty text, so the caller writes the kind by itself.
  if (!match(TokenType::LParen)) return "";
  std::string text = "(";
  std::size_t depth = 1;
  TokenType prev = TokenType::LParen;
  while (!at_end()) {
    const TokenType cur = peek().token_type;
    if (cur == TokenType::LParen) ++depth;
    if (cur == TokenType::RParen && --depth == 0) {
      skip();
      break;
    }
    // The previous token's kind decides the blank: (a,'x') is written as (a, 'x'), and two
    // adjacent Identifier tokens are kept from running together. prev starts as LParen, so no
    // blank follows the opening bracket.
    if (prev == TokenType::Comma || (prev == TokenType::Identifier && cur == TokenType::Identifier)) text += ' ';
    text += written_token(position_, false);
    prev = cur;
    skip();
  }
  return text + ")";
}

// Appends a bracketed group to text, or leaves text as it is when no "(" follows. Unlike
// partition_kind_group_text it puts a blank after commas only.
void Parser::append_parenthesized_text(std::string& text) {
  if (!match(TokenType::LParen)) return;
  text += '(';
  std::size_t depth = 1;
  bool after_comma = false;
  while (!at_end()) {
    if (check(TokenType::LParen)) ++depth;
    if (check(TokenType::RParen) && --depth == 0) {
      skip();
      break;
    }
    if (after_comma) text += ' ';
    // Set while the comma is being written and used for the token after it. A group that ends in a
    // comma gets no blank, because the loop breaks at ")" before the blank is added.
    after_comma = check(TokenType::Comma);
    text += written_token(position_, false);
    skip();
  }
  text += ')';
}

// Reads PARTITION BY as expressions, or returns nothing with the position restored. An item that
// fails to parse is not reported: its error is dropped so that parse_trailing_partition_by can
// keep the clause as text.
std::optional<Expression> Parser::parse_partition_by_property() {
  Backtrack mark(*this);
  if (!match(TokenType::PartitionBy) && !match_seq({TokenType::Partition, TokenType::By})) return std::nullopt;
  PartitionByProperty p;
  for (;;) {
    if (at_end() || check(TokenType::RParen) || check(TokenType::Semicolon) || check(TokenType::Cluster) ||
        check(TokenType::As) || check_name_word("OPTIONS"))
      break;
    auto item = parse_expression();
    if (!item) return std::nullopt;
    p.expressions.push_back(std::move(item).value());
    if (!match(TokenType::Comma)) break;
  }
  // The empty test comes before commit, so a PARTITION BY with no items is rewound as well.
  if (p.expressions.empty()) return std::nullopt;
  mark.commit();
  return Expression::make<Kind::PartitionByProperty>(std::move(p));
}

// Accepts bare column names only. At CLUSTER BY (a) the "(" fits neither branch, so the result is
// empty and mark puts the position back on CLUSTER.
std::optional<Expression> Parser::parse_cluster_by_property() {
  Backtrack mark(*this);
  if (!match_seq({TokenType::Cluster, TokenType::By})) return std::nullopt;
  ClusterByColumnsProperty c;
  do {
    if (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier)) {
      // The token kind has to be read before take_text moves past the token.
      const bool quoted = check(TokenType::QuotedIdentifier);
      c.columns.push_back(ident(take_text(), quoted));
    } else if (check(TokenType::Var) || is_non_reserved_keyword()) {
      c.columns.push_back(ident(take_text()));
    } else {
      return std::nullopt;
    }
  } while (match(TokenType::Comma));
  mark.commit();
  return Expression::make<Kind::ClusterByColumnsProperty>(std::move(c));
}

// ------------------------------------------------------------------ RANGE and LIST partition definitions

Result<Expression> Parser::parse_partition_bound(std::string_view kind) {
  // Called after LIST or RANGE, with kind in upper case; the comparison is exact and anything but
  // LIST is handled as RANGE. Two bracketed groups may follow, both optional: in (d) (PARTITION p0
  // VALUES LESS THAN (10)) the first gives the partition columns and the second the definitions.
  const bool list = kind == "LIST";
  std::optional<Expression> columns;
  if (match(TokenType::LParen)) {
    QL_TRY(items, parse_named_expression_list(2));
    match(TokenType::RParen);
    if (!items.empty()) {
      Tuple t;
      t.expressions = std::move(items);
      columns = Expression::make<Kind::Tuple>(std::move(t));
    }
  }
  std::optional<Expression> definitions;
  if (match(TokenType::LParen)) {
    // The first token inside the bracket selects the form. LIST has only PARTITION items; RANGE
    // also takes START ... END and FROM ... TO. Any other content of a RANGE group is left unread,
    // and the expect below rejects it unless the group is empty.
    if (list || check(TokenType::Partition)) {
      QL_TRY(items, parse_partition_definitions(list));
      definitions = std::move(items);
    } else if (check(TokenType::Start)) {
      QL_TRY(items, parse_start_end_partitions());
      definitions = std::move(items);
    } else if (check(TokenType::From)) {
      QL_TRY(item, parse_from_to_partition());
      definitions = std::move(item);
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (list) {
    PartitionByListProperty p;
    p.partition_expressions = std::move(columns);
    p.create_expressions = std::move(definitions);
    return Expression::make<Kind::PartitionByListProperty>(std::move(p));
  }
  PartitionByRangeProperty p;
  p.partition_expressions = std::move(columns);
  p.create_expressions = std::move(definitions);
  return Expression::make<Kind::PartitionByRangeProperty>(std::move(p));
}

// Reads the bracketed values of one partition. MAXVALUE is matched ahead of parse_expression so
// that it becomes a keyword node, and "()" gives an empty list.
Result<std::vector<Expression>> Parser::parse_partition_value_list() {
  QL_TRY_VOID(expect(TokenType::LParen));
  std::vector<Expression> values;
  if (match(TokenType::RParen)) return values;
  do {
    if (match(TokenType::Maxvalue)) {
      values.push_back(ddl::var("MAXVALUE"));
    } else {
      QL_TRY(v, parse_expression());
      values.push_back(std::move(v));
    }
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return values;
}

// PARTITION p VALUES ... items, for LIST or RANGE.
Result<Expression> Parser::parse_partition_definitions(bool list) {
  Tuple items;
  while (match(TokenType::Partition)) {
    QL_TRY(name_opt, try_parse_identifier());
    // A partition without a readable name carries a Null node in its place, so the definition
    // still has a first part.
    Expression name = name_opt ? std::move(*name_opt) : Expression::make<Kind::Null>();
    Expression def;
    if (list) {
      if (check_word("VALUES") && check_word_at(1, "IN")) skip(2);
      PartitionList pl;
      pl.this_ = std::move(name);
      QL_TRY_ASSIGN(pl.expressions, parse_partition_value_list());
      def = Expression::make<Kind::PartitionList>(std::move(pl));
    } else {
      if (check_word("VALUES")) skip();
      PartitionRange pr;
      pr.this_ = std::move(name);
      if (check_word("LESS") && check_word_at(1, "THAN")) {
        skip(2);
        // MAXVALUE without brackets is stored as an identifier node, while LESS THAN (MAXVALUE)
        // goes through parse_partition_value_list and gets a var node, so the two spellings stay
        // distinguishable in the tree.
        if (match(TokenType::Maxvalue)) {
          pr.expressions.push_back(ddl::identifier_node(ident("MAXVALUE")));
        } else {
          QL_TRY_ASSIGN(pr.expressions, parse_partition_value_list());
        }
      } else if (match(TokenType::LBracket)) {
        do {
          QL_TRY(values, parse_partition_value_list());
          Tuple t;
          t.expressions = std::move(values);
          pr.expressions.push_back(Expression::make<Kind::Tuple>(std::move(t)));
        } while (match(TokenType::Comma));
        QL_TRY_VOID(expect(TokenType::RParen));
      }
      def = Expression::make<Kind::PartitionRange>(std::move(pr));
    }
    Partition part;
    part.expressions.push_back(std::move(def));
    items.expressions.push_back(Expression::make<Kind::Partition>(std::move(part)));
    // The comma is consumed only when another PARTITION follows it. Otherwise it stays in place,
    // and parse_partition_bound meets it where it expects the closing bracket.
    if (!(check_seq({TokenType::Comma, TokenType::Partition}))) break;
    skip();
  }
  return Expression::make<Kind::Tuple>(std::move(items));
}

// One expression with both brackets required, shared by the START, END, FROM and TO bounds.
Result<Expression> Parser::parse_parenthesized_value() {
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(e, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  return e;
}

// Reads START (a) END (b) [EVERY (step)] items into a Tuple. As with PARTITION items, the loop
// condition takes a comma only when START comes after it; the comma operator there skips the comma
// and yields true.
Result<Expression> Parser::parse_start_end_partitions() {
  Tuple items;
  do {
    QL_TRY_VOID(expect(TokenType::Start));
    PartitionByRangePropertyDynamic d;
    // Tells this form apart from FROM ... TO, which fills the same node type in
    // parse_from_to_partition without setting the flag.
    d.use_start_end = true;
    QL_TRY_ASSIGN(d.start, parse_parenthesized_value());
    QL_TRY_VOID(expect(TokenType::End));
    QL_TRY_ASSIGN(d.end, parse_parenthesized_value());
    if (match_identifier_word("EVERY")) {
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY_ASSIGN(d.every, parse_expression());
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    items.expressions.push_back(Expression::make<Kind::PartitionByRangePropertyDynamic>(std::move(d)));
  } while (check_seq({TokenType::Comma, TokenType::Start}) && (skip(), true));
  return Expression::make<Kind::Tuple>(std::move(items));
}

// Reads a single range and returns its node directly, not inside a Tuple as the START ... END form
// does. The INTERVAL step is optional and leaves every unset when absent.
Result<Expression> Parser::parse_from_to_partition() {
  QL_TRY_VOID(expect(TokenType::From));
  PartitionByRangePropertyDynamic d;
  QL_TRY_ASSIGN(d.start, parse_parenthesized_value());
  QL_TRY_VOID(expect(TokenType::To));
  QL_TRY_ASSIGN(d.end, parse_parenthesized_value());
  if (match(TokenType::Interval)) {
    Interval every;
    QL_TRY_ASSIGN(every.this_, parse_expression());
    if (check_name_like() || can_be_alias()) {
      const std::string word = upper(take_text());
      // The stem is a view into word, so word must outlive it. For "months", word is MONTHS and
      // the stem MONTH: the unit becomes Month and use_plural is true, which keeps the plural
      // spelling. DAY has no branch because unit starts as Day.
      std::string_view stem = word;
      if (!stem.empty() && stem.back() == 'S') stem.remove_suffix(1);
      IntervalUnit unit = IntervalUnit::Day;
      if (stem == "YEAR") unit = IntervalUnit::Year;
      else if (stem == "MONTH") unit = IntervalUnit::Month;
      else if (stem == "HOUR") unit = IntervalUnit::Hour;
      else if (stem == "MINUTE") unit = IntervalUnit::Minute;
      else if (stem == "SECOND") unit = IntervalUnit::Second;
      IntervalUnitSpec::Simple simple;
      simple.unit = unit;
      simple.use_plural = !word.empty() && word.back() == 'S';
      every.unit = IntervalUnitSpec(std::move(simple));
    }
    d.every = Expression::make<Kind::Interval>(std::move(every));
  }
  return Expression::make<Kind::PartitionByRangePropertyDynamic>(std::move(d));
}

}  // namespace vernatic
