// A bound on the nodes one piece of work may copy with clone(). A rewrite that repeats an operand
// (a NULL-guarded GREATEST, a COALESCE spelled as CASE, BETWEEN as its two comparisons, a simple
// CASE as searched ...) copies it; nested, each level copies the copies, and the tree doubles per
// level. Under a budget every copied node is counted and every released node given back, so that
// the tree may grow by the budget however often a rewrite copies a part and drops it; the copy
// that would pass the bound throws CopyBudgetExceeded instead, which the owner of the budget turns into a refusal naming the
// construct that was being copied (the innermost CopyingFor). Without a budget nothing is counted.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace vernatic {

class Expression;

// The nodes of a tree, counted without recursion.
std::size_t tree_nodes(const Expression& root);

class CopyBudgetExceeded : public std::exception {
 public:
  CopyBudgetExceeded(std::string_view construct, std::size_t limit) : construct_(construct), limit_(limit) {}
  const char* what() const noexcept override { return "a rewrite copied more nodes than its budget"; }
  // The construct being copied when the bound was reached; empty where no rewrite named one.
  const std::string& construct() const noexcept { return construct_; }
  std::size_t limit() const noexcept { return limit_; }

 private:
  std::string construct_;
  std::size_t limit_;
};

// While alive, the thread's clones may copy at most `nodes` nodes more than it releases (within
// any budget already open: a nested budget never widens the outer one, and what it copies counts
// there).
class CopyBudget {
 public:
  explicit CopyBudget(std::size_t nodes) noexcept;
  ~CopyBudget();
  CopyBudget(const CopyBudget&) = delete;
  CopyBudget& operator=(const CopyBudget&) = delete;

 private:
  std::size_t outer_left_;
  std::size_t outer_limit_;
  std::size_t start_;
};

// While alive, a copy past the budget names the construct: a text that outlives the label (a
// literal, a row of a table), or the construct of a node, whose words the label keeps itself (the
// call's name upper-cased, else the kind's), since the node may be gone by the time it is read.
class CopyingFor {
 public:
  explicit CopyingFor(std::string_view construct) noexcept;
  explicit CopyingFor(const Expression& node) noexcept;
  ~CopyingFor();
  CopyingFor(const CopyingFor&) = delete;
  CopyingFor& operator=(const CopyingFor&) = delete;

 private:
  std::string_view outer_;
  char words_[32];
};

}  // namespace vernatic
