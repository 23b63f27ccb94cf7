// generate_tests through the entry the Python function calls, against the planner targets'
// schema: the lists come back sorted and free of repeats, every case has a known category
// and the inputs its category gives it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

namespace {

using namespace quorlane;

bool sorted_unique(const std::vector<std::string>& v) {
  return std::adjacent_find(v.begin(), v.end(), [](const auto& a, const auto& b) { return a >= b; }) == v.end();
}

}  // namespace

int quorlane::fuzz::run_testgen(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::python_text(text)) return 0;
  auto r = bindings::generate_tests(text, fuzz::shop_schema());
  if (!r) fuzz::property_failed("generate_tests failed: " + r.error().text());
  if (r->sql != text) fuzz::property_failed("the text is not given back as it came");
  if (!sorted_unique(r->columns_analyzed) || !sorted_unique(r->tables_referenced))
    fuzz::property_failed("a name list is not sorted or holds a repeat");
  static const std::set<std::string> kCategories = {"boundary", "null", "empty", "type_edge", "join", "where_clause"};
  for (const auto& c : r->test_cases) {
    if (!kCategories.count(c.category)) fuzz::property_failed("unknown category " + c.category);
    // A case's first input is the value it is about (empty-table and join cases may have none); the
    // others set the columns its conditions read, at most 16 of them.
    const bool about_a_value = !(c.category == "empty" || c.category == "join");
    if ((about_a_value && c.inputs.empty()) || c.inputs.size() > 17)
      fuzz::property_failed(c.name + ": wrong number of inputs");
    for (const auto& input : c.inputs)
      if (input.data_type.empty()) fuzz::property_failed(c.name + ": an input without a type");
  }
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
