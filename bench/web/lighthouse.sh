#!/usr/bin/env bash
# Lighthouse 12 (npm, the one tests/web/lighthouse/ installs) in Debian's Chromium, mobile as it ships (its
# simulated mid-range phone on a slow 4G link), over the gallery's first page and a design's
# page, and the app's page / when the browser app has been built (build-web/site). The server
# runs as shipped on SQLite with 200 seeded designs, started afresh, so the first run of each
# page meets pictures not drawn yet and the later ones the kept pictures.
#   bench/web/lighthouse.sh BUILD_DIR
# Rows go to $LUMI_BENCH_ROWS (a table is printed at the end when run alone): the performance
# score and the largest contentful paint of each page, BENCH_LIGHTHOUSE_RUNS runs each (3).
set -euo pipefail
BENCH_SERVER_BIN="" source "$(dirname "$0")/../server/common.sh" "${1:-build}"
RUNS=${BENCH_LIGHTHOUSE_RUNS:-3}
PORT=${BENCH_LIGHTHOUSE_PORT:-18877}
CHROMIUM=${LUMI_CHROMIUM:-/usr/bin/chromium}
[ -x "$CHROMIUM" ] || { echo "no Chromium at $CHROMIUM (apt-get install chromium)" >&2; exit 1; }
here="$root/tests/web/lighthouse"
if [ ! -x "$here/node_modules/.bin/lighthouse" ]; then
  (cd "$here" && npm install --no-audit --no-fund >&2)
fi

bench_work_one_server lighthouse

site=()
[ -f "$root/build-web/site/index.html" ] && site=(--web "$root/build-web/site")
"$server_bin" admin seed --designs 200 --jewels 20 --db "sqlite:$work/lh.db" --settings "$root/config/settings.json" >&2
"$server_bin" --db "sqlite:$work/lh.db" --settings "$root/config/settings.json" --listen "127.0.0.1:$PORT" \
  "${site[@]}" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$PORT/healthz" && break
  sleep 0.1
done

pages=(/gallery /d/1)
[ ${#site[@]} -gt 0 ] && pages=(/ "${pages[@]}")
for page in "${pages[@]}"; do
  for run in $(seq 1 "$RUNS"); do
    CHROME_PATH="$CHROMIUM" "$here/node_modules/.bin/lighthouse" "http://127.0.0.1:$PORT$page" --quiet \
      --only-categories=performance --output=json --output-path="$work/lh-$run.json" \
      --chrome-flags="--headless=new --no-sandbox --disable-gpu" >&2 || { echo "lighthouse failed on $page" >&2; exit 1; }
  done
  python3 - "$page" "$RUNS" "$work" <<'PY'
import json, os, sys
page, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
reports = [json.load(open(os.path.join(work, "lh-%d.json" % r))) for r in range(1, runs + 1)]
scores = [100 * r["categories"]["performance"]["score"] for r in reports]
lcp = [r["audits"]["largest-contentful-paint"]["numericValue"] for r in reports]
tbt = [r["audits"]["total-blocking-time"]["numericValue"] for r in reports]
print("lighthouse %s: scores %s, LCP ms %s, TBT ms %s" % (page, scores, [round(v) for v in lcp],
      [round(v) for v in tbt]), file=sys.stderr)
with open(os.environ["LUMI_BENCH_ROWS"], "a") as fh:
    fh.write(json.dumps({"name": "lighthouse mobile %s: performance score" % page, "unit": "", "better": "higher",
                         "goal": 90, "ours": scores, "baseline": []}) + "\n")
    fh.write(json.dumps({"name": "lighthouse mobile %s: largest contentful paint" % page, "unit": "ms",
                         "better": "lower", "goal": 2500 if page == "/" else None, "ours": lcp,
                         "baseline": []}) + "\n")
PY
done

print_own_rows
