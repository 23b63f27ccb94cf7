// The sink that rules report their findings into. A rule that finds something reports it and
// goes on; nothing unwinds, and a rule never decides whether the call failed. Each rule family
// declares its own finding record (its rule id, its severity, the message and, where known, a
// suggestion and a line and column) and its result record takes the findings when the rules
// have run.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace quorlane {

template <class Finding>
class Diagnostics {
 public:
  void report(Finding finding) { found_.push_back(std::move(finding)); }

  // In the order reported.
  std::span<const Finding> all() const { return found_; }
  std::size_t size() const { return found_.size(); }
  bool empty() const { return found_.empty(); }
  std::vector<Finding> take() && { return std::move(found_); }

 private:
  std::vector<Finding> found_;
};

}  // namespace quorlane
