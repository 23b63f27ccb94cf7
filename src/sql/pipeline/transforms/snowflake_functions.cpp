// Snowflake's rules for generic calls: the arguments once more through the node transform, then
// one rule per upper-cased name (renames, date parts and arithmetic, conversions and formats,
// conditionals, strings, semi-structured data and aggregates written as calls).
#include <charconv>
#include <string>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/stack.hpp"

namespace vernatic::snowflake {
namespace {

using namespace xform;

// A call whose rule does not apply: its own spelling and flags, the transformed arguments.
Expression fallback(Function&& f) {
  // The position and the inferred type describe the call as it was before its arguments were
  // transformed, so neither is kept.
  f.span.reset();
  f.inferred_type.reset();
  return Expression::make<Kind::Function>(std::move(f));
}

// Builds a new call from name and arguments alone. Anything else the old call carried is lost,
// which is the difference from fallback.
Expression plain(std::string_view name, std::vector<Expression> args) { return call(name, std::move(args)); }
Expression renamed(Function&& f, std::string_view name) { return plain(name, std::move(f.args)); }

// An absent `f` leaves the node without a third branch, which differs from passing a NULL node.
Expression iff(Expression c, Expression t, std::optional<Expression> f) {
  IfFunc i;
  i.condition = std::move(c);
  i.true_value = std::move(t);
  i.false_value = std::move(f);
  i.original_name = "IFF";
  return Expression::make<Kind::IfFunc>(std::move(i));
}

// The text of a bare date-part word: identifier, unqualified column or variable.
std::optional<std::string_view> word_text(const Expression& e) {
  if (const Identifier* i = e.get_if<Kind::Identifier>()) return i->name.view();
  if (const Column* c = e.get_if<Kind::Column>(); c && !c->table()) return c->name.name.view();
  if (const Var* v = e.get_if<Kind::Var>()) return std::string_view(v->this_);
  return std::nullopt;
}

// True for literals written with their type, such as DATE '2024-01-15'; a plain string does not
// count.
bool is_typed_date_literal(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  return l && (l->get_if<Literal::Date>() || l->get_if<Literal::Time>() || l->get_if<Literal::Timestamp>() ||
               l->get_if<Literal::Datetime>());
}

// TO_DATE and TRY_TO_DATE of a literal text in a literal format, read here: most targets have
// no TRY_TO_DATE, and their readers of a format differ. A text the format rejects is NULL for
// TRY_TO_DATE; TO_DATE keeps the call, whose engine reports it.
std::optional<Expression> literal_date_by_format(const Function& f, bool try_) {
  if (f.args.size() != 2) return std::nullopt;
  const CompactText* text = string_text(f.args[0]);
  const CompactText* format = string_text(f.args[1]);
  // Both must be string literals; a column in either place leaves the work to the engine.
  if (!text || !format) return std::nullopt;
  const DateText d = read_date_text(*text, *format, false);
  if (d.status == DateText::Status::Valid) return Expression::make<Kind::Literal>(Literal(Literal::Date{d.date}));
  // The NULL is cast to DATE so that the expression keeps the type the call would have had.
  if (d.status == DateText::Status::Invalid && try_) return cast_node(null_node(), date_type());
  // Reached for TO_DATE with a rejected text, and for both functions when the reader settles on
  // neither Valid nor Invalid.
  return std::nullopt;
}

// Does nothing for fewer than two arguments, so rules may call it without checking the count.
void convert_format_arg(std::vector<Expression>& args) {
  if (args.size() >= 2) args[1] = convert_format_literal(std::move(args[1]));
}

// Shares the Cast payload with an ordinary cast; only the node kind says that a failed conversion
// gives NULL instead of an error.
Expression try_cast_node(Expression e, DataType to) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(to);
  return Expression::make<Kind::TryCast>(std::move(c));
}

// Reads the whole text or nothing: "3" and "+3" give 3, while "", "3.5" and a number beyond 64
// bits give none. The plus sign is removed first because from_chars does not accept one.
std::optional<std::int64_t> integer_value(const std::string& t) {
  std::int64_t v = 0;
  std::string_view s = t;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// An unset scale stays unset in the node, so it is left to the writer rather than fixed here.
Expression unix_to_time(Expression x, std::optional<std::int64_t> scale = std::nullopt) {
  UnixToTime u;
  u.this_ = std::move(x);
  u.scale = scale;
  return Expression::make<Kind::UnixToTime>(std::move(u));
}

// One argument is judged by its form: a number, a negation or numeric text is epoch time, and
// date-like text is a cast. With two, a whole number is the scale and a string is the format. What
// fits none of these stays a call.
Expression to_timestamp(Function&& f) {
  const std::size_t n = f.args.size();
  if (n == 1) {
    const Expression& a = f.args[0];
    if (number_text(a) || a.is(Kind::Neg)) return unix_to_time(std::move(f.args[0]));
    if (const CompactText* t = string_text(a)) {
      // TO_TIMESTAMP('2024-01-15') becomes a cast to timestamp, while '1700000000' has none of the
      // date separators and goes on to the epoch test.
      if (looks_like_date_text(*t)) return cast_node(std::move(f.args[0]), timestamp_type());
      if (is_numeric_text(*t)) return unix_to_time(std::move(f.args[0]));
    }
  }
  if (n == 2) {
    // TO_TIMESTAMP(1700000000000, 3) becomes epoch time with scale 3, that is, milliseconds. A
    // number that is not whole fails integer_value and falls through.
    if (const CompactText* k = number_text(f.args[1]))
      if (auto v = integer_value(*k)) return unix_to_time(std::move(f.args[0]), *v);
    if (const CompactText* fmt = string_text(f.args[1])) {
      StrToTime s;
      s.this_ = std::move(f.args[0]);
      s.format = normalize_format_elements(*fmt);
      return Expression::make<Kind::StrToTime>(std::move(s));
    }
  }
  return renamed(std::move(f), "TO_TIMESTAMP");
}

// Meant for a date without a time: '2024-01-15' has 10 characters and '2024-1-5' has 8, while
// '2024-01-15 10:30:00' has 19 and is too long. Only the dash and the length are checked, not the
// digits.
bool short_date_text(const Expression& e) {
  const CompactText* t = string_text(e);
  return t && t->find('-') != std::string::npos && t->size() >= 8 && t->size() <= 12;
}

// The ODBC type words have no quotes, so they parse as columns. Any other column, or any other
// kind of node, gives nothing and the CONVERT stays a call.
std::optional<DataType> odbc_type(const Expression& e) {
  const Column* c = e.get_if<Kind::Column>();
  if (!c) return std::nullopt;
  const std::string n = upper(c->name.name);
  if (n == "SQL_INT" || n == "SQL_INTEGER") return DataType(DataType::Int{});
  if (n == "SQL_SMALLINT") return DataType(DataType::SmallInt{});
  if (n == "SQL_BIGINT") return DataType(DataType::BigInt{});
  if (n == "SQL_REAL") {
    DataType::Float f;
    // REAL and FLOAT share one type here; the flag is what tells them apart when written.
    f.real_spelling = true;
    return DataType(f);
  }
  if (n == "SQL_FLOAT") return DataType(DataType::Float{});
  if (n == "SQL_DOUBLE") return DataType(DataType::Double{});
  if (n == "SQL_DECIMAL") return DataType(DataType::Decimal{});
  if (n == "SQL_VARCHAR") return DataType(DataType::VarChar{});
  if (n == "SQL_DATE") return date_type();
  if (n == "SQL_TIME") return time_type();
  if (n == "SQL_TIMESTAMP") return timestamp_type();
  return std::nullopt;
}

// K must be a node kind whose payload is AggFunc. `name` is the spelling stored with the node, so
// synonyms such as BOOL_AND and LOGICAL_AND come out alike.
template <Kind K>
Expression named_agg(Expression x, std::string_view name) {
  AggFunc a;
  a.this_ = std::move(x);
  a.name = std::string(name);
  return Expression::make<K>(std::move(a));
}

// Needs at least two arguments, which the LIKE and ILIKE rows check; a third is the ESCAPE
// character.
Expression like_node(Function&& f, bool ilike) {
  LikeOp l;
  l.left = std::move(f.args[0]);
  l.right = std::move(f.args[1]);
  if (f.args.size() >= 3) l.escape = std::move(f.args[2]);
  return ilike ? Expression::make<Kind::ILike>(std::move(l)) : Expression::make<Kind::Like>(std::move(l));
}

// Needs at least two arguments, checked by its row. The options after them are found by name, so
// their order does not matter.
Expression search(Function&& f) {
  Search s;
  s.this_ = std::move(f.args[0]);
  s.expression = std::move(f.args[1]);
  for (std::size_t i = 2; i < f.args.size(); ++i) {
    const NamedArgument* n = f.args[i].get_if<Kind::NamedArgument>();
    if (!n) continue;
    const std::string name = upper(n->name.name);
    // The whole named argument is stored, not just its value, so ANALYZER => stays attached to it.
    if (name == "ANALYZER") s.analyzer = std::move(f.args[i]);
    else if (name == "SEARCH_MODE") s.search_mode = std::move(f.args[i]);
  }
  return Expression::make<Kind::Search>(std::move(s));
}

// Turns ROUND(EXPR => x, SCALE => 2), in any argument order, into the positional ROUND(x, 2).
Expression round_named(Function&& f) {
  bool any_named = false;
  std::optional<Expression> expr, scale, mode;
  for (const Expression& a : f.args) {
    const NamedArgument* n = a.get_if<Kind::NamedArgument>();
    if (!n) continue;
    any_named = true;
    const std::string name = upper(n->name.name);
    // Cloned rather than moved, because without EXPR the call is handed back below with its
    // arguments intact.
    if (name == "EXPR") expr = n->value.clone();
    else if (name == "SCALE") scale = n->value.clone();
    else if (name == "ROUNDING_MODE") mode = n->value.clone();
  }
  if (!any_named || !expr) return fallback(std::move(f));
  std::vector<Expression> args = args_of(std::move(*expr));
  if (scale) args.push_back(std::move(*scale));
  if (mode) args.push_back(std::move(*mode));
  return plain("ROUND", std::move(args));
}

using Rule = Expression (*)(Function&&);
// A rule returns a plain Expression and so cannot report an error; one that does not apply must
// return fallback. It owns the call and may move its arguments out.
struct Row {
  std::string_view name;
  Rule rule;
};

// Renames whose guard is only on the count: at least `min` (and at most `max`) arguments.
struct Rename {
  // Compared with an upper-cased name, so it must be written in upper case.
  std::string_view from;
  std::string_view to;
  // The bounds separate two meanings of one name: BIT_OR(a, b) is the bitwise operation and
  // becomes BITOR, while BIT_OR(x) is an aggregate and is not renamed.
  std::size_t min = 0;
  std::size_t max = SIZE_MAX;
};
// Searched before kRows, so a name listed here never reaches a rule there. The new name is not
// looked up again in the same call: ARRAY becomes a call to ARRAY_CONSTRUCT, not the node that
// ARRAY_CONSTRUCT's own rule builds. LOG is LN only with one argument, since with two the first is
// a base.
constexpr Rename kRenames[] = {
    {"SHA", "SHA1"},
    {"SHA1_HEX", "SHA1"},
    {"SHA2_HEX", "SHA2"},
    {"MD5_HEX", "MD5"},
    {"LOG", "LN", 1, 1},
    {"DESC", "DESCRIBE"},
    {"ARRAY", "ARRAY_CONSTRUCT"},
    {"SUBSTR", "SUBSTRING"},
    {"UNNEST", "FLATTEN"},
    {"EXPLODE", "FLATTEN"},
    {"BIT_OR", "BITOR", 2},
    {"BIT_AND", "BITAND", 2},
    {"BIT_XOR", "BITXOR", 2},
    {"BIT_NOT", "BITNOT", 1, 1},
    {"BIT_SHIFTLEFT", "BITSHIFTLEFT", 2},
    {"BIT_SHIFTRIGHT", "BITSHIFTRIGHT", 2},
    {"VAR_POP", "VARIANCE_POP"},
    {"VAR_SAMP", "VARIANCE"},
    {"STDDEV_SAMP", "STDDEV"},
    {"ARBITRARY", "ANY_VALUE"},
    {"STRING_AGG", "LISTAGG", 1},
    {"GROUP_CONCAT", "LISTAGG", 1},
    {"JSON_PARSE", "PARSE_JSON"},
    {"PARSE_JSON", "PARSE_JSON"},
    {"TO_DECIMAL", "TO_NUMBER"},
    {"TO_NUMERIC", "TO_NUMBER"},
    {"TRY_TO_DECIMAL", "TRY_TO_NUMBER"},
    {"TRY_TO_NUMERIC", "TRY_TO_NUMBER"},
    {"LEVENSHTEIN", "EDITDISTANCE"},
    {"APPROX_DISTINCT", "APPROX_COUNT_DISTINCT"},
    {"APPROXIMATE_JACCARD_INDEX", "APPROXIMATE_SIMILARITY"},
    {"UUID_STRING", "UUID_STRING", 1},
    {"TIMEDIFF", "DATEDIFF"},
    {"TIMESTAMPDIFF", "DATEDIFF"},
    {"TIMESTAMPADD", "DATEADD"},
    {"EXTRACT", "DATE_PART", 2, 2},
    {"WEEKOFYEAR", "WEEK"},
    {"DATEFROMPARTS", "DATE_FROM_PARTS"},
    {"TIMEFROMPARTS", "TIME_FROM_PARTS"},
    {"TIME", "TIME_FROM_PARTS", 3, 3},
    {"TIMESTAMPFROMPARTS", "TIMESTAMP_FROM_PARTS"},
    {"TIMESTAMPNTZFROMPARTS", "TIMESTAMP_FROM_PARTS"},
    {"TIMESTAMP_NTZ_FROM_PARTS", "TIMESTAMP_FROM_PARTS"},
    {"TIMESTAMPTZFROMPARTS", "TIMESTAMP_TZ_FROM_PARTS"},
    {"TIMESTAMPLTZFROMPARTS", "TIMESTAMP_LTZ_FROM_PARTS"},
};

// The current-time spellings become the CurrentTimestamp node rather than a call named
// CURRENT_TIMESTAMP: each target writes the node its own way, while the call would reach
// PostgreSQL and SQLite as CURRENT_TIMESTAMP(), which they refuse.
Expression current_timestamp_rename(Function&&) { return Expression::make<Kind::CurrentTimestamp>(); }

// Snowflake's paths have no root: '$.a' reads the key "$.a", so the root the other dialects
// write is dropped.
Expression rootless_path_call(Function&& f, std::string_view name) {
  // Only a literal path can be rewritten; a computed one passes as it is, under the new name.
  if (f.args.size() >= 2)
    if (const CompactText* t = string_text(f.args[1]); t && !t->empty() && (*t)[0] == '$') {
      std::string_view p = *t;
      // '$.a.b' loses two characters and gives 'a.b'; '$[0].a' loses only the '$' and gives
      // '[0].a'.
      p.remove_prefix(p.rfind("$.", 0) == 0 ? 2 : 1);
      f.args[1] = str_lit(p);
    }
  return renamed(std::move(f), name);
}

// Each row holds a plain function pointer, so its lambda must not capture anything. Argument
// counts are checked inside the rules, before any args[i] is touched.
const Row kRows[] = {
    {"JSON_EXTRACT", [](Function&& f) { return rootless_path_call(std::move(f), "GET_PATH"); }},
    {"JSON_EXTRACT_SCALAR", [](Function&& f) { return rootless_path_call(std::move(f), "JSON_EXTRACT_PATH_TEXT"); }},
    {"NOW", current_timestamp_rename},
    {"GETDATE", current_timestamp_rename},
    {"SYSTIMESTAMP", current_timestamp_rename},
    {"LOCALTIMESTAMP", current_timestamp_rename},
    // Date parts and date arithmetic.
    {"DATEADD",
     [](Function&& f) {
       // The first argument is read below, so an empty call has to leave here.
       if (f.args.empty()) return fallback(std::move(f));
       f.args[0] = date_part_to_identifier(std::move(f.args[0]));
       return renamed(std::move(f), "DATEADD");
     }},
    {"DATEDIFF",
     [](Function&& f) {
       if (f.args.empty()) return fallback(std::move(f));
       f.args[0] = date_part_to_identifier(std::move(f.args[0]));
       for (std::size_t i = 1; i < f.args.size(); ++i)
         if (const Function* g = f.args[i].get_if<Kind::Function>(); g && g->name == "_VERNATIC_TO_DATE") {
           // `g` points into the very argument that is about to be replaced, so its arguments are
           // copied out before the assignment.
           std::vector<Expression> copied;
           for (const Expression& a : g->args) copied.push_back(a.clone());
           f.args[i] = plain("TO_DATE", std::move(copied));
         }
       return renamed(std::move(f), "DATEDIFF");
     }},
    {"DATE_PART",
     [](Function&& f) {
       if (f.args.empty()) return fallback(std::move(f));
       // A typed literal such as DATE '2024-01-15' in second place selects the one part helper;
       // every other value selects the other.
       if (f.args.size() >= 2 && is_typed_date_literal(f.args[1])) f.args[0] = date_part_to_identifier(std::move(f.args[0]));
       else f.args[0] = date_part_identifier_normalized(std::move(f.args[0]));
       return renamed(std::move(f), "DATE_PART");
     }},
    {"DATE_TRUNC",
     [](Function&& f) {
       if (f.args.empty()) return fallback(std::move(f));
       if (const auto w = word_text(f.args[0])) {
         // Gives nothing for a name that is already canonical, so the word itself is used then.
         // Either way the unit ends up as an upper-case string, and MONTH becomes 'MONTH'.
         auto canonical = normalize_date_part(*w);
         f.args[0] = str_lit(upper(canonical ? *canonical : std::string_view(*w)));
       }
       return renamed(std::move(f), "DATE_TRUNC");
     }},
    {"LAST_DAY",
     [](Function&& f) {
       if (f.args.size() != 2) return fallback(std::move(f));
       const CompactText* unit = nullptr;
       if (const Identifier* i = f.args[1].get_if<Kind::Identifier>()) unit = &i->name;
       else if (const Column* c = f.args[1].get_if<Kind::Column>()) unit = &c->name.name;
       // MONTH is the default unit, so LAST_DAY(d, MONTH) shrinks to LAST_DAY(d), which targets
       // without the second argument can also read. Other units are kept.
       if (unit && upper(*unit) == "MONTH") return plain("LAST_DAY", args_of(std::move(f.args[0])));
       return renamed(std::move(f), "LAST_DAY");
     }},
    // Date and time conversions.
    {"DATE",
     [](Function&& f) {
       // Snowflake's DATE takes a value and a format; more arguments are another dialect's
       // constructor, left to the target's own rule.
       if (f.args.empty() || f.args.size() > 2) return fallback(std::move(f));
       convert_format_arg(f.args);
       return renamed(std::move(f), "TO_DATE");
     }},
    {"_VERNATIC_DATE",
     [](Function&& f) {
       // Ends as DATE, unlike the DATE row above, which ends as TO_DATE. With fewer than two
       // arguments the name stays.
       if (f.args.size() < 2) return fallback(std::move(f));
       convert_format_arg(f.args);
       return renamed(std::move(f), "DATE");
     }},
    {"TO_DATE",
     [](Function&& f) {
       // One short literal such as '2024-01-15' becomes a cast. A literal with a literal format is
       // read next, with the format still as written; only what is left has its format converted.
       if (f.args.size() == 1 && short_date_text(f.args[0])) return cast_node(std::move(f.args[0]), date_type());
       if (auto d = literal_date_by_format(f, false)) return std::move(*d);
       convert_format_arg(f.args);
       return renamed(std::move(f), "TO_DATE");
     }},
    {"TRY_TO_DATE",
     [](Function&& f) {
       // The same steps as TO_DATE, but through TryCast, so a text that is no date still gives
       // NULL instead of failing the query.
       if (f.args.size() == 1 && short_date_text(f.args[0])) return try_cast_node(std::move(f.args[0]), date_type());
       if (auto d = literal_date_by_format(f, true)) return std::move(*d);
       convert_format_arg(f.args);
       return renamed(std::move(f), "TRY_TO_DATE");
     }},
    {"TO_TIME",
     [](Function&& f) {
       // Only a literal is cast: a column's type is unknown here, so the call is kept for it.
       if (f.args.size() == 1 && string_text(f.args[0])) return cast_node(std::move(f.args[0]), time_type());
       convert_format_arg(f.args);
       return renamed(std::move(f), "TO_TIME");
     }},
    {"TRY_TO_TIME",
     [](Function&& f) {
       if (f.args.size() == 1 && string_text(f.args[0])) return try_cast_node(std::move(f.args[0]), time_type());
       convert_format_arg(f.args);
       return renamed(std::move(f), "TRY_TO_TIME");
     }},
    {"TRY_TO_TIMESTAMP",
     [](Function&& f) {
       const CompactText* t = f.args.size() == 1 ? string_text(f.args[0]) : nullptr;
       // Numeric text is held back from the cast because it stands for epoch time, which a cast to
       // timestamp would not read that way.
       if (t && !is_numeric_text(*t)) return try_cast_node(std::move(f.args[0]), timestamp_type());
       convert_format_arg(f.args);
       return renamed(std::move(f), "TRY_TO_TIMESTAMP");
     }},
    {"TO_TIMESTAMP", to_timestamp},
    {"TO_TIMESTAMP_TZ",
     [](Function&& f) {
       // The cast names its time zone variant, as a plain TIMESTAMP would lose it. With a format
       // or a non-literal value the call keeps its own name; the NTZ and LTZ rows work the same
       // way.
       if (f.args.size() == 1 && string_text(f.args[0])) return cast_node(std::move(f.args[0]), custom_type("TIMESTAMPTZ"));
       return fallback(std::move(f));
     }},
    {"TO_TIMESTAMP_NTZ",
     [](Function&& f) {
       if (f.args.size() == 1 && string_text(f.args[0])) return cast_node(std::move(f.args[0]), custom_type("TIMESTAMPNTZ"));
       return fallback(std::move(f));
     }},
    {"TO_TIMESTAMP_LTZ",
     [](Function&& f) {
       if (f.args.size() == 1 && string_text(f.args[0])) return cast_node(std::move(f.args[0]), custom_type("TIMESTAMPLTZ"));
       return fallback(std::move(f));
     }},
    {"TIMESTAMP",
     [](Function&& f) {
       if (f.args.size() == 1) return cast_node(std::move(f.args[0]), custom_type("TIMESTAMPTZ"));
       if (f.args.size() == 2)
         return plain("CONVERT_TIMEZONE", args_of(std::move(f.args[1]), cast_node(std::move(f.args[0]), timestamp_type())));
       return fallback(std::move(f));
     }},
    {"DATE_FORMAT",
     [](Function&& f) {
       // TO_CHAR needs a date or time value for a date format to apply, so a literal text is given
       // a type first. A column is left as it is.
       if (!f.args.empty() && string_text(f.args[0])) f.args[0] = cast_node(std::move(f.args[0]), timestamp_type());
       if (f.args.size() >= 2)
         if (const CompactText* t = string_text(f.args[1])) f.args[1] = str_lit(percent_format_to_snowflake(*t));
       return renamed(std::move(f), "TO_CHAR");
     }},
    {"CURRENT_DATE", [](Function&&) { return Expression::make<Kind::CurrentDate>(); }},
    {"CURRENT_TIMESTAMP",
     [](Function&& f) { return f.args.empty() ? current_timestamp_rename(std::move(f)) : fallback(std::move(f)); }},
    {"CONVERT",
     [](Function&& f) {
       // CONVERT(x, SQL_INTEGER) becomes a cast to INT. Another second argument gives no type, and
       // the call survives since the value was only cloned.
       if (f.args.size() == 2)
         if (auto t = odbc_type(f.args[1])) return cast_node(f.args[0].clone(), std::move(*t));
       return fallback(std::move(f));
     }},
    {"DAYNAME",
     [](Function&& f) {
       if (f.args.size() != 1) return fallback(std::move(f));
       Dayname d;
       d.this_ = std::move(f.args[0]);
       // Snowflake's DAYNAME gives 'Mon', not 'Monday'; the flag carries that to targets whose own
       // function gives the full name. MONTHNAME below needs it for the same reason.
       d.abbreviated = str_lit("true");
       return Expression::make<Kind::Dayname>(std::move(d));
     }},
    {"MONTHNAME",
     [](Function&& f) {
       if (f.args.size() != 1) return fallback(std::move(f));
       Monthname d;
       d.this_ = std::move(f.args[0]);
       d.abbreviated = str_lit("true");
       return Expression::make<Kind::Monthname>(std::move(d));
     }},
    // Conditionals and arithmetic.
    {"IF",
     [](Function&& f) {
       if (f.args.size() < 2) return fallback(std::move(f));
       // A two-argument IF gets an explicit NULL branch, whereas the IFF rule below leaves a
       // missing branch missing.
       std::optional<Expression> otherwise = f.args.size() >= 3 ? std::move(f.args[2]) : null_node();
       return iff(std::move(f.args[0]), std::move(f.args[1]), std::move(otherwise));
     }},
    {"IFF",
     [](Function&& f) {
       if (f.args.size() < 2) return fallback(std::move(f));
       std::optional<Expression> otherwise;
       if (f.args.size() >= 3) otherwise = std::move(f.args[2]);
       return iff(std::move(f.args[0]), std::move(f.args[1]), std::move(otherwise));
     }},
    {"NVL", [](Function&& f) { return f.args.size() == 2 ? varargs<Kind::Coalesce>(std::move(f.args)) : fallback(std::move(f)); }},
    {"IFNULL", [](Function&& f) { return f.args.size() == 2 ? varargs<Kind::Coalesce>(std::move(f.args)) : fallback(std::move(f)); }},
    {"DIV0",
     [](Function&& f) {
       if (f.args.size() != 2) return fallback(std::move(f));
       // Call arguments need no parentheses but operands do: DIV0(a + 1, b - c) must divide (a +
       // 1) by (b - c).
       Expression pa = paren_if_arithmetic(std::move(f.args[0]));
       Expression pb = paren_if_arithmetic(std::move(f.args[1]));
       // DIV0(5, 0) meets both halves and gives 0. DIV0(NULL, 0) fails the second half, so it goes
       // on to the division and gives NULL. The operands are cloned here because the division
       // takes the originals.
       Expression cond = binary<Kind::And>(binary<Kind::Eq>(pb.clone(), int_lit(0)), not_node(is_null(pa.clone())));
       return iff(std::move(cond), int_lit(0), binary<Kind::Div>(std::move(pa), divisor_past_zero(std::move(pb))));
     }},
    {"DIV0NULL",
     [](Function&& f) {
       if (f.args.size() != 2) return fallback(std::move(f));
       Expression pa = paren_if_arithmetic(std::move(f.args[0]));
       Expression pb = paren_if_arithmetic(std::move(f.args[1]));
       // The one difference from DIV0: a NULL divisor also gives 0, so DIV0NULL(5, NULL) is 0
       // where DIV0(5, NULL) is NULL.
       Expression cond = binary<Kind::Or>(binary<Kind::Eq>(pb.clone(), int_lit(0)), is_null(pb.clone()));
       return iff(std::move(cond), int_lit(0), binary<Kind::Div>(std::move(pa), divisor_past_zero(std::move(pb))));
     }},
    {"SAFE_DIVIDE",
     [](Function&& f) {
       if (f.args.size() != 2) return fallback(std::move(f));
       // A zero divisor makes this false and a NULL one makes it unknown, so both take the NULL
       // branch.
       Expression cond = binary<Kind::Neq>(f.args[1].clone(), int_lit(0));
       return iff(std::move(cond), binary<Kind::Div>(std::move(f.args[0]), divisor_past_zero(std::move(f.args[1]))), null_node());
     }},
    {"ZEROIFNULL",
     [](Function&& f) {
       if (f.args.size() != 1) return fallback(std::move(f));
       // Built in its own statement: C++ does not fix the order in which arguments are evaluated,
       // so a clone beside the move could read an emptied expression.
       Expression test = is_null(f.args[0].clone());
       return iff(std::move(test), int_lit(0), std::move(f.args[0]));
     }},
    {"NULLIFZERO",
     [](Function&& f) {
       if (f.args.size() != 1) return fallback(std::move(f));
       Expression test = binary<Kind::Eq>(f.args[0].clone(), int_lit(0));
       return iff(std::move(test), null_node(), std::move(f.args[0]));
     }},
    {"MOD",
     [](Function&& f) {
       return f.args.size() == 2 ? binary<Kind::Mod>(std::move(f.args[0]), std::move(f.args[1])) : fallback(std::move(f));
     }},
    {"POW",
     [](Function&& f) {
       return f.args.size() == 2 ? binary_func<Kind::Power>(std::move(f.args[0]), std::move(f.args[1])) : fallback(std::move(f));
     }},
    {"SQUARE",
     [](Function&& f) {
       return f.args.size() == 1 ? binary_func<Kind::Power>(std::move(f.args[0]), int_lit(2)) : fallback(std::move(f));
     }},
    {"LEN", [](Function&& f) { return f.args.size() == 1 ? unary_func<Kind::Length>(std::move(f.args[0])) : fallback(std::move(f)); }},
    {"CEILING",
     [](Function&& f) {
       // Other argument counts have no place in the node built here, so they only take Snowflake's
       // shorter name.
       if (f.args.size() != 1) return renamed(std::move(f), "CEIL");
       CeilFunc c;
       c.this_ = std::move(f.args[0]);
       return Expression::make<Kind::Ceil>(std::move(c));
     }},
    // Strings, semi-structured data, aggregates and other typed nodes.
    {"LIKE", [](Function&& f) { return f.args.size() >= 2 ? like_node(std::move(f), false) : fallback(std::move(f)); }},
    {"ILIKE", [](Function&& f) { return f.args.size() >= 2 ? like_node(std::move(f), true) : fallback(std::move(f)); }},
    {"RLIKE",
     [](Function&& f) {
       if (f.args.size() < 2) return fallback(std::move(f));
       RegexpFunc r;
       r.this_ = std::move(f.args[0]);
       r.pattern = std::move(f.args[1]);
       // The third argument holds the match parameters, such as 'i' for ignoring case.
       if (f.args.size() >= 3) r.flags = std::move(f.args[2]);
       return Expression::make<Kind::RegexpLike>(std::move(r));
     }},
    {"SEARCH", [](Function&& f) { return f.args.size() >= 2 ? search(std::move(f)) : fallback(std::move(f)); }},
    {"STRUCT",
     [](Function&& f) {
       std::vector<Expression> out;
       for (Expression& a : f.args) {
         if (Alias* al = a.get_if<Kind::Alias>()) {
           // OBJECT_CONSTRUCT takes keys and values in turn, so STRUCT(1 AS a, 2 AS b) becomes
           // OBJECT_CONSTRUCT('a', 1, 'b', 2).
           out.push_back(str_lit(al->alias.name));
           out.push_back(std::move(al->this_));
         } else {
           out.push_back(std::move(a));
         }
       }
       return plain("OBJECT_CONSTRUCT", std::move(out));
     }},
    {"ARRAY_CONSTRUCT",
     [](Function&& f) {
       ArrayConstructor a;
       a.expressions = std::move(f.args);
       // Asks for the [1, 2] spelling instead of a keyword or call form.
       a.bracket_notation = true;
       return Expression::make<Kind::ArrayFunc>(std::move(a));
     }},
    {"UUID", [](Function&&) { return Expression::make<Kind::Uuid>(); }},
    {"NEWID", [](Function&&) { return Expression::make<Kind::Uuid>(); }},
    {"GEN_RANDOM_UUID", [](Function&&) { return Expression::make<Kind::Uuid>(); }},
    {"RAND",
     [](Function&& f) {
       Rand r;
       if (!f.args.empty()) r.seed = f.args[0].clone();
       return Expression::make<Kind::Rand>(std::move(r));
     }},
    {"ROUND", round_named},
    {"STRTOK",
     [](Function&& f) {
       if (f.args.empty()) return fallback(std::move(f));
       // The two tests run in sequence, not as alternatives: STRTOK(s) first gains the blank
       // delimiter, then has two arguments and gains part 1. The defaults are written out so that
       // a target need not know them.
       if (f.args.size() == 1) f.args.push_back(str_lit(" "));
       if (f.args.size() == 2) f.args.push_back(int_lit(1));
       return renamed(std::move(f), "STRTOK");
     }},
    {"SPACE",
     [](Function&& f) {
       return f.args.size() == 1 ? plain("REPEAT", args_of(str_lit(" "), std::move(f.args[0]))) : fallback(std::move(f));
     }},
    {"REPLACE",
     [](Function&& f) {
       if (f.args.size() != 2) return fallback(std::move(f));
       // Written out because other engines' REPLACE takes three arguments; the two-argument form
       // is Snowflake's shorthand for removing the matches.
       f.args.push_back(str_lit(""));
       return renamed(std::move(f), "REPLACE");
     }},
    {"REGEXP_REPLACE",
     [](Function&& f) {
       if (f.args.size() != 2) return fallback(std::move(f));
       f.args.push_back(str_lit(""));
       return renamed(std::move(f), "REGEXP_REPLACE");
     }},
    {"APPROX_TOP_K",
     [](Function&& f) {
       if (f.args.size() != 1) return fallback(std::move(f));
       // Snowflake returns one value when the count is left out, so that default is made explicit.
       f.args.push_back(int_lit(1));
       return renamed(std::move(f), "APPROX_TOP_K");
     }},
    {"GET_PATH",
     [](Function&& f) {
       if (f.args.size() < 2) return fallback(std::move(f));
       // Only a literal path is normalised; a path computed at run time cannot be seen here.
       if (const CompactText* t = string_text(f.args[1])) f.args[1] = str_lit(convert_json_path(*t));
       return renamed(std::move(f), "GET_PATH");
     }},
    {"TRANSFORM",
     [](Function&& f) {
       // Runs over every argument, so the lambda is handled wherever it stands in the call.
       for (Expression& a : f.args) a = apply_lambda_parameter_types(std::move(a));
       return renamed(std::move(f), "TRANSFORM");
     }},
    {"BOOL_AND", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::LogicalAnd>(std::move(f.args[0]), "BOOLAND_AGG"); }},
    {"BOOLAND_AGG", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::LogicalAnd>(std::move(f.args[0]), "BOOLAND_AGG"); }},
    {"LOGICAL_AND", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::LogicalAnd>(std::move(f.args[0]), "BOOLAND_AGG"); }},
    {"BOOL_OR", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::LogicalOr>(std::move(f.args[0]), "BOOLOR_AGG"); }},
    {"BOOLOR_AGG", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::LogicalOr>(std::move(f.args[0]), "BOOLOR_AGG"); }},
    {"LOGICAL_OR", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::LogicalOr>(std::move(f.args[0]), "BOOLOR_AGG"); }},
    {"SKEW", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::Skewness>(std::move(f.args[0]), "SKEW"); }},
    {"SKEWNESS", [](Function&& f) { return f.args.empty() ? fallback(std::move(f)) : named_agg<Kind::Skewness>(std::move(f.args[0]), "SKEW"); }},
    {"ENDSWITH",
     [](Function&& f) { return f.args.size() == 2 ? binary_func<Kind::EndsWith>(std::move(f.args[0]), std::move(f.args[1])) : fallback(std::move(f)); }},
    {"ENDS_WITH",
     [](Function&& f) { return f.args.size() == 2 ? binary_func<Kind::EndsWith>(std::move(f.args[0]), std::move(f.args[1])) : fallback(std::move(f)); }},
};

}  // namespace

// Looks at characters only and accepts digits and dots: '1700000000.5' passes, while an empty
// text, a sign, a blank or an exponent does not.
bool is_numeric_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  return true;
}

// One separator is enough, so '12:30' and '2024/01/15' count while '20240115' does not. This is a
// hint for choosing a rule, not a check that the text is a date.
bool looks_like_date_text(std::string_view text) { return text.find_first_of("-: /") != std::string_view::npos; }

Result<Expression> transform_function(Function f) {
  for (Expression& a : f.args) {
    // transform_expr and this function call each other once per nesting level, so maybe_grow
    // guards the stack against deeply nested calls. Doing the arguments first means that the rules
    // below see them already in Snowflake's form.
    auto next = maybe_grow([&]() -> Result<Expression> { return transform_expr(std::move(a)); });
    if (!next) return unexpected(std::move(next).error());
    a = std::move(*next);
  }
  const std::string name = upper(f.name);
  // Must come before the table, whose UUID_STRING row demands an argument and would hand the empty
  // call back unchanged.
  if (name == "UUID_STRING" && f.args.empty()) return Expression::make<Kind::Uuid>();
  for (const Rename& r : kRenames)
    if (r.from == name) {
      // A name found with the wrong count stops here and is not looked for in kRows: LOG(2, x)
      // stays LOG(2, x).
      if (f.args.size() < r.min || f.args.size() > r.max) return fallback(std::move(f));
      return renamed(std::move(f), r.to);
    }
  for (const Row& row : kRows)
    if (row.name == name) return row.rule(std::move(f));
  return fallback(std::move(f));
}

}  // namespace vernatic::snowflake
