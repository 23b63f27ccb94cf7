// The structured-value form of syntax trees: every node, record and enum as a JSON value.
//
// A node is an object with one entry, its kind's written name (snake case, one "_" before
// every capital but the first) holding the payload's form. Objects keep their keys sorted.
// Writing never changes the tree and works for trees of any depth.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sql/ast/ast.hpp"

namespace vernatic {

// The structured value of a tree. Cannot fail: every value of the tree has a form.
nlohmann::json serialize(const Expression& e);

// The written name of a node kind ("property_e_q" for PropertyEQ).
const char* written_kind_name(Kind k) noexcept;

// Compact JSON text of a value, the same text as nlohmann's dump(), without its recursion:
// a value nested a hundred thousand levels deep is written too. Bytes that are not UTF-8
// are written as U+FFFD rather than failing.
std::string json_text(const nlohmann::json& v);

// Releases a value of any depth without deep recursion.
void release_json(nlohmann::json&& v) noexcept;

}  // namespace vernatic
