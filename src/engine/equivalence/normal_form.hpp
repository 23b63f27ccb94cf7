// The text forms the filter, join and deduplication comparisons rest on: the folded text of one
// expression and the conjunct normal form of one filter predicate.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/equivalence/canonical.hpp"

namespace quorlane::equivalence {

std::string folded_text(const ExprPtr& e);
// The display text lower-cased and single-spaced, except that letter case and blanks inside
// string literals (and inside any subquery) survive: 'Open' and 'open' select other rows.
std::string fold_display(const ExprPtr& e);
// A text whose bytes survive lower-casing and blank collapsing: ^ escapes upper case, repeated
// blanks, control and non-ASCII bytes.
std::string protect_text(std::string_view s);
// `e` with its text literals protected; fold_text folds a text shown of such an expression.
ExprPtr protect_literals(const ExprPtr& e);
std::string fold_text(const ExprPtr& e, const std::string& shown);
std::string unify_count_forms(std::string text);
ExprPtr negation_normal_form(const ExprPtr& e);
ExprPtr negate_predicate(const ExprPtr& e);
std::vector<ExprPtr> flatten_disjuncts(const ExprPtr& e);
// Sorted, without duplicates. Only for filter predicates: it drops and merges conjuncts as a
// filter's keep-only-TRUE reading allows.
std::vector<std::string> normalize_conjuncts(const ExprPtr& e);
// The conjuncts themselves, in the order of their texts.
std::vector<ExprPtr> filter_conjuncts(const ExprPtr& e);
// The conjuncts as one AND chain (TRUE for none): where only the rows a condition holds TRUE for
// matter (WHERE, ON, HAVING, CASE WHEN), the condition may stand in for it.
ExprPtr filter_form(const ExprPtr& e);
// The conjuncts of normalize_conjuncts, each bracketed when there are several.
std::optional<std::string> predicate_text(const ExprPtr& e);

// Runs of ASCII white space as one blank, none at the ends.
std::string single_spaced(std::string_view text);
void disjunct_display_texts(const ExprPtr& e, std::vector<std::string>& texts);
bool names_differ_ignoring_case(std::string_view a, std::string_view b);

}  // namespace quorlane::equivalence
