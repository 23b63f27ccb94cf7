/*
 * Supplies the default behaviour behind the function and table interfaces: building, printing and
 * hashing signatures, and answering for implementations that override nothing. The defaults for
 * evaluation and type coercion return errors, while those for nullability, aliases and filter
 * pushdown give a plain answer. Function identity rests on name and signature, and equality and
 * hashing both draw on these two. Table providers also keep a small set of scan schemas by
 * qualifier, guarded by a mutex and dropped when the provider's table schema changes.
 */
#include "engine/planner/plan/function.hpp"

#include <functional>

#include "engine/planner/plan/table_provider.hpp"

namespace quorlane::planner {

// The factories leave the fields their kind does not use at zero or empty. Equality and hashing
// read all four fields, so a stray count would make two otherwise alike signatures differ.
TypeSignature TypeSignature::variadic(std::vector<DataType> types) {
  return {Kind::Variadic, 0, std::move(types), {}};
}
TypeSignature TypeSignature::variadic_equal() { return {Kind::VariadicEqual, 0, {}, {}}; }
TypeSignature TypeSignature::comparable(std::size_t count) { return {Kind::Comparable, count, {}, {}}; }
TypeSignature TypeSignature::variadic_any() { return {Kind::VariadicAny, 0, {}, {}}; }
TypeSignature TypeSignature::uniform(std::size_t count, std::vector<DataType> types) {
  return {Kind::Uniform, count, std::move(types), {}};
}
TypeSignature TypeSignature::exact(std::vector<DataType> types) { return {Kind::Exact, 0, std::move(types), {}}; }
TypeSignature TypeSignature::coercible(std::vector<DataType> types) {
  return {Kind::Coercible, 0, std::move(types), {}};
}
TypeSignature TypeSignature::any(std::size_t count) { return {Kind::Any, count, {}, {}}; }
TypeSignature TypeSignature::nullary() { return {Kind::Nullary, 0, {}, {}}; }
TypeSignature TypeSignature::numeric(std::size_t count) { return {Kind::Numeric, count, {}, {}}; }
TypeSignature TypeSignature::string(std::size_t count) { return {Kind::String, count, {}, {}}; }
TypeSignature TypeSignature::one_of(std::vector<TypeSignature> alternatives) {
  return {Kind::OneOf, 0, {}, std::move(alternatives)};
}

namespace {

void append_types(std::string& out, const std::vector<DataType>& types) {
  out += '[';
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i) out += ", ";
    types[i].append_debug(out);
  }
  out += ']';
}

// Kinds without parameters print as a bare word. OneOf calls this function again for each
// alternative, so one_of({exact({}), any(2)}) prints as OneOf([Exact([]), Any(2)]).
void append_signature(std::string& out, const TypeSignature& s) {
  using K = TypeSignature::Kind;
  switch (s.kind) {
    case K::Variadic:
      out += "Variadic(";
      append_types(out, s.types);
      out += ')';
      break;
    case K::VariadicEqual: out += "VariadicEqual"; break;
    case K::VariadicAny: out += "VariadicAny"; break;
    case K::Comparable: out += "Comparable(" + std::to_string(s.count) + ")"; break;
    case K::Uniform:
      out += "Uniform(" + std::to_string(s.count) + ", ";
      append_types(out, s.types);
      out += ')';
      break;
    case K::Exact:
      out += "Exact(";
      append_types(out, s.types);
      out += ')';
      break;
    case K::Coercible:
      out += "Coercible(";
      append_types(out, s.types);
      out += ')';
      break;
    case K::Any: out += "Any(" + std::to_string(s.count) + ")"; break;
    case K::Nullary: out += "Nullary"; break;
    case K::Numeric: out += "Numeric(" + std::to_string(s.count) + ")"; break;
    case K::String: out += "String(" + std::to_string(s.count) + ")"; break;
    case K::OneOf:
      out += "OneOf([";
      for (std::size_t i = 0; i < s.alternatives.size(); ++i) {
        if (i) out += ", ";
        append_signature(out, s.alternatives[i]);
      }
      out += "])";
      break;
  }
}

}  // namespace

std::string TypeSignature::debug() const {
  std::string out;
  append_signature(out, *this);
  return out;
}

// Covers the same four fields as the defaulted ==, so equal signatures get equal hashes. A new
// field has to be added here if it should tell signatures apart by hash.
std::size_t TypeSignature::hash() const {
  std::size_t h = static_cast<std::size_t>(kind);
  hash_mix(h, count);
  for (const DataType& t : types) hash_mix(h, t.hash());
  for (const TypeSignature& a : alternatives) hash_mix(h, a.hash());
  return h;
}

std::string_view volatility_name(Volatility v) {
  switch (v) {
    case Volatility::Immutable: return "Immutable";
    case Volatility::Stable: return "Stable";
    case Volatility::Volatile: return "Volatile";
  }
  // Reached only for a value outside the enumerators; the switch has no default.
  return "";
}

std::string Signature::debug() const {
  std::string out = "Signature { type_signature: ";
  append_signature(out, type_signature);
  out += ", volatility: ";
  out += volatility_name(volatility);
  out += " }";
  return out;
}

std::size_t Signature::hash() const {
  std::size_t h = type_signature.hash();
  hash_mix(h, static_cast<std::size_t>(volatility));
  return h;
}

namespace {

// Shared by the three function interfaces. It reads exactly what their default equals() compares,
// which keeps equal functions on equal hashes.
std::size_t name_and_signature_hash(const std::string& name, const Signature& s) {
  std::size_t h = std::hash<std::string>{}(name);
  hash_mix(h, s.hash());
  return h;
}

}  // namespace

// --- scalar functions ---

Result<DataType> ScalarUDF::return_type_from_exprs(std::span<const ExprPtr>, const PlanSchema&,
                                                   std::span<const DataType> arg_types) const {
  // The expressions and the schema are ignored by default; only a function whose type depends on
  // them needs an override.
  return return_type(arg_types);
}
// A call counts as nullable unless the function overrides this to promise a value.
bool ScalarUDF::is_nullable(std::span<const ExprPtr>, const PlanSchema&) const { return true; }
std::vector<std::string> ScalarUDF::aliases() const { return {}; }
Result<ScalarValue> ScalarUDF::invoke(std::span<const ScalarValue>) const {
  return fail(PlanError::make(Msg::scalar_not_invokable, name()));
}
bool ScalarUDF::short_circuits() const { return false; }
Result<std::vector<DataType>> ScalarUDF::coerce_types(std::span<const DataType>) const {
  return fail(PlanError::make(Msg::coerce_types, name()));
}
// The concrete class is not compared: two objects with the same name and signature are equal. An
// override has to change hash_value() along with it whenever it lets differing names or signatures
// be equal.
bool ScalarUDF::equals(const ScalarUDF& other) const {
  return name() == other.name() && signature() == other.signature();
}
std::size_t ScalarUDF::hash_value() const { return name_and_signature_hash(name(), signature()); }

// --- aggregate functions ---

bool AggregateUDF::is_nullable() const { return true; }
// The match is exact, so only the lowercase name counts; an aggregate with another name has to
// override this to accept the wildcard.
bool AggregateUDF::counts_rows() const { return name() == "count"; }
Result<void> AggregateUDF::create_accumulator() const { return fail(PlanError::make(Msg::accumulator, name())); }
// This goes through the virtual create_accumulator(), so an aggregate that overrides that one
// alone serves both requests.
Result<void> AggregateUDF::create_sliding_accumulator() const { return create_accumulator(); }
bool AggregateUDF::groups_accumulator_supported() const { return false; }
Result<void> AggregateUDF::create_groups_accumulator() const {
  // The message carries debug() here, where the other refusals carry name().
  return fail(PlanError::make(Msg::groups_accumulator, debug()));
}
std::vector<Field> AggregateUDF::state_fields(std::string_view name, const DataType& return_type,
                                              std::span<const Field> ordering_fields) const {
  // For the name "sum" and one ordering field the result has two entries: a nullable "sum[value]"
  // and the ordering field, copied as it is.
  std::vector<Field> out{Field(std::string(name) + "[value]", return_type, true)};
  out.insert(out.end(), ordering_fields.begin(), ordering_fields.end());
  return out;
}
std::vector<std::string> AggregateUDF::aliases() const { return {}; }
Result<std::vector<DataType>> AggregateUDF::coerce_types(std::span<const DataType>) const {
  return fail(PlanError::make(Msg::coerce_types, name()));
}
// The default is a NULL that still carries the requested type.
ScalarValue AggregateUDF::default_value(const DataType& type) const { return ScalarValue::null_of(type); }
bool AggregateUDF::equals(const AggregateUDF& other) const {
  return name() == other.name() && signature() == other.signature();
}
std::size_t AggregateUDF::hash_value() const { return name_and_signature_hash(name(), signature()); }

// --- window functions ---

bool WindowUDF::is_nullable() const { return true; }
Result<void> WindowUDF::partition_evaluator() const {
  return fail(PlanError::make(Msg::window_not_invokable, name()));
}
std::vector<std::string> WindowUDF::aliases() const { return {}; }
bool WindowUDF::equals(const WindowUDF& other) const {
  return name() == other.name() && signature() == other.signature();
}
std::size_t WindowUDF::hash_value() const { return name_and_signature_hash(name(), signature()); }

// The pointer is borrowed from the called function, so it must not outlive the expression that
// holds it.
const std::string* function_name(const Expr& e) {
  if (const auto* f = e.as<ScalarFunction>()) return &f->func->name();
  if (const auto* a = e.as<AggregateFunction>()) return &a->func->name();
  if (const auto* w = e.as<WindowFunction>()) return &w->fun.name();
  return nullptr;
}

// --- tables ---

ExprPtr TableProvider::column_default(std::string_view) const { return nullptr; }

std::vector<FilterPushdown> TableProvider::supports_filters_pushdown(std::span<const ExprPtr> filters) const {
  // There is one answer for each filter, in the same order: three filters give three Unsupported,
  // none gives an empty list.
  return std::vector<FilterPushdown>(filters.size(), FilterPushdown::Unsupported);
}

Result<void> TableProvider::insert_into(const PlanPtr&) const {
  return fail(PlanError::make(Msg::insert_not_implemented));
}

namespace {

// Past these a scan builds a schema of its own: a stream of aliases cannot fill the provider,
// and the joins that extend a kept schema's store stop at a bounded size.
constexpr std::size_t kKeptQualifiers = 8;
constexpr std::size_t kKeptStoreFields = 256;

}  // namespace

Result<PlanSchemaPtr> TableProvider::scan_schema(const TableReference& qualifier) const {
  const TableSchemaPtr table = schema();
  {
    // The lock covers only the lookup and ends before the schema is built, so a slow build does
    // not hold up other scans.
    std::lock_guard lock(scan_schemas_.mutex);
    // Kept schemas belong to one table schema, recognised by its pointer. When the provider hands
    // out another one, the old entries would describe outdated fields and are dropped.
    if (scan_schemas_.table != table) {
      scan_schemas_.kept.clear();
      scan_schemas_.table = table;
    }
    for (const auto& [q, s] : scan_schemas_.kept)
      if (q == qualifier) return s;
  }
  auto built = PlanSchema::from_table(qualifier, *table, kKeptStoreFields);
  if (!built) return fail(std::move(built).error());
  auto shared = std::make_shared<const PlanSchema>(std::move(*built));
  std::lock_guard lock(scan_schemas_.mutex);
  // While the lock was released another thread may have switched the store to a different table
  // schema, so this is checked again before storing. With eight entries kept, a ninth qualifier
  // still gets its schema, which is then simply not kept.
  if (scan_schemas_.table == table && scan_schemas_.kept.size() < kKeptQualifiers)
    scan_schemas_.kept.emplace_back(qualifier, shared);
  return shared;
}

}  // namespace quorlane::planner
