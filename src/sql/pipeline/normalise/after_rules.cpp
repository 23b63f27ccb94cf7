// Stage 4: the rules tried when the node-kind arm declined the node.
#include <array>

#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/double_values.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"

namespace vernatic::normalise {
namespace {

using dialects::cross_dialect_rewrite;

using namespace sets;

// interval_arithmetic_for_tsql's first test of the node, as data: most sums hold no interval.
bool interval_on_the_right(const Expression& node) {
  const BinaryOp* op = node.get_as<BinaryOp>();
  return op && op->right.is(Kind::Interval);
}

// T-SQL adds intervals with DATEADD.
Outcome interval_arithmetic_for_tsql(Expression& node, const Pair& pair) {
  if (!pair.to(kTsqlFamily)) return Outcome::decline();
  std::optional<Expression> out = interval_arithmetic_to_dateadd(node);
  return out ? Outcome::done(std::move(*out)) : Outcome::decline();
}

Expression between(Expression x, Expression low, Expression high, bool negated) {
  Between b;
  b.this_ = std::move(x);
  b.low = std::move(low);
  b.high = std::move(high);
  b.not_ = negated;
  return Expression::make<Kind::Between>(std::move(b));
}

// BETWEEN SYMMETRIC as both orders of the bounds; ASYMMETRIC is the plain form.
constexpr DialectSet kSymmetricKeepers = DialectSet::of(D::PostgreSQL, D::Dremio);

// between_symmetric's first test of the node, as data.
bool states_symmetry(const Expression& node) {
  const Between* b = node.get_if<Kind::Between>();
  return b && b->symmetric;
}

Outcome between_symmetric(Expression& node, const Pair& pair) {
  Between* b = node.get_if<Kind::Between>();
  if (!b || !b->symmetric || pair.to(kSymmetricKeepers)) return Outcome::decline();
  if (!*b->symmetric) {
    b->symmetric.reset();
    return Outcome::done(std::move(node));
  }
  const bool negated = b->not_;
  Expression swapped = between(b->this_.clone(), b->high.clone(), b->low.clone(), negated);
  Expression first = between(std::move(b->this_), std::move(b->low), std::move(b->high), negated);
  return Outcome::done(paren(negated ? binary<Kind::And>(std::move(first), std::move(swapped))
                                     : binary<Kind::Or>(std::move(first), std::move(swapped))));
}

// ---- backslashes in a LIKE pattern

// Dialects whose LIKE takes a backslash as its escape when none is named, and dialects where a
// backslash in a pattern is a plain character unless an ESCAPE names it.
constexpr DialectSet kLikeBackslashEscapes =
    kMysqlFamily | DialectSet::of(D::TiDB, D::PostgreSQL, D::Redshift, D::BigQuery, D::Hive, D::Spark, D::Databricks, D::ClickHouse);
constexpr DialectSet kLikePlainBackslash =
    DialectSet::of(D::SQLite, D::DuckDB, D::TSQL, D::Fabric, D::Oracle, D::Trino, D::Presto, D::Athena);

// Whether a backslash in `p` escapes the character after it and none is left at the end, where
// the sources disagree on what it means.
bool escapes_end_paired(std::string_view p, char escape = '\\') {
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] == escape && ++i == p.size()) return false;
  return true;
}

// A literal pattern's backslashes as the target reads them: from a dialect where a backslash
// escapes the next character (MySQL's '100\%' matches 100% alone) to one where it is plain, the
// escape is named; the other way, each backslash is doubled. False where nothing changed.
bool like_backslashes_for_target(LikeOp& like, const Pair& pair) {
  if (like.quantifier || like.escape) return false;
  const CompactText* text = string_text(like.right);
  if (!text || text->find('\\') == std::string_view::npos) return false;
  if (pair.from(kLikeBackslashEscapes) && pair.to(kLikePlainBackslash)) {
    if (!escapes_end_paired(*text)) return false;
    like.escape = str_lit("\\");
    return true;
  }
  if (pair.from(kLikePlainBackslash) && pair.to(kLikeBackslashEscapes)) {
    std::string doubled;
    for (char c : std::string_view(*text)) {
      doubled += c;
      if (c == '\\') doubled += c;
    }
    like.right = str_lit(doubled);
    return true;
  }
  return false;
}

Outcome ilike_backslashes(Expression& node, const Pair& pair) {
  LikeOp& like = node.get<Kind::ILike>();
  return like_backslashes_for_target(like, pair) ? Outcome::done(std::move(node)) : Outcome::decline();
}

// Drill's ILIKE is a function its writer spells.
constexpr DialectSet kIlikeCalled = DialectSet::of(D::Drill);

// A target without the ILIKE operator compares the lower-cased texts.
bool lacks_ilike(const Pair& pair) { return !dialect_semantics(pair.target).ilike_operator && !pair.to(kIlikeCalled); }

Outcome ilike_as_lower_like(Expression& node, const Pair& pair) {
  LikeOp* like = node.get_if<Kind::ILike>();
  if (!like || !lacks_ilike(pair)) return Outcome::decline();
  like_backslashes_for_target(*like, pair);
  LikeOp out;
  out.left = call("LOWER", args_of(std::move(like->left)));
  out.right = call("LOWER", args_of(std::move(like->right)));
  out.escape = std::move(like->escape);
  out.quantifier = std::move(like->quantifier);
  return Outcome::done(Expression::make<Kind::Like>(std::move(out)));
}

// ---- LIKE between dialects that compare letters otherwise

// Whether a dialect's LIKE ignores the case of letters: SQLite's folds ASCII ones, MySQL's and
// T-SQL's follow their default collations. The generic dialect says nothing either way.
bool like_ignores_case(std::optional<DialectType> d) { return dialect_semantics(d).like_ignores_case; }
bool case_read_apart(const Pair& pair) {
  return !pair.from(kGeneric) && !pair.to(kGeneric) &&
         like_ignores_case(pair.source) != like_ignores_case(pair.target);
}

// Whether a pattern holds a character that has a case: a pattern without one matches alike under
// either reading. Any non-ASCII character may be a letter.
bool has_cased_letters(std::string_view p) {
  for (char c : p)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A text whose letters are all of one case, LOWER(x) or UPPER(x): a LIKE between two such (an
// ILIKE's rewrite) reads alike whatever the collation.
bool case_folded(const Expression& e) {
  if (e.is(Kind::Lower) || e.is(Kind::Upper)) return true;
  const Function* f = e.get_if<Kind::Function>();
  return f && (iequals(f->name, "lower") || iequals(f->name, "upper"));
}

// A T-SQL pattern with a character class ([a-c], [^x]) as a GLOB or a regular expression; nothing
// for a pattern without a class, whose LIKE every target reads alike.
struct ClassPattern {
  std::string glob;
  std::string regex;
};
std::optional<ClassPattern> class_pattern(std::string_view p) {
  ClassPattern out;
  out.regex = "^";
  bool classes = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '[') {
      const std::size_t close = p.find(']', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        std::string_view body = p.substr(i + 1, close - i - 1);
        out.glob += '[';
        out.regex += '[';
        for (char b : body) {
          out.glob += b;
          if (b == '\\' || b == '[') out.regex += '\\';
          out.regex += b;
        }
        out.glob += ']';
        out.regex += ']';
        classes = true;
        i = close;
        continue;
      }
    }
    if (c == '%') {
      out.glob += '*';
      out.regex += ".*";
    } else if (c == '_') {
      out.glob += '?';
      out.regex += '.';
    } else {
      if (c == '*' || c == '?' || c == '[') out.glob += std::string("[") + c + "]";
      else out.glob += c;
      if (std::string_view(".\\+*?()[]{}|^$").find(c) != std::string_view::npos) out.regex += '\\';
      out.regex += c;
    }
  }
  out.regex += '$';
  if (!classes) return std::nullopt;
  return out;
}

// A LIKE pattern of these characters as a GLOB: its wildcards, and GLOB's own as classes. With
// `escaped`, a backslash takes the next character literally (GLOB has no escape).
std::string glob_of_like(std::string_view p, std::optional<char> escape) {
  std::string out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    const bool literal = escape && c == *escape && i + 1 < p.size();
    if (literal) c = p[++i];
    if (c == '%' && !literal) out += '*';
    else if (c == '_' && !literal) out += '?';
    else if (c == '*' || c == '?' || c == '[') out += std::string("[") + c + "]";
    else out += c;
  }
  return out;
}

Expression lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return str_lit(out);
}

// The pairs whose readings of a LIKE's letters differ: T-SQL's character classes, and the case
// that one side's LIKE ignores. Between others only the pattern's backslashes can differ
// (like_backslashes).
bool letters_read_apart(const Pair& pair) {
  return (pair.from(kTsqlFamily) && !pair.to(kTsqlFamily)) || case_read_apart(pair);
}

// like_backslashes's first tests of the node: a LIKE with a quantifier or an ESCAPE reads its
// backslashes alike everywhere, and only a literal pattern holds a backslash to write.
bool plain_like(const Expression& node) {
  const LikeOp* like = node.get_if<Kind::Like>();
  return like && !like->quantifier && !like->escape;
}
// like_letters's: an ESCAPE leaves the case of the letters to read apart.
bool like_without_quantifier(const Expression& node) {
  const LikeOp* like = node.get_if<Kind::Like>();
  return like && !like->quantifier;
}
bool plain_like_with_backslash(const Expression& node) {
  if (!plain_like(node)) return false;
  const CompactText* text = string_text(node.get<Kind::Like>().right);
  return text && text->find('\\') != std::string_view::npos;
}

Outcome like_letters(Expression& node, const Pair& pair) {
  LikeOp& like = node.get<Kind::Like>();
  if (like.quantifier || !letters_read_apart(pair)) return Outcome::decline();
  const CompactText* text = string_text(like.right);
  if (pair.from(kTsqlFamily) && !pair.to(kTsqlFamily) && !like.escape) {
    if (!text) return Outcome::decline();
    // T-SQL's character classes, under its default collation, which ignores case.
    if (std::optional<ClassPattern> p = class_pattern(*text)) {
      if (pair.to(kSQLite))
        return Outcome::done(binary<Kind::Glob>(call("LOWER", args_of(std::move(like.left))), lower_ascii(p->glob)));
      RegexpILike r;
      r.this_ = std::move(like.left);
      // A dot matches a line break in PostgreSQL; RE2, PCRE and ICU need the s flag for it.
      const bool dot_all = pair.to(kMysqlFamily | DialectSet::of(D::TiDB, D::DuckDB));
      r.expression = str_lit(dot_all ? "(?s)" + p->regex : p->regex);
      return Outcome::done(Expression::make<Kind::RegexpILike>(std::move(r)));
    }
  }
  // A pattern given its own collation is compared under it on either side. Toward and from
  // SQLite every literal is rewritten, its GLOB settling the escapes too.
  if (!case_read_apart(pair) || like.right.is(Kind::Collation) || (case_folded(like.left) && case_folded(like.right)))
    return Outcome::decline();
  if (text && !pair.from(kSQLite) && !pair.to(kSQLite) && !has_cased_letters(*text)) return Outcome::decline();
  if (like_ignores_case(pair.source)) {
    Expression ilike = Expression::make<Kind::ILike>(std::move(like));
    return Outcome::done(cross_dialect_rewrite(std::move(ilike), pair.source, pair.target));
  }
  if (pair.to(kSQLite)) {
    // SQLite's GLOB tells cases apart; a pattern that is no literal keeps the LIKE, as does one whose
    // ESCAPE is not one literal character.
    std::optional<char> escape;
    if (like.escape) {
      const CompactText* e = string_text(*like.escape);
      if (!e || e->size() != 1) return Outcome::decline();
      escape = e->view()[0];
    } else if (pair.from(kLikeBackslashEscapes)) {
      escape = '\\';
    }
    if (text && (!escape || escapes_end_paired(*text, *escape)))
      return Outcome::done(binary<Kind::Glob>(std::move(like.left), str_lit(glob_of_like(*text, escape))));
    return Outcome::decline();
  }
  // Elsewhere the pattern takes the target's collation that tells cases apart.
  const std::string_view collation = dialect_semantics(pair.target).case_sensitive_collation;
  if (collation.empty()) return Outcome::decline();
  like_backslashes_for_target(like, pair);
  CollationExpr c;
  c.this_ = std::move(like.right);
  c.collation = std::string(collation);
  like.right = Expression::make<Kind::Collation>(std::move(c));
  return Outcome::done(std::move(node));
}

// Tried after like_letters, which leaves a LIKE it declines as it found it.
Outcome like_backslashes(Expression& node, const Pair& pair) {
  LikeOp& like = node.get<Kind::Like>();
  return like_backslashes_for_target(like, pair) ? Outcome::done(std::move(node)) : Outcome::decline();
}

// Oracle's DBMS_RANDOM.VALUE in the target's spelling.
Outcome oracle_random_value(Expression& node, const Pair& pair) {
  if (!pair.from(kOracle)) return Outcome::decline();
  const MethodCall* m = node.get_if<Kind::MethodCall>();
  if (!m || !m->args.empty() || !iequals(m->method.name, "value")) return Outcome::decline();
  const Identifier* id = m->this_.get_if<Kind::Identifier>();
  const Column* col = m->this_.get_if<Kind::Column>();
  const bool named = (id && iequals(id->name, "dbms_random")) || (col && !col->table() && iequals(col->name.name, "dbms_random"));
  if (!named) return Outcome::decline();
  const char* name = pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite, D::Redshift)) ? "RANDOM"
                     : pair.to(kOracle)                                                        ? "DBMS_RANDOM.VALUE"
                                                                                               : "RAND";
  return Outcome::done(call(name));
}

// PostgreSQL's set_config (a dump sets its search path with it) is a call these engines do not
// have, and none of theirs sets the same thing; pg_dump writes it qualified, a method call here.
constexpr DialectSet kSetConfigRefusers = DialectSet::of(D::DuckDB, D::MySQL, D::SQLite);

Outcome set_config_refused(Expression& node, const Pair& pair) {
  if (!pair.from(kPostgresPair) || !pair.to(kSetConfigRefusers)) return Outcome::decline();
  bool named = false;
  if (const Function* f = node.get_if<Kind::Function>()) named = iequals(f->name, "set_config");
  if (const MethodCall* m = node.get_if<Kind::MethodCall>()) {
    const Column* col = m->this_.get_if<Kind::Column>();
    named = col && !col->table() && iequals(col->name.name, "pg_catalog") && iequals(m->method.name, "set_config");
  }
  if (!named) return Outcome::decline();
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported("set_config", dialect_name(pair.target)))));
}

// ClickHouse needs the position keyword of TRIM(chars FROM s) written out.
Outcome trim_for_clickhouse(Expression& node, const Pair& pair) {
  TrimFunc* t = node.get_if<Kind::Trim>();
  if (!t || !pair.to(kClickHouse)) return Outcome::decline();
  if (t->sql_standard_syntax && t->characters && !t->position_explicit) t->position_explicit = true;
  return Outcome::done(std::move(node));
}

Outcome start_transaction_for_trino(Expression& node, const Pair& pair) {
  Transaction* t = node.get_if<Kind::Transaction>();
  if (!t || !pair.to(kTrinoFamily)) return Outcome::decline();
  t->mark = ident_node("START");
  return Outcome::done(std::move(node));
}

// The Trino family has no IS TRUE / IS FALSE; Redshift no IS NOT FALSE.
Outcome boolean_tests(Expression& node, const Pair& pair) {
  if (!node.is(Kind::IsTrue) && !node.is(Kind::IsFalse)) return Outcome::decline();
  IsTrueFalse& test = *node.get_as<IsTrueFalse>();
  const bool is_false = node.is(Kind::IsFalse);
  if (pair.to(kTrinoFamily)) {
    Expression x = std::move(test.this_);
    if (!is_false) return Outcome::done(test.not_ ? not_node(std::move(x)) : std::move(x));
    return Outcome::done(test.not_ ? not_node(not_node(std::move(x))) : not_node(std::move(x)));
  }
  if (pair.to(kRedshift) && is_false && test.not_) {
    test.not_ = false;
    return Outcome::done(not_node(std::move(node)));
  }
  return Outcome::decline();
}

// Snowflake replaces every match; PostgreSQL and DuckDB only with the 'g' flag. So do these
// dialects (the dialect transforms' rows), in the three-argument form.
constexpr DialectSet kReplaceEveryMatch = DialectSet::of(D::BigQuery, D::MySQL, D::TiDB, D::SingleStore, D::Hive, D::Spark,
                                                         D::Databricks, D::Trino, D::Presto, D::Athena, D::Oracle,
                                                         D::Redshift);

// The replacement text in backslash references, or nothing when it has a form they lack. A
// backslash escapes the next character in the source's text.
Outcome snowflake_regexp_replace(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake | kReplaceEveryMatch) || !pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB))) return Outcome::decline();
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "regexp_replace") || f->args.size() < 3 || f->args.size() > 4) return Outcome::decline();
  if (!pair.from(kSnowflake) && f->args.size() > 3) return Outcome::decline();
  // A replacement computed by a function of each match (Trino's lambda) has no spelling here.
  if (f->args.size() == 3 && f->args[2].is(Kind::Lambda))
    return Outcome::done(unexpected(Error::unsupported("REGEXP_REPLACE with a function as its replacement", dialect_name(pair.target))));
  std::vector<Expression> args = std::move(f->args);
  args.push_back(str_lit("g"));
  return Outcome::done(call("REGEXP_REPLACE", std::move(args)));
}

// REGEXP_REPLACE without a replacement removes every match, in each dialect that reads the call
// so; the targets' calls take a replacement, and PostgreSQL's and DuckDB's replace every match only
// under the 'g' flag.
constexpr DialectSet kReplacementRequired = DialectSet::of(D::PostgreSQL, D::DuckDB, D::MySQL);

Outcome regexp_replace_without_replacement(Expression& node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "regexp_replace") || f->args.size() != 2) return Outcome::decline();
  std::vector<Expression> args = std::move(f->args);
  args.push_back(str_lit(""));
  if (!pair.to(kReplaceOnlyEveryMatch)) args.push_back(str_lit("g"));
  return Outcome::done(call("REGEXP_REPLACE", std::move(args)));
}

// A replacement text names a group as $n in kDollarGroupReferences, as \n in
// kBackslashGroupReferences; a text that names a group otherwise (${name}) is refused. The whole
// match, $0, is \0 there but in kWholeMatchAmpersand, whose \0 is no reference.
constexpr DialectSet kWholeMatchAmpersand = DialectSet::of(D::PostgreSQL, D::Redshift);

std::optional<std::string> backslash_references(std::string_view r, bool whole_as_ampersand) {
  std::string out;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const char c = r[i];
    if (c == '\\' && i + 1 < r.size()) {
      const char next = r[++i];
      out += next == '\\' ? std::string_view("\\\\") : std::string_view(&r[i], 1);
    } else if (c == '$') {
      if (i + 1 >= r.size() || r[i + 1] < '0' || r[i + 1] > '9') return std::nullopt;
      out += '\\';
      ++i;
      out += r[i] == '0' && whole_as_ampersand ? '&' : r[i];
    } else {
      out += c;
    }
  }
  return out;
}

Outcome replacement_group_references(Expression& node, const Pair& pair) {
  if (!pair.from(kDollarGroupReferences) || !pair.to(kBackslashGroupReferences)) return Outcome::decline();
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "regexp_replace") || f->args.size() < 3) return Outcome::decline();
  const CompactText* r = string_text(f->args[2]);
  if (!r) return Outcome::decline();
  if (r->view().find_first_of("$\\") == std::string_view::npos) return Outcome::decline();
  std::optional<std::string> written = backslash_references(r->view(), pair.to(kWholeMatchAmpersand));
  if (!written)
    return Outcome::done(unexpected(Error::unsupported("REGEXP_REPLACE with a named group in its replacement", dialect_name(pair.target))));
  f->args[2] = Expression::string_literal_owned(std::move(*written));
  // The rest of the call as every other one of the source's.
  if (Outcome every = snowflake_regexp_replace(node, pair); !every.declined()) return every;
  return Outcome::done(std::move(node));
}

// The sources whose replacement text names the whole match \0, as RE2 reads it.
constexpr DialectSet kBackslashZeroWholeMatch = DialectSet::of(D::BigQuery);

Outcome whole_match_as_ampersand(Expression& node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "regexp_replace") || f->args.size() < 3) return Outcome::decline();
  const CompactText* r = string_text(f->args[2]);
  if (const Literal* lit = r ? nullptr : f->args[2].get_if<Kind::Literal>())
    if (const auto* raw = lit->get_if<Literal::RawString>()) r = &raw->_0;
  if (!r || r->view().find("\\0") == std::string_view::npos) return Outcome::decline();
  std::string out;
  const std::string_view v = r->view();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      out += '\\';
      out += v[i + 1] == '0' ? '&' : v[i + 1];
      ++i;
    } else {
      out += v[i];
    }
  }
  f->args[2] = Expression::string_literal_owned(std::move(out));
  // The rest of the call as every other one of the source's.
  if (Outcome every = snowflake_regexp_replace(node, pair); !every.declined()) return every;
  return Outcome::done(std::move(node));
}

// Three-argument REGEXP_REPLACE of kReplaceFirstMatch into kReplaceOnlyEveryMatch.
Outcome first_match_replacement(Expression& node, const Pair& pair) {
  if (!pair.from(kReplaceFirstMatch) || !pair.to(kReplaceOnlyEveryMatch)) return Outcome::decline();
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "regexp_replace") || f->args.size() != 3) return Outcome::decline();
  return Outcome::done(unexpected(Error::unsupported("REGEXP_REPLACE of the first match only", dialect_name(pair.target))));
}

// PostgreSQL's LOG to a base takes exact numbers alone (no double overload): an operand that may be
// a double there is cast to NUMERIC. A LOG of integers is a NUMERIC there already, so its columns
// are cast too. (Its remainder is cast among the remainder's rules.)
Outcome double_operands_as_numeric(Expression& node, const Pair& pair) {
  LogFunc* g = node.get_if<Kind::Log>();
  if (!g || !g->base) return Outcome::decline();
  bool cast = double_operand_as_numeric(g->this_, pair.target, true);
  cast = double_operand_as_numeric(*g->base, pair.target, true) || cast;
  return cast ? Outcome::done(std::move(node)) : Outcome::decline();
}

// An arithmetic operator over untyped NULLs alone (NULL - NULL, and -NULL - -NULL once its signs
// are gone) is NULL everywhere; a target that cannot type such an operator gets the NULL itself,
// as it does for the sign.
bool types_no_operator_of_nulls(const Pair& pair) { return dialect_semantics(pair.target).sign_of_untyped_null_refused; }
bool over_untyped_nulls(const Expression& node) {
  const BinaryOp* b = node.get_as<BinaryOp>();
  return b && without_parens(b->left).is(Kind::Null) && without_parens(b->right).is(Kind::Null);
}
Outcome arithmetic_of_untyped_nulls(Expression& node, const Pair& pair) {
  if (!types_no_operator_of_nulls(pair) || !over_untyped_nulls(node)) return Outcome::decline();
  return Outcome::done(null_node());
}


// Each rule with the kinds whose nodes it reads and, where its first test is the pair, the sources
// and targets it can act for; a rule never fires on a node of another kind or for another pair.
constexpr std::array kRules{
    KindRule{&interval_arithmetic_for_tsql, KindSet{Kind::Add, Kind::Sub}, kAny, kTsqlFamily, nullptr, &interval_on_the_right},
    KindRule{&arithmetic_of_untyped_nulls, KindSet{Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod}, kAny, kAny,
             &types_no_operator_of_nulls, &over_untyped_nulls},
    KindRule{&between_symmetric, KindSet{Kind::Between}, kAny, ~kSymmetricKeepers, nullptr, &states_symmetry},
    KindRule{&ilike_as_lower_like, KindSet{Kind::ILike}, kAny, kAny, &lacks_ilike},
    KindRule{&ilike_backslashes, KindSet{Kind::ILike}, kLikeBackslashEscapes | kLikePlainBackslash,
             kLikeBackslashEscapes | kLikePlainBackslash},
    KindRule{&like_letters, KindSet{Kind::Like}, kAny, kAny, &letters_read_apart, &like_without_quantifier},
    KindRule{&like_backslashes, KindSet{Kind::Like}, kLikeBackslashEscapes | kLikePlainBackslash,
             kLikeBackslashEscapes | kLikePlainBackslash, nullptr, &plain_like_with_backslash},
    KindRule{&oracle_random_value, KindSet{Kind::MethodCall}, kOracle},
    KindRule{&set_config_refused, KindSet{Kind::Function, Kind::MethodCall}, kPostgresPair, kSetConfigRefusers},
    KindRule{&trim_for_clickhouse, KindSet{Kind::Trim}, kAny, kClickHouse},
    KindRule{&start_transaction_for_trino, KindSet{Kind::Transaction}, kAny, kTrinoFamily},
    KindRule{&boolean_tests, KindSet{Kind::IsTrue, Kind::IsFalse}, kAny, kTrinoFamily | kRedshift},
    KindRule{&whole_match_as_ampersand, KindSet{Kind::Function}, kBackslashZeroWholeMatch, kWholeMatchAmpersand},
    KindRule{&regexp_replace_without_replacement, KindSet{Kind::Function}, kAny, kReplacementRequired},
    KindRule{&replacement_group_references, KindSet{Kind::Function}, kDollarGroupReferences, kBackslashGroupReferences},
    KindRule{&snowflake_regexp_replace, KindSet{Kind::Function}, kSnowflake | kReplaceEveryMatch, DialectSet::of(D::PostgreSQL, D::DuckDB)},
    KindRule{&first_match_replacement, KindSet{Kind::Function}, kReplaceFirstMatch, kReplaceOnlyEveryMatch},
    KindRule{&double_operands_as_numeric, KindSet{Kind::Log}, ~kPostgresPair, kNoDoubleRemainder},
};

}  // namespace

const std::span<const KindRule> kAfterRules{kRules.data(), kRules.size()};


// An operand that may be a double, cast to NUMERIC (inside a guard against zero, where it has one),
// which holds a double's value as it prints.
bool double_operand_as_numeric(Expression& operand, DialectType target, bool columns) {
  Expression* inner = &operand;
  if (Function* guard = operand.get_if<Kind::Function>();
      guard && iequals(guard->name, "NULLIF") && guard->args.size() == 2)
    inner = &guard->args[0];
  if (!may_be_double(*inner, target, columns)) return false;
  Expression value = std::move(*inner);
  *inner = cast_node(std::move(value), DataType(DataType::Decimal{}));
  return true;
}

}  // namespace vernatic::normalise
