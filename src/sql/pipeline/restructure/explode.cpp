// Table-generating calls in the projection (EXPLODE, POSEXPLODE, LATERAL FLATTEN) for targets
// that expand arrays in FROM: positions and elements become joins kept aligned by a WHERE
// condition, so that every array advances along one position series and a shorter one yields
// NULL past its end.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

// ---- POSEXPLODE for DuckDB

const Expression* posexplode_argument(const Expression& e) {
  // Requires exactly one argument, so a call of any other arity is left as it was written. The
  // returned pointer looks into the item itself and holds only until that item is moved or
  // overwritten.
  const Function* f = call_named(e, "posexplode");
  return f && f->args.size() == 1 ? &f->args[0] : nullptr;
}

// GENERATE_SUBSCRIPTS(x, 1) - 1 AS pos, UNNEST(x) AS col
void posexplode_items(const Expression& array, const std::string& pos, const std::string& value,
                      std::vector<Expression>& out) {
  // Subscripts count from 1 while POSEXPLODE positions count from 0, hence the subtraction: a
  // three-element array gives 0, 1, 2. The array is cloned for both columns, so the caller's
  // pointer stays usable, and its node is not taken apart.
  out.push_back(alias(binary<Kind::Sub>(call("GENERATE_SUBSCRIPTS", list_of(array.clone(), number("1"))), number("1")), pos));
  UnnestFunc u;
  u.this_ = array.clone();
  out.push_back(alias(Expression::make<Kind::Unnest>(std::move(u)), value));
}

}  // namespace

// For callers that do not need to know whether anything was rewritten.
Expression expand_posexplode_for_duckdb(Expression statement) {
  bool changed = false;
  return expand_posexplode_for_duckdb(std::move(statement), changed);
}

// Rewrites this SELECT's own projection and FROM items only; it does not descend into nested
// queries. A statement that is not a SELECT comes back as it was, with changed set to false.
Expression expand_posexplode_for_duckdb(Expression statement, bool& changed) {
  changed = false;
  Select* s = statement.get_if<Kind::Select>();
  if (!s) return statement;
  // Pairs the array argument, null when the item is no POSEXPLODE call, with the alias around it,
  // null when there is none. Both point into the item.
  auto call_of = [](const Expression& item) -> std::pair<const Expression*, const Alias*> {
    const Alias* a = item.get_if<Kind::Alias>();
    return {posexplode_argument(a ? a->this_ : item), a};
  };
  // The projection is rebuilt only where it holds a call: most hold none.
  if (std::any_of(s->expressions.begin(), s->expressions.end(),
                  [&](const Expression& item) { return call_of(item).first != nullptr; })) {
    // One call becomes two items, so the list is rebuilt rather than edited in place, which would
    // shift the elements being iterated. Other items are moved across and keep their order.
    std::vector<Expression> projection;
    for (Expression& item : s->expressions) {
      auto [array, a] = call_of(item);
      if (!array) {
        projection.push_back(std::move(item));
        continue;
      }
      changed = true;
      std::string pos = "pos", value = "col";
      // POSEXPLODE(x) AS (p, v) names both columns, position first. A plain alias, as in
      // POSEXPLODE(x) AS v, names only the value, and the position keeps the name pos.
      if (a && a->column_aliases.size() == 2) {
        pos = a->column_aliases[0].name;
        value = a->column_aliases[1].name;
      } else if (a && !a->alias.name.empty()) {
        value = a->alias.name;
      }
      posexplode_items(*array, pos, value, projection);
    }
    s->expressions = std::move(projection);
  }
  if (s->from)
    for (Expression& item : s->from->expressions) {
      auto [array, a] = call_of(item);
      if (!array) continue;
      changed = true;
      std::string pos = "pos", value = "col";
      if (a && a->column_aliases.size() == 2) {
        pos = a->column_aliases[0].name;
        value = a->column_aliases[1].name;
      }
      Select inner;
      posexplode_items(*array, pos, value, inner.expressions);
      // This assignment destroys the node that array points into, which is why the inner SELECT is
      // filled with clones before it.
      item = subquery(Expression::make<Kind::Select>(std::move(inner)));
    }
  return statement;
}

// ---- EXPLODE to aligned UNNEST, by SQL template

std::string claim_unique_name(std::set<std::string>& taken, std::string_view base) {
  // The bare base is tried first, then suffixes from 2 upwards: with pos and pos_2 taken, the
  // result is pos_3. The chosen name goes into the set, so successive calls on one set give
  // different names.
  std::string name(base);
  for (unsigned n = 2; taken.count(name); ++n) name = std::string(base) + "_" + std::to_string(n);
  taken.insert(name);
  return name;
}

// Gathers the names by which FROM and JOIN items can be referred to, so that generated table names
// do not collide with them. An alias hides the table's own name, so only the alias is recorded; a
// subquery without an alias adds nothing.
void collect_source_names(const Expression& item, std::set<std::string>& names) {
  switch (item.kind()) {
    case Kind::Identifier: names.insert(item.get<Kind::Identifier>().name); break;
    case Kind::Column: names.insert(item.get<Kind::Column>().name.name); break;
    case Kind::Table: {
      const TableRef& t = item.get<Kind::Table>();
      names.insert(t.alias ? t.alias->name : t.name.name);
      break;
    }
    case Kind::Subquery:
      if (const auto& a = item.get<Kind::Subquery>().alias) names.insert(a->name);
      break;
    case Kind::Alias:
      if (const std::string& a = item.get<Kind::Alias>().alias.name; !a.empty()) names.insert(a);
      break;
    default: break;
  }
}

namespace {

// ArrayRange runs a zero-based series and refers to columns without a table name;
// PositionalSequence runs a one-based series and qualifies each reference. The series bounds, the
// IF calls and the alignment conditions must agree on this choice.
enum class AlignedForm : std::uint8_t { ArrayRange, PositionalSequence };

struct FormRow {
  DialectType dialect;
  AlignedForm form;
};
// A dialect without a row here gets no rewrite: aligned_unnest_text returns an empty optional and
// the statement stays as written.
constexpr FormRow kAlignedForms[] = {
    {DialectType::BigQuery, AlignedForm::ArrayRange},
    {DialectType::Trino, AlignedForm::PositionalSequence},
    {DialectType::Presto, AlignedForm::PositionalSequence},
    {DialectType::Athena, AlignedForm::PositionalSequence},
};

std::optional<AlignedForm> aligned_form(DialectType d) {
  for (const FormRow& row : kAlignedForms)
    if (row.dialect == d) return row.form;
  return std::nullopt;
}

// POSEXPLODE arrives as an ordinary function call, matched by name whatever its case, while
// EXPLODE has node kinds of its own.
bool is_posexplode(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  if (!f) return false;
  const std::string upper = quorlane::base::to_upper_full(f->name);
  return upper == "POSEXPLODE" || upper == "POSEXPLODE_OUTER";
}

bool is_explode(const Expression& e) { return e.is(Kind::Explode) || e.is(Kind::ExplodeOuter); }

bool is_generator_item(const Expression& item) {
  const Expression& inner = strip_aliases(item);
  return is_explode(inner) || is_posexplode(inner);
}

// Null for anything that is not a generator and for a POSEXPLODE without arguments, so callers
// that have not ruled those out must check the result.
const Expression* generator_argument(const Expression& inner) {
  if (is_explode(inner)) return &inner.get_as<UnaryFunc>()->this_;
  if (is_posexplode(inner) && !inner.get<Kind::Function>().args.empty()) return &inner.get<Kind::Function>().args[0];
  return nullptr;
}

// A generator call as read from one projection item. The argument points into the SELECT, so that
// tree must stay unaltered while this is in use. An unset value or position means the query gave
// no name and a default one is claimed.
struct Generator {
  const Expression* argument;
  std::optional<std::string> value;
  std::optional<std::string> position;
  bool positional;
};

// Looks through at most one alias.
std::optional<Generator> classify(const Expression& item) {
  // EXPLODE(x) AS v gives the value name v. POSEXPLODE(x) AS (p, v) gives position p and value v,
  // while POSEXPLODE(x) AS v names only the value. A POSEXPLODE without arguments is not
  // classified, so every Generator returned has an argument.
  const Alias* a = item.get_if<Kind::Alias>();
  const Expression& inner = a ? a->this_ : item;
  auto name = [&]() -> std::optional<std::string> {
    if (!a || a->alias.name.empty()) return std::nullopt;
    return a->alias.name;
  };
  if (is_explode(inner)) return Generator{generator_argument(inner), name(), std::nullopt, false};
  if (!is_posexplode(inner) || inner.get<Kind::Function>().args.empty()) return std::nullopt;
  if (a && a->column_aliases.size() == 2)
    return Generator{generator_argument(inner), a->column_aliases[1].name, a->column_aliases[0].name, true};
  return Generator{generator_argument(inner), name(), std::nullopt, true};
}

// What the FROM and WHERE text need for one generator: the argument already written as SQL, and
// the claimed names of its value column, position column and UNNEST table.
struct Entry {
  std::string argument, value, position, unnest;
};

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// UNNEST(a) WITH ORDINALITY AS u(v, p) as BigQuery's UNNEST(a) AS v WITH OFFSET AS p.
void ordinality_unnest_to_offset(Expression& statement) {
  Select* s = statement.get_if<Kind::Select>();
  if (!s) return;
  auto fix = [](Expression& item) {
    Alias* a = item.get_if<Kind::Alias>();
    if (!a || a->column_aliases.size() < 2) return;
    UnnestFunc* u = a->this_.get_if<Kind::Unnest>();
    // The series is an UNNEST too, but it has neither column aliases nor ordinality, so it passes
    // through untouched. The table name of a converted join is dropped, which works because the
    // ArrayRange text refers to its columns without a qualifier.
    if (!u || !u->with_ordinality) return;
    u->alias = a->column_aliases[0];
    u->offset_alias = a->column_aliases[1];
    // The UNNEST is a child of the item being replaced, so it is moved to a local first; assigning
    // it straight over its own parent could destroy the source during the move.
    Expression unnest = std::move(a->this_);
    item = std::move(unnest);
  };
  if (s->from)
    for (Expression& item : s->from->expressions) fix(item);
  for (Join& j : s->joins) fix(j.this_);
}

}  // namespace

// Returns three outcomes: an error when some part cannot be written in the dialect, an empty
// optional when there is nothing to rewrite, and otherwise the text of a SELECT. The text leaves
// out the query's own joins, WHERE and other clauses, which explode_to_aligned_unnest keeps from
// the tree.
Result<std::optional<std::string>> aligned_unnest_text(const Select& select, DialectType dialect) {
  const std::optional<AlignedForm> form = aligned_form(dialect);
  if (!form) return std::optional<std::string>{};
  bool any = false;
  for (const Expression& item : select.expressions) any = any || is_generator_item(item);
  if (!any) return std::optional<std::string>{};
  const bool range = *form == AlignedForm::ArrayRange;

  // Column names and table names are claimed from separate sets, since the two do not compete.
  // Both sets are filled from the whole query before the first claim; claiming earlier could hand
  // out a name that a later item already uses.
  std::set<std::string> outputs, sources;
  for (const Expression& item : select.expressions) {
    if (const Alias* a = item.get_if<Kind::Alias>(); a && !a->alias.name.empty()) outputs.insert(a->alias.name);
    if (const Column* c = item.get_if<Kind::Column>()) outputs.insert(c->name.name);
    if (const Identifier* i = item.get_if<Kind::Identifier>()) outputs.insert(i->name);
  }
  // Names read by the generator arguments are reserved as well. In EXPLODE(pos), a series also
  // called pos would be confused with the array where columns are unqualified, so the series
  // becomes pos_2.
  for (const Expression& item : select.expressions) {
    if (!is_generator_item(item)) continue;
    const Expression* arg = generator_argument(strip_aliases(item));
    if (!arg) continue;
    if (const Identifier* i = arg->get_if<Kind::Identifier>()) outputs.insert(i->name);
    if (const Column* c = arg->get_if<Kind::Column>()) outputs.insert(c->name.name);
    if (const Alias* a = arg->get_if<Kind::Alias>(); a && !a->alias.name.empty()) outputs.insert(a->alias.name);
  }
  if (select.from)
    for (const Expression& item : select.from->expressions) collect_source_names(item, sources);
  for (const Join& j : select.joins) collect_source_names(j.this_, sources);
  // The series takes its names before any generator does, so the first unnamed generator usually
  // sees pos and _u as taken and gets pos_2 and _u_2.
  const std::string series = claim_unique_name(outputs, "pos");
  const std::string series_table = claim_unique_name(sources, "_u");

  // A part that cannot be written fails the rebuild: any stand-in text would change the query.
  std::optional<Error> failed;
  // Keeps the first error and returns an empty string so that assembly can run on. The text built
  // after a failure is unusable, so failed has to be tested before that text is returned.
  auto sql = [&](const Expression& e) {
    auto text = pipeline::generate_in(dialect, e);
    if (text) return std::move(*text);
    if (!failed) failed = std::move(text.error());
    return std::string();
  };
  std::vector<std::string> select_texts;
  std::vector<Entry> entries;
  for (const Expression& item : select.expressions) {
    std::optional<Generator> g = classify(item);
    if (!g) {
      select_texts.push_back(sql(item));
      continue;
    }
    Entry e;
    e.argument = sql(*g->argument);
    e.unnest = claim_unique_name(sources, "_u");
    // The alias of this very item was reserved in the first pass. It is released before the claim,
    // or EXPLODE(x) AS y would come out as y_2; the claim then puts it back.
    if (g->value) outputs.erase(*g->value);
    e.value = claim_unique_name(outputs, g->value ? *g->value : "col");
    if (g->position) outputs.erase(*g->position);
    e.position = claim_unique_name(outputs, g->position ? *g->position : "pos");
    // The WHERE condition lets a shorter array's last row through for later series values, so the
    // IF is what turns that repeated element into NULL: it passes the column on only where series
    // and position are equal. The PositionalSequence form leaves out the third argument, which
    // also means NULL.
    auto picked = [&](const std::string& column) {
      if (range) return "IF(" + series + " = " + e.position + ", " + column + ", NULL) AS " + column;
      return "IF(" + series_table + "." + series + " = " + e.unnest + "." + e.position + ", " + e.unnest + "." + column +
             ") AS " + column;
    };
    select_texts.push_back(picked(e.value));
    // A positional generator adds a second output column, value first and position after it. For
    // plain EXPLODE the position serves only the alignment and is not selected.
    if (g->positional) select_texts.push_back(picked(e.position));
    entries.push_back(std::move(e));
  }
  // Reached with no entries when the only generator was a POSEXPLODE without arguments. The query
  // then stays as written, so an error recorded by sql no longer matters.
  if (entries.empty()) return std::optional<std::string>{};

  std::vector<std::string> from_texts;
  if (select.from)
    for (const Expression& item : select.from->expressions) from_texts.push_back(sql(item));
  std::vector<std::string> sizes, joins, conditions;
  // Each array must contribute one row per series value. Take arrays of 3 and 1 elements in the
  // ArrayRange form: the series runs 0, 1, 2, and the second array has only position 0. At series
  // 1 the equality fails, but 1 > 0 and position 0 = 0 hold, so that row is kept once and its IF
  // gives NULL. The other form does the same counting from 1, with the size itself as the last
  // position.
  for (const Entry& e : entries) {
    const std::string size = (range ? "ARRAY_LENGTH(" : "CARDINALITY(") + e.argument + ")";
    sizes.push_back(size);
    // Written WITH ORDINALITY for both forms because the text is read back by the generic parser;
    // for ArrayRange, ordinality_unnest_to_offset turns the joins into WITH OFFSET afterwards.
    joins.push_back("CROSS JOIN UNNEST(" + e.argument + ") WITH ORDINALITY AS " + e.unnest + "(" + e.value + ", " +
                    e.position + ")");
    if (range)
      conditions.push_back(series + " = " + e.position + " OR (" + series + " > (" + size + " - 1) AND " + e.position +
                           " = (" + size + " - 1))");
    else
      conditions.push_back(series_table + "." + series + " = " + e.unnest + "." + e.position + " OR (" + series_table +
                           "." + series + " > " + size + " AND " + e.unnest + "." + e.position + " = " + size + ")");
  }
  // The series has to cover the longest array. GENERATE_ARRAY and SEQUENCE both include their end,
  // so sizes 3 and 1 give 0 to 2 in the first form and 1 to 3 in the second.
  const std::string greatest = "GREATEST(" + joined(sizes, ", ") + ")";
  const std::string series_text = range ? "UNNEST(GENERATE_ARRAY(0, " + greatest + " - 1)) AS " + series
                                        : "UNNEST(SEQUENCE(1, " + greatest + ")) AS " + series_table + "(" + series + ")";
  std::string where;
  if (conditions.size() == 1) {
    where = conditions[0];
  } else {
    // Each condition has an OR at its top level, and AND binds tighter, so joining them without
    // parentheses would change what they test.
    std::vector<std::string> wrapped;
    for (const std::string& c : conditions) wrapped.push_back("(" + c + ")");
    where = joined(wrapped, " AND ");
  }
  const std::string from = from_texts.empty()
                               ? "FROM " + series_text + " " + joined(joins, " ")
                               : "FROM " + joined(from_texts, ", ") + " CROSS JOIN " + series_text + " " + joined(joins, " ");
  if (failed) return unexpected(std::move(*failed));
  return std::optional<std::string>("SELECT " + joined(select_texts, ", ") + " " + from + " WHERE " + where);
}

Result<Expression> explode_to_aligned_unnest(Expression statement, DialectType dialect) {
  bool changed = false;
  return explode_to_aligned_unnest(std::move(statement), dialect, changed);
}

// changed becomes true as soon as a rewrite text exists, before it is parsed, so it can be true
// when an error is returned. The statement is taken by value; on an error the caller does not get
// it back.
Result<Expression> explode_to_aligned_unnest(Expression statement, DialectType dialect, bool& changed) {
  changed = false;
  Select* select = statement.get_if<Kind::Select>();
  if (!select) return statement;
  auto text = aligned_unnest_text(*select, dialect);
  if (!text) return unexpected(std::move(text.error()));
  if (!*text) return statement;
  changed = true;
  // A text that does not read back would leave the generator calls to a target without them.
  auto parsed = pipeline::parse_in(DialectType::Generic, **text);
  if (!parsed || parsed->empty() || !parsed->front().is(Kind::Select)) return unexpected(not_rebuilt("EXPLODE"));
  Expression rebuilt = std::move(parsed->front());
  if (aligned_form(dialect) == AlignedForm::ArrayRange) ordinality_unnest_to_offset(rebuilt);

  // The text holds the new projection, the FROM items, the series and the UNNEST joins and the
  // alignment; the rest of the query is carried over from the tree: its joins stand before the
  // new ones, its WHERE is ANDed with the alignment, every other clause stays.
  Select& made = rebuilt.get<Kind::Select>();
  // The FROM items went into the text along with the series, so replacing the projection and FROM
  // loses none of them. The query's own joins were not in the text, which is why they stay in the
  // tree and the new ones are appended.
  select->expressions = std::move(made.expressions);
  select->from = std::move(made.from);
  for (Join& j : made.joins) select->joins.push_back(std::move(j));
  if (select->where_clause && made.where_clause)
    select->where_clause->this_ = conjoin(std::move(select->where_clause->this_), std::move(made.where_clause->this_));
  else
    select->where_clause = std::move(made.where_clause);
  return statement;
}

// ---- LATERAL FLATTEN for Snowflake

namespace {

// The names for one flattened source: the table and column of the position series, then the table,
// position column and value column of its elements.
struct FlattenNames {
  std::string series_table, position, element_table, element_position, element_value;
};

// Each source uses two table numbers. Source 0 has _u and _u_2; source 1 has _u_3 with pos_2, and
// _u_4 with pos_2_2 and entity_2. Source 1's pos_2 is spelled like source 0's element position, so
// references must carry the table name.
FlattenNames flatten_names(std::size_t k) {
  if (k == 0) return {"_u", "pos", "_u_2", "pos_2", "entity"};
  const std::string n = std::to_string(k + 1);
  const std::string position = "pos_" + n;
  return {"_u_" + std::to_string(2 * k + 1), position, "_u_" + std::to_string(2 * k + 2), position + "_2", "entity_" + n};
}

// The lateral rewrite reads the first source's names; a later source's item reads its own.
void rename_aligned_references(Expression& item, const FlattenNames& names) {
  const FlattenNames first = flatten_names(0);
  std::vector<Expression*> work{&item};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (Column* c = e->get_if<Kind::Column>(); c && c->table()) {
      if (c->table()->name == first.series_table && c->name.name == first.position) {
        *e = column(names.series_table, names.position);
      } else if (c->table()->name == first.element_table && c->name.name == first.element_position) {
        *e = column(names.element_table, names.element_position);
      } else if (c->table()->name == first.element_table && c->name.name == first.element_value) {
        *e = column(names.element_table, names.element_value);
      }
      continue;
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
}

// Builds TABLE(FLATTEN(INPUT => input)). It takes ownership of the input, so callers that need the
// source again pass a clone.
Expression flatten_of(Expression input) {
  NamedArgument arg;
  arg.name = make_identifier("INPUT");
  arg.value = std::move(input);
  arg.separator = NamedArgSeparator::DArrow;
  return call("TABLE", list_of(call("FLATTEN", list_of(Expression::make<Kind::NamedArgument>(std::move(arg))))));
}

Expression array_size(const Expression& source) {
  NamedArgument arg;
  arg.name = make_identifier("INPUT");
  arg.value = source.clone();
  arg.separator = NamedArgSeparator::DArrow;
  return call("ARRAY_SIZE", list_of(Expression::make<Kind::NamedArgument>(std::move(arg))));
}

// The column names are positional: they rename the output columns of the table expression from
// left to right.
Expression aliased_table(Expression e, const std::string& name, std::vector<std::string> columns) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = make_identifier(name);
  for (const std::string& c : columns) a.column_aliases.push_back(make_identifier(c));
  return Expression::make<Kind::Alias>(std::move(a));
}

}  // namespace

// Works in two passes: first each projection item has its laterals rewritten and its source
// captured, then every captured source gets two joins and a WHERE condition. Each item contributes
// at most one source.
Result<Expression> flatten_laterals_to_joins(Expression statement) {
  Select* s = statement.get_if<Kind::Select>();
  if (!s) return statement;
  std::vector<Expression> sources;
  // Only a LATERAL of the item itself becomes joins of this query: one inside a nested query (a
  // scalar subquery's FROM) belongs to that query and stays as written.
  std::vector<Expression*> laterals;
  std::vector<Expression*> work;
  for (Expression& item : s->expressions) {
    laterals.clear();
    work.assign(1, &item);
    while (!work.empty()) {
      Expression* e = work.back();
      work.pop_back();
      if (e->is(Kind::Select) || e->is(Kind::Union) || e->is(Kind::Intersect) || e->is(Kind::Except) ||
          e->is(Kind::Subquery))
        continue;
      // A lateral is recorded before anything nested in it, so walking the list backwards rewrites
      // nested ones first. Rewriting the outer one first would move the nodes that the remaining
      // pointers refer to.
      if (e->is(Kind::Lateral)) laterals.push_back(e);
      for_each_child(*e, [&work](Expression& child) { work.push_back(&child); });
    }
    if (laterals.empty()) continue;
    std::optional<Expression> captured;
    // Inner before outer, as a walk from the leaves would take them.
    for (auto it = laterals.rbegin(); it != laterals.rend(); ++it)
      **it = rewrite_lateral(std::move(**it), captured);
    if (captured) {
      // The first captured source keeps the names as rewritten. Later ones are renamed by their
      // index, which is the current size of sources, so the rename must come before the push.
      if (!sources.empty()) rename_aligned_references(item, flatten_names(sources.size()));
      sources.push_back(std::move(*captured));
    }
  }
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const Expression& src = sources[k];
    const FlattenNames n = flatten_names(k);
    // (GREATEST(ARRAY_SIZE(INPUT => src)) - 1) + 1
    Expression count = binary<Kind::Add>(
        paren(binary<Kind::Sub>(call("GREATEST", list_of(array_size(src))), number("1"))), number("1"));
    // ARRAY_GENERATE_RANGE excludes its end, so the bound is the size itself: an array of 3 gives
    // 0, 1, 2.
    Expression range = call("ARRAY_GENERATE_RANGE", list_of(number("0"), std::move(count)));
    // FLATTEN yields six columns: SEQ, KEY, PATH, INDEX, VALUE and THIS. The generated number is
    // in VALUE, so the series position is the fifth name here; in the element join below, INDEX is
    // the position and VALUE the element.
    s->joins.push_back(cross_join(
        aliased_table(flatten_of(std::move(range)), n.series_table, {"seq", "key", "path", "index", n.position, "this"})));
    s->joins.push_back(cross_join(aliased_table(flatten_of(src.clone()), n.element_table,
                                                {"seq", "key", "path", n.element_position, n.element_value, "this"})));
    // Positions count from 0, so the last one is the size minus 1. A series value beyond it pairs
    // with the last element's row, which keeps one row for that value.
    auto last = [&] { return paren(binary<Kind::Sub>(array_size(src), number("1"))); };
    Expression p = column(n.series_table, n.position);
    Expression e = column(n.element_table, n.element_position);
    Expression past_end = binary<Kind::And>(binary<Kind::Gt>(p.clone(), last()), binary<Kind::Eq>(e.clone(), last()));
    Expression condition = binary<Kind::Or>(binary<Kind::Eq>(std::move(p), std::move(e)), paren(std::move(past_end)));
    if (s->where_clause)
      s->where_clause->this_ = conjoin(std::move(s->where_clause->this_), std::move(condition));
    else
      s->where_clause = where_of(std::move(condition));
  }
  return statement;
}

// ---- A lateral view of an exploded map, for targets whose UNNEST takes only arrays

namespace {

enum class MapRows : std::uint8_t {
  KeysAndValues,  // (SELECT UNNEST(MAP_KEYS(m)) AS k, UNNEST(MAP_VALUES(m)) AS v) AS t
  PairRows,       // (VALUES (k1, v1), ...) AS t(k, v) for a map built in place, else JSONB_EACH
};

struct MapRowsRow {
  DialectType dialect;
  MapRows form;
};
// Targets not listed keep their lateral views as written.
constexpr MapRowsRow kMapRows[] = {
    {DialectType::DuckDB, MapRows::KeysAndValues},
    {DialectType::PostgreSQL, MapRows::PairRows},
};

std::optional<MapRows> map_rows(DialectType d) {
  for (const MapRowsRow& row : kMapRows)
    if (row.dialect == d) return row.form;
  return std::nullopt;
}

// Pointers into the map expression rather than copies; keys[i] belongs with values[i]. They are
// valid only while that expression stays in place.
struct MapPairs {
  std::vector<Expression*> keys, values;
};

// The keys and values of a map built in place: MAP(k1, v1, ...) or a constructor of key and
// value lists; nothing for any other map.
std::optional<MapPairs> built_map(Expression& e) {
  MapPairs out;
  // MAP('a', 1, 'b', 2) gives the keys 'a', 'b' and the values 1, 2. An odd or empty argument list
  // is not read as pairs.
  if (Function* f = e.get_if<Kind::Function>(); f && iequals(f->name, "MAP") && !f->args.empty() && f->args.size() % 2 == 0) {
    for (std::size_t i = 0; i < f->args.size(); i += 2) {
      out.keys.push_back(&f->args[i]);
      out.values.push_back(&f->args[i + 1]);
    }
    // MAP(keys, values) of two arrays is the other spelling, whose pairs are the arrays' items.
    if (f->args.size() == 2 && !f->args[0].is(Kind::Literal)) return std::nullopt;
    return out;
  }
  if (MapConstructor* m = e.get_if<Kind::MapFunc>(); m && !m->keys.empty() && m->keys.size() == m->values.size()) {
    for (std::size_t i = 0; i < m->keys.size(); ++i) {
      out.keys.push_back(&m->keys[i]);
      out.values.push_back(&m->values[i]);
    }
    return out;
  }
  return std::nullopt;
}

// A cast counts only when its target type is a map. Anything not recognised here, such as a bare
// column, leaves the view untouched, since it may hold an array.
bool is_map_value(const Expression& e) {
  if (const Cast* c = e.get_if<Kind::Cast>()) return c->to.is<DataType::Map>();
  return e.is(Kind::MapFunc) || call_named(e, "MAP") || e.is(Kind::MapFromArrays);
}

// EXPLODE's argument and whether the view keeps rows without entries.
Expression* exploded(LateralView& v, bool& outer) {
  // The outer flag can come from the view or from the EXPLODE_OUTER spelling; either one sets it.
  // The result points into the view, so it must be used before v.this_ is replaced.
  outer = v.outer;
  if (v.this_.is(Kind::Explode) || v.this_.is(Kind::ExplodeOuter)) {
    outer = outer || v.this_.is(Kind::ExplodeOuter);
    return &v.this_.get_as<UnaryFunc>()->this_;
  }
  Function* f = v.this_.get_if<Kind::Function>();
  if (!f || f->args.size() != 1) return nullptr;
  if (iequals(f->name, "EXPLODE_OUTER")) outer = true;
  else if (!iequals(f->name, "EXPLODE")) return nullptr;
  return &f->args[0];
}

// Literal keys the map holds twice keep their last value, as the map does.
bool same_literal(const Expression& a, const Expression& b) {
  // Strings compare with strings and numbers with numbers. Keys that are not literals do not
  // compare as equal, so their pairs are all kept.
  const CompactText* x = normalise::string_text(a);
  const CompactText* y = normalise::string_text(b);
  if (x && y) return *x == *y;
  x = normalise::number_text(a);
  y = normalise::number_text(b);
  return x && y && *x == *y;
}

Expression pair_rows(MapPairs& pairs) {
  Values rows;
  for (std::size_t i = 0; i < pairs.keys.size(); ++i) {
    bool later = false;
    // Looks only at later keys, which have not been moved out yet. For MAP('a', 1, 'b', 2, 'a', 3)
    // the first pair is dropped because 'a' comes again, leaving ('b', 2) and ('a', 3).
    for (std::size_t j = i + 1; j < pairs.keys.size() && !later; ++j) later = same_literal(*pairs.keys[i], *pairs.keys[j]);
    if (later) continue;
    Tuple t;
    t.expressions.push_back(std::move(*pairs.keys[i]));
    t.expressions.push_back(std::move(*pairs.values[i]));
    rows.expressions.push_back(std::move(t));
  }
  return subquery(Expression::make<Kind::Values>(std::move(rows)));
}

Expression keys_and_values(Expression map, const Identifier& key, const Identifier& value) {
  auto unnest_of = [](Expression list) {
    UnnestFunc u;
    u.this_ = std::move(list);
    return Expression::make<Kind::Unnest>(std::move(u));
  };
  UnaryFunc keys, values;
  // Both functions need the whole map, so one gets a clone and the other the original. The two
  // UNNEST calls in one projection advance together, which puts each key beside its value.
  keys.this_ = map.clone();
  values.this_ = std::move(map);
  Select s;
  s.expressions.push_back(alias(unnest_of(Expression::make<Kind::MapKeys>(std::move(keys))), key));
  s.expressions.push_back(alias(unnest_of(Expression::make<Kind::MapValues>(std::move(values))), value));
  return subquery(Expression::make<Kind::Select>(std::move(s)));
}

Expression exploded_maps(Expression node, MapRows form) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  for (LateralView& v : s->lateral_views) {
    bool outer = false;
    Expression* map = exploded(v, outer);
    if (!map || !is_map_value(*map)) continue;
    // Anything other than two column names is replaced by key and value, because both forms below
    // produce exactly two columns.
    if (v.column_aliases.size() != 2) v.column_aliases = {make_identifier("key"), make_identifier("value")};
    if (!v.table_alias) v.table_alias = make_identifier("_m");
    if (form == MapRows::PairRows) {
      // Another map is a JSONB object there, whose entries JSONB_EACH gives (values as JSON).
      std::optional<MapPairs> pairs = built_map(*map);
      if (pairs) {
        v.this_ = pair_rows(*pairs);
      } else {
        // The map sits inside v.this_, so it is moved to a local before v.this_ is assigned.
        Expression m = std::move(*map);
        v.this_ = call("JSONB_EACH", list_of(std::move(m)));
      }
    } else {
      Expression m = std::move(*map);
      v.this_ = keys_and_values(std::move(m), v.column_aliases[0], v.column_aliases[1]);
      // The names now stand on the two columns inside the subquery, so the view's own list is
      // emptied; it must still be full when keys_and_values reads it just above.
      v.column_aliases.clear();
    }
    // The call name that may have said OUTER is gone once v.this_ is replaced, so the flag on the
    // view has to carry it.
    v.outer = outer;
  }
  return node;
}

}  // namespace

Result<Expression> walk_exploded_maps(Expression statement, DialectType target) {
  const std::optional<MapRows> form = map_rows(target);
  if (!form) return statement;
  // The walk hands over the nodes of the statement one by one and exploded_maps returns any
  // non-SELECT as it came, so nested queries are covered as well as the outermost one.
  return rewrite_walk(std::move(statement), [f = *form](Expression node) { return exploded_maps(std::move(node), f); });
}

}  // namespace vernatic::transforms
