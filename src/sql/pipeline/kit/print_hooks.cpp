/*
 * Prints a statement's debug text around a named pass or step, taking both name lists from the
 * environment on the first question and keeping them for the life of the process.
 */
#include "sql/pipeline/kit/print_hooks.hpp"

namespace vernatic::pipeline {
namespace {

bool (*print_point_test)(std::string_view name) = nullptr;

bool any_name(std::string_view) { return true; }

PrintPoints from_env(const char* variable) {
  return PrintPoints::from_env(variable, print_point_test ? print_point_test : &any_name);
}

void emit(std::string_view when, std::string_view name, std::string_view body) {
  quorlane::base::print_block(when, name, body);
}

}  // namespace

// Has to run before the first print_hooks() call, as the hooks are built once with the test held
// at that moment.
void set_print_point_test(bool (*known)(std::string_view name)) { print_point_test = known; }

const PrintHooks& print_hooks() {
  static const PrintHooks hooks{from_env("QUORLANE_PRINT_BEFORE"), from_env("QUORLANE_PRINT_AFTER")};
  return hooks;
}

void print_before(std::string_view name, const Expression& statement) {
  // The name is tested first, so debug_string walks no statement that will not be printed.
  if (print_hooks().before.wants(name)) emit("before", name, debug_string(statement));
}

void print_after(std::string_view name, const Expression& statement) {
  if (print_hooks().after.wants(name)) emit("after", name, debug_string(statement));
}

void print_after(std::string_view name, std::string_view text) {
  if (print_hooks().after.wants(name)) emit("after", name, text);
}

}  // namespace vernatic::pipeline
