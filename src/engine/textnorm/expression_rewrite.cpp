// The expression hook of the planner rewrite: dialect operators, casts, literals and calls
// the planner cannot plan become calls of __quorlane_ functions (typed by the validation
// stubs), and a few types and literals are mapped to forms the planner knows. A node is
// rewritten before its children, so operands that move into a new call are rewritten
// afterwards by the same walk.
#include <algorithm>

#include "base/ascii.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/text/chars.hpp"
#include "engine/text/vocabulary.hpp"
#include "engine/textnorm/tree.hpp"

namespace quorlane::textnorm {

using namespace gsp;

namespace {

// An absent operand yields a default Expr instead of a dereference of an empty owner, so rules can
// take optional parts without testing them first. The expression is moved out: whatever still has
// to be read or printed from the node must be read before this call.
Expr take(Own<Expr>& e) { return e ? e.take() : Expr(); }

// The text of a Value holds the literal as SQL source, quotes included, so content must come in
// unquoted and each quote in it is doubled: it's is stored as 'it''s'.
Expr string_literal(std::string_view content) {
  Value v;
  v.kind = ValueKind::String;
  v.string_kind = StringKind::SingleQuoted;
  v.text = "'";
  for (char c : content) {
    v.text.push_back(c);
    if (c == '\'') v.text.push_back('\'');
  }
  v.text.push_back('\'');
  return Expr(std::move(v));
}

// The digits are stored as given, without a check, so callers must pass a valid number.
Expr number(std::string_view digits) {
  Value v;
  v.kind = ValueKind::Number;
  v.text = std::string(digits);
  return Expr(std::move(v));
}

Expr null_literal() {
  Value v;
  v.kind = ValueKind::Null;
  v.text = "NULL";
  return Expr(std::move(v));
}

bool is_number(const Expr& e) {
  const auto* v = e.as<Value>();
  return v && v->kind == ValueKind::Number;
}
bool is_string(const Expr& e, StringKind k) {
  const auto* v = e.as<Value>();
  return v && v->kind == ValueKind::String && v->string_kind == k;
}
// The value of an interval as an argument: INTERVAL (n) DAY gives n, its parentheses being
// part of the INTERVAL syntax.
Expr interval_value(Interval& i) {
  Expr v = take(i.value);
  // One pair of parentheses is removed; a second pair inside it stays as part of the value.
  if (auto* n = v.as<Nested>(); n && n->expr) return n->expr.take();
  return v;
}

// An interval value other than a number or a single-quoted literal.
bool computed_interval_value(const Interval& i) {
  // A missing value is not computed, and that test must come first because the others dereference
  // the value. A double-quoted literal does count as computed here, although E14 leaves one as it
  // stands.
  return i.value && !is_number(*i.value) && !is_string(*i.value, StringKind::SingleQuoted);
}

// These spellings go into the encoded payload of the E2 call names, so changing one changes the
// names that casts of that kind produce.
std::string_view cast_kind_name(CastKind k) {
  switch (k) {
    case CastKind::Cast: return "Cast";
    case CastKind::TryCast: return "TryCast";
    case CastKind::SafeCast: return "SafeCast";
    case CastKind::DoubleColon: return "DoubleColon";
  }
  return "Cast";
}

// A qualified custom name gives an empty string, as does a type that is not custom, so neither can
// match one of the special names the callers compare with.
std::string custom_name_lower(const DataType& t) {
  return t.kind == TypeKind::Custom && t.custom_name.parts.size() == 1 ? base::ascii_lower(t.custom_name.parts[0].value)
                                                                       : "";
}

// The tag of a cast target the planner has no type for (E2), or nothing.
std::optional<std::string_view> cast_tag(const DataType& t) {
  switch (t.kind) {
    case TypeKind::Json: return "json";
    case TypeKind::Jsonb: return "jsonb";
    case TypeKind::Struct: return "struct";
    case TypeKind::Binary:
    case TypeKind::Varbinary:
      // The length decides: BINARY(16) becomes a call, while BINARY without a length stays an
      // ordinary cast.
      if (t.length) return "binary";
      return std::nullopt;
    // A bare ARRAY (Snowflake's, of semi-structured values) or one of a type the planner lacks.
    case TypeKind::Array:
      // The recursion looks through nested arrays: for an array of arrays of JSON the inner array
      // is tagged because of JSON, and the outer one because the inner one has a tag. An array of
      // INT64 has none and stays a cast.
      if (t.args.empty() || cast_tag(t.args.front())) return "array";
      return std::nullopt;
    case TypeKind::Custom: {
      const std::string name = custom_name_lower(t);
      if (name == "datetime64") return "datetime";
      if (name == "fixedstring") return "fixedstring";
      if (name == "nullable") return "nullable";
      // The fallback covers every other custom name, qualified ones included, so no cast to a
      // custom type gets past E2.
      return "type";
    }
    default: return std::nullopt;
  }
}

// The tag of a typed literal's type that makes it a call (E4), or nothing.
std::optional<std::string_view> typed_literal_tag(const DataType& t) {
  switch (t.kind) {
    case TypeKind::Json: return "json";
    case TypeKind::Jsonb: return "jsonb";
    case TypeKind::Struct: return "struct";
    case TypeKind::Custom: return custom_name_lower(t) == "nullable" ? "nullable" : "type";
    default: return std::nullopt;
  }
}

// Rewrites the type in place, then descends into element types and struct fields, so
// ARRAY<STRUCT<a INT64>> ends with a BigInt field. Kinds that are not listed keep their precision
// and length.
void normalize_data_type(DataType& t) {
  switch (t.kind) {
    case TypeKind::BigNumeric:
    case TypeKind::BigDecimal: t.kind = TypeKind::Numeric; break;
    case TypeKind::Bool: t.kind = TypeKind::Boolean; break;
    // The precision is dropped here, so a cast to DATETIME(6) becomes a plain timestamp. Typed
    // literals that need to keep theirs are changed to Timestamp by E4, before this function sees
    // them.
    case TypeKind::Datetime:
      t.kind = TypeKind::Timestamp;
      t.precision.reset();
      t.time_zone = TimeZoneClause::None;
      break;
    case TypeKind::Bytes:
      t.kind = TypeKind::Bytea;
      t.length.reset();
      break;
    case TypeKind::Int64: t.kind = TypeKind::BigInt; break;
    case TypeKind::Float64: t.kind = TypeKind::Double; break;
    default: break;
  }
  for (DataType& a : t.args) normalize_data_type(a);
  for (StructField& f : t.fields_)
    if (f.type) normalize_data_type(*f.type);
}

struct JsonOperator {
  BinaryOperator op;
  std::string_view name;
};
// Each name is the suffix of a __quorlane_jsonop_ function, so a new row also needs a function of
// that name for the planner to resolve. The rows apply in every dialect, since no visitor flag is
// consulted.
constexpr JsonOperator kJsonOperators[] = {
    {BinaryOperator::Arrow, "arrow"},           {BinaryOperator::LongArrow, "long_arrow"},
    {BinaryOperator::HashArrow, "hash_arrow"},  {BinaryOperator::HashLongArrow, "hash_long_arrow"},
    {BinaryOperator::AtAt, "at_at"},            {BinaryOperator::AtArrow, "at_arrow"},
    {BinaryOperator::ArrowAt, "arrow_at"},      {BinaryOperator::HashMinus, "hash_minus"},
    {BinaryOperator::AtQuestion, "at_question"}, {BinaryOperator::Question, "question"},
    {BinaryOperator::QuestionAnd, "question_and"}, {BinaryOperator::QuestionPipe, "question_pipe"},
};

// The call name of a binary operator the planner cannot plan (E3), or nothing.
std::optional<std::string> operator_call_name(const BinaryOp& b) {
  if (b.op == BinaryOperator::Xor) return "__quorlane_sqlop_xor";
  if (b.op == BinaryOperator::Overlap) return "__quorlane_pgop_overlap";
  // A custom operator is made of symbols that cannot stand in a bare function name, so its bytes
  // are hex encoded. This also keeps two different operators from sharing one name.
  if (b.op == BinaryOperator::Custom) return "__quorlane_binop_custom_" + text::hex_encode(b.custom_op);
  for (const JsonOperator& j : kJsonOperators)
    if (j.op == b.op) return "__quorlane_jsonop_" + std::string(j.name);
  return std::nullopt;
}

// A call, an arithmetic expression or a nested tuple is not simple, and one such element is enough
// to make E18 rewrite the whole IN.
bool simple_tuple_element(const Expr& e) {
  return e.as<Identifier>() || e.as<CompoundIdentifier>() || e.as<Value>() || e.as<TypedString>();
}

// (a, 1) is not complex and (a, f(b)) is. An empty tuple is not complex either, as all_of holds
// for no elements.
bool complex_tuple(const Expr& e) {
  const auto* t = e.as<Tuple>();
  return t && !std::all_of(t->items.begin(), t->items.end(), simple_tuple_element);
}

// Nested tuples are converted from the inside out: (a, (b, c)) becomes __quorlane_tuple(a,
// __quorlane_tuple(b, c)). Anything but a tuple is returned unchanged, and a tuple inside another
// kind of expression is not looked for.
Expr tuple_to_call(Expr e) {
  if (auto* t = e.as<Tuple>()) {
    std::vector<Expr> items;
    for (Expr& i : t->items) items.push_back(tuple_to_call(std::move(i)));
    return make_function_call("__quorlane_tuple", std::move(items));
  }
  return e;
}

// Accepts more quoting styles than is_string, which tests for a single one. The kinds are listed
// one by one, so a new StringKind is refused until it is added.
bool string_literal_operand(const Expr& e) {
  const auto* v = e.as<Value>();
  if (!v || v->kind != ValueKind::String) return false;
  switch (v->string_kind) {
    case StringKind::SingleQuoted:
    case StringKind::TripleSingle:
    case StringKind::TripleDouble:
    case StringKind::Escaped:
    case StringKind::Bytes:
    case StringKind::Raw:
    case StringKind::RawBytes:
    case StringKind::DoubleQuoted: return true;
    default: return false;
  }
}

// A slice counts as a subscript too, which lets E15 and E16 claim slices before E17 gets to them.
bool has_subscript(const CompoundFieldAccess& c) {
  return std::any_of(c.chain.begin(), c.chain.end(),
                     [](const AccessElement& el) { return el.kind != AccessElement::Kind::Dot; });
}

// The text of an access chain as printed: the whole access less its printed root.
std::string chain_text(const Expr& whole, const Expr& root) {
  // This relies on the printer writing the root first and in the same form as when it is printed
  // alone: x[0].c less x leaves [0].c. Callers must ask for the text before they take the root out
  // of the access.
  const std::string all = to_sql(whole);
  const std::string head = to_sql(root);
  return all.size() >= head.size() ? all.substr(head.size()) : all;
}

// The rules run in order and the first one that replaces the node returns true, so a dialect's
// rule has to stand before the general one it overrides, as E11 does before E17. E1, E14 and E19
// edit or swap the node without returning true, and false means that the end was reached. Pointers
// such as c and b point into e and must not be used once e has been assigned.
bool expression_rules(const ParsedRewriteVisitor& v, Expr& e) {
  // E1: CAST ... FORMAT: the format goes into a call around the operand.
  if (auto* c = e.as<Cast>(); c && c->format) {
    std::string format;
    // The time zone is joined to the format with an @, both as printed SQL: FORMAT 'HH24' AT TIME
    // ZONE 'UTC' encodes 'HH24'@'UTC'. The same format with another zone thus gets another
    // function name.
    if (const auto* at = c->format->as<AtTimeZone>())
      format = to_sql(*at->timestamp) + "@" + to_sql(*at->zone);
    else
      format = to_sql(*c->format);
    // With the format gone this is a plain cast, and since E1 does not return, E2 or E19 still
    // handles its type. A cast to JSON with a format ends as a cast call around a format call
    // around the operand.
    c->format = Own<Expr>();
    std::vector<Expr> args;
    args.push_back(take(c->expr));
    c->expr = Own<Expr>(make_function_call("__quorlane_fmt_" + text::hex_encode(format), std::move(args)));
  }
  // E2: casts to types the planner does not have.
  if (auto* c = e.as<Cast>()) {
    if (const auto tag = cast_tag(c->type)) {
      // The payload carries the kind of cast as well as the full type, so CAST and TRY_CAST to one
      // type give different functions. It must be built before e is overwritten, because the type
      // lives in the old node.
      const std::string payload = std::string(cast_kind_name(c->kind)) + "|" + data_type_signature(c->type);
      std::vector<Expr> args;
      args.push_back(take(c->expr));
      e = make_function_call("__quorlane_cast_" + std::string(*tag) + "_" + text::hex_encode(payload), std::move(args));
      return true;
    }
  }
  if (auto* b = e.as<BinaryOp>()) {
    // E3: operators the planner has no function for.
    if (auto name = operator_call_name(*b)) {
      std::vector<Expr> args;
      args.push_back(take(b->left));
      args.push_back(take(b->right));
      e = make_function_call(std::move(*name), std::move(args));
      return true;
    }
  }
  // E4: typed literals.
  if (auto* t = e.as<TypedString>()) {
    // These two branches only adjust the type and go on to E19. DATETIME(3) '...' becomes a
    // Timestamp that keeps its 3, because E19 leaves Timestamp alone; without this step E19 would
    // drop the precision. A DATETIME literal without one is left to E19.
    if (t->type.kind == TypeKind::BigNumeric || t->type.kind == TypeKind::BigDecimal) {
      t->type.kind = TypeKind::Decimal;
    } else if (t->type.kind == TypeKind::Datetime && t->type.precision) {
      t->type.kind = TypeKind::Timestamp;
      t->type.time_zone = TimeZoneClause::None;
    } else if (const auto tag = typed_literal_tag(t->type)) {
      std::vector<Expr> args;
      // The type disappears from the tree and survives only in the encoded name; the literal's
      // value stays as the call's single argument.
      args.push_back(Expr(t->value));
      e = make_function_call("__quorlane_typed_literal_" + std::string(*tag) + "_" +
                                 text::hex_encode("typed_literal|" + data_type_signature(t->type)),
                             std::move(args));
      return true;
    }
  }
  // E5: PostgreSQL's prefix factorial.
  if (auto* u = e.as<UnaryOp>(); u && u->op == UnaryOperator::PrefixFactorial) {
    std::vector<Expr> args;
    args.push_back(take(u->expr));
    e = make_function_call("__quorlane_unaryop_pg_prefix_factorial", std::move(args));
    return true;
  }
  // E6: BigQuery's tuple IN.
  if (auto* in = e.as<InList>(); in && v.bq_tuple_in && in->expr && in->expr->as<Tuple>()) {
    // The left tuple is flattened into the arguments while each list member stays one argument, so
    // the leading string records where the list starts: (a, b) IN ((1, 2), (3, 4)) passes
    // 'left:2;list:2', a, b, (1, 2), (3, 4).
    Tuple left = std::move(*in->expr->as<Tuple>());
    std::vector<Expr> args;
    args.push_back(string_literal("left:" + std::to_string(left.items.size()) + ";list:" + std::to_string(in->list.size())));
    for (Expr& x : left.items) args.push_back(std::move(x));
    for (Expr& x : in->list) args.push_back(std::move(x));
    e = make_function_call(in->negated ? "__quorlane_bq_tuple_not_in" : "__quorlane_bq_tuple_in", std::move(args));
    return true;
  }
  if (auto* b = e.as<BinaryOp>()) {
    // E7: BigQuery's bitwise operators.
    const char* bit = b->op == BinaryOperator::BitwiseOr    ? "__quorlane_bq_bitor"
                      : b->op == BinaryOperator::BitwiseAnd ? "__quorlane_bq_bitand"
                      : b->op == BinaryOperator::BitwiseXor ? "__quorlane_bq_bitxor"
                                                            : nullptr;
    // The operator is mapped to a name whatever the dialect, and only this test limits the
    // rewrite. Without the flag, or with another operator, the node goes on to the later rules.
    if (v.bq_bitwise && bit) {
      std::vector<Expr> args;
      args.push_back(take(b->left));
      args.push_back(take(b->right));
      e = make_function_call(bit, std::move(args));
      return true;
    }
  }
  // E8: PostgreSQL's (x).field, one call per field.
  if (auto* c = e.as<CompoundFieldAccess>(); c && v.pg_composite_field && c->root && c->root->as<Nested>() &&
                                             !c->chain.empty() && c->chain[0].kind == AccessElement::Kind::Dot) {
    // Taking the inner expression drops the parentheses. Each leading dot then wraps what has been
    // built so far: (x).a.b[1] gives a call for 'a' around x, a call for 'b' around that, and
    // stops with k at 2.
    Expr acc = take(c->root->as<Nested>()->expr);
    std::size_t k = 0;
    for (; k < c->chain.size() && c->chain[k].kind == AccessElement::Kind::Dot; ++k) {
      std::vector<Expr> args;
      args.push_back(std::move(acc));
      args.push_back(string_literal(c->chain[k].field.value));
      acc = make_function_call("__quorlane_pg_composite_field", std::move(args));
    }
    // What follows the first element that is not a dot is kept as an access on the finished call,
    // here [1]. The elements are moved out of the old chain while it still exists, before e is
    // assigned.
    if (k < c->chain.size()) {
      CompoundFieldAccess rest;
      rest.root = Own<Expr>(std::move(acc));
      rest.chain.assign(std::make_move_iterator(c->chain.begin() + static_cast<std::ptrdiff_t>(k)),
                        std::make_move_iterator(c->chain.end()));
      e = Expr(std::move(rest));
    } else {
      e = std::move(acc);
    }
    return true;
  }
  // E9: PostgreSQL's trigram similarity of two strings.
  if (auto* b = e.as<BinaryOp>(); b && v.pg_trgm_match && b->op == BinaryOperator::Modulo && b->left && b->right &&
                                  string_literal_operand(*b->left) && string_literal_operand(*b->right)) {
    // Both sides must be string literals, since the same operator is also modulo: 'word' % 'words'
    // is rewritten, while a column on either side leaves it as modulo.
    std::vector<Expr> args;
    args.push_back(take(b->left));
    args.push_back(take(b->right));
    e = make_function_call("__quorlane_pg_trgm_match", std::move(args));
    return true;
  }
  // E10: IS [NOT] [form] NORMALIZED.
  if (auto* is = e.as<IsCheck>(); is && v.pg_is_normalized && is->test == IsTest::Normalized) {
    // The parts are joined in a fixed order: IS NOT NFC NORMALIZED gives
    // __quorlane_pg_is_not_nfc_normalized, and IS NORMALIZED without a form gives
    // __quorlane_pg_is_normalized.
    std::string name = "__quorlane_pg_is_";
    if (is->negated) name += "not_";
    if (!is->normal_form.empty()) name += base::ascii_lower(is->normal_form) + "_";
    name += "normalized";
    std::vector<Expr> args;
    args.push_back(take(is->expr));
    e = make_function_call(std::move(name), std::move(args));
    return true;
  }
  // E11: DuckDB's x[:u] and x[:u:s].
  if (auto* c = e.as<CompoundFieldAccess>(); c && v.duckdb_slice && c->chain.size() == 1 &&
                                             c->chain[0].kind == AccessElement::Kind::Slice && !c->chain[0].index &&
                                             c->chain[0].upper) {
    // Absent bounds are filled in so that the call has four arguments: x[:3] passes x, 1, 3, 1. A
    // slice without an upper bound, such as x[:], does not match and is left to E17, which uses
    // NULL for the missing parts.
    AccessElement& el = c->chain[0];
    std::vector<Expr> args;
    args.push_back(take(c->root));
    args.push_back(number("1"));
    args.push_back(take(el.upper));
    args.push_back(el.stride ? take(el.stride) : number("1"));
    e = make_function_call("__quorlane_duckdb_slice", std::move(args));
    return true;
  }
  if (v.duckdb_interval) {
    // E12: interval arithmetic with a computed interval value.
    if (auto* b = e.as<BinaryOp>(); b && b->left && b->right) {
      const char* side = nullptr;
      Interval* interval = nullptr;
      // The right side is tried first. If both sides are computed intervals, the left one is
      // passed on as an ordinary operand, and E13 rewrites it when the walk reaches it.
      if (auto* r = b->right->as<Interval>(); r && computed_interval_value(*r)) {
        side = "right";
        interval = r;
      } else if (auto* l = b->left->as<Interval>(); l && computed_interval_value(*l)) {
        side = "left";
        interval = l;
      }
      if (interval) {
        // The name is settled before anything is moved. If the operator has no function, the node
        // is still whole, and its interval is handled later as a child by E13.
        if (auto name = duckdb_interval_function_name(b->op, *interval, side)) {
          Expr value = interval_value(*interval);
          std::vector<Expr> args;
          // The arguments keep the order of the source: d + INTERVAL (n) DAY passes d, n, and the
          // interval written first passes n, d. The side goes into the name as well, so the two
          // forms can be told apart.
          if (std::string_view(side) == "right") {
            args.push_back(take(b->left));
            args.push_back(std::move(value));
          } else {
            args.push_back(std::move(value));
            args.push_back(take(b->right));
          }
          e = make_function_call(std::move(*name), std::move(args));
          return true;
        }
      }
    }
    // E13: an interval with a computed value.
    if (auto* i = e.as<Interval>(); i && computed_interval_value(*i)) {
      // The unit becomes part of the name, so the computed value is the only argument. The name is
      // built while the interval is still complete.
      const std::string name = "__quorlane_duckdb_interval_" + interval_unit_text(*i);
      std::vector<Expr> args;
      args.push_back(interval_value(*i));
      e = make_function_call(name, std::move(args));
      return true;
    }
  }
  // E14: every other interval: a literal value and a single unit.
  if (auto* i = e.as<Interval>()) {
    // A computed value that gets here is replaced, not wrapped: INTERVAL n DAY becomes INTERVAL 1
    // DAY, and the columns it read are no longer in the tree.
    if (i->value && !is_number(*i->value) && !is_string(*i->value, StringKind::SingleQuoted) &&
        !is_string(*i->value, StringKind::DoubleQuoted))
      i->value = Own<Expr>(number("1"));
    // A range keeps only its last field: INTERVAL '1-2' YEAR TO MONTH becomes INTERVAL '1' MONTH.
    // The value is replaced because '1-2' makes no sense for a single unit, and the precisions go
    // because they belonged to the range.
    if (i->last_field) {
      i->leading_field = std::move(*i->last_field);
      i->last_field.reset();
      i->leading_precision.reset();
      i->fractional_precision.reset();
      i->value = Own<Expr>(string_literal("1"));
    }
  }
  // E15: Redshift's PartiQL paths into semi-structured values.
  if (v.redshift_partiql_json) {
    if (auto* j = e.as<JsonAccess>(); j && j->value) {
      // The path is printed before the value is moved out, since chain_text needs the access
      // whole.
      const std::string path = chain_text(e, *j->value);
      std::vector<Expr> args;
      args.push_back(take(j->value));
      args.push_back(string_literal(path));
      e = make_function_call("__quorlane_redshift_partiql_json_access", std::move(args));
      return true;
    }
    // A chain of dots alone is not touched, as it may be nothing more than a qualified name. With
    // a subscript, x[0].c passes x and '[0].c'.
    if (auto* c = e.as<CompoundFieldAccess>(); c && c->root && has_subscript(*c)) {
      const std::string path = chain_text(e, *c->root);
      std::vector<Expr> args;
      args.push_back(take(c->root));
      args.push_back(string_literal(path));
      e = make_function_call("__quorlane_redshift_partiql_json_access", std::move(args));
      return true;
    }
  }
  // E16: BigQuery field chains through a subscript.
  if (auto* c = e.as<CompoundFieldAccess>(); c && v.bq_field_chain && c->root && has_subscript(*c)) {
    // The whole tail becomes one string, so expressions inside its subscripts are no longer nodes
    // and the walk does not visit them.
    const std::string chain = chain_text(e, *c->root);
    std::vector<Expr> args;
    args.push_back(take(c->root));
    args.push_back(string_literal(chain));
    e = make_function_call("__quorlane_bq_field_chain", std::move(args));
    return true;
  }
  // E17: one slice.
  if (auto* c = e.as<CompoundFieldAccess>();
      c && c->chain.size() == 1 && c->chain[0].kind == AccessElement::Kind::Slice) {
    // Takes the single slices that the dialect rules above left. The number of arguments stays at
    // four, with a missing lower bound as 1 and a missing upper bound or stride as NULL: x[2:]
    // passes x, 2, NULL, NULL.
    AccessElement& el = c->chain[0];
    std::vector<Expr> args;
    args.push_back(take(c->root));
    args.push_back(el.index ? take(el.index) : number("1"));
    args.push_back(el.upper ? take(el.upper) : null_literal());
    args.push_back(el.stride ? take(el.stride) : null_literal());
    e = make_function_call("__quorlane_slice", std::move(args));
    return true;
  }
  // E18: IN over tuples with computed elements.
  if (auto* in = e.as<InList>(); in && in->expr &&
                                 (complex_tuple(*in->expr) || std::any_of(in->list.begin(), in->list.end(), complex_tuple))) {
    std::vector<Expr> args;
    // One complex tuple converts them all, simple ones included, so that both sides have the same
    // form: (a, f(b)) IN ((1, 2)) passes __quorlane_tuple(a, f(b)) and __quorlane_tuple(1, 2).
    args.push_back(tuple_to_call(take(in->expr)));
    for (Expr& x : in->list) args.push_back(tuple_to_call(std::move(x)));
    e = make_function_call(in->negated ? "__quorlane_tuple_not_in" : "__quorlane_tuple_in", std::move(args));
    return true;
  }
  // E19: type names and string forms the planner reads differently.
  if (auto* c = e.as<Cast>()) normalize_data_type(c->type);
  if (auto* t = e.as<TypedString>()) normalize_data_type(t->type);
  if (auto* c = e.as<Convert>(); c && c->type) normalize_data_type(*c->type);
  if (auto* s = e.as<Value>(); s && s->kind == ValueKind::String) {
    switch (s->string_kind) {
      case StringKind::Bytes:
      case StringKind::Raw:
      case StringKind::RawBytes:
        // The content is taken out of its prefix and quotes and quoted again, which doubles any
        // single quote in it: r"it's" becomes 'it''s'.
        e = string_literal(s->unquoted());
        break;
      default: break;
    }
  }
  return false;
}

// Matched against the lower-cased last part of the call's name, so entries must be in lower case.
constexpr auto kDateFunctions =
    text::word_set("dateadd", "datesub", "timeadd", "extract", "last_day", "datediff", "date_add", "date_sub", "timediff",
                   "datepart", "date_diff", "time_diff", "date_part", "date_trunc", "time_trunc", "date_bucket",
                   "timestampadd", "datetime_add", "datetime_sub", "datetime_diff", "timestampdiff", "timestamp_add",
                   "timestamp_sub", "timestamp_diff", "datetime_trunc", "timestamp_trunc");
constexpr auto kDateParts = text::word_set("day", "doy", "dow", "hour", "week", "year", "date", "time", "month",
                                           "epoch", "second", "minute", "decade", "isoweek", "quarter", "isoyear",
                                           "century", "datetime", "dayofweek", "dayofyear", "millennium", "microsecond",
                                           "millisecond");

// Unlike the expression rules, several of these can apply to one call; only F8 returns early. The
// names are worked out once at the top, so later rules still test the name as written after F2, F3
// or F7 has changed it.
void call_rules(const ParsedRewriteVisitor& v, FunctionCall& f) {
  const std::string printed = to_sql(f.name);
  const std::string name_text = base::ascii_lower(printed);
  std::string values;
  // The values leave out the quotes that the printed name may have. The split below is on the
  // text, so a single quoted part that holds dots is split as well: `p.d.fn` gives fn as its last
  // segment.
  for (std::size_t i = 0; i < f.name.parts.size(); ++i) values += (i ? "." : "") + f.name.parts[i].value;
  values = base::ascii_lower(values);
  const std::size_t dot = values.rfind('.');
  const std::string last = dot == std::string::npos ? values : values.substr(dot + 1);

  // F1: a parameter as a ROWS or GROUPS frame offset.
  if (v.bq_frame_placeholders && f.over && f.over->kind == WindowRef::Kind::Spec && f.over->spec.frame &&
      f.over->spec.frame->units != FrameUnits::Range) {
    auto fix = [](FrameBound& b) {
      // CURRENT ROW and unbounded bounds have no offset to replace. An offset that is not a bare
      // placeholder is kept.
      if (b.kind == FrameBound::Kind::CurrentRow || !b.offset) return;
      if (const auto* val = b.offset->as<Value>(); val && val->kind == ValueKind::Placeholder) b.offset = Own<Expr>(number("1"));
    };
    fix(f.over->spec.frame->start);
    if (f.over->spec.frame->end) fix(*f.over->spec.frame->end);
  }
  // F2: BigQuery's ARRAY_CONCAT.
  if (v.bq_array_concat && name_text == "array_concat") f.name.parts.assign(1, Ident{"__quorlane_bq_array_concat", 0, {}});
  // F3: SAFE. calls.
  if (f.name.parts.size() == 2 && name_text.rfind("safe.", 0) == 0) f.name.parts.erase(f.name.parts.begin());
  // F4: WITHIN GROUP. An ordered-set aggregate's values are its ordering (PERCENTILE_CONT(0.5)
  // WITHIN GROUP (ORDER BY x) reads x): it becomes the call's own ORDER BY, which the planner
  // binds and reads, in a window too (there it orders the whole partition).
  if (!f.within_group.empty()) {
    auto& clauses = f.args.list.clauses;
    const bool ordered = std::any_of(clauses.begin(), clauses.end(),
                                     [](const ArgClause& c) { return c.kind == ArgClause::Kind::OrderBy; });
    // An ORDER BY already among the arguments wins, and the WITHIN GROUP ordering is then
    // discarded by the clear below. That clear also empties the list after the move, so the
    // ordering does not appear twice.
    if (!ordered) {
      ArgClause order;
      order.kind = ArgClause::Kind::OrderBy;
      order.order_by = std::move(f.within_group);
      order.within_group = true;
      clauses.push_back(std::move(order));
    }
  }
  f.within_group.clear();
  // F5, F6: LIMIT inside the aggregates that take one, and their ORDER BY under OVER.
  if (last == "array_agg" || last == "array_concat_agg" || last == "string_agg") {
    auto& clauses = f.args.list.clauses;
    const bool windowed = f.over.has_value();
    // LIMIT always goes, ORDER BY only under OVER. Because F4 has already run, an ordering that
    // came from WITHIN GROUP is removed here too when one of these calls is windowed.
    clauses.erase(std::remove_if(clauses.begin(), clauses.end(),
                                 [&](const ArgClause& c) {
                                   return c.kind == ArgClause::Kind::Limit ||
                                          (windowed && c.kind == ArgClause::Kind::OrderBy);
                                 }),
                  clauses.end());
  }
  // F7: BigQuery's qualified UDF names.
  const std::string udf_printed = to_sql(f.name);
  if (v.bq_udf_names && (f.name.parts.size() >= 2 || (f.name.parts.size() == 1 && f.name.parts[0].value.find('.') != std::string::npos))) {
    // The segment only keeps the name readable; the encoded full name tells functions apart, so
    // a.f and b.f share the segment f but not the result.
    const std::string segment = last.empty() ? "udf" : text::identifier_from_text(last);
    f.name.parts.assign(1, Ident{"__quorlane_bq_udf_" + segment + "_" + text::hex_encode(udf_printed), 0, {}});
  }
  // F8: ANY_VALUE(x HAVING MAX y).
  if (v.bq_any_value_having && last == "any_value") {
    auto& clauses = f.args.list.clauses;
    const auto having = std::find_if(clauses.begin(), clauses.end(),
                                     [](const ArgClause& c) { return c.kind == ArgClause::Kind::Having; });
    if (having != clauses.end() && having->expr && !f.args.list.args.empty() && f.args.list.args[0].arg.expr) {
      std::vector<Expr> args;
      args.push_back(take(f.args.list.args[0].arg.expr));
      args.push_back(take(having->expr));
      // The flag is read before f is assigned, as having points into the clauses of the old call.
      // The new call has just the two arguments, the value and the HAVING expression.
      const bool max = having->having_max;
      f = std::move(*make_function_call(max ? "__quorlane_bq_any_value_having_max" : "__quorlane_bq_any_value_having_min",
                                        std::move(args))
                         .as<FunctionCall>());
      return;
    }
  }
  // F9: date parts written as bare names.
  if (v.non_postgres_family && kDateFunctions.contains(last)) {
    // Every unnamed argument is tested, because the part stands first in some calls and last in
    // others: DATEADD(day, 1, d), DATE_TRUNC(d, MONTH). The spelling is kept, giving 'MONTH', and
    // a quoted identifier stays a column.
    for (FunctionArg& a : f.args.list.args) {
      if (a.kind != FunctionArg::Kind::Unnamed || !a.arg.expr) continue;
      const auto* id = a.arg.expr->as<Identifier>();
      if (id && id->ident.quote == 0 && kDateParts.contains(base::ascii_lower(id->ident.value)))
        a.arg.expr = Own<Expr>(string_literal(id->ident.value));
    }
  }
}

}  // namespace

// The call test must follow the expression rules, since they may have turned e into a call.
// Continue is returned even after a replacement, so that the walk goes on into the operands that
// moved into the new call.
WalkControl ParsedRewriteVisitor::expression(Expr& e) {
  expression_rules(*this, e);
  if (auto* f = e.as<FunctionCall>()) call_rules(*this, *f);
  return WalkControl::Continue;
}

}  // namespace quorlane::textnorm
