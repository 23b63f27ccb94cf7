/*
 * Decides from a column's tags and name which kind of personal data it holds, proposes a masking
 * expression for it and rates the risk of a whole schema. classify_pii runs classify_column on
 * each column, which weighs the tags against the name rules and then asks masking_expression for
 * the dialect's template. A name passes through a series of rewritten forms, each tried against
 * the same ordered rule table until one matches. is_masking_expression goes the other way, filling
 * the templates and comparing them with a given expression token by token. The tables are
 * constant, so calls share no changing state.
 */
#include "engine/safety/pii.hpp"

#include <algorithm>
#include <array>

#include "base/unicode.hpp"
#include "engine/front/names.hpp"
#include "engine/safety/lexer.hpp"
#include "sql/bare_names.hpp"
#include "sql/quoted_text.hpp"
#include "sql/reserved.hpp"

namespace quorlane::safety {
namespace {

// The name-rule categories: the classifier's own, with one per custom text.
enum class NameCategory : std::uint8_t { Email, Phone, SSN, Name, Address, Financial, DateOfBirth, IPAddress, Health, Passport, Credential };
// Exact and Suffix compare the whole lowered name, and a suffix may begin in the middle of a word.
// InOrder and Either compare complete tokens of the name.
enum class Test : std::uint8_t { Exact, Suffix, InOrder, Either };

// `b` stays empty for Exact and Suffix, which read only `a`.
struct NameRule {
  NameCategory category;
  Test test;
  std::string_view a, b;
};

// The order of entries in the .def file is their priority, because rules_verdict stops at the
// first rule that holds. Moving a broad rule ahead of a narrow one changes verdicts.
constexpr NameRule kNameRules[] = {
#define QL_PII_EXACT(c, n) {NameCategory::c, Test::Exact, n, {}},
#define QL_PII_SUFFIX(c, s) {NameCategory::c, Test::Suffix, s, {}},
#define QL_PII_IN_ORDER(c, x, y) {NameCategory::c, Test::InOrder, x, y},
#define QL_PII_EITHER(c, x, y) {NameCategory::c, Test::Either, x, y},
#include "engine/safety/pii_names.def"
};

PiiClassification from_name_category(NameCategory c) {
  switch (c) {
    case NameCategory::Email: return {PiiCategory::Email, {}};
    case NameCategory::Phone: return {PiiCategory::Phone, {}};
    case NameCategory::SSN: return {PiiCategory::SSN, {}};
    case NameCategory::Name: return {PiiCategory::Name, {}};
    case NameCategory::Address: return {PiiCategory::Address, {}};
    case NameCategory::Financial: return {PiiCategory::Financial, {}};
    case NameCategory::DateOfBirth: return {PiiCategory::DateOfBirth, {}};
    case NameCategory::IPAddress: return {PiiCategory::IPAddress, {}};
    case NameCategory::Health: return {PiiCategory::Health, {}};
    // Passport and Credential have no category of their own and travel as Custom with a text.
    // Later code compares the text "credential" to set confidence and risk, so its spelling must
    // stay the same there and in the tag rules.
    case NameCategory::Passport: return {PiiCategory::Custom, "passport"};
    case NameCategory::Credential: return {PiiCategory::Custom, "credential"};
  }
  return {};
}

// Runs of ASCII letters and digits; everything else, underscore included, separates.
std::vector<std::string_view> tokens_of(std::string_view lowered) {
  // The tokens are views into the argument, which must outlive them. user_email2 gives user and
  // email2, since digits do not split a word; a non-ASCII letter does.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  while (i < lowered.size()) {
    while (i < lowered.size() && !alnum(lowered[i])) ++i;
    const std::size_t start = i;
    while (i < lowered.size() && alnum(lowered[i])) ++i;
    if (i > start) out.push_back(lowered.substr(start, i - start));
  }
  return out;
}

bool tokens_contain_in_order(const std::vector<std::string_view>& tokens, std::string_view first, std::string_view second) {
  const auto it = std::find(tokens.begin(), tokens.end(), first);
  // The second search starts after the first hit, so one token cannot fill both places. Other
  // tokens may stand between the two.
  return it != tokens.end() && std::find(it + 1, tokens.end(), second) != tokens.end();
}

bool list_contains_either(const std::vector<std::string_view>& tokens, std::string_view a, std::string_view b) {
  return std::any_of(tokens.begin(), tokens.end(), [&](std::string_view t) { return t == a || t == b; });
}

bool rule_holds(const NameRule& r, std::string_view lowered, const std::vector<std::string_view>& tokens) {
  switch (r.test) {
    case Test::Exact: return lowered == r.a;
    case Test::Suffix: return lowered.ends_with(r.a);
    case Test::InOrder: return tokens_contain_in_order(tokens, r.a, r.b);
    case Test::Either: return list_contains_either(tokens, r.a, r.b);
  }
  return false;
}

std::optional<PiiClassification> rules_verdict(std::string_view lowered) {
  // Split once here, since the token tests of all the rules read the same list.
  const auto tokens = tokens_of(lowered);
  for (const auto& r : kNameRules)
    if (rule_holds(r, lowered, tokens)) return from_name_category(r.category);
  return std::nullopt;
}

constexpr std::string_view kQualifiers[] = {
#define QL_PII_QUALIFIER(word) word,
#include "engine/safety/pii_names.def"
};

// A leading part of an underscored name that only qualifies the rest.
bool qualifier(std::string_view part) {
  // One to three lower-case ASCII letters qualify without being listed, such as c, stg or dim. A
  // part with a digit or a capital, such as c2, has to be in the list, so callers pass lowered
  // names.
  const bool short_letters = !part.empty() && part.size() <= 3 &&
                             std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return short_letters || std::find(std::begin(kQualifiers), std::end(kQualifiers), part) != std::end(kQualifiers);
}

constexpr std::string_view kPersons[] = {
#define QL_PII_PERSON(word) word,
#include "engine/safety/pii_names.def"
};

bool person(std::string_view word) {
  return std::find(std::begin(kPersons), std::end(kPersons), word) != std::end(kPersons);
}

// A table's name, lowered, without its schema, the leading parts of an underscored name
// (staging_customers, dim_customer hold customers) and a plural's s: whose rows it holds.
std::string table_word(std::string_view table) {
  const auto parts = front::name_parts(table);
  std::string t = base::to_lower_full(parts.empty() ? table : std::string_view(parts.back().value));
  // Cuts through the last underscore, unless nothing follows it: staging_customers becomes
  // customers, while a name ending in an underscore stays whole.
  if (const std::size_t cut = t.rfind('_'); cut != std::string::npos && cut + 1 < t.size()) t.erase(0, cut + 1);
  // Drops a plural's s only from words longer than three letters, and not from a word that is
  // itself listed as a person, which would no longer be found without it.
  if (t.size() > 3 && t.ends_with('s') && !person(t)) t.pop_back();
  return t;
}

// A bare `name` (after its qualifying parts) is a person's where a part it drops, or its table,
// stands for a person.
bool person_name(std::string_view lowered, std::string_view table) {
  bool whose = person(table_word(table));
  std::string_view rest = lowered;
  // Peels leading parts while they qualify or name a person, remembering whether a person was
  // among them. For customer_name, with customer listed, `rest` ends as name and `whose` is true.
  // A part that is neither stops the loop and stays in `rest`, so the comparison with name then
  // fails.
  for (std::size_t cut = rest.find('_'); cut != std::string_view::npos && cut + 1 < rest.size(); cut = rest.find('_')) {
    const std::string_view part = rest.substr(0, cut);
    if (!qualifier(part) && !person(part)) break;
    whose = whose || person(part);
    rest.remove_prefix(cut + 1);
  }
  return rest == "name" && whose;
}

std::optional<PiiClassification> classify_lowered(std::string_view lowered) {
  // The whole name goes first because a leading part of up to three letters counts as a qualifier
  // whatever it means: stripped first, ssn_last4 would lose its ssn.
  if (auto v = rules_verdict(lowered)) return v;
  // Without its qualifying parts, one at a time: c_email_address is an email_address.
  std::string_view rest = lowered;
  // The second condition keeps `rest` from becoming empty when the name ends in an underscore.
  for (std::size_t cut = rest.find('_'); cut != std::string_view::npos && cut + 1 < rest.size(); cut = rest.find('_')) {
    if (!qualifier(rest.substr(0, cut))) break;
    rest.remove_prefix(cut + 1);
    if (auto v = rules_verdict(rest)) return v;
  }
  return std::nullopt;
}

// A camel-case name with its words parted by _ (customerEmail, IPAddress: customer_Email,
// IP_Address); other names as they are.
std::string camel_parted(std::string_view name) {
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool starts_word = i > 0 && upper(name[i]) &&
                             (lower_or_digit(name[i - 1]) ||
                              (upper(name[i - 1]) && i + 1 < name.size() && name[i + 1] >= 'a' && name[i + 1] <= 'z'));
    if (starts_word) out += '_';
    out += name[i];
  }
  return out;
}

struct Abbreviation {
  std::string_view short_form, word;
};
constexpr Abbreviation kAbbreviations[] = {
#define QL_PII_ABBREVIATION(s, w) {s, w},
#include "engine/safety/pii_names.def"
};
constexpr std::string_view kKindParts[] = {
#define QL_PII_KIND_PART(p) p,
#include "engine/safety/pii_names.def"
};

// The name with each underscored part that is a short form written out.
std::string written_out(std::string_view name) {
  std::string out;
  // The bound includes name.size() so that the empty part after a trailing underscore is still
  // visited and the underscore is kept. A missing underscore makes `cut` the size, and `from` then
  // passes it and ends the loop.
  for (std::size_t from = 0; from <= name.size();) {
    const std::size_t cut = std::min(name.find('_', from), name.size());
    std::string_view part = name.substr(from, cut - from);
    // The scan goes on after a hit, so a word just written out is compared with the entries after
    // it too. The order of the table can therefore matter.
    for (const auto& a : kAbbreviations)
      if (part == a.short_form) part = a.word;
    if (from > 0) out += '_';
    out += part;
    from = cut + 1;
  }
  return out;
}

// A name in a warehouse's short forms: written out, then without a trailing kind part.
std::optional<PiiClassification> classify_short_forms(std::string_view lowered) {
  const std::string full = written_out(lowered);
  // An unchanged name is skipped because classify_written has already tried it in this form.
  if (full != lowered)
    if (auto v = classify_lowered(full)) return v;
  // Each kind part is tried against the full name, so at most one is taken off. The length test
  // requires at least one character before the underscore.
  for (std::string_view k : kKindParts)
    if (full.size() > k.size() + 1 && full.ends_with(k) && full[full.size() - k.size() - 1] == '_')
      if (auto v = classify_lowered(std::string_view(full).substr(0, full.size() - k.size() - 1))) return v;
  return std::nullopt;
}

// The forms a written name is read in, each only where those before it match nothing: as
// written; with its camel-case words parted; without a trailing number (email2, phone_1), as a
// schema numbers a second column of one kind.
std::optional<PiiClassification> classify_written(std::string_view name) {
  const std::string lowered = base::to_lower_full(name);
  if (auto v = classify_lowered(lowered)) return v;
  // Works from the name as written, since the lowered copy has lost the capitals that mark the
  // words.
  const std::string parted = base::to_lower_full(camel_parted(name));
  if (parted != lowered)
    if (auto v = classify_lowered(parted)) return v;
  for (const std::string* form : {&lowered, &parted}) {
    const std::string_view f = *form;
    // `end` moves back over the trailing digits, then over one underscore: phone_1 goes from 7 to
    // 6 to 5 and leaves phone. Names without a trailing number, or with nothing left before it,
    // such as 42 or _1, are passed over.
    std::size_t end = f.size();
    while (end > 0 && f[end - 1] >= '0' && f[end - 1] <= '9') --end;
    if (end == f.size() || end == 0) continue;
    if (f[end - 1] == '_') --end;
    if (end == 0) continue;
    if (auto v = classify_lowered(f.substr(0, end))) return v;
  }
  // Short forms come last because they rewrite the name the most; a plainer reading that matches
  // takes precedence.
  if (auto v = classify_short_forms(lowered)) return v;
  if (parted != lowered)
    if (auto v = classify_short_forms(parted)) return v;
  return std::nullopt;
}

// One tag out of `any_of` is enough for the verdict.
struct TagRule {
  std::vector<std::string_view> any_of;
  PiiClassification verdict;
};

// Test 1 (email with pii) is checked on its own; these follow it in order.
const std::vector<TagRule>& tag_rules() {
  static const std::vector<TagRule> rules = {
      {{"pii_phone"}, {PiiCategory::Phone, {}}},
      {{"ssn", "pii_ssn"}, {PiiCategory::SSN, {}}},
      {{"financial", "pii_financial"}, {PiiCategory::Financial, {}}},
      {{"hipaa", "health", "pii_health"}, {PiiCategory::Health, {}}},
      {{"pii_address"}, {PiiCategory::Address, {}}},
      {{"pii_name"}, {PiiCategory::Name, {}}},
      {{"pii_dob"}, {PiiCategory::DateOfBirth, {}}},
      {{"pii_ip"}, {PiiCategory::IPAddress, {}}},
      {{"secret", "credential", "credentials", "pii_credential"}, {PiiCategory::Custom, "credential"}},
  };
  return rules;
}

// Generic means that the pii tag is there but no tag tells the kind, which leaves the kind to the
// column's name.
enum class TagVerdict : std::uint8_t { None, Generic, Specific };

// `out` is written only when the result is Specific; for the other two results the caller must not
// read a verdict from it.
TagVerdict classify_tags(const std::vector<std::string>& tags, PiiClassification& out) {
  std::vector<std::string> lowered;
  for (const auto& t : tags) lowered.push_back(base::to_lower_full(t));
  const auto has = [&](std::string_view t) { return std::find(lowered.begin(), lowered.end(), t) != lowered.end(); };
  // The tag email alone decides nothing; it needs pii beside it. This test precedes the table, so
  // a column tagged email, pii and ssn comes out as Email.
  if ((has("email") || has("pii_email")) && has("pii")) {
    out = {PiiCategory::Email, {}};
    return TagVerdict::Specific;
  }
  for (const auto& r : tag_rules())
    if (std::any_of(r.any_of.begin(), r.any_of.end(), has)) {
      out = r.verdict;
      return TagVerdict::Specific;
    }
  return has("pii") ? TagVerdict::Generic : TagVerdict::None;
}

// The position in `templates` is the link to masking_expression, which picks by number. A change
// in the order must be made there and in the QL_PII_MASKS parameters together.
struct Masks {
  SqlDialect dialect;
  std::array<std::string_view, 7> templates;  // Email, Phone, SSN, Name, Financial, DateOfBirth, IPAddress
};

// The fallback for a dialect that has no row in kMasks, whatever the category.
constexpr std::string_view kMasked = "'***MASKED***'";
// Replaces addresses and health data outright, without reading the column, in the dialects that
// have a row.
constexpr std::string_view kRedacted = "'***REDACTED***'";

constexpr Masks kMasks[] = {
#define QL_PII_MASKS(d, email, phone, ssn, name, financial, dob, ip) \
  {SqlDialect::d, {email, phone, ssn, name, financial, dob, ip}},
#include "engine/safety/pii_masks.def"
};

// The column as an expression of the dialect: its name as written, quoted where the engine would
// not read the bare word as it (a blank, a dash, a leading digit, a reserved word such as user or
// current_date, a capital a lower-folding engine loses), in the dialect's own name quotes. A name
// the schema's DDL quoted against the fold ("email" under an upper fold) stays quoted.
std::string column_reference(std::string_view column, SqlDialect dialect, bool keeps_quotes = false) {
  const vernatic::DialectType type = to_dialect_type(dialect);
  // A name that keeps its quotes is quoted without asking whether the engine needs it, since the
  // bare word would be folded to another name.
  if (keeps_quotes) {
    const auto [open, close] = vernatic::name_quote_chars(vernatic::name_quote(type));
    return vernatic::quoted_text(column, open, close);
  }
  return vernatic::name_for_engine(column, type);
}

// Puts the column in place of each {} in the template. Only the template is scanned, so braces
// inside the column's name are copied and not filled again; a lone { is copied too.
std::string fill_all(std::string_view tmpl, std::string_view column) {
  std::string out;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}') {
      out += column;
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

}  // namespace

std::string_view category_name(PiiCategory c) {
  // Indexed by the enum's value, so the texts must stand in the order of PiiCategory, and a new
  // category needs its text at the same place.
  static constexpr std::array<std::string_view, 11> names = {"Email",  "Phone",       "SSN",       "Name",
                                                              "Address", "Financial", "Health",    "DateOfBirth",
                                                              "IPAddress", "Custom",  "None"};
  return names[static_cast<std::size_t>(c)];
}

std::string_view risk_level_name(RiskLevel r) {
  static constexpr std::array<std::string_view, 4> names = {"None", "Low", "Medium", "High"};
  return names[static_cast<std::size_t>(r)];
}

// The comparison is byte for byte, so the caller must pass the name in lower case.
bool is_credential_name(std::string_view lowered_name) {
  for (const auto& r : kNameRules)
    if (r.category == NameCategory::Credential && r.a == lowered_name) return true;
  return false;
}

std::optional<PiiClassification> classify_name(std::string_view name) {
  return classify_written(name);
}

double name_confidence(std::string_view lowered, const PiiClassification& c) {
  // A name equal to one of the listed spellings gets the category's score, and one that matched
  // some other way gets 0.75: email scores 0.95, but c_email scores 0.75.
  const auto canonical = [&](std::initializer_list<std::string_view> names, double score) {
    return std::find(names.begin(), names.end(), lowered) != names.end() ? score : 0.75;
  };
  switch (c.category) {
    case PiiCategory::Email: return canonical({"email", "email_address"}, 0.95);
    case PiiCategory::Phone: return canonical({"phone", "phone_number"}, 0.95);
    case PiiCategory::SSN: return canonical({"ssn", "social_security_number"}, 0.98);
    case PiiCategory::Name: return canonical({"first_name", "last_name", "full_name"}, 0.85);
    case PiiCategory::Address: return canonical({"address", "zip_code"}, 0.8);
    case PiiCategory::Financial: return canonical({"salary", "credit_card", "card_number"}, 0.95);
    case PiiCategory::Health: return canonical({"diagnosis", "medical_record"}, 0.9);
    case PiiCategory::DateOfBirth: return canonical({"dob", "date_of_birth"}, 0.9);
    case PiiCategory::IPAddress: return canonical({"ip", "ip_address"}, 0.8);
    case PiiCategory::Custom: return c.custom == "credential" ? 0.95 : 0.75;
    case PiiCategory::None: return 0.75;
  }
  return 0.75;
}

std::optional<std::string> masking_expression(const PiiClassification& c, std::string_view name, SqlDialect dialect,
                                              bool keeps_quotes) {
  if (c.category == PiiCategory::None) return std::nullopt;
  const std::string column = column_reference(name, dialect, keeps_quotes);
  for (const auto& m : kMasks) {
    if (m.dialect != dialect) continue;
    switch (c.category) {
      // Custom shares the Email template, as the table holds no template of its own for it.
      case PiiCategory::Email:
      case PiiCategory::Custom: return fill_all(m.templates[0], column);
      case PiiCategory::Phone: return fill_all(m.templates[1], column);
      case PiiCategory::SSN: return fill_all(m.templates[2], column);
      case PiiCategory::Name: return fill_all(m.templates[3], column);
      case PiiCategory::Financial: return fill_all(m.templates[4], column);
      case PiiCategory::DateOfBirth: return fill_all(m.templates[5], column);
      case PiiCategory::IPAddress: return fill_all(m.templates[6], column);
      case PiiCategory::Address:
      case PiiCategory::Health: return std::string(kRedacted);
      case PiiCategory::None: return std::nullopt;
    }
  }
  return std::string(kMasked);
}

namespace {

// An expression's text as tokens of the dialect: words lower-cased, and a name (qualified or
// quoted) of the column as one mark. The general parser prints an expression token for token
// as written, so its printing and the template's text give the same tokens.
std::vector<std::string> mask_shape(std::string_view expression, std::string_view column, SqlDialect dialect) {
  const safety::Lexed r = safety::lex(expression, safety::lex_dialect(dialect));
  std::vector<std::string> out;
  const auto is_name = [&](std::size_t i) {
    return i < r.code.size() && (r.code_token(i).kind == safety::Tok::Word || r.code_token(i).kind == safety::Tok::QuotedName);
  };
  const auto is_dot = [&](std::size_t i) {
    return i < r.code.size() && r.code_token(i).kind == safety::Tok::Punct && r.sql[r.code_token(i).start] == '.';
  };
  for (std::size_t i = 0; i < r.code.size(); ++i) {
    if (is_name(i)) {
      // Follows a dotted chain to its last name, so that t.email, with `last` two tokens on, is
      // judged by email alone.
      std::size_t last = i;
      while (is_dot(last + 1) && is_name(last + 2)) last += 2;
      const safety::Token& t = r.code_token(last);
      const std::string value = t.kind == safety::Tok::QuotedName ? safety::token_value(r, t) : std::string(r.text(t));
      // A name followed by an opening parenthesis is a function and not the column: for a column
      // named left, LEFT(left, 2) keeps its first word and marks the second. Letter case is
      // ignored on both sides.
      if (!(i > 0 && is_dot(i - 1)) && base::to_lower_full(value) == base::to_lower_full(column) &&
          !(last + 1 < r.code.size() && r.code_token(last + 1).kind == safety::Tok::Punct &&
            r.sql[r.code_token(last + 1).start] == '(')) {
        out.emplace_back("\x01");
        i = last;
        continue;
      }
    }
    const safety::Token& t = r.code_token(i);
    // Only bare words are lowered; strings keep their spelling, so a literal in another letter
    // case is a different mask.
    out.push_back(t.kind == safety::Tok::Word ? base::to_lower_full(r.text(t)) : std::string(r.text(t)));
  }
  return out;
}

}  // namespace

bool is_masking_expression(std::string_view expression, std::string_view column, SqlDialect dialect) {
  const auto shape = mask_shape(expression, column, dialect);
  // An expression with no code tokens, empty or only comments, masks nothing.
  if (shape.empty()) return false;
  for (std::string_view fixed : {kMasked, kRedacted})
    if (mask_shape(fixed, column, dialect) == shape) return true;
  // Tries the templates of each dialect in the table, not just those of `dialect`. Both sides are
  // lexed in `dialect`, so that they are split by the same rules, and mask_shape evens out how the
  // column is qualified.
  for (const auto& m : kMasks)
    for (std::string_view tmpl : m.templates)
      if (mask_shape(fill_all(tmpl, column_reference(column, m.dialect)), column, dialect) == shape) return true;
  return false;
}

PiiColumnClassification classify_column(std::string_view table, const schema::ColumnDef& column, SqlDialect dialect) {
  PiiColumnClassification out;
  out.table = std::string(table);
  out.column = column.name;
  const std::string lowered = base::to_lower_full(column.name);
  auto by_name = classify_written(column.name);
  // A plain name column says nothing by itself, so the table is consulted only after the name
  // rules have found nothing.
  if (!by_name && person_name(lowered, table)) by_name = PiiClassification{PiiCategory::Name, {}};
  PiiClassification by_tag;
  switch (classify_tags(column.tags, by_tag)) {
    // A specific tag overrides whatever the name suggests, with full confidence.
    case TagVerdict::Specific:
      out.classification = by_tag;
      out.detection_method = "tag";
      out.confidence = 1.0;
      break;
    case TagVerdict::Generic:
      if (by_name) {
        out.classification = *by_name;
        out.detection_method = "tag+name_pattern";
        // The confidence is read from the lowered original, not from the form that matched:
        // customerEmail may be recognised once its words are parted, but scores 0.75 because
        // customeremail is not a listed spelling.
        out.confidence = name_confidence(lowered, *by_name);
      } else {
        // A pii tag on a column whose name tells nothing still counts as personal data: it gets
        // the Custom mask and adds to medium risk.
        out.classification = {PiiCategory::Custom, "unspecified"};
        out.detection_method = "tag";
        out.confidence = 1.0;
      }
      break;
    case TagVerdict::None:
      if (by_name) {
        out.classification = *by_name;
        out.detection_method = "name_pattern";
        out.confidence = name_confidence(lowered, *by_name);
      } else {
        out.detection_method = "none";
      }
      break;
  }
  // Runs after the switch because it needs the final classification; a category of None gives no
  // expression.
  out.suggested_masking = masking_expression(out.classification, column.name, dialect, column.keeps_quotes);
  return out;
}

PiiClassificationResult classify_pii(const schema::SchemaDefinition& schema) {
  PiiClassificationResult r;
  bool high = false, medium = false, low = false;
  for (const auto& [name, table] : schema.tables)
    for (const auto& column : table.columns) {
      auto v = classify_column(name, column, schema.dialect);
      switch (v.classification.category) {
        case PiiCategory::SSN:
        case PiiCategory::Financial: high = true; break;
        // The conditional chooses which of the two flags is set: a credential raises the schema to
        // high risk, other custom kinds to medium.
        case PiiCategory::Custom: (v.classification.custom == "credential" ? high : medium) = true; break;
        case PiiCategory::Email:
        case PiiCategory::Phone:
        case PiiCategory::Health:
        case PiiCategory::DateOfBirth:
        case PiiCategory::IPAddress: medium = true; break;
        case PiiCategory::Name:
        case PiiCategory::Address: low = true; break;
        case PiiCategory::None: break;
      }
      if (v.classification.category != PiiCategory::None) ++r.pii_count;
      // Columns without personal data are stored too, so total_columns counts them while pii_count
      // does not. The move must come last, since the lines above still read `v`.
      r.columns.push_back(std::move(v));
    }
  r.total_columns = r.columns.size();
  // The most serious kind found sets the level, however rare it is: one SSN column among fifty
  // names gives High.
  r.risk_level = high ? RiskLevel::High : medium ? RiskLevel::Medium : low ? RiskLevel::Low : RiskLevel::None;
  return r;
}

}  // namespace quorlane::safety
