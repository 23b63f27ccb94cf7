/*
 * Turns the differences a check found into a verdict with a confidence, or the reasons it could
 * not decide into a refusal, and prints string lists as quoted, escaped text. Each severity
 * carries a fixed penalty, which the verdict takes off a starting confidence of 1. Only a verdict
 * sets decidable; a refusal leaves it false.
 */
#include "engine/equivalence/result.hpp"

#include <algorithm>
#include <cstdio>

namespace quorlane::equivalence {

std::string_view severity_name(DifferenceSeverity s) {
  switch (s) {
    case DifferenceSeverity::Structural: return "structural";
    case DifferenceSeverity::Semantic: return "semantic";
    case DifferenceSeverity::Minor: return "minor";
  }
  return "minor";
}

double severity_penalty(DifferenceSeverity s) {
  switch (s) {
    case DifferenceSeverity::Structural: return 0.4;
    case DifferenceSeverity::Semantic: return 0.25;
    case DifferenceSeverity::Minor: return 0.05;
  }
  return 0.0;
}

EquivalenceResult verdict(std::vector<EquivalenceDifference> differences, bool output_compatible) {
  EquivalenceResult r;
  r.output_compatible = output_compatible;
  r.decidable = true;
  if (output_compatible && differences.empty()) {
    r.equivalent = true;
    r.confidence = 0.95;
    return r;
  }
  // Subtracted one at a time, in list order: the figures are compared bit for bit.
  double c = 1.0;
  // One Structural or Semantic difference rules out equivalence whatever the confidence: a lone
  // Semantic one leaves 0.75, above the 0.7 bar, yet still fails.
  bool blocking = false;
  for (const auto& d : differences) {
    c -= severity_penalty(d.severity);
    blocking = blocking || d.severity != DifferenceSeverity::Minor;
  }
  if (output_compatible) {
    r.confidence = std::max(c, 0.0);
    // Minor differences fail only by adding up: five leave about 0.75 and pass, seven about 0.65
    // and fail.
    r.equivalent = !blocking && r.confidence >= 0.7;
  } else {
    // Incompatible output costs 0.3 more, so one Semantic difference gives about 0.45; an empty
    // list still ends here, at 0.7 and not equivalent.
    r.confidence = std::max(c - 0.3, 0.0);
    r.equivalent = false;
  }
  r.differences = std::move(differences);
  return r;
}

EquivalenceResult undecidable(std::vector<std::string> reasons) {
  EquivalenceResult r;
  r.validation_errors = std::move(reasons);
  return r;
}

namespace {
std::string debug_items(const std::vector<std::string>& items, char open, char close) {
  std::string out(1, open);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (char ch : items[i]) {
      // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
      // control characters; unsigned, they are copied unchanged.
      const unsigned char c = static_cast<unsigned char>(ch);
      switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
          } else {
            out += ch;
          }
      }
    }
    out += '"';
  }
  out += close;
  return out;
}
}  // namespace

std::string list_debug(const std::vector<std::string>& items) { return debug_items(items, '[', ']'); }
std::string set_debug(const std::vector<std::string>& items) { return debug_items(items, '{', '}'); }

}  // namespace quorlane::equivalence
