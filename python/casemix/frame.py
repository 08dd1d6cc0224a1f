"""Grouping a pandas data frame laid out as a CSV extract of ``casemix group``.

The layout is that of ``casemix group --input-format csv``:

- one row per episode (APC), day (PCC, NCC) or attendance;
- the rows of one spell or stay are consecutive and share the value of the
  spell key column; a key that comes back later starts a new spell;
- the spell's "Id" comes from the spell id column (default: the spell key),
  each episode's "Id" from the episode id column (default "Id");
- an array item comes as numbered columns Name_1, Name_2, ... in element
  order: a trailing run of empty cells adds no elements, an inner empty cell
  is an empty element;
- an empty cell (NaN, None or "") of a single item leaves the item out.

Cells that are numbers or booleans are written as texts, as group() does
with a dict (a whole number held as a float, as pandas holds an integer
column with gaps, as "30"). Read extracts with ``dtype=str`` when codes
have leading zeros that a number would lose.

pandas is imported only when a frame is grouped.
"""

from __future__ import annotations

import math
import re
from collections import deque
from typing import TYPE_CHECKING, Any, Iterator, NamedTuple

if TYPE_CHECKING:
    import pandas

    from ._grouper import Grouper


class ErrorEntry(NamedTuple):
    """One error entry of a response: the data item it is about, the message, and the value at fault ("" if none)."""

    field: str
    message: str
    value: str = ""


_NUMBERED = re.compile(r"^(.+)_([1-9][0-9]*)$")


class _Item(NamedTuple):
    name: str
    columns: list[int]  # one for a single item; by element number for an array
    is_array: bool


def _plan(columns: list[str], spell_key: int, spell_id: int, episode_id: str) -> list[_Item]:
    """Where each request item of an episode comes from, in the order the columns first name it."""
    items: dict[str, _Item] = {}
    elements: dict[str, list[tuple[int, int]]] = {}
    for index, name in enumerate(columns):
        if name == episode_id:
            items.setdefault("Id", _Item("Id", [index], False))
            continue
        if index in (spell_key, spell_id):
            continue
        numbered = _NUMBERED.match(name)
        if numbered:
            base = numbered.group(1)
            items.setdefault(base, _Item(base, [], True))
            elements.setdefault(base, []).append((int(numbered.group(2)), index))
            continue
        items.setdefault(name, _Item(name, [index], False))
    for base, numbered in elements.items():
        item = items[base]
        if item.is_array:  # else a single column of the same name came first
            item.columns.extend(index for _, index in sorted(numbered))
    return list(items.values())


def _cell_text(value: Any) -> str | None:
    """A cell as the text of a data item; None for an empty cell."""
    if isinstance(value, str):
        return value or None
    if value is None:
        return None
    if isinstance(value, bool) or type(value).__name__ == "bool_":
        return "true" if value else "false"
    if isinstance(value, float):
        if math.isnan(value):
            return None
        if value.is_integer() and abs(value) < 1e15:
            return str(int(value))
        return repr(value)
    if hasattr(value, "__index__"):
        return str(value.__index__())
    try:
        import pandas

        if value is pandas.NA or value is pandas.NaT:
            return None
    except ImportError:
        pass
    raise TypeError(f"casemix frame: a cell of type {type(value).__name__} is not a text, number or boolean")


def _column_texts(frame: pandas.DataFrame, index: int) -> list[str | None]:
    column = frame.iloc[:, index]
    try:
        return [_cell_text(value) for value in column.tolist()]
    except TypeError as error:
        raise TypeError(f"{error} (column {frame.columns[index]})") from None


def _requests(frame: pandas.DataFrame, mode: str, spell_key: str, spell_id: str, episode_id: str) -> Iterator[tuple[str, dict]]:
    """(spell key, request) for each run of rows sharing the spell key."""
    columns = [str(name) for name in frame.columns]
    for name in (spell_key, spell_id):
        if name not in columns:
            raise ValueError(f"casemix frame: the frame has no column {name}")
    key_index = columns.index(spell_key)
    id_index = columns.index(spell_id)
    plan = _plan(columns, key_index, id_index, episode_id)
    texts = {index: _column_texts(frame, index) for item in plan for index in item.columns}
    keys = [text or "" for text in _column_texts(frame, key_index)]
    ids = [text or "" for text in _column_texts(frame, id_index)]

    def episode(row: int) -> dict[str, Any]:
        values: dict[str, Any] = {}
        for item in plan:
            if not item.is_array:
                text = texts[item.columns[0]][row]
                if text is not None:
                    values[item.name] = text
                continue
            cells = [texts[index][row] for index in item.columns]
            while cells and cells[-1] is None:
                cells.pop()
            if cells:
                values[item.name] = [cell or "" for cell in cells]
        return values

    start = 0
    rows = len(frame)
    while start < rows:
        end = start + 1
        while end < rows and keys[end] == keys[start]:
            end += 1
        spell = {"Id": ids[start], "Episodes": [episode(row) for row in range(start, end)]}
        yield keys[start], {"Group": mode, "Spell": spell}
        start = end


def _mode_outputs(schema: dict[str, Any], mode: str) -> tuple[list[str], list[str]]:
    """(spell outputs, episode outputs) of a mode, without "Id" and "Errors"; no spell outputs when it hides them."""

    def names(entry: dict[str, Any], key: str) -> list[str]:
        return [field["Name"] for field in entry.get(key, []) if field.get("Name") not in ("Id", "Errors", None)]

    for entry in schema.get("SpellEpisode", {}).get("Modes", []):
        if entry.get("Name") == mode:
            spell = [] if entry.get("HideSpellOutput") else names(entry, "OutputSpellFields")
            return spell, names(entry, "OutputEpisodeFields")
    raise ValueError(f"casemix frame: the tables have no mode {mode}")


def _errors(record: dict[str, Any]) -> list[ErrorEntry]:
    return [ErrorEntry(error.get("Field", ""), error.get("Message", ""), error.get("Value", "")) for error in record.get("Errors", [])]


def group_frame(
    frame: pandas.DataFrame,
    mode: str,
    spell_key: str,
    *,
    grouper: Grouper | None = None,
    tables: str | None = None,
    spell_id: str | None = None,
    episode_id: str = "Id",
    jobs: int | None = None,
) -> pandas.DataFrame:
    """Groups a data frame laid out as a CSV extract (see the module's help) into one row per episode.

    Args:
        frame: one row per episode, day or attendance; array items as
            numbered columns (Diagnosis_1, Diagnosis_2, ...).
        mode: the mode code of every request, as "APC".
        spell_key: the column whose value the rows of one spell share.
        grouper: the Grouper to use; or
        tables: a tables folder to open a Grouper on for this call.
        spell_id: the column of the spell's "Id" (default: the spell key).
        episode_id: the column of each episode's "Id".
        jobs: threads to group on (default: one per core).

    Returns:
        A DataFrame with, per episode of each response: the spell key
        column; "Id"; "Success" (bool); each of the mode's episode outputs;
        "Spell.Success" (bool); the spell outputs as "Spell.<name>" (for a
        mode that shows them, as APC); "Errors" and "SpellErrors", lists of
        ErrorEntry(field, message, value). The columns are those of
        ``casemix group --output-format csv``. Texts stay texts, arrays are lists, an output the
        response lacks is None. A response without episodes still gives one
        row, for the spell.

    Raises:
        ImportError: pandas is not installed.
        ValueError: a named column is missing, or the tables lack the mode.
        TypeError: a cell is neither a text, a number nor a boolean.
    """
    import pandas

    from ._grouper import Grouper

    if (grouper is None) == (tables is None):
        raise ValueError("casemix frame: give either grouper or tables")
    if grouper is None:
        with Grouper(tables) as opened:  # type: ignore[arg-type]
            return group_frame(frame, mode, spell_key, grouper=opened, spell_id=spell_id, episode_id=episode_id, jobs=jobs)

    spell_outputs, episode_outputs = _mode_outputs(grouper.schema, mode)
    columns = [spell_key, "Id", "Success", *episode_outputs, "Spell.Success", *(f"Spell.{name}" for name in spell_outputs),
               "Errors", "SpellErrors"]
    spells = _requests(frame, mode, spell_key, spell_id or spell_key, episode_id)
    keys: deque[str] = deque()

    def requests() -> Iterator[dict]:
        for key, request in spells:
            keys.append(key)
            yield request

    rows: list[list[Any]] = []
    for response in grouper.group_many(requests(), jobs=jobs):
        key = keys.popleft()
        spell_values = [bool(response.get("Success")), *(response.get(name) for name in spell_outputs)]
        spell_errors = _errors(response)
        episodes = response.get("Episodes") or [None]
        for episode in episodes:
            if episode is None:
                rows.append([key, None, bool(response.get("Success")), *([None] * len(episode_outputs)), *spell_values, [], spell_errors])
                continue
            rows.append(
                [key, episode.get("Id"), bool(episode.get("Success")), *(episode.get(name) for name in episode_outputs),
                 *spell_values, _errors(episode), spell_errors]
            )
    return pandas.DataFrame(rows, columns=columns)
