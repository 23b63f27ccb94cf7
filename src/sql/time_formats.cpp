/*
 * Turns a date or time pattern into a list of elements and literal text, and writes such a list in
 * another notation. The tables expanded from time_formats.def supply the spellings, which
 * entries_of sorts into one list per notation. A Reader walks the pattern by the rules of one of
 * four styles, appends pieces, and stops at the first thing it has no element for. write_pattern
 * spells the pieces, then reads its own text back and accepts it only if the same pieces come out.
 * Reading and writing are therefore tied together: a change to a table row or a reading loop also
 * changes what can be written.
 */
#include "sql/time_formats.hpp"

#include <algorithm>
#include <array>

namespace vernatic::time {

namespace {

// The cells are indexed by the numeric value of Notation, so the columns of a row must stand in
// the order of that enum. A cell lists its spellings with bars between them, and an empty cell
// means the notation has no spelling for the element.
struct TokenRow {
  TimeToken token;
  std::string_view name;
  std::string_view meaning;
  std::array<std::string_view, kNotationCount> cells;
};

// A new notation needs a column here, an enumerator at the same position and a larger
// kNotationCount. The name is made from the enumerator itself, which is how token_named finds the
// elements that shorthand and style rows mention.
constexpr TokenRow kTokens[] = {
#define QL_TIME_TOKEN(id, what, a, b, c, d, e, f, g, h, i, j) {TimeToken::id, #id, what, {a, b, c, d, e, f, g, h, i, j}},
#include "sql/time_formats.def"
};

// The elements are written as names in braces with literal text between them, in the form
// {Year}-{Quarter}. Each opening brace needs its closing one, since the expansion finds the end of
// a name by it.
struct ShorthandRow {
  Notation notation;
  std::string_view spelling;
  std::string_view elements;
};

constexpr ShorthandRow kShorthands[] = {
#define QL_TIME_SHORTHAND(n, s, e) {Notation::n, s, e},
#include "sql/time_formats.def"
};

// Words the notation has but no element stands for, separated by single blanks. Two blanks in a
// row would make an empty word, which matches at every position.
struct WordsRow {
  Notation notation;
  std::string_view words;
};

constexpr WordsRow kWords[] = {
#define QL_TIME_WORDS(n, w) {Notation::n, w},
#include "sql/time_formats.def"
};

// An empty date_elements means that a DATE is written with the same elements as any other value.
struct StyleRow {
  std::uint32_t style;
  std::string_view elements;
  std::string_view date_elements;
};

constexpr StyleRow kStyles[] = {
#define QL_TSQL_STYLE(s, e, d) {s, e, d},
#include "sql/time_formats.def"
};

enum class Style : std::uint8_t { Percent, Words, Letters, Dotnet };

// The style picks both the reading loop in Reader::run and the quoting in spell_literal, so the
// two have to agree for each notation.
Style style_of(Notation n) {
  switch (n) {
    case Notation::Postgres:
    case Notation::Oracle:
    case Notation::Snowflake: return Style::Words;
    case Notation::Java: return Style::Letters;
    case Notation::Dotnet: return Style::Dotnet;
    default: return Style::Percent;
  }
}

// Literal has no row, so null is the normal answer for it and callers must test for it.
const TokenRow* row_of(TimeToken t) {
  for (const TokenRow& r : kTokens)
    if (r.token == t) return &r;
  return nullptr;
}

// These three work on ASCII only and ignore the locale, so the bytes of a multi-byte character are
// never letters and never change case.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The spellings of a cell, the written one first.
template <typename F>
void for_each_spelling(std::string_view cell, F&& f) {
  // An empty cell makes no call at all. Without a bar, substr takes the whole rest and the loop
  // ends.
  while (!cell.empty()) {
    const std::size_t bar = cell.find('|');
    f(cell.substr(0, bar));
    if (bar == std::string_view::npos) break;
    cell.remove_prefix(bar + 1);
  }
}

// The case an element has when nothing is said about it. as_kept folds this case into Natural, so
// that equal pieces compare equal however they were spelled.
NameCase natural_case(TimeToken t) {
  if (t == TimeToken::AmPm) return NameCase::Upper;
  if (t == TimeToken::DayOrdinal) return NameCase::Lower;
  return NameCase::Title;
}

// A case as the piece keeps it: the element's own case is Natural.
NameCase as_kept(TimeToken t, NameCase c) {
  // The meridiem has no title case of its own: Title becomes Upper, which is its natural case, and
  // so ends up as Natural.
  if (t == TimeToken::AmPm && c == NameCase::Title) c = NameCase::Upper;
  return c == natural_case(t) ? NameCase::Natural : c;
}

// The length of the FM, TM and FX prefixes a template word starts with.
std::size_t prefix_length(std::string_view word) {
  // Prefixes may be stacked and are matched in any case: FMTMMonth gives 4, Month gives 0.
  std::size_t n = 0;
  while (word.size() >= n + 2) {
    const std::string_view p = word.substr(n, 2);
    if (!iequal(p, "FM") && !iequal(p, "TM") && !iequal(p, "FX")) break;
    n += 2;
  }
  return n;
}

// Of the letters that carry a word's case, the case they are written in; nothing for a mix.
std::optional<NameCase> case_of(std::string_view letters) {
  // MON gives Upper, mon Lower and Mon Title, while mON gives nothing because its first letter is
  // small and a later one is not. A single capital counts as Upper, and so does text without
  // letters, since Upper is tested first and needs only the absence of small letters.
  bool any_upper = false, any_lower = false, rest_lower = true;
  bool first = true;
  for (char c : letters) {
    if (!is_letter(c)) continue;
    const bool up = c >= 'A' && c <= 'Z';
    any_upper = any_upper || up;
    any_lower = any_lower || !up;
    if (!first && up) rest_lower = false;
    if (first && !up) rest_lower = false;
    first = false;
  }
  if (!any_lower) return NameCase::Upper;
  if (!any_upper) return NameCase::Lower;
  if (rest_lower) return NameCase::Title;
  return std::nullopt;
}

// The letters of a matched word whose case a name takes: the ordinal suffix of DDth, else the
// word after its prefixes.
std::string_view case_letters(TimeToken t, std::string_view word) {
  // For DDth this is "th", for FMMonth it is "Month": the letters in front say nothing about the
  // case of the name.
  if (t == TimeToken::DayOrdinal) return word.substr(word.size() >= 2 ? word.size() - 2 : 0);
  return word.substr(prefix_length(word));
}

// One spelling to look for, with one of three meanings: an element, a shorthand to expand, or a
// known word that stops the reading. The views and the pointer refer to the constant tables, so
// entries stay valid for the whole run.
struct Entry {
  std::string_view spelling;
  TimeToken token = TimeToken::Literal;  // Literal with no shorthand: a word no row stands for
  const ShorthandRow* shorthand = nullptr;
};

// Builds the lists for all notations at the first call and keeps them. Spellings of equal length
// stay in table order, with elements before shorthands and shorthands before plain words, so the
// earlier one wins a tie.
const std::vector<Entry>& entries_of(Notation n) {
  static const std::array<std::vector<Entry>, kNotationCount> kAll = [] {
    std::array<std::vector<Entry>, kNotationCount> all;
    for (const TokenRow& r : kTokens)
      for (std::size_t i = 0; i < kNotationCount; ++i)
        for_each_spelling(r.cells[i], [&](std::string_view s) { all[i].push_back({s, r.token, nullptr}); });
    for (const ShorthandRow& r : kShorthands) all[static_cast<std::size_t>(r.notation)].push_back({r.spelling, TimeToken::Literal, &r});
    for (const WordsRow& r : kWords) {
      std::string_view words = r.words;
      while (!words.empty()) {
        const std::size_t blank = words.find(' ');
        all[static_cast<std::size_t>(r.notation)].push_back({words.substr(0, blank), TimeToken::Literal, nullptr});
        if (blank == std::string_view::npos) break;
        words.remove_prefix(blank + 1);
      }
    }
    // The longest spelling first, so that the first match is the longest.
    for (auto& list : all)
      std::stable_sort(list.begin(), list.end(),
                       [](const Entry& a, const Entry& b) { return a.spelling.size() > b.spelling.size(); });
    return all;
  }();
  return kAll[static_cast<std::size_t>(n)];
}

// Reads one pattern once. The pattern is only viewed, so its text must outlive the reader.
class Reader {
 public:
  Reader(Notation n, std::string_view pattern) : notation_(n), p_(pattern) {}

  ReadPattern run() {
    switch (style_of(notation_)) {
      case Style::Percent: percent(); break;
      case Style::Words: words(); break;
      case Style::Letters: letters(); break;
      case Style::Dotnet: dotnet(); break;
    }
    // The result is moved out, so a reader is of no use after run. If reading stopped early, the
    // pieces before the unknown part are still in it.
    return std::move(out_);
  }

 private:
  // Joins text to a literal piece just before it, so two literal pieces never stand side by side.
  // same_pieces counts on this when it compares lists.
  void literal(std::string_view text) {
    if (text.empty()) return;
    if (!out_.pieces.empty() && out_.pieces.back().token == TimeToken::Literal) {
      out_.pieces.back().text += text;
      return;
    }
    out_.pieces.push_back({TimeToken::Literal, NameCase::Natural, std::string(text)});
  }
  void element(TimeToken t, NameCase c, std::string_view spelled) {
    out_.pieces.push_back({t, as_kept(t, c), std::string(spelled)});
  }
  // {Year}-{Quarter} becomes three pieces: the two elements and a "-" between them. Each element
  // keeps the spelling of the whole shorthand as its text.
  void expand(const ShorthandRow& row) {
    std::string_view e = row.elements;
    while (!e.empty()) {
      if (e.front() == '{') {
        const std::size_t close = e.find('}');
        if (std::optional<TimeToken> t = token_named(e.substr(1, close - 1))) element(*t, NameCase::Natural, row.spelling);
        e.remove_prefix(close + 1);
        continue;
      }
      const std::size_t brace = e.find('{');
      literal(e.substr(0, brace));
      e.remove_prefix(brace == std::string_view::npos ? e.size() : brace);
    }
  }
  // One character, all the bytes of a UTF-8 sequence with it.
  std::size_t char_length(std::size_t i) const {
    // The first byte gives the expected length, but only continuation bytes that are really there
    // are taken. A three-byte character cut off after two bytes gives 2, and the result is at
    // least 1, so the loops always advance.
    const auto b = static_cast<unsigned char>(p_[i]);
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    std::size_t end = i + 1;
    while (end < p_.size() && end < i + len && (static_cast<unsigned char>(p_[end]) & 0xC0) == 0x80) ++end;
    return end - i;
  }
  // Callers return right after this, which makes it the first unknown part that is reported.
  void unknown(std::string_view what) { out_.unknown = std::string(what); }

  void percent() {
    const std::vector<Entry>& entries = entries_of(notation_);
    std::size_t i = 0;
    while (i < p_.size()) {
      if (p_[i] != '%') {
        const std::size_t n = char_length(i);
        literal(p_.substr(i, n));
        i += n;
        continue;
      }
      // Handled before the table, so the second percent sign cannot be taken for the start of a
      // specifier.
      if (p_.substr(i, 2) == "%%") {
        literal("%");
        i += 2;
        continue;
      }
      const Entry* found = nullptr;
      for (const Entry& e : entries)
        if (p_.substr(i).starts_with(e.spelling)) {
          found = &e;
          break;
        }
      // The notation knows this specifier but no element stands for it. Reading stops here, as
      // going on would lose part of the output without notice.
      if (found && !found->shorthand && found->token == TimeToken::Literal) {
        unknown(found->spelling);
        return;
      }
      if (found) {
        if (found->shorthand)
          expand(*found->shorthand);
        else
          element(found->token, NameCase::Natural, found->spelling);
        i += found->spelling.size();
        continue;
      }
      if (notation_ == Notation::Mysql) {
        // MySQL writes the character of a specifier it does not name.
        if (i + 1 == p_.size()) {
          literal("%");
          ++i;
          continue;
        }
        const std::size_t n = char_length(i + 1);
        literal(p_.substr(i + 1, n));
        i += 1 + n;
        continue;
      }
      // Reports the percent sign and the byte after it, or the sign alone at the end of the
      // pattern.
      unknown(p_.substr(i, std::min<std::size_t>(2, p_.size() - i)));
      return;
    }
  }

  // Whether the text at i spells the entry, in a case the notation reads it in.
  std::optional<NameCase> matches(std::size_t i, const Entry& e) const {
    // Near the end of the pattern this is shorter than the spelling, and iequal then rejects it by
    // its size.
    const std::string_view text = p_.substr(i, e.spelling.size());
    if (!iequal(text, e.spelling)) return std::nullopt;
    const std::optional<NameCase> c = case_of(case_letters(e.token, text));
    // Outside PostgreSQL a mixed case still matches and counts as upper case.
    if (notation_ != Notation::Postgres) return c.value_or(NameCase::Upper);
    // PostgreSQL reads a word in upper or lower case, and a name capitalised as well.
    if (!c) return std::nullopt;
    const std::string_view word = case_letters(e.token, e.spelling);
    // Mon is accepted because a month is a name, but a number word with only its first letter in
    // upper case is not. The caller then goes on to shorter spellings.
    if (*c == NameCase::Title && word.size() > 1 && !(e.token != TimeToken::Literal && is_name(e.token))) return std::nullopt;
    return c;
  }

  // The order of the tests matters. Quoted text comes first, so that letters inside it are never
  // looked up, then characters that cannot start a word, then Oracle's FM switch, and only then
  // the table. A prefix is examined on its own only when no spelling in the table covers it.
  void words() {
    const std::vector<Entry>& entries = entries_of(notation_);
    std::size_t i = 0;
    while (i < p_.size()) {
      const char c = p_[i];
      if (c == '"') {
        std::string text;
        std::size_t j = i + 1;
        for (; j < p_.size() && p_[j] != '"'; ++j) {
          // The backslash is dropped and the next character is taken as it is, even a quote. In
          // the other notations a backslash inside quotes is ordinary text. spell_literal escapes
          // by the same rule.
          if (p_[j] == '\\' && j + 1 < p_.size() && notation_ == Notation::Postgres) ++j;
          text += p_[j];
        }
        literal(text);
        // An unclosed quote runs to the end of the pattern. The index then lies one past the end,
        // which the loop condition allows.
        i = j + 1;
        continue;
      }
      if (!is_letter(c)) {
        const std::size_t n = char_length(i);
        literal(p_.substr(i, n));
        i += n;
        continue;
      }
      // Oracle's FM turns fill mode on for every element after it, and a later FM turns it off
      // (PostgreSQL's applies to the next element only).
      // Where it turns fill mode on, the element after it is read with it (FMDDth is an element).
      if (notation_ == Notation::Oracle && iequal(p_.substr(i, 2), "FM")) {
        fill_ = !fill_;
        // The element after FM is its longest spelling: fmDDD is the day of the year in fill mode,
        // not FMDD and a D.
        if (!fill_ || spelling_at(i + 2) + 2 > spelling_at(i)) {
          // Only FM is consumed here, and the next round reads the element with fill_ on. For
          // fmDDD the comparison is 3 + 2 against 4 for FMDD, so FM is skipped. On a tie FM stays
          // in place and the table matches the joined spelling.
          i += 2;
          continue;
        }
      }
      // The list runs from long to short, so the loop can stop at the first match.
      const Entry* found = nullptr;
      NameCase found_case = NameCase::Natural;
      for (const Entry& e : entries)
        if (std::optional<NameCase> m = matches(i, e)) {
          found = &e;
          found_case = *m;
          break;
        }
      if (found && found->token != TimeToken::Literal) {
        // A suffix after a number (TH for its ordinal, SP to spell it) makes another element.
        const std::string_view after = p_.substr(i + found->spelling.size(), 2);
        // Names are exempt, because the ordinal day is itself a name. The suffix is reported with
        // its word: four letters followed by TH give six.
        if (!is_name(found->token) && (iequal(after, "TH") || iequal(after, "SP"))) {
          unknown(p_.substr(i, found->spelling.size() + 2));
          return;
        }
        TimeToken token = found->token;
        // A spelling that already starts with FM needs no second lookup, and neither does an
        // element without padding.
        if (fill_ && !fill_mode_changes_nothing(token) && !iequal(found->spelling.substr(0, 2), "FM")) {
          // In fill mode an element is its spelling after FM, which drops the padding.
          const Entry* filled = nullptr;
          // For DD this looks for an entry of 2 + 2 letters that reads FMDD. The element changes
          // to that entry's, while the text of the piece stays as the pattern had it.
          for (const Entry& e : entries)
            if (e.spelling.size() == found->spelling.size() + 2 && iequal(e.spelling.substr(0, 2), "FM") &&
                iequal(e.spelling.substr(2), found->spelling))
              filled = &e;
          if (!filled) {
            unknown(p_.substr(i, found->spelling.size()));
            return;
          }
          token = filled->token;
        }
        element(token, kept_case(token, found_case), p_.substr(i, found->spelling.size()));
        i += found->spelling.size();
        continue;
      }
      if (found) {
        // Consumed without a piece, since it has no effect on what is written.
        if (iequal(found->spelling, "FX")) {  // exact matching, which only parsing reads
          i += 2;
          continue;
        }
        unknown(p_.substr(i, found->spelling.size()));
        return;
      }
      const std::size_t prefix = std::min<std::size_t>(prefix_length(p_.substr(i)), 2);
      if (prefix > 0) {
        // FM before an element that has no padding to drop is the element; before any other word
        // it is an element of its own that no row stands for.
        const std::size_t j = i + prefix;
        // With FM before a quarter the prefix is 2, the quarter is matched at i + 2, and the text
        // of the piece covers both. The first match decides: an element that has padding is
        // refused, not read as if FM were absent.
        for (const Entry& e : entries)
          if (std::optional<NameCase> m = matches(j, e)) {
            if (e.token == TimeToken::Literal || !fill_mode_changes_nothing(e.token)) {
              unknown(p_.substr(i, prefix + e.spelling.size()));
              return;
            }
            element(e.token, kept_case(e.token, *m), p_.substr(i, prefix + e.spelling.size()));
            i = j + e.spelling.size();
            // Marks the word as read for the test after the loop, because the break leaves only
            // the inner loop.
            found = &e;
            break;
          }
        if (found) continue;
        unknown(p_.substr(i, prefix));
        return;
      }
      // PostgreSQL copies letters it does not recognise, one at a time, so a known word may still
      // begin at the next letter. The other template notations report the whole run of letters as
      // unknown.
      if (notation_ == Notation::Postgres) {
        literal(p_.substr(i, 1));
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < p_.size() && is_letter(p_[end])) ++end;
      unknown(p_.substr(i, end - i));
      return;
    }
  }

  // The length of the spelling the table matches at i, 0 for none.
  std::size_t spelling_at(std::size_t i) const {
    for (const Entry& e : entries_of(notation_))
      if (matches(i, e)) return e.spelling.size();
    return 0;
  }

  // Snowflake writes names in their own case whatever the word's.
  NameCase kept_case(TimeToken t, NameCase c) const {
    // The case is dropped for numbers and for notations that do not keep it. Otherwise a
    // capitalised number word would carry a case, and spell would refuse it in a notation that
    // cannot choose one.
    return is_name(t) && keeps_name_case(notation_) ? c : NameCase::Natural;
  }

  static bool fill_mode_changes_nothing(TimeToken t) {
    // Elements that come out the same with or without FM. The list serves both forms of fill mode:
    // the lasting one of Oracle, and a prefix on a single word that the table does not hold.
    switch (t) {
      case TimeToken::Year:
      case TimeToken::Quarter:
      case TimeToken::WeekdaySun1:
      case TimeToken::WeekdayIso:
      case TimeToken::MonthShort:
      case TimeToken::WeekdayShort:
      case TimeToken::AmPm:
      case TimeToken::TimeZone: return true;
      default: return false;
    }
  }

  // Compares the whole run, and with its case, unlike matches. A run of five letters is thus never
  // read as three and two, and M and m stay different elements.
  const Entry* exact(std::string_view run) const {
    for (const Entry& e : entries_of(notation_))
      if (e.spelling == run) return &e;
    return nullptr;
  }

  void letters() {
    std::size_t i = 0;
    while (i < p_.size()) {
      const char c = p_[i];
      if (c == '\'') {
        // Two quotes outside quoted text are one quote character. This must be tested before the
        // quoted text, or the pair would be read as an empty quotation and vanish.
        if (i + 1 < p_.size() && p_[i + 1] == '\'') {
          literal("'");
          i += 2;
          continue;
        }
        std::string text;
        std::size_t j = i + 1;
        for (; j < p_.size(); ++j) {
          if (p_[j] == '\'') {
            // Inside quotes a doubled quote is a character and a single one ends the text:
            // 'o''clock' reads as o'clock.
            if (j + 1 < p_.size() && p_[j + 1] == '\'') {
              text += '\'';
              ++j;
              continue;
            }
            break;
          }
          text += p_[j];
        }
        literal(text);
        i = j + 1;
        continue;
      }
      if (is_letter(c)) {
        std::size_t end = i;
        while (end < p_.size() && p_[end] == c) ++end;
        const std::string_view run = p_.substr(i, end - i);
        const Entry* e = exact(run);
        if (!e) {
          unknown(run);
          return;
        }
        element(e->token, NameCase::Natural, run);
        i = end;
        continue;
      }
      // These characters are reserved in the notation, so they count as text only inside quotes.
      // spell_literal quotes the same set.
      if (c == '[' || c == ']' || c == '#' || c == '{' || c == '}') {
        unknown(p_.substr(i, 1));
        return;
      }
      const std::size_t n = char_length(i);
      literal(p_.substr(i, n));
      i += n;
    }
  }

  // A letter outside kSpecifiers is plain text here, whereas letters() treats each unquoted letter
  // as part of an element.
  void dotnet() {
    static constexpr std::string_view kSpecifiers = "dfFghHKmMstyz";
    if (p_.size() == 1) {  // one letter names a standard pattern, whose layout is the culture's
      unknown(p_);
      return;
    }
    std::size_t i = 0;
    while (i < p_.size()) {
      const char c = p_[i];
      if (c == '\\' && i + 1 < p_.size()) {
        const std::size_t n = char_length(i + 1);
        literal(p_.substr(i + 1, n));
        i += 1 + n;
        continue;
      }
      if (c == '\'' || c == '"') {
        // Only a quote of the same kind closes the text, so each kind can hold the other. With
        // 'ab' at 0 the closing quote is at 3, two characters are taken, and reading goes on at 4.
        const std::size_t close = p_.find(c, i + 1);
        const std::size_t end = close == std::string_view::npos ? p_.size() : close;
        literal(p_.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      // The percent sign is skipped without a piece, and the specifier after it is read in the
      // next round. Before anything else it is literal text.
      if (c == '%' && i + 1 < p_.size() && kSpecifiers.find(p_[i + 1]) != std::string_view::npos) {
        ++i;
        continue;
      }
      if (kSpecifiers.find(c) != std::string_view::npos) {
        std::size_t end = i;
        while (end < p_.size() && p_[end] == c) ++end;
        const std::string_view run = p_.substr(i, end - i);
        const Entry* e = exact(run);
        if (!e) {
          unknown(run);
          return;
        }
        element(e->token, NameCase::Natural, run);
        i = end;
        continue;
      }
      const std::size_t n = char_length(i);
      literal(p_.substr(i, n));
      i += n;
    }
  }

  Notation notation_;
  std::string_view p_;
  ReadPattern out_;
  bool fill_ = false;  // Oracle's fill mode, which FM turns on and off
};

// Splits a style row the way Reader::expand splits a shorthand, but keeps the braced name as the
// text of the element. A literal runs up to the next brace, so two never follow each other.
std::vector<TimePiece> pieces_of(std::string_view elements) {
  std::vector<TimePiece> out;
  while (!elements.empty()) {
    if (elements.front() == '{') {
      const std::size_t close = elements.find('}');
      if (std::optional<TimeToken> t = token_named(elements.substr(1, close - 1)))
        out.push_back({*t, NameCase::Natural, std::string(elements.substr(0, close + 1))});
      elements.remove_prefix(close + 1);
      continue;
    }
    const std::size_t brace = elements.find('{');
    out.push_back({TimeToken::Literal, NameCase::Natural, std::string(elements.substr(0, brace))});
    elements.remove_prefix(brace == std::string_view::npos ? elements.size() : brace);
  }
  return out;
}

}  // namespace

ReadPattern read_pattern(Notation notation, std::string_view pattern) { return Reader(notation, pattern).run(); }

// Only these elements carry a case other than Natural out of words(). The list also decides which
// words PostgreSQL reads in title case and which may not take a TH or SP suffix.
bool is_name(TimeToken t) {
  switch (t) {
    case TimeToken::MonthShort:
    case TimeToken::MonthLong:
    case TimeToken::MonthLongPadded:
    case TimeToken::WeekdayShort:
    case TimeToken::WeekdayLong:
    case TimeToken::WeekdayLongPadded:
    case TimeToken::AmPm:
    case TimeToken::DayOrdinal: return true;
    default: return false;
  }
}

bool keeps_name_case(Notation n) { return n == Notation::Postgres || n == Notation::Oracle; }

// Nothing means the notation cannot write the piece, whereas an empty string is a valid result for
// an empty literal. Only the first spelling of a cell is written; the others are there for
// reading.
std::optional<std::string> spell(Notation notation, const TimePiece& piece) {
  if (piece.token == TimeToken::Literal) return spell_literal(notation, piece.text);
  const TokenRow* row = row_of(piece.token);
  if (!row) return std::nullopt;
  std::string_view cell = row->cells[static_cast<std::size_t>(notation)];
  const std::string_view first = cell.substr(0, cell.find('|'));
  if (first.empty()) return std::nullopt;
  const NameCase c = as_kept(piece.token, piece.name_case);
  if (c == NameCase::Natural) return std::string(first);
  if (!keeps_name_case(notation)) return std::nullopt;
  std::string out(first);
  // Changes only the letters that carry the case, so the rest of the spelling stays intact. DDth
  // in upper case starts at 4 - 2 and gives DDTH, and FMMonth in lower case starts at 2 and gives
  // FMmonth.
  const std::size_t from = piece.token == TimeToken::DayOrdinal ? out.size() - 2 : prefix_length(out);
  for (std::size_t i = from; i < out.size(); ++i) {
    const bool first_letter = i == from;
    out[i] = c == NameCase::Upper || (c == NameCase::Title && first_letter) ? upper(out[i]) : lower(out[i]);
  }
  return out;
}

// The counterpart of the reading loops: each branch protects the characters that its loop would
// not take as plain text.
std::string spell_literal(Notation notation, std::string_view text) {
  std::string out;
  switch (style_of(notation)) {
    case Style::Percent:
      for (char c : text) {
        if (c == '%') out += '%';
        out += c;
      }
      return out;
    case Style::Words: {
      // One character that needs it puts the whole text in quotes, while digits and punctuation
      // alone, such as "-" or ":", stay bare.
      bool quote = false;
      for (char c : text) quote = quote || is_letter(c) || c == '"' || c == '\\';
      if (!quote) return std::string(text);
      out += '"';
      for (char c : text) {
        if ((c == '"' || c == '\\') && notation == Notation::Postgres) out += '\\';
        out += c;
      }
      out += '"';
      return out;
    }
    case Style::Letters: {
      // Quotes are opened and closed only where the need for them changes, and a quote character
      // is doubled in either state. The text 5 o'clock becomes 5 'o''clock', with the last quote
      // added after the loop.
      bool open = false;
      for (char c : text) {
        const bool quoted = is_letter(c) || c == '[' || c == ']' || c == '#' || c == '{' || c == '}';
        if (c == '\'') {
          out += "''";
          continue;
        }
        if (quoted != open) {
          out += '\'';
          open = quoted;
        }
        out += c;
      }
      if (open) out += '\'';
      return out;
    }
    case Style::Dotnet:
      // Each character is escaped on its own, so "at" becomes \a\t and no quotes are needed.
      for (char c : text) {
        if (is_letter(c) || c == '\\' || c == '\'' || c == '"' || c == '%') out += '\\';
        out += c;
      }
      return out;
  }
  return std::string(text);
}

namespace {

bool same_pieces(std::span<const TimePiece> a, const std::vector<TimePiece>& b) {
  // The reader joins literal texts that stand together.
  std::vector<TimePiece> joined;
  // Brings the caller's pieces into the form a reader produces: empty literals dropped and
  // neighbouring ones joined.
  for (const TimePiece& p : a) {
    if (p.token == TimeToken::Literal && p.text.empty()) continue;
    if (p.token == TimeToken::Literal && !joined.empty() && joined.back().token == TimeToken::Literal)
      joined.back().text += p.text;
    else
      joined.push_back(p);
  }
  if (joined.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const TimePiece& x = joined[i];
    const TimePiece& y = b[i];
    // Only the caller's case goes through as_kept, as the reader has already done this for its own
    // pieces. The text is compared for literals alone, since an element's spelling differs between
    // notations.
    if (x.token != y.token || as_kept(x.token, x.name_case) != y.name_case) return false;
    if (x.token == TimeToken::Literal && x.text != y.text) return false;
  }
  return true;
}

bool reads_back(Notation n, std::string_view text, std::span<const TimePiece> pieces) {
  const ReadPattern r = read_pattern(n, text);
  return r.unknown.empty() && same_pieces(pieces, r.pieces);
}

// Text that reads as nothing, between spellings that would otherwise read as one (DD and D as
// DDD); none where the notation has no such text.
std::string_view separator(Notation n) {
  // A pair of quotes reads as empty text in these two styles. In the Java style the same pair
  // would be a quote character, so nothing can be put between the elements there.
  switch (style_of(n)) {
    case Style::Words: return "\"\"";
    case Style::Dotnet: return "''";
    default: return {};
  }
}

}  // namespace

// Makes up to three attempts, each checked by reading it back: the spellings joined directly, the
// one-character form of .NET, and the spellings with a separator between them. The refused pointer
// leads into the caller's span, so the pieces must outlive the result.
WrittenPattern write_pattern(Notation notation, std::span<const TimePiece> pieces) {
  WrittenPattern out;
  std::vector<std::string> spelled;
  for (const TimePiece& p : pieces) {
    std::optional<std::string> s = spell(notation, p);
    if (!s) {
      out.refused = &p;
      return out;
    }
    // Empty literals are left out, so they do not draw separators around themselves.
    if (!s->empty()) spelled.push_back(std::move(*s));
  }
  for (const std::string& s : spelled) out.text += s;
  if (reads_back(notation, out.text, pieces)) return out;
  // .NET reads a pattern of one character as a standard pattern: % makes a specifier a custom
  // pattern of one element, a backslash a character literal text.
  if (notation == Notation::Dotnet && out.text.size() == 1) {
    // A single element d becomes %d, and a single literal comma becomes a backslash and a comma.
    const std::string one = (pieces.size() == 1 && pieces[0].token != TimeToken::Literal ? "%" : "\\") + out.text;
    if (reads_back(notation, one, pieces)) {
      out.text = one;
      return out;
    }
  }
  if (const std::string_view sep = separator(notation); !sep.empty()) {
    std::string apart;
    // The separator goes only between spellings: DD and D become DD""D, which reads as two
    // elements again.
    for (std::size_t i = 0; i < spelled.size(); ++i) {
      if (i) apart += sep;
      apart += spelled[i];
    }
    if (reads_back(notation, apart, pieces)) {
      out.text = std::move(apart);
      return out;
    }
  }
  // The notation cannot write these elements side by side.
  out.refused = pieces.empty() ? nullptr : &pieces.front();
  // When a piece is refused at this point the text still holds the rejected attempt, so callers
  // must look at refused before they use the text.
  if (!out.refused) out.text.clear();
  return out;
}

std::string_view token_meaning(TimeToken t) {
  const TokenRow* r = row_of(t);
  return r ? r->meaning : std::string_view("literal text");
}

std::string_view token_name(TimeToken t) {
  const TokenRow* r = row_of(t);
  return r ? r->name : std::string_view("Literal");
}

// Matches the exact name, with its case. Literal has no row, so its name finds nothing here
// although token_name returns it.
std::optional<TimeToken> token_named(std::string_view name) {
  for (const TokenRow& r : kTokens)
    if (r.name == name) return r.token;
  return std::nullopt;
}

// A style without a row gives nothing, so the caller can tell it from a style that was found.
std::optional<std::vector<TimePiece>> tsql_style(std::uint32_t style, bool of_date) {
  for (const StyleRow& r : kStyles)
    if (r.style == style) return pieces_of(of_date && !r.date_elements.empty() ? r.date_elements : r.elements);
  return std::nullopt;
}

}  // namespace vernatic::time
