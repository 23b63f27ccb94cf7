// Spark's rewrites of generic calls: other dialects' names, argument orders, struct members
// named, JSON paths made absolute.
#include <string>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/spark.hpp"

namespace vernatic::spark {
namespace {

using namespace xform;

// The way out for a rule whose argument count does not fit. A rule must decide this before it
// moves anything out of the arguments, or the call would come back with holes.
Expression unchanged(Function&& f) { return Expression::make<Kind::Function>(std::move(f)); }

Expression alias_of(Expression x, std::string_view name) {
  Alias a;
  a.this_ = std::move(x);
  a.alias = make_identifier(name);
  return Expression::make<Kind::Alias>(std::move(a));
}

// Only the two-argument form is a fallback value; a one-argument ISNULL(x), a test in some
// dialects, stays a call.
Expression coalesce2(Function&& f) {
  return f.args.size() == 2 ? varargs<Kind::Coalesce>(std::move(f.args)) : unchanged(std::move(f));
}
Expression collect_list(Function&& f) {
  return f.args.empty() ? unchanged(std::move(f)) : call("COLLECT_LIST", std::move(f.args));
}
Expression current_timestamp(Function&&) { return Expression::make<Kind::CurrentTimestamp>(); }
Expression current_date(Function&&) { return Expression::make<Kind::CurrentDate>(); }
Expression rand(Function&&) { return Expression::make<Kind::Rand>(); }

// A call with a second argument is left as it is, so that its number of places is not lost.
Expression ceil(Function&& f) {
  if (f.args.size() != 1) return unchanged(std::move(f));
  CeilFunc c;
  c.this_ = std::move(f.args[0]);
  return Expression::make<Kind::Ceil>(std::move(c));
}

// Spark's own REGEXP_SUBSTR(s, p) is the whole first match, NULL without one, as the two-argument
// call reads elsewhere; REGEXP_EXTRACT would take the first group.
Expression regexp_substr(Function&& f) {
  if (f.args.size() <= 2) return unchanged(std::move(f));
  std::vector<Expression> args = args_of(f.args[0].clone(), f.args[1].clone());
  if (f.args.size() >= 6) {
    // The sixth argument is the group number. Group 1 is what REGEXP_EXTRACT takes by default, so
    // a literal 1 is left out: REGEXP_SUBSTR(s, p, 1, 1, 'e', 2) gives REGEXP_EXTRACT(s, p, 2).
    const CompactText* n = number_text(f.args[5]);
    if (!n || *n != "1") args.push_back(f.args[5].clone());
  }
  return call("REGEXP_EXTRACT", std::move(args));
}

Expression date_part(Function&& f) {
  if (f.args.size() != 2) return unchanged(std::move(f));
  // DATE_PART('month', d) becomes EXTRACT(MONTH FROM d). The parser only reads the argument, so
  // when it finds no field, both arguments are still whole for the call below.
  if (auto field = parse_date_time_field(f.args[0])) return extract(std::move(*field), std::move(f.args[1]));
  return call("DATE_PART", std::move(f.args));
}

// An array constructor is rewritten as an ARRAY call of its own elements, not wrapped in a second
// array. Any other value x becomes IF(x IS NULL, NULL, ARRAY(x)), so a NULL gives NULL instead of
// an array holding one.
Expression to_array(Function&& f) {
  if (f.args.size() != 1) return unchanged(std::move(f));
  if (const ArrayConstructor* a = f.args[0].get_if<Kind::ArrayFunc>()) {
    std::vector<Expression> xs;
    for (const Expression& e : a->expressions) xs.push_back(e.clone());
    return call("ARRAY", std::move(xs));
  }
  IfFunc i;
  // The clone must be taken before the arguments are moved into the ARRAY call two lines down.
  i.condition = is_null(f.args[0].clone());
  i.true_value = null_node();
  i.false_value = call("ARRAY", std::move(f.args));
  i.original_name = "IF";
  return Expression::make<Kind::IfFunc>(std::move(i));
}

// Spark names struct members by their alias; unnamed ones would become col1, col2, ...
Expression struct_call(Function&& f) {
  std::vector<Expression> out;
  std::size_t n = 0;
  for (Expression& a : f.args) {
    // Counts every member, named ones included, so the number is the position: STRUCT(a, x + 1)
    // gives STRUCT(a AS a, x + 1 AS col2).
    ++n;
    if (a.is(Kind::Alias) || a.is(Kind::Star)) {
      out.push_back(std::move(a));
    } else if (const Column* c = a.get_if<Kind::Column>(); c && !c->table()) {
      // Copied first, because the name lives inside the node that the next line moves.
      std::string name = c->name.name;
      out.push_back(alias_of(std::move(a), name));
    } else {
      out.push_back(alias_of(std::move(a), "col" + std::to_string(n)));
    }
  }
  return call("STRUCT", std::move(out));
}

// Reads the arguments as key and value pairs and turns literal keys into aliases:
// OBJECT_CONSTRUCT('a', 1, 'b', x) gives STRUCT(1 AS a, x AS b). An empty or odd argument list
// makes no pairs and is kept.
Expression object_construct(Function&& f) {
  if (f.args.size() < 2 || f.args.size() % 2 != 0) return unchanged(std::move(f));
  std::vector<Expression> out;
  for (std::size_t i = 0; i + 1 < f.args.size(); i += 2) {
    const Expression& key = f.args[i];
    if (const CompactText* k = string_text(key)) out.push_back(alias_of(f.args[i + 1].clone(), *k));
    else if (!key.is(Kind::Literal)) out.push_back(f.args[i + 1].clone());
  }
  return call("STRUCT", std::move(out));
}

// Roots a literal path according to how it starts: 'a.b' becomes '$.a.b', '[0].c' becomes
// '$[0].c', and '$.a' is kept. A computed path is passed through.
Expression get_path(Function&& f) {
  if (f.args.size() != 2) return unchanged(std::move(f));
  Expression path = std::move(f.args[1]);
  if (const CompactText* t = string_text(path)) {
    if (t->empty() || ((*t)[0] != '$' && (*t)[0] != '[')) path = str_lit("$." + *t);
    else if ((*t)[0] == '[') path = str_lit("$" + *t);
  }
  return call("GET_JSON_OBJECT", args_of(std::move(f.args[0]), std::move(path)));
}

using Rule = Expression (*)(Function&&);
struct Row {
  std::string_view name;
  // Takes over the call and must always return a complete expression, the unchanged call included.
  Rule rule;
};

// Rows whose only change is the name; every argument kept in order.
constexpr std::pair<std::string_view, std::string_view> kRenames[] = {
    {"ARRAY_AGG", "COLLECT_LIST"},
    {"APPROX_DISTINCT", "APPROX_COUNT_DISTINCT"},
    {"VARIANCE_POP", "VAR_POP"},
    {"LOGICAL_AND", "BOOL_AND"},
    {"FORMAT", "FORMAT_STRING"},
    {"STARTS_WITH", "STARTSWITH"},
    {"STARTSWITH", "STARTSWITH"},
    {"ENDS_WITH", "ENDSWITH"},
    {"ENDSWITH", "ENDSWITH"},
    {"RLIKE", "RLIKE"},
    {"REGEXP_LIKE", "RLIKE"},
    {"TO_CHAR", "DATE_FORMAT"},
    {"STRFTIME", "DATE_FORMAT"},
    {"DATEADD", "DATE_ADD"},
    {"DATE_ADD", "DATE_ADD"},
    {"DATEDIFF", "DATEDIFF"},
    {"DATE_DIFF", "DATEDIFF"},
    {"DATEPART", "EXTRACT"},
    {"DAYOFWEEK_ISO", "DAYOFWEEK"},
    {"WEEK_OF_YEAR", "WEEKOFYEAR"},
    {"DATE_FROM_PARTS", "MAKE_DATE"},
    {"BITWISE_LEFT_SHIFT", "SHIFTLEFT"},
    {"BITWISE_RIGHT_SHIFT", "SHIFTRIGHT"},
    {"BIT_GET", "GETBIT"},
    {"ARRAY_LENGTH", "SIZE"},
    {"CARDINALITY", "SIZE"},
    {"ARRAY_TO_STRING", "ARRAY_JOIN"},
    {"ARRAY_SLICE", "SLICE"},
    {"UNNEST", "EXPLODE"},
    {"GENERATE_SERIES", "SEQUENCE"},
    {"ROW", "STRUCT"},
    {"JSON_EXTRACT", "GET_JSON_OBJECT"},
    {"JSON_EXTRACT_SCALAR", "GET_JSON_OBJECT"},
};

// Names are compared with an upper-cased call name, so a row in lower case would never match.
// function_kept reads the same two tables, so a new row is picked up there without further work.
const Row kRows[] = {
    {"NVL", coalesce2},
    {"IFNULL", coalesce2},
    {"ISNULL", coalesce2},
    {"LISTAGG", collect_list},
    {"STRING_AGG", collect_list},
    {"GROUP_CONCAT", collect_list},
    {"LEN", [](Function&& f) { return f.args.size() == 1 ? unary_func<Kind::Length>(std::move(f.args[0])) : unchanged(std::move(f)); }},
    {"CHARINDEX",
     [](Function&& f) {
       if (f.args.size() < 2) return unchanged(std::move(f));
       // CHARINDEX(sub, s, start) already has LOCATE's argument order, unlike STRPOS(s, sub)
       // below, whose two arguments are swapped.
       if (f.args.size() > 3) f.args.resize(3);
       return call("LOCATE", std::move(f.args));
     }},
    {"STRPOS",
     [](Function&& f) {
       if (f.args.size() != 2) return unchanged(std::move(f));
       return call("LOCATE", args_of(std::move(f.args[1]), std::move(f.args[0])));
     }},
    {"UUID_STRING", [](Function&&) { return call("UUID"); }},
    {"REGEXP_SUBSTR", regexp_substr},
    {"REGEXP_REPLACE",
     [](Function&& f) {
       if (f.args.size() <= 4) return unchanged(std::move(f));
       f.args.resize(4);
       return call("REGEXP_REPLACE", std::move(f.args));
     }},
    {"NOW", current_timestamp},
    {"GETDATE", current_timestamp},
    {"CURRENT_TIMESTAMP", current_timestamp},
    {"CURRENT_DATE", current_date},
    {"CURDATE", current_date},
    {"UNIX_TIMESTAMP",
     [](Function&& f) {
       if (!f.args.empty()) return unchanged(std::move(f));
       return call("UNIX_TIMESTAMP", args_of(Expression::make<Kind::CurrentTimestamp>()));
     }},
    {"TO_DATE",
     [](Function&& f) {
       const CompactText* fmt = f.args.size() == 2 ? string_text(f.args[1]) : nullptr;
       // Only this exact literal is dropped, being the form the one-argument TO_DATE reads anyway;
       // any other format, or a computed one, keeps the call.
       if (!fmt || *fmt != "yyyy-MM-dd") return unchanged(std::move(f));
       return call("TO_DATE", args_of(std::move(f.args[0])));
     }},
    {"DATE_PART", date_part},
    {"CEIL", ceil},
    {"CEILING", ceil},
    {"RAND", rand},
    {"RANDOM", rand},
    {"ARRAY_CONSTRUCT_COMPACT", [](Function&& f) { return call("ARRAY_COMPACT", args_of(call("ARRAY", std::move(f.args)))); }},
    {"TO_ARRAY", to_array},
    {"STRUCT", struct_call},
    {"OBJECT_CONSTRUCT", object_construct},
    {"STR_TO_MAP",
     [](Function&& f) {
       if (f.args.size() != 1) return unchanged(std::move(f));
       // Writes out the separators Spark assumes: a comma between pairs and a colon between key
       // and value.
       return call("STR_TO_MAP", args_of(std::move(f.args[0]), str_lit(","), str_lit(":")));
     }},
    {"GET_PATH", get_path},
    {"PARSE_JSON",
     [](Function&& f) { return f.args.size() == 1 ? std::move(f.args[0]) : call("FROM_JSON", std::move(f.args)); }},
};

}  // namespace

// Judges by name alone. NVL with three arguments is reported as changed although its rule hands it
// back, which costs some work but loses no rewrite.
bool function_kept(const Function& f) noexcept { return !named_by_a_row(f.name, kRenames, kRows); }

// Looks in the plain renames first and then in the rules, so a name listed in both would never
// reach its rule. Rows that map a name to itself, such as RLIKE, still have an effect: they write
// the name in upper case.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  for (const auto& [from, to] : kRenames)
    if (from == name) return call(to, std::move(f.args));
  for (const Row& row : kRows)
    if (row.name == name) return row.rule(std::move(f));
  return unchanged(std::move(f));
}

}  // namespace vernatic::spark
