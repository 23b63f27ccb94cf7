#include "sql/pipeline/normalise/statement_helpers.hpp"

#include <string>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "sql/pipeline/normalise/dialect_sets.hpp"
#include "sql/pipeline/normalise/nodes.hpp"
#include "sql/stack.hpp"

namespace vernatic::normalise {
namespace {

std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// The partition names of an array text such as ARRAY['a', 'b'], (a, b) or [a,"b"].
std::vector<std::string> partition_names(std::string_view text) {
  std::string_view rest = quorlane::base::trim_white_space(text);
  while (rest.substr(0, 5) == "ARRAY") rest.remove_prefix(5);
  while (!rest.empty() && rest.front() == '[') rest.remove_prefix(1);
  while (!rest.empty() && rest.front() == '(') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ']') rest.remove_suffix(1);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  std::vector<std::string> names;
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = quorlane::base::trim_white_space(rest.substr(0, comma));
    piece = trim_char(trim_char(piece, '\''), '"');
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

bool is_column_named(const Expression& e, std::string_view name) {
  const Column* c = e.get_if<Kind::Column>();
  return c && !c->table && c->name.name == name;
}

// The ROW_NUMBER() OVER (...) - 1 in parentheses that the range column stands for.
bool is_row_number_minus_one(const Expression& e) {
  const Paren* p = e.get_if<Kind::Paren>();
  const BinaryOp* sub = p ? p->this_.get_if<Kind::Sub>() : nullptr;
  if (!sub) return false;
  const WindowFunction* w = sub->left.get_if<Kind::WindowFunction>();
  if (!w || !call_named(w->this_, "row_number")) return false;
  const std::string* one = number_text(sub->right);
  return one && *one == "1";
}

}  // namespace

void partition_columns_from_array_text(CreateTable& table, std::string_view text, DialectType target) {
  const bool hive = sets::kHive.has(target);
  if (!hive && !sets::kSparkPair.has(target)) return;
  const std::vector<std::string> names = partition_names(text);
  if (names.empty()) return;
  std::vector<Expression> items;
  for (const std::string& name : names) {
    auto match = table.columns.begin();
    while (match != table.columns.end() && !iequals(match->name.name, name)) ++match;
    if (hive) {
      if (match == table.columns.end()) continue;
      items.push_back(Expression::make<Kind::ColumnDef>(std::move(*match)));
      table.columns.erase(match);
    } else {
      Column c;
      c.name = make_identifier(name);
      c.name.quoted = match != table.columns.end() && match->name.quoted;
      items.push_back(Expression::make<Kind::Column>(std::move(c)));
    }
  }
  if (items.empty()) return;
  Tuple t;
  t.expressions = std::move(items);
  PartitionedByProperty p;
  p.this_ = Expression::make<Kind::Tuple>(std::move(t));
  table.properties.push_back(Expression::make<Kind::PartitionedByProperty>(std::move(p)));
}

Expression substitute_column(const Expression& e, std::string_view name, const Expression& replacement) {
  return maybe_grow([&]() -> Expression {
    if (is_column_named(e, name)) return replacement.clone();
    if (e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul)) {
      const BinaryOp& op = *e.get_as<BinaryOp>();
      BinaryOp out;
      out.left = substitute_column(op.left, name, replacement);
      out.right = substitute_column(op.right, name, replacement);
      out.left_comments = op.left_comments;
      out.operator_comments = op.operator_comments;
      out.trailing_comments = op.trailing_comments;
      if (e.is(Kind::Add)) return Expression::make<Kind::Add>(std::move(out));
      if (e.is(Kind::Sub)) return Expression::make<Kind::Sub>(std::move(out));
      return Expression::make<Kind::Mul>(std::move(out));
    }
    return e.clone();
  });
}

Expression substitute_column_keep_name(const Expression& item, std::string_view name, const Expression& replacement,
                                       bool keep_alias_type) {
  if (is_column_named(item, name)) {
    Alias a;
    a.this_ = replacement.clone();
    a.alias = make_identifier(name);
    return Expression::make<Kind::Alias>(std::move(a));
  }
  if (const Alias* old = item.get_if<Kind::Alias>()) {
    Alias a;
    a.this_ = substitute_column(old->this_, name, replacement);
    a.alias = old->alias;
    a.column_aliases = old->column_aliases;
    a.pre_alias_comments = old->pre_alias_comments;
    a.trailing_comments = old->trailing_comments;
    if (keep_alias_type && old->inferred_type) a.inferred_type = deep_copy(*old->inferred_type);
    return Expression::make<Kind::Alias>(std::move(a));
  }
  return item.clone();
}

Expression rewrite_row_number_modulo_to_range(Expression item) {
  return maybe_grow([&]() -> Expression {
    switch (item.kind()) {
      case Kind::Alias: {
        Alias& a = item.get<Kind::Alias>();
        a.this_ = rewrite_row_number_modulo_to_range(std::move(a.this_));
        return std::move(item);
      }
      case Kind::Paren: {
        Paren& p = item.get<Kind::Paren>();
        p.this_ = rewrite_row_number_modulo_to_range(std::move(p.this_));
        return std::move(item);
      }
      case Kind::Case: {
        Case& c = item.get<Kind::Case>();
        for (auto& [condition, result] : c.whens) {
          condition = rewrite_row_number_modulo_to_range(std::move(condition));
          result = rewrite_row_number_modulo_to_range(std::move(result));
        }
        if (c.else_) *c.else_ = rewrite_row_number_modulo_to_range(std::move(*c.else_));
        return std::move(item);
      }
      case Kind::Sub:
      case Kind::Gte: {
        BinaryOp& op = *item.get_as<BinaryOp>();
        op.left = rewrite_row_number_modulo_to_range(std::move(op.left));
        return std::move(item);
      }
      case Kind::Mod: {
        BinaryOp& op = item.get<Kind::Mod>();
        if (is_row_number_minus_one(op.left)) op.left = Expression::column("range");
        return std::move(item);
      }
      default: return std::move(item);
    }
  });
}

bool parenthesise_subscripted_array(Subscript& s, DialectType target) {
  if (!sets::kPostgreSQL.has(target) || !(s.this_.is(Kind::ArrayFunc) || s.this_.is(Kind::Array))) return false;
  s.this_ = paren(std::move(s.this_));
  return true;
}

}  // namespace vernatic::normalise
