// Structured values to Python objects, and operation errors to Python exceptions.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "bindings/py.hpp"
#include "bindings_common/binding_error.hpp"

namespace quorlane::py {

// The Python forms of the scalars: an unsigned value above 2**63-1 as a float, a non-finite
// float as None.
Ref py_bool(bool b);
Ref py_int(std::uint64_t v);
Ref py_int(std::int64_t v);
Ref py_float(double d);

// null -> None, numbers -> int (float above 2**63-1; non-finite -> None), objects -> dict
// with keys in byte order, arrays -> list.
Ref json_value_to_py(const nlohmann::json& value);

// InvalidInput -> ValueError, Engine and Serialization -> RuntimeError.
[[noreturn]] void raise_py_err(const bindings::BindingError& error);
// Every kind -> ValueError.
[[noreturn]] void raise_py_value_err(const bindings::BindingError& error);

template <typename T>
T unwrap(bindings::BindingResult<T> result) {
  if (!result) raise_py_err(result.error());
  return std::move(result).value();
}

}  // namespace quorlane::py
