"""casemix: Healthcare Resource Group grouping of NHS patient activity.

The package wraps libcasemix.so (through its public C interface) for
Python::

    import casemix

    with casemix.Grouper("build/demo-tables") as grouper:
        response = grouper.group({"Group": "EM", "Spell": {"Id": "s1", "Episodes": [
            {"Id": "1", "Age": 30, "AEPatGroup": "80", "Invest": ["01"], "Treat": ["03"]}]}})
        for response in grouper.group_many(open("spells.jsonl"), jobs=8):
            ...

Grouper groups dicts or JSON texts, one at a time or many on all cores;
group_frame groups a pandas data frame laid out as a CSV extract (pandas is
needed only for that); casemix.distributed groups JSON lines on a Dask
cluster.
"""

from ._errors import ClosedError, Error, ModeStatus, PrepareError
from ._grouper import Grouper, Request, _native
from .frame import ErrorEntry, group_frame

__all__ = [
    "ClosedError",
    "Error",
    "ErrorEntry",
    "Grouper",
    "ModeStatus",
    "PrepareError",
    "Request",
    "group_frame",
    "library_version",
]


def library_version() -> str:
    """The version of the loaded libcasemix.so, as "1.1.0"."""
    return _native.version()
