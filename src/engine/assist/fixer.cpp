#include "engine/assist/fixer.hpp"

#include <chrono>

#include "base/unicode.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "engine/validate/validator.hpp"

namespace quorlane::fixer {

std::string_view fix_action_name(FixAction a) {
  switch (a) {
    case FixAction::ReplaceTable: return "replace_table";
    case FixAction::ReplaceColumn: return "replace_column";
    case FixAction::QualifyColumn: return "qualify_column";
    case FixAction::RemoveAlias: return "remove_alias";
    case FixAction::AddAlias: return "add_alias";
    case FixAction::UseAlternative: return "use_alternative";
  }
  return "replace_table";
}

const validator::ValidationResult& ValidationMemo::operator()(std::string_view sql) {
  auto it = memo_.find(std::string(sql));
  if (it == memo_.end()) {
    ++runs_;
    it = memo_.emplace(std::string(sql), validate_(sql)).first;
  }
  return it->second;
}

namespace {

using validator::ErrorKind;
using validator::SuggestionKind;

bool qualifies(const validator::Suggestion& s, double min_confidence) { return s.confidence >= min_confidence; }

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto now = std::chrono::steady_clock::now();
  if (now < start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace

std::optional<Candidate> accept_qualified_candidate(const TableSet& tables, const validator::Suggestion& suggestion,
                                                    double min_confidence) {
  if (suggestion.kind.type != SuggestionKind::Type::DidYouMean || !qualifies(suggestion, min_confidence)) return {};
  const std::string& name = suggestion.kind.value;
  const auto dot = name.find('.');
  if (dot == std::string::npos || tables.empty()) return {};
  if (!tables.contains(base::to_lower_full(std::string_view(name).substr(0, dot)))) return {};
  return Candidate{name, suggestion.confidence};
}

std::optional<Fix> find_fix(const validator::ValidationError& error, const TableSet& tables, const FixConfig& config) {
  const ErrorKind& kind = error.kind;
  switch (kind.type) {
    case ErrorKind::Type::TableNotFound: {
      const validator::Suggestion* best = nullptr;
      for (const validator::Suggestion& s : error.suggestions)
        if (s.kind.type == SuggestionKind::Type::DidYouMean && qualifies(s, config.min_confidence) &&
            (!best || s.confidence >= best->confidence))
          best = &s;
      if (!best) return {};
      return Fix{FixAction::ReplaceTable, kind.table, best->kind.value, best->confidence,
                 "Replace table '" + kind.table + "' with '" + best->kind.value + "'", error.location};
    }
    case ErrorKind::Type::ColumnNotFound: {
      std::optional<Candidate> best;
      for (const validator::Suggestion& s : error.suggestions)
        if (auto c = accept_qualified_candidate(tables, s, config.min_confidence);
            c && (!best || c->confidence >= best->confidence))
          best = std::move(c);
      if (!best) return {};
      const std::string column = best->name.substr(best->name.rfind('.') + 1);
      Fix fix{FixAction::ReplaceColumn, kind.column, column, best->confidence,
              "Replace column '" + kind.column + "' with '" + best->name + "'", error.location};
      if (kind.qualifier && !kind.qualifier->empty()) {
        fix.original = *kind.qualifier + "." + kind.column;
        fix.replacement = *kind.qualifier + "." + column;
        fix.location.reset();
      }
      return fix;
    }
    case ErrorKind::Type::AmbiguousColumn: {
      const validator::Suggestion* pick = nullptr;
      for (const validator::Suggestion& s : error.suggestions)
        if (s.kind.type == SuggestionKind::Type::AddQualification && qualifies(s, config.min_confidence)) {
          pick = &s;
          break;
        }
      if (!pick)
        for (const validator::Suggestion& s : error.suggestions)
          if (s.kind.type == SuggestionKind::Type::DidYouMean && qualifies(s, config.min_confidence) &&
              s.kind.value.find('.') != std::string::npos) {
            pick = &s;
            break;
          }
      if (!pick) return {};
      return Fix{FixAction::QualifyColumn, kind.column, pick->kind.value, pick->confidence,
                 "Qualify ambiguous column '" + kind.column + "' as '" + pick->kind.value + "'", error.location};
    }
    default: return {};
  }
}

FixResult fix_sql(std::string_view sql, const FixConfig& config, const FixServices& services) {
  const auto start = std::chrono::steady_clock::now();
  FixResult r;
  r.original_sql = std::string(sql);
  std::string current(sql);
  // A text met again means the iterations would repeat themselves to the end, however many
  // the caller allowed: the rewrite that left the text unchanged is the usual case.
  std::unordered_set<std::string> met;
  auto finish = [&](FixResult&& out) {
    out.fixed_sql = std::move(current);
    out.fix_time_ms = elapsed_ms(start);
    return std::move(out);
  };
  while (r.iterations < config.max_iterations) {
    ++r.iterations;
    met.insert(current);
    const validator::ValidationResult& v = (*services.validate)(current);
    if (v.valid) {
      r.fixed = !r.fixes_applied.empty();
      r.post_fix_valid = true;
      return finish(std::move(r));
    }
    const TableSet tables = services.referenced_tables(current);
    std::vector<Fix> fixes;
    std::vector<UnfixableError> unfixable;
    for (const validator::ValidationError& e : v.errors) {
      if (auto f = find_fix(e, tables, config))
        fixes.push_back(std::move(*f));
      else
        unfixable.push_back({e, "No automatic fix available for " + std::string(validator::error_code_name(e.code))});
    }
    if (fixes.empty()) {
      r.fixed = false;
      r.post_fix_valid = false;
      r.unfixable_errors = std::move(unfixable);
      return finish(std::move(r));
    }
    FixRewriter rewriter(current);
    for (const Fix& f : fixes) rewriter.add_fix(f);
    current = std::move(rewriter).finish();
    for (Fix& f : fixes) r.fixes_applied.push_back(std::move(f));
    if (met.contains(current)) break;
  }
  if (config.revalidate) {
    const validator::ValidationResult& v = (*services.validate)(current);
    r.post_fix_valid = v.valid;
    for (const validator::ValidationError& e : v.errors)
      r.unfixable_errors.push_back({e, "Still present after " + std::to_string(r.iterations) + " fix iterations"});
  } else {
    r.post_fix_valid = false;
  }
  r.fixed = !r.fixes_applied.empty() && (!config.revalidate || r.post_fix_valid);
  return finish(std::move(r));
}

TableSet referenced_tables(std::string_view sql, SqlDialect dialect) {
  TableSet out;
  auto names = sqlbridge::tables_on_thread(sql, dialect);
  if (!names) return out;
  for (const std::string& name : *names) out.insert(base::to_lower_full(name));
  return out;
}

FixResult fix_sql(std::string_view sql, const schema::SchemaDefinition& schema, const FixConfig& config) {
  ValidationMemo memo([&](std::string_view text) { return validator::validate(text, schema); });
  return fix_sql(sql, config,
                 FixServices{&memo, [&](std::string_view text) { return referenced_tables(text, schema.dialect); }});
}

}  // namespace quorlane::fixer
