// DuckDB's rewrites of other dialects' regular expression, encoding and object calls.
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/duckdb_rules.hpp"

namespace vernatic::duckdb::rules {
namespace {

using namespace xform;

std::size_t argc(const Function& f) { return f.args.size(); }
// Only the arguments move into the new call, so f.args must not be read afterwards.
Expression renamed(Function&& f, std::string_view name) { return call(name, std::move(f.args)); }
// The test compares the literal's text, so 0 passes, while a column, an expression or another
// spelling such as 0.0 does not.
bool is_zero(const Expression& e) {
  const CompactText* t = number_text(e);
  return t && *t == "0";
}

// ---------------------------------------------------------------- regular expressions

Expression regexp_split(Function&& f) { return renamed(std::move(f), "STR_SPLIT_REGEX"); }
Expression regexp_like(Function&& f) { return renamed(std::move(f), "REGEXP_MATCHES"); }

// Group 0 is the whole match, which is what DuckDB returns when no group is given, so
// REGEXP_EXTRACT(s, p, 0) becomes REGEXP_EXTRACT(s, p). A call with any other group, or without
// one, is kept as written.
Expression regexp_extract(Function&& f) {
  if (argc(f) != 3 || !is_zero(f.args[2])) return unchanged(std::move(f));
  f.args.resize(2);
  return renamed(std::move(f), "REGEXP_EXTRACT");
}

Expression regexp_extract_all(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  // A non-zero group stays as the third argument, so group 2 still selects the second capture.
  if (is_zero(f.args[2])) f.args.resize(2);
  return renamed(std::move(f), "REGEXP_EXTRACT_ALL");
}

Expression regexp_replace(Function&& f) {
  const std::size_t n = argc(f);
  if (n == 2) {
    f.args.push_back(str_lit(""));
    return renamed(std::move(f), "REGEXP_REPLACE");
  }
  // A start position and an occurrence other than the first or every match have no spelling
  // here: the call is kept, and refused for its count of arguments.
  const auto from_the_start = [&] {
    const CompactText* p = number_text(f.args[3]);
    return p && *p == "1";
  };
  // With four arguments, the last must be the literal start position 1. Its slot is then reused
  // for the flag g, because no occurrence was given and every match is to be replaced.
  if (n == 4) {
    if (!number_text(f.args[3]) || !from_the_start()) return unchanged(std::move(f));
    f.args[3] = str_lit("g");
    return renamed(std::move(f), "REGEXP_REPLACE");
  }
  // The count is tested first because from_the_start reads the fourth argument. Three-argument
  // calls also leave here, already in a form that needs no rewrite.
  if (n < 5 || !from_the_start()) return unchanged(std::move(f));
  if (const CompactText* o = number_text(f.args[4]); !o || (*o != "0" && *o != "1")) return unchanged(std::move(f));
  std::string flags;
  if (n >= 6)
    if (const CompactText* p = string_text(f.args[5])) flags = *p;
  // Occurrence 0 means every match, which DuckDB spells as the flag g, and the search avoids
  // adding it twice. For example, (s, p, r, 1, 0, 'i') becomes (s, p, r, 'ig'), while occurrence 1
  // with 'i' gives (s, p, r, 'i').
  if (is_zero(f.args[4]) && flags.find('g') == std::string::npos) flags.push_back('g');
  // The flags were copied out above, so cutting the list back to subject, pattern and replacement
  // loses nothing still needed.
  f.args.resize(3);
  f.args.push_back(str_lit(flags));
  return renamed(std::move(f), "REGEXP_REPLACE");
}

// ---------------------------------------------------------------- encodings

Expression to_hex(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  // DuckDB's HEX writes capital digits, so the result is lowered: the byte 255 comes out as ff,
  // not FF.
  return unary_func<Kind::Lower>(call("HEX", std::move(f.args)));
}
Expression hex_decode_binary(Function&& f) { return renamed(std::move(f), "UNHEX"); }
Expression to_utf8(Function&& f) { return renamed(std::move(f), "ENCODE"); }
Expression from_utf8(Function&& f) { return renamed(std::move(f), "DECODE"); }
Expression line_feed() { return call("CHR", args_of(int_lit(10))); }

// DuckDB's TO_BASE64 returns one unbroken line, so a line length given as second argument is
// imitated by a regular expression that adds a line feed after each full group of characters. With
// length 4, abcdefgh becomes abcd and efgh, each followed by a line feed. A length that is not a
// number literal falls back to 76.
Expression base64_encode(Function&& f) {
  if (argc(f) == 0) return unchanged(std::move(f));
  Expression encoded = call("TO_BASE64", args_of(std::move(f.args[0])));
  // Moving the first argument out leaves its slot in place, so argc still gives the original count
  // here.
  if (argc(f) == 1) return encoded;
  const CompactText* w = number_text(f.args[1]);
  const std::string pattern = "(.{" + (w ? w->str() : std::string("76")) + "})";
  Expression each_line = binary<Kind::Concat>(str_lit("\\1"), line_feed());
  Expression wrapped = call("REGEXP_REPLACE", args_of(std::move(encoded), str_lit(pattern), std::move(each_line), str_lit("g")));
  // When the text length is an exact multiple of the line length, the replacement also adds a line
  // feed after the last line, and RTRIM takes it off.
  return call("RTRIM", args_of(std::move(wrapped), line_feed()));
}

// The URL-safe alphabet mapped onto the standard one.
Expression standard_alphabet(Expression x) {
  Expression plus = call("REPLACE", args_of(std::move(x), str_lit("-"), str_lit("+")));
  return call("REPLACE", args_of(std::move(plus), str_lit("_"), str_lit("/")));
}

Expression base64_decode_binary(Function&& f) {
  if (argc(f) == 0) return unchanged(std::move(f));
  Expression x = std::move(f.args[0]);
  // The presence of a second argument, not its content, turns on the mapping: a-b_ is read as
  // a+b/.
  if (argc(f) >= 2) x = standard_alphabet(std::move(x));
  return call("FROM_BASE64", args_of(std::move(x)));
}

Expression base64_decode_string(Function&& f) {
  // The empty call has to be caught here too, otherwise the unchanged call handed back by
  // base64_decode_binary would be wrapped in DECODE.
  if (argc(f) == 0) return unchanged(std::move(f));
  // FROM_BASE64 yields a blob, and DECODE turns it into text.
  return call("DECODE", args_of(base64_decode_binary(std::move(f))));
}

Expression uuid_string(Function&&) { return call("UUID"); }

// ---------------------------------------------------------------- objects

Expression struct_of(std::vector<std::pair<std::optional<std::string>, Expression>> fields) {
  Struct s;
  s.fields = std::move(fields);
  return Expression::make<Kind::Struct>(std::move(s));
}

Expression object_construct(Function&& f) {
  if (argc(f) == 0) return call("STRUCT_PACK");
  std::vector<std::pair<std::optional<std::string>, Expression>> fields;
  // Arguments are taken as key and value pairs: ('a', 1, 'b', 2) gives fields a = 1 and b = 2. A
  // key that is not a string literal leaves its field unnamed.
  for (std::size_t i = 0; i + 1 < argc(f); i += 2) {
    std::optional<std::string> name;
    if (const CompactText* k = string_text(f.args[i])) name = *k;
    fields.emplace_back(std::move(name), std::move(f.args[i + 1]));
  }
  return struct_of(std::move(fields));
}

Expression object_construct_keep_null(Function&& f) { return renamed(std::move(f), "JSON_OBJECT"); }

Expression struct_pack(Function&& f) {
  std::vector<std::pair<std::optional<std::string>, Expression>> fields;
  for (Expression& a : f.args) {
    if (NamedArgument* n = a.get_if<Kind::NamedArgument>()) fields.emplace_back(n->name.name, std::move(n->value));
    else fields.emplace_back(std::nullopt, std::move(a));
  }
  return struct_of(std::move(fields));
}

// An empty object is recognised both as a struct node and as a call without arguments, so
// object_insert gets the same answer whether or not its first argument has already been rewritten.
bool empty_object(const Expression& o) {
  if (const Struct* s = o.get_if<Kind::Struct>()) return s->fields.empty();
  const Function* f = o.get_if<Kind::Function>();
  if (!f || !f->args.empty()) return false;
  const std::string name = upper(f->name);
  return name == "OBJECT_CONSTRUCT" || name == "STRUCT_PACK";
}

Expression object_insert(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  const CompactText* k = string_text(f.args[1]);
  NamedArgument p;
  p.name = make_identifier(k ? std::string_view(*k) : std::string_view("key"));
  p.value = std::move(f.args[2]);
  p.separator = NamedArgSeparator::ColonEq;
  Expression pair = Expression::make<Kind::NamedArgument>(std::move(p));
  // Inserting into an empty object is the same as building a struct with one field, so
  // OBJECT_INSERT(OBJECT_CONSTRUCT(), 'a', 1) becomes STRUCT_PACK(a := 1).
  if (empty_object(f.args[0])) return call("STRUCT_PACK", args_of(std::move(pair)));
  return call("STRUCT_INSERT", args_of(std::move(f.args[0]), std::move(pair)));
}

// An empty struct cast to a map is the empty map.
Expression map_cat_operand(Expression e) {
  Cast* c = e.get_if<Kind::Cast>();
  const Struct* s = c ? c->this_.get_if<Kind::Struct>() : nullptr;
  // Only the operand of the cast is replaced. The cast stays, and with it the map's key and value
  // types. The pointer s is stale after this assignment.
  if (c && c->to.is<DataType::Map>() && s && s->fields.empty()) c->this_ = call("MAP");
  return e;
}

Expression subscript(Expression value, Expression index) {
  Subscript s;
  s.this_ = std::move(value);
  s.index = std::move(index);
  return Expression::make<Kind::Subscript>(std::move(s));
}

Expression named(std::string_view name, Expression value) {
  NamedArgument p;
  p.name = make_identifier(name);
  p.value = std::move(value);
  p.separator = NamedArgSeparator::ColonEq;
  return Expression::make<Kind::NamedArgument>(std::move(p));
}

// The keys of both maps, each with b's value where b has one and a's otherwise; NULL entries go.
Expression map_cat(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  const Expression a = map_cat_operand(std::move(f.args[0]));
  const Expression b = map_cat_operand(std::move(f.args[1]));
  // Both operands appear several times in the result, hence the clones. Duplicates must go because
  // a map cannot hold a key twice: keys x, y from a and y from b give x, y.
  Expression keys = call("LIST_DISTINCT", args_of(call("LIST_CONCAT", args_of(call("MAP_KEYS", args_of(a.clone())),
                                                                                 call("MAP_KEYS", args_of(b.clone()))))));
  // The operand order makes b win: with a = {x: 1, y: 2} and b = {y: 3}, x yields 1 and y yields
  // 3. A NULL in b falls through to a's value.
  Expression value = varargs<Kind::Coalesce>(args_of(subscript(b.clone(), Expression::column("__k")),
                                                     subscript(a.clone(), Expression::column("__k"))));
  Expression entry = normalise::lambda1(
      "__k", call("STRUCT_PACK", args_of(named("key", Expression::column("__k")), named("value", std::move(value)))));
  // The filter reads the field called value, so that name must match the one packed into each
  // entry above.
  Expression keep =
      normalise::lambda1("__x", not_node(is_null(dot(Expression::column("__x"), make_identifier("value")))));
  Expression merged = call("MAP_FROM_ENTRIES", args_of(call(
      "LIST_FILTER", args_of(call("LIST_TRANSFORM", args_of(std::move(keys), std::move(entry))), std::move(keep)))));
  // If either map is NULL the whole result is NULL, decided before the merged expression is used.
  Expression missing = binary<Kind::Or>(is_null(a.clone()), is_null(b.clone()));
  return case_node(std::nullopt, when_of(std::move(missing), null_node()), std::move(merged));
}

// A sequence named by a cast to PostgreSQL's REGCLASS (as pg_dump writes a serial's default):
// DuckDB has no such type and reads the name from the text itself.
Expression sequence_call(Function&& f) {
  if (argc(f) < 1) return unchanged(std::move(f));
  Cast* c = f.args[0].get_if<Kind::Cast>();
  const auto* to = c ? c->to.get_if<DataType::Custom>() : nullptr;
  const Literal* text = c ? c->this_.get_if<Kind::Literal>() : nullptr;
  if (to && normalise::iequals(to->name, "REGCLASS") && text && text->get_if<Literal::String>()) {
    // The literal lives inside the cast held by f.args[0], so it is moved to a local first.
    // Assigning it directly would overwrite the node that still owns it.
    Expression name = std::move(c->this_);
    f.args[0] = std::move(name);
  }
  // The function name is kept even when the argument was replaced, which lets NEXTVAL and CURRVAL
  // share this rule: NEXTVAL(CAST('s' AS REGCLASS)) becomes NEXTVAL('s').
  return unchanged(std::move(f));
}

constexpr Row kRows[] = {
    {"NEXTVAL", sequence_call},
    {"CURRVAL", sequence_call},
    {"MAP_CAT", map_cat},
    {"REGEXP_SPLIT", regexp_split},
    {"REGEXP_LIKE", regexp_like},
    {"REGEXP_EXTRACT", regexp_extract},
    {"REGEXP_EXTRACT_ALL", regexp_extract_all},
    {"REGEXP_REPLACE", regexp_replace},
    {"TO_HEX", to_hex},
    {"HEX_DECODE_BINARY", hex_decode_binary},
    {"TO_UTF8", to_utf8},
    {"FROM_UTF8", from_utf8},
    {"BASE64_ENCODE", base64_encode},
    {"BASE64_DECODE_STRING", base64_decode_string},
    {"BASE64_DECODE_BINARY", base64_decode_binary},
    {"UUID_STRING", uuid_string},
    {"OBJECT_CONSTRUCT", object_construct},
    {"OBJECT_CONSTRUCT_KEEP_NULL", object_construct_keep_null},
    {"OBJECT_INSERT", object_insert},
    {"STRUCT_PACK", struct_pack},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run and
// callers need not copy it.
std::span<const Row> regex_and_object_rows() { return kRows; }

}  // namespace vernatic::duckdb::rules
