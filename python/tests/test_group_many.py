"""group_many: the order of the input whatever the jobs, memory bounded for any input, failures in their turn."""

from __future__ import annotations

import itertools
import json
from concurrent.futures import ThreadPoolExecutor

import pytest

import casemix
from casemix._grouper import BATCH_SIZE, WINDOW_PER_JOB
from conftest import TABLES, casemix_group, example_requests


@pytest.fixture(scope="module")
def requests() -> list[str]:
    """Every example request of every mode, 30 times over with fresh spell Ids."""
    lines = [line for path in example_requests() for line in path.read_text().splitlines()]
    return [line.replace('"Spell":{"Id":"', f'"Spell":{{"Id":"{round_}-', 1) for round_ in range(30) for line in lines]


def test_one_job_and_eight_give_the_programs_output(grouper, requests):
    expected = casemix_group("".join(line + "\n" for line in requests).encode(), "--jobs", "3").decode().splitlines()
    one = list(grouper.group_many(requests, jobs=1))
    assert one == expected
    assert list(grouper.group_many(iter(requests), jobs=8)) == one


def test_kinds_mix_and_each_result_comes_in_its_requests_kind(grouper, requests):
    mixed = [(line, line.encode(), json.loads(line))[number % 3] for number, line in enumerate(requests[:300])]
    results = list(grouper.group_many(mixed, jobs=4))
    texts = [grouper.group(line) for line in requests[:300]]
    for number, (result, text) in enumerate(zip(results, texts)):
        kind = number % 3
        if kind == 0:
            assert result == text
        elif kind == 1:
            assert result == text.encode()
        else:
            assert isinstance(result, dict)


def test_an_endless_input_is_read_only_as_far_as_results_are_taken(grouper, requests):
    pulled = 0

    def endless():
        nonlocal pulled
        for line in itertools.cycle(requests):
            pulled += 1
            if pulled > 100_000:
                raise AssertionError("group_many read ahead of its results without bound")
            yield line

    taken = 0
    lead = 0
    for _ in itertools.islice(grouper.group_many(endless(), jobs=2), 20 * BATCH_SIZE):
        taken += 1
        lead = max(lead, pulled - taken)
    # The documented few batches per job at most, never the input.
    assert 0 < lead <= (WINDOW_PER_JOB * 2 + 1) * BATCH_SIZE


def test_a_bad_request_raises_after_the_results_before_it(grouper, requests):
    given = requests[:500] + [{"Group": "EM", "Spell": {"Id": {1, 2}}}] + requests[:50]
    results = []
    with pytest.raises(TypeError, match=r"Spell.Id is of type set"):
        for result in grouper.group_many(given, jobs=4):
            results.append(result)
    assert results == [grouper.group(line) for line in requests[:500]]


def test_a_failing_input_raises_after_the_results_before_it(grouper, requests):
    def failing():
        yield from requests[:130]
        raise OSError("the extract's disk went away")

    results = []
    with pytest.raises(OSError, match="went away"):
        for result in grouper.group_many(failing(), jobs=3):
            results.append(result)
    assert len(results) == 130


def test_closing_while_iterating_raises_closed_error_and_loses_nothing_before_it(requests):
    grouper = casemix.Grouper(TABLES)
    results = grouper.group_many(itertools.cycle(requests), jobs=4)
    taken = [next(results) for _ in range(100)]
    grouper.close()
    with pytest.raises(casemix.ClosedError):
        for result in results:
            taken.append(result)
    assert taken[:100] == [casemix.Grouper(TABLES).group(line) for line in requests[:100]]
    assert len(taken) <= 100 + (WINDOW_PER_JOB * 4 + 1) * BATCH_SIZE


def test_an_iteration_left_early_lets_the_grouper_close(requests):
    with casemix.Grouper(TABLES) as grouper:
        for number, _ in enumerate(grouper.group_many(itertools.cycle(requests), jobs=4)):
            if number == 10:
                break
    assert grouper.closed


@pytest.mark.parametrize(
    "requests_, jobs, error",
    [([], 0, ValueError), ([], -1, ValueError), ([], 1.5, ValueError), ([], True, ValueError), ([], "8", ValueError),
     ('{"Group":"EM"}', 1, TypeError), (b"{}", 1, TypeError), ({"Group": "EM"}, 1, TypeError)],
    ids=repr,
)
def test_jobs_must_be_a_positive_number_and_requests_an_iterable_of_them(grouper, requests_, jobs, error):
    with pytest.raises(error, match="jobs|iterable of requests"):
        grouper.group_many(requests_, jobs=jobs)


def test_group_from_many_threads_at_once_gives_the_same_results(grouper, requests):
    with ThreadPoolExecutor(8) as pool:
        assert list(pool.map(grouper.group, requests)) == [grouper.group(line) for line in requests]
