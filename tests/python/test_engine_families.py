"""The family tables of engines/families.py: they reach every dialect their facts name, and what a
translation cannot express is refused by name for every engine target (no engine needed)."""
import pytest

import quorlane_core as q
from engines.cases import ENGINES
from engines.families import (DOCUMENTED_DECIMAL_CAST, DOCUMENTED_DOUBLE_CAST, DOCUMENTED_DOUBLE_ROUND, DOCUMENTED_NULLS,
                               DOCUMENTED_NUMBER_TRUTH, DOCUMENTED_TEXT_BOOLEAN, DOCUMENTED_TEXT_INTEGER, text_integer_readings,
                               DOCUMENTED_BLANK_ZERO, DOCUMENTED_TRY_INTEGER, try_integer_readings, REFUSALS, array_text_refusals, round_digit_refusals, dividend_remainder_refusals, empty_match_refusals,
                               float_text_refusals, json_refusals, load_facts, load_family_cases, reach_refusals,
                               documented_ties, full_join_order_refusals, safe_cast_refusals, star_refusals,
                               with_ties_refusals, window_distinct_refusals, json_key_refusals, percent_limit_refusals,
                               unsigned_text_refusals, bignumeric_refusals, change_with_refusals, distinct_aggregate_refusals, FLOAT_IS_DOUBLE, FLOAT_PRECISION_IN_BITS,
                               KEEP_SOURCES, DOCUMENTED_BARE_DECIMAL, bare_decimal_sizes)

FACTS = load_facts()
CASES = load_family_cases(FACTS)


def test_the_facts_name_every_dialect_once():
    assert len(FACTS) == 34
    assert set(DOCUMENTED_NULLS) == set(FACTS) - {"generic"}


@pytest.mark.parametrize("fact, documented", [("double_round_ties", DOCUMENTED_DOUBLE_ROUND),
                                               ("double_integer_cast", DOCUMENTED_DOUBLE_CAST),
                                               ("decimal_integer_cast", DOCUMENTED_DECIMAL_CAST)])
def test_the_double_ties_facts_say_what_the_dialects_document(fact, documented):
    assert documented_ties(FACTS, fact) == documented


def test_the_text_cast_facts_say_what_the_dialects_document():
    assert text_integer_readings(FACTS) == DOCUMENTED_TEXT_INTEGER
    assert try_integer_readings(FACTS) == DOCUMENTED_TRY_INTEGER
    assert tuple(sorted(d for d, v in FACTS.items() if v.get("blank_text_is_zero") == "true")) == DOCUMENTED_BLANK_ZERO
    stated = {d: v["text_boolean_cast"] for d, v in FACTS.items() if v.get("text_boolean_cast", "Unstated") != "Unstated"}
    assert stated == DOCUMENTED_TEXT_BOOLEAN
    truths = {d: v["number_truth_cast"] for d, v in FACTS.items() if v.get("number_truth_cast", "Unstated") != "Unstated"}
    assert truths == DOCUMENTED_NUMBER_TRUTH
    assert bare_decimal_sizes(FACTS) == DOCUMENTED_BARE_DECIMAL


def test_the_float_width_facts_say_what_the_dialects_document():
    doubles = tuple(sorted(d for d, v in FACTS.items() if v.get("bare_float_is_double") == "true"))
    assert doubles == FLOAT_IS_DOUBLE
    bits = tuple(sorted(d for d, v in FACTS.items() if v.get("float_precision_in_bits") == "true"))
    assert bits == FLOAT_PRECISION_IN_BITS
    assert KEEP_SOURCES == ("oracle",)


def test_null_placement_reaches_every_dialect_but_generic():
    sources = {c.source for c in CASES if c.id.startswith("nulls.order-desc.")}
    assert sources == set(FACTS) - {"generic"}


@pytest.mark.parametrize("family, sources, sql, name", REFUSALS, ids=[f"{r[0]}:{r[2][:40]}" for r in REFUSALS])
def test_refused_by_name(family, sources, sql, name):
    for source in sources:
        for target in ENGINES:
            r = q.transpile(sql, source, target)
            assert not r["success"], f"{source} -> {target} writes {r.get('transpiled_sql')}"
            assert name in r["error"], f"{source} -> {target}: {r['error']}"


# What a target cannot write of a family, generated from the facts: (source, target, text, name in the error).
TARGET_REFUSALS = (star_refusals(FACTS) + safe_cast_refusals(FACTS) + empty_match_refusals(FACTS) +
                   dividend_remainder_refusals(FACTS) + json_refusals(FACTS) + array_text_refusals(FACTS) +
                   reach_refusals(FACTS) + float_text_refusals(FACTS) + full_join_order_refusals(FACTS) +
                   with_ties_refusals(FACTS) + window_distinct_refusals(FACTS) + json_key_refusals(FACTS) + percent_limit_refusals(FACTS) +
                   unsigned_text_refusals(FACTS) + bignumeric_refusals(FACTS) + change_with_refusals(FACTS) +
                   distinct_aggregate_refusals(FACTS) + round_digit_refusals(FACTS))


@pytest.mark.parametrize("source, target, sql, name", TARGET_REFUSALS,
                         ids=[f"{r[0]}->{r[1]}:{r[2][:40]}" for r in TARGET_REFUSALS])
def test_refused_by_name_where_the_target_lacks_it(source, target, sql, name):
    r = q.transpile(sql, source, target)
    assert not r["success"], f"{source} -> {target} writes {r.get('transpiled_sql')}"
    assert name in r["error"], r["error"]
