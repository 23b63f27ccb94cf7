// JSON functions: the JSON clause, path calls with their operator form, modification calls,
// OPENJSON, and the splitting of a JSON path into its keys and indexes.
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/function_call.hpp"
#include "sql/tokens/unicode.hpp"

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

// ---- JSON paths

namespace {

bool is_bare_path_key(std::string_view key) {
  for (std::size_t i = 0; i < key.size();) {
    const char32_t c = unicode::decode_utf8(key, i);
    if (c != U'_' && !unicode::is_alphanumeric(c)) return false;
  }
  return true;
}

const std::string* number_literal_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  return n ? &n->_0 : nullptr;
}

}  // namespace

GenStatus Generator::visit_JSONPath(const JSONPath& p) {
  // Built apart from the output, so that a failed part leaves nothing behind.
  std::string path;
  for (const Expression& part : p.expressions) {
    if (part.is(Kind::JSONPathRoot)) {
      path += '$';
      continue;
    }
    if (const JSONPathKey* key = part.get_if<Kind::JSONPathKey>()) {
      if (const std::string* k = generator::string_literal_text(key->this_)) {
        path += '.';
        if (is_bare_path_key(*k)) {
          path += *k;
        } else {
          path += '"';
          path += *k;
          path += '"';
        }
        continue;
      }
    }
    if (const JSONPathSubscript* sub = part.get_if<Kind::JSONPathSubscript>()) {
      if (const std::string* n = number_literal_text(sub->this_)) {
        path += '[';
        path += *n;
        path += ']';
        continue;
      }
    }
    Generator nested = Generator::with_config(config_);
    QL_GEN_TRY(nested.generate_subexpression(part));
    path += nested.output_text();
  }
  write_string_literal(path);
  return {};
}

GenStatus Generator::visit_JSONPathKey(const JSONPathKey& k) {
  output += '.';
  return generate_subexpression(k.this_);
}
GenStatus Generator::visit_JSONPathSubscript(const JSONPathSubscript& s) {
  output += '[';
  QL_GEN_TRY(generate_subexpression(s.this_));
  output += ']';
  return {};
}
GenStatus Generator::visit_JSONPathSlice(const JSONPathSlice& s) {
  output += '[';
  if (s.start) QL_GEN_TRY(generate_subexpression(*s.start));
  output += ':';
  if (s.end) QL_GEN_TRY(generate_subexpression(*s.end));
  if (s.step) {
    output += ':';
    QL_GEN_TRY(generate_subexpression(*s.step));
  }
  output += ']';
  return {};
}
GenStatus Generator::visit_JSONPathUnion(const JSONPathUnion& u) {
  output += '[';
  QL_GEN_TRY(expressions(u.expressions));
  output += ']';
  return {};
}
GenStatus Generator::visit_JSONPathFilter(const JSONPathFilter& f) {
  output += "?(";
  QL_GEN_TRY(generate_subexpression(f.this_));
  output += ')';
  return {};
}
GenStatus Generator::visit_JSONPathScript(const JSONPathScript& s) {
  return parens([&] { return generate_subexpression(s.this_); });
}
GenStatus Generator::visit_JSONPathRecursive(const JSONPathRecursive& r) {
  output += "..";
  return r.this_ ? generate_subexpression(*r.this_) : GenStatus{};
}

// ---- extraction

namespace {

std::string_view extract_name(Kind kind) {
  switch (kind) {
    case Kind::JsonExtract: return "JSON_EXTRACT";
    case Kind::JsonExtractScalar: return "JSON_EXTRACT_SCALAR";
    case Kind::JsonQuery: return "JSON_QUERY";
    default: return "JSON_VALUE";
  }
}

}  // namespace

GenStatus Generator::generate_json_extract_func(Kind kind, const JsonExtractFunc& j) {
  const FunctionForms& ff = forms_of(*this);
  const bool scalar = kind == Kind::JsonExtractScalar;
  if (j.arrow_syntax && ff.json_arrow_operators) {
    QL_GEN_TRY(generate_subexpression(j.this_));
    output += scalar ? " ->> " : " -> ";
    return generate_subexpression(j.path);
  }
  if (j.hash_arrow_syntax && ff.json_hash_arrow_operator) {
    QL_GEN_TRY(generate_subexpression(j.this_));
    output += " #>> ";
    return generate_subexpression(j.path);
  }
  std::string_view name = extract_name(kind);
  if (kind == Kind::JsonExtract || kind == Kind::JsonExtractScalar) {
    if (ff.json_extract_names == JsonExtractNames::PathAndPathText)
      name = scalar ? "JSON_EXTRACT_PATH_TEXT" : "JSON_EXTRACT_PATH";
    if (ff.json_extract_names == JsonExtractNames::PathText) name = "JSON_EXTRACT_PATH_TEXT";
  }
  kw(name);
  output += '(';
  const Expression* value = &j.this_;
  if (ff.json_extract_unwraps_json_cast) {
    if (const Cast* c = j.this_.get_if<Kind::Cast>(); c && std::holds_alternative<DataType::Json>(c->to.v))
      value = &c->this_;
  }
  QL_GEN_TRY(generate_subexpression(*value));
  const bool key_list = name == "JSON_EXTRACT_PATH" || name == "JSON_EXTRACT_PATH_TEXT";
  const std::string* path_text = generator::string_literal_text(j.path);
  if (key_list && ff.json_extract_names != JsonExtractNames::AsWritten && path_text) {
    for (const std::string& key : generator::split_json_path(*path_text)) {
      output += ", ";
      write_string_literal(key);
    }
  } else {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(j.path));
  }
  if (j.wrapper_option) sp_kw(*j.wrapper_option);
  if (j.quotes_option) {
    sp_kw(*j.quotes_option);
    if (j.on_scalar_string) sp_kw("ON SCALAR STRING");
  }
  if (j.on_error) sp_kw(*j.on_error);
  if (j.returning) {
    sp_kw("RETURNING");
    sp();
    QL_GEN_TRY(generator::write_data_type(*this, *j.returning));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_JsonExtract(const JsonExtractFunc& j) { return generate_json_extract_func(Kind::JsonExtract, j); }
GenStatus Generator::visit_JsonExtractScalar(const JsonExtractFunc& j) {
  return generate_json_extract_func(Kind::JsonExtractScalar, j);
}
GenStatus Generator::visit_JsonQuery(const JsonExtractFunc& j) { return generate_json_extract_func(Kind::JsonQuery, j); }
GenStatus Generator::visit_JsonValue(const JsonExtractFunc& j) { return generate_json_extract_func(Kind::JsonValue, j); }

}  // namespace vernatic
