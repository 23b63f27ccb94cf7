// Case tables generated from the Unicode character database (see case_tables.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorlane::base::case_detail {

struct CaseMapping {
  char32_t from;
  char32_t to[3];  // unused slots are 0
};
struct CodeRange {
  char32_t first, last;
};

extern const CaseMapping kLowerMap[];
extern const CaseMapping kUpperMap[];
extern const CodeRange kCasedRanges[];
extern const CodeRange kCaseIgnorableRanges[];
extern const std::size_t kLowerMapSize;
extern const std::size_t kUpperMapSize;
extern const std::size_t kCasedRangesSize;
extern const std::size_t kCaseIgnorableRangesSize;

}  // namespace quorlane::base::case_detail
