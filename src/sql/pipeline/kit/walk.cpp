// The parts of the rewrite walk that do not depend on the pass: where the walk finds the children
// of the kinds it takes apart, and its own errors.
#include "sql/pipeline/kit/walk.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "sql/ast/for_each_child.hpp"

namespace vernatic::walk_detail {

Expression* unary_child(Expression& node) noexcept {
  switch (node.kind()) {
#define QL_WALK_UNARY(K) case Kind::K: return &node.get<Kind::K>().this_;
#include "sql/pipeline/kit/walk_kinds.def"
    default: return nullptr;
  }
}

BinarySlots binary_children(Expression& node) noexcept {
  switch (node.kind()) {
#define QL_WALK_BINARY(K) \
  case Kind::K: return {&node.get<Kind::K>().left, &node.get<Kind::K>().right};
#include "sql/pipeline/kit/walk_kinds.def"
    default: return {};
  }
}

std::vector<Expression>* list_children(Expression& node) noexcept {
  switch (node.kind()) {
#define QL_WALK_LIST(K, field) case Kind::K: return &node.get<Kind::K>().field;
#include "sql/pipeline/kit/walk_kinds.def"
    default: return nullptr;
  }
}

SetOpSlots set_op_children(Expression& node) noexcept {
  switch (node.kind()) {
#define QL_WALK_SET_OP(K)                                   \
  case Kind::K: {                                           \
    auto& r = node.get<Kind::K>();                          \
    return {&r.left, &r.right, &r.with};                    \
  }
#include "sql/pipeline/kit/walk_kinds.def"
    default: return {};
  }
}

namespace {

// A store grown past these by a very large statement is given back rather than kept.
constexpr std::size_t kKeptTasks = 4096;
constexpr std::size_t kKeptSteps = 256;

struct StorePool {
  std::vector<std::unique_ptr<WalkStore>> idle;
};
thread_local StorePool tl_pool;

}  // namespace

void WalkStore::grow() { tasks.resize(tasks.empty() ? 64 : tasks.size() * 2); }

namespace {

// A slot smaller than this is copied: what a chain of them holds is bounded by the depth.
constexpr std::size_t kSharedFrom = 64;

// Where `target`, a slot in the subtree at `live`, stands in `original`, a copy of that subtree:
// the path of child positions from `live` down to it, read in `original`, searched breadth first
// through at most `most` nodes. Null where it is not found, or what stands there is not as the
// slot is now (a sibling changed its number of children since the copy was made).
const Expression* counterpart(const Expression& live, const Expression& original, const Expression* target,
                              std::size_t most) {
  struct Seen {
    const Expression* node;
    std::size_t parent;
    std::size_t position;
  };
  std::vector<Seen> seen{{&live, 0, 0}};
  std::vector<const Expression*> children;
  for (std::size_t at = 0; at < seen.size() && seen.size() <= most; ++at) {
    children.clear();
    gather_children(*seen[at].node, children);
    for (std::size_t k = 0; k < children.size(); ++k) {
      if (children[k] != target) {
        seen.push_back({children[k], at, k});
        continue;
      }
      std::vector<std::size_t> path{k};
      for (std::size_t up = at; up != 0; up = seen[up].parent) path.push_back(seen[up].position);
      const Expression* there = &original;
      for (std::size_t step = path.size(); step-- > 0;) {
        children.clear();
        gather_children(*there, children);
        if (path[step] >= children.size()) return nullptr;
        there = children[path[step]];
      }
      return *there == *target ? there : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void WalkStore::copy_uncopied() {
  for (std::size_t i = kept.size() - uncopied; i < kept.size(); ++i) {
    KeptSlot& k = kept[i];
    // Nothing below a slot is touched before its walk began, so a large one is found as it is in
    // the copy of the slot around it (the outer copy was made before this walk began).
    if (i > 0) {
      const KeptSlot& outer = kept[i - 1];
      const Expression& original = outer.within ? *outer.within : outer.copy;
      if (const std::size_t size = tree_nodes(*k.slot); size >= kSharedFrom)
        if ((k.within = counterpart(*outer.slot, original, k.slot, 4 * kSharedFrom + size))) continue;
    }
    k.copy = k.slot->clone();
  }
  uncopied = 0;
}

StoreLease::StoreLease() {
  if (tl_pool.idle.empty()) {
    store_ = new WalkStore;
  } else {
    store_ = tl_pool.idle.back().release();
    tl_pool.idle.pop_back();
  }
}

StoreLease::~StoreLease() {
  std::unique_ptr<WalkStore> store(store_);
  store->top = 0;
  // Left open only by an exception through the walk.
  store->kept.clear();
  store->uncopied = 0;
  if (store->tasks.size() > kKeptTasks || store->steps.capacity() > kKeptSteps) return;
  // Only a few walks are ever open at once on a thread.
  if (tl_pool.idle.size() >= 4) return;
  tl_pool.idle.push_back(std::move(store));
}

Error internal(const char* message) { return Error::internal(message); }

Error non_join_answer() { return Error::parse(0, 0, 0, 0, "Join transformation returned non-join expression"); }

Error non_ordered_answer() {
  return Error::parse(0, 0, 0, 0, "Ordered transformation returned non-Ordered expression");
}

DataType unknown_type() { return DataType(DataType::Custom{"UNKNOWN"}); }

std::vector<Expression> take_last(std::vector<Expression>& results, std::size_t n) {
  const auto from = results.end() - static_cast<std::ptrdiff_t>(n);
  std::vector<Expression> out(std::make_move_iterator(from), std::make_move_iterator(results.end()));
  results.erase(from, results.end());
  return out;
}

void put_last(std::vector<Expression>& list, std::vector<Expression>& results, std::size_t n) {
  const auto from = results.end() - static_cast<std::ptrdiff_t>(n);
  std::move(from, results.end(), list.begin());
  results.erase(from, results.end());
}

}  // namespace vernatic::walk_detail
