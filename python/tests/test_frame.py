"""group_frame: a data frame laid out as a CSV extract, grouped into one row per episode."""

from __future__ import annotations

import csv
import io
import subprocess
import sys

import pandas
import pytest

import casemix
from conftest import BUILD, EXAMPLES, REPOSITORY, TABLES, child_environment


def as_result_csv(frame: pandas.DataFrame) -> str:
    """The frame written as casemix group --output-format csv writes its rows."""

    def cell(value) -> str:
        if value is None:
            return ""
        if isinstance(value, bool):
            return "true" if value else "false"
        if isinstance(value, list):
            return ";".join(entry_text(entry) if isinstance(entry, casemix.ErrorEntry) else entry for entry in value)
        return value

    def entry_text(entry: casemix.ErrorEntry) -> str:
        return (f"{entry.field}: " if entry.field else "") + entry.message + (f" ({entry.value})" if entry.value else "")

    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(frame.columns)
    for row in frame.itertuples(index=False):
        writer.writerow(cell(value) for value in row)
    return out.getvalue()


def test_the_apc_extract_gives_the_programs_result_rows(grouper):
    frame = pandas.read_csv(EXAMPLES / "apc.csv", dtype=str, keep_default_na=False)
    result = casemix.group_frame(frame, "APC", "SpellId", grouper=grouper)
    assert as_result_csv(result) == (EXAMPLES / "apc.expected.csv").read_text()


def test_cells_read_as_numbers_and_gaps_group_as_their_texts(grouper):
    as_texts = pandas.read_csv(EXAMPLES / "apc.csv", dtype=str, keep_default_na=False)
    as_read = pandas.read_csv(EXAMPLES / "apc.csv")  # Age as int64, empty code columns as float NaN
    assert as_read["Age"].dtype.kind == "i" and as_read["Diagnosis_2"].isna().any()
    expected = grouper.group_frame(as_texts, "APC", "SpellId")
    pandas.testing.assert_frame_equal(grouper.group_frame(as_read, "APC", "SpellId", jobs=1), expected)


def em_row(key, spell, episode, age, invest):
    return {"Key": key, "Spell": spell, "Attendance": episode, "Age": age, "AEPatGroup": "80",
            "Invest_1": invest[0], "Invest_2": invest[1], "Invest_3": invest[2], "Treat_1": "03"}


def test_rows_form_spells_and_items_as_the_extract_conventions_say(grouper):
    frame = pandas.DataFrame([
        em_row("a", "spell-a", "1", 30, ["01", None, "02"]),    # inner empty cell: an empty element
        em_row("a", "spell-a", "2", None, ["01", "", None]),    # empty cells: no Age, one element
        em_row("b", "spell-b", "1", 45.0, [None, None, None]),  # no Invest at all
        em_row("a", "spell-a2", "1", "50", ["03", None, None]),  # a key that comes back starts a spell
    ])
    result = casemix.group_frame(frame, "EM", "Key", grouper=grouper, spell_id="Spell", episode_id="Attendance")

    def episode(number, age, invest):
        values = {"Id": number, "AEPatGroup": "80", "Treat": ["03"]}
        if age is not None:
            values["Age"] = age
        if invest:
            values["Invest"] = invest
        return values

    requests = [
        {"Group": "EM", "Spell": {"Id": "spell-a", "Episodes": [episode("1", "30", ["01", "", "02"]), episode("2", None, ["01"])]}},
        {"Group": "EM", "Spell": {"Id": "spell-b", "Episodes": [episode("1", "45", [])]}},
        {"Group": "EM", "Spell": {"Id": "spell-a2", "Episodes": [episode("1", "50", ["03"])]}},
    ]
    responses = [grouper.group(request) for request in requests]
    assert list(result["Key"]) == ["a", "a", "b", "a"]
    assert list(result["Id"]) == ["1", "2", "1", "1"]
    episodes = [episode for response in responses for episode in response["Episodes"]]
    assert list(result["HRG"]) == [episode["HRG"] for episode in episodes]
    assert list(result["Success"]) == [episode["Success"] for episode in episodes]
    assert list(result["Errors"]) == [
        [casemix.ErrorEntry(error["Field"], error["Message"], error["Value"]) for error in episode.get("Errors", [])]
        for episode in episodes
    ]
    assert result["Errors"][1] == [casemix.ErrorEntry("Age", "is blank")]  # the episode without an age
    assert list(result["Spell.Success"]) == [response["Success"] for response in responses for _ in response["Episodes"]]
    assert "Spell.HRG" not in result.columns  # EM shows no spell outputs


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"mode": "APC", "spell_key": "Nope"}, "no column Nope"),
        ({"mode": "APC", "spell_key": "SpellId", "spell_id": "Nope"}, "no column Nope"),
        ({"mode": "XYZ", "spell_key": "SpellId"}, "no mode XYZ"),
    ],
)
def test_a_missing_column_or_mode_raises(grouper, arguments, message):
    frame = pandas.read_csv(EXAMPLES / "apc.csv", dtype=str, keep_default_na=False)
    with pytest.raises(ValueError, match=message):
        casemix.group_frame(frame, grouper=grouper, **arguments)


def test_a_frame_can_be_grouped_on_tables_named_for_the_call(grouper):
    frame = pandas.read_csv(EXAMPLES / "apc.csv", dtype=str, keep_default_na=False).head(3)
    pandas.testing.assert_frame_equal(
        casemix.group_frame(frame, "APC", "SpellId", tables=TABLES), grouper.group_frame(frame, "APC", "SpellId")
    )


def test_the_package_imports_and_groups_without_pandas():
    script = (
        "import sys; sys.modules['pandas'] = None\n"
        "import casemix\n"
        f"g = casemix.Grouper({str(TABLES)!r})\n"
        "assert g.group('{}') == '{}'\n"
        "try:\n"
        "    casemix.group_frame(None, 'APC', 'SpellId', grouper=g)\n"
        "except ImportError:\n"
        "    print('no pandas')\n"
    )
    finished = subprocess.run([sys.executable, "-c", script], cwd=REPOSITORY, capture_output=True, text=True,
                              env=child_environment(CASEMIX_BUILD_DIR=str(BUILD)), timeout=60)
    assert finished.stdout == "no pandas\n", finished.stderr
