#!/usr/bin/env python3
"""Regenerates the app's art and parts catalogue.

usage: python3 tools/art/gen.py [--only jewels|bases|backs|ui|catalogue]... [--out ASSETS_DIR]
Writes into assets/ of the repository (or ASSETS_DIR). Output is deterministic, and every SVG
of the folders it writes comes from here: it removes the ones it does not make.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

import jewels  # noqa: E402
import bases  # noqa: E402
import backs  # noqa: E402
import ui  # noqa: E402

JEWEL_ID0 = 100000
BASE_ID0 = 10000
PATTERN_NONE = 110001


def ensure(path):
    os.makedirs(path, exist_ok=True)
    return path


def clean(folder, suffix=".svg"):
    if not os.path.isdir(folder):
        return
    for name in os.listdir(folder):
        if name.endswith(suffix):
            os.remove(os.path.join(folder, name))


def gen_jewels():
    out = ensure(os.path.join(ASSETS, "tiara", "jewel"))
    clean(out)
    entries = []
    for i, (name, scale, fn) in enumerate(jewels.JEWELS):
        doc = jewels.new()
        fn(doc)
        jid = JEWEL_ID0 + i
        doc.save(os.path.join(out, "%d.svg" % jid))
        entries.append({"id": jid, "colorType": 1, "scale": scale, "name": name})
    return entries


def gen_bases():
    out = ensure(os.path.join(ASSETS, "tiara", "base"))
    clean(out)
    entries = []
    for i, (name, ctype, fn) in enumerate(bases.BASES):
        bid = BASE_ID0 + i
        layers = fn()
        assert len(layers) == ctype, name
        for k, doc in enumerate(layers, start=1):
            doc.save(os.path.join(out, "%d_%d.svg" % (bid, k)))
        entries.append({"id": bid, "colorType": ctype, "name": name})
    return entries


def gen_backs():
    out = ensure(os.path.join(ASSETS, "back"))
    clean(out)
    entries = []
    for i, (name, fn) in enumerate(backs.PATTERNS):
        pid = PATTERN_NONE + 1 + i
        fn().save(os.path.join(out, "%d.svg" % pid))
        entries.append({"id": pid, "name": name})
    first = [e for e in entries if e["name"] in backs.PALETTE_FIRST]
    return [{"id": PATTERN_NONE, "name": "None"}] + first + [e for e in entries if e not in first]


def gen_ui():
    out = ensure(os.path.join(ASSETS, "ui"))
    clean(out)
    for name, doc in ui.all_docs():
        doc.save(os.path.join(out, name + ".svg"))


def main(argv):
    only = set()
    i = 0
    while i < len(argv):
        if argv[i] == "--only" and i + 1 < len(argv):
            only.add(argv[i + 1])
            i += 2
        elif argv[i] == "--out" and i + 1 < len(argv):
            global ASSETS
            ASSETS = os.path.abspath(argv[i + 1])
            i += 2
        else:
            i += 1
    want = (lambda k: not only or k in only)
    cat_path = os.path.join(ASSETS, "catalogue.json")
    cat = {}
    if os.path.exists(cat_path):
        with open(cat_path, encoding="utf-8") as fh:
            cat = json.load(fh)
    if want("bases") or want("catalogue"):
        cat["bases"] = gen_bases() if want("bases") else [
            {"id": BASE_ID0 + i, "colorType": c, "name": n} for i, (n, c, _) in enumerate(bases.BASES)]
    if want("jewels") or want("catalogue"):
        cat["jewels"] = gen_jewels() if want("jewels") else [
            {"id": JEWEL_ID0 + i, "colorType": 1, "scale": s, "name": n} for i, (n, s, _) in enumerate(jewels.JEWELS)]
    if want("backs") or want("catalogue"):
        cat["patterns"] = gen_backs() if want("backs") else [{"id": PATTERN_NONE, "name": "None"}] + [
            {"id": PATTERN_NONE + 1 + i, "name": n} for i, (n, _) in enumerate(backs.PATTERNS)]
    if want("ui"):
        gen_ui()
    ordered = {"bases": cat.get("bases", []), "jewels": cat.get("jewels", []), "patterns": cat.get("patterns", [])}
    assert len(ordered["bases"]) == 15, len(ordered["bases"])
    assert len(ordered["jewels"]) == 86, len(ordered["jewels"])
    with open(cat_path, "w", encoding="utf-8") as fh:
        fh.write(json.dumps(ordered, indent=1) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
