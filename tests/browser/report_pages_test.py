"""The report pages of casemix, opened in a real headless browser: each
loads without a console error or a request beyond the file, draws every
chart with a table of its numbers beside it, and leaves a screenshot in
the out folder for a person to look at.

Run by CTest: report_pages_test.py CASEMIX SOURCE_DIR DEMO_TABLES OUT_DIR WORK_DIR [PAGE...]
PAGE: run (casemix report), group (casemix group --report), compare
(casemix compare --report)."""

import glob
import os
import shutil
import subprocess
import sys

from page_check import check_page

PASS_PHRASE = {"CASEMIX_TABLE_PASSPHRASE": "ZQ_9182hiddenxy"}

# The altered table set of the comparison: two triggers' HRGs changed, a
# trim point moved and a rule changed.
EDITS = [
    ("TriggerAndRulesToHrg", "Core1,OPCS,H011,TRUE,FF21Z,,TRUE,", "Core1,OPCS,H011,TRUE,FF22Z,,TRUE,"),
    ("TriggerAndRulesToHrg", "EM,Combination,I 01+T 03,TRUE,VB05Z,,TRUE,", "EM,Combination,I 01+T 03,TRUE,VB04Z,,TRUE,"),
    ("Trimpoint", "EB10A,Heart attack with complications,,5,4,9", "EB10A,Heart attack with complications,,6,4,9"),
    ("RuleDefs", "EM_CHILD,DataItemInList,Age,1,1,0,EM_ChildAge", "EM_CHILD,DataItemInList,Age,1,2,0,EM_ChildAge"),
]


def run(arguments, environment=None):
    result = subprocess.run(arguments, capture_output=True, text=True, timeout=120,
                            env=dict(os.environ, **(environment or {})))
    if result.returncode not in (0, 3):
        raise SystemExit("failed: " + " ".join(arguments) + "\n" + result.stderr)
    return result


def make_pages(casemix, source, demo_tables, work, pages):
    requests = sorted(p for p in glob.glob(os.path.join(source, "examples", "*.jsonl")) if ".expected." not in p)
    all_requests = os.path.join(work, "examples.jsonl")
    all_responses = os.path.join(work, "examples.expected.jsonl")
    with open(all_requests, "w") as out_requests, open(all_responses, "w") as out_responses:
        for path in requests:
            out_requests.write(open(path).read())
            out_responses.write(open(path.replace(".jsonl", ".expected.jsonl")).read())
    made = {}
    if "run" in pages:
        made["run"] = os.path.join(work, "run-report.html")
        run([casemix, "report", all_responses, "--requests", all_requests, "--tables", demo_tables, "-o", made["run"]])
    if "group" in pages:
        made["group"] = os.path.join(work, "group-report.html")
        run([casemix, "group", "--quiet", "--tables", demo_tables, "--report", made["group"], all_requests])
    if "compare" in pages:
        plain = os.path.join(work, "plain-tables")
        shutil.rmtree(plain, ignore_errors=True)
        shutil.copytree(os.path.join(source, "data", "demo"), plain, ignore=shutil.ignore_patterns("*.txt", "*.md"))
        for table, old, new in EDITS:
            path = os.path.join(plain, table + ".csv")
            text = open(path).read()
            assert old + "\n" in text, old
            open(path, "w").write(text.replace(old + "\n", new + "\n"))
        old_tables, new_tables = os.path.join(work, "old-tables"), os.path.join(work, "new-tables")
        run([casemix, "tables", "encipher", os.path.join(source, "data", "demo"), old_tables], PASS_PHRASE)
        run([casemix, "tables", "encipher", plain, new_tables], PASS_PHRASE)
        made["compare"] = os.path.join(work, "compare-report.html")
        run([casemix, "compare", "--tables", old_tables, "--tables", new_tables, "--report", made["compare"],
             all_requests], PASS_PHRASE)
    return made


def main():
    casemix, source, demo_tables, out, work = sys.argv[1:6]
    pages = sys.argv[6:] or ["run", "group", "compare"]
    os.makedirs(out, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    failures = []
    for name, page in make_pages(casemix, source, demo_tables, work, pages).items():
        stem = os.path.join(out, name + "-report")
        problems, charts = check_page(page, stem)
        if not charts:
            problems.append("no chart at all")
        for chart in charts:
            if not chart["drawn"] or chart["painted"] == 0 or chart["width"] == 0:
                problems.append("chart %s (%s) not drawn: %s" % (chart["id"], chart["tag"], chart))
            if not chart["tableBeside"]:
                problems.append("chart %s has no table beside it" % chart["id"])
        print("%s: %d charts, screenshots %s.png and %s-print.png" % (name, len(charts), stem, stem))
        failures += ["%s: %s" % (name, problem) for problem in problems]
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
