// PII classification of schema columns from their names and tags alone, with a masking
// expression for the schema's dialect. Nothing is cached and nothing fails.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::safety {

enum class PiiCategory : std::uint8_t {
  Email, Phone, SSN, Name, Address, Financial, Health, DateOfBirth, IPAddress, Custom, None
};
std::string_view category_name(PiiCategory c);

struct PiiClassification {
  PiiCategory category = PiiCategory::None;
  std::string custom;  // the text of a Custom category
  bool operator==(const PiiClassification&) const = default;
};

enum class RiskLevel : std::uint8_t { None, Low, Medium, High };
std::string_view risk_level_name(RiskLevel r);

struct PiiColumnClassification {
  std::string table;
  std::string column;
  PiiClassification classification;
  double confidence = 0.0;
  std::string detection_method;
  std::optional<std::string> suggested_masking;
};

template <class W>
void write_classification(const PiiClassification& c, W& w) {
  if (c.category == PiiCategory::Custom)
    w.field("classification", std::map<std::string, std::string>{{"Custom", c.custom}});
  else
    w.field("classification", record::Name{category_name(c.category)});
}

template <class W>
void describe(const PiiColumnClassification& r, W& w) {
  w.field("table", r.table);
  w.field("column", r.column);
  write_classification(r.classification, w);
  w.field("confidence", r.confidence);
  w.field("detection_method", record::Name{r.detection_method});
  w.field("suggested_masking", r.suggested_masking);
}

struct PiiClassificationResult {
  std::vector<PiiColumnClassification> columns;
  std::uint64_t pii_count = 0;
  std::uint64_t total_columns = 0;
  RiskLevel risk_level = RiskLevel::None;
};

template <class W>
void describe(const PiiClassificationResult& r, W& w) {
  w.field("columns", r.columns);
  w.field("pii_count", r.pii_count);
  w.field("total_columns", r.total_columns);
  w.field("risk_level", record::Name{risk_level_name(r.risk_level)});
}

PiiClassificationResult classify_pii(const schema::SchemaDefinition& schema);
PiiColumnClassification classify_column(std::string_view table, const schema::ColumnDef& column, SqlDialect dialect);

// The verdict of the name alone, and its confidence.
std::optional<PiiClassification> classify_name(std::string_view name);
double name_confidence(std::string_view lowered_name, const PiiClassification& c);
bool is_credential_name(std::string_view lowered_name);
// The masking expression for a sensitive category; nothing for None. `keeps_quotes`: the column's
// name is always quoted (the schema's DDL quoted it against the dialect's fold).
std::optional<std::string> masking_expression(const PiiClassification& c, std::string_view column, SqlDialect dialect,
                                              bool keeps_quotes = false);
// Whether the text of one expression is a masking expression this classifier suggests for a
// column of that name (in any dialect's templates, the column written with or without its
// qualifiers and quotes), read in `dialect`.
bool is_masking_expression(std::string_view expression, std::string_view column, SqlDialect dialect);

}  // namespace quorlane::safety
