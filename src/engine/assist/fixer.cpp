#include "engine/assist/fixer.hpp"

#include <algorithm>
#include <chrono>

#include "base/unicode.hpp"
#include "engine/assist/names.hpp"
#include "engine/schema/unicode.hpp"
#include "engine/front/front.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "engine/validate/validator.hpp"
#include "sql/bare_names.hpp"

namespace quorlane::assist::fixer {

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

const validate::ValidationResult& ValidationMemo::operator()(std::string_view sql) {
  auto it = memo_.find(std::string(sql));
  if (it == memo_.end()) {
    ++runs_;
    it = memo_.emplace(std::string(sql), validate_(sql)).first;
  }
  return it->second;
}

namespace {

using validate::ErrorKind;
using validate::SuggestionKind;

bool qualifies(const validate::Suggestion& s, double min_confidence) { return s.confidence >= min_confidence; }

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto now = std::chrono::steady_clock::now();
  if (now < start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace

std::optional<Candidate> accept_qualified_candidate(const TableSet& tables, const validate::Suggestion& suggestion,
                                                    double min_confidence) {
  if (suggestion.kind.type != SuggestionKind::Type::DidYouMean || !qualifies(suggestion, min_confidence)) return {};
  const std::string& name = suggestion.kind.value;
  const auto dot = name.find('.');
  if (dot == std::string::npos || tables.empty()) return {};
  if (!tables.contains(base::to_lower_full(std::string_view(name).substr(0, dot)))) return {};
  return Candidate{name, suggestion.confidence};
}

namespace {

// The suggestions that pass the threshold and share the best confidence; more than one that
// would write different text is a tie no name-likeness can settle.
template <class Pass, class Text>
std::vector<const validate::Suggestion*> best_of(const validate::ValidationError& error, Pass pass, Text text) {
  std::vector<const validate::Suggestion*> best;
  for (const validate::Suggestion& s : error.suggestions) {
    if (!pass(s)) continue;
    if (!best.empty() && s.confidence > best.front()->confidence) best.clear();
    if (best.empty() || s.confidence == best.front()->confidence) {
      bool same = false;
      for (const validate::Suggestion* b : best) same = same || text(*b) == text(s);
      if (!same) best.push_back(&s);
    }
  }
  return best;
}

// Edits (insert, delete, substitute, swap two neighbours) from `a` to `b`.
std::size_t slips_between(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The query's own names are scored seeing two neighbouring letters swapped, however short the
// name (x.tto for x.tot).
constexpr std::size_t kSlipWindow = 1;

// A slip is about one letter in four of what was meant, and at least one.
bool is_slip(std::string_view typed, std::string_view meant) {
  const std::size_t allowed = std::max<std::size_t>(1, meant.size() / 4);
  // Lengths further apart than that are more edits whatever the letters.
  if (typed.size() > meant.size() + allowed || meant.size() > typed.size() + allowed) return false;
  return slips_between(typed, meant) <= allowed;
}

std::vector<std::string> words_of(std::string_view name) {
  std::vector<std::string> out(1);
  for (char c : name) {
    if (c == '_') {
      if (!out.back().empty()) out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

std::string_view unqualified(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

std::string qualifier_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : base::to_lower_full(name.substr(0, dot));
}

}  // namespace

bool reads_as_misspelling(std::string_view typed, std::string_view candidate) {
  const std::string a = base::to_lower_full(typed), b = base::to_lower_full(candidate);
  const std::vector<std::string> have = words_of(a), want = words_of(b);
  std::string joined_have, joined_want;
  for (const std::string& w : have) joined_have += w;
  for (const std::string& w : want) joined_want += w;
  if (is_slip(joined_have, joined_want)) return true;
  // Letters left out, the first kept: an abbreviation (custid, qty).
  if (joined_have.size() >= 3 && joined_have.size() < joined_want.size() && joined_have[0] == joined_want[0]) {
    std::size_t k = 0;
    for (char c : joined_want)
      if (k < joined_have.size() && c == joined_have[k]) ++k;
    if (k == joined_have.size()) return true;
  }
  if (have.empty() || have.size() >= want.size()) return false;
  std::size_t k = 0;
  for (const std::string& w : want)
    if (k < have.size() && is_slip(have[k], w)) ++k;
  return k == have.size();
}

namespace {

// What a bare name's places see: at each place, the candidates of the nearest level that holds
// one, as the engine reads a bare name at the nearest level that has it. `doubled` holds the
// columns two FROM items of one such level both hold: written bare, those stay ambiguous.
struct InScope {
  bool known = false;
  std::vector<const validate::Suggestion*> suggestions;
  std::vector<std::pair<std::string, double>> own;  // column, confidence
  std::set<std::string> doubled;
  // Each column a FROM item of a table holds, as it is written qualified there (`a.email`).
  std::map<std::string, std::vector<std::string>> read_as;
};

template <class Slip>
InScope in_scope(const validate::ValidationError& error, const QueryNames& names, const FixConfig& config, Slip slip) {
  InScope out;
  const std::string typed = base::to_lower_full(error.kind.column);
  const auto placed = names.places.find(typed);
  if (placed == names.places.end() || placed->second.empty()) return out;
  out.known = true;
  for (const std::vector<QueryNames::Level>& levels : placed->second)
    for (const QueryNames::Level& level : levels) {
      std::map<std::string, std::size_t> holders;
      for (const validate::Suggestion& s : error.suggestions) {
        if (!slip(s) || !level.tables.contains(qualifier_of(s.kind.value))) continue;
        const auto read = level.items.find(qualifier_of(s.kind.value));
        const std::string column = base::to_lower_full(unqualified(s.kind.value));
        holders[column] += read == level.items.end() ? 1 : read->second.size();
        if (read != level.items.end())
          for (const std::string& q : read->second) {
            std::vector<std::string>& written = out.read_as[column];
            std::string name = q + "." + std::string(unqualified(s.kind.value));
            if (std::find(written.begin(), written.end(), name) == written.end()) written.push_back(std::move(name));
          }
        if (std::find(out.suggestions.begin(), out.suggestions.end(), &s) == out.suggestions.end())
          out.suggestions.push_back(&s);
      }
      for (const std::string& c : level.own) {
        const double score = schema::jaro_winkler(typed, base::to_lower_full(c), kSlipWindow);
        if (c.empty() || score < config.min_confidence || !reads_as_misspelling(error.kind.column, c)) continue;
        ++holders[base::to_lower_full(c)];
        out.own.emplace_back(c, score);
      }
      if (holders.empty()) continue;
      for (const auto& [column, n] : holders)
        if (n > 1) out.doubled.insert(column);
      break;
    }
  return out;
}

// The FROM items an ambiguous bare name may mean, written qualified: at each place it stands,
// those of the nearest level that holds it, where more than one does. Fewer than two where the scopes cannot tell, and
// then the validator's reading stands.
std::vector<std::string> ambiguity_candidates(const validate::ValidationError& error, const QueryNames& names) {
  std::vector<std::string> out;
  const auto placed = names.places.find(base::to_lower_full(error.kind.column));
  if (placed != names.places.end())
    for (const std::vector<QueryNames::Level>& levels : placed->second)
      for (const QueryNames::Level& level : levels) {
        const auto held = level.held_by.find(placed->first);
        if (held == level.held_by.end()) continue;
        // A place one FROM item settles is not where the name is ambiguous.
        if (held->second.size() < 2) break;
        for (const std::string& item : held->second) {
          std::string name = item + "." + error.kind.column;
          if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
        }
        break;
      }
  if (out.size() > 1) return out;
  return error.kind.candidates;
}

}  // namespace

std::optional<Fix> find_fix(const validate::ValidationError& error, const TableSet& tables, const FixConfig& config,
                            const QueryNames& names) {
  const ErrorKind& kind = error.kind;
  switch (kind.type) {
    case ErrorKind::Type::TableNotFound: {
      const auto best = best_of(
          error,
          [&](const validate::Suggestion& s) {
            return s.kind.type == SuggestionKind::Type::DidYouMean && qualifies(s, config.min_confidence) &&
                   reads_as_misspelling(unqualified(kind.table), unqualified(s.kind.value));
          },
          [](const validate::Suggestion& s) { return s.kind.value; });
      // The query's own WITH queries are tables it may have meant too; a tie is no fix.
      double top = best.empty() ? 0.0 : best[0]->confidence;
      std::vector<std::string> tied;
      if (best.size() == 1) tied.push_back(best[0]->kind.value);
      if (best.size() > 1) tied.resize(best.size());
      for (const std::string& w : names.with_names) {
        const std::string typed = base::to_lower_full(std::string(unqualified(kind.table)));
        const double score = schema::jaro_winkler(typed, base::to_lower_full(w), kSlipWindow);
        if (score < config.min_confidence || !reads_as_misspelling(typed, w) || score < top) continue;
        if (score > top) tied.clear();
        top = score;
        tied.push_back(w);
      }
      if (tied.size() != 1 || tied.front().empty()) return {};
      std::string replacement = tied.front();
      const double confidence = top;
      // A name no FROM item has is a column's qualifier: it is mended to a name a FROM item answers
      // to, the alias where there is one (the engine refuses a table name its alias hides).
      if (!names.rows.empty() && !names.rows.contains(base::to_lower_full(kind.table))) {
        const auto item = names.answers_to.find(base::to_lower_full(std::string(unqualified(replacement))));
        if (item == names.answers_to.end() || item->second.size() != 1) return {};
        replacement = *item->second.begin();
      }
      return Fix{FixAction::ReplaceTable, kind.table, replacement, confidence,
                 "Replace table '" + kind.table + "' with '" + replacement + "'", error.location};
    }
    case ErrorKind::Type::ColumnNotFound: {
      // A bare FROM item's name is its whole row, not a slip for one of its columns.
      if ((!kind.qualifier || kind.qualifier->empty()) && names.rows.contains(base::to_lower_full(kind.column))) return {};
      auto column_of = [](const validate::Suggestion& s) { return s.kind.value.substr(s.kind.value.rfind('.') + 1); };
      // The names it may be a slip of: the schema's the validator proposes, and those of the
      // query's own WITH queries and derived tables, which only the query holds. A qualifier
      // naming one of those leaves only its columns.
      const std::string qualifier = kind.qualifier ? base::to_lower_full(*kind.qualifier) : std::string();
      const auto own = qualifier.empty() ? names.own_columns.end() : names.own_columns.find(qualifier);
      std::vector<std::pair<std::string, double>> picks;  // column, confidence
      const auto slip = [&](const validate::Suggestion& s) {
        return accept_qualified_candidate(tables, s, config.min_confidence).has_value() &&
               reads_as_misspelling(kind.column, column_of(s));
      };
      const InScope scope = qualifier.empty() ? in_scope(error, names, config, slip) : InScope{};
      if (scope.known) {
        // Where the name stands decides: a FROM item the query reads elsewhere is no candidate.
        const auto best = best_of(
            error,
            [&](const validate::Suggestion& s) {
              return std::find(scope.suggestions.begin(), scope.suggestions.end(), &s) != scope.suggestions.end();
            },
            [](const validate::Suggestion& s) { return s.kind.value; });
        for (const validate::Suggestion* s : best) picks.emplace_back(column_of(*s), s->confidence);
        picks.insert(picks.end(), scope.own.begin(), scope.own.end());
      } else if (qualifier.empty() || own == names.own_columns.end()) {
        const auto best = best_of(error, slip, [](const validate::Suggestion& s) { return s.kind.value; });
        // Written bare, a name two of the query's tables hold equally well is as ambiguous as it
        // was missing: nothing tells which table is meant.
        for (const validate::Suggestion* s : best) {
          const std::size_t holders = static_cast<std::size_t>(std::count_if(
              best.begin(), best.end(), [&](const validate::Suggestion* o) { return column_of(*o) == column_of(*s); }));
          if (qualifier.empty() && holders > 1) return {};
          picks.emplace_back(column_of(*s), s->confidence);
        }
      }
      for (const auto& [query, columns] : names.own_columns) {
        if (scope.known) break;
        if (own != names.own_columns.end() && query != own->first) continue;
        if (!qualifier.empty() && own == names.own_columns.end()) break;
        for (const std::string& c : columns) {
          const double score = schema::jaro_winkler(base::to_lower_full(kind.column), base::to_lower_full(c), kSlipWindow);
          if (c.empty() || score < config.min_confidence || !reads_as_misspelling(kind.column, c)) continue;
          picks.emplace_back(c, score);
        }
      }
      double top = 0.0;
      for (const auto& [c, score] : picks) top = std::max(top, score);
      std::vector<std::string> tied;
      for (const auto& [c, score] : picks)
        if (score == top && std::find(tied.begin(), tied.end(), c) == tied.end()) tied.push_back(c);
      if (tied.size() != 1 || scope.doubled.contains(base::to_lower_full(tied.front()))) return {};
      const std::string column = tied.front();
      Fix fix{FixAction::ReplaceColumn, kind.column, column, top, {}, error.location};
      if (kind.qualifier && !kind.qualifier->empty()) {
        fix.original = *kind.qualifier + "." + kind.column;
        fix.replacement = *kind.qualifier + "." + column;
        fix.location.reset();
      }
      // Says what the text gets, which is what a reader compares it with.
      fix.explanation = "Replace column '" + fix.original + "' with '" + fix.replacement + "'";
      return fix;
    }
    case ErrorKind::Type::AmbiguousColumn: {
      auto text = [](const validate::Suggestion& s) { return s.kind.value; };
      auto suggested = best_of(
          error,
          [&](const validate::Suggestion& s) {
            return s.kind.type == SuggestionKind::Type::AddQualification && qualifies(s, config.min_confidence);
          },
          text);
      if (suggested.empty())
        suggested = best_of(
            error,
            [&](const validate::Suggestion& s) {
              return s.kind.type == SuggestionKind::Type::DidYouMean && qualifies(s, config.min_confidence) &&
                     s.kind.value.find('.') != std::string::npos;
            },
            text);
      std::vector<std::pair<std::string, double>> picks;  // qualified name, confidence
      // Where the scopes place the name, its candidates are the FROM items there, each alias of
      // a table joined to itself among them.
      const std::vector<std::string> scoped = ambiguity_candidates(error, names);
      if (scoped.size() > 1)
        for (const std::string& c : scoped) picks.emplace_back(c, 1.0);
      else
        for (const validate::Suggestion* s : suggested) picks.emplace_back(s->kind.value, s->confidence);
      // Equal candidates: the FROM item the rest of the select list reads is the one meant, where
      // the name stands in the select list alone; a condition or a sort key is no list item.
      if (picks.size() > 1) {
        std::vector<std::pair<std::string, double>> read;
        // The lists of the queries the name stands in, where the scopes place it.
        const std::string column = base::to_lower_full(kind.column);
        const auto at = names.listed_at.find(column);
        const TableSet& listed = at == names.listed_at.end() ? names.listed : at->second;
        if (names.selected_only.contains(column))
          for (const auto& pick : picks)
            if (listed.contains(qualifier_of(pick.first))) read.push_back(pick);
        picks = std::move(read);
      }
      if (picks.size() != 1) return {};
      const auto& [pick, confidence] = picks[0];
      return Fix{FixAction::QualifyColumn, kind.column, pick, confidence,
                 "Qualify ambiguous column '" + kind.column + "' as '" + pick + "'", error.location};
    }
    default: return {};
  }
}

std::string unfixable_reason(const validate::ValidationError& error, const QueryNames& names) {
  std::string reason = "No automatic fix available for " + std::string(validate::error_code_name(error.code));
  if (const std::vector<std::string> tied = error.kind.type == ErrorKind::Type::AmbiguousColumn
                                                ? ambiguity_candidates(error, names)
                                                : std::vector<std::string>{};
      tied.size() > 1) {
    reason += ": the candidates tie (";
    for (std::size_t i = 0; i < tied.size(); ++i) reason += (i ? ", " : "") + tied[i];
    reason += ")";
  }
  if (error.kind.type == ErrorKind::Type::ColumnNotFound && (!error.kind.qualifier || error.kind.qualifier->empty()) &&
      names.rows.contains(base::to_lower_full(error.kind.column)))
    return reason + ": '" + error.kind.column + "' names a FROM item, whose whole row it reads where the dialect has row values";
  // A bare name that two tables hold equally well: the choice is the reader's.
  if (error.kind.type == ErrorKind::Type::ColumnNotFound && (!error.kind.qualifier || error.kind.qualifier->empty())) {
    std::vector<std::string> tied;
    double top = -1.0;
    const auto named_in_table = [](const validate::Suggestion& s) {
      return s.kind.type == SuggestionKind::Type::DidYouMean && s.kind.value.find('.') != std::string::npos;
    };
    // Only the FROM items where the name stands tie.
    const InScope scope = in_scope(error, names, FixConfig{}, named_in_table);
    const auto candidate = [&](const validate::Suggestion& s) {
      return named_in_table(s) && (!scope.known || std::find(scope.suggestions.begin(), scope.suggestions.end(), &s) !=
                                                       scope.suggestions.end());
    };
    for (const validate::Suggestion& s : error.suggestions)
      if (candidate(s)) top = std::max(top, s.confidence);
    for (const validate::Suggestion& s : error.suggestions)
      if (candidate(s) && s.confidence == top && (tied.empty() || unqualified(tied.front()) == unqualified(s.kind.value)))
        tied.push_back(s.kind.value);
    // One table read by two FROM items: the tie is between the names they answer to.
    if (tied.size() == 1)
      if (const auto doubled = scope.read_as.find(base::to_lower_full(unqualified(tied.front())));
          doubled != scope.read_as.end() && scope.doubled.contains(doubled->first))
        tied = doubled->second;
    if (tied.size() > 1) {
      reason += ": the candidates tie (";
      for (std::size_t i = 0; i < tied.size(); ++i) reason += (i ? ", " : "") + tied[i];
      return reason + ")";
    }
  }
  const bool named = error.kind.type == ErrorKind::Type::TableNotFound || error.kind.type == ErrorKind::Type::ColumnNotFound;
  const std::string& typed = error.kind.type == ErrorKind::Type::TableNotFound ? error.kind.table : error.kind.column;
  for (const validate::Suggestion& s : error.suggestions) {
    if (!named || s.kind.type != SuggestionKind::Type::DidYouMean) continue;
    if (!reads_as_misspelling(unqualified(typed), unqualified(s.kind.value)))
      reason += ": '" + s.kind.value + "' is the nearest name, but not a misspelling of '" + typed + "'; choose it yourself";
    break;
  }
  return reason;
}

FixResult fix_sql(std::string_view sql, const FixConfig& config, const FixServices& services) {
  const auto start = std::chrono::steady_clock::now();
  FixResult r;
  r.original_sql = std::string(sql);
  std::string current(sql);
  // A text met again means the iterations would repeat themselves to the end, however many
  // the caller allowed: the rewrite that left the text unchanged is the usual case.
  std::unordered_set<std::string> met;
  // `fixed` says whether the text handed back differs from the one given, at every ending: a
  // pass that mended one name before another proved beyond repair still hands back its mending,
  // and `post_fix_valid` says whether the text now validates.
  auto finish = [&](FixResult&& out) {
    out.fixed_sql = std::move(current);
    out.fixed = out.fixed_sql != out.original_sql;
    out.fix_time_ms = elapsed_ms(start);
    return std::move(out);
  };
  while (r.iterations < config.max_iterations) {
    ++r.iterations;
    met.insert(current);
    const validate::ValidationResult& v = (*services.validate)(current);
    if (v.valid) {
      r.fixed = !r.fixes_applied.empty();
      r.post_fix_valid = true;
      return finish(std::move(r));
    }
    const TableSet tables = services.referenced_tables(current);
    const QueryNames names = services.query_names ? services.query_names(current) : QueryNames{};
    std::vector<Fix> fixes;
    std::vector<UnfixableError> unfixable;
    for (const validate::ValidationError& e : v.errors) {
      if (auto f = find_fix(e, tables, config, names))
        fixes.push_back(std::move(*f));
      else
        unfixable.push_back({e, unfixable_reason(e, names)});
    }
    if (fixes.empty()) {
      r.fixed = false;
      r.post_fix_valid = false;
      r.unfixable_errors = std::move(unfixable);
      return finish(std::move(r));
    }
    FixRewriter rewriter(current, services.write_name);
    for (Fix& f : fixes) {
      const std::size_t placed = rewriter.edits().size();
      rewriter.add_fix(f);
      // A statement's target qualifies its own columns where the text does not (UPDATE t SET c):
      // the column stands bare there.
      if (rewriter.edits().size() == placed && f.action == FixAction::ReplaceColumn &&
          f.original.find('.') != std::string::npos) {
        Fix bare = f;
        bare.original = f.original.substr(f.original.rfind('.') + 1);
        bare.replacement = f.replacement.substr(f.replacement.rfind('.') + 1);
        rewriter.add_fix(bare);
        if (rewriter.edits().size() > placed) f = std::move(bare);
      }
      // Only a fix that found its place in the text is one applied.
      if (rewriter.edits().size() > placed) r.fixes_applied.push_back(std::move(f));
    }
    current = std::move(rewriter).finish();
    if (met.contains(current)) break;
  }
  if (config.revalidate) {
    const validate::ValidationResult& v = (*services.validate)(current);
    r.post_fix_valid = v.valid;
    for (const validate::ValidationError& e : v.errors)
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

namespace {

// The names of a query's columns: a column list given after its name, else each select item's
// alias or column name (an expression without one has no name to write).
std::vector<std::string> output_names(const gsp::Query& q, const std::vector<std::string>& renamed) {
  if (!renamed.empty()) return renamed;
  const gsp::SetExpr* body = &q.body;
  while (const auto* op = body->as<gsp::SetOperation>()) body = op->left.get();
  std::vector<std::string> out;
  const auto* s = body->as<gsp::Select>();
  if (!s) return out;
  for (const gsp::SelectItem& item : s->projection) {
    if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) out.push_back(item.alias.value);
    else if (const auto* id = item.expr.as<gsp::Identifier>()) out.push_back(id->ident.value);
    else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) out.push_back(c->parts.back().value);
  }
  return out;
}

// The columns a FROM item has that only the query holds: a WITH query's, under its column list
// when it has one, and a derived table's, under its alias's.
std::vector<std::string> own_columns_of(const front::Relation& r,
                                        const std::map<const gsp::Query*, std::vector<std::string>>& cte_columns) {
  if (!r.query) return {};
  std::vector<std::string> renamed;
  if (const auto it = cte_columns.find(r.query); r.kind == front::Relation::Kind::Cte && it != cte_columns.end())
    renamed = it->second;
  if (const auto* d = r.factor ? r.factor->as<gsp::DerivedTable>() : nullptr; d && d->alias)
    for (const gsp::TableAliasColumn& c : d->alias->columns) renamed.push_back(c.name.value);
  return output_names(*r.query, renamed);
}

// The qualifiers of the dotted names in each select list, the bare names there and everywhere,
// the WITH queries' names and column lists, and where each bare name stands among the query
// levels the shared scopes make.
class NamesOfQueries : public gsp::Visitor {
 public:
  NamesOfQueries(const front::Scopes& scopes, const schema::SchemaDefinition& schema) : scopes_(scopes), schema_(schema) {}
  QueryNames out;
  std::map<const gsp::Query*, std::vector<std::string>> cte_columns;
  void enter_select(const gsp::Select& s) override {
    at_.push_back(scopes_.frame(s));
    names_.here = &listed_by_frame_[at_.back()];
    for (const gsp::SelectItem& item : s.projection) gsp::walk(item.expr, names_);
  }
  void leave_select(const gsp::Select&) override { at_.pop_back(); }
  // A query's ORDER BY and LIMIT read the level of its first SELECT.
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    const gsp::SetExpr* body = &q.body;
    while (const auto* op = body->as<gsp::SetOperation>()) body = op->left.get();
    const auto* first = body->as<gsp::Select>();
    at_.push_back(first ? scopes_.frame(*first) : nullptr);
    if (q.with)
      for (const gsp::Cte& cte : q.with->ctes) {
        out.with_names.insert(cte.alias.value);
        if (!cte.query) continue;
        std::vector<std::string>& renamed = cte_columns[cte.query.get()];
        for (const gsp::CteColumn& c : cte.columns) renamed.push_back(c.name.value);
      }
    return gsp::WalkControl::Continue;
  }
  void leave_query(const gsp::Query&) override { at_.pop_back(); }
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* id = e.as<gsp::Identifier>();
    if (!id) return gsp::WalkControl::Continue;
    const std::string name = base::to_lower_full(id->ident.value);
    ++bare_everywhere_[name];
    if (at_.empty() || !at_.back()) return gsp::WalkControl::Continue;
    places_[name].push_back(at_.back());
    return gsp::WalkControl::Continue;
  }

  // The FROM items of every level, once the walk is done.
  void settle() {
    for (const auto& [name, n] : names_.bare)
      if (const auto it = bare_everywhere_.find(name); it != bare_everywhere_.end() && it->second == n)
        out.selected_only.insert(name);
    for (const front::Frame& f : scopes_.frames())
      for (const front::Relation& r : f.relations) {
        if (r.kind == front::Relation::Kind::Table || r.kind == front::Relation::Kind::Cte) {
          const std::string shown = base::to_lower_full(r.shown);
          out.rows.insert(shown);
          out.answers_to[shown].insert(r.alias.empty() ? r.shown : r.alias);
        }
        if (!r.alias.empty()) out.rows.insert(base::to_lower_full(r.alias));
        const std::string read_as = base::to_lower_full(r.alias.empty() ? r.shown : r.alias);
        if (r.query && !read_as.empty()) out.own_columns[read_as] = own_columns_of(r, cte_columns);
      }
    for (const auto& [name, frames] : places_)
      for (const front::Frame* frame : frames) {
        if (const auto it = listed_by_frame_.find(frame); it != listed_by_frame_.end())
          out.listed_at[name].insert(it->second.begin(), it->second.end());
        else
          out.listed_at[name];
        std::vector<QueryNames::Level>& levels = out.places[name].emplace_back();
        for (const front::Frame* f = frame; f; f = f->outer) {
          QueryNames::Level& level = levels.emplace_back();
          for (const front::Relation& r : f->relations) {
            if (r.kind == front::Relation::Kind::Table) {
              TableSet keys{base::to_lower_full(r.name), base::to_lower_full(r.shown)};
              if (r.table) keys.insert(base::to_lower_full(*r.table));
              for (const std::string& key : keys) level.items[key].push_back(r.alias.empty() ? r.shown : r.alias);
              level.tables.insert(keys.begin(), keys.end());
            }
            const std::vector<std::string> own = own_columns_of(r, cte_columns);
            level.own.insert(level.own.end(), own.begin(), own.end());
            const std::string item = r.alias.empty() ? r.shown : r.alias;
            if (item.empty()) continue;
            const auto held = [&](const std::string& column) {
              std::vector<std::string>& by = level.held_by[base::to_lower_full(column)];
              if (std::find(by.begin(), by.end(), item) == by.end()) by.push_back(item);
            };
            if (r.kind == front::Relation::Kind::Table && r.table)
              if (const auto t = schema_.tables.find(*r.table); t != schema_.tables.end())
                for (const schema::ColumnDef& c : t->second.columns) held(c.name);
            for (const std::string& c : own) held(c);
          }
        }
      }
  }

 private:
  struct Names : gsp::Visitor {
    TableSet* out;
    TableSet* here = nullptr;
    std::unordered_map<std::string, std::size_t> bare;
    explicit Names(TableSet* o) : out(o) {}
    gsp::WalkControl expression(const gsp::Expr& e) override {
      if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() >= 2) {
        out->insert(base::to_lower_full(c->parts[c->parts.size() - 2].value));
        here->insert(base::to_lower_full(c->parts[c->parts.size() - 2].value));
      }
      if (const auto* id = e.as<gsp::Identifier>()) ++bare[base::to_lower_full(id->ident.value)];
      return gsp::WalkControl::Continue;
    }
  } names_{&out.listed};
  const front::Scopes& scopes_;
  const schema::SchemaDefinition& schema_;
  std::vector<const front::Frame*> at_;
  std::map<const front::Frame*, TableSet> listed_by_frame_;
  std::unordered_map<std::string, std::size_t> bare_everywhere_;
  std::map<std::string, std::vector<const front::Frame*>> places_;
};

}  // namespace

QueryNames query_names(std::string_view sql, const schema::SchemaDefinition& schema) {
  // Read as the validator reads it: through the dialect's text passes (T-SQL's [name]).
  front::Front input(sql, &schema, front::Front::Shared::No);
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  const std::string_view text = input.validation_text(schema.dialect);
  const front::Reading& statements = input.read(text, dialect);
  const front::Scopes* scopes = statements ? input.scopes_of(text, dialect, front::ScopeStyle::Tables) : nullptr;
  if (!scopes) return {};
  NamesOfQueries v(*scopes, schema);
  for (const gsp::Statement& st : *statements) gsp::walk(st, v);
  v.settle();
  return std::move(v.out);
}

FixResult fix_sql(std::string_view sql, const schema::SchemaDefinition& schema, const FixConfig& config) {
  ValidationMemo memo([&](std::string_view text) { return validate::validate(text, schema); });
  const NameWriter write(schema);
  return fix_sql(sql, config,
                 FixServices{&memo, [&](std::string_view text) { return referenced_tables(text, schema.dialect); },
                             [&](std::string_view text) { return query_names(text, schema); },
                             [&](std::string_view name) { return write(name); }});
}

}  // namespace quorlane::assist::fixer
