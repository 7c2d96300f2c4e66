#!/usr/bin/env python3
"""List latency by page depth, for the growth rows of bench/server/run.sh.

  growth.py PORT CHECK_KEY BACKEND DESIGNS REPEATS

Against a running lumitrove-server holding DESIGNS designs, in the most-liked order (six a
page): page 1, page 1000, page 100000 and the last page, each where it exists. Every timed
request is a cache miss: a download just before it raised the listing version, and the page
was last read longer ago than the server's listing lag, so the page is read from the store. Two ways in:
  - after the page before it (the app's way: "next page"), which leaves a known place right
    before the timed page, so keyset paging seeks there;
  - cold, with no place known at the page's version, so it starts from the nearest place that
    the store's last walk of the order noted (the walk before the write; a new one follows it
    in the background).
Before timing, each deep page is asked for until the store's first walk of the order has ended
(until it comes within twice page 1's time, or twenty seconds have passed).
Each sample is one request on a kept-alive connection. Appends rows to $LUMI_BENCH_ROWS.
"""
import hashlib
import http.client
import json
import os
import sys
import time
import urllib.parse

PER_PAGE = 6
MODE = 2
# Past the server's listing lag (half a second): a page kept longer is read again, so a timed
# page that was read this long ago is a miss even though the write was elsewhere.
PAST_LAG = 0.7


def main(argv):
    port, key, backend, designs, repeats = int(argv[1]), argv[2], argv[3], int(argv[4]), int(argv[5])
    conn = http.client.HTTPConnection("127.0.0.1", port)

    def post(script, fields):
        body = urllib.parse.urlencode(fields)
        conn.request("POST", "/tiara/" + script, body, {"Content-Type": "application/x-www-form-urlencoded"})
        reply = conn.getresponse().read()
        return json.loads(reply)

    uuid = post("app_init.php", {"uuid": "", "osInfo": "bench", "sendtime": "0", "OS": "20"})["uuid"]
    now = str(int(time.time()))
    envelope = {"uuid": uuid, "chkKey": hashlib.md5((now + uuid + key).encode()).hexdigest(), "sendtime": now}

    def page(n, mode=MODE):
        j = post("app_getDataListTiara.php", dict(envelope, PAGEITEMCNT=PER_PAGE, pageCnt=n, selectMode=mode))
        if j.get("errorstatus") != 0:
            raise SystemExit("list page %d failed: %s" % (n, str(j)[:200]))
        return j

    # Designs to download, one per version change: the newest ones.
    pool = []
    for n in range(1, 100):
        j = page(n, 1)
        pool += [j["infoNo%d" % i] for i in range(j["getCnt"])]
    if not pool:
        raise SystemExit("no designs listed")

    def bump():
        j = post("app_updataDLItemTiara.php", dict(envelope, infoNo=pool.pop()))
        if j.get("errorstatus") != 0:
            raise SystemExit("download failed: %s" % str(j)[:200])

    def timed(n):
        t = time.perf_counter()
        j = page(n)
        ms = (time.perf_counter() - t) * 1000
        if n > 1 and j["getCnt"] == 0:
            raise SystemExit("page %d is empty" % n)
        return ms

    last = (page(1)["ttlCnt"] + PER_PAGE - 1) // PER_PAGE
    pages = sorted({p for p in (1000, 100000, last) if 1 < p <= last})
    # The first walk of the order: asked for by the first deep page, read in the background.
    bump()
    fast = timed(1)
    for p in pages:
        for _ in range(30):
            time.sleep(PAST_LAG)
            bump()
            if timed(p) <= 2 * fast:
                break
    time.sleep(PAST_LAG)
    first, after, cold = [], {p: [] for p in pages}, {p: [] for p in pages}
    for _ in range(repeats):  # interleaved: page 1, then each deep page both ways
        bump()
        first.append(timed(1))
        for p in pages:
            bump()
            page(p - 1)
            after[p].append(timed(p))
            time.sleep(PAST_LAG)
            bump()
            cold[p].append(timed(p))

    label = "%dk" % (designs // 1000) if designs < 1000000 else "%dM" % (designs // 1000000)
    rows = [{"name": "growth %s %s designs: page 1, miss" % (backend, label), "unit": "ms", "better": "lower",
             "goal": None, "ours": first, "baseline": []}]
    for p in pages:
        what = "last page %d" % p if p == last else "page %d" % p
        rows.append({"name": "growth %s %s: %s after the one before, vs page 1" % (backend, label, what),
                     "unit": "ms", "better": "lower", "goal": 2.0, "ours": after[p], "baseline": first})
        rows.append({"name": "growth %s %s: %s, right after a write, vs page 1" % (backend, label, what),
                     "unit": "ms", "better": "lower", "goal": 2.0, "ours": cold[p], "baseline": first})
    with open(os.environ["LUMI_BENCH_ROWS"], "a", encoding="utf-8") as fh:
        for r in rows:
            fh.write(json.dumps(r) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
