// What the planner tests share: unwrapping results, small tables and scans.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner::testing {

// The value of a result that must have succeeded.
template <typename T>
T ok(Result<T> r) {
  if (!r) {
    ADD_FAILURE() << "unexpected error: " << r.error().to_string();
    throw std::runtime_error(r.error().to_string());
  }
  return std::move(r).value();
}

// The rendered error of a result that must have failed.
template <typename T>
std::string err(const Result<T>& r) {
  if (r) return "<no error>";
  return r.error().to_string();
}

inline std::shared_ptr<const SchemaOnlyTableProvider> table(std::string name, std::vector<Field> fields) {
  return std::make_shared<const SchemaOnlyTableProvider>(std::move(name),
                                                        std::make_shared<const TableSchema>(TableSchema{std::move(fields)}));
}

inline PlanPtr scan(const std::string& name, std::vector<Field> fields) {
  return ok(make_table_scan(TableReference::bare(name), table(name, std::move(fields))));
}

inline TableReference t(std::string name) { return TableReference::bare(std::move(name)); }

// "t.a: Int32 NOT NULL, b: Utf8" - a schema in one line, for comparing plan schemas.
inline std::string fields_text(const PlanSchema& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i) out += ", ";
    out += s.at(i).flat_name();
    out += ": ";
    out += s.at(i).field.data_type().debug();
    if (!s.at(i).field.is_nullable()) out += " NOT NULL";
  }
  return out;
}

// A function like the validator's stubs: any arguments, a fixed type or an argument's type.
class StubLike final : public ScalarUDF {
 public:
  StubLike(std::string name, TypeSignature sig, std::optional<DataType> fixed, std::size_t same_as_arg = 0)
      : name_(std::move(name)), sig_{std::move(sig), Volatility::Immutable}, fixed_(std::move(fixed)), arg_(same_as_arg) {}
  std::string debug() const override { return "StubLike { name: \"" + name_ + "\", signature: " + sig_.debug() + " }"; }
  const std::string& name() const override { return name_; }
  const Signature& signature() const override { return sig_; }
  Result<DataType> return_type(std::span<const DataType> args) const override {
    if (fixed_) return *fixed_;
    return arg_ < args.size() ? args[arg_] : DataType::null();
  }

 private:
  std::string name_;
  Signature sig_;
  std::optional<DataType> fixed_;
  std::size_t arg_;
};

inline ScalarUdfPtr stub(std::string name, std::optional<DataType> fixed = std::nullopt, std::size_t arg = 0) {
  return std::make_shared<const StubLike>(std::move(name), TypeSignature::variadic_any(), std::move(fixed), arg);
}

}  // namespace quorlane::planner::testing
