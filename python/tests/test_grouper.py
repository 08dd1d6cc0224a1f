"""Opening groupers: what they tell, how failures are raised, closing, several at once."""

from __future__ import annotations

import shutil
import subprocess

import pytest

import casemix
from conftest import CASEMIX, TABLES

EM_REQUEST = '{"Group":"EM","Spell":{"Id":"s","Episodes":[{"Id":"1","Age":"30","AEPatGroup":"80","Invest":["01"],"Treat":["03"]}]}}'
EM_RESPONSE = '{"Success":true,"Id":"s","Episodes":[{"Id":"1","Success":true,"HRG":"VB05Z"}]}'


def test_an_open_grouper_tells_its_modes_schema_fingerprint_and_version(grouper):
    assert list(grouper.modes) == ["ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"]
    assert all(mode.ready and mode.reason == "" for mode in grouper.modes.values())
    assert [mode["Name"] for mode in grouper.schema["SpellEpisode"]["Modes"]] != []
    assert len(grouper.fingerprint) == 64 and int(grouper.fingerprint, 16) >= 0
    assert grouper.fingerprint == grouper.info["Tables"]["Fingerprint"]
    assert grouper.version == casemix.library_version() == grouper.info["Version"]
    assert grouper.tables == str(TABLES)
    grouper.schema.clear()  # a copy: the grouper's own stays whole
    assert "SpellEpisode" in grouper.schema


@pytest.fixture
def broken_tables(tmp_path):
    """The demo tables with one file cut short."""
    folder = tmp_path / "tables"
    shutil.copytree(TABLES, folder)
    rules = folder / "RuleDefs.csv.enc"
    rules.write_bytes(rules.read_bytes()[:40])
    return folder


def test_tables_that_cannot_be_read_raise_prepare_error_with_the_reason(tmp_path, broken_tables):
    with pytest.raises(casemix.PrepareError) as missing:
        casemix.Grouper(tmp_path / "nowhere")
    assert missing.value.code == 3 and missing.value.code_name == "TABLES_FAILED"
    assert "ValidationLists.csv.enc" in missing.value.reason
    assert missing.value.tables == str(tmp_path / "nowhere")
    assert str(tmp_path / "nowhere") in str(missing.value)

    with pytest.raises(casemix.PrepareError) as broken:
        casemix.Grouper(broken_tables)
    assert broken.value.code == 3
    assert "RuleDefs.csv.enc" in broken.value.reason
    files = {entry["File"]: entry for entry in broken.value.info["Tables"]["Files"]}
    assert files["ValidationLists.csv.enc"]["Succeeded"] and not files["RuleDefs.csv.enc"]["Succeeded"]


def test_a_wrong_pass_phrase_raises_prepare_error_without_the_phrase():
    with pytest.raises(casemix.PrepareError) as wrong:
        casemix.Grouper(TABLES, pass_phrase="not the phrase")
    assert wrong.value.code == 3 and "pass phrase" in wrong.value.reason
    assert "not the phrase" not in str(wrong.value) + repr(wrong.value.info)


def test_a_mode_that_cannot_be_prepared_is_named_with_its_reason_beside_the_ready_ones(tmp_path):
    # The demo tables without the code list MTPH, which admitted care needs.
    plain, damaged = tmp_path / "plain", tmp_path / "damaged"
    subprocess.run([str(CASEMIX), "tables", "decipher", str(TABLES), str(plain)], check=True, capture_output=True, timeout=60)
    lists = plain / "Lists.csv"
    lists.write_text("".join(row for row in lists.read_text().splitlines(keepends=True) if not row.startswith("MTPH,")))
    subprocess.run([str(CASEMIX), "tables", "encipher", str(plain), str(damaged)], check=True, capture_output=True, timeout=60)
    with pytest.raises(casemix.PrepareError) as failed:
        casemix.Grouper(damaged)
    assert failed.value.code == 4 and failed.value.code_name == "MODE_FAILED"
    assert failed.value.modes["APC"] == casemix.ModeStatus("APC", "Admitted Patient Care (APC)", False,
                                                           "code list MTPH is not in Lists.csv.enc")
    assert [code for code, mode in failed.value.modes.items() if mode.ready] == ["ACC", "EM", "NAC", "NCC", "NRD", "PCC"]
    assert "mode APC could not be prepared: code list MTPH" in str(failed.value)


def test_the_pass_phrase_given_opens_the_tables():
    phrase = next(line.split("=", 1)[1].strip() for line in (TABLES.parent / "casemix.conf").read_text().splitlines()
                  if line.startswith("tablePassPhrase"))
    with casemix.Grouper(TABLES, pass_phrase=phrase) as grouper:
        assert grouper.group(EM_REQUEST) == EM_RESPONSE


def test_a_closed_grouper_raises_closed_error_for_every_call():
    grouper = casemix.Grouper(TABLES)
    with grouper:
        assert grouper.group(EM_REQUEST) == EM_RESPONSE
    assert grouper.closed
    calls = [
        lambda: grouper.group(EM_REQUEST),
        lambda: grouper.group({"Group": "EM"}),
        lambda: grouper.explain(EM_REQUEST),
        lambda: grouper.group_many([EM_REQUEST]),
        lambda: grouper.fingerprint,
        lambda: casemix.Grouper.schema.fget(grouper),
    ]
    for call in calls:
        with pytest.raises(casemix.ClosedError, match="closed"):
            call()
    with pytest.raises(ValueError):  # as a closed file does
        grouper.group(EM_REQUEST)
    grouper.close()  # closing again is allowed


def test_several_groupers_are_open_at_once_and_close_on_their_own(grouper, tmp_path):
    copy = tmp_path / "copy"
    shutil.copytree(TABLES, copy)
    first, second = casemix.Grouper(TABLES), casemix.Grouper(copy)
    assert first.fingerprint == second.fingerprint == grouper.fingerprint
    first.close()
    assert second.group(EM_REQUEST) == grouper.group(EM_REQUEST) == EM_RESPONSE
    assert list(second.group_many([EM_REQUEST] * 100, jobs=3)) == [EM_RESPONSE] * 100
    second.close()
    assert grouper.group(EM_REQUEST) == EM_RESPONSE


def test_explain_carries_the_response_when_the_library_explains(grouper):
    try:
        document = grouper.explain(EM_REQUEST)
    except casemix.Error as error:
        pytest.skip(f"the library does not explain yet: {error}")
    import json

    assert json.loads(document)["Response"] == json.loads(EM_RESPONSE)
    assert grouper.explain(json.loads(EM_REQUEST))["Response"] == json.loads(EM_RESPONSE)
