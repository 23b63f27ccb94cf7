// String functions: trimming, substrings, positions, overlays and the fixed-name string calls.
#include <string>

#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::IntArg;
using generator::keyword_call;
using generator::StringArg;

// Picks one of four shapes: LTRIM(s) or RTRIM(s), TRIM(LEADING 'x' FROM s), TRIM(FROM s), or the
// comma form TRIM(s, 'x').
GenStatus Generator::visit_Trim(const TrimFunc& t) {
  // An explicit BOTH without characters does not take this path. It ends in the last branch as a
  // plain TRIM(s), which trims both ends anyway.
  if (t.position_explicit && !t.characters && t.position != TrimPosition::Both)
    return keyword_call(*this, t.position == TrimPosition::Leading ? "LTRIM" : "RTRIM", t.this_);
  kw("TRIM");
  output += '(';
  // Either the source's own spelling or the dialect's preference is enough to choose the FROM
  // form.
  if (t.characters && (t.sql_standard_syntax || forms_of(*this).trim_characters_standard)) {
    if (t.position_explicit) {
      kw(t.position == TrimPosition::Leading ? "LEADING" : t.position == TrimPosition::Trailing ? "TRAILING" : "BOTH");
      sp();
    }
    QL_GEN_TRY(generate_subexpression(*t.characters));
    sp_kw_sp("FROM");
    QL_GEN_TRY(generate_subexpression(t.this_));
  } else if (!t.characters && t.sql_standard_syntax && !t.position_explicit) {
    kw("FROM");
    sp();
    QL_GEN_TRY(generate_subexpression(t.this_));
  } else {
    QL_GEN_TRY(generate_subexpression(t.this_));
    // The comma form puts the string first and the characters second, the reverse of the FROM
    // form.
    if (t.characters) {
      output += ", ";
      QL_GEN_TRY(generate_subexpression(*t.characters));
    }
  }
  output += ')';
  return {};
}

// FromFor forces the keyword form and AsParsed follows the source; otherwise the arguments are
// separated by commas. Both shapes take the function name from the dialect's table: SUBSTRING(s
// FROM 2 FOR 3) against SUBSTRING(s, 2, 3) where that name is SUBSTRING.
GenStatus Generator::visit_Substring(const SubstringFunc& s) {
  const FunctionForms& ff = forms_of(*this);
  const bool from_for = ff.substring_form == SubstringForm::FromFor ||
                        (ff.substring_form == SubstringForm::AsParsed && s.from_for_syntax);
  if (!from_for) return keyword_call(*this, ff.substring, s.this_, s.start, s.length);
  kw(ff.substring);
  output += '(';
  QL_GEN_TRY(generate_subexpression(s.this_));
  sp_kw_sp("FROM");
  QL_GEN_TRY(generate_subexpression(s.start));
  QL_GEN_TRY(sp_kw_value("FOR", s.length));
  output += ')';
  return {};
}

// The two shapes take their operands in opposite order: POSITION('abc', 'b') when the string goes
// first, otherwise POSITION('b' IN 'abc'). Swapping them would search for the wrong text.
GenStatus Generator::visit_Position(const PositionFunc& p) {
  if (forms_of(*this).position_string_first) return keyword_call(*this, "POSITION", p.string, p.substring, p.start);
  kw("POSITION");
  output += '(';
  QL_GEN_TRY(generate_subexpression(p.substring));
  sp_kw_sp("IN");
  QL_GEN_TRY(generate_subexpression(p.string));
  // In the IN form a start follows the string after a comma, as in POSITION('b' IN 'abc', 2).
  if (p.start) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*p.start));
  }
  output += ')';
  return {};
}

// The keywords separate the operands, so their order is fixed: OVERLAY('abcdef' PLACING 'X' FROM 2
// FOR 3).
GenStatus Generator::visit_Overlay(const OverlayFunc& o) {
  kw("OVERLAY");
  output += '(';
  QL_GEN_TRY(generate_subexpression(o.this_));
  sp_kw_sp("PLACING");
  QL_GEN_TRY(generate_subexpression(o.replacement));
  sp_kw_sp("FROM");
  QL_GEN_TRY(generate_subexpression(o.from));
  QL_GEN_TRY(sp_kw_value("FOR", o.length));
  output += ')';
  return {};
}

GenStatus Generator::visit_CharFunc(const CharFunc& c) {
  // A stored name keeps its own letters in upper-case mode: CHR stays Chr as the source had it.
  kw(c.name ? std::string_view(*c.name) : std::string_view("CHAR"));
  output += '(';
  QL_GEN_TRY(expressions(c.args));
  // The charset is stored text and is appended without quoting or case change, as in CHAR(65 USING
  // utf8mb4).
  if (c.charset) {
    sp_kw_sp("USING");
    output += *c.charset;
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_Normalize(const Normalize& n) {
  return keyword_call(*this, n.is_casefold ? "NORMALIZE_AND_CASEFOLD" : "NORMALIZE", n.this_, n.form);
}
// The length sits third, between the start and the replacement text, and goes through IntArg while
// the other arguments are passed as they are.
GenStatus Generator::visit_Stuff(const Stuff& s) {
  return keyword_call(*this, "STUFF", s.this_, s.start, IntArg{s.length}, s.expression);
}
GenStatus Generator::visit_ToChar(const ToChar& t) {
  return keyword_call(*this, "TO_CHAR", t.this_, StringArg{t.format}, t.nlsparam);
}
GenStatus Generator::visit_Search(const Search& s) {
  return keyword_call(*this, "SEARCH", s.this_, s.expression, s.json_scope, s.analyzer, s.analyzer_options,
                      s.search_mode);
}
GenStatus Generator::visit_Replace(const ReplaceFunc& r) { return keyword_call(*this, "REPLACE", r.this_, r.old, r.new_); }
GenStatus Generator::visit_Translate(const Translate& t) { return keyword_call(*this, "TRANSLATE", t.this_, t.from_, t.to); }
GenStatus Generator::visit_Split(const SplitFunc& s) { return keyword_call(*this, "SPLIT", s.this_, s.delimiter); }
GenStatus Generator::visit_Elt(const Elt& e) { return keyword_call(*this, "ELT", e.this_, e.expressions); }
GenStatus Generator::visit_ConcatWs(const ConcatWs& c) {
  return keyword_call(*this, "CONCAT_WS", c.separator, c.expressions);
}
GenStatus Generator::visit_Repeat(const RepeatFunc& r) { return keyword_call(*this, "REPEAT", r.this_, r.times); }
GenStatus Generator::visit_Format(const Format& f) { return keyword_call(*this, "FORMAT", f.this_, f.expressions); }


namespace {

// Compares the literal's stored text, so 1.0 or 01 does not count as one. An expression that is
// not a number literal leaves n null and gives false.
bool is_literal_one(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  const Literal::Number* n = l ? l->get_if<Literal::Number>() : nullptr;
  return n && n->_0 == "1";
}

}  // namespace

// The dialect's form decides both the name and the argument order. INSTR, STRPOS and the POSITION
// call take the string first; CHARINDEX, LOCATE and POSITION ... IN take the sought text first.
GenStatus Generator::visit_StrPosition(const StrPosition& p) {
  const StrPositionForm form = forms_of(*this).str_position_form;
  // Only INSTR and STRPOS have a place for the occurrence: elsewhere (ClickHouse's POSITION takes a
  // start at most) a later occurrence would silently become the first.
  const bool occurrence_kept = form == StrPositionForm::Instr ||
                               (form == StrPositionForm::Strpos && facts().strpos_occurrence);
  // A literal 1 passes because the first occurrence is what a search finds by default. Another
  // expression, such as a column, is refused, since its value is not known here.
  if (p.occurrence && !occurrence_kept && !is_literal_one(*p.occurrence))
    return refuse("a search for a later occurrence (STRPOS or INSTR with an occurrence)");
  switch (form) {
    case StrPositionForm::PositionIn:
      // Only the sought text and the string: the start and occurrence have no place here.
      kw("POSITION");
      output += '(';
      if (p.substr) {
        QL_GEN_TRY(generate_subexpression(*p.substr));
        output += " IN ";
      }
      QL_GEN_TRY(generate_subexpression(p.this_));
      output += ')';
      return {};
    case StrPositionForm::Instr: {
      kw("INSTR");
      output += '(';
      generator::ArgWriter w(*this);
      QL_GEN_TRY(w.add(p.this_));
      QL_GEN_TRY(w.add(p.substr));
      QL_GEN_TRY(w.add(p.position));
      if (p.occurrence) {
        // The occurrence is the fourth argument: a missing start becomes 1.
        if (!p.position) output += ", 1";
        // Without a start, a search for the second 'b' in s reads INSTR(s, 'b', 1, 2); without the
        // filler the 2 would be taken as the start.
        QL_GEN_TRY(w.add(*p.occurrence));
      }
      output += ')';
      return {};
    }
    // The occurrence is not passed on in this form or the next two: the check above the switch
    // lets only a literal 1 get this far.
    case StrPositionForm::Charindex: return keyword_call(*this, "CHARINDEX", p.substr, p.this_, p.position);
    case StrPositionForm::Locate: return keyword_call(*this, "LOCATE", p.substr, p.this_, p.position);
    case StrPositionForm::PositionCall:
      return keyword_call(*this, "POSITION", p.this_, p.substr, p.position);
    // Leaves the switch because this form still has to choose between LOCATE and the two lengths
    // of STRPOS below.
    case StrPositionForm::Strpos: break;
  }
  if (p.position) {
    // STRPOS's third argument counts occurrences: a start is kept as the LOCATE it reads back as.
    if (p.occurrence) return refuse("a search from a start for a later occurrence");
    // LOCATE takes the sought text first, so the operands swap compared with STRPOS: a search for
    // 'b' in s from 3 is LOCATE('b', s, 3).
    return keyword_call(*this, "LOCATE", p.substr, p.this_, p.position);
  }
  // A first occurrence is what a two-argument STRPOS finds.
  const bool occurrence_written = p.occurrence && facts().strpos_occurrence;
  // An occurrence that reaches this return is a literal 1 in a dialect without the third argument,
  // so dropping it keeps the result. Where the dialect has the argument, an occurrence of 2 gives
  // STRPOS(s, 'b', 2).
  if (!occurrence_written) return keyword_call(*this, "STRPOS", p.this_, p.substr);
  return keyword_call(*this, "STRPOS", p.this_, p.substr, p.occurrence);
}

GenStatus Generator::visit_SplitPart(const SplitPart& s) {
  return keyword_call(*this, "SPLIT_PART", s.this_, s.delimiter, s.part_index);
}
GenStatus Generator::visit_SubstringIndex(const SubstringIndex& s) {
  return keyword_call(*this, "SUBSTRING_INDEX", s.this_, s.delimiter, s.count);
}
GenStatus Generator::visit_StringToArray(const StringToArray& s) {
  return keyword_call(*this, "STRING_TO_ARRAY", s.this_, s.expression, s.null);
}

// Shares the name TRANSLATE with visit_Translate but takes a USING operand in place of the from
// and to arguments. WITH ERROR belongs inside the parentheses, after that operand.
GenStatus Generator::visit_TranslateCharacters(const TranslateCharacters& t) {
  kw("TRANSLATE");
  output += '(';
  QL_GEN_TRY(generate_subexpression(t.this_));
  sp_kw_sp("USING");
  QL_GEN_TRY(generate_subexpression(t.expression));
  if (t.with_error) sp_kw("WITH ERROR");
  output += ')';
  return {};
}

// Writes either one @@ test per column or the MATCH (...) AGAINST (...) call, as the dialect's
// forms say. In both shapes expressions holds the columns and this_ the search text.
GenStatus Generator::visit_MatchAgainst(const MatchAgainst& m) {
  if (forms_of(*this).match_against_operator) {
    if (m.expressions.empty()) {
      // No column to match: report it rather than leave a hole in the text.
      return unsupported("MATCH ... AGAINST without columns is not supported in " +
                         std::string(config_->dialect ? dialect_name(*config_->dialect) : "this dialect"));
    }
    // The parentheses keep the OR chain together next to a surrounding AND or NOT. Columns a and b
    // with search q give (a @@ q OR b @@ q); a single column gives a @@ q with no parentheses.
    const bool grouped = m.expressions.size() > 1;
    if (grouped) output += '(';
    for (std::size_t i = 0; i < m.expressions.size(); ++i) {
      if (i > 0) {
        sp_kw_sp("OR");
      }
      QL_GEN_TRY(generate_subexpression(m.expressions[i]));
      output += " @@ ";
      // The search text is generated again for each column, so its text appears as many times as
      // there are columns.
      QL_GEN_TRY(generate_subexpression(m.this_));
    }
    if (grouped) output += ')';
    return {};
  }
  kw("MATCH");
  output += '(';
  QL_GEN_TRY(expressions(m.expressions));
  output += ") ";
  kw("AGAINST");
  output += '(';
  QL_GEN_TRY(generate_subexpression(m.this_));
  // The modifier stands inside the AGAINST parentheses, after the search text.
  QL_GEN_TRY(sp_value(m.modifier));
  output += ')';
  return {};
}

}  // namespace vernatic
