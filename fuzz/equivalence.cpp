// The equivalence check of two texts (split at the first NUL byte; without one, the text against
// itself) in the dialect the first byte selects: no crash, no stack overflow, a result that agrees
// with itself, a query equivalent to itself unless its rows are the engine's choice among ties,
// and the same verdict both ways round.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/equivalence/check.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_equivalence(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  const auto dialect = static_cast<SqlDialect>(in.head[0] % kSqlDialectNames.size());
  const std::size_t nul = in.text.find('\0');
  const std::string_view a = in.text.substr(0, nul);
  const std::string_view b = nul == std::string_view::npos ? a : in.text.substr(nul + 1);
  const auto check = [&](std::string_view x, std::string_view y) {
    const auto r = equivalence::check_equivalence(x, y, fuzz::shop_schema(), dialect);
    if (r.confidence < 0.0 || r.confidence > 1.0) fuzz::property_failed("a confidence outside 0 to 1");
    if (r.decidable != r.validation_errors.empty()) fuzz::property_failed("decidable disagrees with its reasons");
    if (r.equivalent && (!r.decidable || !r.output_compatible)) fuzz::property_failed("equivalent without a decision");
    return r;
  };
  const auto self = check(a, a);
  // Rows or values picked among ties (LIMIT, DISTINCT ON, an ordered aggregate or window without
  // a deciding order) may differ between two runs of one text.
  const bool ties = !self.differences.empty() &&
                    std::all_of(self.differences.begin(), self.differences.end(), [](const auto& d) {
                      return d.description.find("the engine's choice") != std::string::npos;
                    });
  if (self.decidable && !self.equivalent && !ties) fuzz::property_failed("a query not equivalent to itself");
  if (b != a && check(a, b).equivalent != check(b, a).equivalent) fuzz::property_failed("a verdict that depends on the order");
  return 0;
}
