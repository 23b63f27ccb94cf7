// What ends a query: row-locking clauses, FOR XML and FOR JSON, and the clauses that may follow a
// parenthesised query at statement level.
#include <span>

#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

struct ForOption {
  std::string_view word;
  std::string_view second;  // a second word that makes a longer option, or empty
  std::string_view name;
  bool argument;
};

// The FOR XML options, longest spelling first where two share a word.
constexpr ForOption kXmlOptions[] = {
    {"path", "", "PATH", true},           {"raw", "", "RAW", true},
    {"auto", "", "AUTO", false},          {"explicit", "", "EXPLICIT", false},
    {"type", "", "TYPE", false},          {"binary", "base64", "BINARY BASE64", false},
    {"binary", "", "BINARY", false},      {"elements", "xsinil", "ELEMENTS XSINIL", false},
    {"elements", "absent", "ELEMENTS ABSENT", false}, {"elements", "", "ELEMENTS", false},
    {"root", "", "ROOT", true},
};

constexpr ForOption kJsonOptions[] = {
    {"path", "", "PATH", false},
    {"auto", "", "AUTO", false},
    {"root", "", "ROOT", true},
    {"include_null_values", "", "INCLUDE_NULL_VALUES", false},
    {"without_array_wrapper", "", "WITHOUT_ARRAY_WRAPPER", false},
};

}  // namespace

// ------------------------------------------------------------------ FOR clauses

// Locking clauses in a row, or one FOR XML / FOR JSON clause, each list possibly empty.
Result<void> Parser::parse_for_clause(Select& s) {
  while (!at_end()) {
    Lock lock;
    if (check_identifier_word("lock") && check_next(TokenType::In)) {
      skip(2);
      if (match_identifier_word("share")) match_identifier_word("mode");
    } else if (check(TokenType::For) && peek_at(1)) {
      const Token& n = *peek_at(1);
      const bool word = n.token_type == TokenType::Identifier || n.token_type == TokenType::Var;
      if (n.token_type == TokenType::Update) {
        skip(2);
        lock.update = boolean_expr(true);
      } else if (n.token_type == TokenType::Key && check_identifier_word_at(2, "share")) {
        skip(3);
        lock.key = boolean_expr(true);
      } else if (n.token_type == TokenType::No && check_word_at(2, "key") && check_at(3, TokenType::Update)) {
        // KEY is a keyword of its own in most dialects, a plain word in the others.
        skip(4);
        lock.update = boolean_expr(true);
        lock.key = boolean_expr(true);
      } else if (word && eq_word(n.text, "share")) {
        skip(2);
      } else if (word && (eq_word(n.text, "xml") || eq_word(n.text, "json"))) {
        skip(2);
        const bool xml = eq_word(n.text, "xml");
        QL_TRY(options, parse_for_options(xml));
        (xml ? s.for_xml : s.for_json) = std::move(options);
        return {};
      } else {
        return {};
      }
    } else {
      return {};
    }
    QL_TRY_VOID(parse_lock_tail(lock));
    s.locks.push_back(std::move(lock));
  }
  return {};
}

// [OF table, ...] [NOWAIT | WAIT n | SKIP LOCKED] after a locking clause.
Result<void> Parser::parse_lock_tail(Lock& lock) {
  if (match(TokenType::Of)) {
    do {
      QL_TRY(table, parse_table_name());
      lock.expressions.push_back(Expression::make<Kind::Table>(std::move(table)));
    } while (match(TokenType::Comma));
  }
  if (match_identifier_word("nowait")) {
    lock.wait = boolean_expr(true);
  } else if (match_identifier_word("wait")) {
    QL_TRY(seconds, parse_primary());
    lock.wait = std::move(seconds);
  } else if (check_identifier_word("skip") && check_identifier_word_at(1, "locked")) {
    skip(2);
    lock.wait = boolean_expr(false);
  }
  return {};
}

// The comma-separated options of FOR XML or FOR JSON; a word that is no option ends the list.
Result<std::vector<Expression>> Parser::parse_for_options(bool xml) {
  const std::span<const ForOption> table = xml ? std::span<const ForOption>(kXmlOptions) : std::span<const ForOption>(kJsonOptions);
  std::vector<Expression> options;
  while (!at_end()) {
    const ForOption* found = nullptr;
    for (const ForOption& o : table) {
      const bool first = check_identifier_word(o.word) || (o.word == "type" && check(TokenType::Type));
      if (first && (o.second.empty() || check_identifier_word_at(1, o.second))) {
        found = &o;
        break;
      }
    }
    if (!found) break;
    skip(found->second.empty() ? 1 : 2);
    QueryOption q;
    q.this_ = var_expr(std::string(found->name));
    if (found->argument && match(TokenType::LParen)) {
      if (check(TokenType::String)) q.expression = string_lit(take_text());
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    options.push_back(Expression::make<Kind::QueryOption>(std::move(q)));
    if (!match(TokenType::Comma)) break;
  }
  return options;
}

// ------------------------------------------------------------------ after a parenthesised query

// [DISTRIBUTE BY ...] [CLUSTER BY ... | SORT BY ...] [ORDER BY ...] [LIMIT n] [OFFSET n], kept on a
// Subquery: the query itself when it is one, else a new one around it.
Result<Expression> Parser::parse_query_modifiers(Expression e) {
  Subquery mods;
  bool any = false;
  if (match_seq({TokenType::Distribute, TokenType::By})) {
    DistributeBy d;
    QL_TRY_ASSIGN(d.expressions, parse_expression_list());
    mods.distribute_by = std::move(d);
    any = true;
  }
  if (match_seq({TokenType::Cluster, TokenType::By})) {
    ClusterBy c;
    QL_TRY_ASSIGN(c.expressions, parse_ordering_terms());
    mods.cluster_by = std::move(c);
    any = true;
  } else if (match_seq({TokenType::Sort, TokenType::By})) {
    SortBy sb;
    QL_TRY_ASSIGN(sb.expressions, parse_ordering_terms());
    mods.sort_by = std::move(sb);
    any = true;
  }
  if (match_seq({TokenType::Order, TokenType::By})) {
    QL_TRY_ASSIGN(mods.order_by, parse_query_ordering(false));
    any = true;
  }
  if (match(TokenType::Limit)) {
    Limit l;
    QL_TRY_ASSIGN(l.this_, parse_expression());
    mods.limit = std::move(l);
    any = true;
  }
  if (match(TokenType::Offset)) {
    Offset o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    mods.offset = std::move(o);
    any = true;
  }
  if (!any) return e;
  if (auto* sq = e.get_if<Kind::Subquery>()) {
    sq->order_by = std::move(mods.order_by);
    sq->limit = std::move(mods.limit);
    sq->offset = std::move(mods.offset);
    sq->distribute_by = std::move(mods.distribute_by);
    sq->sort_by = std::move(mods.sort_by);
    sq->cluster_by = std::move(mods.cluster_by);
    return e;
  }
  mods.this_ = std::move(e);
  return Expression::make<Kind::Subquery>(std::move(mods));
}

// Ordering terms separated by commas; a term that does not read ends the list.
Result<std::vector<Ordered>> Parser::parse_ordering_terms() {
  std::vector<Ordered> terms;
  while (true) {
    QL_TRY(term, parse_ordering_term());
    if (!term) break;
    terms.push_back(std::move(*term));
    if (!match(TokenType::Comma)) break;
  }
  return terms;
}

}  // namespace vernatic
