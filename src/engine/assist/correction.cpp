/*
 * Repairs SQL that fails validation by looping: validate the text, ask the fixer for a proposal,
 * validate the proposal, and carry on from it while it makes progress. The injected
 * CorrectionServices supply validation, fixing and scoring, so the loop itself never touches a
 * schema; the schema overload at the end builds those services around one shared ValidationMemo.
 * Each pass is recorded as an iteration, and the best text so far is kept so that a pass which
 * adds errors can be rolled back. The final text is scored on complexity, lint findings and
 * whether it validates.
 */
#include "engine/assist/correction.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>

#include "base/unicode.hpp"
#include "engine/assist/fixer_edits.hpp"
#include "engine/assist/names.hpp"
#include "engine/rules/linter.hpp"
#include "engine/validate/validator.hpp"

namespace quorlane::assist::correction {

// The names are string literals, so the returned view never dangles. The return after the switch
// covers values outside the enumerators.
std::string_view outcome_name(IterationOutcome o) {
  switch (o) {
    case IterationOutcome::Fixed: return "fixed";
    case IterationOutcome::StillInvalid: return "still_invalid";
    case IterationOutcome::NewErrors: return "new_errors";
    case IterationOutcome::Skipped: return "skipped";
  }
  return "skipped";
}

std::string_view status_name(CorrectionStatus s) {
  switch (s) {
    case CorrectionStatus::AlreadyValid: return "already_valid";
    case CorrectionStatus::Fixed: return "fixed";
    case CorrectionStatus::PartialFix: return "partial_fix";
    case CorrectionStatus::Unfixable: return "unfixable";
  }
  return "unfixable";
}

namespace {

// Counts non-overlapping matches, resuming after each one. The word must not be empty, or the
// search would never advance.
std::size_t count_occurrences(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::vector<std::string> messages_of(const validate::ValidationResult& v) {
  std::vector<std::string> out;
  out.reserve(v.errors.size());
  for (const auto& e : v.errors) out.push_back(e.message);
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 letter next to a match is not
// taken for a word boundary. The cast matters because plain char may be signed.
bool word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// How many places of the text the errors still stand at: each use, in code, of a name the
// validator could not find or read for certain, and one for any other error. A pass that lowers
// it has mended one use of a name that occurs more than once.
std::size_t places_left(std::string_view text, const validate::ValidationResult& v) {
  const std::vector<bool> code = assist::fixer::code_mask(text);
  const std::string lower = base::to_lower_full(text);
  std::size_t n = 0;
  for (const auto& e : v.errors) {
    using T = validate::ErrorKind::Type;
    const std::string& name = e.kind.type == T::TableNotFound ? e.kind.table : e.kind.column;
    // Offsets found in the lowered copy index both the mask and the original text, so they line up
    // only if lowering kept the byte length. Otherwise the error counts as one place, as do other
    // error kinds and empty names.
    if ((e.kind.type != T::TableNotFound && e.kind.type != T::ColumnNotFound && e.kind.type != T::AmbiguousColumn) ||
        name.empty() || lower.size() != text.size()) {
      ++n;
      continue;
    }
    const std::string word = base::to_lower_full(name);
    // Counts whole-word matches that start in code. One missing table used three times gives 3,
    // and 2 after a pass renames one use. Errors are counted separately, so two errors on the same
    // name each add all its uses.
    for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1))
      if (code[at] && (at == 0 || !word_byte(text[at - 1])) &&
          (at + word.size() == text.size() || !word_byte(text[at + word.size()])))
        ++n;
  }
  return n;
}

}  // namespace

// Starts at 1.0 and subtracts penalties by plain text matching, with a floor of 0. The first
// SELECT is free: two joins and one subquery cost 0.2 + 0.15, giving 0.65. A CROSS JOIN with
// spaces around JOIN pays both the 0.1 join penalty and its own 0.2.
double complexity_score(std::string_view sql) {
  const std::string upper = base::to_upper_full(sql);
  const auto joins = count_occurrences(upper, " JOIN ");
  const auto selects = count_occurrences(upper, "SELECT");
  double penalty = 0.1 * static_cast<double>(joins);
  if (selects >= 2) penalty += 0.15 * static_cast<double>(selects - 1);
  if (contains(upper, " OVER(") || contains(upper, " OVER (")) penalty += 0.1;
  if (contains(upper, " UNION ")) penalty += 0.1;
  if (contains(upper, "CROSS JOIN")) penalty += 0.2;
  return std::max(1.0 - penalty, 0.0);
}

// One error and two warnings give 1.0 - 0.2 - 0.2 = 0.6; a long list of findings stops at 0.
double lint_score(const std::vector<rules::lint::LintFinding>& findings) {
  double score = 1.0;
  for (const auto& f : findings) {
    switch (f.severity) {
      case rules::Severity::Error: score += -0.2; break;
      case rules::Severity::Warning: score += -0.1; break;
      case rules::Severity::Info: score += -0.05; break;
    }
  }
  return std::max(score, 0.0);
}

// Shared by score_from, which always grants it, and by correct_sql, which takes it back from an
// invalid final text. Both must use the same value.
constexpr double kSyntaxWeight = 0.3;

// The weights add up to 1.0: 0.3 complexity, 0.2 lint, 0.3 syntax and a constant 0.2. Complexity
// 0.8 with lint 0.5 gives 0.24 + 0.1 + 0.3 + 0.2 = 0.84, or 0.54 once the syntax share is removed.
CandidateScore score_from(std::string_view sql, double lint) {
  CandidateScore s;
  s.lint_score = lint;
  s.complexity_score = complexity_score(sql);
  s.overall = 0.3 * s.complexity_score + (lint * 0.2 + kSyntaxWeight + 0.2);
  return s;
}

CandidateScore score_candidate(std::string_view sql, const schema::SchemaDefinition& schema,
                               const CorrectionConfig& config) {
  // With linting off the linter is not run and the lint share is granted in full.
  const double lint = config.use_lint ? lint_score(rules::lint::lint(sql, schema).findings) : 1.0;
  return score_from(sql, lint);
}

CorrectionResult correct_sql(std::string_view sql, const CorrectionConfig& config, const CorrectionServices& services) {
  const auto start = std::chrono::steady_clock::now();
  assist::fixer::ValidationMemo& validate = *services.validate;
  CorrectionResult r;
  r.original_sql = std::string(sql);
  std::string current(sql);
  // Scores whatever current holds, so current must already be the final text when this is called.
  // It moves the result out, so it may run only once, as part of a return.
  auto finish = [&](CorrectionStatus status, std::optional<std::string> corrected,
                    const validate::ValidationResult& last) {
    r.status = status;
    r.corrected_sql = std::move(corrected);
    r.final_validation = last;
    r.final_score = services.score(current);
    // A final text that does not validate earns nothing for its syntax.
    if (!last.valid) {
      r.final_score.syntax_valid = false;
      r.final_score.overall -= kSyntaxWeight;
    }
    const auto now = std::chrono::steady_clock::now();
    r.total_time_ms =
        now < start ? 0
                    : static_cast<std::uint64_t>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
    return std::move(r);
  };

  {
    const validate::ValidationResult& first = validate(current);
    if (first.valid) return finish(CorrectionStatus::AlreadyValid, std::nullopt, first);
  }
  // The original text is the first best, so a rollback always has something to return to.
  std::string best = current;
  std::size_t best_count = validate(current).errors.size();
  std::unordered_set<std::string> tried;
  const assist::fixer::FixConfig fix_config{config.min_confidence, 1, false};

  for (std::uint64_t i = 1; i <= config.max_iterations; ++i) {
    // This reference is still read after the fixer and the candidate's validation have run, so the
    // memo must keep earlier results in place as it takes on new ones.
    const validate::ValidationResult& input = validate(current);
    // Reached on the pass after a successful fix. If the fix came on the last allowed pass, the
    // status computed after the loop reports it instead.
    if (input.valid) return finish(CorrectionStatus::Fixed, current, input);
    std::vector<std::string> messages = messages_of(input);
    // Stops cycles: if fixes turn A into B and B back into A, the second visit to A produces a key
    // already in the set and the loop ends.
    std::string key = current + ":" + join(messages, "|");
    if (!tried.insert(std::move(key)).second) {
      r.iterations.push_back(
          {i, current, std::move(messages), std::nullopt, "Skipped: already tried this fix", IterationOutcome::Skipped});
      break;
    }
    assist::fixer::FixResult proposal = services.fix(current, fix_config);
    if (!proposal.fixed) {
      r.iterations.push_back(
          {i, current, std::move(messages), std::nullopt, "No automatic fix available", IterationOutcome::Skipped});
      break;
    }
    std::vector<std::string> explanations;
    for (const auto& f : proposal.fixes_applied) explanations.push_back(f.explanation);
    std::string candidate = std::move(proposal.fixed_sql);
    const validate::ValidationResult& checked = validate(candidate);
    const std::size_t n_old = input.errors.size(), n_new = checked.errors.size();
    IterationOutcome outcome;
    bool fewer_places = false;
    if (checked.valid) {
      outcome = IterationOutcome::Fixed;
    } else if (n_new < n_old) {
      outcome = IterationOutcome::StillInvalid;
    } else if (n_new > n_old) {
      outcome = IterationOutcome::NewErrors;
    } else {
      const auto after = messages_of(checked);
      // Sets ignore order and repeats, so only the distinct messages are compared. This must
      // happen before messages is moved into the iteration record below.
      const std::set<std::string> a(messages.begin(), messages.end()), b(after.begin(), after.end());
      // The same errors at fewer places is progress: the next pass mends the next use.
      fewer_places = a == b && places_left(candidate, checked) < places_left(current, input);
      // An equal error count with different messages still counts as movement and lets the loop go
      // on; the same messages at no fewer places end it.
      outcome = a != b || fewer_places ? IterationOutcome::StillInvalid : IterationOutcome::Skipped;
    }
    r.iterations.push_back({i, current, std::move(messages), candidate, join(explanations, "; "), outcome});
    // A tie replaces best only when the same errors stand at fewer places. Merely swapping one
    // error for another leaves best alone.
    if (n_new < best_count || (n_new == best_count && fewer_places)) {
      best_count = n_new;
      best = candidate;
    }
    current = std::move(candidate);
    // Only a rise in errors rolls back. With counts 3, 2, 4 the third text is dropped and the
    // two-error text is returned.
    if (outcome == IterationOutcome::NewErrors) {
      current = best;
      break;
    }
    if (outcome == IterationOutcome::Skipped) break;
  }
  // Usually answered from the memo, but needed since current may have been rolled back or the loop
  // may have run out of passes.
  const validate::ValidationResult last = validate(current);
  // Unfixable means the text ended up identical to the input, including after a rollback to it;
  // corrected_sql is then left empty. Any changed but invalid text is a PartialFix.
  CorrectionStatus status = last.valid         ? CorrectionStatus::Fixed
                            : current == sql   ? CorrectionStatus::Unfixable
                                               : CorrectionStatus::PartialFix;
  std::optional<std::string> corrected;
  if (current != sql) corrected = current;
  return finish(status, std::move(corrected), last);
}

CorrectionResult correct_sql(std::string_view sql, const schema::SchemaDefinition& schema) {
  const CorrectionConfig config;
  // The memo and the lambdas below capture locals and the schema by reference, so the services
  // built from them are good only for the duration of this call.
  assist::fixer::ValidationMemo memo([&](std::string_view text) { return validate::validate(text, schema); });
  auto tables = [&](std::string_view text) { return assist::fixer::referenced_tables(text, schema.dialect); };
  auto names = [&](std::string_view text) { return assist::fixer::query_names(text, schema); };
  const NameWriter write(schema);
  return correct_sql(sql, config,
                     CorrectionServices{&memo,
                                        [&](std::string_view text, const assist::fixer::FixConfig& c) {
                                          // The fixer gets the same memo as the loop, so a text
                                          // validated by one need not be validated again by the
                                          // other.
                                          return assist::fixer::fix_sql(text, c, assist::fixer::FixServices{&memo, tables, names, [&](std::string_view n) { return write(n); }});
                                        },
                                        [&](std::string_view text) { return score_candidate(text, schema, config); }});
}

}  // namespace quorlane::assist::correction
