/*
 * Reads JSON path texts byte by byte, with an index that moves past each piece, and writes them
 * out in another spelling. The reshaping functions return a text for any input, while the strict
 * ones give nothing at the first form they do not cover. Strict parsing and writing meet in a list
 * of key and index steps, so a caller can refuse a path before it changes a node. Both strict
 * writers leave a key bare by the same plain-name test.
 */
#include "sql/pipeline/normalise/json_paths.hpp"

#include <algorithm>

#include "sql/generator/function_call.hpp"
#include "sql/pipeline/kit/text_chain.hpp"

namespace vernatic::normalise {
namespace {

struct Bracket {
  std::string content;
  // Tells a key from an index with the same content: ['0'] becomes ."0", while [0] stays [0].
  bool quoted = false;
};

// The content of a bracket whose "[" stands just before `i`; `i` ends after its "]" (or at the
// end of the text). The special characters are ASCII, so bytes never split a character.
Bracket read_bracket(std::string_view path, std::size_t& i) {
  Bracket b;
  while (i < path.size()) {
    const char c = path[i++];
    if (c == ']') return b;
    if (c == '\'' || c == '"') {
      b.quoted = true;
      // Only the same quote character closes the key, so a "]" or the other quote inside it is
      // content and does not end the bracket.
      const std::size_t close = path.find(c, i);
      const std::size_t end = close == std::string_view::npos ? path.size() : close;
      b.content.append(path, i, end - i);
      i = close == std::string_view::npos ? path.size() : close + 1;
      continue;
    }
    b.content.push_back(c);
  }
  return b;
}

}  // namespace

std::string json_quoted_path_key(std::string_view key) {
  std::string out = ".\"";
  for (const char c : key) {
    // Without the backslash, a quote in the key would end the step early.
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::optional<std::string> sqlite_path_as_escaped(std::string_view path) {
  if (path.empty() || path[0] != '$') return std::nullopt;
  std::string out = "$";
  for (std::size_t i = 1; i < path.size();) {
    if (path[i] == '[') {
      const std::size_t close = path.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      // A bracket step is copied as it stands, up to the first "]"; only dotted labels are decoded
      // and respelled.
      out.append(path, i, close + 1 - i);
      i = close + 1;
      continue;
    }
    if (path[i] != '.') return std::nullopt;
    ++i;
    std::string_view label;
    if (i < path.size() && path[i] == '"') {
      // SQLite ends the key at the next quote; an escaped one (which no SQLite path reads) is
      // taken as the other dialects' paths take it, so that a path written here reads the same.
      std::size_t close = i + 1;
      while (close < path.size() && path[close] != '"') close += path[close] == '\\' ? 2 : 1;
      // The scan steps two bytes over a backslash, so `close` can pass the end by one; hence >=
      // and not ==.
      if (close >= path.size()) return std::nullopt;
      label = path.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const std::size_t end = std::min(path.find_first_of(".[", i), path.size());
      label = path.substr(i, end - i);
      i = end;
    }
    std::optional<std::string> key = generator::json_unescaped(label);
    if (!key || key->empty()) return std::nullopt;
    // The label is decoded before it is quoted again, so escapes are not doubled: "a\"b" is read
    // as a"b and written ."a\"b", and "a" comes out as .a.
    out += plain_json_path_key(*key) ? "." + *key : json_quoted_path_key(*key);
  }
  return out;
}

std::string strip_json_path_root(std::string_view path) {
  // The longer root goes first, or $.a would keep its dot: $.a gives a, $[0] gives [0], and $
  // alone gives an empty text.
  if (path.substr(0, 2) == "$.") return std::string(path.substr(2));
  if (path.substr(0, 1) == "$") return std::string(path.substr(1));
  return std::string(path);
}

std::string simplify_json_path(std::string_view path) {
  // Wildcards go first because removing one can leave two dots together: a.[*].b becomes a..b,
  // then a.b.
  std::string out = replace_all(replace_all(path, "[*]", ""), "..", ".");
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::vector<std::string> parse_json_path_segments(std::string_view path) { return generator::split_json_path(path); }

std::string json_path_bracket_keys_to_dotted(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    const char c = path[i++];
    if (c != '[') {
      out.push_back(c);
      continue;
    }
    const Bracket b = read_bracket(path, i);
    if (b.content == "*") {
      out += "[*]";
    } else if (b.quoted) {
      out += ".\"";
      out += b.content;
      out += '"';
    } else {
      // The "]" is written even when the input had none, so a[0 comes out as a[0].
      out += '[';
      out += b.content;
      out += ']';
    }
  }
  return out;
}

std::string json_path_bracket_keys_single_quoted(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    const char c = path[i++];
    if (c != '[' || i >= path.size() || path[i] != '"') {
      out.push_back(c);
      continue;
    }
    ++i;
    out += "['";
    const std::size_t close = path.find('"', i);
    if (close == std::string_view::npos) {
      out.append(path, i, std::string_view::npos);
      out.push_back('\'');
      break;
    }
    out.append(path, i, close - i);
    out.push_back('\'');
    // The "]" is left for the next turn of the loop, which copies it like any other character.
    i = close + 1;
  }
  return out;
}

bool plain_json_path_key(std::string_view key) {
  if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

namespace {

std::optional<std::uint32_t> index_digits(std::string_view text) {
  // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

}  // namespace

std::optional<std::vector<JsonPathStep>> plain_json_path_steps(std::string_view path) {
  if (path.empty() || path[0] != '$') return std::nullopt;
  std::vector<JsonPathStep> out;
  std::size_t i = 1;
  // A key in quotes, `i` at its opening quote; `i` ends after the closing one.
  auto quoted = [&]() -> std::optional<std::string> {
    const std::size_t close = path.find(path[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view key = path.substr(i + 1, close - i - 1);
    // Escapes are refused, not decoded, so a returned key is exactly the text between its quotes.
    if (key.find('\\') != std::string_view::npos) return std::nullopt;
    i = close + 1;
    return std::string(key);
  };
  while (i < path.size()) {
    const char c = path[i++];
    std::optional<std::string> key;
    if (c == '.' && i < path.size() && path[i] == '"') {
      key = quoted();
    } else if (c == '.') {
      const std::size_t end = std::min(path.find_first_of(".[", i), path.size());
      const std::string_view name = path.substr(i, end - i);
      if (name.find_first_of("*\"'\\] \t\n") != std::string_view::npos) return std::nullopt;
      // An empty name leaves `key` unset, so $..a and a trailing dot are refused below.
      if (!name.empty()) key = std::string(name);
      i = end;
    } else if (c == '[' && i < path.size() && (path[i] == '\'' || path[i] == '"')) {
      key = quoted();
      // The test also steps over the "]"; when quoted() failed it is skipped, and the unset key
      // ends the parse below.
      if (key && (i >= path.size() || path[i++] != ']')) return std::nullopt;
    } else if (c == '[') {
      const std::size_t close = path.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      const std::optional<std::uint32_t> n = index_digits(path.substr(i, close - i));
      if (!n) return std::nullopt;
      out.push_back({std::string(), n});
      i = close + 1;
      continue;
    }
    if (!key) return std::nullopt;
    out.push_back({std::move(*key), std::nullopt});
  }
  // The path $ gives an empty list, not nothing, so callers that need a step must test for it.
  return out;
}

std::optional<std::string> get_json_object_path(const std::vector<JsonPathStep>& steps, char quote) {
  std::string out = "$";
  for (const JsonPathStep& s : steps) {
    // The index is tested first because an index step carries an empty key, which would be refused
    // below.
    if (s.index) {
      out += "[" + std::to_string(*s.index) + "]";
    } else if (plain_json_path_key(s.key)) {
      out += "." + s.key;
    } else {
      if (!quote || s.key.empty() || s.key.find_first_of(std::string{quote, '\\', '[', ']'}) != std::string::npos)
        return std::nullopt;
      out += '[';
      out += quote;
      out += s.key;
      out += quote;
      out += ']';
    }
  }
  return out;
}

std::string rooted_variant_path(std::string_view path) {
  std::string p = json_path_bracket_keys_to_dotted(path);
  // Bracket keys are already dotted here, so ["a b"] starts with a dot and needs only the $, while
  // a.b needs "$.".
  if (p.empty()) return "$";
  if (p[0] == '$') return p;
  if (p[0] == '[' || p[0] == '.') return "$" + p;
  return "$." + p;
}

}  // namespace vernatic::normalise
