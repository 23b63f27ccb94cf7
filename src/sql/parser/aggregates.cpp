// The aggregate family: the simple aggregates with their inner clauses, COUNT, the string
// aggregates (STRING_AGG, GROUP_CONCAT, LISTAGG) and LIST, MAP and ARRAY.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/boolean_keys.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

struct NameKind {
  std::string_view name;
  Kind kind;
};

// Names are compared exactly, so lookups must use the upper-case spelling. Each kind listed must
// be one whose node holds an AggFunc, because agg_node fills it as such.
constexpr NameKind kSimpleAggregates[] = {
    {"SUM", Kind::Sum},
    {"AVG", Kind::Avg},
    {"MIN", Kind::Min},
    {"MAX", Kind::Max},
    {"ARRAY_AGG", Kind::ArrayAgg},
    {"ARRAY_CONCAT_AGG", Kind::ArrayConcatAgg},
    {"STDDEV", Kind::Stddev},
    {"STDDEV_POP", Kind::StddevPop},
    {"STDDEV_SAMP", Kind::StddevSamp},
    {"VARIANCE", Kind::Variance},
    {"VAR_POP", Kind::VarPop},
    {"VAR_SAMP", Kind::VarSamp},
    {"MEDIAN", Kind::Median},
    {"MODE", Kind::Mode},
    {"FIRST", Kind::First},
    {"LAST", Kind::Last},
    {"ANY_VALUE", Kind::AnyValue},
    {"APPROX_DISTINCT", Kind::ApproxDistinct},
    {"APPROX_COUNT_DISTINCT", Kind::ApproxCountDistinct},
    {"BIT_AND", Kind::BitwiseAndAgg},
    {"BIT_OR", Kind::BitwiseOrAgg},
    {"BIT_XOR", Kind::BitwiseXorAgg},
};

// Nothing is the normal answer for a name outside the table; parse_aggregate_function then tries
// the members with a grammar of their own.
std::optional<Kind> simple_aggregate_kind(std::string_view name) {
  for (const NameKind& r : kSimpleAggregates)
    if (r.name == name) return r.kind;
  return std::nullopt;
}

// Builds the node empty for a kind known only at run time, then moves the shared AggFunc fields
// into it.
Expression agg_node(Kind kind, AggFunc f) {
  Expression e(kind);
  *e.get_as<AggFunc>() = std::move(f);
  return e;
}

bool is_true_literal(const Expression& e) {
  const auto* b = e.get_if<Kind::Boolean>();
  return b && b->value;
}

}  // namespace

// The name and "(" are consumed; the member reads through ")" and its FILTER clause.
Result<Expression> Parser::parse_aggregate_function(std::string_view name, std::string_view upper_name,
                                                    std::string_view canonical) {
  // The canonical name picks the grammar, while the name as written travels along for nodes and
  // plain calls that keep the user's spelling.
  if (const std::optional<Kind> kind = simple_aggregate_kind(canonical))
    return parse_simple_aggregate(name, upper_name, *kind);
  if (canonical == "COUNT") return parse_count_function(name);
  if (canonical == "STRING_AGG") return parse_string_agg(false);
  if (canonical == "GROUP_CONCAT") return parse_string_agg(true);
  if (canonical == "LISTAGG") return parse_listagg_function();
  if (canonical == "LIST") return parse_list_aggregate(name);
  if (canonical == "MAP") return parse_map_aggregate(name);
  // ARRAY is the fall-through, so a new family name needs its own line above or it is read by the
  // ARRAY grammar.
  return parse_array_aggregate(name);
}

// [ALL | DISTINCT] x [IGNORE | RESPECT NULLS] [HAVING MAX | MIN e] [ORDER BY ...] [LIMIT n [, m]].
// Several arguments make a plain call, except FIRST(x, TRUE) and its kin, which skip nulls.
Result<Expression> Parser::parse_simple_aggregate(std::string_view name, std::string_view upper_name, Kind kind) {
  AggFunc f;
  f.name = std::string(name);
  // ALL is consumed and leaves distinct false, the same as writing neither word.
  if (!match(TokenType::All)) f.distinct = match(TokenType::Distinct);
  if (match(TokenType::RParen)) {
    QL_TRY(filter, parse_filter_clause());
    // MODE() is complete without an operand. The Null fills the operand slot and no_argument tells
    // it from a written MODE(NULL).
    if (kind == Kind::Mode) {
      f.this_ = Expression::make<Kind::Null>();
      f.no_argument = true;
      f.distinct = false;
      f.filter = std::move(filter);
      return agg_node(kind, std::move(f));
    }
    if (!features_.zero_argument_aggregates) return fail<Msg::aggregate_without_arguments>(upper_name);
    return parser::make_function(name, {});
  }
  QL_TRY(first, parse_expression());
  first = parse_clickhouse_argument_alias(std::move(first));
  if (match(TokenType::Comma)) {
    QL_TRY(second, parse_expression());
    // The test uses the written name and not the kind, so another name that maps to the same kind
    // keeps TRUE as an ordinary second argument.
    const bool skips_nulls = upper_name == "FIRST" || upper_name == "LAST" || upper_name == "ANY_VALUE";
    // The closing parenthesis is matched last, so it is consumed only after a literal TRUE.
    // FIRST(x, TRUE) becomes FIRST(x) with ignore_nulls set, while FIRST(x, TRUE, y) goes on to
    // the plain call with three arguments.
    if (skips_nulls && is_true_literal(second) && match(TokenType::RParen)) {
      QL_TRY_ASSIGN(f.filter, parse_filter_clause());
      f.this_ = std::move(first);
      f.ignore_nulls = true;
      return agg_node(kind, std::move(f));
    }
    // A plain call has no inner clauses: after each argument comes a comma or the closing
    // parenthesis, and an ORDER BY here is an error.
    std::vector<Expression> args;
    args.push_back(std::move(first));
    args.push_back(std::move(second));
    while (match(TokenType::Comma)) {
      QL_TRY(more, parse_expression());
      args.push_back(std::move(more));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return parser::make_function(name, std::move(args));
  }
  f.this_ = std::move(first);
  QL_TRY_VOID(parse_simple_aggregate_clauses(f));
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_ASSIGN(f.filter, parse_filter_clause());
  // The null treatment may stand inside the parentheses or after them, as in FIRST(x) IGNORE
  // NULLS. The later place is tried only when the inner one did not set the flag.
  if (!f.ignore_nulls) f.ignore_nulls = match_null_treatment();
  return agg_node(kind, std::move(f));
}

// The inner clauses of a simple aggregate, in their fixed order.
Result<void> Parser::parse_simple_aggregate_clauses(AggFunc& f) {
  // Each clause is optional but tried once, in this order. One written out of turn stays unread
  // and fails at the caller's closing parenthesis.
  f.ignore_nulls = match_null_treatment();
  if (match(TokenType::Having)) {
    bool max = true;
    // check_word only looks, so the word is consumed by the one skip() below for both cases.
    if (check_word("MAX")) max = true;
    else if (check_word("MIN")) max = false;
    else return fail<Msg::expected_having_max_min>();
    skip();
    QL_TRY(e, parse_expression());
    f.having_max = std::make_pair(std::move(e), max);
  }
  if (match_seq({TokenType::Order, TokenType::By})) QL_TRY_ASSIGN(f.order_by, parse_sort_expressions());
  if (match(TokenType::Limit)) {
    QL_TRY(limit, parse_expression());
    if (match(TokenType::Comma)) {
      QL_TRY(second, parse_expression());
      // LIMIT 2, 5 is kept as the tuple (2, 5) in written order; a single figure stays a bare
      // expression.
      Tuple t;
      t.expressions.push_back(std::move(limit));
      t.expressions.push_back(std::move(second));
      f.limit = Expression::make<Kind::Tuple>(std::move(t));
    } else {
      f.limit = std::move(limit);
    }
  }
  return {};
}

// COUNT(*), COUNT(), COUNT([ALL] x), COUNT(DISTINCT x [, y ...]); COUNT(a, b) is a plain call.
Result<Expression> Parser::parse_count_function(std::string_view name) {
  CountFunc c;
  // The spelling is kept on the node, since the Count kind alone would not tell how the name was
  // written.
  c.original_name = std::string(name);
  if (match(TokenType::Star)) {
    c.star = true;
  } else if (match(TokenType::All)) {
    QL_TRY_ASSIGN(c.this_, parse_expression());
  } else if (match(TokenType::Distinct)) {
    c.distinct = true;
    QL_TRY(e, parse_expression());
    // COUNT(DISTINCT a, b) counts distinct combinations, so its values are bound into one tuple
    // operand; COUNT(DISTINCT a) keeps a bare.
    if (check(TokenType::Comma)) {
      Tuple t;
      t.expressions.push_back(std::move(e));
      while (match(TokenType::Comma)) {
        QL_TRY(more, parse_expression());
        t.expressions.push_back(std::move(more));
      }
      c.this_ = Expression::make<Kind::Tuple>(std::move(t));
    } else {
      c.this_ = std::move(e);
    }
  } else if (!check(TokenType::RParen)) {
    // COUNT() skips this branch as well and reaches the end with no operand and star false.
    QL_TRY(e, parse_expression());
    if (features_.aliased_arguments && match(TokenType::As)) {
      QL_TRY(alias, parse_identifier_or_placeholder());
      e = alias_expr(std::move(e), std::move(alias));
    }
    // COUNT(a, b) without DISTINCT returns here, before the null treatment and FILTER are looked
    // for.
    if (check(TokenType::Comma)) {
      std::vector<Expression> args;
      args.push_back(std::move(e));
      while (match(TokenType::Comma)) {
        QL_TRY(more, parse_expression());
        args.push_back(std::move(more));
      }
      QL_TRY_VOID(expect(TokenType::RParen));
      return parser::make_function(name, std::move(args));
    }
    c.this_ = std::move(e);
  }
  c.ignore_nulls = match_null_treatment();
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_ASSIGN(c.filter, parse_filter_clause());
  if (!c.ignore_nulls) c.ignore_nulls = match_null_treatment();
  return Expression::make<Kind::Count>(std::move(c));
}

// ------------------------------------------------------------------ string aggregates

namespace {

// The one item of a bracketed query that reads nothing and is a number, (SELECT 1), or null: the
// engine computes it first and then reads it as a place too.
const Expression* lone_number_query(const Expression& e) {
  // q and s are null when the node is not a subquery over a plain SELECT, so a set operation in
  // brackets ends at the first test below.
  const Subquery* q = e.get_if<Kind::Subquery>();
  const Select* s = q ? q->this_.get_if<Kind::Select>() : nullptr;
  // Any clause on either level could change how many rows come back or what they hold, so the
  // query must consist of its single item alone.
  if (!s || q->order_by || q->limit || q->offset || s->from || !s->joins.empty() || s->where_clause || s->group_by ||
      s->having || s->limit || s->offset || s->with || s->expressions.size() != 1)
    return nullptr;
  const Expression* item = &s->expressions.front();
  // An alias does not change the value: (SELECT 1 AS n) counts like (SELECT 1).
  if (const Alias* a = item->get_if<Kind::Alias>()) item = &a->this_;
  // Any literal passes here, strings too; value_at_place checks afterwards that it is a whole
  // number.
  return item->is(Kind::Literal) ? item : nullptr;
}

}  // namespace

// Finds the value a sort key names by its 1-based place. With values (a, b) the key 2 gives b,
// while 0, 3 or a column name gives null, which means the key is an ordinary expression. The
// result points into values and lives no longer than that vector.
const Expression* parser::value_at_place(const Expression& key, const std::vector<Expression>& values, bool booleans) {
  const Expression* at = &key;
  // Parentheses and single-number queries may wrap each other, as in ((SELECT (2))), so both are
  // peeled until neither applies. Each step moves to a child node, which ends the loop.
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const Expression* one = lone_number_query(*at)) at = one;
    else break;
  }
  std::int64_t place = 0;
  if (booleans)
    if (const std::optional<std::int64_t> b = boolean_key_number(*at)) place = *b;
  const Literal* l = at->get_if<Kind::Literal>();
  const auto* n = l ? l->get_if<Literal::Number>() : nullptr;
  // Digits only, so 1.5, 1e3 and signed numbers are no places. The six-digit bound keeps stoll
  // within range for any text that gets this far.
  if (n && !n->_0.empty() && n->_0.size() < 7 && n->_0.find_first_not_of("0123456789") == std::string::npos)
    place = std::stoll(n->_0);
  // The lower bound is tested first, because a negative place would turn into a huge figure in the
  // unsigned comparison.
  if (place < 1 || static_cast<std::size_t>(place) > values.size()) return nullptr;
  return &values[static_cast<std::size_t>(place - 1)];
}

// STRING_AGG([DISTINCT] x [, sep] [ORDER BY ...] [LIMIT n]) and GROUP_CONCAT([DISTINCT] x, ...
// [ORDER BY ...] [SEPARATOR sep] [LIMIT n]), each with FILTER after it.
Result<Expression> Parser::parse_string_agg(bool group_concat) {
  // Both spellings collect into this one struct; GROUP_CONCAT moves it into its own node at the
  // end.
  StringAggFunc f;
  // ALL is every value, as without DISTINCT; MariaDB refuses it in GROUP_CONCAT, whose separator
  // follows SEPARATOR, and SQLite and DuckDB, whose separator is an argument, take it.
  if ((group_concat && !features_.group_concat_separator_argument) || !match(TokenType::All))
    f.distinct = match(TokenType::Distinct);
  QL_TRY(first, parse_expression());
  std::vector<Expression> values;
  // In these dialects GROUP_CONCAT takes one value and an optional separator, GROUP_CONCAT(x,
  // ';'). Elsewhere the same comma adds another value to be joined.
  if (group_concat && features_.group_concat_separator_argument) {
    f.this_ = std::move(first);
    if (match(TokenType::Comma) && !check(TokenType::Order)) QL_TRY_ASSIGN(f.separator, parse_expression());
  } else if (group_concat) {
    std::vector<Expression> args;
    args.push_back(std::move(first));
    // A comma before SEPARATOR or ORDER is tolerated.
    while (match(TokenType::Comma)) {
      if (check(TokenType::Separator) || check(TokenType::Order)) break;
      QL_TRY(more, parse_expression());
      args.push_back(std::move(more));
    }
    // The values are cloned before args is moved into CONCAT, because a place in ORDER BY counts
    // the written arguments and not the joined result.
    if (features_.aggregate_sort_places)
      for (const Expression& a : args) values.push_back(a.clone());
    // GROUP_CONCAT(a, b) becomes one operand, CONCAT(a, b); a single argument is not wrapped.
    f.this_ = args.size() == 1 ? std::move(args.front()) : parser::make_function("CONCAT", std::move(args));
  } else {
    f.this_ = std::move(first);
    if (match(TokenType::Comma)) QL_TRY_ASSIGN(f.separator, parse_expression());
  }
  if (match_seq({TokenType::Order, TokenType::By})) QL_TRY_ASSIGN(f.order_by, parse_sort_expressions());
  // Only the key's expression is replaced, so its direction stays: GROUP_CONCAT(a, b ORDER BY 2
  // DESC) sorts by b DESC. Where places are not in use, values is empty and the keys stay as
  // written.
  if (f.order_by && !values.empty())
    for (Ordered& key : *f.order_by)
      if (const Expression* value = parser::value_at_place(key.this_, values, features_.boolean_literals_are_numbers))
        key.this_ = value->clone();
  // SEPARATOR follows ORDER BY and precedes LIMIT, so these three steps must keep their order.
  if (group_concat && match(TokenType::Separator)) QL_TRY_ASSIGN(f.separator, parse_expression());
  if (match(TokenType::Limit)) QL_TRY_ASSIGN(f.limit, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_ASSIGN(f.filter, parse_filter_clause());
  if (!group_concat) return Expression::make<Kind::StringAgg>(std::move(f));
  // The fields are moved one by one, so a field added to the shared struct must be carried over
  // here too.
  GroupConcatFunc g;
  g.this_ = std::move(f.this_);
  g.separator = std::move(f.separator);
  g.order_by = std::move(f.order_by);
  g.distinct = f.distinct;
  g.filter = std::move(f.filter);
  g.limit = std::move(f.limit);
  return Expression::make<Kind::GroupConcat>(std::move(g));
}

// LISTAGG([DISTINCT] x [, sep] [ON OVERFLOW ERROR | TRUNCATE [filler] [WITH | WITHOUT COUNT]]);
// its ordering is the WITHIN GROUP suffix after the call.
Result<Expression> Parser::parse_listagg_function() {
  ListAggFunc f;
  if (!match(TokenType::All)) f.distinct = match(TokenType::Distinct);
  QL_TRY_ASSIGN(f.this_, parse_expression());
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(f.separator, parse_expression());
  // Both words are checked before either is consumed; an ON without OVERFLOW stays unread and
  // fails at the closing parenthesis.
  if (check(TokenType::On) && check_identifier_word_at(1, "OVERFLOW")) {
    skip(2);
    if (match_identifier_word("ERROR")) {
      f.on_overflow = ListAggOverflow(ListAggOverflow::Error{});
    } else if (match(TokenType::Truncate)) {
      ListAggOverflow::Truncate t;
      // The filler is read only when a string literal starts it; TRUNCATE WITH COUNT goes straight
      // on to the count words.
      if (check(TokenType::String)) QL_TRY_ASSIGN(t.filler, parse_expression());
      if (match(TokenType::With)) {
        t.with_count = true;
        match_identifier_word("COUNT");
      } else if (match_identifier_word("WITHOUT")) {
        t.with_count = false;
        match_identifier_word("COUNT");
      } else {
        // TRUNCATE without count words means WITH COUNT, so the default is stored and the two
        // spellings give equal nodes.
        t.with_count = true;
      }
      f.on_overflow = ListAggOverflow(std::move(t));
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::ListAgg>(std::move(f));
}

// ------------------------------------------------------------------ LIST, MAP and ARRAY

// The arguments of a call that may have none.
Result<std::vector<Expression>> Parser::parse_optional_call_arguments() {
  // The closing parenthesis is only looked at; the caller consumes it in both cases.
  if (check(TokenType::RParen)) return std::vector<Expression>{};
  return parse_call_argument_list();
}

// LIST(SELECT ...) where the dialect has it; LIST(args) as a plain call unless DISTINCT, ORDER BY,
// LIMIT or FILTER make it an aggregate.
Result<Expression> Parser::parse_list_aggregate(std::string_view name) {
  if (features_.subquery_list_and_map && check(TokenType::Select)) {
    QL_TRY(select, parse_select());
    // The first SELECT is handed on as the left operand, so LIST(SELECT 1 UNION SELECT 2) holds
    // one query.
    QL_TRY(query, parse_set_operations(std::move(select)));
    QL_TRY_VOID(expect(TokenType::RParen));
    List l;
    l.expressions.push_back(std::move(query));
    return Expression::make<Kind::List>(std::move(l));
  }
  AggregateFunction a;
  a.name = std::string(name);
  a.distinct = match(TokenType::Distinct);
  QL_TRY_ASSIGN(a.args, parse_optional_call_arguments());
  if (match(TokenType::Order)) {
    QL_TRY_VOID(expect(TokenType::By));
    QL_TRY_ASSIGN(a.order_by, parse_sort_expressions());
  }
  if (match(TokenType::Limit)) {
    QL_TRY(limit, parse_expression());
    a.limit = std::move(limit);
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_ASSIGN(a.filter, parse_filter_clause());
  // The choice waits until here because FILTER follows the closing parenthesis. LIST(1, 2) becomes
  // a plain call and LIST(x ORDER BY y) an aggregate; the arguments are moved on just one of the
  // two ways.
  if (!a.distinct && !a.filter && !a.limit && a.order_by.empty()) return parser::make_function(name, std::move(a.args));
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

// MAP(SELECT ...) where the dialect has it; otherwise a plain call.
Result<Expression> Parser::parse_map_aggregate(std::string_view name) {
  // In a dialect without this form, SELECT is left to the argument list, which handles it like any
  // other argument.
  if (features_.subquery_list_and_map && check(TokenType::Select)) {
    QL_TRY(select, parse_select());
    QL_TRY(query, parse_set_operations(std::move(select)));
    QL_TRY_VOID(expect(TokenType::RParen));
    ToMap m;
    m.this_ = std::move(query);
    return Expression::make<Kind::ToMap>(std::move(m));
  }
  QL_TRY(args, parse_optional_call_arguments());
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function(name, std::move(args));
}

// ARRAY((SELECT ...) [LIMIT n] [OFFSET m [ROW | ROWS]]), ARRAY(SELECT ...) and ARRAY(args), all
// plain calls.
Result<Expression> Parser::parse_array_aggregate(std::string_view name) {
  std::vector<Expression> args;
  // Two tokens are checked, because a parenthesis may also open an ordinary argument: ARRAY((1 +
  // 2), 3) takes the last branch.
  if (check(TokenType::LParen) && (check_at(1, TokenType::Select) || check_at(1, TokenType::With))) {
    skip();
    Subquery s;
    QL_TRY_ASSIGN(s.this_, parse_statement_guarded());
    QL_TRY_VOID(expect(TokenType::RParen));
    // A LIMIT or OFFSET after the inner parenthesis belongs to the Subquery node; one written
    // inside is part of the statement already read. LIMIT must come before OFFSET.
    if (match(TokenType::Limit)) {
      Limit l;
      QL_TRY_ASSIGN(l.this_, parse_expression());
      s.limit = std::move(l);
    }
    if (match(TokenType::Offset)) {
      Offset o;
      QL_TRY_ASSIGN(o.this_, parse_expression());
      if (match(TokenType::Row) || match(TokenType::Rows)) o.rows = true;
      s.offset = std::move(o);
    }
    args.push_back(Expression::make<Kind::Subquery>(std::move(s)));
  } else if (check(TokenType::Select)) {
    // A query without its own parentheses is passed as it is and not wrapped in a Subquery, which
    // keeps ARRAY(SELECT ...) distinct from ARRAY((SELECT ...)).
    QL_TRY(select, parse_select());
    QL_TRY(query, parse_set_operations(std::move(select)));
    args.push_back(std::move(query));
  } else {
    QL_TRY_ASSIGN(args, parse_optional_call_arguments());
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return parser::make_function(name, std::move(args));
}

}  // namespace vernatic
