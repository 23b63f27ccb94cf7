/*
 * Prints statements to stderr before and after passes or steps, as two environment variables
 * choose by name. Both lists are parsed on first use and then shared; a print call looks its name
 * up in one of them and writes a block only on a match.
 */
#include "sql/pipeline/print_hooks.hpp"

#include <cstdio>
#include <cstdlib>

namespace vernatic::pipeline {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An unset variable gives an empty list, which wants nothing. An unknown name is reported but
// stays in the list.
PrintPoints from_env(const char* variable) {
  const char* value = std::getenv(variable);
  PrintPoints points = PrintPoints::parse(value ? value : "");
  for (const std::string& name : points.names())
    if (!is_print_point(name))
      std::fprintf(stderr, "quorlane: %s names no pass or step: %s\n", variable, name.c_str());
  return points;
}

// One write per block, so that blocks from several threads do not interleave.
void emit(std::string_view when, std::string_view name, std::string_view body) {
  std::string block = "-- ";
  block.append(when).append(" ").append(name).append("\n").append(body).append("\n");
  std::fwrite(block.data(), 1, block.size(), stderr);
}

}  // namespace

// Splits at commas and drops blank items: "a, ,all" keeps the name a and sets all_.
PrintPoints PrintPoints::parse(std::string_view names) {
  PrintPoints out;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view item = trim(names.substr(0, comma));
    if (item == "all")
      out.all_ = true;
    else if (!item.empty())
      out.names_.emplace_back(item);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return out;
}

bool PrintPoints::wants(std::string_view name) const noexcept {
  if (all_) return true;
  for (const std::string& n : names_)
    if (n == name) return true;
  return false;
}

const PrintHooks& print_hooks() {
  // Initialised once even when threads race here, so later changes to the environment have no
  // effect.
  static const PrintHooks hooks{from_env("QUORLANE_PRINT_BEFORE"), from_env("QUORLANE_PRINT_AFTER")};
  return hooks;
}

void print_before(std::string_view name, const Expression& statement) {
  // The tree is turned into text only after the name matches, so an unwanted point costs just the
  // lookup.
  if (print_hooks().before.wants(name)) emit("before", name, debug_string(statement));
}

void print_after(std::string_view name, const Expression& statement) {
  if (print_hooks().after.wants(name)) emit("after", name, debug_string(statement));
}

void print_after(std::string_view name, std::string_view text) {
  if (print_hooks().after.wants(name)) emit("after", name, text);
}

}  // namespace vernatic::pipeline
