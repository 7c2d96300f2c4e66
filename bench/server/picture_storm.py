#!/usr/bin/env python3
"""Others' requests during a storm of cold pictures, for bench/server/picture_storm.sh.

  picture_storm.py PORT CHECK_KEY DESIGNS SECONDS REPEATS

Against a running lumitrove-server with DESIGNS seeded designs (numbered from 1): each repeat
measures other clients' likes, registrations and /readyz for SECONDS with nothing else going
on, then again while a storm of cold pictures runs: 200 connections from 10 loopback addresses
(10 processes of 20 threads, one kept-alive connection each), each asking for a random design
at a random one of its picture sizes, so nearly every request is a drawing. The other clients
are a process of their own, one thread and connection per kind; registrations come from ever
new loopback addresses, so the per-address limit does not answer them. Rows (bench/rows.py):
the p99 of each kind, storm against none; the slowest 503 of the storm; and the storm's 503s
that came without Retry-After. Prints the storm's counts by status to stderr.
"""
import hashlib
import http.client
import json
import multiprocessing as mp
import os
import random
import statistics
import sys
import threading
import time

SIZES = ["", "?size=app", "?w=240", "?w=320", "?w=480", "?w=640", "?w=960", "?w=1440"]


def p99(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(0.99 * len(values)))] if values else float("nan")


def connect(port, source):
    return http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))


def storm_process(port, address, threads, designs, stop, out):
    counts, slowest_503, bare_503 = {}, 0.0, 0
    lock = threading.Lock()

    def one(seed):
        nonlocal slowest_503, bare_503
        rng = random.Random(seed)
        conn = connect(port, address)
        while not stop.is_set():
            path = "/d/%d.png%s" % (rng.randint(1, designs), rng.choice(SIZES))
            start = time.perf_counter()
            try:
                conn.request("GET", path)
                res = conn.getresponse()
                res.read()
            except (OSError, http.client.HTTPException):
                conn.close()
                conn = connect(port, address)
                with lock:
                    counts["error"] = counts.get("error", 0) + 1
                continue
            ms = (time.perf_counter() - start) * 1000
            with lock:
                counts[res.status] = counts.get(res.status, 0) + 1
                if res.status == 503:
                    slowest_503 = max(slowest_503, ms)
                    bare_503 += res.getheader("Retry-After") is None
            if res.getheader("Connection", "").lower() == "close":
                conn.close()
                conn = connect(port, address)

    workers = [threading.Thread(target=one, args=(hash((address, k)),)) for k in range(threads)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    out.put((counts, slowest_503, bare_503))


def others_process(port, key, seconds, designs, out):
    """Likes, registrations and /readyz, one thread each, for `seconds`; their latencies."""
    conn = connect(port, "127.0.0.1")

    def post(c, script, fields):
        body = "&".join("%s=%s" % kv for kv in fields.items())
        c.request("POST", "/tiara/" + script, body, {"Content-Type": "application/x-www-form-urlencoded"})
        res = c.getresponse()
        data = res.read()
        if res.status != 200:
            raise SystemExit("%s answered %d" % (script, res.status))
        return json.loads(data)

    uuid = post(conn, "app_init.php", {"uuid": "", "osInfo": "bench", "sendtime": "0", "OS": "20"})["uuid"]
    now = str(int(time.time()))
    sig = hashlib.md5((now + uuid + key).encode()).hexdigest()
    times = {"like": [], "registration": [], "readyz": []}
    deadline = time.perf_counter() + seconds
    counter = [int(time.time() * 1000) % 50000]

    def timed(kind, fn):
        while time.perf_counter() < deadline:
            start = time.perf_counter()
            fn()
            times[kind].append((time.perf_counter() - start) * 1000)

    def like_loop():
        c = connect(port, "127.0.0.1")
        rng = random.Random()
        timed("like", lambda: post(c, "app_updataGoodItemTiara.php",
                                   {"uuid": uuid, "chkKey": sig, "sendtime": now,
                                    "infoNo": str(rng.randint(1, designs))}))

    def register_loop():
        def one():
            counter[0] += 1
            n = counter[0]
            c = connect(port, "127.%d.%d.%d" % (3 + n // 62500 % 200, n // 250 % 250 + 1, n % 250 + 1))
            post(c, "app_init.php", {"uuid": "", "osInfo": "bench", "sendtime": "0", "OS": "20"})
            c.close()
        timed("registration", one)

    def ready_loop():
        c = connect(port, "127.0.0.1")

        def one():
            c.request("GET", "/readyz")
            res = c.getresponse()
            res.read()
            if res.status != 200:
                raise SystemExit("/readyz answered %d" % res.status)
        timed("readyz", one)

    loops = [threading.Thread(target=f) for f in (like_loop, register_loop, ready_loop)]
    for t in loops:
        t.start()
    for t in loops:
        t.join()
    out.put({k: p99(v) for k, v in times.items()})


def measure(port, key, seconds, designs):
    out = mp.Queue()
    p = mp.Process(target=others_process, args=(port, key, seconds, designs, out))
    p.start()
    result = out.get()
    p.join()
    return result


def main(argv):
    port, key, designs, seconds, repeats = int(argv[1]), argv[2], int(argv[3]), float(argv[4]), int(argv[5])
    quiet = {"like": [], "registration": [], "readyz": []}
    stormy = {"like": [], "registration": [], "readyz": []}
    slowest, bare = [], []
    totals = {}
    for _ in range(repeats):
        for kind, v in measure(port, key, seconds, designs).items():
            quiet[kind].append(v)
        stop, out = mp.Event(), mp.Queue()
        storm = [mp.Process(target=storm_process, args=(port, "127.0.0.%d" % (a + 1), 20, designs, stop, out))
                 for a in range(10)]
        for s in storm:
            s.start()
        time.sleep(1)  # the storm under way before measuring
        for kind, v in measure(port, key, seconds, designs).items():
            stormy[kind].append(v)
        stop.set()
        worst, without = 0.0, 0
        for _ in storm:
            counts, s503, b503 = out.get()
            worst, without = max(worst, s503), without + b503
            for k, n in counts.items():
                totals[str(k)] = totals.get(str(k), 0) + n
        for s in storm:
            s.join()
        slowest.append(worst)
        bare.append(without)
    print("picture storm: answers by status %s" % json.dumps(totals), file=sys.stderr)
    rows = []
    for kind in ("like", "registration", "readyz"):
        rows.append({"name": "picture storm, 200 conns / 10 addresses: others' %s p99, storm vs none" % kind,
                     "unit": "ms", "better": "lower", "goal": 2.0, "ours": stormy[kind], "baseline": quiet[kind]})
    rows.append({"name": "picture storm: slowest 503 answer", "unit": "ms", "better": "lower", "goal": 3000,
                 "ours": slowest, "baseline": []})
    rows.append({"name": "picture storm: 503 answers without Retry-After", "unit": "", "better": "lower", "goal": 0,
                 "ours": bare, "baseline": []})
    with open(os.environ["LUMI_BENCH_ROWS"], "a") as fh:
        for r in rows:
            fh.write(json.dumps(r) + "\n")


if __name__ == "__main__":
    main(sys.argv)
