// A chain of replace-all steps over one text: each step replaces every occurrence of its search
// text, left to right without overlaps, in the text the step before left.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vernatic::normalise {

using ReplaceStep = std::pair<std::string_view, std::string_view>;

inline std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out.append(to);
  }
  out.append(text, at, std::string_view::npos);
  return out;
}

inline std::string replace_chain(std::string_view text, std::initializer_list<ReplaceStep> steps) {
  std::string s(text);
  for (const auto& [from, to] : steps) s = replace_all(s, from, to);
  return s;
}

}  // namespace vernatic::normalise
