// JSON functions: the JSON clause, path calls with their operator form, modification calls,
// OPENJSON, and the splitting of a JSON path into its keys and indexes.
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

namespace generator {

std::vector<std::string> split_json_path(std::string_view path) {
  if (path.substr(0, 2) == "$.") {
    path.remove_prefix(2);
  } else if (path.substr(0, 1) == "$") {
    path.remove_prefix(1);
  }
  std::vector<std::string> out;
  std::string current;
  auto end_segment = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
  };
  // Bytes are walked one at a time: the markers are ASCII, so the bytes of other characters
  // are copied whole, as the characters they make.
  std::size_t i = 0;
  while (i < path.size()) {
    const char c = path[i];
    if (c == '.') {
      end_segment();
      ++i;
    } else if (c == '[') {
      end_segment();
      ++i;
      std::string bracket;
      while (i < path.size()) {
        const char b = path[i];
        if (b == '\'' || b == '"') {
          const std::size_t close = path.find(b, i + 1);
          const std::size_t stop = close == std::string_view::npos ? path.size() : close;
          bracket.append(path.substr(i + 1, stop - i - 1));
          i = close == std::string_view::npos ? path.size() : close + 1;
        } else if (b == ']') {
          ++i;
          break;
        } else {
          bracket += b;
          ++i;
        }
      }
      if (bracket != "*") out.push_back(std::move(bracket));
    } else {
      current += c;
      ++i;
    }
  }
  end_segment();
  return out;
}

}  // namespace generator

GenStatus Generator::visit_JSON(const JSON& j) {
  kw("JSON");
  if (j.this_) {
    sp();
    QL_GEN_TRY(generate_subexpression(*j.this_));
  }
  if (j.with_) {
    if (const BooleanLiteral* b = j.with_->get_if<Kind::Boolean>()) sp_kw(b->value ? "WITH" : "WITHOUT");
  }
  if (j.unique) sp_kw("UNIQUE KEYS");
  return {};
}

GenStatus Generator::visit_JSONSet(const JSONSet& j) { return keyword_call(*this, "JSON_SET", j.this_, j.expressions); }
GenStatus Generator::visit_JSONKeys(const JSONKeys& j) {
  return keyword_call(*this, "JSON_KEYS", j.this_, j.expression, j.expressions);
}
GenStatus Generator::visit_JSONType(const JSONType& j) { return keyword_call(*this, "JSON_TYPE", j.this_); }
GenStatus Generator::visit_CheckJson(const CheckJson& j) { return keyword_call(*this, "CHECK_JSON", j.this_); }

GenStatus Generator::visit_JsonExtractPath(const JsonPathFunc& j) {
  if (!forms_of(*this).json_extract_path_operator) return keyword_call(*this, "JSON_EXTRACT_PATH", j.this_, j.paths);
  QL_GEN_TRY(generate_subexpression(j.this_));
  output += " #> ";
  if (j.paths.size() == 1) return generate_subexpression(j.paths[0]);
  kw("ARRAY");
  output += '[';
  QL_GEN_TRY(expressions(j.paths));
  output += ']';
  return {};
}
GenStatus Generator::visit_JsonRemove(const JsonPathFunc& j) {
  return keyword_call(*this, "JSON_REMOVE", j.this_, j.paths);
}
GenStatus Generator::visit_JsonSet(const JsonModifyFunc& j) {
  return keyword_call(*this, "JSON_SET", j.this_, j.path_values);
}
GenStatus Generator::visit_JsonInsert(const JsonModifyFunc& j) {
  return keyword_call(*this, "JSON_INSERT", j.this_, j.path_values);
}

GenStatus Generator::visit_OpenJSON(const OpenJSON& o) {
  QL_GEN_TRY(keyword_call(*this, "OPENJSON", o.this_, o.path));
  if (o.expressions.empty()) return {};
  sp_kw("WITH");
  output += " (";
  if (!config_->pretty) {
    QL_GEN_TRY(expressions(o.expressions));
    output += ')';
    return {};
  }
  output += '\n';
  {
    IndentScope outer(*this);
    IndentScope inner(*this);
    for (std::size_t i = 0; i < o.expressions.size(); ++i) {
      if (i > 0) output += ",\n";
      write_indent();
      QL_GEN_TRY(generate_subexpression(o.expressions[i]));
    }
  }
  output += "\n)";
  return {};
}

}  // namespace vernatic
