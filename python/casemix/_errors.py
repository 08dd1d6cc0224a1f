"""The exceptions of the casemix package."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Mapping

# casemix_code of casemix.h
CODE_NAMES = {
    0: "OK",
    1: "INVALID_ARGUMENT",
    2: "NO_PASS_PHRASE",
    3: "TABLES_FAILED",
    4: "MODE_FAILED",
    5: "NO_MEMORY",
    6: "INTERNAL_ERROR",
    7: "TOO_LARGE",
}


class Error(Exception):
    """A failure the library reported.

    Attributes:
        reason: the library's text naming the cause.
        code: the library's code (see CODE_NAMES), e.g. 3 for tables that
            could not be read.
    """

    def __init__(self, reason: str, code: int = 6) -> None:
        super().__init__(reason, code)
        self.reason = reason
        self.code = code

    @property
    def code_name(self) -> str:
        """The code's name in casemix.h without its prefix, as "TABLES_FAILED"."""
        return CODE_NAMES.get(self.code, str(self.code))

    def __str__(self) -> str:
        return f"{self.reason} ({self.code_name})"


@dataclass(frozen=True)
class ModeStatus:
    """How one mode of a table set was prepared.

    Attributes:
        code: the mode's code, as "APC".
        description: what the mode groups.
        ready: True when the mode can group.
        reason: why it could not be prepared ("" when ready).
    """

    code: str
    description: str
    ready: bool
    reason: str = ""


class PrepareError(Error):
    """The tables could not be opened or a mode could not be prepared.

    Attributes:
        reason: the library's text naming the cause (the file and row, the
            missing list or rule set, or the mode and why).
        code: 2 (no pass phrase), 3 (tables failed), 4 (a mode failed), ...
        tables: the folder that was opened.
        modes: each mode's ModeStatus by its code; empty when the library
            could not say (no pass phrase, a bad argument).
        info: the library's whole document about the attempt (the tables'
            files, rows loaded and where loading stopped), or {}.
    """

    def __init__(
        self,
        reason: str,
        code: int,
        tables: str,
        modes: Mapping[str, ModeStatus] | None = None,
        info: dict | None = None,
    ) -> None:
        super().__init__(reason, code)
        self.tables = tables
        self.modes = dict(modes or {})
        self.info = info or {}

    def __str__(self) -> str:
        # The library's reason names the file and row, or each failed mode and why.
        return f"casemix: the tables in {self.tables} could not be prepared: {self.reason} ({self.code_name})"


class ClosedError(Error, ValueError):
    """A call on a grouper that was closed (as with a closed file, a ValueError too)."""

    def __init__(self, reason: str = "casemix: the grouper is closed", code: int = 1) -> None:
        super().__init__(reason, code)

    def __str__(self) -> str:
        return self.reason
