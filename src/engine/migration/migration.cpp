/*
 * Rates each statement of a SQL migration script for risk and writes the SQL that undoes it.
 * analyze_migration parses the script and hands the statements one by one to statement, which
 * picks an Id. emit turns that Id into a finding by filling the matching row of templates, and may
 * also add an undo line to the rollback list. The undo::Writer is shared state: it holds the
 * catalogue as the script has changed it so far, so undo text has to be requested before the
 * statement or action is applied to it. The rollback list is kept in script order and reversed by
 * rollback_script at the end. A statement that does not parse discards the findings gathered
 * before it and leaves a single parse error.
 */
#include "engine/migration/migration.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>

#include <fmt/args.h>
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/migration/undo.hpp"

namespace quorlane::migration {

namespace {

// The enumerators and the entries of kRows expand from the same findings.def, so an Id's value is
// the index of its row. Both expansions must keep the same order and leave no entry out, because
// emit indexes kRows without a bounds check.
enum class Id : std::uint8_t {
#define QL_FINDING(id, risk, operation, message, mitigation, rollback, list) id,
#include "engine/migration/findings.def"
#undef QL_FINDING
};

// The fields follow the order in which kRows fills them from the macro's arguments. An empty
// mitigation, rollback or list means the finding has none. A rollback of "*" takes the statement
// passed to emit, and a list of "=" reuses the finding's own rollback text; other values are
// templates.
struct Row {
  RiskLevel risk;
  std::string_view operation, message, mitigation, rollback, list;
};

constexpr Row kRows[] = {
#define QL_FINDING(id, risk, operation, message, mitigation, rollback, list) \
  {RiskLevel::risk, operation, message, mitigation, rollback, list},
#include "engine/migration/findings.def"
#undef QL_FINDING
};

// Holds references, so passing it by value still appends to the caller's vectors.
struct Out {
  std::vector<MigrationFinding>& findings;
  RollbackList& rollback;
};

// One argument of a finding's templates: the text the operation and message show, and the text
// its undo SQL is written with (a name keeps its quotes there, so that the undo line names the
// same object and a quoted name cannot end the statement early).
struct Arg {
  // Both views borrow their text. Calls such as emit(..., {gsp::to_sql(t)}) work because the
  // temporary string lives until the end of the full expression; an Arg kept longer than that
  // would dangle.
  std::string_view shown, sql;
  Arg(std::string_view s) : shown(s), sql(s) {}
  Arg(const std::string& s) : shown(s), sql(s) {}
  Arg(const char* s) : shown(s), sql(s) {}
  Arg(const NameText& n) : shown(n.shown), sql(n.sql) {}
};

// The template is only checked at run time: fmt throws a format_error when it names an argument
// that args does not supply, while surplus arguments are ignored. A new row in findings.def must
// therefore fit the argument list at each emit call for its Id.
std::string fill(std::string_view tpl, std::initializer_list<Arg> args, bool sql) {
  fmt::dynamic_format_arg_store<fmt::format_context> store;
  for (const Arg& a : args) store.push_back(sql ? a.sql : a.shown);
  return fmt::vformat(tpl, store);
}

// `undo` is the statement the dialect writes for a row whose rollback is "*".
MigrationFinding& emit(Out out, Id id, std::initializer_list<Arg> args, std::optional<std::string> undo = std::nullopt) {
  const Row& row = kRows[static_cast<std::size_t>(id)];
  MigrationFinding f{row.risk, fill(row.operation, args, false), fill(row.message, args, false), std::nullopt,
                     std::nullopt};
  if (!row.mitigation.empty()) f.mitigation = std::string(row.mitigation);
  // With "*" and no undo passed, the finding simply has no rollback_sql, and a list of "=" then
  // adds nothing either.
  if (row.rollback == "*") f.rollback_sql = std::move(undo);
  else if (!row.rollback.empty()) f.rollback_sql = fill(row.rollback, args, true);
  if (row.list == "=") {
    if (f.rollback_sql) out.rollback.push_back(*f.rollback_sql);
  } else if (!row.list.empty()) {
    // A list template of its own is filled and pushed whether or not the finding has a
    // rollback_sql, so the script can hold a line that the finding does not show.
    out.rollback.push_back(fill(row.list, args, true));
  }
  out.findings.push_back(std::move(f));
  // The reference points into the vector, so the next emit may invalidate it. A caller that
  // adjusts the finding has to do so before emitting again, as type_change does.
  return out.findings.back();
}

NameText name_text(const gsp::ObjectName& n) { return {object_name_text(n), gsp::to_sql(n)}; }
NameText name_text(const gsp::Ident& i) { return {i.value, gsp::to_sql(i)}; }


std::string upper(std::string_view s) { return base::to_upper_full(s); }

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

// The text inside the first pair of parentheses, if there is one.
std::optional<std::string_view> inside_parens(std::string_view up) {
  // For "DECIMAL(10, 2)" this gives "10, 2". The first closing parenthesis ends the text, so
  // nested parentheses are not balanced.
  const auto open = up.find('(');
  if (open == up.npos) return std::nullopt;
  const auto close = up.find(')', open + 1);
  if (close == up.npos) return std::nullopt;
  return up.substr(open + 1, close - open - 1);
}

// Trimmed, an optional "+", then only decimal digits that fit 64 bits.
std::optional<std::uint64_t> read_unsigned(std::string_view field) {
  std::string_view s = base::trim_white_space(field);
  // std::from_chars does not accept a leading plus, so one is removed here; a second one then
  // fails the digit test.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for 64 bits ends here with an error code and counts as unreadable rather
  // than being clamped.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Counts from zero: for "10,2", field 0 is "10" and field 1 is "2". An empty list still has a
// field 0, which is empty; asking past the last comma gives nothing.
std::optional<std::string_view> nth_field(std::string_view list, std::size_t n) {
  for (std::size_t i = 0;; ++i) {
    const auto comma = list.find(',');
    if (i == n) return list.substr(0, comma);
    if (comma == list.npos) return std::nullopt;
    list.remove_prefix(comma + 1);
  }
}

// ---------------------------------------------------------------------------------------
// The parser's type kinds, grouped as the rating reads them.

using T = gsp::TypeKind;

bool one_of(T k, std::initializer_list<T> kinds) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); }

// Bytes of an integer kind; 0 for any other kind.
int integer_width(T k) {
  switch (k) {
    case T::TinyInt: case T::UInt8: return 1;
    case T::SmallInt: case T::Int2: case T::Int16: case T::UInt16: return 2;
    case T::MediumInt: return 3;
    case T::Int: case T::Int4: case T::Integer: case T::Int32: case T::UInt32: return 4;
    // Int8 counts as eight bytes, the PostgreSQL reading in which the digit is a byte count,
    // whereas UInt8 above counts as one.
    case T::Int8: case T::BigInt: case T::Int64: case T::UInt64: return 8;
    case T::Int128: case T::UInt128: return 16;
    case T::Int256: case T::UInt256: return 32;
    default: return 0;
  }
}
bool is_integer(const gsp::DataType& t) { return integer_width(t.kind) > 0; }
bool is_exact_decimal(const gsp::DataType& t) { return one_of(t.kind, {T::Numeric, T::Decimal, T::Dec}); }
bool is_signed(const gsp::DataType& t) { return !t.is_unsigned; }

// The family of a new type, as rate compares it with the old one's. No result means that no family
// comparison is made: this covers unsigned numbers, Nvarchar and kinds not listed, such as
// MediumInt, which rate then leaves to its later steps.
std::optional<TypeFamily> target_family(const gsp::DataType& t) {
  if (one_of(t.kind, {T::Character, T::Char, T::CharacterVarying, T::CharVarying, T::Varchar, T::Text, T::String}))
    return TypeFamily::String;
  if (is_signed(t) && one_of(t.kind, {T::Numeric, T::Decimal, T::Dec, T::Float, T::TinyInt, T::Int2, T::SmallInt,
                                      T::Int, T::Int4, T::Int8, T::Integer, T::BigInt, T::Float4, T::Real, T::Float8,
                                      T::Double, T::DoublePrecision}))
    return TypeFamily::Numeric;
  if (one_of(t.kind, {T::Bool, T::Boolean})) return TypeFamily::Boolean;
  if (one_of(t.kind, {T::Date, T::Time, T::Datetime, T::Timestamp})) return TypeFamily::Temporal;
  return std::nullopt;
}

// Rates by the new type alone. It serves when the old type is unknown, and as the last step of
// rate when no earlier rule has decided, so a signed BIGINT or TEXT gives Safe, SMALLINT or
// BOOLEAN gives Dangerous, and INT or VARCHAR gives Caution.
RiskLevel new_type_rule(const gsp::DataType& t) {
  if (one_of(t.kind, {T::Bool, T::Boolean}) || (is_signed(t) && one_of(t.kind, {T::TinyInt, T::Int2, T::SmallInt})))
    return RiskLevel::Dangerous;
  if (one_of(t.kind, {T::Text, T::String}) || (is_signed(t) && one_of(t.kind, {T::Int8, T::BigInt})))
    return RiskLevel::Safe;
  return RiskLevel::Caution;
}

// The checks run from specific to general: decimal scale and precision, then type family, then
// string length, then new_type_rule. The first that decides returns, so moving one changes the
// ratings. The old type is only known as catalogue text, while the new one is already parsed.
RiskLevel rate(std::string_view old_text, const gsp::DataType& nt) {
  const std::string old = upper(old_text);
  const auto scale = decimal_scale(old_text);
  // DECIMAL(10,2) to INT stops here because the fraction would go. DECIMAL(10,0) has nothing to
  // lose in that way and continues to the general rules.
  if (scale && *scale != 0 && is_integer(nt)) return RiskLevel::Dangerous;
  if (scale && is_exact_decimal(nt)) {
    std::optional<std::uint64_t> p_old;
    if (auto in = inside_parens(old))
      if (auto first = nth_field(*in, 0)) p_old = read_unsigned(*first);
    // A new DECIMAL without a precision states no scale either, so an old type with decimals is
    // taken to lose them.
    if (!nt.precision) {
      if (*scale > 0) return RiskLevel::Dangerous;
    } else {
      // DECIMAL(8) without a scale means scale 0, so coming from DECIMAL(10,2) it is Dangerous on
      // the next line.
      const std::uint64_t s_new = nt.scale.value_or(0);
      if (s_new < *scale) return RiskLevel::Dangerous;
      if (p_old) {
        const std::uint64_t p_new = *nt.precision;
        // Digits left of the point. The comparison guards the unsigned subtraction, which would
        // wrap to a huge number when the scale exceeds the precision.
        const std::uint64_t int_new = p_new > s_new ? p_new - s_new : 0;
        const std::uint64_t int_old = *p_old > *scale ? *p_old - *scale : 0;
        // A larger scale can still take away integer digits. From DECIMAL(10,2) to DECIMAL(10,4)
        // these fall from 8 to 6, which is Dangerous; to DECIMAL(12,4) they stay at 8 and the
        // precision grows, which is Safe.
        if (int_new < int_old) return RiskLevel::Dangerous;
        if (p_new >= *p_old) return RiskLevel::Safe;
      }
    }
  }
  // Also reached by decimals that the block above left open, for example an old NUMERIC with no
  // precision to compare.
  const TypeFamily f = type_family(old_text);
  bool length_check = nt.kind == T::Nvarchar;
  if (!length_check) {
    if (const auto target = target_family(nt)) {
      if (*target == TypeFamily::String) {
        if (f == TypeFamily::Temporal || f == TypeFamily::Boolean) return RiskLevel::Dangerous;
        // Numbers and unknown types may become strings, but the length comparison below applies
        // only when the old type is a string too.
        length_check = true;
      } else if (f != *target && f != TypeFamily::Other) {
        return RiskLevel::Dangerous;
      }
    }
  }
  // A new type without a length, or with the MAX length, cannot cut a string short, so there is
  // nothing to compare.
  const bool has_length = one_of(nt.kind, {T::Character, T::Char, T::CharacterVarying, T::CharVarying, T::Varchar,
                                           T::Nvarchar}) &&
                          nt.length && !nt.length_max;
  if (length_check && has_length && f == TypeFamily::String) {
    std::optional<std::uint64_t> l_old;
    if (auto in = inside_parens(old)) l_old = read_unsigned(*in);
    // An old length that cannot be read counts as longer than any new one: TEXT to VARCHAR(100) is
    // Dangerous. VARCHAR(50) to VARCHAR(100) passes and gets Caution from new_type_rule.
    if (!l_old || *nt.length < *l_old) return RiskLevel::Dangerous;
  }
  return new_type_rule(nt);
}

// Conversions that keep running but drop part of every value: the time of day or the date of
// a timestamp, the fraction of a float, the high bits of a wider integer. The table above
// leaves some of them at caution or safe.
bool drops_part_of_values(std::string_view old_text, const gsp::DataType& nt) {
  const auto old = gsp::parse_data_type(old_text, gsp::Dialect::Generic);
  // A stored type that the generic dialect cannot parse leaves the rating as rate made it.
  if (!old) return false;
  if (one_of(old->kind, {T::Timestamp, T::TimestampTz, T::Datetime}) && one_of(nt.kind, {T::Date, T::Time}))
    return true;
  if (one_of(old->kind, {T::Float, T::Float4, T::Float8, T::Float32, T::Float64, T::Real, T::Double,
                         T::DoublePrecision}) &&
      is_integer(nt))
    return true;
  // BIGINT to INT goes from 8 bytes to 4 and is caught here, although rate alone gives it Caution.
  // Equal widths are not caught, so a change of sign alone has no effect.
  return is_integer(*old) && is_integer(nt) && integer_width(nt.kind) < integer_width(old->kind);
}

std::string_view risk_label(RiskLevel r) {
  switch (r) {
    case RiskLevel::Safe: return "safe (widening)";
    case RiskLevel::Caution: return "caution";
    default: return "dangerous (possible data loss)";
  }
}

// ---------------------------------------------------------------------------------------

bool has_option(const gsp::ColumnDef& c, gsp::ColumnOption::Kind k) {
  return std::any_of(c.options.begin(), c.options.end(), [&](const gsp::ColumnOption& o) { return o.kind == k; });
}

// Only text is upper-cased, so word has to be given in upper case or it cannot match.
bool contains_ci(std::string_view text, std::string_view word) {
  return upper(text).find(word) != std::string::npos;
}

// What one analysis works with: where findings go and the catalogue the script changes.
struct Ctx {
  Out out;
  undo::Writer& w;
};

void type_change(const NameText& table, const NameText& column, const gsp::DataType& new_type, Ctx c) {
  const schema::ColumnDef* current = c.w.column(table.shown, column.shown);
  // Without a catalogue entry for the column, the new type is the only evidence there is.
  RiskLevel risk = current ? rate(current->type, new_type) : new_type_rule(new_type);
  if (risk < RiskLevel::Dangerous && current && drops_part_of_values(current->type, new_type))
    risk = RiskLevel::Dangerous;
  // A known type makes the undo line run as written; otherwise it keeps the placeholder.
  MigrationFinding& f = emit(c.out, Id::TypeChange, {table, column, gsp::to_sql(new_type), risk_label(risk)},
                             c.w.type_back(table, column, current));
  // Replaces the fixed risk of the TypeChange row with the computed one. The mitigation is
  // replaced along with it for Caution and Dangerous; a Safe change keeps whatever the row
  // supplies.
  f.risk = risk;
  if (risk == RiskLevel::Caution) f.mitigation = "Review the type change for potential issues";
  if (risk == RiskLevel::Dangerous) f.mitigation = "Data may be truncated or lost. Test with production data first.";
}

// The constraint a new column breaks when the rows already stored receive a value for it that
// it checks: a default or a computed value for UNIQUE, CHECK and a foreign key, any value the
// rows do not each get their own of for a primary key. Nothing when it cannot.
std::optional<std::string_view> breaking_constraint(const gsp::ColumnDef& col) {
  using O = gsp::ColumnOption::Kind;
  // fills means stored rows receive a non-null value from a default or a computed expression.
  // own_values means each row gets a number of its own, which is what lets a key or UNIQUE hold.
  bool fills = false, own_values = false;
  for (const gsp::ColumnOption& o : col.options) {
    // DEFAULT NULL does not count as filling, since stored rows then get the same NULL they would
    // get without a default.
    if (o.kind == O::Default && !(o.expr && o.expr->as<gsp::Value>() && contains_ci(gsp::to_sql(*o.expr), "NULL")))
      fills = true;
    if (o.kind == O::Generated && !contains_ci(o.text, "IDENTITY")) fills = true;
    if (o.kind == O::AutoIncrement || o.kind == O::Identity || (o.kind == O::Generated && contains_ci(o.text, "IDENTITY")))
      own_values = true;
  }
  // A serial type is recognised by its printed text under the Custom kind, so BIGSERIAL matches as
  // well as SERIAL.
  if (col.type && col.type->kind == gsp::TypeKind::Custom && contains_ci(gsp::to_sql(*col.type), "SERIAL"))
    own_values = true;
  // Needs a second pass because the options may be written in any order: in UNIQUE DEFAULT 0, the
  // default that gives every stored row the same 0 comes after the constraint it breaks. The first
  // broken constraint in written order is the one reported.
  for (const gsp::ColumnOption& o : col.options) {
    if (o.kind == O::PrimaryKey && !own_values) return "PRIMARY KEY";
    if (o.kind == O::Unique && fills && !own_values) return "UNIQUE";
    if (o.kind == O::Check && fills) return "CHECK";
    if (o.kind == O::References && fills) return "FOREIGN KEY";
  }
  return std::nullopt;
}

// A constraint written not to check the rows already stored.
bool checks_no_stored_rows(const gsp::TableConstraint& k) {
  return contains_ci(k.characteristics, "NOT VALID") || contains_ci(k.characteristics, "NOVALIDATE") ||
         contains_ci(k.characteristics, "NOT ENFORCED");
}

void alter_action(const gsp::ObjectName& table_name, const NameText& table, const gsp::AlterTableAction& a, Ctx c) {
  using K = gsp::AlterTableAction::Kind;
  switch (a.kind) {
    case K::AddConstraint: {
      using C = gsp::TableConstraint::Kind;
      const C k = a.constraint.kind;
      const bool checking = k == C::Unique || k == C::PrimaryKey || k == C::ForeignKey || k == C::Check;
      // The unchecked case is tested before the individual kinds, so a foreign key added as NOT
      // VALID is reported as unchecked and not as AddForeignKey.
      const Id id = !checking ? Id::AddConstraint
                    : checks_no_stored_rows(a.constraint) ? Id::AddUncheckedConstraint
                    : k == C::Unique ? Id::AddUnique
                    : k == C::PrimaryKey ? Id::AddPrimaryKey
                    : k == C::ForeignKey ? Id::AddForeignKey
                    : Id::AddCheck;
      // Needs at least one line, since lines[0] is read below without a test. With lines A, B, C
      // the list receives C, then B, and then A if the row's list is "="; read backwards, the
      // script runs A, B, C.
      const auto lines = c.w.drop_constraint(table, a.constraint);
      // The script runs backwards: what follows the first line goes in first.
      for (std::size_t i = lines.size(); i > 1; --i) c.out.rollback.push_back(lines[i - 1]);
      emit(c.out, id, {table}, lines[0]);
      return;
    }
    case K::AddColumn: {
      using O = gsp::ColumnOption::Kind;
      const NameText column = name_text(a.column.name);
      // Tested first, so a column that is NOT NULL without a default and also UNIQUE yields this
      // one finding. Each added column gets exactly one of the three.
      if (has_option(a.column, O::NotNull) && !has_option(a.column, O::Default))
        emit(c.out, Id::AddColumnNotNull, {table, column});
      else if (const auto words = breaking_constraint(a.column))
        emit(c.out, Id::AddColumnConstrained, {table, column, *words});
      else
        emit(c.out, Id::AddColumn, {table, column, a.column.type ? gsp::to_sql(*a.column.type) : std::string()});
      return;
    }
    case K::DropConstraint: emit(c.out, Id::DropConstraint, {table, name_text(a.name)}); return;
    case K::DropColumn: {
      const NameText column = name_text(a.name);
      auto lines = c.w.add_column_back(table, column);
      // When the Writer cannot give the column's definition, a separate row is used and no undo
      // statement is passed.
      if (!lines) {
        emit(c.out, Id::DropColumnUnknown, {table, column});
        return;
      }
      // The script runs backwards: what follows the ADD COLUMN line goes in first.
      for (std::size_t i = lines->size(); i > 1; --i) c.out.rollback.push_back((*lines)[i - 1]);
      emit(c.out, Id::DropColumn, {table, column}, (*lines)[0]);
      return;
    }
    case K::DropPrimaryKey: emit(c.out, Id::DropPrimaryKey, {table}, c.w.add_primary_key_back(table)); return;
    case K::RenameColumn: {
      // The lookup below uses the old name, because statement applies the action to the catalogue
      // only after this function returns.
      const NameText from = name_text(a.name), to = name_text(a.new_name);
      emit(c.out, Id::RenameColumn, {table, from, to},
           c.w.rename_column_back(table, from, to, c.w.column(table.shown, from.shown)));
      return;
    }
    case K::RenameTable:
      emit(c.out, Id::RenameTo, {table, name_text(a.table_name)}, c.w.rename_table_back(table_name, a.table_name));
      return;
    case K::SwapWith: emit(c.out, Id::SwapWith, {table, name_text(a.table_name)}); return;
    case K::ChangeColumn:
    case K::ModifyColumn: {
      // MODIFY names the column in its definition; CHANGE names the old one first.
      const NameText column = name_text(a.kind == K::ChangeColumn ? a.name : a.column.name);
      // Leaves the switch, so a definition without a type is reported as AlterOther.
      if (!a.column.type) break;
      const schema::ColumnDef* before = c.w.column(table.shown, column.shown);
      // A column missing from the catalogue is taken as nullable, so adding NOT NULL to it is
      // reported rather than passed over.
      const bool was_nullable = !before || before->nullable;
      type_change(table, column, *a.column.type, c);
      if (was_nullable && has_option(a.column, gsp::ColumnOption::Kind::NotNull))
        emit(c.out, Id::ModifyNotNull, {table, column});
      const NameText renamed = name_text(a.column.name);
      // Comes after the type change on purpose of order: the type's undo names the column by its
      // old name, and in the reversed script an undo of the rename runs before it. Names that
      // differ only in ASCII case do not count as a rename.
      if (a.kind == K::ChangeColumn && !base::ascii_iequals(column.shown, renamed.shown))
        emit(c.out, Id::ChangeColumnRename, {table, column, renamed},
             c.w.rename_column_back(table, column, renamed, c.w.column(table.shown, column.shown)));
      return;
    }
    case K::AlterColumn: {
      using O = gsp::AlterColumnOperation::Kind;
      const NameText column = name_text(a.name);
      const schema::ColumnDef* before = c.w.column(table.shown, column.shown);
      // In this inner switch a return means the operation was reported, while a break falls to
      // AlterColumnOther below.
      switch (a.alter.kind) {
        case O::SetNotNull:
          emit(c.out, Id::SetNotNull, {table, column}, c.w.nullability_back(table, column, before, true));
          return;
        case O::DropNotNull:
          emit(c.out, Id::DropNotNull, {table, column}, c.w.nullability_back(table, column, before, false));
          return;
        case O::SetDefault: emit(c.out, Id::SetDefault, {table, column}, c.w.default_back(table, column, true)); return;
        case O::DropDefault:
          emit(c.out, Id::DropDefault, {table, column}, c.w.default_back(table, column, false));
          return;
        case O::SetDataType:
          if (!a.alter.type) break;
          type_change(table, column, *a.alter.type, c);
          return;
        case O::Other:
          // An operation the parser left as text may still spell out a type. If one can be read,
          // it is rated like SET DATA TYPE, and a NOT NULL written with it is reported unless the
          // column already had it.
          if (auto written = undo::written_type(a.alter.text, c.w.dialect())) {
            type_change(table, column, written->type, c);
            if (written->not_null && (!before || before->nullable)) emit(c.out, Id::ModifyNotNull, {table, column});
            return;
          }
          break;
      }
      emit(c.out, Id::AlterColumnOther, {table, column});
      return;
    }
    case K::Other: break;
  }
  emit(c.out, Id::AlterOther, {table});
}

void drop_statement(const gsp::Drop& d, Ctx c) {
  using O = gsp::ObjectKind;
  // One finding per name, so DROP TABLE a, b gives two, each with its own undo. The catalogue
  // changes only after the whole statement, so both definitions can still be asked for.
  for (const gsp::ObjectName& n : d.names) {
    const NameText x = name_text(n);
    switch (d.object) {
      case O::Table:
        if (auto create = c.w.create_table(x)) emit(c.out, Id::DropTable, {x}, std::move(create));
        else emit(c.out, Id::DropTableUnknown, {x});
        break;
      case O::Index: emit(c.out, Id::DropIndex, {x}); break;
      case O::Schema: emit(c.out, d.cascade ? Id::DropSchemaCascade : Id::DropSchema, {x}); break;
      case O::Database: emit(c.out, Id::DropDatabase, {x}); break;
      default: emit(c.out, Id::DropOther, {gsp::object_kind_text(d.object), x}); break;
    }
  }
}

NameText relation_name(const gsp::TableFactor& f) {
  if (const auto* named = f.as<gsp::NamedTable>()) return name_text(named->name);
  // "<table>" is also listed in kPlaceholders, so an undo line that contains it comes out
  // commented.
  return {"<table>", "<table>"};
}

NameText delete_table(const gsp::Delete& d) {
  // The first FROM relation is preferred, and the list of tables is used only when that relation
  // is absent or is not a plain named table. Further tables of a multi-table delete are not named
  // in the finding.
  if (!d.from.empty())
    if (const auto* named = d.from.front().relation.as<gsp::NamedTable>()) return name_text(named->name);
  if (!d.tables.empty()) return name_text(d.tables.front());
  return {"<table>", "<table>"};
}

// An insert that replaces or updates rows already stored: REPLACE, INSERT OR REPLACE, an
// upsert that updates.
bool replaces_rows(const gsp::Insert& i) {
  return contains_ci(i.verb, "REPLACE") || i.has_on_duplicate || (i.on_conflict && !i.on_conflict->do_nothing);
}

// objects.def is read twice, each time with one of the two macros expanding to nothing, so this
// table takes the modifiers and the next one the kinds of object. unreadable compares upper-cased
// words with both, so the entries have to be in upper case.
constexpr std::string_view kModifiers[] = {
#define QL_MODIFIER(w) w,
#define QL_OBJECT(w)
#include "engine/migration/objects.def"
#undef QL_OBJECT
#undef QL_MODIFIER
};
constexpr std::string_view kObjects[] = {
#define QL_MODIFIER(w)
#define QL_OBJECT(w) w,
#include "engine/migration/objects.def"
#undef QL_OBJECT
#undef QL_MODIFIER
};

// The parser keeps CREATE, ALTER and DROP of kinds it does not model whole; a statement whose
// first word after its modifiers names no kind of object does not parse. Its error, if so.
std::optional<std::string> unreadable(const gsp::OtherStatement& o) {
  if (o.keyword != "CREATE" && o.keyword != "ALTER" && o.keyword != "DROP") return std::nullopt;
  const std::string_view rest = o.rest;
  std::size_t i = 0;
  while (i < rest.size()) {
    const char ch = rest[i];
    if (ch == '(' || ch == ';') break;
    // Skips a quoted name whole, so that a word inside it is not taken for a kind of object.
    // Without a closing quote, the rest of the text is skipped.
    if (ch == '`' || ch == '"' || ch == '\'' || ch == '[') {
      const char close = ch == '[' ? ']' : ch;
      const auto end = rest.find(close, i + 1);
      i = end == rest.npos ? rest.size() : end + 1;
      continue;
    }
    const bool word_char = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
    if (!word_char) {
      ++i;
      continue;
    }
    // Digits are accepted after the first character only, which keeps a word such as V2 in one
    // piece.
    std::size_t j = i;
    while (j < rest.size() && ((rest[j] >= 'a' && rest[j] <= 'z') || (rest[j] >= 'A' && rest[j] <= 'Z') ||
                               (rest[j] >= '0' && rest[j] <= '9') || rest[j] == '_'))
      ++j;
    const std::string word = base::ascii_upper(rest.substr(i, j - i));
    i = j;
    if (std::find(std::begin(kModifiers), std::end(kModifiers), word) != std::end(kModifiers)) continue;
    if (std::find(std::begin(kObjects), std::end(kObjects), word) != std::end(kObjects)) return std::nullopt;
    // i already stands behind the word, so stepping back by its length finds it in the original
    // text. The error thus quotes it as written and not in upper case; ASCII upper-casing keeps
    // the length.
    return "sql parser error: Expected a kind of object after " + o.keyword + ", found '" +
           std::string(rest.substr(i - word.size(), word.size())) + "'";
  }
  // Reached when the text ends, or a parenthesis or semicolon comes, before any word other than a
  // modifier.
  return "sql parser error: Expected a kind of object after " + o.keyword;
}

// The findings of one statement, or the error of a statement that does not parse.
std::optional<std::string> statement(const gsp::Statement& st, Ctx c) {
  if (const auto* t = st.as<gsp::Truncate>()) {
    for (const gsp::ObjectName& n : t->tables) emit(c.out, Id::Truncate, {name_text(n)});
  } else if (const auto* r = st.as<gsp::RenameTable>()) {
    for (const auto& [from, to] : r->pairs)
      emit(c.out, Id::RenameTables, {name_text(from), name_text(to)}, c.w.rename_table_back(from, to));
  } else if (const auto* i = st.as<gsp::Insert>()) {
    const NameText target = i->table_function ? NameText{"<function>", "<function>"} : name_text(i->table);
    // The order settles overlaps: an overwriting insert is reported as such even if it would also
    // count as replacing rows.
    emit(c.out, i->overwrite ? Id::InsertOverwrite : replaces_rows(*i) ? Id::InsertReplacing : Id::Insert, {target});
  } else if (const auto* u = st.as<gsp::Update>()) {
    emit(c.out, u->selection ? Id::UpdateWhere : Id::UpdateAll, {relation_name(u->table.relation)});
  } else if (const auto* m = st.as<gsp::Merge>()) {
    using A = gsp::MergeAction::Kind;
    // A MERGE whose clauses only insert leaves stored rows alone and is reported as a plain
    // Insert.
    const bool changes = std::any_of(m->clauses.begin(), m->clauses.end(),
                                     [](const gsp::MergeClause& k) { return k.action.kind != A::Insert; });
    emit(c.out, changes ? Id::Merge : Id::Insert, {relation_name(m->table)});
  } else if (const auto* d = st.as<gsp::Delete>()) {
    emit(c.out, d->selection ? Id::DeleteWhere : Id::DeleteAll, {delete_table(*d)});
  } else if (const auto* ct = st.as<gsp::CreateTable>()) {
    emit(c.out, Id::CreateTable, {name_text(ct->name)});
  } else if (const auto* ci = st.as<gsp::CreateIndex>()) {
    emit(c.out, ci->unique ? Id::CreateUniqueIndex : Id::CreateIndex,
         {ci->name ? name_text(*ci->name) : NameText{"<unnamed>", "<unnamed>"}, name_text(ci->table)},
         c.w.drop_index(ci->name, ci->table));
  } else if (const auto* a = st.as<gsp::AlterTable>()) {
    const NameText table = name_text(a->name);
    for (const gsp::AlterTableAction& action : a->actions) {
      alter_action(a->name, table, action, c);
      // Applied action by action, so that in one ALTER TABLE a later action sees what the earlier
      // ones did, for example a column under its new name.
      c.w.apply_action(table.shown, action);
    }
    // Returns before the common apply below, which would otherwise apply the same actions a second
    // time.
    return std::nullopt;
  } else if (const auto* dr = st.as<gsp::Drop>()) {
    drop_statement(*dr, c);
  } else {
    if (const auto* o = st.as<gsp::OtherStatement>())
      if (auto error = unreadable(*o)) return error;
    emit(c.out, Id::OtherStatement, {leading_words(st)});
  }
  // Has to follow the emits above: the undo of a DROP TABLE needs the definition that applying the
  // statement removes.
  c.w.apply(st);
  return std::nullopt;
}

// An undo line containing one of these cannot run as it stands, so rollback_script comments it
// out. Keep the size equal to the number of entries: a larger one would leave empty strings, which
// are found in every line and would comment out the whole script.
constexpr std::array<std::string_view, 6> kPlaceholders = {"<original_type>", "<original_default>", "<columns>",
                                                           "<table>", "<unnamed>", "<constraint>"};

}  // namespace

std::string_view risk_name(RiskLevel r) {
  switch (r) {
    case RiskLevel::Safe: return "safe";
    case RiskLevel::Caution: return "caution";
    case RiskLevel::Dangerous: return "dangerous";
    case RiskLevel::Destructive: return "destructive";
  }
  // Reached only for a value outside the four enumerators.
  return "safe";
}

// Looks for words anywhere in the text, so BIGSERIAL is Numeric and NVARCHAR(20) is String, while
// UUID is Other. The tests run in order, and a text with words of two families takes the earlier
// one.
TypeFamily type_family(std::string_view type) {
  const std::string up = upper(type);
  if (up.find("BOOL") != up.npos) return TypeFamily::Boolean;
  if (contains_any(up, {"TIMESTAMP", "DATETIME", "DATE", "TIME"})) return TypeFamily::Temporal;
  if (contains_any(up, {"INT", "SERIAL", "DECIMAL", "NUMERIC", "FLOAT", "DOUBLE", "REAL", "DEC"}))
    return TypeFamily::Numeric;
  if (contains_any(up, {"CHAR", "TEXT", "STRING"})) return TypeFamily::String;
  return TypeFamily::Other;
}

// No result means the type is not a decimal, which rate uses as its test for one. A decimal whose
// scale is missing or unreadable gives 0: NUMERIC(10) gives 0 and DECIMAL(10, 2) gives 2.
std::optional<std::uint64_t> decimal_scale(std::string_view type) {
  const std::string up = upper(type);
  // The short form DEC counts only at the start of the text, unlike the two longer words.
  if (!contains_any(up, {"DECIMAL", "NUMERIC"}) && up.rfind("DEC", 0) != 0) return std::nullopt;
  const auto in = inside_parens(up);
  if (!in) return 0;
  const auto second = nth_field(*in, 1);
  if (!second) return 0;
  std::string_view s = base::trim_white_space(*second);
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return 0;
  return v;
}

// Joins the bare values of the parts with dots and without quotes. This form is shown in findings
// and is also the key for column lookups in the catalogue, whereas undo SQL uses the quoted form.
std::string object_name_text(const gsp::ObjectName& name) {
  std::string out;
  for (std::size_t i = 0; i < name.parts.size(); ++i) out += (i ? "." : "") + name.parts[i].value;
  return out;
}

// Works on the printed statement, not on the script's own text, and joins at most three words with
// single spaces. A shorter statement gives the words it has.
std::string leading_words(const gsp::Statement& statement) {
  const std::string text = gsp::to_sql(statement);
  std::string out;
  std::size_t words = 0, i = 0;
  while (words < 3) {
    while (i < text.size() && base::is_white_byte(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && !base::is_white_byte(static_cast<unsigned char>(text[j]))) ++j;
    out += (words++ ? " " : "") + text.substr(i, j - i);
    i = j;
  }
  return out;
}

void analyze_type_change(const NameText& table, const NameText& column, const gsp::DataType& new_type,
                         const schema::SchemaDefinition& schema, std::vector<MigrationFinding>& findings,
                         RollbackList& rollback) {
  // The Writer lives for this call only, and the results are appended to what the caller's vectors
  // already hold.
  undo::Writer w(schema);
  type_change(table, column, new_type, Ctx{Out{findings, rollback}, w});
}

void analyze_statement(const gsp::Statement& st, const schema::SchemaDefinition& schema,
                       std::vector<MigrationFinding>& findings, RollbackList& rollback) {
  // Each call starts from the schema as given, so effects of a statement analysed in an earlier
  // call are not seen. analyze_migration keeps one Writer for the whole script instead.
  undo::Writer w(schema);
  if (auto error = statement(st, Ctx{Out{findings, rollback}, w})) {
    // An error empties both vectors, including entries that were there before the call, so the
    // parse error stands alone.
    findings.clear();
    rollback.clear();
    emit(Out{findings, rollback}, Id::ParseError, {*error});
  }
}

std::optional<std::string> rollback_script(const RollbackList& rollback) {
  if (rollback.empty()) return std::nullopt;
  std::string out;
  // Undo has to run in the opposite order to the changes, so the last entry is written first.
  for (auto it = rollback.rbegin(); it != rollback.rend(); ++it) {
    if (!out.empty()) out += '\n';
    const bool placeholder = std::any_of(kPlaceholders.begin(), kPlaceholders.end(),
                                         [&](std::string_view p) { return it->find(p) != it->npos; });
    // A line that is already a comment gets no second prefix at its start, but still passes
    // through the loop below for its inner line breaks.
    const bool comment = it->rfind("--", 0) == 0;
    if (!placeholder && !comment) {
      out += *it;
      continue;
    }
    if (!comment) out += "-- ";
    // Every line stays in the comment: a quoted name may hold a line break, and the text after it
    // would otherwise run.
    // A lone carriage return ends a line comment too for some engines.
    for (std::size_t i = 0; i < it->size(); ++i) {
      const char c = (*it)[i];
      out += c;
      // A carriage return followed by a line feed counts as one break, so the prefix goes in after
      // the line feed: "a\r\nb" becomes "-- a\r\n-- b" when a is the start of a commented line.
      if (c == '\n' || (c == '\r' && (i + 1 == it->size() || (*it)[i + 1] != '\n'))) out += "-- ";
    }
  }
  return out;
}

MigrationResult analyze_migration(std::string_view sql, const schema::SchemaDefinition& schema) {
  MigrationResult result;
  result.sql = std::string(sql);
  RollbackList rollback;
  const Out out{result.findings, rollback};
  // An action the parser cannot read is one unrecognised change, not a script that fails.
  gsp::ParseOptions options;
  options.unknown_alter_actions_as_other = true;
  auto statements = gsp::parse_statements(sql, gsp::dialect_for_migration(schema.dialect), options);
  if (!statements) {
    emit(out, Id::ParseError, {statements.error().to_string()});
  } else {
    // Each statement's undo is written against the catalogue as the statements before it left it.
    undo::Writer w(schema);
    for (const gsp::Statement& st : *statements) {
      // One unreadable statement voids the whole result: earlier findings and undo lines are
      // dropped and later statements are not looked at.
      if (auto error = statement(st, Ctx{out, w})) {
        result.findings.clear();
        rollback.clear();
        emit(out, Id::ParseError, {*error});
        break;
      }
    }
  }
  // Relies on the RiskLevel values rising with severity, as does the comparison below. A script
  // without findings keeps the result's initial risk.
  for (const MigrationFinding& f : result.findings) result.overall_risk = std::max(result.overall_risk, f.risk);
  // Caution still counts as safe; a single Dangerous or Destructive finding clears the flag.
  result.safe = result.overall_risk <= RiskLevel::Caution;
  result.rollback_sql = rollback_script(rollback);
  return result;
}

}  // namespace quorlane::migration
