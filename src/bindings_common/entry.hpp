// The one road of every operation entry:
//
//   return run_entry({.name = "formatSql", .dialect = dialect},
//                    [&](SqlDialect d) { return engine::format(sql, d); },
//                    check_dialect(dialect));
//
// The clock starts, the names are checked in order (a refusal ends the call at once, with no
// usage event and no failure report), and the body runs with the checked values. A body that
// cannot fail returns its record; one that can returns a BindingResult, and its failure is
// reported with the operation's arguments. A success logs the usage event. The entry returns
// the record itself: each binding writes it (record.hpp) in its own form.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bindings_common/binding_error.hpp"
#include "bindings_common/names.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::bindings {

struct Operation {
  std::string_view name;                    // camelCase, as the usage event names it
  std::optional<std::string_view> dialect;  // set: the usage event carries this text as written
  std::function<telemetry::FailureArgs()> report_args = {};  // what a failure report quotes
  // Time only the engine call, from after the checks (the lineage entries).
  bool clock_after_checks = false;
  // A successful body sends its own usage event (column_lineage's carries the outcome).
  bool body_logs_usage = false;
};

// A name to check before the engine runs; run() gives its value or the refusal.
template <class T>
struct NameCheck {
  using Value = T;
  std::string_view name;
  BindingResult<T> (*parse)(std::string_view);
  BindingResult<T> run() const { return parse(name); }
};

inline NameCheck<SqlDialect> check_dialect(std::string_view name) { return {name, &parse_dialect}; }
inline NameCheck<vernatic::DialectType> check_tag_dialect(std::string_view name) { return {name, &parse_tag_dialect}; }
inline NameCheck<LineageDepth> check_depth(std::string_view name) { return {name, &parse_lineage_depth}; }
inline NameCheck<schema::IntrospectionDbType> check_db_type(std::string_view name) { return {name, &parse_db_type}; }

// A dialect that may be left out: checked only when given.
struct OptionalDialectCheck {
  using Value = std::optional<SqlDialect>;
  std::optional<std::string_view> name;
  BindingResult<Value> run() const {
    if (!name) return Value();
    auto d = parse_dialect(*name);
    if (!d) return base::unexpected(std::move(d).error());
    return Value(*d);
  }
};
inline OptionalDialectCheck check_optional_dialect(std::optional<std::string_view> name) { return {name}; }

namespace detail {
template <class T>
struct EntryOutcome {
  using Result = BindingResult<T>;
  static constexpr bool can_fail = false;
};
template <class T>
struct EntryOutcome<BindingResult<T>> {
  using Result = BindingResult<T>;
  static constexpr bool can_fail = true;
};
}  // namespace detail

template <class Body, class... Checks>
auto run_entry(const Operation& op, Body&& body, const Checks&... checks) ->
    typename detail::EntryOutcome<std::invoke_result_t<Body&, typename Checks::Value...>>::Result {
  using Out = std::invoke_result_t<Body&, typename Checks::Value...>;
  using Outcome = detail::EntryOutcome<Out>;
  telemetry::Instant start = telemetry::Clock::now();

  std::optional<BindingError> refusal;
  [[maybe_unused]] auto take = [&refusal](const auto& check) {
    std::optional<typename std::decay_t<decltype(check)>::Value> value;
    if (refusal) return value;
    auto checked = check.run();
    if (checked)
      value.emplace(std::move(*checked));
    else
      refusal.emplace(std::move(checked).error());
    return value;
  };
  // A braced list runs the checks in order.
  std::tuple<std::optional<typename Checks::Value>...> values{take(checks)...};
  if (refusal) return base::unexpected(std::move(*refusal));
  if (op.clock_after_checks) start = telemetry::Clock::now();

  Out out = std::apply([&](auto&... v) { return body(std::move(*v)...); }, values);
  if constexpr (Outcome::can_fail) {
    if (!out) {
      // An engine that is not built has not failed.
      if (out.error().kind != BindingError::Kind::NotAvailable)
        telemetry::report_failure(op.name, op.report_args ? op.report_args() : telemetry::FailureArgs{},
                                  telemetry::duration_ms_since(start), out.error().text());
      return out;
    }
  }
  if (op.body_logs_usage) return out;
  if (op.dialect)
    telemetry::log_usage_with_dialect(op.name, *op.dialect, start);
  else
    telemetry::log_usage(op.name, start);
  return out;
}

}  // namespace quorlane::bindings
