#include "sql/pipeline/normalise/json_paths.hpp"

#include "sql/pipeline/normalise/text_chain.hpp"

namespace vernatic::normalise {
namespace {

struct Bracket {
  std::string content;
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

std::string strip_json_path_root(std::string_view path) {
  if (path.substr(0, 2) == "$.") return std::string(path.substr(2));
  if (path.substr(0, 1) == "$") return std::string(path.substr(1));
  return std::string(path);
}

std::string simplify_json_path(std::string_view path) {
  std::string out = replace_all(replace_all(path, "[*]", ""), "..", ".");
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::vector<std::string> parse_json_path_segments(std::string_view path) {
  std::vector<std::string> out;
  if (path.substr(0, 2) == "$.")
    path.remove_prefix(2);
  else if (path.substr(0, 1) == "$")
    path.remove_prefix(1);
  std::string current;
  auto end_segment = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t i = 0; i < path.size();) {
    const char c = path[i++];
    if (c == '.') {
      end_segment();
    } else if (c == '[') {
      end_segment();
      Bracket b = read_bracket(path, i);
      if (b.content != "*") out.push_back(std::move(b.content));
    } else {
      current.push_back(c);
    }
  }
  end_segment();
  return out;
}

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
    i = close + 1;
  }
  return out;
}

std::string rooted_variant_path(std::string_view path) {
  std::string p = json_path_bracket_keys_to_dotted(path);
  if (p.empty()) return "$";
  if (p[0] == '$') return p;
  if (p[0] == '[' || p[0] == '.') return "$" + p;
  return "$." + p;
}

}  // namespace vernatic::normalise
