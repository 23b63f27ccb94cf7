// A transpile case of a dialect transform: source, target, SQL in, SQL out.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "sql/pipeline/schedule.hpp"

namespace vernatic::transform_test {

struct Case {
  DialectType source;
  DialectType target;
  std::string_view in;
  std::string_view out;
};

inline std::string transpiled(const Case& c) {
  auto out = lib::transpile(c.in, c.source, c.target);
  if (!out) return "error: " + out.error().to_string();
  std::string joined;
  for (const std::string& s : *out) joined += (joined.empty() ? "" : "; ") + s;
  return joined;
}

inline void expect_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(transpiled(c), c.out);
  }
}

}  // namespace vernatic::transform_test
