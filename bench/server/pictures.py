#!/usr/bin/env python3
"""Cold drawings of designs, for the picture rows of bench/server/run.sh.

  pictures.py SERVER_PORT NGINX_PORT WWW_DIR BACKEND FIRST_ID REPEATS PER_REPEAT

Against a running lumitrove-server and an nginx whose root is WWW_DIR: each repeat fetches
PER_REPEAT designs' link previews (/d/<id>.png) from the server that nobody asked for before,
so each is drawn (a cold render), one request at a time on a kept-alive connection; their bytes
are written under WWW_DIR/d/, and nginx then serves the same files the same way. The row is
the median latency of a repeat, ours against nginx. Appends it to $LUMI_BENCH_ROWS.
"""
import http.client
import json
import os
import statistics
import sys
import time


def timed_get(conn, path):
    start = time.perf_counter()
    conn.request("GET", path)
    res = conn.getresponse()
    body = res.read()
    elapsed = (time.perf_counter() - start) * 1000
    if res.status != 200:
        raise SystemExit("GET %s answered %d" % (path, res.status))
    return elapsed, body


def main(argv):
    server_port, nginx_port, www, backend = int(argv[1]), int(argv[2]), argv[3], argv[4]
    first, repeats, per = int(argv[5]), int(argv[6]), int(argv[7])
    ours_conn = http.client.HTTPConnection("127.0.0.1", server_port)
    nginx_conn = http.client.HTTPConnection("127.0.0.1", nginx_port)
    os.makedirs(os.path.join(www, "d"), exist_ok=True)
    ours, base = [], []
    next_id = first
    for _ in range(repeats):
        ids = list(range(next_id, next_id + per))
        next_id += per
        times = []
        for i in ids:
            ms, body = timed_get(ours_conn, "/d/%d.png" % i)
            times.append(ms)
            path = os.path.join(www, "d", "%d.png" % i)
            with open(path, "wb") as fh:
                fh.write(body)
            os.chmod(path, 0o644)
        ours.append(statistics.median(times))
        base.append(statistics.median(timed_get(nginx_conn, "/d/%d.png" % i)[0] for i in ids))
    row = {"name": "server %s: /d/<id>.png cold render vs nginx same bytes (latency)" % backend, "unit": "ms",
           "better": "lower", "goal": None, "ours": ours, "baseline": base}
    with open(os.environ["LUMI_BENCH_ROWS"], "a") as fh:
        fh.write(json.dumps(row) + "\n")


if __name__ == "__main__":
    main(sys.argv)
