"""The example requests grouped through the package give what the casemix program gives, byte for byte."""

from __future__ import annotations

import json

import pytest

from conftest import casemix_group, example_requests


def group_texts(grouper, lines):
    return [grouper.group(line) for line in lines]


def group_bytes(grouper, lines):
    return [grouper.group(line.encode()).decode() for line in lines]


def group_many_1(grouper, lines):
    return list(grouper.group_many(lines, jobs=1))


def group_many_8(grouper, lines):
    return list(grouper.group_many(iter(lines), jobs=8))


@pytest.mark.parametrize("path", example_requests(), ids=lambda path: path.stem)
@pytest.mark.parametrize("way", [group_texts, group_bytes, group_many_1, group_many_8], ids=lambda way: way.__name__)
def test_texts_give_the_programs_output(grouper, path, way):
    data = path.read_bytes()
    expected = casemix_group(data)
    assert expected == path.with_suffix(".expected.jsonl").read_bytes()
    lines = data.decode().split("\n")
    if lines[-1] == "":
        lines.pop()
    assert "".join(response + "\n" for response in way(grouper, lines)).encode() == expected


def holds_numbers(value) -> bool:
    if isinstance(value, dict):
        return any(holds_numbers(item) for item in value.values())
    if isinstance(value, list):
        return any(holds_numbers(item) for item in value)
    return isinstance(value, (int, float)) and not isinstance(value, bool)


@pytest.mark.parametrize("path", example_requests(), ids=lambda path: path.stem)
def test_dicts_give_the_same_responses_as_dicts(grouper, path):
    # A number in a dict is sent as its text, where the JSON text's number is
    # ignored: those examples answer differently by design (see test_requests).
    pairs = [
        (json.loads(request), json.loads(response))
        for request, response in zip(path.read_text().splitlines(), path.with_suffix(".expected.jsonl").read_text().splitlines())
        if not holds_numbers(json.loads(request))
    ]
    requests = [request for request, _ in pairs]
    expected = [response for _, response in pairs]
    assert [grouper.group(request) for request in requests] == expected
    assert list(grouper.group_many(requests, jobs=4)) == expected
