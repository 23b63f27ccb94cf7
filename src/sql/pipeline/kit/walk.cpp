// The parts of the rewrite walk that do not depend on the pass: where the walk finds the children
// of the kinds it takes apart, and its own errors.
#include "sql/pipeline/kit/walk.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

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

void WalkStore::copy_uncopied() {
  for (std::size_t i = kept.size() - uncopied; i < kept.size(); ++i) kept[i].copy = kept[i].slot->clone();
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
