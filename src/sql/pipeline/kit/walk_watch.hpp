// What a rewrite walk can tell an onlooker about the nodes it changes, so that what the onlooker
// knows of the tree (a statement's kind scan) can follow the walk instead of being made anew.
#pragma once

#include <bitset>
#include <cstddef>

#include "sql/ast/ast.hpp"

namespace vernatic {

class WalkWatch {
 public:
  // A rule's answer other than "unchanged", in its slot: any node below it may be new.
  virtual void built(const Expression& answer) = 0;
  // A node whose subtree held such an answer, once the walk is done with the node: the node may
  // be the same, but what it holds is not.
  virtual void above(const Expression& node) = 0;
  // Whether a node of kind `k` is to be told to above(): the watch has nothing to learn from the
  // others beyond their kind, which a node keeps while only what is below it changes.
  bool judges(Kind k) const noexcept { return judged_[static_cast<std::size_t>(k)]; }

 protected:
  ~WalkWatch() = default;
  std::bitset<std::size_t{kKindCount} + 1> judged_;
};

}  // namespace vernatic
