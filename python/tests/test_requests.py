"""Requests given as dicts: what each kind of value is sent as, and what is refused."""

from __future__ import annotations

import math

import numpy
import pytest

import casemix


def em_request(age, invest=("01",)) -> dict:
    return {
        "Group": "EM",
        "ExtraEpisodeItems": ["Age", "Invest"],  # the response echoes them as the engine read them
        "Spell": {"Id": "s1", "Episodes": [{"Id": "1", "Age": age, "AEPatGroup": "80", "Invest": list(invest), "Treat": ["03"]}]},
    }


def echoed(grouper, age, invest=("01",)):
    episode = grouper.group(em_request(age, invest))["Episodes"][0]
    return episode.get("Age"), episode.get("Invest")


@pytest.mark.parametrize(
    "age, sent",
    [
        ("30", "30"),
        (30, "30"),
        (30.0, "30"),  # a whole number held as a float, as a column with gaps holds it
        (2.5, "2.5"),
        (-4, "-4"),
        (10**30, "1" + "0" * 30),
        (True, "true"),
        (False, "false"),
        (numpy.int64(30), "30"),
        (numpy.float64(30.0), "30"),
        (None, ""),  # left out, as an empty cell is (the echo of an absent item is "")
        (math.nan, ""),
    ],
    ids=repr,
)
def test_a_single_item_is_sent_as_its_text(grouper, age, sent):
    assert echoed(grouper, age)[0] == sent


@pytest.mark.parametrize(
    "invest, sent",
    [
        (["01", 2, 3.0], ["01", "2", "3"]),
        (("01", None, "03"), ["01", "", "03"]),  # an empty element, as an inner empty cell
    ],
    ids=repr,
)
def test_list_elements_are_sent_as_texts(grouper, invest, sent):
    assert echoed(grouper, "30", invest)[1] == sent


def test_a_number_is_grouped_as_its_text_where_the_json_number_is_ignored(grouper):
    # The JSON protocol ignores a number, so a text request with "Age": 30
    # lacks the age; the same request as a dict is grouped with age "30".
    as_text = grouper.group('{"Group":"EM","Spell":{"Id":"s","Episodes":[{"Id":"1","Age":30,"AEPatGroup":"80","Invest":["01"],"Treat":["03"]}]}}')
    assert '"Success":false' in as_text and '"Field":"Age"' in as_text
    as_dict = grouper.group(em_request(30))
    assert as_dict["Success"] is True and as_dict["Episodes"][0]["HRG"] == "VB05Z"


class Opaque:
    pass


@pytest.mark.parametrize(
    "request_, error, names",
    [
        (em_request({"a", "b"}), TypeError, "Spell.Episodes[0].Age is of type set"),
        (em_request(b"30"), TypeError, "Spell.Episodes[0].Age is of type bytes"),
        (em_request(Opaque()), TypeError, "Spell.Episodes[0].Age is of type Opaque"),
        (em_request("30", ["01", object()]), TypeError, "Spell.Episodes[0].Invest[1] is of type object"),
        (em_request(math.inf), ValueError, "Spell.Episodes[0].Age is an infinite number"),
        ({"Group": "EM", "Spell": {5: "x"}}, TypeError, "Spell has a key of type int"),
        (42, TypeError, "a request is a dict or a JSON text, not int"),
        (["Group", "EM"], TypeError, "not list"),
        (None, TypeError, "not NoneType"),
    ],
    ids=lambda value: value if isinstance(value, str) else "",
)
def test_a_request_that_is_no_request_raises_naming_the_key(grouper, request_, error, names):
    with pytest.raises(error, match="casemix request: .*" + names.replace("[", r"\[").replace("]", r"\]")):
        grouper.group(request_)
    with pytest.raises(error):
        list(grouper.group_many([request_], jobs=2))


def test_a_request_that_holds_itself_raises_instead_of_recursing(grouper):
    looped: list = ["01"]
    looped.append(looped)
    with pytest.raises(ValueError, match="nested too deeply"):
        grouper.group(em_request("30", looped))


@pytest.mark.parametrize("text", ["", "not json", "{}", '{"Spell":{}}', "\u00e9"], ids=repr)
def test_a_text_that_is_no_request_gets_an_empty_response(grouper, text):
    assert grouper.group(text) == "{}"
    assert grouper.group(text.encode()) == b"{}"
