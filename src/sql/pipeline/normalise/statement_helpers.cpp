/*
 * Rewrites parts of a parsed SQL statement for a target dialect: partition columns read from an
 * array text, a column swapped inside a projection, a row-number modulo turned into range, a
 * subscripted array constructor put in parentheses, and unnests in a select list turned into cross
 * joins. The partition and subscript helpers change the node they are given, while the
 * substitutions build new trees from clones and the range rewrite takes its tree by value and
 * hands it back. For the select list, find_unnested_array collects one array per projection, a
 * position series and one join per array are built, and replace_unnest_in_expression then puts the
 * picked element where the unnest stood.
 */
#include "sql/pipeline/normalise/statement_helpers.hpp"

#include <string>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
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
  // Peels the wrapper from the outside in: the word ARRAY in capitals, then square brackets, then
  // round ones. ARRAY['a', 'b'] is left as 'a', 'b' and (a, b) as a, b.
  std::string_view rest = quorlane::base::trim_white_space(text);
  while (rest.substr(0, 5) == "ARRAY") rest.remove_prefix(5);
  while (!rest.empty() && rest.front() == '[') rest.remove_prefix(1);
  while (!rest.empty() && rest.front() == '(') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ']') rest.remove_suffix(1);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  std::vector<std::string> names;
  while (true) {
    const std::size_t comma = rest.find(',');
    // On the last piece comma is npos, and substr then takes all that remains.
    std::string_view piece = quorlane::base::trim_white_space(rest.substr(0, comma));
    piece = trim_char(trim_char(piece, '\''), '"');
    // Empty pieces are dropped, so an empty list or a trailing comma adds no name.
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

// The name must match exactly, case included, and a column with a table qualifier such as t.x does
// not match.
bool is_column_named(const Expression& e, std::string_view name) {
  const Column* c = e.get_if<Kind::Column>();
  return c && !c->table() && c->name.name == name;
}

// The ROW_NUMBER() OVER (...) - 1 in parentheses that the range column stands for.
bool is_row_number_minus_one(const Expression& e) {
  const Paren* p = e.get_if<Kind::Paren>();
  const BinaryOp* sub = p ? p->this_.get_if<Kind::Sub>() : nullptr;
  if (!sub) return false;
  const WindowFunction* w = sub->left.get_if<Kind::WindowFunction>();
  if (!w || !call_named(w->this_, "row_number")) return false;
  // The literal's text is compared, not its value, so 1.0 is not taken for 1.
  const CompactText* one = number_text(sub->right);
  return one && *one == "1";
}

}  // namespace

void partition_columns_from_array_text(CreateTable& table, std::string_view text, DialectType target) {
  const bool hive = sets::kHive.has(target);
  if (!hive && !sets::kSparkPair.has(target)) return;
  const std::vector<std::string> names = partition_names(text);
  if (names.empty()) return;
  std::vector<Expression> items;
  // Items follow the order of the names in the text, not that of the column list. With columns id
  // and ds and the text ARRAY['ds'], Hive ends with the column list id and a partition tuple
  // holding the definition of ds.
  for (const std::string& name : names) {
    auto match = table.columns.begin();
    while (match != table.columns.end() && !iequals(match->name.name, name)) ++match;
    if (hive) {
      // Hive needs a whole definition here, so a name that no column bears is skipped. A name
      // given twice is skipped the second time, because its column has already left the list.
      if (match == table.columns.end()) continue;
      items.push_back(Expression::make<Kind::ColumnDef>(std::move(*match)));
      // Erasing invalidates match, which is why the search starts again from begin() for each
      // name.
      table.columns.erase(match);
    } else {
      Column c;
      c.name = make_identifier(name);
      // The spelling comes from the text but the quoting from the declared column; a name without
      // a declared column is left unquoted.
      c.name.quoted = match != table.columns.end() && match->name.quoted;
      items.push_back(Expression::make<Kind::Column>(std::move(c)));
    }
  }
  // Reached with no items only for Hive, when none of the names matched a column; the table then
  // gets no partition property.
  if (items.empty()) return;
  Tuple t;
  t.expressions = std::move(items);
  PartitionedByProperty p;
  p.this_ = Expression::make<Kind::Tuple>(std::move(t));
  table.properties.push_back(Expression::make<Kind::PartitionedByProperty>(std::move(p)));
}

Expression substitute_column(const Expression& e, std::string_view name, const Expression& replacement) {
  return maybe_grow([&]() -> Expression {
    // The copy is returned without being searched again, so a replacement that itself contains a
    // column of this name does not recurse forever.
    if (is_column_named(e, name)) return replacement.clone();
    if (e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul)) {
      const BinaryOp& op = *e.get_as<BinaryOp>();
      BinaryOp out;
      out.left = substitute_column(op.left, name, replacement);
      out.right = substitute_column(op.right, name, replacement);
      // The node is built afresh, so the comments attached to the old operator have to be carried
      // over by hand.
      out.left_comments = op.left_comments;
      out.operator_comments = op.operator_comments;
      out.trailing_comments = op.trailing_comments;
      if (e.is(Kind::Add)) return Expression::make<Kind::Add>(std::move(out));
      if (e.is(Kind::Sub)) return Expression::make<Kind::Sub>(std::move(out));
      return Expression::make<Kind::Mul>(std::move(out));
    }
    // Everything else is copied whole, including parentheses and function calls: x inside (x) or
    // f(x) stays x.
    return e.clone();
  });
}

Expression substitute_column_keep_name(const Expression& item, std::string_view name, const Expression& replacement,
                                       bool keep_alias_type) {
  // Without the alias the output column would lose its name: for x replaced by y + 1 the item
  // becomes y + 1 AS x.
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
  // An item that is neither the bare column nor an alias comes back as a plain copy, so an
  // unaliased x + 1 is not substituted.
  return item.clone();
}

Expression rewrite_row_number_modulo_to_range(Expression item) {
  return maybe_grow([&]() -> Expression {
    switch (item.kind()) {
      case Kind::Alias: {
        Alias& a = item.get<Kind::Alias>();
        a.this_ = rewrite_row_number_modulo_to_range(std::move(a.this_));
        // item is captured by reference, so it is not moved implicitly on return; the explicit
        // move hands the same tree back without a copy.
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
        // Only the direct left operand is tested, and it must still have its parentheses:
        // (ROW_NUMBER() OVER (...) - 1) % 3 becomes range % 3. A row number minus one outside a
        // modulo is left alone.
        if (is_row_number_minus_one(op.left)) op.left = Expression::column("range");
        return std::move(item);
      }
      default: return std::move(item);
    }
  });
}

bool parenthesise_subscripted_array(Subscript& s, DialectType target) {
  // Once wrapped, the array is a parenthesis node and fails this test, so a second call does not
  // wrap it again.
  if (!sets::kPostgreSQL.has(target) || !(s.this_.is(Kind::ArrayFunc) || s.this_.is(Kind::Array))) return false;
  s.this_ = paren(std::move(s.this_));
  return true;
}

// ---- UNNEST in a select list

namespace {

// An unnest can be in the tree as its own node kind or as an ordinary function call with that
// name, in any case; both count.
bool is_unnest_call(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return e.is(Kind::Unnest) || (f && iequals(f->name, "unnest"));
}

bool is_arithmetic(const Expression& e) {
  return e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Div);
}

const Expression& without_aliases(const Expression& e) {
  const Expression* x = &e;
  while (const Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
  return *x;
}

// How each target writes the position series and the element joins.
struct UnnestStyle {
  const char* conditional;
  bool null_else;
  bool qualified;
  const char* length;
  bool from_zero;
};

std::optional<UnnestStyle> unnest_style(DialectType target) {
  using namespace sets;
  if (kBigQuery.has(target)) return UnnestStyle{"IF", true, false, "ARRAY_LENGTH", true};
  if (kSnowflake.has(target)) return UnnestStyle{"IFF", true, true, "ARRAY_SIZE", true};
  if (DialectSet::of(D::Trino, D::Presto).has(target)) return UnnestStyle{"IF", false, true, "CARDINALITY", false};
  return std::nullopt;
}

// One unnested array: projection is the index of its item in the select list, and the names are
// those its join will expose. BigQuery's join uses output and position only, without join_alias.
struct UnnestRecord {
  std::size_t projection;
  Expression array;
  std::string output;
  std::string position;
  std::string join_alias;
};

// Builds TABLE(FLATTEN(INPUT => input)), the form in which Snowflake reads an array as rows.
Expression table_flatten(Expression input) {
  NamedArgument arg;
  arg.name = make_identifier("INPUT");
  arg.value = std::move(input);
  arg.separator = NamedArgSeparator::DArrow;
  Expression flatten = call("FLATTEN", args_of(Expression::make<Kind::NamedArgument>(std::move(arg))));
  return call("TABLE", args_of(std::move(flatten)));
}

// An empty column list gives a plain alias without a column list.
Expression aliased(Expression e, std::string_view alias, std::initializer_list<std::string_view> columns) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = make_identifier(alias);
  for (std::string_view c : columns) a.column_aliases.push_back(make_identifier(c));
  return Expression::make<Kind::Alias>(std::move(a));
}

Expression unnest_of(Expression array, bool ordinality = false) {
  UnnestFunc u;
  u.this_ = std::move(array);
  u.with_ordinality = ordinality;
  return Expression::make<Kind::Unnest>(std::move(u));
}

Join cross_join_of(Expression table) {
  Join j;
  j.this_ = std::move(table);
  j.kind = JoinKind::Cross;
  return j;
}

}  // namespace

std::optional<Expression> find_unnested_array(const Expression& e) {
  return maybe_grow([&]() -> std::optional<Expression> {
    const Expression& x = without_aliases(e);
    if (is_arithmetic(x)) {
      const BinaryOp& op = *x.get_as<BinaryOp>();
      // The left operand is searched first, so the leftmost unnest decides which array is
      // returned.
      if (std::optional<Expression> left = find_unnested_array(op.left)) return left;
      return find_unnested_array(op.right);
    }
    if (const Function* f = x.get_if<Kind::Function>(); f && iequals(f->name, "unnest") && !f->args.empty())
      return f->args.front().clone();
    if (const UnnestFunc* u = x.get_if<Kind::Unnest>()) return u->this_.clone();
    return std::nullopt;
  });
}

Expression replace_unnest_in_expression(const Expression& e, const Expression& replacement) {
  return maybe_grow([&]() -> Expression {
    // Aliases are peeled off at each level; the select-list rewrite puts its own alias round the
    // finished expression.
    const Expression& x = without_aliases(e);
    if (is_arithmetic(x)) {
      const BinaryOp& op = *x.get_as<BinaryOp>();
      BinaryOp out;
      out.left = replace_unnest_in_expression(op.left, replacement);
      out.right = replace_unnest_in_expression(op.right, replacement);
      switch (x.kind()) {
        case Kind::Add: return Expression::make<Kind::Add>(std::move(out));
        case Kind::Sub: return Expression::make<Kind::Sub>(std::move(out));
        case Kind::Mul: return Expression::make<Kind::Mul>(std::move(out));
        // is_arithmetic lets four kinds through, so the default can only be a division.
        default: return Expression::make<Kind::Div>(std::move(out));
      }
    }
    if (is_unnest_call(x)) return replacement.clone();
    return x.clone();
  });
}

Expression make_column_ref(std::string_view name, std::optional<std::string_view> qualifier) {
  if (!qualifier) return Expression::identifier(name);
  return Expression::qualified_column(*qualifier, name);
}

std::optional<Select> rewrite_select_list_unnest(const Select& select, DialectType target) {
  const std::optional<UnnestStyle> style = unnest_style(target);
  if (!style) return std::nullopt;
  std::vector<UnnestRecord> records;
  for (std::size_t i = 0; i < select.expressions.size(); ++i) {
    std::optional<Expression> array = find_unnested_array(select.expressions[i]);
    if (!array) continue;
    // Numbers start at 2 for positions and joins, which leaves pos and _u to the series. The first
    // array gets col, pos_2 and _u_2, the second col_2, pos_3 and _u_3.
    const std::size_t k = records.size() + 1;
    std::string output = k == 1 ? "col" : "col_" + std::to_string(k);
    // An alias on the item replaces the generated name but does not shift the numbering of later
    // items.
    if (const Alias* a = select.expressions[i].get_if<Kind::Alias>()) output = a->alias.name;
    records.push_back({i, std::move(*array), std::move(output), "pos_" + std::to_string(k + 1),
                       "_u_" + std::to_string(k + 1)});
  }
  if (records.empty()) return std::nullopt;

  // The array is cloned because the record still needs it for its join and for its last position.
  auto length_of = [&](const Expression& a) { return call(style->length, args_of(a.clone())); };
  std::vector<Expression> lengths;
  for (const UnnestRecord& r : records) lengths.push_back(length_of(r.array));
  Expression longest = call("GREATEST", std::move(lengths));

  const bool bigquery = sets::kBigQuery.has(target);
  const bool snowflake = sets::kSnowflake.has(target);
  // For a longest array of 3, GENERATE_ARRAY(0, 3 - 1) gives 0, 1, 2, both ends included.
  // ARRAY_GENERATE_RANGE leaves out its end, so (3 - 1) + 1 gives the same three. SEQUENCE(1, 3)
  // gives 1, 2, 3, matching an ordinality that counts from 1.
  Expression series;
  if (bigquery)
    series = aliased(unnest_of(call("GENERATE_ARRAY", args_of(int_lit(0), binary<Kind::Sub>(std::move(longest), int_lit(1))))),
                     "pos", {});
  else if (snowflake)
    series = aliased(table_flatten(call("ARRAY_GENERATE_RANGE",
                                        args_of(int_lit(0), binary<Kind::Add>(paren(binary<Kind::Sub>(std::move(longest), int_lit(1))),
                                                                              int_lit(1))))),
                     "_u", {"seq", "key", "path", "index", "pos", "this"});
  else
    series = aliased(unnest_of(call("SEQUENCE", args_of(int_lit(1), std::move(longest)))), "_u", {"pos"});

  auto ref = [&](std::string_view name, std::string_view qualifier) {
    return make_column_ref(name, style->qualified ? std::optional<std::string_view>(qualifier) : std::nullopt);
  };

  std::vector<Join> element_joins;
  std::vector<Expression> projections;
  // Items without an unnest keep these copies; the loop below overwrites the others by index, so
  // the order of the select list is kept.
  for (std::size_t i = 0; i < select.expressions.size(); ++i) projections.push_back(select.expressions[i].clone());
  // Filled on the first pass of the loop; records is not empty here, so it holds a value when the
  // WHERE clause is built.
  std::optional<Expression> condition;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const UnnestRecord& r = records[k];
    if (bigquery) {
      UnnestFunc u;
      u.this_ = r.array.clone();
      u.alias = make_identifier(r.output);
      u.offset_alias = make_identifier(r.position);
      u.with_ordinality = true;
      element_joins.push_back(cross_join_of(Expression::make<Kind::Unnest>(std::move(u))));
    } else if (snowflake) {
      Alias a;
      a.this_ = table_flatten(r.array.clone());
      a.alias = make_identifier(r.join_alias);
      // FLATTEN returns six columns in a fixed order, renamed here by place: the fourth is the
      // index and becomes the position, the fifth is the value and becomes the output. The series
      // above names its fifth column pos for the same reason.
      for (std::string_view c : {std::string_view("seq"), std::string_view("key"), std::string_view("path"),
                                 std::string_view(r.position), std::string_view(r.output), std::string_view("this")})
        a.column_aliases.push_back(make_identifier(c));
      element_joins.push_back(cross_join_of(Expression::make<Kind::Alias>(std::move(a))));
    } else {
      Alias a;
      a.this_ = unnest_of(r.array.clone(), true);
      a.alias = make_identifier(r.join_alias);
      // WITH ORDINALITY puts the position after the element, so the names must come in this order.
      a.column_aliases.push_back(make_identifier(r.output));
      a.column_aliases.push_back(make_identifier(r.position));
      element_joins.push_back(cross_join_of(Expression::make<Kind::Alias>(std::move(a))));
    }

    // The element counts only on the row where both positions agree. The two-argument IF of Trino
    // and Presto yields NULL otherwise; the other targets are given the NULL below.
    std::vector<Expression> args = args_of(binary<Kind::Eq>(ref("pos", "_u"), ref(r.position, r.join_alias)),
                                           ref(r.output, r.join_alias));
    if (style->null_else) args.push_back(null_node());
    Expression pick = call(style->conditional, std::move(args));
    Alias out;
    out.this_ = replace_unnest_in_expression(select.expressions[r.projection], pick);
    out.alias = make_identifier(r.output);
    projections[r.projection] = Expression::make<Kind::Alias>(std::move(out));

    // Past its end a shorter array stays on its last position, where the pick is NULL.
    Expression last = style->from_zero ? paren(binary<Kind::Sub>(length_of(r.array), int_lit(1))) : length_of(r.array);
    // With arrays of 3 and 1 elements counted from 0, the shorter one's last position is 0. At
    // series position 1 the test 1 > 0 AND pos_n = 0 keeps exactly one of its rows, so the longer
    // array's element still appears once, beside a NULL.
    Expression past_end = binary<Kind::Gt>(ref("pos", "_u"), last.clone());
    Expression at_end = binary<Kind::Eq>(ref(r.position, r.join_alias), std::move(last));
    Expression aligned = binary<Kind::Or>(binary<Kind::Eq>(ref("pos", "_u"), ref(r.position, r.join_alias)),
                                          paren(binary<Kind::And>(std::move(past_end), std::move(at_end))));
    // One array leaves a bare OR, two give a parenthesised AND, and from the third on each test is
    // added to an AND without outer parentheses. That is why the code adding this to an existing
    // WHERE checks for a parenthesis first.
    if (!condition)
      condition = std::move(aligned);
    else if (k == 1)
      condition = paren(binary<Kind::And>(paren(std::move(*condition)), paren(std::move(aligned))));
    else
      condition = binary<Kind::And>(std::move(*condition), paren(std::move(aligned)));
  }

  // Clauses other than the select list, FROM, joins and WHERE stay as copied.
  Select out = deep_copy(select);
  out.expressions = std::move(projections);
  // Without a FROM the series becomes the FROM itself. Otherwise it goes after the query's own
  // tables and joins, since its length may read their columns.
  if (!out.from) {
    From from;
    from.expressions.push_back(std::move(series));
    out.from = std::move(from);
  } else {
    out.joins.push_back(cross_join_of(std::move(series)));
  }
  // The element joins come last, in the order of the select list, so their arrays can also read
  // columns of the tables before them.
  for (Join& j : element_joins) out.joins.push_back(std::move(j));
  // The trees carry their parentheses: an OR beside an existing condition needs its own.
  if (out.where_clause)
    out.where_clause->this_ = binary<Kind::And>(
        std::move(out.where_clause->this_), condition->is(Kind::Paren) ? std::move(*condition) : paren(std::move(*condition)));
  else
    out.where_clause = Where{std::move(*condition)};
  return out;
}

}  // namespace vernatic::normalise
