// A read-only search of a whole tree, for passes whose rewrite walk changes nothing on most
// statements: the pass asks first whether any node could change and returns the statement as it
// is when none can, which costs one scan instead of a walk that moves every node.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/for_each_child.hpp"

namespace vernatic::xform {

// The work list of the searches, kept per thread: growing a fresh list for every statement cost
// more than most searches. A search started from inside another's test takes a list of its own;
// a list grown past a few thousand entries by a huge statement is given back when the search ends.
class SearchList {
 public:
  SearchList() : list_(busy() ? own_ : kept()) {
    if (&list_ != &own_) busy() = true;
  }
  ~SearchList() {
    if (&list_ == &own_) return;
    busy() = false;
    if (list_.capacity() > 4096) std::vector<const Expression*>().swap(list_);
  }
  SearchList(const SearchList&) = delete;
  SearchList& operator=(const SearchList&) = delete;
  std::vector<const Expression*>& get() { return list_; }

 private:
  // Out of line, so that the search loop holds the list's address instead of asking for the
  // thread's copy again at every node.
  [[gnu::noinline]] static std::vector<const Expression*>& kept() {
    thread_local std::vector<const Expression*> list;
    return list;
  }
  [[gnu::noinline]] static bool& busy() {
    thread_local bool in_use = false;
    return in_use;
  }
  std::vector<const Expression*> own_;
  std::vector<const Expression*>& list_;
};

// Whether `test` accepts any node of the tree, the root included; stops at the first. Every child
// is offered (the complete traversal), so a search reaches at least the nodes a walk reaches. A
// work list, so that a deep tree costs heap, not stack.
template <class Test>
bool any_node_where(const Expression& root, Test&& test) {
  SearchList search;
  std::vector<const Expression*>& todo = search.get();
  todo.assign(1, &root);
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (test(*e)) return true;
    gather_children(*e, todo);
  }
  return false;
}

}  // namespace vernatic::xform
