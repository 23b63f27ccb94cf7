// Tables of function-writer cases: a tree, the settings it is written with, the text it must
// give. Shared by the tests of the function writers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace vernatic::gentest {

// A change of one setting on top of a dialect's settings.
using Tweak = std::function<void(GeneratorConfig&)>;

inline void lower_kw(GeneratorConfig& c) { c.uppercase_keywords = false; }
inline void names_lower(GeneratorConfig& c) { c.function_name_case = FunctionNameCase::Lower; }
inline void names_as_written(GeneratorConfig& c) { c.function_name_case = FunctionNameCase::AsWritten; }
inline void names_upper(GeneratorConfig& c) { c.function_name_case = FunctionNameCase::Upper; }

struct FnCase {
  const char* what;
  std::function<Expression()> make;
  std::optional<D> d;
  std::string want;
  Tweak tweak = {};
};

inline void check_cases(const std::vector<FnCase>& cases) {
  for (const FnCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " for " + (c.d ? std::string(dialect_name(*c.d)) : std::string("no dialect")));
    GeneratorConfig cfg = config_of(c.d);
    if (c.tweak) c.tweak(cfg);
    EXPECT_EQ(gen_with(c.make(), cfg), c.want);
  }
}

// The call cases of the scalar, miscellaneous and generic call writers: `lower` writes the
// keywords in lower case.
struct CallCase {
  const char* label;
  std::function<Expression()> make;
  std::optional<D> dialect;
  const char* expected;
  bool lower = false;
};

inline void run_call_cases(const std::vector<CallCase>& cases) {
  for (const CallCase& c : cases) {
    const Expression e = c.make();
    const std::string got = c.lower ? gen_with(e, lower_keywords(c.dialect)) : gen(e, c.dialect);
    EXPECT_EQ(got, c.expected) << c.label << " for " << (c.dialect ? dialect_name(*c.dialect) : "no dialect");
  }
}

// A node kind whose payload is built by `fill`.
template <Kind K>
Expression node_of(std::function<void(typename KindPayload<K>::type&)> fill) {
  typename KindPayload<K>::type p{};
  fill(p);
  return Expression::make<K>(std::move(p));
}

// A child whose writer fails under strict settings (strict_error): a node kind no dialect writes.
inline Expression failing_child() { return unwritable(); }
inline const char* kFailingChildError = "Generation error: unsupported expression";

}  // namespace vernatic::gentest
