"""Grouping JSON lines on a Dask cluster (or any pool of worker processes).

Each worker process opens its own Grouper once, on first use, and keeps it
for every partition it is given; only the tables folder travels with the
tasks. The pass phrase never does: each worker takes the library's setting
(CASEMIX_TABLE_PASSPHRASE in its environment, else casemix.conf beside its
libcasemix.so), so it stays out of the task graph and the scheduler.

    import dask.bag
    from dask.distributed import Client, LocalCluster
    from casemix.distributed import group_lines

    with LocalCluster(n_workers=2, threads_per_worker=1) as cluster, Client(cluster):
        spells = dask.bag.read_text("extracts/spells-*.jsonl", blocksize="64MiB")
        spells.map_partitions(group_lines, "/srv/casemix/tables").to_textfiles("responses/*.jsonl")

Every input line gives one response line, in the order of the input within
each partition and of the partitions, as ``casemix group`` gives them.
"""

from __future__ import annotations

import os
import threading
from typing import Iterable

from ._grouper import Grouper

_groupers: dict[str, Grouper] = {}
_opening = threading.Lock()


def worker_grouper(tables: str | os.PathLike[str]) -> Grouper:
    """This process's grouper on tables, opened on first use and kept open."""
    folder = os.fspath(tables)
    with _opening:
        grouper = _groupers.get(folder)
        if grouper is None or grouper.closed:
            grouper = _groupers[folder] = Grouper(folder)
        return grouper


def group_lines(lines: Iterable[str], tables: str | os.PathLike[str], jobs: int = 1) -> list[str]:
    """Groups a partition of JSON lines into their response lines.

    Args:
        lines: request lines, with or without their line end (as
            dask.bag.read_text gives them); a blank or malformed line
            gets "{}", so responses stay aligned with requests.
        tables: the tables folder, the same path on every worker.
        jobs: threads per worker process; with one worker process per
            machine, its cores.

    Returns:
        The response lines, without line ends.
    """
    requests = (line[:-1] if line.endswith("\n") else line for line in lines)
    return list(worker_grouper(tables).group_many(requests, jobs=jobs))
