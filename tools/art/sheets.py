#!/usr/bin/env python3
"""Renders contact sheets of the generated art with the svg_preview tool.

usage: python3 tools/art/sheets.py [PREVIEW_BINARY] [OUT_DIR]
Defaults: build-art/tools/svg_preview and /tmp/lumi_sheets.
"""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

PALETTES = {
    "gold": ["d4a53c", "f2f2f2", "e0115f"],
    "silver": ["c8ccd4", "7fb4e8", "ffffff"],
    "rose": ["e8a0a8", "ffffff", "b07cd8"],
    "default": ["5a5f69", "896e24", "576573"],
}
JEWEL_TINTS = ["ffffff", "e0115f", "3a7bd5", "2ecc71", "f5c542", "9b59b6"]


def run(args):
    subprocess.run(args, check=True)


def main():
    prev = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-art", "tools", "svg_preview")
    out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/lumi_sheets"
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(ASSETS, "catalogue.json"), encoding="utf-8") as fh:
        cat = json.load(fh)
    jobs = []
    base_pngs = {p: [] for p in PALETTES}
    for pal, cols in PALETTES.items():
        for b in cat["bases"]:
            layers = ["%s/tiara/base/%d_%d.svg:%s" % (ASSETS, b["id"], k, cols[k - 1]) for k in range(1, b["colorType"] + 1)]
            png = os.path.join(out, "base_%s_%d.png" % (pal, b["id"]))
            jobs.append([prev, png, "450", "330", "--bg", "6a6a78"] + layers)
            base_pngs[pal].append(png)
    jewel_pngs = {t: [] for t in JEWEL_TINTS}
    for t in JEWEL_TINTS:
        for j in cat["jewels"]:
            png = os.path.join(out, "jewel_%s_%d.png" % (t, j["id"]))
            jobs.append([prev, png, "96", "96", "--bg", "707080", "%s/tiara/jewel/%d.svg:%s" % (ASSETS, j["id"], t)])
            jewel_pngs[t].append(png)
    back_pngs = []
    for p in cat["patterns"]:
        src = os.path.join(ASSETS, "back", "%d.svg" % p["id"])
        if os.path.exists(src):
            png = os.path.join(out, "back_%d.png" % p["id"])
            jobs.append([prev, png, "288", "512", "--bg", "c06080", src + ":ffe0f0"])
            back_pngs.append(png)
    ui_pngs = []
    uidir = os.path.join(ASSETS, "ui")
    for name in sorted(os.listdir(uidir)) if os.path.isdir(uidir) else []:
        if not name.endswith(".svg"):
            continue
        src = os.path.join(uidir, name)
        png = os.path.join(out, "ui_%s.png" % name[:-4])
        if name in ("title_back.svg", "editor_back.svg"):
            jobs.append([prev, png, "288", "512", src])
        elif name == "logo.svg":
            jobs.append([prev, png, "600", "260", "--bg", "402050", src])
        else:
            jobs.append([prev, png, "96", "96", "--bg", "7a4a9a", src + ":ffffff"])
        ui_pngs.append(png)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as ex:
        list(ex.map(run, jobs))
    for pal, pngs in base_pngs.items():
        run(["montage"] + pngs + ["-tile", "5x", "-geometry", "+4+4", "-background", "#333", os.path.join(out, "sheet_bases_%s.png" % pal)])
    for t, pngs in jewel_pngs.items():
        run(["montage"] + pngs + ["-tile", "12x", "-geometry", "+2+2", "-background", "#707080", os.path.join(out, "sheet_jewels_%s.png" % t)])
    if back_pngs:
        run(["montage"] + back_pngs + ["-tile", "6x", "-geometry", "+4+4", "-background", "#333", os.path.join(out, "sheet_backs.png")])
    if ui_pngs:
        run(["montage"] + ui_pngs + ["-tile", "10x", "-geometry", "+3+3", "-background", "#333", os.path.join(out, "sheet_ui.png")])
    print(out)


if __name__ == "__main__":
    main()
