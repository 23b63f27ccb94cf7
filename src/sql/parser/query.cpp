// Queries: SELECT head and body, projection list, set operations, FROM, joins and table factors.
#include <fmt/format.h>

#include <algorithm>

#include "sql/parser/internal.hpp"
#include "sql/tokens/keyword_classes.hpp"

namespace vernatic {

using namespace parser_detail;

struct Parser::SelectHead {
  std::optional<Top> top;
  std::optional<SelectInto> into;
  std::vector<std::string> leading_comments;
  std::vector<std::string> post_select_comments;
  std::vector<std::string> operation_modifiers;
  std::vector<Expression> expressions;
  std::optional<Hint> hint;
  std::optional<std::vector<Expression>> distinct_on;
  std::optional<std::string> kind;
  std::optional<std::vector<Expression>> exclude;
  bool distinct = false;
};

namespace {

bool word_is(const Token* t, std::string_view w) { return t && is_name_token(t->token_type) && parser::eq_word(t->text, w); }

}  // namespace

// ------------------------------------------------------------------ SELECT head

Result<Parser::SelectHead> Parser::parse_select_head() {
  SelectHead head;
  QL_TRY(sel, expect(TokenType::Select));
  head.leading_comments = std::move(sel.leading_comments);
  head.post_select_comments = std::move(sel.trailing_comments);
  if (check(TokenType::Hint)) {
    Token h = advance();
    Hint hint;
    if (!h.text.empty()) hint.expressions.push_back(HintExpression(HintExpression::Raw{std::move(h.text)}));
    head.hint = std::move(hint);
  }
  auto top_here = [this] { return check(TokenType::Top) && !check_next(TokenType::Dot); };
  auto parse_top = [this, &head]() -> Result<bool> {
    ++position_;
    Top top;
    if (match(TokenType::LParen)) {
      if (check(TokenType::Select) || check(TokenType::With)) {
        QL_TRY(stmt, parse_statement_guarded());
        top.this_ = subquery(std::move(stmt));
      } else {
        QL_TRY(e, parse_expression());
        top.this_ = std::move(e);
      }
      QL_TRY_VOID(expect(TokenType::RParen));
      top.parenthesized = true;
    } else {
      QL_TRY(e, parse_primary());
      top.this_ = std::move(e);
    }
    if (match(TokenType::Percent)) top.percent = true;
    if (check(TokenType::With) && check_next(TokenType::Ties)) {
      position_ += 2;
      top.with_ties = true;
    }
    head.top = std::move(top);
    return true;
  };
  if (top_here()) QL_TRY_VOID(parse_top());
  if (check(TokenType::Distinct) || (check(TokenType::Unique) && features_.unique_as_distinct)) {
    ++position_;
    head.distinct = true;
    if (match(TokenType::On)) {
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY(list, parse_expression_list());
      QL_TRY_VOID(expect(TokenType::RParen));
      head.distinct_on = std::move(list);
    }
  } else if (word_is(current(), "distinctrow")) {
    ++position_;
    head.distinct = true;
  } else if (check(TokenType::All) && !check_next(TokenType::Dot)) {
    ++position_;
  }
  if (!head.top && top_here()) QL_TRY_VOID(parse_top());
  if (features_.select_modifiers) {
    static constexpr std::string_view kMods[] = {"SQL_NO_CACHE",   "HIGH_PRIORITY",     "STRAIGHT_JOIN",
                                                 "SQL_BIG_RESULT", "SQL_SMALL_RESULT",  "SQL_BUFFER_RESULT",
                                                 "SQL_CALC_FOUND_ROWS"};
    while (!at_end()) {
      if (check(TokenType::StraightJoin)) {
        ++position_;
        head.operation_modifiers.emplace_back("STRAIGHT_JOIN");
        continue;
      }
      if (check(TokenType::Var)) {
        const std::string up = upper(peek().text);
        if (std::find(std::begin(kMods), std::end(kMods), up) != std::end(kMods)) {
          ++position_;
          head.operation_modifiers.push_back(up);
          continue;
        }
      }
      break;
    }
  }
  if (check(TokenType::As) && (word_is(next_token(), "struct") || word_is(next_token(), "value"))) {
    ++position_;
    head.kind = upper(take_text());
  }
  QL_TRY(items, parse_select_items());
  head.expressions = std::move(items);
  if (features_.select_exclude) {
    const bool alias_exclude = !head.expressions.empty() && head.expressions.back().is(Kind::Alias) &&
                               parser::eq_word(head.expressions.back().get<Kind::Alias>().alias.name, "exclude") &&
                               !at_end() && (is_name_token(peek().token_type) || check(TokenType::LParen) || can_be_alias());
    if (alias_exclude || check(TokenType::Exclude)) {
      if (alias_exclude) {
        Expression inner = std::move(head.expressions.back().get<Kind::Alias>().this_);
        head.expressions.back() = std::move(inner);
      } else {
        ++position_;
      }
      std::vector<Expression> ex;
      if (check(TokenType::LParen)) {
        do {
          ++position_;
          QL_TRY(e, parse_expression());
          ex.push_back(std::move(e));
        } while (check(TokenType::Comma));
        match(TokenType::RParen);
      } else {
        while (!at_end() && !check(TokenType::RParen) && !check(TokenType::Semicolon) && !check(TokenType::From) &&
               !check(TokenType::Where)) {
          QL_TRY(e, parse_expression());
          ex.push_back(std::move(e));
          if (!match(TokenType::Comma)) break;
        }
      }
      if (!ex.empty()) head.exclude = std::move(ex);
    }
  }
  if (check_word("bulk") && token_at(position_ + 1) && token_at(position_ + 2) &&
      parser::eq_word(token_at(position_ + 1)->text, "collect") && parser::eq_word(token_at(position_ + 2)->text, "into")) {
    position_ += 3;
    QL_TRY(targets, parse_expression_list());
    SelectInto into;
    into.bulk_collect = true;
    if (targets.size() == 1) {
      into.this_ = std::move(targets.front());
    } else {
      into.this_ = Expression::make<Kind::Null>();
      into.expressions = std::move(targets);
    }
    head.into = std::move(into);
  } else if (match(TokenType::Into)) {
    SelectInto into;
    if (word_is(current(), "temp") || check(TokenType::Temporary)) {
      ++position_;
      into.temporary = true;
    } else if (word_is(current(), "unlogged")) {
      ++position_;
      into.unlogged = true;
    }
    QL_TRY(table, parse_table_name());
    Expression t = Expression::make<Kind::Table>(std::move(table));
    if (match(TokenType::Comma)) {
      QL_TRY(rest, parse_expression_list());
      into.this_ = Expression::make<Kind::Null>();
      into.expressions.push_back(std::move(t));
      for (auto& e : rest) into.expressions.push_back(std::move(e));
    } else {
      into.this_ = std::move(t);
    }
    head.into = std::move(into);
  }
  return head;
}

// ------------------------------------------------------------------ projection list

Result<std::vector<Expression>> Parser::parse_select_items() {
  std::vector<Expression> items;
  auto list_stop = [](TokenType t) {
    switch (t) {
      case TokenType::Except: case TokenType::From: case TokenType::Intersect: case TokenType::Into:
      case TokenType::Limit: case TokenType::Union: case TokenType::Where: case TokenType::Order:
      case TokenType::Semicolon:
        return true;
      default:
        return false;
    }
  };
  auto operator_like = [](TokenType t) {
    switch (t) {
      case TokenType::RParen: case TokenType::LBracket: case TokenType::Comma: case TokenType::Dot:
      case TokenType::Dash: case TokenType::Plus: case TokenType::Semicolon: case TokenType::Star:
      case TokenType::Slash: case TokenType::Lt: case TokenType::Lte: case TokenType::Gt: case TokenType::Gte:
      case TokenType::Not: case TokenType::Eq: case TokenType::Neq: case TokenType::And: case TokenType::Or:
      case TokenType::Amp: case TokenType::DPipe: case TokenType::Pipe: case TokenType::Between: case TokenType::In:
      case TokenType::Is: case TokenType::Like: case TokenType::Percent: case TokenType::As:
        return true;
      default:
        return false;
    }
  };
  auto bulk_collect_into = [this](std::size_t i) {
    const Token *a = token_at(i), *b = token_at(i + 1), *c = token_at(i + 2);
    return a && b && c && parser::eq_word(a->text, "bulk") && parser::eq_word(b->text, "collect") &&
           parser::eq_word(c->text, "into");
  };
  while (true) {
    bool as_name = false;
    if (features_.projection_keywords_as_names && !at_end()) {
      const Token* n = next_token();
      if ((check(TokenType::From) || check(TokenType::Except)) &&
          (!n || operator_like(n->token_type) || n->token_type == TokenType::From))
        as_name = true;
      else if ((check(TokenType::Intersect) || check(TokenType::Except)) && n && n->token_type == TokenType::LParen)
        as_name = true;
    }
    if (!as_name && (at_end() || list_stop(peek().token_type) || bulk_collect_into(position_))) return items;
    Expression item;
    if (check(TokenType::Star)) {
      Token star = advance();
      QL_TRY(s, parse_star_modifiers(std::nullopt, std::move(star.trailing_comments)));
      item = std::move(s);
      if (features_.apply_transformers) {
        QL_TRY(applied, parse_apply_chain(std::move(item)));
        item = std::move(applied);
        if (check(TokenType::Except) || check(TokenType::Exclude) || check(TokenType::Replace))
          return unbuilt<Msg::star_transformers>();
      }
      if (features_.star_operators) {
        if (!at_end()) {
          const TokenType t = peek().token_type;
          switch (t) {
            case TokenType::Is: {
              ++position_;
              const bool negated = match(TokenType::Not);
              Expression right;
              if (match(TokenType::Null)) {
                right = Expression::make<Kind::Null>();
              } else {
                QL_TRY(r, parse_or());
                right = std::move(r);
              }
              item = binary<Kind::Is>(std::move(item), std::move(right));
              if (negated) item = unary<Kind::Not>(std::move(item));
              break;
            }
            case TokenType::Or: case TokenType::And: case TokenType::Dash: case TokenType::Plus: case TokenType::Lt:
            case TokenType::Lte: case TokenType::Gt: case TokenType::Gte: case TokenType::Eq: case TokenType::Neq: {
              if (at_end()) break;
              ++position_;
              QL_TRY(r, parse_or());
              switch (t) {
                case TokenType::Or: item = binary<Kind::Or>(std::move(item), std::move(r)); break;
                case TokenType::And: item = binary<Kind::And>(std::move(item), std::move(r)); break;
                case TokenType::Dash: item = binary<Kind::Sub>(std::move(item), std::move(r)); break;
                case TokenType::Plus: item = binary<Kind::Add>(std::move(item), std::move(r)); break;
                case TokenType::Lt: item = binary<Kind::Lt>(std::move(item), std::move(r)); break;
                case TokenType::Lte: item = binary<Kind::Lte>(std::move(item), std::move(r)); break;
                case TokenType::Gt: item = binary<Kind::Gt>(std::move(item), std::move(r)); break;
                case TokenType::Gte: item = binary<Kind::Gte>(std::move(item), std::move(r)); break;
                case TokenType::Eq: item = binary<Kind::Eq>(std::move(item), std::move(r)); break;
                default: item = binary<Kind::Neq>(std::move(item), std::move(r)); break;
              }
              break;
            }
            case TokenType::Slash: case TokenType::Not: case TokenType::Like: case TokenType::Percent:
            case TokenType::In: case TokenType::Between:
              if (!at_end()) return unbuilt<Msg::operator_after_star>(upper(peek().text));
              break;
            default:
              break;
          }
        }
      }
    } else {
      std::vector<std::string> leading = peek().leading_comments;
      QL_TRY(e0, parse_expression());
      Expression e = std::move(e0);
      if (features_.apply_transformers) {
        const bool columns_like =
            e.is(Kind::Star) || e.is(Kind::Columns) ||
            (e.is(Kind::MethodCall) && parser::eq_word(e.get<Kind::MethodCall>().method.name, "columns")) ||
            (e.is(Kind::Function) && parser::eq_word(e.get<Kind::Function>().name, "columns"));
        if (columns_like) {
          QL_TRY(applied, parse_apply_chain(std::move(e)));
          e = std::move(applied);
          if (check(TokenType::Except) || check(TokenType::Exclude) || check(TokenType::Replace))
            return unbuilt<Msg::column_transformers>();
        }
      }
      std::vector<std::string> trailing = previous_trailing_comments();
      bool aliased = false;
      if (!at_end()) {
        const Token& c = peek();
        const TokenType t = c.token_type;
        const Token* n = next_token();
        if (t == TokenType::Colon && !(n && n->token_type == TokenType::Colon)) {
          const bool prefix = e.is(Kind::Identifier) || (e.is(Kind::Column) && !e.get<Kind::Column>().table);
          if (prefix) {
            Identifier name = e.is(Kind::Identifier) ? std::move(e.get<Kind::Identifier>()) : std::move(e.get<Kind::Column>().name);
            Token colon = advance();
            QL_TRY(value, parse_expression());
            Alias a;
            a.this_ = std::move(value);
            a.alias = std::move(name);
            a.trailing_comments = std::move(trailing);
            a.trailing_comments.insert(a.trailing_comments.end(), colon.trailing_comments.begin(), colon.trailing_comments.end());
            const auto& last = previous_trailing_comments();
            a.trailing_comments.insert(a.trailing_comments.end(), last.begin(), last.end());
            item = Expression::make<Kind::Alias>(std::move(a));
            aliased = true;
          }
        } else if (t == TokenType::As) {
          Token as = advance();
          Alias a;
          a.this_ = std::move(e);
          a.pre_alias_comments = std::move(trailing);
          if (check(TokenType::LParen)) {
            ++position_;
            while (true) {
              if (at_end() || !(is_name_token(peek().token_type) || is_non_reserved_keyword())) break;
              QL_TRY(id, parse_identifier_or_placeholder());
              a.column_aliases.push_back(std::move(id));
              if (!match(TokenType::Comma)) break;
            }
            match(TokenType::RParen);
            a.trailing_comments = std::move(as.trailing_comments);
            const auto& last = previous_trailing_comments();
            a.trailing_comments.insert(a.trailing_comments.end(), last.begin(), last.end());
          } else {
            QL_TRY(id, parse_identifier_or_placeholder());
            a.alias = std::move(id);
            a.trailing_comments = previous_trailing_comments();
            if (!pending_comments_.empty()) {
              a.trailing_comments.insert(a.trailing_comments.end(), pending_comments_.begin(), pending_comments_.end());
              pending_comments_.clear();
            } else {
              a.trailing_comments.insert(a.trailing_comments.end(), leading.begin(), leading.end());
            }
          }
          item = Expression::make<Kind::Alias>(std::move(a));
          aliased = true;
        } else {
          bool candidate = false;
          switch (t) {
            case TokenType::QuotedIdentifier: case TokenType::Var: case TokenType::If: case TokenType::Only:
            case TokenType::Outer: case TokenType::Right: case TokenType::Full: case TokenType::Left:
            case TokenType::Next: case TokenType::All:
              candidate = true;
              break;
            default:
              candidate = can_be_alias() || is_table_alias_keyword() || t == TokenType::Overlaps ||
                          (features_.apply_transformers && t == TokenType::Apply && !(n && n->token_type == TokenType::LParen));
          }
          if (candidate) {
            const bool hive_spark = features_.limit_offset_as_column_alias;
            if (bulk_collect_into(position_)) candidate = false;
            else if (features_.settings_and_format_clauses && (t == TokenType::Format || t == TokenType::Settings)) candidate = false;
            else if (t == TokenType::Fetch) candidate = false;
            else if ((t == TokenType::Limit || t == TokenType::Offset) &&
                     (!hive_spark || (n && (n->token_type == TokenType::Parameter || n->token_type == TokenType::Number ||
                                            n->token_type == TokenType::Var || n->token_type == TokenType::All ||
                                            n->token_type == TokenType::LParen))))
              // In Hive and Spark LIMIT may name a column, but not where a row count follows it.
              candidate = false;
            else if ((parser::eq_word(c.text, "order") || parser::eq_word(c.text, "group")) && n &&
                     parser::eq_word(n->text, "by"))
              candidate = false;
            else if (features_.parallel_with && is_name_token(t) && parser::eq_word(c.text, "parallel") && n && n->token_type == TokenType::With)
              candidate = false;
            else if (!is_name_token(t) && t == TokenType::Window)
              candidate = false;
          }
          if (candidate) {
            Token tok = advance();
            Alias a;
            a.this_ = std::move(e);
            a.alias = ident(std::move(tok.text), tok.token_type == TokenType::QuotedIdentifier);
            a.pre_alias_comments = std::move(trailing);
            a.trailing_comments = std::move(tok.trailing_comments);
            item = Expression::make<Kind::Alias>(std::move(a));
            aliased = true;
          }
        }
      }
      if (!aliased) {
        if (!trailing.empty()) {
          switch (e.kind()) {
            case Kind::Column: case Kind::Subquery: case Kind::Cast: case Kind::Add: case Kind::Sub: case Kind::Mul:
            case Kind::Div: case Kind::Mod: case Kind::BitwiseAnd: case Kind::BitwiseOr: case Kind::BitwiseXor:
            case Kind::Concat: case Kind::Function: case Kind::Paren: case Kind::Annotated:
              item = std::move(e);
              break;
            default: {
              QL_TRY(w, annotate(std::move(e), std::move(trailing)));
              item = std::move(w);
            }
          }
        } else if (!leading.empty()) {
          QL_TRY(w, annotate(std::move(e), std::move(leading)));
          item = std::move(w);
        } else {
          item = std::move(e);
        }
      }
    }
    items.push_back(std::move(item));
    if (!match(TokenType::Comma)) return items;
    if (features_.projection_keywords_as_names) {
      if (at_end()) return items;
      const Token* n = next_token();
      const TokenType nt = n ? n->token_type : TokenType::Eof;
      switch (peek().token_type) {
        case TokenType::From:
          if (!n || operator_like(nt)) break;
          return items;
        case TokenType::GroupBy: case TokenType::Having: case TokenType::Intersect: case TokenType::Limit:
        case TokenType::RParen: case TokenType::Semicolon: case TokenType::Union: case TokenType::Where:
        case TokenType::Order:
          return items;
        case TokenType::Except:
          if (nt != TokenType::LParen && nt != TokenType::Comma) return items;
          break;
        case TokenType::Format:
          if (nt != TokenType::LParen) return items;
          break;
        case TokenType::Settings:
          if (nt != TokenType::LParen && nt != TokenType::LBracket) return items;
          break;
        default:
          break;
      }
    }
  }
}

// APPLY (f) and APPLY f after a ClickHouse star or COLUMNS(...), nesting to the left.
Result<Expression> Parser::parse_apply_chain(Expression e) {
  while (match(TokenType::Apply)) {
    Expression inner;
    if (match(TokenType::LParen)) {
      QL_TRY(x, parse_expression());
      QL_TRY_VOID(expect(TokenType::RParen));
      inner = std::move(x);
    } else {
      QL_TRY(x, parse_expression());
      inner = std::move(x);
    }
    Apply a;
    a.this_ = std::move(e);
    a.expression = std::move(inner);
    e = Expression::make<Kind::Apply>(std::move(a));
  }
  return e;
}

// ------------------------------------------------------------------ SELECT body

bool Parser::check_percent_keyword() const {
  if (at_end()) return false;
  const Token& t = peek();
  if (t.text == "%") {
    const Token* n = next_token();
    if (!n) return true;
    switch (n->token_type) {
      case TokenType::RParen: case TokenType::Comma: case TokenType::Semicolon: case TokenType::Except:
      case TokenType::From: case TokenType::GroupBy: case TokenType::Having: case TokenType::Intersect:
      case TokenType::Union: case TokenType::Where: case TokenType::With: case TokenType::OrderBy:
      case TokenType::Offset:
        return true;
      default:
        return false;
    }
  }
  return parser::eq_word(t.text, "percent");
}

Result<std::vector<Expression>> Parser::parse_expression_list() {
  std::vector<Expression> out;
  do {
    QL_TRY(e, parse_expression());
    out.push_back(std::move(e));
  } while (match(TokenType::Comma));
  return out;
}

Result<OrderBy> Parser::parse_ordered_expression(bool siblings) {
  OrderBy ob;
  ob.siblings = siblings;
  do {
    QL_TRY(e, parse_expression());
    Ordered o;
    o.this_ = std::move(e);
    if (match(TokenType::Desc)) {
      o.desc = true;
    } else if (match(TokenType::Asc)) {
      o.explicit_asc = true;
    }
    if (check(TokenType::Nulls)) {
      if (check_next(TokenType::First)) {
        position_ += 2;
        o.nulls_first = true;
      } else if (check_next(TokenType::Last)) {
        position_ += 2;
        o.nulls_first = false;
      }
    }
    if (check(TokenType::With) && word_is(next_token(), "fill")) return unbuilt<Msg::with_fill>();
    ob.expressions.push_back(std::move(o));
  } while (match(TokenType::Comma));
  return ob;
}

Result<Expression> Parser::parse_connect_by_operand() {
  if (match(TokenType::Prior)) {
    QL_TRY(e, parse_primary());
    Prior pr;
    pr.this_ = std::move(e);
    return Expression::make<Kind::Prior>(std::move(pr));
  }
  if (check_word("CONNECT_BY_ROOT")) return unbuilt<Msg::connect_by_root>();
  return parse_primary();
}

Result<Expression> Parser::parse_connect_by_comparison() {
  QL_TRY(left, parse_connect_by_operand());
  if (at_end()) return left;
  const TokenType t = peek().token_type;
  if (t != TokenType::Eq && t != TokenType::Neq && t != TokenType::Lt && t != TokenType::Lte && t != TokenType::Gt &&
      t != TokenType::Gte)
    return left;
  ++position_;
  QL_TRY(right, parse_connect_by_operand());
  switch (t) {
    case TokenType::Eq: return binary<Kind::Eq>(std::move(left), std::move(right));
    case TokenType::Neq: return binary<Kind::Neq>(std::move(left), std::move(right));
    case TokenType::Lt: return binary<Kind::Lt>(std::move(left), std::move(right));
    case TokenType::Lte: return binary<Kind::Lte>(std::move(left), std::move(right));
    case TokenType::Gt: return binary<Kind::Gt>(std::move(left), std::move(right));
    default: return binary<Kind::Gte>(std::move(left), std::move(right));
  }
}

Result<Expression> Parser::parse_connect_by_condition() {
  auto conj = [this]() -> Result<Expression> {
    QL_TRY(left, parse_connect_by_comparison());
    while (match(TokenType::And)) {
      QL_TRY(right, parse_connect_by_comparison());
      left = binary<Kind::And>(std::move(left), std::move(right));
    }
    return rebuild_logical_chain(std::move(left), true);
  };
  QL_TRY(left, conj());
  while (match(TokenType::Or)) {
    QL_TRY(right, conj());
    left = binary<Kind::Or>(std::move(left), std::move(right));
  }
  return rebuild_logical_chain(std::move(left), false);
}

Result<std::optional<Sample>> Parser::parse_select_sample() {
  Sample smp;
  if (match(TokenType::TableSample)) {
  } else if (match(TokenType::Sample)) {
    smp.use_sample_keyword = true;
  } else if (check(TokenType::Using) && check_next(TokenType::Sample)) {
    position_ += 2;
    smp.use_sample_keyword = smp.is_using_sample = true;
  } else {
    return std::optional<Sample>();
  }
  smp.explicit_method = true;
  bool method_before = true;
  if (match(TokenType::Bernoulli)) smp.method = SampleMethod::Bernoulli;
  else if (match(TokenType::System)) smp.method = SampleMethod::System;
  else if (match(TokenType::Block)) smp.method = SampleMethod::Block;
  else if (match(TokenType::Row)) smp.method = SampleMethod::Row;
  else if (match_identifier_word("reservoir")) smp.method = SampleMethod::Reservoir;
  else {
    smp.method = SampleMethod::Bernoulli;
    method_before = false;
  }
  const bool paren = match(TokenType::LParen);
  if (check_identifier_word("bucket")) {
    ++position_;
    QL_TRY(num, parse_primary());
    match_identifier_word("out");
    match(TokenType::Of);
    QL_TRY(den, parse_primary());
    std::optional<Expression> field;
    if (match(TokenType::On)) {
      QL_TRY(f, parse_primary());
      field = std::move(f);
    }
    if (paren) QL_TRY_VOID(expect(TokenType::RParen));
    smp.method = SampleMethod::Bucket;
    smp.size = num.clone();
    smp.bucket_numerator = std::move(num);
    smp.bucket_denominator = std::move(den);
    smp.bucket_field = std::move(field);
    return std::optional<Sample>(std::move(smp));
  }
  QL_TRY(size, parse_unary());
  smp.size = std::move(size);
  if (match(TokenType::Percent)) {
    smp.unit_after_size = smp.is_percent = true;
    if (!method_before) smp.method = SampleMethod::Percent;
  } else if (match(TokenType::Rows)) {
    smp.unit_after_size = true;
    if (!method_before) smp.method = SampleMethod::Row;
  }
  if (paren) QL_TRY_VOID(expect(TokenType::RParen));
  bool duck_form = false;
  bool named_in_parens = false;
  if (smp.is_using_sample && match(TokenType::LParen)) {
    duck_form = true;
    if (match(TokenType::Bernoulli) || match_identifier_word("bernoulli")) {
      smp.method = SampleMethod::Bernoulli;
      named_in_parens = true;
    } else if (match(TokenType::System) || match_identifier_word("SYSTEM")) {
      smp.method = SampleMethod::System;
      named_in_parens = true;
    } else if (match_identifier_word("RESERVOIR")) {
      smp.method = SampleMethod::Reservoir;
      named_in_parens = true;
    }
    if (match(TokenType::Comma)) {
      QL_TRY(seed, parse_expression());
      smp.seed = std::move(seed);
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (check(TokenType::Seed) || check(TokenType::Repeatable)) {
    smp.use_seed_keyword = check(TokenType::Seed);
    ++position_;
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY(seed, parse_expression());
    smp.seed = std::move(seed);
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (smp.is_using_sample && !method_before && !named_in_parens) {
    if (!duck_form && !smp.unit_after_size) smp.method = SampleMethod::Reservoir;
    else if (smp.method == SampleMethod::Percent) smp.method = SampleMethod::System;
    else if (smp.method == SampleMethod::Row) smp.method = SampleMethod::Reservoir;
  }
  smp.method_before_size = true;
  return std::optional<Sample>(std::move(smp));
}

Result<Expression> Parser::parse_select() {
  QL_TRY(head, parse_select_head());
  Select s;
  if (check(TokenType::From)) {
    ++position_;
    QL_TRY(list, parse_from_list());
    From f;
    f.expressions = std::move(list);
    s.from = std::move(f);
  }
  QL_TRY(joins, parse_joins());
  s.joins = std::move(joins);
  if (!s.joins.empty() && (check(TokenType::Pivot) || check(TokenType::Unpivot)))
    return unbuilt<Msg::pivot_after_joins>();
  if (check(TokenType::Lateral) && check_next(TokenType::View)) return unbuilt<Msg::lateral_view>();
  if (match(TokenType::Prewhere)) {
    QL_TRY(pw, parse_expression());
    s.prewhere = std::move(pw);
  }
  if (match(TokenType::Where)) {
    QL_TRY(w, parse_expression());
    Where wh;
    wh.this_ = std::move(w);
    s.where_clause = std::move(wh);
  }
  {
    std::optional<Expression> start;
    bool have_connect = false;
    if (check(TokenType::Start) && check_next(TokenType::With)) {
      position_ += 2;
      QL_TRY(st, parse_expression());
      start = std::move(st);
      if (!(check(TokenType::Connect) && check_next(TokenType::By)))
        return fail<Msg::start_with_without_connect_by>();
    }
    if (check(TokenType::Connect) && check_next(TokenType::By)) {
      position_ += 2;
      const bool nocycle = match(TokenType::NoCycle);
      QL_TRY(cond, parse_connect_by_condition());
      if (!start && check(TokenType::Start) && check_next(TokenType::With)) {
        position_ += 2;
        QL_TRY(st, parse_expression());
        start = std::move(st);
      }
      Connect c;
      c.start = std::move(start);
      c.connect = std::move(cond);
      c.nocycle = nocycle;
      s.connect = std::move(c);
      have_connect = true;
    }
    (void)have_connect;
  }
  if (check(TokenType::Group)) {
    std::vector<std::string> comments = peek().leading_comments;
    if (check_next(TokenType::By)) {
      position_ += 2;
      if (check(TokenType::All) || check(TokenType::Rollup) || check(TokenType::Cube) || check_word("GROUPING") ||
          check(TokenType::Distinct))
        return unbuilt<Msg::group_by_form>(upper(peek().text));
      QL_TRY(list, parse_expression_list());
      if (check(TokenType::With) || check(TokenType::Rollup) || check(TokenType::Cube))
        return unbuilt<Msg::group_by_modifiers>();
      GroupBy g;
      g.expressions = std::move(list);
      g.comments = std::move(comments);
      s.group_by = std::move(g);
    }
  } else if (features_.with_totals && check(TokenType::With) &&
             (check_next_word("TOTALS") || check_next(TokenType::Rollup) || check_next(TokenType::Cube))) {
    ++position_;
    GroupBy g;
    g.totals = match_identifier_word("TOTALS");
    if (match(TokenType::Cube)) g.expressions.push_back(Expression::make<Kind::Cube>(Cube{}));
    else if (match(TokenType::Rollup)) g.expressions.push_back(Expression::make<Kind::Rollup>(Rollup{}));
    if (!g.totals && check(TokenType::With) && check_next_word("TOTALS")) {
      position_ += 2;
      g.totals = true;
    }
    s.group_by = std::move(g);
  }
  if (check(TokenType::Having)) {
    std::vector<std::string> comments = peek().leading_comments;
    ++position_;
    QL_TRY(h, parse_expression());
    Having hv;
    hv.this_ = std::move(h);
    hv.comments = std::move(comments);
    s.having = std::move(hv);
  }
  if (match(TokenType::Qualify)) {
    QL_TRY(q, parse_expression());
    Qualify qu;
    qu.this_ = std::move(q);
    s.qualify = std::move(qu);
  }
  if (check(TokenType::Window) && (check_next(TokenType::Identifier) || check_next(TokenType::Var)))
    return unbuilt<Msg::window_clause>();
  if (check(TokenType::Distribute) && check_next(TokenType::By)) {
    position_ += 2;
    QL_TRY(list, parse_expression_list());
    DistributeBy d;
    d.expressions = std::move(list);
    s.distribute_by = std::move(d);
  }
  if (check(TokenType::Cluster) && check_next(TokenType::By)) {
    position_ += 2;
    ClusterBy c;
    do {
      QL_TRY(e, parse_expression());
      Ordered o;
      o.this_ = std::move(e);
      if (match(TokenType::Desc)) o.desc = true;
      else if (match(TokenType::Asc)) o.explicit_asc = true;
      c.expressions.push_back(std::move(o));
    } while (match(TokenType::Comma));
    s.cluster_by = std::move(c);
  }
  if (check(TokenType::Sort) && check_next(TokenType::By)) return unbuilt<Msg::sort_by>();
  if (check(TokenType::Order)) {
    std::vector<std::string> comments = peek().leading_comments;
    bool siblings = false;
    bool present = false;
    if (check_next(TokenType::By)) {
      position_ += 2;
      present = true;
    } else if (check_next(TokenType::Siblings) && token_at(position_ + 2) &&
               token_at(position_ + 2)->token_type == TokenType::By) {
      position_ += 3;
      present = siblings = true;
    }
    if (present) {
      QL_TRY(ob, parse_ordered_expression(siblings));
      ob.comments = std::move(comments);
      s.order_by = std::move(ob);
    }
  }
  // LIMIT, OFFSET.
  std::vector<std::string> limit_comments;
  if (check(TokenType::Limit)) {
    limit_comments = previous_trailing_comments();
    const auto& lead = peek().leading_comments;
    limit_comments.insert(limit_comments.end(), lead.begin(), lead.end());
    ++position_;
    if (match(TokenType::All)) {
      limit_comments.clear();
    } else {
      if (!limit_comments.empty() && s.where_clause) parser::clear_rightmost_column_comments(s.where_clause->this_);
      const std::size_t after = position_;
      std::optional<Expression> value;
      bool percent = false;
      {
        auto trial = parse_unary();
        if (trial && check(TokenType::Percent) && check_percent_keyword()) {
          ++position_;
          value = std::move(trial).value();
          percent = true;
        }
      }
      if (!value) {
        position_ = after;
        QL_TRY(v, parse_expression());
        value = std::move(v);
        if (check(TokenType::Percent) && check_percent_keyword()) {
          ++position_;
          percent = true;
        }
      }
      if (match(TokenType::Comma)) {
        QL_TRY(count, parse_expression());
        Limit l;
        l.this_ = std::move(count);
        l.comments = std::move(limit_comments);
        s.limit = std::move(l);
        Offset o;
        o.this_ = std::move(*value);
        s.offset = std::move(o);
      } else {
        Limit l;
        l.this_ = std::move(*value);
        l.percent = percent;
        l.comments = std::move(limit_comments);
        s.limit = std::move(l);
      }
    }
  }
  if (s.limit && check(TokenType::With) && check_next(TokenType::Ties)) position_ += 2;
  if (!s.offset && check(TokenType::Offset)) {
    ++position_;
    QL_TRY(v, parse_expression());
    Offset o;
    o.this_ = std::move(v);
    if (match(TokenType::Row) || match(TokenType::Rows)) o.rows = true;
    s.offset = std::move(o);
    if (!s.limit && match(TokenType::Limit)) {
      QL_TRY(lv, parse_expression());
      Limit l;
      l.this_ = std::move(lv);
      s.limit = std::move(l);
    }
  }
  if (features_.limit_by_clause && s.limit && match(TokenType::By)) {
    QL_TRY(by, parse_expression_list());
    s.limit_by = std::move(by);
    if (match(TokenType::Limit)) {
      QL_TRY(a, parse_expression());
      Limit l;
      if (match(TokenType::Comma)) {
        QL_TRY(b, parse_expression());
        l.this_ = std::move(b);
        Offset o;
        o.this_ = std::move(a);
        s.offset = std::move(o);
      } else {
        l.this_ = std::move(a);
      }
      s.limit = std::move(l);
    }
  }
  if (match(TokenType::Fetch)) {
    Fetch f;
    f.direction = "FIRST";
    if (match(TokenType::Next)) f.direction = "NEXT";
    else match(TokenType::First);
    if (check(TokenType::DAt) || check(TokenType::Number) || check(TokenType::Var) || check(TokenType::LParen)) {
      QL_TRY(count, parse_primary());
      f.count = std::move(count);
    }
    if (match(TokenType::Percent)) f.percent = true;
    if (match(TokenType::Row) || match(TokenType::Rows)) f.rows = true;
    match(TokenType::Only);
    if (check(TokenType::With) && check_next(TokenType::Ties)) {
      position_ += 2;
      f.with_ties = true;
    }
    s.fetch = std::move(f);
  }
  {
    QL_TRY(sample, parse_select_sample());
    if (sample) s.sample = std::move(*sample);
  }
  // Locking and FOR XML / FOR JSON.
  if (word_is(current(), "lock") && check_next(TokenType::In)) return unbuilt<Msg::lock_in_share_mode>();
  if (check(TokenType::For) && next_token()) {
    const Token* n = next_token();
    const bool lock = n->token_type == TokenType::Update ||
                      (n->token_type == TokenType::Key && word_is(token_at(position_ + 2), "share")) ||
                      (n->token_type == TokenType::No && word_is(token_at(position_ + 2), "key") &&
                       token_at(position_ + 3) && token_at(position_ + 3)->token_type == TokenType::Update) ||
                      ((n->token_type == TokenType::Identifier || n->token_type == TokenType::Var) &&
                       (parser::eq_word(n->text, "share") || parser::eq_word(n->text, "xml") ||
                        parser::eq_word(n->text, "json")));
    if (lock) return unbuilt<Msg::for_clause>(upper(n->text));
  }
  if (word_is(current(), "option") && check_next(TokenType::LParen)) {
    position_ += 2;
    std::string text = "OPTION(";
    int depth = 1;
    auto sep = [&text] {
      if (text.size() > 7 && text.back() != ' ' && text.back() != '(') text += ' ';
    };
    while (depth > 0 && !at_end()) {
      Token t = advance();
      if (t.token_type == TokenType::LParen) {
        ++depth;
      } else if (t.token_type == TokenType::RParen) {
        if (--depth == 0) break;
      }
      if (t.token_type == TokenType::Comma) {
        text += ", ";
      } else if (t.token_type == TokenType::Eq) {
        text += " = ";
      } else if (t.token_type == TokenType::String) {
        sep();
        text += '\'';
        for (char c : t.text) {
          if (c == '\'') text += '\'';
          text += c;
        }
        text += '\'';
      } else {
        sep();
        text += t.text;
      }
    }
    text += ')';
    s.option = std::move(text);
  }
  if (features_.settings_and_format_clauses) {
    while (true) {
      if (!s.settings && match(TokenType::Settings)) {
        QL_TRY(list, parse_expression_list());
        s.settings = std::move(list);
        continue;
      }
      if (s.format || !check(TokenType::Format)) break;
      ++position_;
      Identifier name;
      if (check(TokenType::Null)) {
        name = ident(take_text());
      } else {
        QL_TRY(id, parse_identifier_or_placeholder());
        name = std::move(id);
      }
      s.format = Expression::make<Kind::Identifier>(std::move(name));
      if (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::Settings))
        while (!at_end() && !check(TokenType::Semicolon)) ++position_;
    }
  }

  s.expressions = std::move(head.expressions);
  s.distinct = head.distinct;
  s.distinct_on = std::move(head.distinct_on);
  s.top = std::move(head.top);
  s.hint = std::move(head.hint);
  s.into = std::move(head.into);
  s.leading_comments = std::move(head.leading_comments);
  s.post_select_comments = std::move(head.post_select_comments);
  s.kind = std::move(head.kind);
  s.operation_modifiers = std::move(head.operation_modifiers);
  s.exclude = std::move(head.exclude);
  return Expression::make<Kind::Select>(std::move(s));
}

// ------------------------------------------------------------------ set operations

Result<Expression> Parser::parse_set_operand() {
  if (check(TokenType::With)) return parse_statement_guarded();
  if (check(TokenType::From)) return unbuilt<Msg::from_first_query>();
  if (check(TokenType::LParen)) {
    ++position_;
    Expression inner;
    if (check(TokenType::LParen)) {
      QL_TRY(op, guarded([this] { return parse_set_operand(); }));
      QL_TRY(chain, parse_set_operations(std::move(op)));
      inner = std::move(chain);
    } else if (check(TokenType::Select) || check(TokenType::With) || check(TokenType::From)) {
      QL_TRY(st, parse_statement_guarded());
      inner = std::move(st);
    } else {
      return fail<Msg::expected_set_operand>();
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    Subquery sq;
    sq.this_ = std::move(inner);
    if (match(TokenType::As)) {
      QL_TRY(name, expect_identifier());
      sq.alias = ident(std::move(name));
    }
    return Expression::make<Kind::Subquery>(std::move(sq));
  }
  return parse_select();
}

namespace {

template <Kind K>
Expression make_set_op(Expression left, Expression right, bool all, bool distinct, bool by_name,
                       std::optional<std::string> side, std::optional<std::string> kind, bool corresponding,
                       bool strict, std::vector<Expression> cols) {
  typename KindPayload<K>::type u;
  u.left = std::move(left);
  u.right = std::move(right);
  u.all = all;
  u.distinct = distinct;
  u.by_name = by_name;
  u.side = std::move(side);
  u.kind = std::move(kind);
  u.corresponding = corresponding;
  u.strict = strict;
  u.on_columns = std::move(cols);
  return Expression::make<K>(std::move(u));
}

template <typename F>
void with_set_payload(Expression& e, F&& f) {
  if (auto* u = e.get_if<Kind::Union>()) f(*u);
  else if (auto* i = e.get_if<Kind::Intersect>()) f(*i);
  else if (auto* x = e.get_if<Kind::Except>()) f(*x);
}

}  // namespace

Result<Expression> Parser::parse_set_operations(Expression left) {
  Expression acc = std::move(left);
  bool any = false;
  while (true) {
    const std::size_t save = position_;
    std::optional<std::string> side, kind;
    auto is_setop = [](const Token* t) {
      return t && (t->token_type == TokenType::Union || t->token_type == TokenType::Intersect ||
                   t->token_type == TokenType::Except);
    };
    if ((check(TokenType::Full) || check(TokenType::Left) || check(TokenType::Right)) &&
        (is_setop(next_token()) || check_next(TokenType::Inner))) {
      side = upper(take_text());
    }
    if (check(TokenType::Inner)) {
      if (is_setop(next_token())) {
        ++position_;
        kind = "INNER";
      } else {
        position_ = save;
        side.reset();
      }
    }
    if (!is_setop(current())) {
      position_ = save;
      break;
    }
    if (!peek().leading_comments.empty()) {
      QL_TRY(w, annotate(std::move(acc), peek().leading_comments));
      acc = std::move(w);
    }
    const TokenType op = advance().token_type;
    bool all = false, distinct = false;
    if (match(TokenType::All)) all = true;
    else if (match(TokenType::Distinct)) distinct = true;
    bool by_name = false, strict = false, corresponding = false;
    std::vector<Expression> on_columns;
    if (check(TokenType::By) && word_is(next_token(), "name")) {
      position_ += 2;
      by_name = true;
    } else if ((word_is(current(), "strict") && word_is(next_token(), "corresponding")) ||
               word_is(current(), "corresponding")) {
      if (word_is(current(), "strict")) {
        ++position_;
        strict = true;
      }
      ++position_;
      corresponding = true;
      if (match(TokenType::By)) {
        QL_TRY_VOID(expect(TokenType::LParen));
        do {
          QL_TRY(name, parse_identifier_or_placeholder());
          on_columns.push_back(column_expr(std::move(name)));
        } while (match(TokenType::Comma));
        QL_TRY_VOID(expect(TokenType::RParen));
      }
    }
    if (!side && !kind && corresponding && !strict) kind = "INNER";
    QL_TRY(right, guarded([this] { return parse_set_operand(); }));
    if (op == TokenType::Union)
      acc = make_set_op<Kind::Union>(std::move(acc), std::move(right), all, distinct, by_name, side, kind, corresponding, strict, std::move(on_columns));
    else if (op == TokenType::Intersect)
      acc = make_set_op<Kind::Intersect>(std::move(acc), std::move(right), all, distinct, by_name, side, kind, corresponding, strict, std::move(on_columns));
    else
      acc = make_set_op<Kind::Except>(std::move(acc), std::move(right), all, distinct, by_name, side, kind, corresponding, strict, std::move(on_columns));
    any = true;
  }
  if (any) {
    if (check(TokenType::Order)) {
      ++position_;
      QL_TRY_VOID(expect(TokenType::By));
      QL_TRY(ob, parse_ordered_expression(false));
      with_set_payload(acc, [&](auto& u) { u.order_by = std::move(ob); });
    }
    if (match(TokenType::Limit)) {
      QL_TRY(l, parse_expression());
      with_set_payload(acc, [&](auto& u) { u.limit = std::move(l); });
    }
    if (match(TokenType::Offset)) {
      QL_TRY(o, parse_expression());
      with_set_payload(acc, [&](auto& u) { u.offset = std::move(o); });
    }
  }
  return acc;
}

// ------------------------------------------------------------------ FROM list and table sources

Result<std::vector<Expression>> Parser::parse_from_list() {
  std::vector<Expression> list;
  while (true) {
    std::vector<std::string> comments;
    if (!at_end()) {
      comments = std::move(tokens_[position_].leading_comments);
      tokens_[position_].leading_comments.clear();
    }
    QL_TRY(src, parse_table_with_joins());
    if (!comments.empty()) {
      if (auto* t = src.get_if<Kind::Table>())
        t->trailing_comments.insert(t->trailing_comments.end(), comments.begin(), comments.end());
    }
    list.push_back(std::move(src));
    if (!match(TokenType::Comma)) return list;
    if (at_end()) return list;
    if (!features_.unpivot_in_from_list && check(TokenType::Unpivot)) return list;
    switch (peek().token_type) {
      case TokenType::RParen: case TokenType::Semicolon: case TokenType::Cluster: case TokenType::Distribute:
      case TokenType::Except: case TokenType::GroupBy: case TokenType::Having: case TokenType::Intersect:
      case TokenType::Limit: case TokenType::Offset: case TokenType::Pivot: case TokenType::Qualify:
      case TokenType::Union: case TokenType::Where: case TokenType::Window: case TokenType::Order:
        return list;
      default:
        break;
    }
  }
}

Result<Expression> Parser::parse_table_with_joins() {
  const bool only = match(TokenType::Only);
  if (check_word("rows") && next_token() && parser::eq_word(next_token()->text, "from"))
    return unbuilt<Msg::rows_from>();
  if (check(TokenType::Unpivot)) return unbuilt<Msg::unpivot_source>();
  if (features_.parenthesised_statement_sources && check(TokenType::LParen) &&
      (check_next(TokenType::From) || check_next(TokenType::With) || check_next(TokenType::Select)))
    return unbuilt<Msg::parenthesised_statement_source>();
  QL_TRY(factor, guarded([this] { return parse_table_factor(); }));
  return parse_table_factor_suffixes(std::move(factor), only);
}

Result<Expression> Parser::parse_table_factor() {
  if (at_end()) {
    if (tokens_.empty()) return unexpected(empty_token_list());
    return fail<Msg::expected_table_source>(token_type_name(peek().token_type));
  }
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  if (t == TokenType::Values) {
    if (check_next(TokenType::LParen)) return unbuilt<Msg::values>();
    if (features_.values_as_table_name) {
      Token v = advance();
      TableRef r;
      r.name = ident(std::move(v.text));
      r.trailing_comments = std::move(v.trailing_comments);
      return Expression::make<Kind::Table>(std::move(r));
    }
  } else if (t == TokenType::DAt) {
    return unbuilt<Msg::stage_reference>();
  } else if (t == TokenType::String && !cur.text.empty() && cur.text[0] == '@') {
    return unbuilt<Msg::stage_reference>();
  } else if (t == TokenType::Var) {
    if (!cur.text.empty() && cur.text[0] == '@') return unbuilt<Msg::stage_reference>();
    return parse_named_table();
  } else if (t == TokenType::Identifier || t == TokenType::QuotedIdentifier) {
    return parse_named_table();
  } else if (t == TokenType::LParen) {
    return unbuilt<Msg::parenthesised_table_factor>();
  } else if (t == TokenType::Lateral) {
    return unbuilt<Msg::lateral>();
  }
  const Token* n = next_token();
  const bool named =
      can_be_alias() ||
      t == TokenType::Full || t == TokenType::Left || t == TokenType::Next || t == TokenType::All ||
      t == TokenType::Only || t == TokenType::Outer || t == TokenType::Right || t == TokenType::If ||
      (features_.digit_leading_table_parts && t == TokenType::Number) || check_digit_led_name() ||
      ((t == TokenType::Pivot || t == TokenType::Unpivot) && !(n && n->token_type == TokenType::LParen));
  if (named) return parse_named_table();
  if (features_.set_operation_words_as_names &&
      (t == TokenType::Except || t == TokenType::Intersect || t == TokenType::Union)) {
    if (!n || !(n->token_type == TokenType::LParen || n->token_type == TokenType::All ||
                n->token_type == TokenType::Distinct || n->token_type == TokenType::Select))
      return parse_named_table();
  } else if (t == TokenType::String || t == TokenType::DollarString) {
    Token s = advance();
    TableRef r;
    r.name = ident(std::move(s.text), true);
    r.trailing_comments = std::move(s.trailing_comments);
    return Expression::make<Kind::Table>(std::move(r));
  } else if (t == TokenType::LBrace) {
    return features_.brace_query_parameters ? unbuilt<Msg::query_parameter>() : unbuilt<Msg::brace_parameter>();
  } else if (t == TokenType::Dollar && check_next(TokenType::LBrace)) {
    return unbuilt<Msg::dollar_brace_parameter>();
  }
  return fail<Msg::expected_table_source>(token_type_name(t));
}

Result<Identifier> Parser::parse_table_name_part() {
  if ((features_.digit_leading_names || features_.digit_leading_table_parts) && check(TokenType::Number)) {
    const bool bq = features_.digit_leading_table_parts;
    Token first = advance();
    std::string name = first.text;
    std::uint64_t end = first.span.end;
    while (!at_end()) {
      const Token& tk = peek();
      if (tk.span.start != end) break;
      if (!bq && tk.token_type != TokenType::Var && tk.token_type != TokenType::Identifier) break;
      name += tk.text;
      end = tk.span.end;
      ++position_;
    }
    return ident(std::move(name), true);
  }
  QL_TRY(part, parse_identifier_or_placeholder());
  // BigQuery project names may hold dashes: my-project.dataset.t.
  auto dash_continues = [this] {
    const Token* d = current();
    const Token* n = next_token();
    if (!d || d->token_type != TokenType::Dash || !n) return false;
    const bool word = n->token_type == TokenType::Number || n->token_type == TokenType::Identifier ||
                      n->token_type == TokenType::Var || parser::is_non_reserved_token_type(n->token_type);
    return word && (n->span.start == d->span.end || n->span.start == d->span.end + 1);
  };
  if (features_.dashed_table_names && !part.quoted && dash_continues()) {
    std::string name = part.name;
    while (dash_continues()) {
      ++position_;
      name += "-";
      Token w = advance();
      name += w.text;
      std::uint64_t end = w.span.end;
      while (!at_end() && peek().span.start == end && !check(TokenType::LParen) && !check(TokenType::RParen) &&
             !check(TokenType::Dot) && !check(TokenType::Dash)) {
        name += peek().text;
        end = peek().span.end;
        ++position_;
      }
    }
    return ident(std::move(name));
  }
  return part;
}

Result<Expression> Parser::parse_named_table() {
  if (features_.prefix_table_aliases && check_next(TokenType::Colon) && !(token_at(position_ + 2) &&
                                                                          token_at(position_ + 2)->token_type == TokenType::Colon))
    return unbuilt<Msg::prefix_alias>();
  auto glued_star = [this](Identifier& part) {
    if (features_.wildcard_tables && check(TokenType::Star) && position_ > 0 &&
        peek().span.start == tokens_[position_ - 1].span.end) {
      ++position_;
      part.name += "*";
    }
  };
  auto finish = [this](TableRef r) {
    r.trailing_comments = previous_trailing_comments();
    return Expression::make<Kind::Table>(std::move(r));
  };
  QL_TRY(a, parse_table_name_part());
  if (check(TokenType::LParen)) return unbuilt<Msg::table_function>(a.name);
  TableRef r;
  if (!check(TokenType::Dot)) {
    glued_star(a);
    r.name = std::move(a);
    return finish(std::move(r));
  }
  ++position_;
  if (match(TokenType::Dot)) {
    QL_TRY(b, parse_table_name_part());
    r.name = std::move(b);
    r.schema = ident("");
    r.catalog = std::move(a);
    return finish(std::move(r));
  }
  if (features_.wildcard_tables && match(TokenType::Star)) {
    r.name = ident("*");
    r.schema = std::move(a);
    return finish(std::move(r));
  }
  QL_TRY(b, parse_table_name_part());
  if (check(TokenType::LParen)) return unbuilt<Msg::table_function>(a.name + "." + b.name);
  if (!check(TokenType::Dot)) {
    glued_star(b);
    r.name = std::move(b);
    r.schema = std::move(a);
    return finish(std::move(r));
  }
  ++position_;
  if (features_.wildcard_tables && match(TokenType::Star)) {
    r.name = ident("*");
    r.schema = std::move(b);
    r.catalog = std::move(a);
    return finish(std::move(r));
  }
  QL_TRY(c, parse_table_name_part());
  if (check(TokenType::LParen))
    return unbuilt<Msg::table_function>(a.name + "." + b.name + "." + c.name);
  if (!check(TokenType::Dot)) {
    glued_star(c);
    r.name = std::move(c);
    r.schema = std::move(b);
    r.catalog = std::move(a);
    return finish(std::move(r));
  }
  ++position_;
  QL_TRY(d, parse_table_name_part());
  glued_star(d);
  r.name = std::move(d);
  r.schema = std::move(c);
  r.catalog = ident(a.name + "." + b.name);
  return finish(std::move(r));
}

Result<TableRef> Parser::parse_table_name() {
  TableRef r;
  if (!at_end()) r.leading_comments = peek().leading_comments;
  if (!at_end() && is_name_token(peek().token_type) && parser::eq_word(peek().text, "identifier") &&
      check_next(TokenType::LParen)) {
    position_ += 2;
    Expression arg;
    if (check(TokenType::Parameter) || check(TokenType::Placeholder)) {
      ++position_;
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
  } else {
    QL_TRY(p1, parse_table_name_part());
    const bool bq = features_.wildcard_tables;
    if (!check(TokenType::Dot)) {
      r.name = std::move(p1);
    } else if (check_next(TokenType::Dot)) {
      position_ += 2;
      QL_TRY(p3, parse_table_name_part());
      r.catalog = std::move(p1);
      r.schema = ident("");
      r.name = std::move(p3);
    } else if (bq && check_next(TokenType::Star)) {
      position_ += 2;
      r.schema = std::move(p1);
      r.name = ident("*");
    } else {
      ++position_;
      QL_TRY(p2, parse_table_name_part());
      if (bq && check(TokenType::Dot) && check_next(TokenType::Star)) {
        position_ += 2;
        r.catalog = std::move(p1);
        r.schema = std::move(p2);
        r.name = ident("*");
      } else if (match(TokenType::Dot)) {
        QL_TRY(p3, parse_table_name_part());
        r.catalog = std::move(p1);
        r.schema = std::move(p2);
        r.name = std::move(p3);
      } else {
        r.schema = std::move(p1);
        r.name = std::move(p2);
      }
    }
  }
  r.trailing_comments = previous_trailing_comments();
  return r;
}

Result<Expression> Parser::parse_table_factor_suffixes(Expression table, bool only) {
  match(TokenType::Star);
  if (check_word("CHANGES") && check_next(TokenType::LParen)) return unbuilt<Msg::changes>();
  if ((check_word("AT") || check_word("BEFORE")) && check_next(TokenType::LParen))
    return unbuilt<Msg::at_before>();
  if (check(TokenType::For) && next_token() &&
      (parser::eq_word(next_token()->text, "SYSTEM_TIME") || parser::eq_word(next_token()->text, "TIMESTAMP") ||
       parser::eq_word(next_token()->text, "VERSION")))
    return unbuilt<Msg::time_travel>();
  if ((check(TokenType::Timestamp) || check_word("VERSION")) && check_next(TokenType::As))
    return unbuilt<Msg::time_travel>();
  if (features_.partition_selection && match(TokenType::Partition)) {
    if (match(TokenType::LParen)) {
      std::vector<Identifier> parts;
      do {
        QL_TRY(part, parse_identifier_or_placeholder());
        parts.push_back(std::move(part));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
      if (auto* r = table.get_if<Kind::Table>()) r->partitions = std::move(parts);
    }
  }
  if (check(TokenType::TableSample) || check(TokenType::Sample)) return unbuilt<Msg::table_sample>();
  const bool is_table = table.is(Kind::Table);
  if (is_table && check(TokenType::With) && check_next(TokenType::LParen)) return unbuilt<Msg::table_hints>();
  if (is_table && (check_word("USE") || check(TokenType::Ignore) || check_word("FORCE")) && next_token() &&
      (parser::eq_word(next_token()->text, "KEY") || parser::eq_word(next_token()->text, "INDEX")))
    return unbuilt<Msg::index_hints>();
  if (check(TokenType::Not) && next_token() &&
      (next_token()->token_type == TokenType::Var || next_token()->token_type == TokenType::Identifier) &&
      parser::eq_word(next_token()->text, "INDEXED")) {
    position_ += 2;
    if (auto* r = table.get_if<Kind::Table>()) r->hints.push_back(Expression::make<Kind::Identifier>(ident("NOT INDEXED")));
  } else {
    QL_TRY_VOID(parse_indexed_by(table));
  }
  if (check(TokenType::Pivot) && check_next(TokenType::LParen)) return unbuilt<Msg::pivot>();
  if (check(TokenType::Unpivot) && next_token() &&
      (next_token()->token_type == TokenType::LParen || parser::eq_word(next_token()->text, "INCLUDE") ||
       parser::eq_word(next_token()->text, "EXCLUDE")))
    return unbuilt<Msg::unpivot>();
  if (check(TokenType::MatchRecognize)) return unbuilt<Msg::match_recognize>();
  QL_TRY(aliased, parse_table_alias(std::move(table)));
  Expression node = std::move(aliased);
  if (features_.final_modifier && match(TokenType::Final)) {
    if (auto* r = node.get_if<Kind::Table>()) r->final_ = true;
  }
  QL_TRY_VOID(parse_indexed_by(node));
  if (node.is(Kind::Table) && check(TokenType::With) && check_next(TokenType::LParen)) return unbuilt<Msg::table_hints>();
  if (node.is(Kind::Table) && (check_word("USE") || check(TokenType::Ignore) || check_word("FORCE")) && next_token() &&
      (parser::eq_word(next_token()->text, "KEY") || parser::eq_word(next_token()->text, "INDEX")))
    return unbuilt<Msg::index_hints>();
  if (check(TokenType::Pivot) && check_next(TokenType::LParen)) return unbuilt<Msg::pivot>();
  if (check(TokenType::Unpivot) && next_token() &&
      (next_token()->token_type == TokenType::LParen || parser::eq_word(next_token()->text, "INCLUDE") ||
       parser::eq_word(next_token()->text, "EXCLUDE")))
    return unbuilt<Msg::unpivot>();
  if (check_identifier_word("AT")) {
    ++position_;
    QL_TRY(index_name, parse_identifier());
    AtIndex at;
    at.expression = Expression::make<Kind::Identifier>(ident(std::move(index_name)));
    if (auto* r = node.get_if<Kind::Table>()) {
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
    } else {
      at.this_ = std::move(node);
    }
    node = Expression::make<Kind::AtIndex>(std::move(at));
  }
  if (check(TokenType::TableSample) || check(TokenType::Sample)) return unbuilt<Msg::table_sample>();
  if (only) {
    if (auto* r = node.get_if<Kind::Table>()) r->only = true;
  }
  if (check(TokenType::For) && next_token() && parser::eq_word(next_token()->text, "SYSTEM_TIME"))
    return unbuilt<Msg::for_system_time>();
  if (features_.information_schema_views) {
    if (auto* r = node.get_if<Kind::Table>()) {
      if (!r->schema) {
        if (!r->catalog && !r->alias && upper(r->name.name).find("INFORMATION_SCHEMA.") != std::string::npos) {
          r->alias = r->name;
          r->alias_explicit_as = true;
        }
      } else if (parser::eq_word(r->schema->name, "INFORMATION_SCHEMA")) {
        std::string old = r->name.name;
        r->name = ident(r->schema->name + "." + old, true);
        if (!r->alias) {
          r->alias = ident(std::move(old));
          r->alias_explicit_as = true;
        }
        r->schema = std::move(r->catalog);
        r->catalog.reset();
      }
    }
  }
  return node;
}

Result<bool> Parser::parse_indexed_by(Expression& table) {
  if (!check_identifier_word("INDEXED")) return false;
  ++position_;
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

Result<Expression> Parser::parse_table_alias(Expression table) {
  if (at_end()) return table;
  const Token& c = peek();
  const TokenType t = c.token_type;
  const Token* n = next_token();
  const TokenType nt = n ? n->token_type : TokenType::Eof;
  bool implicit = false;
  if (t == TokenType::QuotedIdentifier) {
    implicit = true;
  } else if (t == TokenType::Var) {
    const bool clause = (parser::eq_word(c.text, "LOCK") && nt == TokenType::In) ||
                        (features_.join_strictness_prefixes && parser::eq_word(c.text, "ARRAY") && nt == TokenType::Join) ||
                        (parser::eq_word(c.text, "OPTION") && nt == TokenType::LParen) ||
                        (features_.parallel_with && parser::eq_word(c.text, "PARALLEL") && nt == TokenType::With) ||
                        (parser::eq_word(c.text, "POSITIONAL") && nt == TokenType::Join) ||
                        parser::eq_word(c.text, "MATCH_CONDITION");
    implicit = !clause;
  }
  if (!implicit && t == TokenType::As) {
    ++position_;
    if (match(TokenType::LParen)) {
      Alias wrap;
      while (!check(TokenType::RParen) && !at_end()) {
        QL_TRY(col, parse_identifier());
        wrap.column_aliases.push_back(ident(std::move(col)));
        if (!match(TokenType::Comma)) break;
      }
      QL_TRY_VOID(expect(TokenType::RParen));
      wrap.this_ = std::move(table);
      wrap.alias = ident("");
      return Expression::make<Kind::Alias>(std::move(wrap));
    }
    QL_TRY(name, parse_alias_name());
    std::vector<Identifier> columns;
    if (match(TokenType::LParen)) {
      const Token* a = current();
      const Token* b = next_token();
      if (a && is_name_token(a->token_type) && b &&
          (b->token_type == TokenType::Identifier || b->token_type == TokenType::Var || parser::TYPE_TOKENS.contains(b->token_type)))
        return unbuilt<Msg::typed_alias_columns>();
      while (!check(TokenType::RParen) && !at_end()) {
        QL_TRY(col, parse_identifier());
        columns.push_back(ident(std::move(col)));
        if (!match(TokenType::Comma)) break;
      }
      QL_TRY_VOID(expect(TokenType::RParen));
    }
    if (features_.table_function_sources && table.is(Kind::Function))
      return unbuilt<Msg::table_function_alias>();
    if (auto* r = table.get_if<Kind::Table>()) {
      r->alias = std::move(name);
      r->alias_explicit_as = true;
      r->column_aliases = std::move(columns);
      return table;
    }
    return unbuilt<Msg::source_alias>();
  }
  if (!implicit) {
    implicit = is_table_alias_keyword() ||
               (features_.keywords_as_names && (t == TokenType::First || t == TokenType::Last)) ||
               (t == TokenType::Unpivot && !(nt == TokenType::LParen || (n && (parser::eq_word(n->text, "INCLUDE") ||
                                                                                parser::eq_word(n->text, "EXCLUDE"))))) ||
               (t == TokenType::Pivot && nt != TokenType::LParen) ||
               (t == TokenType::Window && nt != TokenType::Identifier && nt != TokenType::Var) ||
               (t == TokenType::Partition && !features_.partition_selection);
  }
  if (!implicit) return table;
  const bool explicit_flag = parser::is_non_reserved_token_type(t);
  Token tok = advance();
  std::vector<Identifier> columns;
  if (match(TokenType::LParen)) {
    do {
      QL_TRY(col, parse_identifier());
      columns.push_back(ident(std::move(col)));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (features_.table_function_sources && table.is(Kind::Function))
    return unbuilt<Msg::table_function_alias>();
  if (auto* r = table.get_if<Kind::Table>()) {
    r->alias = ident(std::move(tok.text), tok.token_type == TokenType::QuotedIdentifier);
    r->alias_explicit_as = explicit_flag;
    r->column_aliases = std::move(columns);
    return table;
  }
  return unbuilt<Msg::source_alias>();
}

// ------------------------------------------------------------------ joins

bool Parser::parse_join_operator() const {
  if (at_end()) return false;
  switch (peek().token_type) {
    case TokenType::Full: case TokenType::Inner: case TokenType::Join: case TokenType::Left: case TokenType::Natural:
    case TokenType::Cross: case TokenType::Outer: case TokenType::Right:
      return true;
    case TokenType::All: case TokenType::Any:
      return features_.join_strictness_prefixes;
    default:
      return features_.join_strictness_prefixes &&
             (check_word("ARRAY") || check_word("GLOBAL") || check_word("PASTE"));
  }
}

Result<std::optional<JoinKind>> Parser::parse_join_kind(bool& needs_join, bool& inner, bool& outer,
                                                        std::optional<std::string>& hint) {
  needs_join = true;
  inner = outer = false;
  if (at_end()) return std::optional<JoinKind>();
  const auto setop = [](const Token* t) {
    return t && (t->token_type == TokenType::Union || t->token_type == TokenType::Intersect ||
                 t->token_type == TokenType::Except);
  };
  if (features_.join_strictness_prefixes &&
      (check_word("GLOBAL") || check_word("ARRAY") || check_word("PASTE") || check(TokenType::Any) ||
       (check(TokenType::All) && !check_next(TokenType::Dot)) ||
       ((check(TokenType::Semi) || check(TokenType::Anti) || check(TokenType::AsOf)) && !check_next(TokenType::Join))))
    return unbuilt<Msg::join_prefixes>();
  const TokenType t = peek().token_type;
  auto take_hint = [this, &hint] {
    if (!at_end() && (peek().token_type == TokenType::Identifier || peek().token_type == TokenType::QuotedIdentifier ||
                      peek().token_type == TokenType::Var) &&
        (parser::eq_word(peek().text, "LOOP") || parser::eq_word(peek().text, "HASH") ||
         parser::eq_word(peek().text, "REMOTE"))) {
      hint = upper(take_text());
    } else if (check(TokenType::Merge) && check_next(TokenType::Join)) {
      ++position_;
      hint = "MERGE";
    }
  };
  switch (t) {
    case TokenType::Join:
      return std::optional<JoinKind>(JoinKind::Inner);
    case TokenType::Comma:
      ++position_;
      needs_join = false;
      return std::optional<JoinKind>(JoinKind::Implicit);
    case TokenType::StraightJoin:
      ++position_;
      needs_join = false;
      return std::optional<JoinKind>(JoinKind::Straight);
    case TokenType::Inner:
      if (setop(next_token())) return std::optional<JoinKind>();
      ++position_;
      inner = true;
      take_hint();
      return std::optional<JoinKind>(JoinKind::Inner);
    case TokenType::Left: case TokenType::Right: case TokenType::Full: {
      const std::size_t save = position_;
      if (setop(next_token()) ||
          (check_next(TokenType::Inner) && setop(token_at(position_ + 2))))
        return std::optional<JoinKind>();
      ++position_;
      if (match(TokenType::Outer)) outer = true;
      if (t != TokenType::Full && match(TokenType::Inner)) inner = true;
      take_hint();
      if (t != TokenType::Full) {
        if (match(TokenType::Semi)) return std::optional<JoinKind>(t == TokenType::Left ? JoinKind::LeftSemi : JoinKind::RightSemi);
        if (match(TokenType::Anti)) return std::optional<JoinKind>(t == TokenType::Left ? JoinKind::LeftAnti : JoinKind::RightAnti);
        if (t == TokenType::Left && check(TokenType::Lateral)) {
          ++position_;
          return std::optional<JoinKind>(JoinKind::LeftLateral);
        }
      }
      (void)save;
      return std::optional<JoinKind>(t == TokenType::Left ? JoinKind::Left : t == TokenType::Right ? JoinKind::Right : JoinKind::Full);
    }
    case TokenType::Outer:
      ++position_;
      outer = true;
      if (match(TokenType::Apply)) {
        needs_join = false;
        return std::optional<JoinKind>(JoinKind::OuterApply);
      }
      return std::optional<JoinKind>(JoinKind::Outer);
    case TokenType::Cross:
      ++position_;
      if (match(TokenType::Apply)) {
        needs_join = false;
        return std::optional<JoinKind>(JoinKind::CrossApply);
      }
      return std::optional<JoinKind>(JoinKind::Cross);
    case TokenType::Natural:
      ++position_;
      if (match(TokenType::Left)) {
        outer = match(TokenType::Outer);
        return std::optional<JoinKind>(JoinKind::NaturalLeft);
      }
      if (match(TokenType::Right)) {
        outer = match(TokenType::Outer);
        return std::optional<JoinKind>(JoinKind::NaturalRight);
      }
      if (match(TokenType::Full)) {
        outer = match(TokenType::Outer);
        return std::optional<JoinKind>(JoinKind::NaturalFull);
      }
      inner = match(TokenType::Inner);
      return std::optional<JoinKind>(JoinKind::Natural);
    case TokenType::Semi:
      ++position_;
      return std::optional<JoinKind>(JoinKind::Semi);
    case TokenType::Anti:
      ++position_;
      return std::optional<JoinKind>(JoinKind::Anti);
    case TokenType::AsOf:
      ++position_;
      if (match(TokenType::Left)) {
        outer = match(TokenType::Outer);
        return std::optional<JoinKind>(JoinKind::AsOfLeft);
      }
      if (match(TokenType::Right)) {
        outer = match(TokenType::Outer);
        return std::optional<JoinKind>(JoinKind::AsOfRight);
      }
      inner = match(TokenType::Inner);
      return std::optional<JoinKind>(JoinKind::AsOf);
    case TokenType::Lateral:
      if (check_next(TokenType::View)) return std::optional<JoinKind>();
      ++position_;
      return std::optional<JoinKind>(JoinKind::Lateral);
    default:
      if (check_identifier_word("POSITIONAL") && check_next(TokenType::Join)) {
        ++position_;
        return std::optional<JoinKind>(JoinKind::Positional);
      }
      return std::optional<JoinKind>();
  }
}

Result<std::vector<Identifier>> Parser::parse_using_columns() {
  std::vector<Identifier> cols;
  do {
    QL_TRY(id, parse_identifier_or_placeholder());
    cols.push_back(std::move(id));
  } while (match(TokenType::Comma));
  return cols;
}

Result<std::vector<Join>> Parser::parse_joins() {
  std::vector<Join> joins;
  std::size_t group_start = 0;
  std::uint64_t group = 0;
  while (true) {
    while (true) {
      const std::size_t start = position_;
      bool needs_join = true, inner = false, outer = false;
      std::optional<std::string> hint;
      QL_TRY(kind, parse_join_kind(needs_join, inner, outer, hint));
      if (!kind) {
        position_ = start;
        break;
      }
      Join j;
      j.kind = *kind;
      j.use_inner_keyword = inner;
      j.use_outer_keyword = outer;
      j.join_hint = std::move(hint);
      j.comments = tokens_[start].leading_comments;
      for (std::size_t i = start; i < position_; ++i)
        j.comments.insert(j.comments.end(), tokens_[i].trailing_comments.begin(), tokens_[i].trailing_comments.end());
      if (needs_join) {
        if (check_identifier_word("directed")) {
          ++position_;
          j.directed = true;
        }
        QL_TRY_VOID(expect(TokenType::Join));
      }
      QL_TRY(right, guarded([this] { return parse_table_with_joins(); }));
      j.this_ = std::move(right);
      if ((j.kind == JoinKind::AsOf || j.kind == JoinKind::AsOfLeft || j.kind == JoinKind::AsOfRight) &&
          (check(TokenType::Limit) || check(TokenType::Offset)) && next_token() &&
          parser::eq_word(next_token()->text, "match_condition")) {
        Alias a;
        a.this_ = std::move(j.this_);
        a.alias = ident(take_text());
        j.this_ = Expression::make<Kind::Alias>(std::move(a));
      }
      if (check_identifier_word("match_condition")) {
        ++position_;
        QL_TRY_VOID(expect(TokenType::LParen));
        QL_TRY(mc, parse_expression());
        j.match_condition = std::move(mc);
        QL_TRY_VOID(expect(TokenType::RParen));
      }
      if (match(TokenType::Using)) {
        const bool paren = match(TokenType::LParen);
        QL_TRY(cols, parse_using_columns());
        j.using_ = std::move(cols);
        if (paren) QL_TRY_VOID(expect(TokenType::RParen));
      } else if (match(TokenType::On)) {
        QL_TRY(on, parse_expression());
        j.on = std::move(on);
      }
      j.nesting_group = group;
      joins.push_back(std::move(j));
    }
    // Conditions written after a run of joins belong to the joins that still lack one.
    std::vector<std::size_t> pending;
    for (std::size_t i = group_start; i < joins.size(); ++i)
      if (!joins[i].on && joins[i].using_.empty()) pending.push_back(i);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      Join& j = joins[*it];
      if (match(TokenType::On)) {
        QL_TRY(on, parse_expression());
        j.on = std::move(on);
      } else if (match(TokenType::Using)) {
        const bool paren = match(TokenType::LParen);
        if (paren && check(TokenType::RParen)) {
          j.using_.clear();
        } else {
          QL_TRY(cols, parse_using_columns());
          j.using_ = std::move(cols);
        }
        if (paren) QL_TRY_VOID(expect(TokenType::RParen));
      } else {
        break;
      }
      j.deferred_condition = true;
    }
    if (joins.size() == group_start || !parse_join_operator()) return joins;
    ++group;
    group_start = joins.size();
  }
}

}  // namespace vernatic
