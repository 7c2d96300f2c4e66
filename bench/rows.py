#!/usr/bin/env python3
"""The benchmarks' one table.

Every benchmark appends rows to the file named by LUMI_BENCH_ROWS, one JSON object a line:
  {"name": "...", "unit": "ms", "better": "lower"|"higher", "goal": 1.2,
   "ours": [samples...], "baseline": [samples...]}
Samples are repeats (at least 5, interleaved ours/baseline where both run). A row without a
baseline has "baseline": [] and its goal, if any, applies to the median of ours itself.

  rows.py ROWS_FILE [--json OUT]
prints the table (min and median of each side, the ratio of the medians, the goal and whether it
is met) and, with --json, writes the rows as a JSON list of objects with the keys name, ours,
baseline, unit, ratio, goal and better (ours and baseline are the medians).
"""
import json
import statistics
import sys


def load(path):
    rows = []
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.strip()
            if line:
                rows.append(json.loads(line))
    return rows


def summary(row):
    ours = row.get("ours") or []
    base = row.get("baseline") or []
    med_o = statistics.median(ours) if ours else None
    med_b = statistics.median(base) if base else None
    ratio = (med_o / med_b) if (med_o is not None and med_b) else None
    goal = row.get("goal")
    better = row.get("better", "lower")
    judged = ratio if base else med_o
    met = None
    if goal is not None and judged is not None:
        met = judged <= goal if better == "lower" else judged >= goal
    return {
        "name": row["name"], "unit": row.get("unit", ""), "better": better, "goal": goal,
        "ours": med_o, "baseline": med_b, "ratio": ratio, "met": met,
        "ours_min": min(ours) if ours else None, "baseline_min": min(base) if base else None,
        "repeats": len(ours),
    }


def fmt(v, width, digits=2):
    if v is None:
        return " " * (width - 1) + "-"
    if abs(v) >= 10000:
        return f"{v:{width}.0f}"
    return f"{v:{width}.{digits}f}"


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    rows = [summary(r) for r in load(argv[1])]
    print(f"{'benchmark':64} {'unit':>6} {'ours min':>10} {'ours med':>10} {'base min':>10} {'base med':>10} "
          f"{'ratio':>7} {'goal':>8}  met")
    for r in rows:
        goal = "" if r["goal"] is None else ("<= " if r["better"] == "lower" else ">= ") + f"{r['goal']:g}"
        met = "" if r["met"] is None else ("yes" if r["met"] else "NO")
        print(f"{r['name'][:64]:64} {r['unit']:>6} {fmt(r['ours_min'], 10)} {fmt(r['ours'], 10)} "
              f"{fmt(r['baseline_min'], 10)} {fmt(r['baseline'], 10)} {fmt(r['ratio'], 7)} {goal:>8}  {met}")
    if "--json" in argv:
        out = argv[argv.index("--json") + 1]
        keys = ("name", "ours", "baseline", "unit", "ratio", "goal", "better")
        with open(out, "w", encoding="utf-8") as fh:
            json.dump([{k: r[k] for k in keys} for r in rows], fh, indent=1)
            fh.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
