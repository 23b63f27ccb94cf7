// A described record, or any value a record holds, as a structured value: objects keep their
// keys in byte order, a non-finite float is written as null, an empty optional as null.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/common/record.hpp"

namespace quorlane::record {

template <class T>
nlohmann::json to_json(const T& value);

class JsonWriter {
 public:
  explicit JsonWriter(nlohmann::json& object) : out_(object) {}

  template <class T>
  void field(Key key, const T& value) {
    // A key written twice would silently keep only one value.
    if (!out_.emplace(std::string(key.text()), to_json(value)).second)
      throw std::logic_error("key written twice: " + std::string(key.text()));
  }
  template <class T>
  void field_if_present(Key key, const T& value) {
    if (is_present(value)) field(key, value);
  }

 private:
  nlohmann::json& out_;
};

template <class T>
nlohmann::json to_json(const T& value) {
  using J = nlohmann::json;
  if constexpr (std::is_same_v<T, J>) {
    return value;
  } else if constexpr (std::is_same_v<T, Name>) {
    return J(value.text);
  } else if constexpr (std::is_same_v<T, bool>) {
    return J(value);
  } else if constexpr (std::is_integral_v<T>) {
    return J(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(value) ? J(static_cast<double>(value)) : J(nullptr);
  } else if constexpr (Text<T>) {
    return J(std::string_view(value));
  } else if constexpr (is_optional<T>::value) {
    return value ? to_json(*value) : J(nullptr);
  } else if constexpr (is_vector<T>::value) {
    J array = J::array();
    for (const auto& item : value) array.push_back(to_json(item));
    return array;
  } else if constexpr (is_text_map<T>::value) {
    J object = J::object();
    for (const auto& [k, item] : value) object[k] = to_json(item);
    return object;
  } else if constexpr (Described<T>) {
    J object = J::object();
    JsonWriter w(object);
    describe(value, w);
    return object;
  } else {
    static_assert(!sizeof(T), "no structured form for this field type: describe it, or write it as a Name");
  }
}

}  // namespace quorlane::record
