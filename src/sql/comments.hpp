// A list of comment texts that costs one pointer and no allocation while empty, which nearly
// every token's and node's is. It reads like the std::vector it stands for.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vernatic {

// Owns a heap vector through one raw pointer, null until there is something to hold. A null list
// and an allocated vector without elements both count as empty, so code here must allow for both.
// Iterators are plain pointers into the vector's storage: they go stale when it reallocates or
// when clear() deletes it.
class Comments {
 public:
  using value_type = std::string;
  using iterator = std::string*;
  using const_iterator = const std::string*;
  using size_type = std::size_t;
  using reference = std::string&;
  using const_reference = const std::string&;

  Comments() noexcept = default;
  Comments(std::vector<std::string> v) { assign(std::move(v)); }
  Comments(std::initializer_list<std::string> v) { assign(std::vector<std::string>(v)); }
  // An empty source gives null even where it holds an allocated vector, so the copy allocates
  // nothing.
  Comments(const Comments& o) : list_(o.empty() ? nullptr : new std::vector<std::string>(*o.list_)) {}
  Comments(Comments&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
  Comments& operator=(const Comments& o) {
    if (this != &o) {
      if (o.empty()) {
        clear();
      } else if (list_) {
        *list_ = *o.list_;
      } else {
        list_ = new std::vector<std::string>(*o.list_);
      }
    }
    return *this;
  }
  Comments& operator=(Comments&& o) noexcept {
    // Without this test, moving a list onto itself would delete the comments before taking them.
    if (this != &o) {
      clear();
      list_ = std::exchange(o.list_, nullptr);
    }
    return *this;
  }
  Comments& operator=(std::vector<std::string> v) {
    assign(std::move(v));
    return *this;
  }
  Comments& operator=(std::initializer_list<std::string> v) {
    assign(std::vector<std::string>(v));
    return *this;
  }
  ~Comments() { delete list_; }

  bool empty() const noexcept { return list_ == nullptr || list_->empty(); }
  std::size_t size() const noexcept { return list_ ? list_->size() : 0; }
  std::string* data() noexcept { return list_ ? list_->data() : nullptr; }
  const std::string* data() const noexcept { return list_ ? list_->data() : nullptr; }
  std::string* begin() noexcept { return data(); }
  // With no list both ends are null, and null + 0 is well defined, so a loop over the range runs
  // zero times.
  std::string* end() noexcept { return data() + size(); }
  const std::string* begin() const noexcept { return data(); }
  const std::string* end() const noexcept { return data() + size(); }
  const std::string* cbegin() const noexcept { return data(); }
  const std::string* cend() const noexcept { return data() + size(); }
  // Element access does not check: i must be below size(), and front() and back() need at least
  // one comment.
  std::string& operator[](std::size_t i) { return (*list_)[i]; }
  const std::string& operator[](std::size_t i) const { return (*list_)[i]; }
  std::string& front() { return list_->front(); }
  std::string& back() { return list_->back(); }
  const std::string& front() const { return list_->front(); }
  const std::string& back() const { return list_->back(); }

  void push_back(std::string s) { vec().push_back(std::move(s)); }
  template <typename... A>
  std::string& emplace_back(A&&... a) {
    return vec().emplace_back(std::forward<A>(a)...);
  }
  template <typename It>
  std::string* insert(const std::string* pos, It first, It last) {
    // Kept as an index because the insertion may move the storage and leave pos dangling. With pos
    // at the second comment, at is 1, and the result points to the first text inserted there.
    const std::size_t at = static_cast<std::size_t>(pos - data());
    auto& v = vec();
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), first, last);
    return v.data() + at;
  }
  std::string* insert(const std::string* pos, std::string s) {
    const std::size_t at = static_cast<std::size_t>(pos - data());
    auto& v = vec();
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
    return v.data() + at;
  }
  template <typename It>
  void assign(It first, It last) {
    assign(std::vector<std::string>(first, last));
  }
  std::string* erase(const std::string* first, const std::string* last) {
    const std::size_t at = static_cast<std::size_t>(first - data());
    // An empty range returns before list_ is dereferenced, as it is null when begin() and end() of
    // an unallocated list are passed.
    if (first == last) return data() + at;
    auto& v = *list_;
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(last - data()));
    return v.data() + at;
  }
  std::string* erase(const std::string* pos) { return erase(pos, pos + 1); }
  void reserve(std::size_t n) {
    // Reserving nothing must not create the list.
    if (n > 0) vec().reserve(n);
  }
  void clear() noexcept {
    delete list_;
    list_ = nullptr;
  }

  // The comments as a vector: a view, the list itself to change, or handed over.
  operator const std::vector<std::string>&() const& { return list_ ? *list_ : empty_vector(); }
  operator std::vector<std::string>() && { return take(); }
  const std::vector<std::string>& to_vector() const { return *this; }
  // Creates the list on demand, so even a caller that only reads through it causes an allocation;
  // to_vector() reads without one.
  std::vector<std::string>& vec() {
    if (!list_) list_ = new std::vector<std::string>();
    return *list_;
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    if (list_) out = std::move(*list_);
    // The vector moved from is still allocated; deleting it puts the object back in its null
    // state, ready for reuse.
    clear();
    return out;
  }

  // Comparing through to_vector() makes a null list equal to an allocated one without elements.
  friend bool operator==(const Comments& a, const Comments& b) { return a.to_vector() == b.to_vector(); }
  friend bool operator==(const Comments& a, const std::vector<std::string>& b) { return a.to_vector() == b; }

 private:
  void assign(std::vector<std::string> v) {
    if (v.empty()) {
      // Assigning nothing frees the vector instead of keeping its capacity.
      clear();
    } else if (list_) {
      *list_ = std::move(v);
    } else {
      list_ = new std::vector<std::string>(std::move(v));
    }
  }
  static const std::vector<std::string>& empty_vector() {
    // Shared by all lists that are null when read as a vector, hence const.
    static const std::vector<std::string> e;
    return e;
  }

  std::vector<std::string>* list_ = nullptr;
};

}  // namespace vernatic
