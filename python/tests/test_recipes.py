"""The README's recipes beyond one process: a Dask cluster of worker processes, and GNU parallel."""

from __future__ import annotations

import shutil
import subprocess

import pytest

from conftest import CASEMIX, REPOSITORY, TABLES, casemix_group, example_requests


@pytest.fixture(scope="module")
def spells(tmp_path_factory):
    """Every example request of every mode, 20 times over, split into four files."""
    lines = [line for path in example_requests() for line in path.read_text().splitlines()]
    lines = [line.replace('"Spell":{"Id":"', f'"Spell":{{"Id":"{round_}-', 1) for round_ in range(20) for line in lines]
    folder = tmp_path_factory.mktemp("spells")
    quarter = len(lines) // 4 + 1
    for part in range(4):
        (folder / f"spells-{part}.jsonl").write_text("".join(line + "\n" for line in lines[part * quarter:(part + 1) * quarter]))
    return folder, "".join(line + "\n" for line in lines).encode()


def test_a_local_dask_cluster_of_two_processes_gives_the_programs_output(spells):
    dask_bag = pytest.importorskip("dask.bag")
    distributed = pytest.importorskip("distributed")
    from casemix.distributed import group_lines

    folder, everything = spells
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  host="127.0.0.1", silence_logs=40) as cluster, distributed.Client(cluster) as client:
        bag = dask_bag.read_text(str(folder / "spells-*.jsonl"), blocksize=20_000)
        assert bag.npartitions > 4  # files cut into blocks as well
        future = client.compute(bag.map_partitions(group_lines, str(TABLES)))
        responses = future.result(timeout=120)
        workers = client.run(lambda: __import__("os").getpid())
    assert len(set(workers.values())) == 2
    assert "".join(response + "\n" for response in responses).encode() == casemix_group(everything)


@pytest.mark.skipif(shutil.which("parallel") is None, reason="GNU parallel is not installed")
def test_gnu_parallel_in_blocks_on_two_jobs_gives_the_programs_output(spells):
    _, everything = spells
    command = ["parallel", "--will-cite", "--pipe", "--block", "10k", "--keep-order", "-j2",
               str(CASEMIX), "group", "--quiet", "--jobs", "1", "--tables", f"{TABLES}/"]
    finished = subprocess.run(command, input=everything, capture_output=True, check=True, timeout=120, cwd=REPOSITORY)
    assert len(everything) > 40_000  # several blocks
    assert finished.stdout == casemix_group(everything)
