"""casemix.Grouper: one table set, opened and prepared, that groups requests."""

from __future__ import annotations

import copy
import json
import os
from typing import TYPE_CHECKING, Any, Iterable, Iterator, Mapping, Union, overload

from ._errors import ClosedError, Error, ModeStatus, PrepareError
from ._native import load

if TYPE_CHECKING:
    import pandas

_native = load()
_native._register_errors(Error, ClosedError)

Request = Union[Mapping[str, Any], str, bytes]
"""A grouping request: a dict of the protocol, or its JSON text (str or bytes)."""

# group_many keeps at most WINDOW_PER_JOB * jobs batches of BATCH_SIZE
# requests in flight: enough for every worker to find the next batch ready
# while the results of the oldest are read.
BATCH_SIZE = 256
WINDOW_PER_JOB = 2


def _modes(info: Mapping[str, Any]) -> dict[str, ModeStatus]:
    return {
        mode.get("Code", ""): ModeStatus(
            code=mode.get("Code", ""),
            description=mode.get("Description", ""),
            ready=mode.get("Status") == "ready",
            reason=mode.get("Reason", ""),
        )
        for mode in info.get("Modes", [])
    }


def default_jobs() -> int:
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


class Grouper:
    """A set of reference tables, opened and prepared for grouping.

    ``Grouper(tables)`` loads the seven enciphered tables of the folder
    ``tables`` and prepares every mode (APC, ACC, PCC, NCC, NAC, EM, NRD).
    The pass phrase is ``pass_phrase`` when given, otherwise the library's
    setting: the environment variable CASEMIX_TABLE_PASSPHRASE, else
    ``tablePassPhrase`` in casemix.conf beside libcasemix.so.

    A request is a dict of the JSON protocol or its JSON text::

        with casemix.Grouper("build/demo-tables") as grouper:
            grouper.group({"Group": "EM", "Spell": {"Id": "s1", "Episodes": [
                {"Id": "1", "Age": 30, "AEPatGroup": "80", "Invest": ["01"], "Treat": ["03"]}]}})
            # {'Success': True, 'Id': 's1', 'Episodes': [{'Id': '1', 'Success': True, 'HRG': 'VB05Z'}]}

    In a dict, numbers and booleans stand for the texts the protocol
    expects (30 is sent as "30", 30.0 as "30", 2.5 as "2.5", True as
    "true"); None or NaN leaves an item out (in a list, an empty element);
    anything else raises TypeError naming the key.

    Any number of groupers may be open at once (this year's tables beside
    next year's). Every method but close may be called from several threads
    at once; grouping releases the GIL. A grouper holds the tables until
    close() (or the end of a ``with`` block); calls after that raise
    ClosedError.

    Raises:
        PrepareError: the tables could not be read, or a mode could not be
            prepared; it carries the reason and each mode's status.
    """

    def __init__(self, tables: str | os.PathLike[str], pass_phrase: str | None = None) -> None:
        self._tables = os.fspath(tables)
        core, code, reason, info_text = _native.Grouper.open(self._tables, pass_phrase)
        if core is None:
            info = json.loads(info_text) if info_text else {}
            raise PrepareError(reason, code, self._tables, _modes(info), info)
        self._core = core
        self._info: dict[str, Any] = core.info()
        self._schema: dict[str, Any] | None = None

    # -- what the grouper is

    @property
    def tables(self) -> str:
        """The folder the tables were opened from."""
        return self._tables

    @property
    def modes(self) -> dict[str, ModeStatus]:
        """Each mode's status by its code, in ascending code order ("ACC", "APC", ...)."""
        return _modes(self._info)

    @property
    def schema(self) -> dict[str, Any]:
        """The schema document: per mode, the request and response fields and their properties."""
        if self._schema is None:
            self._schema = self._core.schema()
        return copy.deepcopy(self._schema)

    @property
    def fingerprint(self) -> str:
        """The SHA-256 of the deciphered tables, 64 hex digits: names the table set exactly."""
        return self._core.fingerprint()

    @property
    def version(self) -> str:
        """The library's version, as "1.1.0"."""
        return self._info.get("Version", _native.version())

    @property
    def info(self) -> dict[str, Any]:
        """The library's document about this grouper: version, plug-in, tables (files, rows loaded), modes."""
        return copy.deepcopy(self._info)

    @property
    def closed(self) -> bool:
        """True once close() was called."""
        return self._core.closed

    # -- grouping

    @overload
    def group(self, request: Mapping[str, Any]) -> dict[str, Any]: ...
    @overload
    def group(self, request: str) -> str: ...
    @overload
    def group(self, request: bytes) -> bytes: ...

    def group(self, request: Request) -> Any:
        """Groups one request.

        Args:
            request: a dict of the protocol ({"Group": mode, "Spell": {...,
                "Episodes": [...]}}), or its JSON text as str or bytes.

        Returns:
            The response: a dict for a dict, the JSON text (str or bytes,
            byte for byte what ``casemix group`` writes) for a text. A text
            that is not JSON, or has no "Group", gets "{}".

        Raises:
            TypeError: a request of another type, or a dict holding
                something other than texts, numbers, booleans, None, lists
                and dicts (the message names the key).
            ValueError: a dict nested too deeply, or an infinite number.
            ClosedError: the grouper is closed.
        """
        return self._core.group(request)

    def group_many(self, requests: Iterable[Request], jobs: int | None = None) -> Iterator[Any]:
        """Groups many requests on ``jobs`` threads; yields the responses in input order.

        Each response is of the kind its request was given in, as for
        group(). The requests are read as the results are consumed: at most
        (2 * jobs + 1) * 256 requests are held at any time, so an input of any
        length (a generator over a file of a million spells) runs in fixed
        memory. Grouping runs inside the extension with the GIL released.

        Args:
            requests: any iterable of requests (dicts, str or bytes).
            jobs: the threads to group on; default: one per core.

        Raises:
            TypeError, ValueError: a bad request, raised when its turn comes,
                after the responses to every request before it.
            ClosedError: the grouper is closed (also when closed while the
                iteration runs).
            ValueError: jobs is not a positive number.
            TypeError: requests is one request (a dict or a text), not an iterable of them.
        """
        if isinstance(requests, (str, bytes, bytearray, Mapping)):
            raise TypeError("casemix: group_many takes an iterable of requests; group() takes one")
        if jobs is None:
            jobs = default_jobs()
        if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
            raise ValueError(f"casemix: jobs must be a positive number, not {jobs!r}")
        pipeline = _native.Pipeline(self._core, jobs, BATCH_SIZE, WINDOW_PER_JOB * jobs)
        return _pipelined(pipeline, iter(requests))

    @overload
    def explain(self, request: Mapping[str, Any]) -> dict[str, Any]: ...
    @overload
    def explain(self, request: str) -> str: ...
    @overload
    def explain(self, request: bytes) -> bytes: ...

    def explain(self, request: Request) -> Any:
        """Explains how one request is grouped.

        Returns:
            The explanation document, {"Response": the response as group()
            gives it, "Explanation": each step the grouping took with the
            table rows that decided it}: a dict for a dict, JSON text for a
            text.

        Raises:
            Error: the library could not explain the request.
            TypeError, ValueError, ClosedError: as for group().
        """
        return self._core.explain(request)

    def group_frame(self, frame: pandas.DataFrame, mode: str, spell_key: str, **options: Any) -> pandas.DataFrame:
        """Groups the rows of a data frame laid out as a CSV extract; see casemix.group_frame."""
        from .frame import group_frame

        return group_frame(frame, mode, spell_key, grouper=self, **options)

    # -- resources

    def close(self) -> None:
        """Lets go of the tables. Batches still in flight finish first. Closing twice is allowed."""
        self._core.close()

    def __enter__(self) -> Grouper:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"fingerprint {self._info.get('Tables', {}).get('Fingerprint', '')[:12]}"
        return f"<casemix.Grouper {self._tables!r}, {state}>"


def _pipelined(pipeline: Any, requests: Iterator[Request]) -> Iterator[Any]:
    """The results of the pipeline in order, keeping it topped up from requests.

    A failure of the input or of a request is raised after the results of
    everything before it.
    """
    failure: Exception | None = None
    more = True
    try:
        while True:
            while more and pipeline.room():
                try:
                    more = pipeline.fill(requests)
                except Exception as error:  # raised once the results before it are out
                    failure = error
                    more = False
            if not pipeline.in_flight():
                break
            yield from pipeline.take()
    finally:
        pipeline.close()
    if failure is not None:
        raise failure
