/*
 * Checks the shared table that says, for each reader, which SQL function names count as aggregates
 * or windows. The first test rebuilds three aggregate lists by including the .def tables of the
 * planner, the validator and the SQL bridge under local macros, and compares each with the
 * matching column of the shared table. The other two ask single names of single readers, where the
 * same name may get different answers. Names are brought to upper case and sorted before lists are
 * compared, so neither letter case nor row order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "engine/text/function_classes.hpp"

namespace {

using quorlane::text::AggregateReader;
using quorlane::text::aggregate_names;
using quorlane::text::aggregates_for;
using quorlane::text::WindowReader;
using quorlane::text::windows_for;

// Upper-casing comes before sorting, because lower-case letters sort after upper-case ones and
// mixed spellings would otherwise end up in different orders. Duplicates are kept, so a name
// listed twice on one side only makes the comparison fail.
std::vector<std::string> sorted_upper(std::vector<std::string> names) {
  for (std::string& n : names) n = quorlane::base::ascii_upper(n);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> column(AggregateReader reader) {
  std::vector<std::string> out;
  for (std::string_view n : aggregate_names(reader)) out.emplace_back(n);
  return sorted_upper(out);
}

// The three tables that carry their own aggregate flag, read whole.
std::vector<std::string> planner_aggregates() {
  // The .def rows expand inside this initializer list: a scalar row becomes nothing, an aggregate
  // row becomes its name and a comma.
  std::vector<std::string> out = {
#define QL_SCALAR(...)
#define QL_AGGREGATE(name, ...) name,
#include "engine/planner/functions/builtins.def"
#undef QL_SCALAR
#undef QL_AGGREGATE
  };
  return sorted_upper(out);
}

// The validator splits its aggregates over three row kinds, plain, count and ordered; all three
// give a name here and only the scalar rows vanish. A new kind of row in the .def needs a macro
// here too.
std::vector<std::string> validator_aggregates() {
  std::vector<std::string> out = {
#define QL_SCALAR_STUB(...)
#define QL_AGGREGATE_STUB(name, ret) name,
#define QL_COUNT_STUB(name, ret) name,
#define QL_ORDERED_STUB(name, ret) name,
#include "engine/validate/stubs.def"
#undef QL_SCALAR_STUB
#undef QL_AGGREGATE_STUB
#undef QL_COUNT_STUB
#undef QL_ORDERED_STUB
  };
  return sorted_upper(out);
}

std::vector<std::string> fact_aggregates() {
  std::vector<std::string> out;
// These rows carry the flag as an argument, so each expands to a statement and not to a list
// element.
#define QL_FUNCTION_NAME(kind, name, aggregate) \
  if (aggregate) out.emplace_back(name);
#include "engine/sqlbridge/function_names.def"
#undef QL_FUNCTION_NAME
  return sorted_upper(out);
}

// Whole lists are compared, so a name added to or removed from just one side fails.
TEST(FunctionClasses, TheTablesWithTheirOwnFlagsAgreeWithTheirColumns) {
  EXPECT_EQ(column(AggregateReader::Planner), planner_aggregates());
  EXPECT_EQ(column(AggregateReader::Validator), validator_aggregates());
  EXPECT_EQ(column(AggregateReader::Facts), fact_aggregates());
}

TEST(FunctionClasses, EachReaderAsksItsOwnColumnInAnyLetterCase) {
  struct Case {
    std::string_view name;
    AggregateReader reader;
    bool aggregates;
  };
  // Near misses such as "summ" and "count_bi", and the empty name, show that the whole name must
  // match.
  const Case cases[] = {
      {"sum", AggregateReader::Transform, true},     {"Stddev", AggregateReader::Rewrite, true},
      {"MEDIAN", AggregateReader::Transform, false},  // the tracker's seven: MEDIAN gives "transform"
      {"median", AggregateReader::Lineage, true},    {"mean", AggregateReader::Item, true},
      {"mean", AggregateReader::Lineage, false},     {"count_big", AggregateReader::Validator, true},
      {"count_bi", AggregateReader::Validator, false}, {"", AggregateReader::Lineage, false},
      {"upper", AggregateReader::Lineage, false},    {"summ", AggregateReader::Item, false},
      // The constant reader takes windows as values of their rows; the lineage builder does not.
      {"Every", AggregateReader::Filter, true},      {"string_agg", AggregateReader::Filter, false},
      {"row_number", AggregateReader::Constant, true}, {"lag", AggregateReader::Lineage, false},
      {"median", AggregateReader::Constant, false},
      // A join's duplicated rows: lint reports every sum, average and count they inflate, the
      // semantic rule only the ones each duplicate adds to.
      {"total", AggregateReader::Inflate, true},     {"Avg", AggregateReader::Inflate, true},
      {"max", AggregateReader::Inflate, false},      {"total", AggregateReader::Lineage, false},
      {"avg", AggregateReader::Duplicated, false},   {"Count", AggregateReader::Duplicated, true},
      {"sum_distinct", AggregateReader::Duplicated, false},
  };
  for (const Case& c : cases) {
    // The check below prints only two booleans, so the trace names the row that failed.
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(aggregates_for(c.reader, c.name), c.aggregates);
  }
}

// The window columns share the rows: SUM is unwrapped before OVER but reported by no window rule.
TEST(FunctionClasses, WindowReadersAskTheirOwnColumns) {
  struct Case {
    std::string_view name;
    WindowReader reader;
    bool windows;
  };
  // One name can be in one column and out of another: nth_value is true for Partition and false
  // for Unwrap.
  const Case cases[] = {
      {"sum", WindowReader::Unwrap, true},        {"sum", WindowReader::Partition, false},
      {"Dense_Rank", WindowReader::Ranking, true}, {"ntile", WindowReader::Ranking, false},
      {"NTH_VALUE", WindowReader::Partition, true}, {"nth_value", WindowReader::Unwrap, false},
      {"rank", WindowReader::Partition, true},    {"median", WindowReader::Unwrap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(windows_for(c.reader, c.name), c.windows);
  }
}

}  // namespace
