#!/usr/bin/env python3
"""Runs clang-tidy over sources, JOBS at a time, skipping any source whose last run was clean
and whose input has not changed since: the key is the source preprocessed with its own compile
command (comments kept, so a NOLINT counts), that command, .clang-tidy and clang-tidy's
version, with the sources' folder taken out of all of them, so a clean result holds for every
clone. Only clean results are kept (in ~/.cache/lumitrove-tidy); prints every finding.
   tidy_cache.py ROOT BUILD JOBS FILE...   exit status 1 when there is any finding."""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

root, build, jobs, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
cache = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "lumitrove-tidy")
os.makedirs(cache, exist_ok=True)

with open(os.path.join(build, "compile_commands.json")) as f:
    commands = {os.path.realpath(e["file"]): e for e in json.load(f)}
common = hashlib.sha256()
common.update(subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout)
with open(os.path.join(root, ".clang-tidy"), "rb") as f:
    common.update(f.read())


def without_root(data: bytes) -> bytes:
    return data.replace(root.encode(), b"<root>")


def key(path):
    entry = commands.get(os.path.realpath(path))
    if entry is None:
        return None
    args = entry.get("arguments") or shlex.split(entry["command"])
    # The compiler as ccache's launcher hands it on: drop the launcher, keep the compiler.
    while args and (args[0] == "env" or "=" in args[0] or os.path.basename(args[0]) == "ccache"):
        args = args[1:]
    pre = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        pre.append(a)
    run = subprocess.run(pre + ["-E", "-C", "-o", "-"], cwd=entry["directory"], capture_output=True)
    if run.returncode != 0:
        return None
    h = common.copy()
    h.update(without_root(" ".join(pre).encode()))
    h.update(without_root(run.stdout))
    return h.hexdigest()


def tidy(path):
    k = key(path)
    if k and os.path.exists(os.path.join(cache, k)):
        return path, "", True
    run = subprocess.run(["clang-tidy", "-p", build, "--quiet", path], cwd=root, capture_output=True, text=True)
    out = run.stdout
    if run.returncode != 0 and ": error: " not in out:
        # It did not finish (killed, out of memory, a source that does not compile): a finding.
        out += f"{path}: error: clang-tidy stopped with status {run.returncode}\n{run.stderr[-2000:]}\n"
    clean = run.returncode == 0 and ": warning: " not in out and ": error: " not in out
    if clean and k:
        open(os.path.join(cache, k), "w").close()
    return path, out, False


findings = 0
cached = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for path, out, was_cached in pool.map(tidy, files):
        cached += was_cached
        if out:
            sys.stdout.write(out)
        findings += sum(1 for line in out.splitlines() if ": warning: " in line or ": error: " in line)
print(f"clang-tidy: {findings} finding(s) in {len(files)} files ({cached} unchanged since a clean run)")
sys.exit(1 if findings else 0)
