#!/usr/bin/env python3
"""Turns a Google Benchmark JSON file (run with --benchmark_repetitions) into table rows.

  gbench_rows.py RESULT.json ROWS_FILE NAME OURS_BENCH BASELINE_BENCH|- GOAL|- [lower|higher]

Appends one row (see rows.py) whose samples are the repetitions' real times.
"""
import json
import sys


def samples(data, name):
    return [b["real_time"] for b in data["benchmarks"]
            if b.get("run_name", b["name"]) == name and b.get("run_type", "iteration") == "iteration"]


def main(argv):
    result, rows, label, ours, base, goal = argv[1:7]
    better = argv[7] if len(argv) > 7 else "lower"
    data = json.load(open(result, encoding="utf-8"))
    unit = next((b.get("time_unit", "ns") for b in data["benchmarks"] if b.get("run_name", b["name"]) == ours), "ns")
    row = {"name": label, "unit": unit, "better": better, "goal": None if goal == "-" else float(goal),
           "ours": samples(data, ours), "baseline": [] if base == "-" else samples(data, base)}
    if not row["ours"]:
        print(f"gbench_rows: no samples of {ours} in {result}", file=sys.stderr)
        return 1
    with open(rows, "a", encoding="utf-8") as fh:
        fh.write(json.dumps(row) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
