"""The builtin-function lists of the engine dialects (src/sql/vocabulary/) are what the engines have: each is
read again from its engine and must be the checked-in list, name by name, with the same argument counts and
kinds. `manage.py vocabulary` rewrites them."""
import pytest

from engines import vocabulary


@pytest.mark.parametrize("dialect", sorted(vocabulary.ENGINE_LISTS))
def test_list_is_what_the_engine_has(engine_servers, dialect):
    listed, _ = vocabulary.read_list(dialect)
    found = vocabulary.engine_vocabulary(engine_servers, dialect)
    diff = vocabulary.differences(listed, found)
    assert not diff, (f"src/sql/vocabulary/{dialect}.txt and {vocabulary.ENGINE_LISTS[dialect]} disagree "
                      "(- listed only, + engine only, ~ listed -> engine); `tests/python/engines/manage.py "
                      "vocabulary` rewrites the list:\n" + "\n".join(diff[:60]))

