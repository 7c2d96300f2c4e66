#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/ (run again after a
format change). Replies are signed and save files hashed with the keys of FuzzSettings.h."""
import hashlib
import json
import os

CHECK_KEY = "FuzzCheckKey12345678"
HERE = os.path.dirname(os.path.abspath(__file__))


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def compact(obj):
    return json.dumps(obj, separators=(",", ":"))


# Server form bodies: a list request, an upload with jewels, escapes, repeats and odd numbers.
signed = "uuid=0123456789abcdef&chkKey=" + md5("1700000000" + "0123456789abcdef" + CHECK_KEY) + "&sendtime=1700000000"
put("form_body_fuzz", "list", signed + "&pageCnt=1&selectMode=2&PAGEITEMCNT=6")
upload = signed + "&baseID=10001&basecolorType=1&jitemCnt=2"
for j in range(2):
    upload += "&itemID%d=%d&posX%d=-1250000&posY%d=3300000&scale%d=50000" % (j, 100 + j, j, j, j)
put("form_body_fuzz", "upload", upload)
put("form_body_fuzz", "escapes", "uuid=a%2Bb+c%zz&chkKey=%41%4&&=x&infoNo=00042&infoNo")
put("form_body_fuzz", "limits", "sendtime=-9223372036854775808&pageCnt=9223372036854775807&baseID=-0")

# Signed replies around a list page, and list pages on their own.
def page(n, jewels):
    body = {"ttlCnt": 13, "getCnt": n}
    for i in range(n):
        s = str(i)
        body.update({"infoNo" + s: 5000 + i, "baseID" + s: 10001, "basecolorType" + s: 1,
                     "goodCnt" + s: 3, "chkGood" + s: 0, "dlcnt" + s: 7, "jitemCnt" + s: jewels})
        for c in ("1", "2", "3"):
            for ch in "rgb":
                body["baseColor%s_%s%s" % (c, ch, s)] = 128
        for j in range(jewels):
            p, q = "jw" + s, str(j)
            for k in ("itemID", "itemColortype", "scale", "rotate", "posX", "posY",
                      "itemColor1_r", "itemColor1_g", "itemColor1_b",
                      "itemColor2_r", "itemColor2_g", "itemColor2_b"):
                body[p + k + q] = j + 1
    return body


def envelope(body, status=0, sub=None, t=1700000000):
    e = dict(body)
    e.update({"errorstatus": status, "sendtime": t, "chkKey": md5(str(t) + CHECK_KEY)})
    if sub is not None:
        e["errorstatusSub"] = sub
    return compact(e)


put("signed_reply_fuzz", "ok", envelope({}))
put("signed_reply_fuzz", "maintenance", envelope({}, 1, 10000))
put("signed_reply_fuzz", "page", envelope(page(2, 2)))
put("signed_reply_fuzz", "bad-key", compact({"errorstatus": 0, "sendtime": 1, "chkKey": "x"}))
put("list_reply_fuzz", "empty", compact({"ttlCnt": 0, "getCnt": 0}))
put("list_reply_fuzz", "one", compact(page(1, 3)))
put("list_reply_fuzz", "full", compact(page(6, 1)))

# Save files: none, one design, two with jewels (the check file is made by the target).
def save(designs):
    out = {"unixtime": 1700000000}
    for i, jewels in enumerate(designs):
        s = "si%d" % i
        out.update({s + "baseID": 10001 + i, s + "basecolorType": 2, s + "jitemCnt": jewels})
        for c in ("1", "2", "3"):
            for ch in "rgb":
                out["%sbaseColor%s_%s" % (s, c, ch)] = 200
        for j in range(100):
            for k in ("itemID", "icolt", "scale", "rotate", "posX", "posY", "icol1_r", "icol1_g", "icol1_b"):
                out["%sJW%d%s" % (s, j, k)] = (j + 1) if j < jewels else 0
    out["saveCnt"] = len(designs)
    return compact(out)


put("save_file_fuzz", "empty", save([]))
put("save_file_fuzz", "one", save([0]))
put("save_file_fuzz", "two", save([3, 1]))
