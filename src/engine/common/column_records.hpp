// The SQL engine's column analysis as the lineage builder takes it: one record per output
// column and source the engine could see, and the problems it met.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane {

// One step between a source and an output column: its SQL and what the step did.
struct LensStep {
  std::string expression;
  std::string step_type;
  bool operator==(const LensStep&) const = default;
};

template <class W>
void describe(const LensStep& s, W& w) {
  w.field("expression", s.expression);
  w.field("step_type", s.step_type);
}

struct ColumnRecord {
  std::string qualifier;  // the table or qualifier the column was read through; empty when none
  std::string column;
  std::string target;
  std::string lineage_text;
  std::vector<LensStep> lens_steps;  // from the source to the output column
  std::uint8_t lens_type = 0;        // 0 passed through, 1 renamed, 2 computed
  std::uint8_t kind = 0;             // 0 table column, 1 star, 2 placeholder, 3 column without a table
};

struct ColumnRecords {
  std::vector<ColumnRecord> records;
  std::vector<std::pair<std::string, std::string>> errors;  // (output column or "*", message)
};

// The analysis of one text in one dialect. It runs on whatever stack its caller gives it.
using ColumnAnalysis = ColumnRecords (*)(std::string_view sql, SqlDialect dialect);

}  // namespace quorlane
