#include "bindings/dict_writer.hpp"

#include <cstring>
#include <string>
#include <unordered_map>

namespace quorlane::py {
namespace {

bool key_less(const record::Key& a, const record::Key& b) { return a.text() < b.text(); }

// Keys made as interned strs once, with the interpreter lock held, and kept for the life of
// the process: making a str per key and call costs more than the rest of a small dict.
class KeyTable {
 public:
  PyObject* get(const record::Key& key) {
    if (slots_.empty()) slots_.resize(256);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.hash() & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.object) return fill(s, key);
      if (s.hash == key.hash() && (s.text == key.c_str() || std::string_view(s.text) == key.text())) return s.object;
    }
  }

 private:
  struct Slot {
    const char* text = nullptr;
    std::uint32_t hash = 0;
    PyObject* object = nullptr;
  };
  PyObject* fill(Slot& s, const record::Key& key) {
    PyObject* made = PyUnicode_InternFromString(key.c_str());
    if (!made) throw PyErrSet{};
    s = {key.c_str(), key.hash(), made};
    if (++used_ * 2 > slots_.size()) grow();
    return made;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.object) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].object) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

Ref name_str(std::string_view text) {
  // Names come from small fixed sets; the bound only keeps a misuse from growing without end.
  constexpr std::size_t kMaxNames = 4096;
  static std::unordered_map<std::string, PyObject*, TextHash, std::equal_to<>> names;
  if (auto it = names.find(text); it != names.end()) return Ref::borrow(it->second);
  Ref made = str(text);
  if (names.size() < kMaxNames) names.emplace(std::string(text), Ref(made).release());
  return made;
}

Ref DictWriter::text(std::string_view s) const {
  if (input_ && PyUnicode_CheckExact(input_->object) && input_->text.size() == s.size() && input_->text == s)
    return Ref::borrow(input_->object);
  return str(s);
}

Ref DictWriter::close(std::size_t from) {
  static KeyTable keys;
  // Few fields per record: an insertion sort, stable, in byte order of the keys.
  for (std::size_t i = from + 1; i < pending_.size(); ++i)
    for (std::size_t j = i; j > from && key_less(pending_[j].key, pending_[j - 1].key); --j)
      std::swap(pending_[j], pending_[j - 1]);
  Ref dict = Ref::check(PyDict_New());
  for (std::size_t i = from; i < pending_.size(); ++i)
    check_status(PyDict_SetItem(dict.get(), keys.get(pending_[i].key), pending_[i].value.get()));
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(from), pending_.end());
  return dict;
}

}  // namespace quorlane::py
