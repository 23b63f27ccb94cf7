// Data types and the schema statements: CREATE TABLE / VIEW / INDEX, ALTER, DROP,
// TRUNCATE and RENAME TABLE.
#include "engine/gsp/parser_impl.hpp"

#include "base/unicode.hpp"

namespace quorlane::gsp::detail {
namespace {

// Says what data_type_base may read after the type's words, one shape per table row. With None
// nothing more is read, so a parenthesis after such a type stays for the caller.
enum class Params : std::uint8_t { None, Length, Decimal, Integer, Precision, Time, Array, Struct, Map, Enum, Custom };

// Without a space, find gives npos and substr returns the whole text, so a one-word spelling is
// its own first word and second_word gives an empty view.
constexpr std::string_view first_word(std::string_view s) { return s.substr(0, s.find(' ')); }
constexpr std::string_view second_word(std::string_view s) {
  const auto sp = s.find(' ');
  return sp == std::string_view::npos ? std::string_view() : s.substr(sp + 1);
}

// The spellings, upper-cased for matching; the printer writes the table's own spelling.
struct UpperRow {
  // Zero-filled before the letters go in, so a word of up to 23 characters keeps a terminating
  // zero and compares as a C string. An empty second marks a one-word spelling.
  char first[24];
  char second[24];
  TypeKind kind;
  Params params;
};

// Splits at the first space only and upper-cases ASCII letters, so "Double Precision" would become
// DOUBLE and PRECISION. It is constexpr because kTypes is built at compile time.
constexpr UpperRow make_row(std::string_view spelling, TypeKind kind, Params params) {
  UpperRow r{};
  std::string_view a = first_word(spelling), b = second_word(spelling);
  // Stopping at 23 leaves the last byte of the 24 zero. A longer word would be cut here, and
  // data_type_base does not look up words of 24 or more characters.
  for (std::size_t i = 0; i < a.size() && i < 23; ++i) r.first[i] = (a[i] >= 'a' && a[i] <= 'z') ? char(a[i] - 32) : a[i];
  for (std::size_t i = 0; i < b.size() && i < 23; ++i) r.second[i] = (b[i] >= 'a' && b[i] <= 'z') ? char(b[i] - 32) : b[i];
  r.kind = kind;
  r.params = params;
  return r;
}

constexpr UpperRow kTypes[] = {
#define QL_X(kind, spelling, params) make_row(spelling, TypeKind::kind, Params::params),
    QL_GSP_TYPES(QL_X)
#undef QL_X
};

// Column options that the tree keeps as text, with the shape of what follows the words.
enum class OptionShape : std::uint8_t { Flag, Word, Parens, Expr };
// The words must be in upper case, because column_option compares them with the upper-cased token.
// The first word must also stay under 20 characters, the longest token that is looked up there.
struct OtherOption {
  std::string_view first, second;
  OptionShape shape;
};
constexpr OtherOption kOtherOptions[] = {
    {"ALIAS", "", OptionShape::Expr},        {"CODEC", "", OptionShape::Parens},
    {"COLUMN_FORMAT", "", OptionShape::Word}, {"DISABLE", "", OptionShape::Flag},
    {"DISTKEY", "", OptionShape::Flag},      {"ENABLE", "", OptionShape::Flag},
    {"ENCODE", "", OptionShape::Word},       {"EPHEMERAL", "", OptionShape::Flag},
    {"FILESTREAM", "", OptionShape::Flag},   {"INVISIBLE", "", OptionShape::Flag},
    {"MASKING", "POLICY", OptionShape::Word}, {"MATERIALIZED", "", OptionShape::Expr},
    {"NOVALIDATE", "", OptionShape::Flag},   {"VALIDATE", "", OptionShape::Flag},
    {"ON", "CONFLICT", OptionShape::Word},
    {"OPTIONS", "", OptionShape::Parens},    {"PERSISTED", "", OptionShape::Flag},
    {"ROWGUIDCOL", "", OptionShape::Flag},   {"SORTKEY", "", OptionShape::Flag},
    {"SPARSE", "", OptionShape::Flag},       {"SRID", "", OptionShape::Word},
    {"STORAGE", "", OptionShape::Word},      {"STORED", "", OptionShape::Flag},
    {"TAG", "", OptionShape::Parens},        {"TTL", "", OptionShape::Expr},
    {"VIRTUAL", "", OptionShape::Flag},      {"VISIBLE", "", OptionShape::Flag},
};

// Unlike the type rows, these words are not upper-cased when the table is built. drop compares
// them with an upper-cased token, so the list has to spell them in capitals.
struct ObjectRow {
  std::string_view first, second;
  ObjectKind kind;
};
constexpr ObjectRow make_object(std::string_view text, ObjectKind k) { return {first_word(text), second_word(text), k}; }
constexpr ObjectRow kObjects[] = {
#define QL_X(kind, text) make_object(text, ObjectKind::kind),
    QL_GSP_OBJECT_KINDS(QL_X)
#undef QL_X
};

}  // namespace

// Closes one level of angle brackets. In ARRAY<ARRAY<INT>> the tokenizer gives one >> for two
// levels: the inner call sets split_gt_ and leaves the token in place, and the outer call sees the
// flag and consumes it. Each opened level must therefore call this exactly once.
void Parser::close_angle() {
  if (split_gt_) {
    next();
    return;
  }
  if (eat_op(">")) return;
  if (op(">>")) {
    split_gt_ = true;
    return;
  }
  fail("'>'");
}

// Element, field, key and value types come back through here rather than calling data_type_here
// directly, so every nested level gets the stack check of maybe_grow as well as the Depth count.
DataType Parser::data_type() {
  return vernatic::maybe_grow([&] { return data_type_here(); });
}

DataType Parser::data_type_here() {
  Depth d(*this);
  DataType t = data_type_base();
  // Each suffix wraps the type read so far, so the last one written is the outermost. INT[3][]
  // first becomes an array of size 3 over INT, then an unsized array over that.
  for (;;) {
    // The bracket is taken only if ']' or a number and ']' follow, checked before anything is
    // consumed. Where brackets quote identifiers, a '[' after a type is never a suffix.
    if (punct('[') && !set_.bracket_identifier && (punct(']', 1) || (peek(1).kind == TokenKind::Number && punct(']', 2)))) {
      next();
      DataType a;
      a.kind = TypeKind::Array;
      a.style = TypeStyle::SquareBrackets;
      if (!punct(']')) a.array_size = unsigned_number();
      expect_punct(']');
      a.args.push_back(std::move(t));
      t = std::move(a);
    } else if (kw(Keyword::ARRAY) && !op("<", 1) && !punct('(', 1)) {
      // ARRAY followed by '<' or '(' does not get here: that is the prefix form with an element
      // type inside, which data_type_base reads. This branch is for a word after the element type,
      // as in INT ARRAY[4].
      next();
      DataType a;
      a.kind = TypeKind::Array;
      a.style = TypeStyle::Keyword;
      if (punct('[') && peek(1).kind == TokenKind::Number) {
        next();
        a.array_size = unsigned_number();
        expect_punct(']');
      }
      a.args.push_back(std::move(t));
      t = std::move(a);
    } else {
      return t;
    }
  }
}

// Looks the next one or two words up in kTypes, then lets the row's Params decide what else
// belongs to the type. A name without a row becomes a Custom type, so an unknown type is not an
// error here.
DataType Parser::data_type_base() {
  if (!is_word()) fail("a data type");
  DataType t;
  const Token& w = peek();
  const UpperRow* row = nullptr;
  // A quoted word is a user's name even if it spells a built-in type, so it skips the table. The
  // length limit matches the row arrays, which hold at most 23 characters.
  if (!w.quote && w.text.size() < 24) {
    const std::string up = upper_word(w);
    const Token& n = peek(1);
    // Left empty when the next token is not a plain word, so it cannot equal the second word of a
    // two-word row.
    const std::string up2 = n.kind == TokenKind::Word && !n.quote && n.text.size() < 24 ? upper_word(n) : std::string();
    for (const UpperRow& r : kTypes) {
      // The first letters tell most rows apart without a comparison of the whole word.
      if (r.kind == TypeKind::Custom || r.first[0] != up[0] || up != r.first) continue;
      // A full two-word match ends the search and replaces a one-word match found earlier, while a
      // one-word match is kept only as a fallback. The longer spelling therefore wins wherever it
      // stands in the table.
      if (r.second[0] != '\0') {
        if (up2 == r.second) {
          row = &r;
          break;
        }
      } else if (!row) {
        row = &r;
      }
    }
  }
  // The name may have several parts, so object_name reads it from the start. Arguments are not
  // interpreted: each piece between commas is kept as text in modifiers.
  if (!row) {
    t.kind = TypeKind::Custom;
    t.custom_name = object_name();
    if (punct('(')) {
      next();
      if (!punct(')')) {
        do t.modifiers.push_back(raw_until_clause_end());
        while (eat_punct(','));
      }
      expect_punct(')');
    }
    return t;
  }
  t.kind = row->kind;
  // The row decides how many words are consumed, one or two. The lookup above only peeked, so the
  // position is still at the first word.
  next();
  if (row->second[0] != '\0') next();
  // Numbers go to precision and scale whatever the type: (10, 2) gives precision 10 and scale 2.
  // The Length and Integer cases move the first one to length afterwards. With MAX no precision is
  // set, so that move is skipped and length_max stands alone. Without a parenthesis nothing
  // changes.
  auto paren_numbers = [&](bool allow_max) {
    if (!punct('(')) return;
    next();
    if (allow_max && word("MAX")) {
      next();
      t.length_max = true;
    } else {
      const std::uint64_t a = unsigned_number();
      if (eat_punct(',')) {
        t.precision = a;
        t.scale = unsigned_number();
      } else {
        t.precision = a;
      }
    }
    // VARCHAR(10 CHAR), VARCHAR2(10 BYTE) and the like
    while (is_word()) next();
    expect_punct(')');
  };
  // Takes the words in any order and number. SIGNED has an empty branch because it is consumed but
  // leaves no mark in the tree.
  auto unsigned_suffix = [&] {
    for (;;) {
      if (eat(Keyword::UNSIGNED)) t.is_unsigned = true;
      else if (eat(Keyword::SIGNED)) {
      } else if (eat_word("ZEROFILL")) t.zerofill = true;
      else break;
    }
  };
  switch (row->params) {
    case Params::None: break;
    case Params::Length:
      paren_numbers(true);
      // For VARCHAR(10) the helper has put 10 in precision; here it becomes length 10 and
      // precision is cleared, so a length type does not also look as if it had a precision.
      if (t.precision) {
        t.length = t.precision;
        t.precision.reset();
        t.scale.reset();
      }
      break;
    case Params::Decimal:
      paren_numbers(false);
      unsigned_suffix();
      break;
    case Params::Integer:
      paren_numbers(false);
      if (t.precision) {
        t.length = t.precision;
        t.precision.reset();
        t.scale.reset();
      }
      unsigned_suffix();
      break;
    case Params::Precision:
      paren_numbers(false);
      break;
    case Params::Time:
      paren_numbers(false);
      // All three words are checked before one is consumed. A WITH that starts some later clause
      // is then left untouched for the caller.
      if ((kw(Keyword::WITH) || kw(Keyword::WITHOUT)) && kw(Keyword::TIME, 1) && kw(Keyword::ZONE, 2)) {
        t.time_zone = kw(Keyword::WITH) ? TimeZoneClause::With : TimeZoneClause::Without;
        next();
        next();
        next();
      }
      break;
    case Params::Array:
      // ARRAY takes its element type in angle brackets or parentheses, or stands alone with no
      // args. ARRAY( before a query is left unread, because there the parenthesis holds a subquery
      // and not a type.
      if (op("<")) {
        next();
        t.style = TypeStyle::AngleBrackets;
        t.args.push_back(data_type());
        close_angle();
      } else if (punct('(') && !query_ahead(0)) {
        next();
        t.style = TypeStyle::Parentheses;
        t.args.push_back(data_type());
        expect_punct(')');
      }
      break;
    case Params::Struct: {
      const bool angle = op("<");
      if (!angle && !punct('(')) break;
      next();
      t.style = angle ? TypeStyle::AngleBrackets : TypeStyle::Parentheses;
      // An empty field list is allowed. Inside angle brackets >> counts as closing too, since its
      // first half may end this struct and its second half the type around it.
      auto closing = [&] { return angle ? (op(">") || op(">>") || split_gt_) : punct(')'); };
      if (!closing()) {
        do {
          StructField f;
          // A word followed by a colon or by another word is taken as the field's name. In
          // STRUCT<a INT> the name is a, while in STRUCT<INT> the word is followed by '>' and the
          // field has only a type.
          if (is_word() && (op(":", 1) || (peek(1).kind == TokenKind::Word))) {
            f.name = ident();
            if (eat_op(":")) f.colon = true;
          }
          f.type = Own<DataType>(data_type());
          t.fields_.push_back(std::move(f));
        } while (eat_punct(','));
      }
      if (angle) close_angle();
      else expect_punct(')');
      break;
    }
    case Params::Map: {
      const bool angle = op("<");
      if (!angle && !punct('(')) break;
      next();
      t.style = angle ? TypeStyle::AngleBrackets : TypeStyle::Parentheses;
      t.args.push_back(data_type());
      expect_punct(',');
      t.args.push_back(data_type());
      if (angle) close_angle();
      else expect_punct(')');
      break;
    }
    case Params::Enum: {
      if (!punct('(')) break;
      next();
      do {
        EnumMember m;
        m.text = std::string(string_value().text);
        if (eat_op("=")) {
          // The value stays text, with the sign joined to the digits, so 'a' = -1 gives the number
          // "-1". A sign without a number after it is an error.
          const Token& n = peek();
          std::string num;
          if (n.is_op("-")) {
            num = "-";
            next();
          }
          if (peek().kind != TokenKind::Number) fail("a number");
          num += std::string(next().text);
          m.number = std::move(num);
        }
        t.members.push_back(std::move(m));
      } while (eat_punct(','));
      expect_punct(')');
      break;
    }
    case Params::Custom: break;
  }
  return t;
}

// A quoted collation becomes a name of one part whose quote is ', so that it can be told from an
// identifier. The reference t is still read after next(), which relies on tokens staying in place
// while the position moves.
ObjectName Parser::collation_name() {
  // Collations are names, or strings in some dialects: COLLATE 'en-ci'.
  const Token& t = peek();
  if (t.kind == TokenKind::String && t.string_kind == StringKind::SingleQuoted) {
    next();
    ObjectName n;
    Ident id;
    id.value = token_value(t, dialect_);
    id.quote = '\'';
    id.span = {t.line, t.column};
    n.parts.push_back(std::move(id));
    return n;
  }
  return object_name();
}

// Lets column_def recognise a column without a type, as in (a PRIMARY KEY). It only peeks. A word
// added to this list can no longer begin an unquoted type name directly after a column name.
bool Parser::column_option_ahead() const {
  const Token& t = peek();
  if (t.kind != TokenKind::Word || t.quote) return false;
  switch (t.keyword) {
    case Keyword::NOT: case Keyword::NULL_: case Keyword::PRIMARY: case Keyword::UNIQUE: case Keyword::DEFAULT:
    case Keyword::CHECK: case Keyword::REFERENCES: case Keyword::CONSTRAINT: case Keyword::COLLATE:
    case Keyword::GENERATED: case Keyword::AUTO_INCREMENT: case Keyword::AUTOINCREMENT:
      return true;
    default: return false;
  }
}

// Collects the words before the object in any order, then picks a parser by the object keyword. A
// combination the tree cannot hold, such as UNIQUE before TABLE, goes to other_statement with the
// mark taken before CREATE, so the statement is handled from its first word.
Statement Parser::create() {
  const std::size_t start = mark();
  expect(Keyword::CREATE);
  const bool or_replace = eat_seq({Keyword::OR, Keyword::REPLACE});
  std::string temporary;
  bool external = false, transient = false, secure = false, materialized = false, unique = false;
  for (;;) {
    if (kw(Keyword::GLOBAL) || kw(Keyword::LOCAL)) {
      // GLOBAL and LOCAL count only before TEMPORARY or TEMP. Otherwise the loop stops with the
      // word unread, none of the object checks below match, and other_statement takes over.
      if (!kw(Keyword::TEMPORARY, 1) && !kw(Keyword::TEMP, 1)) break;
      temporary = upper_word(next()) + " " + upper_word(next());
    } else if (kw(Keyword::TEMPORARY) || kw(Keyword::TEMP) || word("UNLOGGED") || word("VOLATILE")) {
      temporary = upper_word(next());
    } else if (eat(Keyword::EXTERNAL)) {
      external = true;
    } else if (eat_word("TRANSIENT")) {
      transient = true;
    } else if (eat_word("SECURE")) {
      secure = true;
    } else if (eat(Keyword::MATERIALIZED)) {
      materialized = true;
    } else if (eat(Keyword::UNIQUE)) {
      unique = true;
    } else {
      break;
    }
  }
  if (kw(Keyword::TABLE) && !materialized && !unique && !secure)
    return Statement(create_table(or_replace, std::move(temporary), external, transient));
  if (kw(Keyword::VIEW) && !unique && !external && !transient)
    return Statement(create_view(or_replace, materialized, !temporary.empty(), secure));
  if (kw(Keyword::INDEX) && !or_replace && temporary.empty() && !materialized) return Statement(create_index(unique));
  return other_statement(start);
}

// Reads in a fixed order: name, then LIKE or the element list, then options as raw text, then the
// query and its tail. The modifiers were already consumed by create and arrive as arguments.
CreateTable Parser::create_table(bool or_replace, std::string temporary, bool external, bool transient) {
  expect(Keyword::TABLE);
  CreateTable c;
  c.or_replace = or_replace;
  c.temporary = std::move(temporary);
  c.external = external;
  c.transient = transient;
  c.if_not_exists = eat_seq({Keyword::IF, Keyword::NOT, Keyword::EXISTS});
  c.name = object_name();
  // This is the form without parentheses, CREATE TABLE a LIKE b. A LIKE inside the element list
  // goes to like_elements instead, because columns may stand around it.
  if (eat(Keyword::LIKE)) {
    c.like = object_name();
  } else if (punct('(') && !query_ahead(0)) {
    next();
    c.has_element_list = true;
    if (!punct(')')) {
      do {
        // Reached with ')' only after a comma, so a trailing comma as in (a INT,) ends the list
        // without an error.
        if (punct(')')) break;
        // Constraints are tried before columns because both can begin with the same word.
        // table_constraint_ahead looks past that word, so a column named key still reaches
        // column_def.
        if (table_constraint_ahead()) {
          c.constraints.push_back(table_constraint());
        } else if (eat(Keyword::LIKE)) {
          TableLike like;
          // Keeps the element's place among the columns: in (a INT, LIKE t, b INT) the value is 1.
          // Constraints are not counted.
          like.after_columns = c.columns.size();
          like.table = object_name();
          const std::size_t from = mark();
          // Runs to the comma or ')' that ends this element. The depth count keeps a comma inside
          // nested parentheses from ending it early.
          for (int depth = 0; !at_end() && !(depth == 0 && (punct(',') || punct(')'))); next()) {
            if (punct('(')) ++depth;
            else if (punct(')')) --depth;
          }
          like.options = std::string(base::trim_white_space(source_between(from, mark())));
          c.like_elements.push_back(std::move(like));
        } else {
          c.columns.push_back(column_def());
        }
      } while (eat_punct(','));
    }
    expect_punct(')');
  }
  // Table options up to AS query or the end of the statement. WITH starts a query only
  // when CTEs follow; WITH (fillfactor = 70) is an option.
  auto query_start = [&] {
    // For WITH (fillfactor = 70) the token after WITH is a parenthesis, so this is false. WITH c
    // AS and WITH c (x) both have a word and then AS or '(', so they start a query.
    return kw(Keyword::SELECT) ||
           (kw(Keyword::WITH) && (kw(Keyword::RECURSIVE, 1) ||
                                  (peek(1).kind == TokenKind::Word && (kw(Keyword::AS, 2) || punct('(', 2)))));
  };
  const std::size_t start = mark();
  int depth = 0;
  while (!at_end()) {
    if (depth == 0 && punct(';')) break;
    // AS ends the options only if a query follows it; any other AS stays part of the option text.
    if (depth == 0 && kw(Keyword::AS) && query_ahead(1)) break;
    // A query without AS is recognised only as the very first thing after the element list. Once
    // an option token has been passed, SELECT or WITH no longer stops the scan.
    if (depth == 0 && query_start() && mark() == start) break;
    if (punct('(')) ++depth;
    else if (punct(')')) {
      if (depth == 0) break;
      --depth;
    }
    next();
  }
  // All options together form one SqlOption holding the source text as written. With no tokens
  // between start and here, the list stays empty.
  if (mark() > start) c.options.push_back(SqlOption{std::string(source_between(start, mark()))});
  if (eat(Keyword::AS) || query_start() || (punct('(') && query_ahead(0))) c.query = Own<Query>(query());
  // WITH DATA and WITH NO DATA mean something only after a query, so the test needs c.query. Any
  // other WITH stays unread here.
  if (c.query && kw(Keyword::WITH) && (word("DATA", 1) || (word("NO", 1) && word("DATA", 2))))
    c.tail = rest_of_statement();
  return c;
}

CreateView Parser::create_view(bool or_replace, bool materialized, bool temporary, bool secure) {
  expect(Keyword::VIEW);
  CreateView v;
  v.or_replace = or_replace;
  v.materialized = materialized;
  v.temporary = temporary;
  v.secure = secure;
  v.if_not_exists = eat_seq({Keyword::IF, Keyword::NOT, Keyword::EXISTS});
  v.name = object_name();
  if (punct('(')) v.columns = parenthesized_idents();
  const std::size_t start = mark();
  int depth = 0;
  // Everything between the column list and AS is kept as one piece of text. An AS inside
  // parentheses does not end it. If ';' or the end comes first, expect(AS) below reports the
  // error.
  while (!at_end() && !(depth == 0 && (kw(Keyword::AS) || punct(';')))) {
    if (punct('(')) ++depth;
    else if (punct(')')) --depth;
    next();
  }
  if (mark() > start) v.options.push_back(SqlOption{std::string(source_between(start, mark()))});
  expect(Keyword::AS);
  v.query = Own<Query>(query());
  // What follows the query from WITH on, such as WITH CHECK OPTION, is kept as text and not
  // interpreted.
  if (kw(Keyword::WITH)) v.tail = rest_of_statement();
  return v;
}

CreateIndex Parser::create_index(bool unique) {
  expect(Keyword::INDEX);
  CreateIndex c;
  c.unique = unique;
  c.concurrently = eat(Keyword::CONCURRENTLY);
  c.if_not_exists = eat_seq({Keyword::IF, Keyword::NOT, Keyword::EXISTS});
  // The name may be left out: in CREATE INDEX ON t (a) the next word is already ON, and c.name
  // stays empty.
  if (!kw(Keyword::ON)) c.name = object_name();
  expect(Keyword::ON);
  c.only = eat(Keyword::ONLY);
  c.table = object_name();
  if (eat(Keyword::USING)) c.using_method = ident();
  {
    expect_punct('(');
    // Uses the ORDER BY parser and not index_columns, which serves table constraints, so entries
    // here are read with the grammar of sort keys.
    c.columns = order_by_list();
    expect_punct(')');
  }
  if (kw(Keyword::INCLUDE) && punct('(', 1)) {
    next();
    c.include = parenthesized_idents();
  }
  const std::size_t start = mark();
  int depth = 0;
  // Storage options between the lists and WHERE are kept as text. WHERE counts only outside
  // parentheses, because the predicate parsed below starts there.
  while (!at_end() && !(depth == 0 && (kw(Keyword::WHERE) || punct(';')))) {
    if (punct('(')) ++depth;
    else if (punct(')')) --depth;
    next();
  }
  if (mark() > start) c.options.push_back(SqlOption{std::string(source_between(start, mark()))});
  if (eat(Keyword::WHERE)) c.predicate = Own<Expr>(expr());
  return c;
}

// Serves both CREATE TABLE and ALTER TABLE. That is why ';' and the end of input are accepted
// after the options, as well as ',' and ')'.
ColumnDef Parser::column_def() {
  ColumnDef c;
  c.name = ident();
  if (!punct(',') && !punct(')') && !column_option_ahead()) c.type = data_type();
  while (auto o = column_option()) c.options.push_back(std::move(*o));
  // column_option returns nothing for a word it does not know and leaves it in place, so this
  // check is what turns an unknown option into an error.
  if (!punct(',') && !punct(')') && !punct(';') && !at_end()) fail("a column option, ',' or ')'");
  return c;
}

// Reads one option, or returns nullopt with the position back at start so that the caller can look
// at the same token. Options with fields of their own in the tree are tried first; the words in
// kOtherOptions come last and are kept as text.
std::optional<ColumnOption> Parser::column_option() {
  ColumnOption o;
  const std::size_t start = mark();
  if (eat(Keyword::CONSTRAINT)) o.constraint_name = ident();
  using K = ColumnOption::Kind;
  auto key_words = [&] {
    // PRIMARY KEY CLUSTERED, UNIQUE NONCLUSTERED
    if (word("CLUSTERED") || word("NONCLUSTERED")) o.text = upper_word(next());
  };
  if (kw(Keyword::NOT) && kw(Keyword::NULL_, 1)) {
    next();
    next();
    o.kind = K::NotNull;
  } else if (eat(Keyword::NULL_)) {
    o.kind = K::Null;
  } else if (eat(Keyword::DEFAULT)) {
    o.kind = K::Default;
    o.expr = Own<Expr>(expr());
  } else if (kw(Keyword::PRIMARY) && kw(Keyword::KEY, 1)) {
    next();
    next();
    o.kind = K::PrimaryKey;
    // asc stays unset when neither word is written, which keeps "not stated" apart from an
    // explicit ASC.
    if (eat(Keyword::ASC)) o.asc = true;
    else if (eat(Keyword::DESC)) o.asc = false;
    key_words();
  } else if (eat(Keyword::UNIQUE)) {
    o.kind = K::Unique;
    o.unique_key = eat(Keyword::KEY);
    key_words();
  } else if (kw(Keyword::CHECK) && punct('(', 1)) {
    next();
    expect_punct('(');
    o.kind = K::Check;
    o.expr = Own<Expr>(expr());
    expect_punct(')');
  } else if (eat(Keyword::REFERENCES)) {
    o.kind = K::References;
    references_tail(o.name, o.columns, o.on_delete, o.on_update);
  } else if (eat(Keyword::COMMENT)) {
    o.kind = K::Comment;
    o.text = string_value().text;
  } else if (eat(Keyword::COLLATE)) {
    o.kind = K::Collation;
    o.name = collation_name();
  } else if ((kw(Keyword::CHARACTER) && kw(Keyword::SET, 1)) || kw(Keyword::CHARSET)) {
    if (eat(Keyword::CHARSET)) {
    } else {
      next();
      next();
    }
    o.kind = K::CharacterSet;
    o.name = object_name();
  } else if (kw(Keyword::AUTO_INCREMENT) || kw(Keyword::AUTOINCREMENT) || kw(Keyword::IDENTITY)) {
    o.kind = kw(Keyword::IDENTITY) ? K::Identity : K::AutoIncrement;
    next();
    if (punct('(')) {
      next();
      while (!punct(')') && !at_end()) next();
      expect_punct(')');
    } else if (word("START")) {
      // START and INCREMENT are each followed by exactly one token, the value, so IDENTITY START 1
      // INCREMENT 1 takes two tokens for either word.
      next();
      next();
      if (word("INCREMENT")) {
        next();
        next();
      }
    }
    // The text must not include the constraint's name, which has its own field. For CONSTRAINT c
    // IDENTITY(1, 1) start is at CONSTRAINT, and two tokens further is IDENTITY.
    o.text = std::string(source_between(o.constraint_name ? start + 2 : start, mark()));
  } else if (kw(Keyword::ON) && kw(Keyword::UPDATE, 1)) {
    next();
    next();
    o.kind = K::OnUpdate;
    o.expr = Own<Expr>(expr());
  } else if (kw(Keyword::GENERATED) || (kw(Keyword::AS) && punct('(', 1))) {
    o.kind = K::Generated;
    // Marks where the kept text begins. For an identity column the text covers everything up to
    // the closing parenthesis and expr stays empty. For an expression it holds only the words
    // before the parenthesis, such as GENERATED ALWAYS AS or plain AS.
    const std::size_t words = mark();
    if (eat(Keyword::GENERATED)) {
      if (!eat(Keyword::ALWAYS)) {
        expect(Keyword::BY);
        expect(Keyword::DEFAULT);
        if (kw(Keyword::ON) && kw(Keyword::NULL_, 1)) {
          next();
          next();
        }
      }
    }
    expect(Keyword::AS);
    if (eat(Keyword::IDENTITY)) {
      if (punct('(')) {
        next();
        int depth = 1;
        while (!at_end()) {
          if (punct('(')) ++depth;
          if (punct(')') && --depth == 0) break;
          next();
        }
        expect_punct(')');
      }
      o.text = std::string(source_between(words, mark()));
    } else {
      o.text = std::string(source_between(words, mark()));
      expect_punct('(');
      o.expr = Own<Expr>(expr());
      expect_punct(')');
      // How the engines say a generated column is kept: computed on read, or stored with the row.
      for (std::string_view storage : {"STORED", "VIRTUAL", "PERSISTED", "PERSISTENT"})
        if (o.storage.empty() && word(storage)) o.storage = upper_word(next());
    }
  } else {
    const Token& t = peek();
    const OtherOption* hit = nullptr;
    if (t.kind == TokenKind::Word && !t.quote && t.text.size() < 20) {
      const std::string up = upper_word(t);
      for (const OtherOption& oo : kOtherOptions)
        if (oo.first == up && (oo.second.empty() || word(oo.second, 1))) hit = &oo;
    }
    if (!hit) {
      // Once CONSTRAINT and a name have been read, a constraint must follow, so this is an error.
      // Without them, an unknown word only means that the options have ended.
      if (o.constraint_name) fail("a column constraint");
      reset(start);
      return std::nullopt;
    }
    o.kind = K::Other;
    const std::size_t words = mark();
    next();
    if (!hit->second.empty()) next();
    switch (hit->shape) {
      case OptionShape::Flag: break;
      // Takes the next token whatever it is, so the value may be a word, a number or a string.
      case OptionShape::Word: next(); break;
      case OptionShape::Parens: {
        expect_punct('(');
        int depth = 1;
        while (!at_end()) {
          if (punct('(')) ++depth;
          if (punct(')') && --depth == 0) break;
          next();
        }
        expect_punct(')');
        break;
      }
      case OptionShape::Expr: expr(); break;  // kept as text below
    }
    o.text = std::string(source_between(words, mark()));
  }
  // Constraint characteristics: DEFERRABLE INITIALLY DEFERRED, NOT DEFERRABLE, ENFORCED ...
  return o;
}

// These keywords can also be column names, so most cases look at the tokens after the first.
// Nothing is consumed; table_constraint reads the same tokens again.
bool Parser::table_constraint_ahead() const {
  const Token& t = peek();
  if (t.kind != TokenKind::Word || t.quote) return false;
  switch (t.keyword) {
    case Keyword::CONSTRAINT: return true;
    case Keyword::PRIMARY: return kw(Keyword::KEY, 1);
    case Keyword::FOREIGN: return kw(Keyword::KEY, 1);
    case Keyword::UNIQUE: return punct('(', 1) || kw(Keyword::KEY, 1) || kw(Keyword::INDEX, 1) || word("CLUSTERED", 1) ||
                                 word("NONCLUSTERED", 1) || (peek(1).kind == TokenKind::Word && punct('(', 2));
    case Keyword::CHECK: return punct('(', 1);
    case Keyword::FULLTEXT:
    case Keyword::SPATIAL: return kw(Keyword::KEY, 1) || kw(Keyword::INDEX, 1);
    case Keyword::KEY:
    case Keyword::INDEX: {
      // k is where the parenthesis should be: 1 for KEY (a), 2 for KEY i (a). For key VARCHAR(10)
      // k is 2 and there is a parenthesis, but a number follows it, so the result is false and the
      // element is a column.
      std::size_t k = 1;
      if (peek(k).kind == TokenKind::Word && !punct('(', k)) ++k;
      // KEY i (a) and KEY i ((expr)) are indexes; key VARCHAR(10) is a column.
      return punct('(', k) && (peek(k + 1).kind == TokenKind::Word || punct('(', k + 1));
    }
    default: return false;
  }
}

// An entry is a name or an expression in parentheses. For (a(10) DESC, (lower(b))) the first entry
// has name a, length 10 and asc false, and the second has only expr. A parenthesis after an entry
// counts as a prefix length only if a number follows.
std::vector<IndexColumn> Parser::index_columns() {
  expect_punct('(');
  std::vector<IndexColumn> out;
  do {
    IndexColumn c;
    if (punct('(')) {
      next();
      c.expr = Own<Expr>(expr());
      expect_punct(')');
    } else {
      c.name = ident();
    }
    if (punct('(') && peek(1).kind == TokenKind::Number) {
      next();
      c.length = unsigned_number();
      expect_punct(')');
    }
    if (eat(Keyword::ASC)) c.asc = true;
    else if (eat(Keyword::DESC)) c.asc = false;
    out.push_back(std::move(c));
  } while (eat_punct(','));
  expect_punct(')');
  return out;
}

// The caller has already consumed ON DELETE or ON UPDATE, so an action has to follow here. No
// value is returned after fail, which must not come back.
std::optional<ReferentialAction> Parser::referential_action() {
  if (eat(Keyword::RESTRICT)) return ReferentialAction::Restrict;
  if (eat(Keyword::CASCADE)) return ReferentialAction::Cascade;
  if (kw(Keyword::SET) && kw(Keyword::NULL_, 1)) {
    next();
    next();
    return ReferentialAction::SetNull;
  }
  if (kw(Keyword::SET) && kw(Keyword::DEFAULT, 1)) {
    next();
    next();
    return ReferentialAction::SetDefault;
  }
  if (kw(Keyword::NO) && kw(Keyword::ACTION, 1)) {
    next();
    next();
    return ReferentialAction::NoAction;
  }
  fail("a referential action");
}

// Shared by the column and the table form, whose nodes differ, hence the output references. ON
// DELETE and ON UPDATE may come in either order, and a repeated one replaces the earlier. An ON
// UPDATE after REFERENCES is taken here, so column_option does not see it as its own OnUpdate
// option.
void Parser::references_tail(ObjectName& table, std::vector<Ident>& columns,
                             std::optional<ReferentialAction>& on_delete, std::optional<ReferentialAction>& on_update) {
  table = object_name();
  if (punct('(')) columns = parenthesized_idents();
  if (eat(Keyword::MATCH)) next();
  for (;;) {
    if (kw(Keyword::ON) && kw(Keyword::DELETE, 1)) {
      next();
      next();
      on_delete = referential_action();
    } else if (kw(Keyword::ON) && kw(Keyword::UPDATE, 1)) {
      next();
      next();
      on_update = referential_action();
    } else {
      break;
    }
  }
}

TableConstraint Parser::table_constraint() {
  TableConstraint c;
  using K = TableConstraint::Kind;
  if (eat(Keyword::CONSTRAINT)) c.name = ident();
  auto optional_index_name = [&] {
    // A word is the index name only when '(' comes right after it, as k in UNIQUE KEY k (a). In
    // UNIQUE (a) the parenthesis is already next and the name stays unset.
    if (is_word() && !punct('(', 0) && punct('(', 1) && !kw(Keyword::USING)) c.index_name = ident();
  };
  auto clustered = [&] {
    if (word("CLUSTERED") || word("NONCLUSTERED")) c.index_keyword = upper_word(next());
  };
  if (kw(Keyword::PRIMARY) && kw(Keyword::KEY, 1)) {
    next();
    next();
    c.kind = K::PrimaryKey;
    clustered();
    optional_index_name();
    c.columns = index_columns();
  } else if (kw(Keyword::FOREIGN) && kw(Keyword::KEY, 1)) {
    next();
    next();
    c.kind = K::ForeignKey;
    optional_index_name();
    // The referencing columns are plain names, but they are stored as IndexColumn so that foreign
    // keys use the same columns field as the other kinds.
    for (Ident& id : parenthesized_idents()) {
      IndexColumn col;
      col.name = std::move(id);
      c.columns.push_back(std::move(col));
    }
    expect(Keyword::REFERENCES);
    references_tail(c.foreign_table, c.referred_columns, c.on_delete, c.on_update);
  } else if (eat(Keyword::UNIQUE)) {
    c.kind = K::Unique;
    if (kw(Keyword::KEY) || kw(Keyword::INDEX)) c.index_keyword = upper_word(next());
    clustered();
    optional_index_name();
    c.columns = index_columns();
  } else if (kw(Keyword::CHECK)) {
    next();
    c.kind = K::Check;
    expect_punct('(');
    c.check = Own<Expr>(expr());
    expect_punct(')');
  } else if (kw(Keyword::FULLTEXT) || kw(Keyword::SPATIAL) || kw(Keyword::KEY) || kw(Keyword::INDEX)) {
    c.kind = kw(Keyword::FULLTEXT) ? K::FullText : kw(Keyword::SPATIAL) ? K::Spatial : K::Index;
    // FULLTEXT and SPATIAL are consumed here and may be followed by KEY or INDEX. A plain KEY or
    // INDEX must stay unread, since the next line records it: FULLTEXT KEY k (a) gives kind
    // FullText, index_keyword KEY and name k.
    if (c.kind != K::Index) next();
    if (kw(Keyword::KEY) || kw(Keyword::INDEX)) c.index_keyword = upper_word(next());
    optional_index_name();
    c.columns = index_columns();
  } else {
    fail("a table constraint");
  }
  // Whatever stands between the constraint and the next clause end, such as DEFERRABLE, is kept as
  // text.
  if (!punct(',') && !punct(')') && !punct(';') && !at_end()) c.characteristics = raw_until_clause_end();
  return c;
}

// TABLE, INDEX and VIEW get trees of their own; any other object goes to other_statement from the
// ALTER keyword. An INDEX or VIEW action that is not modelled is kept as text, and an empty one is
// an error.
Statement Parser::alter() {
  const std::size_t start = mark();
  expect(Keyword::ALTER);
  if (eat(Keyword::TABLE)) {
    AlterTable a;
    a.if_exists = eat_seq({Keyword::IF, Keyword::EXISTS});
    a.only = eat(Keyword::ONLY);
    a.name = object_name();
    do a.actions.push_back(alter_actions_as_other_ ? alter_table_action_or_other() : alter_table_action());
    while (eat_punct(','));
    return Statement(std::move(a));
  }
  if (eat(Keyword::INDEX)) {
    AlterIndex a;
    a.name = object_name();
    if (kw(Keyword::RENAME) && kw(Keyword::TO, 1)) {
      next();
      next();
      a.rename_to = object_name();
    } else {
      a.text = rest_of_statement();
      if (a.text.empty()) fail("an ALTER INDEX action");
    }
    return Statement(std::move(a));
  }
  if (eat(Keyword::VIEW)) {
    AlterView a;
    a.name = object_name();
    if (punct('(')) a.columns = parenthesized_idents();
    if (eat(Keyword::AS)) {
      a.query = Own<Query>(query());
    } else {
      a.text = rest_of_statement();
      if (a.text.empty()) fail("an ALTER VIEW action");
    }
    return Statement(std::move(a));
  }
  return other_statement(start);
}

// Tries the structured parse and keeps it only if it ends at a comma, ';' or the end of input. An
// error or leftover tokens send the action back to start, to be stored as raw text.
AlterTableAction Parser::alter_table_action_or_other() {
  const std::size_t start = mark();
  try {
    AlterTableAction a = alter_table_action();
    if (at_end() || punct(',') || punct(';')) return a;
  } catch (ParseError& e) {
    // A nesting limit must reach the caller. Caught like the other errors, it would turn a
    // statement that is too deep into an accepted text action.
    if (e.kind == ParseError::Kind::RecursionLimit) throw;
  }
  reset(start);
  AlterTableAction a;
  a.kind = AlterTableAction::Kind::Other;
  a.text = raw_until_clause_end();
  if (a.text.empty()) fail("an ALTER TABLE action");
  return a;
}

AlterTableAction Parser::alter_table_action() {
  AlterTableAction a;
  using K = AlterTableAction::Kind;
  const std::size_t start = mark();
  // Falls back to raw text for the whole action. Going back to start and clearing a matter because
  // words may already be consumed and fields set, such as column_keyword after ADD COLUMN.
  auto other = [&]() -> AlterTableAction& {
    reset(start);
    a = AlterTableAction{};
    a.kind = K::Other;
    a.text = raw_until_clause_end();
    if (a.text.empty()) fail("an ALTER TABLE action");
    return a;
  };
  if (eat(Keyword::ADD)) {
    a.column_keyword = eat(Keyword::COLUMN);
    a.if_not_exists = eat_seq({Keyword::IF, Keyword::NOT, Keyword::EXISTS});
    // With COLUMN written, the next word is a column name even if it is a constraint keyword. Only
    // without it can ADD introduce a constraint, or a partition, projection or parenthesised list
    // kept as text.
    if (!a.column_keyword && table_constraint_ahead()) {
      a.kind = K::AddConstraint;
      a.constraint = table_constraint();
    } else if (!a.column_keyword && (kw(Keyword::PARTITION) || word("PROJECTION") || punct('('))) {
      return other();
    } else {
      a.kind = K::AddColumn;
      a.column = column_def();
    }
    return a;
  }
  if (eat(Keyword::DROP)) {
    if (eat_seq({Keyword::PRIMARY, Keyword::KEY})) {
      a.kind = K::DropPrimaryKey;
      return a;
    }
    if (eat(Keyword::CONSTRAINT)) {
      a.kind = K::DropConstraint;
    } else if (kw(Keyword::INDEX) || kw(Keyword::KEY) || kw(Keyword::FOREIGN) || kw(Keyword::PARTITION) ||
               kw(Keyword::CHECK) || kw(Keyword::DEFAULT) || word("PROJECTION")) {
      return other();
    } else {
      // DROP a without COLUMN also drops a column; column_keyword records which way it was
      // written. The words listed above must be ruled out first, or DROP INDEX i would be read as
      // dropping a column named INDEX.
      a.kind = K::DropColumn;
      a.column_keyword = eat(Keyword::COLUMN);
    }
    a.if_exists = eat_seq({Keyword::IF, Keyword::EXISTS});
    a.name = ident();
    if (eat(Keyword::CASCADE)) a.cascade = true;
    else eat(Keyword::RESTRICT);
    return a;
  }
  if (eat(Keyword::RENAME)) {
    // RENAME a TO b without COLUMN renames a column too; RENAME [TO | AS] t renames the table.
    const bool column = eat(Keyword::COLUMN);
    // TO as the second token marks a column rename: RENAME a TO b. In RENAME TO b the first word
    // is TO itself, so it falls through to the table form.
    if (column || (is_word() && !kw(Keyword::TO) && !kw(Keyword::AS) && kw(Keyword::TO, 1))) {
      a.kind = K::RenameColumn;
      a.column_keyword = column;
      a.name = ident();
      expect(Keyword::TO);
      a.new_name = ident();
      return a;
    }
    if (kw(Keyword::CONSTRAINT) || kw(Keyword::INDEX) || kw(Keyword::KEY)) return other();
    if (!eat(Keyword::TO)) eat(Keyword::AS);
    a.kind = K::RenameTable;
    a.table_name = object_name();
    return a;
  }
  if (eat(Keyword::CHANGE)) {
    a.kind = K::ChangeColumn;
    a.column_keyword = eat(Keyword::COLUMN);
    // The old name goes to name, and the new one comes with the full definition: CHANGE a b INT
    // gives name a and a column b of type INT.
    a.name = ident();
    a.column = column_def();
    return a;
  }
  if (eat(Keyword::MODIFY)) {
    if (punct('(')) return other();
    a.kind = K::ModifyColumn;
    a.column_keyword = eat(Keyword::COLUMN);
    a.column = column_def();
    return a;
  }
  if (eat(Keyword::ALTER)) {
    a.kind = K::AlterColumn;
    a.column_keyword = eat(Keyword::COLUMN);
    if (!is_word()) return other();
    a.name = ident();
    AlterColumnOperation& op = a.alter;
    using O = AlterColumnOperation::Kind;
    if (kw(Keyword::SET) && kw(Keyword::NOT, 1) && kw(Keyword::NULL_, 2)) {
      next(); next(); next();
      op.kind = O::SetNotNull;
    } else if (kw(Keyword::DROP) && kw(Keyword::NOT, 1) && kw(Keyword::NULL_, 2)) {
      next(); next(); next();
      op.kind = O::DropNotNull;
    } else if (kw(Keyword::SET) && kw(Keyword::DEFAULT, 1)) {
      next(); next();
      op.kind = O::SetDefault;
      op.expr = Own<Expr>(expr());
    } else if (kw(Keyword::DROP) && kw(Keyword::DEFAULT, 1)) {
      next(); next();
      op.kind = O::DropDefault;
    } else if ((kw(Keyword::SET) && kw(Keyword::DATA, 1) && kw(Keyword::TYPE, 2)) || kw(Keyword::TYPE)) {
      // Covers SET DATA TYPE and the short TYPE. With the long form two tokens are skipped first,
      // so that the shared next() below consumes TYPE in both cases.
      op.data_keyword = kw(Keyword::SET);
      if (op.data_keyword) {
        next();
        next();
      }
      next();
      op.kind = O::SetDataType;
      op.type = data_type();
      if (eat(Keyword::USING)) op.using_expr = Own<Expr>(expr());
    } else {
      op.kind = O::Other;
      // Unlike other(), this keeps the kind AlterColumn and the column's name; only the operation
      // after the name becomes text.
      op.text = raw_until_clause_end();
      if (op.text.empty()) fail("an ALTER COLUMN action");
    }
    return a;
  }
  if (kw(Keyword::SWAP) && kw(Keyword::WITH, 1)) {
    next();
    next();
    a.kind = K::SwapWith;
    a.table_name = object_name();
    return a;
  }
  return other();
}

Statement Parser::drop() {
  const std::size_t start = mark();
  expect(Keyword::DROP);
  Drop d;
  d.temporary = eat(Keyword::TEMPORARY) || eat(Keyword::TEMP);
  const ObjectRow* hit = nullptr;
  if (is_word() && !peek().quote) {
    const std::string up = peek().text.size() < 24 ? upper_word(peek()) : std::string();
    // The loop does not stop at a match, so the last matching row wins. If a one-word row and a
    // two-word row share a first word, the two-word row must come later in the list.
    for (const ObjectRow& r : kObjects)
      if (r.first == up && (r.second.empty() || word(r.second, 1))) hit = &r;
  }
  // start is before DROP, so the words already eaten, TEMPORARY among them, are handled again with
  // the rest of the statement.
  if (!hit) return other_statement(start);
  next();
  if (!hit->second.empty()) next();
  d.object = hit->kind;
  d.concurrently = eat(Keyword::CONCURRENTLY);
  d.if_exists = eat_seq({Keyword::IF, Keyword::EXISTS});
  do d.names.push_back(object_name());
  while (eat_punct(','));
  // Some objects are named together with their table, as in DROP INDEX i ON t.
  if (eat(Keyword::ON)) d.on_table = object_name();
  for (;;) {
    if (eat(Keyword::CASCADE)) d.cascade = true;
    else if (eat(Keyword::RESTRICT)) d.restrict = true;
    else if (eat(Keyword::PURGE)) d.purge = true;
    else break;
  }
  return Statement(std::move(d));
}

Truncate Parser::truncate() {
  expect(Keyword::TRUNCATE);
  Truncate t;
  t.table_keyword = eat(Keyword::TABLE);
  t.only = eat(Keyword::ONLY);
  do t.tables.push_back(object_name());
  while (eat_punct(','));
  // Anything after the table names is kept as text rather than checked, so this function rejects
  // no trailing option itself.
  t.tail = rest_of_statement();
  return t;
}

RenameTable Parser::rename_table() {
  expect(Keyword::RENAME);
  expect(Keyword::TABLE);
  RenameTable r;
  do {
    // The old name is read into a local because TO has to be consumed between the two names. A
    // comma starts another pair, as in a TO b, c TO d, and the pairs keep their written order.
    ObjectName from = object_name();
    expect(Keyword::TO);
    r.pairs.emplace_back(std::move(from), object_name());
  } while (eat_punct(','));
  return r;
}

}  // namespace quorlane::gsp::detail
