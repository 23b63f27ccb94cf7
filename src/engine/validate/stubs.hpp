// Validation-only functions: planning-time descriptions of functions the planner lacks, so
// that dialect SQL calling them plans. A stub answers every planning question and refuses to
// run.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/common/sql_dialect.hpp"
#include "sql/dialect_type.hpp"

namespace quorlane::validate {

// A fixed type, or the type of the argument at a position (the null type when it is absent).
struct StubReturn {
  std::variant<planner::DataType, std::size_t> rule;
  planner::DataType type_for(std::span<const planner::DataType> args) const;
  std::string debug() const;
};

// One or more arguments of any types; a call without arguments is refused.
planner::Signature any_arity_signature();
// No arguments, or one or more of any types.
planner::Signature zero_or_any_signature();

class StubScalar final : public planner::ScalarUDF {
 public:
  // `guessed`: a name no vocabulary holds, typed as its first argument only to go on planning.
  StubScalar(std::string name, StubReturn ret, planner::Signature signature, bool guessed = false);
  std::string debug() const override;
  bool type_unknown() const override { return guessed_; }
  const std::string& name() const override { return name_; }
  const planner::Signature& signature() const override { return signature_; }
  planner::Result<planner::DataType> return_type(std::span<const planner::DataType> args) const override;
  planner::Result<planner::ScalarValue> invoke(std::span<const planner::ScalarValue> args) const override;
  const StubReturn& ret() const { return ret_; }

 private:
  std::string name_;
  StubReturn ret_;
  planner::Signature signature_;
  bool guessed_ = false;
};

class StubAggregate final : public planner::AggregateUDF {
 public:
  StubAggregate(std::string name, StubReturn ret, planner::Signature signature, bool counts_rows = false);
  std::string debug() const override;
  const std::string& name() const override { return name_; }
  const planner::Signature& signature() const override { return signature_; }
  planner::Result<planner::DataType> return_type(std::span<const planner::DataType> args) const override;
  planner::Result<void> create_accumulator() const override;
  bool counts_rows() const override { return counts_rows_; }
  const StubReturn& ret() const { return ret_; }

 private:
  std::string name_;
  StubReturn ret_;
  planner::Signature signature_;
  bool counts_rows_;
};

// The fixed catalogue. A name the planner already knows keeps the planner's function unless
// the row replaces it.
void register_stub_functions(planner::SessionState& session);
// A stub for every name the session knows neither as a scalar nor as an aggregate, of the class
// the dialect's vocabulary lists it in (else of its use), typed loosely; aggregates first.
void register_missing_stubs(planner::SessionState& session, const std::vector<std::string>& scalar_names,
                            const std::vector<std::string>& aggregate_names, vernatic::DialectType dialect);
// The calls without parentheses whose value the dialect's engine types in another family than
// the session's function of their name, or that the session lacks, typed as the engine types
// them, for the names a statement calls.
void register_typed_calls(planner::SessionState& session, const std::vector<std::string>& scalar_names,
                         SqlDialect dialect);

}  // namespace quorlane::validate
