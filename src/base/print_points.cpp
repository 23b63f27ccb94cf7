/*
 * Turns a comma-separated list of names into a selection of print points and writes labelled
 * blocks to stderr. parse splits the list, from_env feeds it a variable's value, and wants tests
 * one name against the result. A name that the caller's predicate refuses is reported but stays in
 * the selection.
 */
#include "base/print_points.hpp"

#include <cstdio>
#include <cstdlib>

namespace quorlane::base {
namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

PrintPoints PrintPoints::parse(std::string_view names) {
  PrintPoints out;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    // With no comma left, find gives npos and substr takes the whole rest. Blank items are
    // dropped, so "a,,b" and "a, b," both give a and b.
    const std::string_view item = trim_blanks(names.substr(0, comma));
    if (item == "all")
      out.all_ = true;
    else if (!item.empty())
      out.names_.emplace_back(item);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return out;
}

PrintPoints PrintPoints::from_env(const char* variable, bool (*known)(std::string_view name)) {
  const char* value = std::getenv(variable);
  PrintPoints points = parse(value ? value : "");
  for (const std::string& name : points.names())
    if (!known(name)) std::fprintf(stderr, "quorlane: %s names no pass or step: %s\n", variable, name.c_str());
  return points;
}

bool PrintPoints::wants(std::string_view name) const noexcept {
  if (all_) return true;
  for (const std::string& n : names_)
    if (n == name) return true;
  return false;
}

void print_block(std::string_view when, std::string_view name, std::string_view body) {
  std::string block = "-- ";
  block.append(when).append(" ").append(name).append("\n").append(body).append("\n");
  std::fwrite(block.data(), 1, block.size(), stderr);
}

}  // namespace quorlane::base
