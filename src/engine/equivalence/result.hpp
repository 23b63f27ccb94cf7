// What one equivalence check answers: the verdict, its confidence, the differences found by
// aspect, or the reasons it refused to decide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlane::equivalence {

enum class DifferenceSeverity { Structural, Semantic, Minor };
std::string_view severity_name(DifferenceSeverity s);  // "structural", "semantic", "minor"
double severity_penalty(DifferenceSeverity s);

struct EquivalenceDifference {
  std::string aspect;
  std::string description;
  DifferenceSeverity severity = DifferenceSeverity::Minor;
};
template <class W>
void describe(const EquivalenceDifference& d, W& w) {
  w.field("aspect", d.aspect);
  w.field("description", d.description);
  w.field("severity", std::string(severity_name(d.severity)));
}

struct EquivalenceResult {
  bool equivalent = false;
  double confidence = 0.0;
  std::vector<EquivalenceDifference> differences;
  bool output_compatible = false;
  bool decidable = false;
  std::vector<std::string> validation_errors;
};
template <class W>
void describe(const EquivalenceResult& r, W& w) {
  w.field("equivalent", r.equivalent);
  w.field("confidence", r.confidence);
  w.field("differences", r.differences);
  w.field("output_compatible", r.output_compatible);
  w.field("decidable", r.decidable);
  w.field("validation_errors", r.validation_errors);
}

EquivalenceResult verdict(std::vector<EquivalenceDifference> differences, bool output_compatible);
EquivalenceResult undecidable(std::vector<std::string> reasons);

// ["a", "b"] and {"a", "b"}, with \" \\ \n \t \r and \u{hex} escapes.
std::string list_debug(const std::vector<std::string>& items);
std::string set_debug(const std::vector<std::string>& items);

}  // namespace quorlane::equivalence
