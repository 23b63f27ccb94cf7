#include "engine/validate/stubs.hpp"

#include <memory>
#include <string_view>

#include "base/ascii.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/alias_words.hpp"
#include "sql/function_vocabulary.hpp"

namespace quorlane::validate {

using planner::DataType;
using planner::Field;
using planner::PlanError;
using planner::Signature;
using planner::TypeSignature;

namespace {

StubReturn fixed(DataType t) { return {std::move(t)}; }
StubReturn arg(std::size_t i) { return {i}; }

// The name that takes no arguments in some dialects, so its stub must accept none.
bool takes_no_arguments(std::string_view name) {
  return name == "current_date" || name == "current_time" || name == "current_datetime" ||
         name == "current_timestamp" || name == "generate_uuid" || name == "curdate" || name == "curtime" ||
         name == "sysdate" || name == "localtimestamp" || name == "utc_timestamp";
}

struct ScalarRow {
  const char* name;
  StubReturn ret;
  bool override_existing;
};
struct AggregateRow {
  const char* name;
  StubReturn ret;
  bool counts_rows;
  bool ordered = false;  // may take no arguments: its values are its WITHIN GROUP ordering
};

const std::vector<ScalarRow>& scalar_rows() {
  static const auto* rows = [] {
    const StubReturn I64 = fixed(DataType::int64()), I32 = fixed(DataType::int32()), F64 = fixed(DataType::float64()),
                     BOOL = fixed(DataType::boolean()), UTF8 = fixed(DataType::utf8()), BIN = fixed(DataType::binary()),
                     DATE = fixed(DataType::date32()), TIME = fixed(DataType::time64(planner::TimeUnit::Nanosecond)),
                     TS_NS = fixed(DataType::timestamp(planner::TimeUnit::Nanosecond)),
                     INTERVAL = fixed(DataType::interval_month_day_nano()),
                     UTF8_LIST = fixed(DataType::list_of(DataType::utf8()));
#define ARG(n) arg(n)
#define QL_SCALAR_STUB(name, ret, replaces) ScalarRow{name, ret, replaces},
#define QL_AGGREGATE_STUB(name, ret)
#define QL_COUNT_STUB(name, ret)
#define QL_ORDERED_STUB(name, ret)
    return new std::vector<ScalarRow>{
#include "engine/validate/stubs.def"
    };
#undef QL_SCALAR_STUB
#undef QL_AGGREGATE_STUB
#undef QL_COUNT_STUB
#undef QL_ORDERED_STUB
#undef ARG
  }();
  return *rows;
}

const std::vector<AggregateRow>& aggregate_rows() {
  static const auto* rows = [] {
    const StubReturn I64 = fixed(DataType::int64()), F64 = fixed(DataType::float64()),
                     BOOL = fixed(DataType::boolean()), UTF8 = fixed(DataType::utf8());
#define ARG(n) arg(n)
#define QL_SCALAR_STUB(name, ret, replaces)
#define QL_AGGREGATE_STUB(name, ret) AggregateRow{name, ret, false},
#define QL_COUNT_STUB(name, ret) AggregateRow{name, ret, true},
#define QL_ORDERED_STUB(name, ret) AggregateRow{name, ret, false, true},
    return new std::vector<AggregateRow>{
#include "engine/validate/stubs.def"
    };
#undef QL_SCALAR_STUB
#undef QL_AGGREGATE_STUB
#undef QL_COUNT_STUB
#undef QL_ORDERED_STUB
#undef ARG
  }();
  return *rows;
}

PlanError refusal(const std::string& name) { return PlanError::make(planner::Msg::stub_not_executable, name); }

}  // namespace

DataType StubReturn::type_for(std::span<const DataType> args) const {
  if (const auto* t = std::get_if<DataType>(&rule)) return *t;
  const std::size_t i = std::get<std::size_t>(rule);
  return i < args.size() ? args[i] : DataType::null();
}

std::string StubReturn::debug() const {
  if (const auto* t = std::get_if<DataType>(&rule)) return "Fixed(" + t->debug() + ")";
  return "SameAsArg(" + std::to_string(std::get<std::size_t>(rule)) + ")";
}

Signature any_arity_signature() { return {TypeSignature::variadic_any(), planner::Volatility::Immutable}; }
Signature zero_or_any_signature() {
  return {TypeSignature::one_of({TypeSignature::nullary(), TypeSignature::variadic_any()}),
          planner::Volatility::Immutable};
}

StubScalar::StubScalar(std::string name, StubReturn ret, Signature signature, bool guessed)
    : name_(std::move(name)), ret_(std::move(ret)), signature_(std::move(signature)), guessed_(guessed) {}
std::string StubScalar::debug() const {
  return "StubScalar { name: \"" + name_ + "\", ret: " + ret_.debug() + ", signature: " + signature_.debug() + " }";
}
planner::Result<DataType> StubScalar::return_type(std::span<const DataType> args) const { return ret_.type_for(args); }
planner::Result<planner::ScalarValue> StubScalar::invoke(std::span<const planner::ScalarValue>) const {
  return planner::fail(refusal(name_));
}

StubAggregate::StubAggregate(std::string name, StubReturn ret, Signature signature, bool counts_rows)
    : name_(std::move(name)), ret_(std::move(ret)), signature_(std::move(signature)), counts_rows_(counts_rows) {}
std::string StubAggregate::debug() const {
  return "StubAggregate { name: \"" + name_ + "\", ret: " + ret_.debug() + ", signature: " + signature_.debug() +
         " }";
}
planner::Result<DataType> StubAggregate::return_type(std::span<const DataType> args) const {
  return ret_.type_for(args);
}
planner::Result<void> StubAggregate::create_accumulator() const { return planner::fail(refusal(name_)); }

void register_stub_functions(planner::SessionState& session) {
  // Known names are judged before any stub lands, so the catalogue never shadows itself.
  const planner::SessionState known = session.snapshot();
  for (const ScalarRow& row : scalar_rows()) {
    if (!row.override_existing && known.scalar_function(row.name)) continue;
    session.register_scalar(std::make_shared<StubScalar>(
        row.name, row.ret, takes_no_arguments(row.name) ? zero_or_any_signature() : any_arity_signature()));
  }
  for (const AggregateRow& row : aggregate_rows()) {
    if (known.aggregate_function(row.name)) continue;
    session.register_aggregate(
        std::make_shared<StubAggregate>(row.name, row.ret, row.ordered ? zero_or_any_signature() : any_arity_signature(),
                                        row.counts_rows));
  }
}

void register_missing_stubs(planner::SessionState& session, const std::vector<std::string>& scalar_names,
                            const std::vector<std::string>& aggregate_names, vernatic::DialectType dialect) {
  namespace fv = vernatic::function_vocabulary;
  const planner::SessionState known = session.snapshot();
  const auto unknown = [&](const std::string& n) { return !known.scalar_function(n) && !known.aggregate_function(n); };
  // The dialect's own builtins are of the class its engine lists them in, however the call
  // stands; only a name the engine lists as both, or not at all, is guessed from its use.
  const auto listed_as = [&](const std::string& n, fv::Kind k) {
    const fv::Entry* e = fv::find(dialect, n);
    return e && e->is(k) && !e->is(k == fv::Scalar ? fv::Aggregate : fv::Scalar);
  };
  // A builtin of the dialect without a row of its own is of a type the catalogue does not know:
  // typed as its first argument it would refuse what the engine runs (to_char of a timestamp,
  // the length of DuckDB's list of integers).
  const auto scalar_stub = [&](const std::string& n) {
    const bool listed = fv::has(dialect, n);
    session.register_scalar(
        std::make_shared<StubScalar>(n, listed ? fixed(DataType::null()) : arg(0), zero_or_any_signature(), true));
  };
  const auto aggregate_stub = [&](const std::string& n) {
    session.register_aggregate(std::make_shared<StubAggregate>(
        n, fv::has(dialect, n) ? fixed(DataType::null()) : arg(0), zero_or_any_signature()));
  };
  // A window function the session has (row_number, rank) stays itself: an aggregate stub of its
  // name would take its place under OVER and type it as its first argument, NULL without one.
  for (const std::string& n : aggregate_names) {
    if (!unknown(n) || known.window_function(n)) continue;
    if (listed_as(n, fv::Scalar)) scalar_stub(n);
    else aggregate_stub(n);
  }
  for (const std::string& n : scalar_names) {
    if (!unknown(n)) continue;
    if (listed_as(n, fv::Aggregate)) {
      if (!known.window_function(n)) aggregate_stub(n);
    } else {
      scalar_stub(n);
    }
  }
}

void register_typed_calls(planner::SessionState& session, const std::vector<std::string>& scalar_names,
                          SqlDialect dialect) {
  const gsp::Dialect parsed = gsp::dialect_for_queries(dialect);
  const Signature none{TypeSignature::nullary(), planner::Volatility::Stable};
  // A time or a timestamp takes a precision (LOCALTIME(3)), which is judged as the other moments'.
  const Signature precise{TypeSignature::one_of({TypeSignature::nullary(), TypeSignature::exact({DataType::int64()})}),
                          planner::Volatility::Stable};
  for (const std::string& n : scalar_names) {
    const auto family = gsp::bare_call_family(parsed, base::ascii_lower(n));
    if (!family) continue;
    const DataType type = *family == gsp::CallFamily::Text   ? DataType::utf8()
                          : *family == gsp::CallFamily::Date ? DataType::date32()
                          : *family == gsp::CallFamily::Time ? DataType::time64(planner::TimeUnit::Nanosecond)
                                                             : DataType::timestamp(planner::TimeUnit::Nanosecond);
    // A builtin of the family keeps its own forms (CURRENT_TIMESTAMP(3)).
    if (const planner::ScalarUdfPtr known = session.scalar_function(n))
      if (const auto ret = known->return_type({}); ret && ret->family() == type.family()) continue;
    const bool moment = *family == gsp::CallFamily::Time || *family == gsp::CallFamily::Timestamp;
    session.register_scalar(std::make_shared<StubScalar>(n, fixed(type), moment ? precise : none));
  }
}

}  // namespace quorlane::validate
