// Result records are described once: beside each record stands
//
//   template <class W> void describe(const R& r, W& w) { w.field("key", r.key); ... }
//
// and every writer (the structured value of json_writer.hpp, the Python dicts of the bindings)
// goes by that description. Fields are listed in declaration order; writers put the keys of an
// object in byte order themselves. A field's value is text, a Name, a bool, a number, another
// described record, or an optional, vector or text-keyed map of those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorlane::record {

// A field's key. Only a literal makes one, so a writer may keep what it made of a key for the
// life of the process.
class Key {
 public:
  consteval Key(const char* text) : text_(text), size_(length(text)), hash_(fnv1a(text)) {}
  constexpr std::string_view text() const { return {text_, size_}; }
  constexpr const char* c_str() const { return text_; }
  constexpr std::uint32_t hash() const { return hash_; }

 private:
  static consteval std::uint32_t length(const char* s) {
    std::uint32_t n = 0;
    while (s[n]) ++n;
    return n;
  }
  static consteval std::uint32_t fnv1a(const char* s) {
    std::uint32_t h = 2166136261u;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
  }
  const char* text_;
  std::uint32_t size_;
  std::uint32_t hash_;
};

// A text from a small fixed set (a dialect's name, an enumeration's value): written as text,
// and a writer may keep one made value per text.
struct Name {
  std::string_view text;
};

namespace detail {
struct AnyWriter {
  template <class T>
  void field(Key, const T&);
  template <class T>
  void field_if_present(Key, const T&);
};
}  // namespace detail

// A record with a describe() found beside it. Writers test for it after the scalars and the
// containers, so that a list is never taken for a record it would convert to.
template <class R>
concept Described = requires(const R& r, detail::AnyWriter& w) { describe(r, w); };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class T, class C, class A>
struct is_text_map<std::map<std::string, T, C, A>> : std::true_type {};

// What field_if_present leaves out: an empty optional, an empty list or map.
template <class T>
constexpr bool is_present(const T& v) {
  if constexpr (is_optional<T>::value)
    return v.has_value();
  else if constexpr (is_vector<T>::value || is_text_map<T>::value)
    return !v.empty();
  else
    return true;
}

template <class T>
concept Text = std::is_convertible_v<const T&, std::string_view>;

}  // namespace quorlane::record
