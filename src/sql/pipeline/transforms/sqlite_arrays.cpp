// Arrays and maps for SQLite, which has neither: JSON arrays and objects built and read through
// SQLite's JSON functions, row expansions (UNNEST, lateral views of EXPLODE) over json_each, and
// GENERATE_SERIES as a recursive CTE. What has no SQLite form is refused by name.
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"

namespace vernatic::sqlite {
namespace {

using namespace xform;

Error refuse(std::string_view what) { return Error::unsupported(what, dialect_name(DialectType::SQLite)); }


const Function* call_named(const Expression& e, std::string_view name) {
  const Function* f = without_parens(e).get_if<Kind::Function>();
  return f && upper(f->name) == name ? f : nullptr;
}

bool has_query(const std::vector<Expression>& xs) {
  for (const Expression& x : xs)
    if (x.is(Kind::Select) || x.is(Kind::Subquery)) return true;
  return false;
}

Result<Expression> json_array(std::vector<Expression> items) {
  if (has_query(items)) return unexpected(refuse("an array built from a query"));
  return call("JSON_ARRAY", std::move(items));
}

Expression json_object(std::vector<Expression> keys, std::vector<Expression> values) {
  std::vector<Expression> args;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    args.push_back(std::move(keys[i]));
    args.push_back(std::move(values[i]));
  }
  return call("JSON_OBJECT", std::move(args));
}

// MAP(k1, v1, ...) of the Hive family, or MAP(keys, values) of two array constructors (already
// JSON arrays here, as the walk rewrites children first).
Result<Expression> map_call(Function& f) {
  const std::size_t n = f.args.size();
  if (n == 2) {
    Function* keys = f.args[0].get_if<Kind::Function>();
    Function* values = f.args[1].get_if<Kind::Function>();
    if (keys && values && upper(keys->name) == "JSON_ARRAY" && upper(values->name) == "JSON_ARRAY") {
      if (keys->args.size() != values->args.size()) return unexpected(refuse("MAP of arrays of different lengths"));
      return json_object(std::move(keys->args), std::move(values->args));
    }
  }
  if (n % 2 != 0 || (n == 2 && !f.args[0].is(Kind::Literal)))
    return unexpected(refuse("MAP of anything but array constructors or key and value pairs"));
  return call("JSON_OBJECT", std::move(f.args));
}

// The key and value pairs of a map built in place, which a lookup reads without building it.
const std::vector<Expression>* object_pairs(const Expression& e) {
  const Function* f = call_named(e, "JSON_OBJECT");
  return f && f->args.size() % 2 == 0 ? &f->args : nullptr;
}

Expression json_at(Expression value, std::string path) { return call("JSON_EXTRACT", args_of(std::move(value), str_lit(path))); }

Result<Expression> key_path(Expression value, const CompactText& key) {
  const std::string k(key);
  if (k.find_first_of("\"\\") != std::string::npos) return unexpected(refuse("a map key holding a quote or a backslash"));
  return json_at(std::move(value), "$.\"" + k + "\"");
}

std::optional<std::int64_t> int_value(const Expression& e) {
  const Expression* x = &e;
  bool negative = false;
  for (;;) {
    if (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
    else if (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_, negative = !negative;
    else break;
  }
  const CompactText* text = number_text(*x);
  if (!text) return std::nullopt;
  const std::string t(*text);
  if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::int64_t v = std::stoll(t);
  return negative ? -v : v;
}

// JSON_EXTRACT(a, '$[' || (i - base) || ']'): a computed position from the source's first one.
Expression computed_position(Expression array, Expression index, int base) {
  Expression at = base == 0 ? std::move(index) : paren(binary<Kind::Sub>(paren_if_arithmetic(std::move(index)), int_lit(base)));
  Expression path = binary<Kind::Concat>(binary<Kind::Concat>(str_lit("$["), std::move(at)), str_lit("]"));
  return call("JSON_EXTRACT", args_of(std::move(array), std::move(path)));
}

// a[i], with arrays numbered from `base` in the source; BigQuery's OFFSET and ORDINAL say theirs.
Result<Expression> subscript(Subscript& s, int base) {
  // PostgreSQL's grouping of a subscripted call, which a function argument does not need.
  s.this_ = take_without_parens(std::move(s.this_));
  if (const auto* pairs = object_pairs(s.this_)) return map_lookup_as_case(*pairs, std::move(s.index));
  Expression index = std::move(s.index);
  bool known_array = call_named(s.this_, "JSON_ARRAY") != nullptr;
  if (Function* f = index.get_if<Kind::Function>(); f && f->args.size() == 1) {
    const std::string name = upper(f->name);
    if (name == "OFFSET" || name == "SAFE_OFFSET" || name == "ORDINAL" || name == "SAFE_ORDINAL") {
      base = name.ends_with("OFFSET") ? 0 : 1;
      known_array = true;
      Expression inner = std::move(f->args[0]);
      index = std::move(inner);
    }
  }
  if (auto n = int_value(index)) {
    if (*n < base) return null_node();
    return json_at(std::move(s.this_), "$[" + std::to_string(*n - base) + "]");
  }
  if (const CompactText* key = string_text(index)) return key_path(std::move(s.this_), *key);
  if (!known_array) return unexpected(refuse("a computed subscript of a value that may be an array or a map"));
  return computed_position(std::move(s.this_), std::move(index), base);
}

// ELEMENT_AT(a, i): positions from 1, negative ones from the end; a map by key.
Result<Expression> element_at(Expression array, Expression index) {
  if (const auto* pairs = object_pairs(array)) return map_lookup_as_case(*pairs, std::move(index));
  if (auto n = int_value(index)) {
    if (*n == 0) return unexpected(refuse("ELEMENT_AT of position 0"));
    return json_at(std::move(array), *n > 0 ? "$[" + std::to_string(*n - 1) + "]" : "$[#" + std::to_string(*n) + "]");
  }
  if (const CompactText* key = string_text(index)) return key_path(std::move(array), *key);
  if (!call_named(array, "JSON_ARRAY")) return unexpected(refuse("ELEMENT_AT of a computed index into a value that may be a map"));
  return computed_position(std::move(array), std::move(index), 1);
}

// v IN the array's elements: true when found, NULL when not but a NULL is there, as = ANY is.
// The array is built outside json_each's scope, where a bare id or key would read its columns.
Result<Expression> contains(Expression array, Expression value) {
  const TemplateSlot slots[] = {{"_ql_array", &array}, {"_ql_value", &value}};
  return fill_template("SELECT _ql_value IN (SELECT _e.value FROM (SELECT _ql_array AS _j) AS _a, JSON_EACH(_a._j) AS _e)",
                       slots, false);
}

// ARRAY_POSITION(array, v): the first equal element's position from 1, NULL when none is equal.
// Both are read in a derived table, outside json_each's scope.
Result<Expression> position(Expression array, Expression value) {
  const TemplateSlot slots[] = {{"_ql_array", &array}, {"_ql_value", &value}};
  return fill_template("SELECT MIN(_e.key) + 1 FROM (SELECT _ql_array AS _j, _ql_value AS _v) AS _a, JSON_EACH(_a._j) AS _e "
                       "WHERE _e.value = _a._v",
                       slots, true);
}

Expression length(Expression array) { return call("JSON_ARRAY_LENGTH", args_of(std::move(array))); }

// `acted` is false when the call is none of these and comes back as it was.
Result<Expression> function(Expression node, bool& acted) {
  acted = true;
  Function& f = node.get<Kind::Function>();
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  if (name == "ARRAY" || name == "LIST_VALUE") return json_array(std::move(f.args));
  if (name == "MAP") return map_call(f);
  if ((name == "SIZE" || name == "CARDINALITY" || name == "ARRAY_SIZE" || name == "ARRAY_LENGTH") && n == 1)
    return length(std::move(f.args[0]));
  // PostgreSQL's length of the first dimension, the only one a JSON array has here.
  if (name == "ARRAY_LENGTH" && n == 2 && int_value(f.args[1]) == 1) return length(std::move(f.args[0]));
  if (name == "ARRAY_CONTAINS" && n == 2) return contains(std::move(f.args[0]), std::move(f.args[1]));
  if (name == "ELEMENT_AT" && n == 2) return element_at(std::move(f.args[0]), std::move(f.args[1]));
  acted = false;
  return node;
}

// ---- Row expansions over json_each, whose columns are key (the position from 0, or the map
// key) and value.

struct Rename {
  std::string table;
  std::string from;
  std::string to;  // "key" or "value"
  bool plus_one = false;  // WITH ORDINALITY counts from 1
};

struct Expansion {
  Expression array;
  std::string table;
  std::vector<Rename> renames;
};

void name_columns(Expansion& x, const std::vector<std::string>& names, bool ordinality, bool position_first) {
  auto add = [&x, &names](std::size_t i, const char* to, bool plus_one) {
    if (i < names.size()) x.renames.push_back({x.table, names[i], to, plus_one});
  };
  // POSEXPLODE's (position, element), and a map's (key, value).
  if (position_first || (names.size() == 2 && !ordinality)) {
    add(0, "key", false);
    add(1, "value", false);
    return;
  }
  add(0, "value", false);
  if (ordinality) add(1, "key", true);
}

std::string fresh_table(unsigned& n) { return "_je" + std::to_string(n++); }

// UNNEST(a) [WITH ORDINALITY | WITH OFFSET AS o] [AS t(x[, n])], under an alias or a LATERAL.
Result<std::optional<Expansion>> unnest_expansion(Expression& item, unsigned& n) {
  using Out = std::optional<Expansion>;
  Expression* at = &item;
  std::optional<std::string> table;
  std::vector<std::string> names;
  if (Lateral* l = at->get_if<Kind::Lateral>()) {
    if (l->view || l->cross_apply || l->ordinality || l->outer) return Out{};
    table = l->alias;
    names = l->column_aliases;
    at = &l->this_;
  }
  if (Alias* a = at->get_if<Kind::Alias>()) {
    table = a->alias.name;
    for (const Identifier& c : a->column_aliases) names.push_back(c.name);
    at = &a->this_;
  }
  UnnestFunc* u = at->get_if<Kind::Unnest>();
  // A generated series is no array: the target's pass builds it step by step.
  if (!u || u->this_.is(Kind::GenerateSeries)) return Out{};
  if (!u->expressions.empty()) return unexpected(refuse("UNNEST of several arrays"));
  Expansion x{std::move(u->this_), table ? *table : fresh_table(n), {}};
  if (u->alias) {
    // An alias inside the call names the element (BigQuery).
    x.renames.push_back({x.table, u->alias->name, "value", false});
    if (u->with_ordinality) x.renames.push_back({x.table, u->offset_alias ? u->offset_alias->name : "offset", "key", false});
    return Out{std::move(x)};
  }
  // Without column names PostgreSQL names the one column after the table.
  if (names.empty() && table) names.push_back(*table);
  name_columns(x, names, u->with_ordinality && !u->offset_alias, false);
  // After the element, as the star lists them.
  if (u->offset_alias) x.renames.push_back({x.table, u->offset_alias->name, "key", false});
  return Out{std::move(x)};
}

// LATERAL VIEW [OUTER] EXPLODE / POSEXPLODE (a) t AS ...
Result<std::optional<Expansion>> view_expansion(LateralView& v, unsigned& n) {
  using Out = std::optional<Expansion>;
  Expression array;
  bool position = false;
  if (v.this_.is(Kind::Explode) || v.this_.is(Kind::ExplodeOuter)) {
    array = std::move(v.this_.get_as<UnaryFunc>()->this_);
  } else if (Function* f = v.this_.get_if<Kind::Function>()) {
    const std::string name = upper(f->name);
    if (name != "EXPLODE" && name != "POSEXPLODE" && name != "EXPLODE_OUTER" && name != "POSEXPLODE_OUTER")
      return unexpected(refuse("LATERAL VIEW of " + name));
    if (f->args.size() != 1) return unexpected(refuse("LATERAL VIEW of " + name + " with several arguments"));
    position = name.starts_with("POS");
    array = std::move(f->args[0]);
  } else {
    return unexpected(refuse("this LATERAL VIEW"));
  }
  Expansion x{std::move(array), v.table_alias ? std::string(v.table_alias->name) : fresh_table(n), {}};
  std::vector<std::string> names;
  for (const Identifier& c : v.column_aliases) names.push_back(c.name);
  if (names.empty()) {
    if (position) names = {"pos", "col"};
    else names = {"col"};
  }
  name_columns(x, names, false, position);
  return Out{std::move(x)};
}

Expression json_each(Expansion& x) {
  Alias a;
  a.this_ = call("JSON_EACH", args_of(std::move(x.array)));
  a.alias = make_identifier(x.table);
  return Expression::make<Kind::Alias>(std::move(a));
}

std::optional<std::string> source_name(const Expression& item);

// A nested query resolves a name in its own sources first. A bare name there may be a column of
// its own tables, whose columns are not known here, so it is left to the engine (which reports a
// name it cannot find) rather than taken for the expansion's; a qualified one still reads the
// expansion unless the nested query has its own source of that table name.
struct RenameScope {
  std::vector<char> bare, qualified;  // per rename, whether it still applies at this depth
};

RenameScope nested_scope(const Select& s, const RenameScope& outer, const std::vector<Rename>& renames) {
  RenameScope in = outer;
  std::vector<std::string> bound;
  if (s.from)
    for (const Expression& item : s.from->expressions)
      if (auto name = source_name(item)) bound.push_back(std::move(*name));
  for (const Join& j : s.joins)
    if (auto name = source_name(j.this_)) bound.push_back(std::move(*name));
  for (const LateralView& v : s.lateral_views)
    if (v.table_alias) bound.emplace_back(v.table_alias->name);
  const bool sources = s.from || !s.joins.empty();
  for (std::size_t i = 0; i < renames.size(); ++i) {
    if (sources) in.bare[i] = 0;
    for (const std::string& b : bound)
      if (b == renames[i].table) in.bare[i] = in.qualified[i] = 0;
  }
  return in;
}

Result<Expression> rename_columns(Expression select, const std::vector<Rename>& renames) {
  if (renames.empty()) return select;
  std::vector<RenameScope> scopes{{std::vector<char>(renames.size(), 1), std::vector<char>(renames.size(), 1)}};
  std::vector<std::pair<Expression*, std::size_t>> work{{&select, 0}};
  bool root = true;
  while (!work.empty()) {
    Expression* e = work.back().first;
    std::size_t at = work.back().second;
    work.pop_back();
    if (const Column* c = e->get_if<Kind::Column>()) {
      for (std::size_t i = 0; i < renames.size(); ++i) {
        const Rename& r = renames[i];
        if (c->name.name != r.from || (c->table() && c->table()->name != r.table)) continue;
        if (!(c->table() ? scopes[at].qualified[i] : scopes[at].bare[i])) continue;
        Expression out = Expression::qualified_column(r.table, r.to);
        *e = r.plus_one ? paren(binary<Kind::Add>(std::move(out), int_lit(1))) : std::move(out);
        break;
      }
      continue;
    }
    if (const Select* s = e->get_if<Kind::Select>(); s && !root) {
      RenameScope in = nested_scope(*s, scopes[at], renames);
      scopes.push_back(std::move(in));
      at = scopes.size() - 1;
    }
    root = false;
    for_each_child(*e, [&work, at](Expression& child) { work.emplace_back(&child, at); });
  }
  return select;
}

// ---- Bare names json_each would take: its columns (key, value, type, atom, id, parent,
// fullkey, path) stand beside the query's own tables, so a bare `id` of the user's table becomes
// ambiguous there. Such a name is given the one other source's name; beside several sources it
// cannot be told whose it is and is refused.

bool is_json_each_column(std::string_view name) {
  static constexpr std::string_view kColumns[] = {"key", "value", "type", "atom", "id", "parent", "fullkey", "path"};
  for (std::string_view c : kColumns)
    if (normalise::iequals(c, name)) return true;
  return false;
}

// The name a FROM item or join source is read by, or nothing for a source without one.
std::optional<std::string> source_name(const Expression& item) {
  if (const TableRef* t = item.get_if<Kind::Table>()) return std::string(t->alias ? t->alias->name : t->name.name);
  if (const Subquery* q = item.get_if<Kind::Subquery>(); q && q->alias) return std::string(q->alias->name);
  if (const Alias* a = item.get_if<Kind::Alias>(); a && !a->alias.name.empty()) return std::string(a->alias.name);
  return std::nullopt;
}

struct Qualifier {
  std::optional<std::string> table;  // the one other source
  bool several = false;
  const std::vector<Rename>* renames;
  std::vector<std::string> outputs;  // projection aliases, which ORDER BY and GROUP BY may read
  std::optional<std::string> refused;
};

// The query's own clauses: a nested query resolves its bare names in its own sources first.
void qualify_names(Expression& root, Qualifier& q, bool outputs_visible) {
  std::vector<Expression*> work{&root};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (e->is(Kind::Select) || e->is(Kind::Subquery)) continue;
    if (Column* c = e->get_if<Kind::Column>()) {
      const std::string name(c->name.name);
      if (c->table() || !is_json_each_column(name)) continue;
      bool renamed = false;
      for (const Rename& r : *q.renames) renamed = renamed || r.from == name;
      bool output = false;
      if (outputs_visible)
        for (const std::string& o : q.outputs) output = output || normalise::iequals(o, name);
      if (renamed || output) continue;
      if (!q.table || q.several) {
        if (!q.refused) q.refused = name;
        continue;
      }
      c->set_table(make_identifier(*q.table));
      continue;
    }
    for_each_child(*e, [&work](Expression& child) { work.push_back(&child); });
  }
}

Result<Expression> qualify_bare_names(Expression node, const std::vector<std::string>& made, const std::vector<Rename>& renames) {
  Select& s = node.get<Kind::Select>();
  Qualifier q;
  q.renames = &renames;
  auto consider = [&q, &made](const Expression& item) {
    std::optional<std::string> name = source_name(item);
    if (name)
      for (const std::string& m : made)
        if (m == *name) return;
    if (!name || q.table) q.several = true;
    else q.table = std::move(name);
  };
  if (s.from)
    for (const Expression& item : s.from->expressions) consider(item);
  for (const Join& j : s.joins) consider(j.this_);
  // A plain column's output name reads the same column, which takes the same name.
  for (const Expression& item : s.expressions)
    if (const Alias* a = item.get_if<Kind::Alias>()) q.outputs.emplace_back(a->alias.name);
  for (Expression& item : s.expressions) qualify_names(item, q, false);
  if (s.from)
    for (Expression& item : s.from->expressions) qualify_names(item, q, false);
  for (Join& j : s.joins) {
    qualify_names(j.this_, q, false);
    if (j.on) qualify_names(*j.on, q, false);
  }
  if (s.where_clause) qualify_names(s.where_clause->this_, q, false);
  if (s.group_by)
    for (Expression& g : s.group_by->expressions) qualify_names(g, q, true);
  if (s.having) qualify_names(s.having->this_, q, true);
  if (s.qualify) qualify_names(s.qualify->this_, q, true);
  if (s.order_by)
    for (Ordered& o : s.order_by->expressions) qualify_names(o.this_, q, true);
  if (q.refused)
    return unexpected(refuse("a bare column named " + *q.refused + " beside several tables and a row expansion"));
  return node;
}

// ---- GENERATE_SERIES as a recursive CTE

bool has_column(const Expression& e) {
  bool found = false;
  (void)rewrite_walk(e.clone(), [&found](Expression x) {
    if (x.is(Kind::Column)) found = true;
    return x;
  });
  return found;
}

Result<std::optional<Expression>> series(Expression& item, std::vector<Rename>& renames) {
  using Out = std::optional<Expression>;
  Alias* a = item.get_if<Kind::Alias>();
  Function* f = (a ? a->this_ : item).get_if<Kind::Function>();
  // The normaliser may have named it SEQUENCE already, which SQLite has no more than the other.
  if (!f || (upper(f->name) != "GENERATE_SERIES" && upper(f->name) != "SEQUENCE")) return Out{};
  if (f->args.size() < 2 || f->args.size() > 3) return unexpected(refuse("GENERATE_SERIES of this many arguments"));
  for (const Expression& arg : f->args)
    if (has_column(arg)) return unexpected(refuse("GENERATE_SERIES over columns of the query"));
  Expression step = f->args.size() == 3 ? std::move(f->args[2]) : int_lit(1);
  auto n = int_value(step);
  if (!n || *n == 0) return unexpected(refuse("GENERATE_SERIES with a step that is no nonzero integer"));
  const TemplateSlot slots[] = {{"_ql_start", &f->args[0]}, {"_ql_stop", &f->args[1]}, {"_ql_step", &step}};
  auto built = fill_template(*n > 0 ? "WITH RECURSIVE _series(value) AS (SELECT _ql_start UNION ALL SELECT value + _ql_step "
                                      "FROM _series WHERE value + _ql_step <= _ql_stop) SELECT value FROM _series"
                                    : "WITH RECURSIVE _series(value) AS (SELECT _ql_start UNION ALL SELECT value + _ql_step "
                                      "FROM _series WHERE value + _ql_step >= _ql_stop) SELECT value FROM _series",
                             slots, true);
  if (!built) return unexpected(std::move(built).error());
  Subquery& q = built->get<Kind::Subquery>();
  q.alias = make_identifier(a ? std::string(a->alias.name) : std::string("generate_series"));
  // SQLite takes no column list on a subquery: the one column is named in the projection.
  if (a && a->column_aliases.size() == 1)
    if (Select* s = q.this_.get_if<Kind::Select>(); s && s->expressions.size() == 1) {
      Alias named;
      named.this_ = std::move(s->expressions[0]);
      named.alias = a->column_aliases[0];
      s->expressions[0] = Expression::make<Kind::Alias>(std::move(named));
    }
  // Without a list PostgreSQL names a scalar function's column after the table: a bare
  // reference to the table's name reads the column, which keeps the name value.
  if (a && a->column_aliases.empty()) renames.push_back({std::string(a->alias.name), std::string(a->alias.name), "value", false});
  return Out{std::move(*built)};
}

// ---- Stars: json_each's own columns (key, value, type, ...) are no columns of the source's
// expansion, so a star is spelled as each source's star and each expansion's named columns, in
// FROM order. Where that cannot be told, it is refused rather than give other columns.

Result<std::vector<Expression>> expansion_columns(const std::string& table, const std::vector<Rename>& renames) {
  std::vector<Expression> out;
  for (const Rename& r : renames) {
    if (r.table != table) continue;
    Expression c = Expression::qualified_column(r.table, r.to);
    if (r.plus_one) c = paren(binary<Kind::Add>(std::move(c), int_lit(1)));
    Alias a;
    a.this_ = std::move(c);
    a.alias = make_identifier(r.from);
    out.push_back(Expression::make<Kind::Alias>(std::move(a)));
  }
  if (out.empty()) return unexpected(refuse("SELECT * over a row expansion without column names"));
  return out;
}

bool plain_star(const Star& st) { return !st.except && !st.replace && !st.rename; }

Result<Expression> expand_stars(Expression node, const std::vector<std::string>& expansions, const std::vector<Rename>& renames) {
  Select& s = node.get<Kind::Select>();
  auto expansion = [&expansions, &renames](const std::string& name) {
    for (const std::string& x : expansions)
      if (x == name) return true;
    for (const Rename& r : renames)
      if (r.table == name) return true;
    return false;
  };
  bool any = false;
  for (const Expression& item : s.expressions)
    if (const Star* st = item.get_if<Kind::Star>(); st && (!st->table || expansion(st->table->name))) any = true;
  if (!any) return node;
  std::vector<const Expression*> sources;
  if (s.from)
    for (const Expression& item : s.from->expressions) sources.push_back(&item);
  for (const Join& j : s.joins) {
    // A join on shared names lists them once, which a star per source would not.
    if (!j.using_.empty() || j.kind == JoinKind::Natural || j.kind == JoinKind::NaturalLeft ||
        j.kind == JoinKind::NaturalRight || j.kind == JoinKind::NaturalFull)
      return unexpected(refuse("SELECT * over a row expansion beside a join on shared column names"));
    sources.push_back(&j.this_);
  }
  std::vector<Expression> projection;
  for (Expression& item : s.expressions) {
    const Star* st = item.get_if<Kind::Star>();
    if (!st) {
      projection.push_back(std::move(item));
      continue;
    }
    if (!plain_star(*st)) return unexpected(refuse("SELECT * with modifiers over a row expansion"));
    if (st->table) {
      const std::string table(st->table->name);
      if (!expansion(table)) {
        projection.push_back(std::move(item));
        continue;
      }
      auto columns = expansion_columns(table, renames);
      if (!columns) return unexpected(std::move(columns).error());
      for (Expression& c : *columns) projection.push_back(std::move(c));
      continue;
    }
    for (const Expression* source : sources) {
      std::optional<std::string> name = source_name(*source);
      if (!name) return unexpected(refuse("SELECT * over a row expansion beside a source without a name"));
      if (!expansion(*name)) {
        Star each;
        each.table = make_identifier(*name);
        projection.push_back(Expression::make<Kind::Star>(std::move(each)));
        continue;
      }
      auto columns = expansion_columns(*name, renames);
      if (!columns) return unexpected(std::move(columns).error());
      for (Expression& c : *columns) projection.push_back(std::move(c));
    }
  }
  s.expressions = std::move(projection);
  return node;
}

// `acted` is false when the query has no source to expand and comes back as it was.
Result<Expression> select(Expression node, bool& acted) {
  Select& s = node.get<Kind::Select>();
  acted = !s.lateral_views.empty();
  unsigned n = 0;
  std::vector<Rename> renames;
  std::vector<std::string> made;  // the json_each sources and series built here
  bool expanded = false;
  std::vector<std::string> each;  // the json_each sources alone
  auto take = [&renames, &made, &each, &expanded](Expansion& x) {
    made.push_back(x.table);
    each.push_back(x.table);
    expanded = true;
    for (Rename& r : x.renames) renames.push_back(std::move(r));
  };
  if (s.from)
    for (Expression& item : s.from->expressions) {
      auto gen = series(item, renames);
      if (!gen) return unexpected(std::move(gen).error());
      if (*gen) {
        item = std::move(**gen);
        if (auto name = source_name(item)) made.push_back(std::move(*name));
        continue;
      }
      auto x = unnest_expansion(item, n);
      if (!x) return unexpected(std::move(x).error());
      if (!*x) continue;
      item = json_each(**x);
      take(**x);
    }
  for (Join& j : s.joins) {
    auto gen = series(j.this_, renames);
    if (!gen) return unexpected(std::move(gen).error());
    if (*gen) {
      j.this_ = std::move(**gen);
      if (auto name = source_name(j.this_)) made.push_back(std::move(*name));
      continue;
    }
    auto x = unnest_expansion(j.this_, n);
    if (!x) return unexpected(std::move(x).error());
    if (!*x) continue;
    j.this_ = json_each(**x);
    take(**x);
  }
  for (LateralView& v : s.lateral_views) {
    auto x = view_expansion(v, n);
    if (!x) return unexpected(std::move(x).error());
    Join j;
    j.this_ = json_each(**x);
    // OUTER keeps a row without elements, with NULLs, as a left join on true does.
    if (v.outer || v.this_.is(Kind::ExplodeOuter) ||
        (v.this_.is(Kind::Function) && upper(v.this_.get<Kind::Function>().name).ends_with("_OUTER"))) {
      j.kind = JoinKind::Left;
      j.on = normalise::bool_node(true);
    } else {
      j.kind = JoinKind::Cross;
    }
    s.joins.push_back(std::move(j));
    take(**x);
  }
  s.lateral_views.clear();
  acted = acted || expanded || !made.empty() || !renames.empty();
  if (expanded) {
    auto qualified = qualify_bare_names(std::move(node), made, renames);
    if (!qualified) return qualified;
    node = std::move(*qualified);
  }
  auto renamed = rename_columns(std::move(node), renames);
  if (!renamed || !expanded) return renamed;
  return expand_stars(std::move(*renamed), each, renames);
}

Result<Expression> array_form(Expression node, int base);

Result<RuleAnswer> arrays(Expression node, int base) {
  const auto answer = [](Result<Expression> out) -> Result<RuleAnswer> {
    if (!out) return unexpected(std::move(out).error());
    return rewritten(std::move(*out));
  };
  // The calls and queries that are not the array forms come back as they were.
  const auto kept_unless = [](Result<Expression> out, bool acted) -> Result<RuleAnswer> {
    if (!out) return unexpected(std::move(out).error());
    return RuleAnswer{std::move(*out), acted};
  };
  bool acted = false;
  switch (node.kind()) {
    case Kind::Function: {
      if (const Function& f = node.get<Kind::Function>(); normalise::iequals(f.name, "CONCAT"))
        for (const Expression& a : f.args)
          if (call_named(a, "JSON_ARRAY")) return unexpected(refuse("CONCAT of arrays"));
      auto out = function(std::move(node), acted);
      return kept_unless(std::move(out), acted);
    }
    case Kind::Select: {
      auto out = select(std::move(node), acted);
      return kept_unless(std::move(out), acted);
    }
    case Kind::ArrayFunc: case Kind::MapFunc: case Kind::ArraySize: case Kind::ArrayLength: case Kind::Cardinality:
    case Kind::ArrayContains: case Kind::ArrayPosition: case Kind::ElementAt: case Kind::Subscript:
      return answer(array_form(std::move(node), base));
    case Kind::DPipe:
    case Kind::Concat: {
      // Text concatenation of JSON arrays would join their text, not their elements.
      const bool of_arrays = node.is(Kind::DPipe)
                                 ? call_named(node.get<Kind::DPipe>().this_, "JSON_ARRAY") ||
                                       call_named(node.get<Kind::DPipe>().expression, "JSON_ARRAY")
                                 : call_named(node.get<Kind::Concat>().left, "JSON_ARRAY") ||
                                       call_named(node.get<Kind::Concat>().right, "JSON_ARRAY");
      if (of_arrays) return unexpected(refuse("|| of arrays"));
      return unchanged(std::move(node));
    }
    default: return unchanged(std::move(node));
  }
}

Result<Expression> array_form(Expression node, int base) {
  switch (node.kind()) {
    case Kind::ArrayFunc: return json_array(std::move(node.get<Kind::ArrayFunc>().expressions));
    case Kind::MapFunc: {
      MapConstructor& m = node.get<Kind::MapFunc>();
      if (m.keys.size() != m.values.size()) return unexpected(refuse("MAP of keys and values of different counts"));
      return json_object(std::move(m.keys), std::move(m.values));
    }
    case Kind::ArraySize:
    case Kind::ArrayLength:
    case Kind::Cardinality: return length(std::move(node.get_as<UnaryFunc>()->this_));
    case Kind::ArrayContains: {
      BinaryFunc& f = node.get<Kind::ArrayContains>();
      return contains(std::move(f.this_), std::move(f.expression));
    }
    case Kind::ArrayPosition: {
      BinaryFunc& f = node.get<Kind::ArrayPosition>();
      return position(std::move(f.this_), std::move(f.expression));
    }
    case Kind::ElementAt: {
      BinaryFunc& f = node.get<Kind::ElementAt>();
      return element_at(std::move(f.this_), std::move(f.expression));
    }
    case Kind::Subscript: return subscript(node.get<Kind::Subscript>(), base);
    default: return node;
  }
}

// ---- LATERAL subqueries, for targets that read none: a lateral subquery of one row and one
// column is the same as a correlated scalar subquery in the place of its column, with the rows
// it finds nothing for dropped as the join would.

bool is_true_literal(const Expression& e) {
  const BooleanLiteral* b = e.get_if<Kind::Boolean>();
  return b && b->value;
}

Error refuse_lateral(DialectType target) {
  return Error::unsupported("a LATERAL subquery of more than one row or column", dialect_name(target));
}

struct LateralRow {
  Expression body;
  std::string table;
  std::string column;
};

Result<std::optional<LateralRow>> lateral_row(Expression& item, DialectType target) {
  using Out = std::optional<LateralRow>;
  Subquery* q = item.get_if<Kind::Subquery>();
  if (!q || !q->lateral) return Out{};
  Select* body = q->this_.get_if<Kind::Select>();
  if (!body || !q->alias || body->expressions.size() != 1 || !body->limit || body->offset ||
      int_value(body->limit->this_) != 1)
    return unexpected(refuse_lateral(target));
  std::string column;
  if (q->column_aliases.size() == 1) column = q->column_aliases[0].name;
  else if (const Alias* a = body->expressions[0].get_if<Kind::Alias>()) column = a->alias.name;
  else if (const Column* c = body->expressions[0].get_if<Kind::Column>()) column = c->name.name;
  else return unexpected(refuse_lateral(target));
  return Out{LateralRow{std::move(q->this_), std::string(q->alias->name), std::move(column)}};
}

Result<Expression> rewrite_lateral(Expression node, DialectType target) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  std::vector<LateralRow> rows;
  if (s->from) {
    std::vector<Expression> kept;
    for (Expression& item : s->from->expressions) {
      auto row = lateral_row(item, target);
      if (!row) return unexpected(std::move(row).error());
      if (*row && !kept.empty()) rows.push_back(std::move(**row));
      else if (*row) return unexpected(refuse_lateral(target));
      else kept.push_back(std::move(item));
    }
    s->from->expressions = std::move(kept);
  }
  std::vector<Join> joins;
  for (Join& j : s->joins) {
    const bool inner = j.kind == JoinKind::Cross || (j.kind == JoinKind::Inner && (!j.on || is_true_literal(*j.on)));
    auto row = lateral_row(j.this_, target);
    if (!row) return unexpected(std::move(row).error());
    if (!*row) {
      joins.push_back(std::move(j));
      continue;
    }
    if (!inner || !j.using_.empty()) return unexpected(refuse_lateral(target));
    rows.push_back(std::move(**row));
  }
  s->joins = std::move(joins);
  if (rows.empty()) return node;
  for (LateralRow& r : rows) {
    Exists e;
    e.this_ = r.body.clone();
    Expression found = Expression::make<Kind::Exists>(std::move(e));
    if (s->where_clause) {
      found = binary<Kind::And>(paren(std::move(s->where_clause->this_)), std::move(found));
    } else {
      s->where_clause.emplace();
    }
    s->where_clause->this_ = std::move(found);
  }
  // A projected column keeps its name.
  for (Expression& item : s->expressions) {
    const Column* c = item.get_if<Kind::Column>();
    if (!c || !c->table()) continue;
    for (const LateralRow& r : rows)
      if (c->table()->name == r.table && c->name.name == r.column) {
        Alias a;
        a.this_ = std::move(item);
        a.alias = make_identifier(r.column);
        item = Expression::make<Kind::Alias>(std::move(a));
        break;
      }
  }
  // Every reference to a lateral subquery's table must be its one column.
  bool stray = false;
  auto replaced = rewrite_walk(std::move(node), [&rows, &stray](Expression e) -> Expression {
    const Column* c = e.get_if<Kind::Column>();
    if (!c || !c->table()) return e;
    for (const LateralRow& r : rows) {
      if (c->table()->name != r.table) continue;
      if (c->name.name != r.column) {
        stray = true;
        return e;
      }
      Subquery q;
      q.this_ = r.body.clone();
      return Expression::make<Kind::Subquery>(std::move(q));
    }
    return e;
  });
  if (!replaced) return replaced;
  if (stray) return unexpected(refuse_lateral(target));
  return replaced;
}

bool is_lateral_subquery(const Expression& e) {
  const Subquery* q = e.get_if<Kind::Subquery>();
  return q && q->lateral;
}

Result<Expression> lateral_as_scalar(Expression node, DialectType target, bool refuse_others) {
  const Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  bool any = false;
  if (s->from)
    for (const Expression& item : s->from->expressions) any = any || is_lateral_subquery(item);
  for (const Join& j : s->joins) any = any || is_lateral_subquery(j.this_);
  if (!any) return node;
  std::optional<Expression> original;
  if (!refuse_others) original = node.clone();
  auto out = rewrite_lateral(std::move(node), target);
  if (!out && original && out.error().unsupported_feature()) return std::move(*original);
  return out;
}

// arrays() from the given first position, over the kinds of its cases (keep the two lists alike).
auto arrays_from(int base) {
  return acting_on({Kind::ArrayFunc, Kind::MapFunc, Kind::ArraySize, Kind::ArrayLength, Kind::Cardinality,
                    Kind::ArrayContains, Kind::ArrayPosition, Kind::ElementAt, Kind::Subscript, Kind::Function,
                    Kind::Select, Kind::DPipe, Kind::Concat},
                   [base](Expression node) { return arrays(std::move(node), base); });
}

}  // namespace

// Whether arrays() could answer the node with another, or refuse it: a test with no false
// negatives, so that a statement without such a node is left as it is, unwalked. A Select changes
// only through a row expansion, a series or a lateral view among its sources, all of which show
// as an Unnest or a call of the series' names somewhere below it.
bool may_change_arrays(const Expression& node) {
  switch (node.kind()) {
    case Kind::ArrayFunc: case Kind::MapFunc: case Kind::ArraySize: case Kind::ArrayLength:
    case Kind::Cardinality: case Kind::ArrayContains: case Kind::ArrayPosition: case Kind::ElementAt:
    case Kind::Subscript: case Kind::Unnest: return true;
    case Kind::DPipe: case Kind::Concat: return true;
    case Kind::Select: return !node.get<Kind::Select>().lateral_views.empty();
    case Kind::Function: {
      const std::string& name = node.get<Kind::Function>().name;
      // A name past ASCII may still upper-case to one of the names.
      for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
      static constexpr std::string_view kNames[] = {"ARRAY", "LIST_VALUE", "MAP", "SIZE", "CARDINALITY",
                                                    "ARRAY_SIZE", "ARRAY_LENGTH", "ARRAY_CONTAINS", "ELEMENT_AT",
                                                    "GENERATE_SERIES", "SEQUENCE", "CONCAT"};
      for (std::string_view n : kNames)
        if (normalise::iequals(name, n)) return true;
      return false;
    }
    default: return false;
  }
}

Result<Expression> walk_arrays_from_zero(Expression statement, bool& changed) {
  if (!any_node_where(statement, may_change_arrays)) {
    changed = false;
    return statement;
  }
  return rewrite_walk(std::move(statement), arrays_from(0), changed);
}
Result<Expression> walk_arrays_from_one(Expression statement, bool& changed) {
  if (!any_node_where(statement, may_change_arrays)) {
    changed = false;
    return statement;
  }
  return rewrite_walk(std::move(statement), arrays_from(1), changed);
}

Result<Expression> walk_lateral_rows_as_scalars(Expression statement, DialectType target, bool refuse_others) {
  return rewrite_walk(std::move(statement), [target, refuse_others](Expression node) {
    return lateral_as_scalar(std::move(node), target, refuse_others);
  });
}

}  // namespace vernatic::sqlite
