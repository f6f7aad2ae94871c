#!/usr/bin/env python3
"""Turns a Google Benchmark program's JSON report into lines of the benchmark table:
case, p50 and p95 in ms, and the number of repetitions (a single run stands for both), then
the case's own counters (a peak memory, a size) as the median run gives them."""
import json
import sys

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# What every report holds; anything else numeric is the case's own counter.
STANDARD = {"family_index", "per_family_instance_index", "repetitions", "repetition_index",
            "threads", "iterations", "real_time", "cpu_time"}


def counters(b):
    return {k: v for k, v in b.items()
            if k not in STANDARD and isinstance(v, (int, float)) and not isinstance(v, bool)}


report = json.load(sys.stdin)
cases = {}
for b in report["benchmarks"]:
    name = b["run_name"].split("/")[0]
    case = cases.setdefault(name, {"n": 0})
    ms = b["real_time"] * TO_MS[b["time_unit"]]
    if b.get("run_type") == "aggregate":
        if b["aggregate_name"] in ("p50", "p95"):
            case[b["aggregate_name"]] = ms
        if b["aggregate_name"] == "p50":
            case["counters"] = counters(b)
        case["n"] = b.get("repetitions", case["n"])
    else:
        case.setdefault("runs", []).append(ms)
        case.setdefault("counters", counters(b))
        case["n"] = max(case["n"], len(case["runs"]))
for name, case in cases.items():
    if "p50" not in case:
        case["p50"] = case["p95"] = sorted(case["runs"])[len(case["runs"]) // 2]
    extra = "".join("   %s %.4g" % (k, v) for k, v in case.get("counters", {}).items())
    print("%-21s %7.2f %7.2f %5d%s" % (name, case["p50"], case["p95"], case["n"], extra))
