// The Databricks per-node transform and its call rules.
#include "sql/pipeline/transforms/databricks.hpp"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::databricks {
namespace {

using namespace xform;

Expression unchanged(Function&& f) { return Expression::make<Kind::Function>(std::move(f)); }
Expression day() { return Expression::identifier("DAY"); }

// ARRAY_JOIN(COLLECT_LIST(x), s): the last of the later arguments is the separator.
Expression string_aggregation(std::vector<Expression> args) {
  // The list must not be empty, because the first element is taken unconditionally: aggregate
  // returns early on an empty list and rule asks for at least one argument. STRING_AGG(x, ',')
  // becomes ARRAY_JOIN(COLLECT_LIST(x), ',').
  Expression x = std::move(args.front());
  std::vector<Expression> out = args_of(call("COLLECT_LIST", args_of(std::move(x))));
  // Moving the first element out leaves the size as it was, so a size above 1 still means that a
  // separator was given.
  if (args.size() > 1) out.push_back(std::move(args.back()));
  return call("ARRAY_JOIN", std::move(out));
}

bool is_integer_text(const std::string& t) {
  std::string_view s = t;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::int64_t v = 0;
  // from_chars takes no leading plus sign, hence the strip above. It reports a value beyond 64
  // bits through ec and stops at the first character that is no digit, so the end check turns away
  // '7 days' and '1.5'.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

Expression date_sub(Expression node) {
  DateAddFunc& d = node.get<Kind::DateSub>();
  Expression n = std::move(d.interval);
  // A quoted whole number loses its quotes so that the minus applies to a number: an amount of '3'
  // gives DATE_ADD(d, -3). Other texts and expressions are negated as they stand. The new literal
  // is built before the assignment replaces n, which owns the text t points to.
  if (const CompactText* t = string_text(n); t && is_integer_text(*t)) n = num_lit(*t);
  UnaryOp neg;
  neg.this_ = std::move(n);
  return call("DATE_ADD", args_of(std::move(d.this_), Expression::make<Kind::Neg>(std::move(neg))));
}

// CAST(DATE 'x' AS T): the literal's own type outside, so the value keeps its meaning.
Expression typed_literal_cast(Expression node) {
  Cast& c = node.get<Kind::Cast>();
  const Literal* lit = c.this_.get_if<Kind::Literal>();
  if (!lit) return node;
  // Stays empty for a literal that is no date, time or timestamp, and the cast is then returned
  // untouched.
  std::optional<DataType> outer;
  std::string text;
  if (const auto* d = lit->get_if<Literal::Date>()) outer = date_type(), text = d->_0;
  else if (const auto* t = lit->get_if<Literal::Time>()) outer = time_type(), text = t->_0;
  else if (const auto* s = lit->get_if<Literal::Timestamp>()) outer = timestamp_type(), text = s->_0;
  if (!outer) return node;
  // The two types change places: CAST(DATE '2024-01-05' AS T) becomes CAST(CAST('2024-01-05' AS T)
  // AS DATE).
  Expression inner = cast_node(str_lit(text), std::move(c.to));
  Cast out;
  out.this_ = std::move(inner);
  out.to = std::move(*outer);
  out.trailing_comments = std::move(c.trailing_comments);
  return Expression::make<Kind::Cast>(std::move(out));
}

Expression aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  // string_aggregation relies on this check, since it reads the first argument without looking.
  if (a.args.empty()) return node;
  const std::string name = upper(a.name);
  if (name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT") return string_aggregation(std::move(a.args));
  if (name == "ARRAY_AGG") return call("COLLECT_LIST", std::move(a.args));
  // Stays an aggregate node under the new name, so that its FILTER and DISTINCT go along with the
  // arguments.
  if (name == "APPROX_DISTINCT") {
    AggregateFunction out;
    out.name = "APPROX_COUNT_DISTINCT";
    out.args = std::move(a.args);
    out.filter = std::move(a.filter);
    out.distinct = a.distinct;
    return Expression::make<Kind::AggregateFunction>(std::move(out));
  }
  return node;
}

Expression json_path_without_root(Expression path) {
  const CompactText* t = string_text(path);
  if (!t) return path;
  std::string_view s = *t;
  // The longer prefix is tried first, or '$.a' would keep its dot. '$.a.b' gives 'a.b' and '$[0]'
  // gives '[0]'; a path that is no literal text was already returned as it is.
  if (s.rfind("$.", 0) == 0) s.remove_prefix(2);
  else if (s.rfind("$", 0) == 0) s.remove_prefix(1);
  return str_lit(s);
}

bool simple_key(std::string_view k) {
  // A key is joined into the path without quotes, so only ASCII letters, digits and underscores
  // pass, with no digit in front. A key such as 'a.b' would otherwise be read as two steps.
  if (k.empty() || (k[0] >= '0' && k[0] <= '9')) return false;
  for (char ch : k)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
  return true;
}

// A colon path over a JSON_EXTRACT of one plain key (PostgreSQL's -> then ->>): Databricks has
// no JSON_EXTRACT, and the call does not read back as a colon path's operand; the key leads the path.
Expression colon_path_over_key(Expression node) {
  JSONExtract& outer = node.get<Kind::JSONExtract>();
  if (!outer.variant_extract) return node;
  Expression* doc = nullptr;
  const Expression* key_node = nullptr;
  if (JSONExtract* inner = outer.this_.get_if<Kind::JSONExtract>()) {
    // An inner extract with further paths or options says more than one key can carry in the
    // joined path, so the node is left alone.
    if (inner->variant_extract || !inner->expressions.empty() || inner->json_query || inner->option ||
        inner->quote || inner->on_condition)
      return node;
    doc = &inner->this_;
    key_node = &inner->expression;
  } else if (JsonExtractFunc* arrow = outer.this_.get_if<Kind::JsonExtract>()) {
    // The same limit for the arrow form: only a plain arrow without options can be folded into a
    // key.
    if (!arrow->arrow_syntax || arrow->hash_arrow_syntax || arrow->returning || arrow->wrapper_option ||
        arrow->quotes_option || arrow->on_error)
      return node;
    doc = &arrow->this_;
    key_node = &arrow->path;
  } else {
    return node;
  }
  const CompactText* key = string_text(*key_node);
  const CompactText* rest = string_text(outer.expression);
  if (!key || !rest || rest->empty() || !simple_key(*key)) return node;
  // Copied before anything is moved, as key and rest point into the tree that is rewritten below.
  // Key 'a' with rest 'b.c' gives 'a.b.c', and with rest '[0]' gives 'a[0]', with no dot before a
  // bracket.
  std::string path(*key);
  if ((*rest)[0] != '[') path += '.';
  path += *rest;
  // The document lies inside outer.this_, so it is moved to a local first; the assignment then
  // replaces the inner extract that held it.
  Expression operand = std::move(*doc);
  outer.this_ = std::move(operand);
  outer.expression = str_lit(path);
  return node;
}

Expression uniform(Function&& f) {
  // The caller has checked that there are three arguments. UNIFORM(1, 10, RANDOM(5)) becomes
  // UNIFORM(1, 10, 5), and a generator without a seed leaves just the two bounds.
  Expression lo = std::move(f.args[0]);
  Expression hi = std::move(f.args[1]);
  Expression g = std::move(f.args[2]);
  std::vector<Expression> out = args_of(std::move(lo), std::move(hi));
  if (Function* r = g.get_if<Kind::Function>(); r && upper(r->name) == "RANDOM") {
    if (r->args.size() == 1) out.push_back(std::move(r->args[0]));
  } else if (Rand* r = g.get_if<Kind::Rand>()) {
    if (r->seed) out.push_back(std::move(*r->seed));
  } else {
    out.push_back(std::move(g));
  }
  return call("UNIFORM", std::move(out));
}

Expression rule(Function&& f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  // Empties f.args, so each use returns at once and nothing reads the arguments afterwards.
  auto renamed = [&f](std::string_view to) { return call(to, std::move(f.args)); };
  if (name == "ROW") return renamed("STRUCT");
  if (name == "SUBSTR") return renamed("SUBSTRING");
  if (name == "POSITION" && n == 2) return renamed("LOCATE");
  if (name == "REGEXP" && n == 2) return renamed("RLIKE");
  if (name == "BIT_GET") return renamed("GETBIT");
  if ((name == "CARDINALITY" || name == "ARRAY_LENGTH") && n == 1) return renamed("SIZE");
  // With LOWER around both arguments the call is left as CONTAINS, not turned into an array test.
  if (name == "CONTAINS" && n == 2 && !(f.args[0].is(Kind::Lower) && f.args[1].is(Kind::Lower)))
    return renamed("ARRAY_CONTAINS");
  if (name == "ARRAY_AGG" && n >= 1) return renamed("COLLECT_LIST");
  if (name == "GENERATE_SERIES" && n >= 1) return renamed("SEQUENCE");
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(f.args));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "CURDATE" || (name == "CURRENT_DATE" && n == 0)) return Expression::make<Kind::CurrentDate>();
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(f.args[0]));
  if (name == "RANDOM") return Expression::make<Kind::Rand>();
  // The arguments change places: STRPOS(s, 'b') becomes LOCATE('b', s).
  if (name == "STRPOS" && n == 2) return call("LOCATE", args_of(f.args[1].clone(), f.args[0].clone()));
  if (name == "CHARINDEX" && n >= 2) return call("LOCATE", args_of(std::move(f.args[0]), std::move(f.args[1])));
  // Its own two-argument REGEXP_SUBSTR is the whole first match, which REGEXP_EXTRACT's first group is not.
  if (name == "REGEXP_SUBSTR" && n > 2) return call("REGEXP_EXTRACT", args_of(f.args[0].clone(), f.args[1].clone()));
  if ((name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1)
    return string_aggregation(std::move(f.args));
  if (name == "STRFTIME" && n >= 2) return call("DATE_FORMAT", args_of(std::move(f.args[1]), std::move(f.args[0])));
  if (name == "DATE_ADD") {
    if (n != 2) return call("DATE_ADD", uppercase_first_arg(std::move(f.args)));
    // A literal or negated amount keeps the two-argument form, which includes what date_sub
    // builds; other amounts become DATEADD(DAY, n, d).
    if (number_text(f.args[1]) || f.args[1].is(Kind::Neg)) return renamed("DATE_ADD");
    return call("DATEADD", args_of(day(), std::move(f.args[1]), std::move(f.args[0])));
  }
  if (name == "DATEADD") return call("DATEADD", uppercase_first_arg(std::move(f.args)));
  if (name == "DATEDIFF") {
    // The two-argument form names the end first and the unit form names it last, so the swap keeps
    // the sign: DATEDIFF(b, a) becomes DATEDIFF(DAY, a, b).
    if (n == 2) return call("DATEDIFF", args_of(day(), std::move(f.args[1]), std::move(f.args[0])));
    return call("DATEDIFF", uppercase_first_arg(std::move(f.args)));
  }
  if (name == "DATE_DIFF") return call("DATEDIFF", uppercase_first_arg(std::move(f.args)));
  if (name == "GET_JSON_OBJECT" && n == 2) {
    JSONExtract x;
    x.this_ = std::move(f.args[0]);
    x.expression = json_path_without_root(std::move(f.args[1]));
    x.variant_extract = normalise::bool_node(true);
    // Goes through the key folding too, so GET_JSON_OBJECT(doc -> 'a', '$.b') ends as the path
    // 'a.b' over doc.
    return colon_path_over_key(Expression::make<Kind::JSONExtract>(std::move(x)));
  }
  if (name == "FROM_UTC_TIMESTAMP" && n >= 2) {
    const Cast* c = f.args[0].get_if<Kind::Cast>();
    // An argument already cast to a timestamp gets no second cast.
    if (!c || !c->to.is<DataType::Timestamp>()) f.args[0] = cast_node(std::move(f.args[0]), timestamp_type());
    return renamed("FROM_UTC_TIMESTAMP");
  }
  if (name == "UNIFORM" && n == 3) return uniform(std::move(f));
  return unchanged(std::move(f));
}

}  // namespace

std::vector<Expression> uppercase_first_arg(std::vector<Expression> args) {
  if (args.empty()) return args;
  Expression& first = args.front();
  if (Identifier* i = first.get_if<Kind::Identifier>()) {
    i->name = upper(i->name);
    i->set_span({});
  } else if (Column* c = first.get_if<Kind::Column>(); c && !c->table()) {
    // The name is moved out before first is overwritten, because the column that owns it lives in
    // first. A qualified column such as t.day never gets here and keeps its case.
    Identifier id = std::move(c->name);
    id.name = upper(id.name);
    id.set_span({});
    first = Expression::make<Kind::Identifier>(std::move(id));
  } else if (const Var* v = first.get_if<Kind::Var>()) {
    first = Expression::identifier(upper(v->this_));
  }
  return args;
}

Expression transform_function(Function call_) { return rule(std::move(call_)); }

Result<Expression> transform_expr(Expression node) {
  // Rewrites this one node by its kind and does not descend into its children.
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return aggregate(std::move(node));
    case Kind::Cast: return typed_literal_cast(std::move(node));
    case Kind::TryCast: return node;
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds hold the same record, so one access by record type serves them.
      BinaryFunc& b = *node.get_as<BinaryFunc>();
      return varargs<Kind::Coalesce>(args_of(std::move(b.this_), std::move(b.expression)));
    }
    case Kind::DateSub: return date_sub(std::move(node));
    case Kind::JSONExtract: return colon_path_over_key(std::move(node));
    case Kind::Concat: {
      BinaryOp& b = node.get<Kind::Concat>();
      return call("CONCAT", args_of(std::move(b.left), std::move(b.right)));
    }
    case Kind::Random: return Expression::make<Kind::Rand>();
    case Kind::Unnest: return unary_func<Kind::Explode>(std::move(node.get<Kind::Unnest>().this_));
    default: return node;
  }
}

}  // namespace vernatic::databricks
