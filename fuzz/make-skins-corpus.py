#!/usr/bin/env python3
"""Writes the seed corpus of the skin archive fuzzer: small archives of the shapes an import
meets (manifest at the root or one folder down, metadata folders, folder entries, stored and
deflated entries, unsafe names). Run from anywhere; the files go to fuzz/corpus/skins."""
import io
import json
import pathlib
import zipfile

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "skins"
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(32))


def manifest(skin_id, states=None):
    states = states or {"idle": "idle.png"}
    return json.dumps({
        "id": skin_id, "name": "seed", "type": "image-pose",
        "states": {pose: {"file": f, "effect": "breathe"} for pose, f in states.items()},
    }).encode()


def archive(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


SEEDS = {
    "root-deflated": archive([("skin.json", manifest("maid")), ("idle.png", PNG)]),
    "root-stored": archive([("skin.json", manifest("maid")), ("idle.png", PNG)], zipfile.ZIP_STORED),
    "top-folder": archive([("maid/", b""), ("maid/skin.json", manifest("maid")), ("maid/idle.png", PNG),
                           ("__MACOSX/maid/._idle.png", b"meta")]),
    "backslashes": archive([("maid\\skin.json", manifest("maid", {"idle": "anim\\idle.png"})),
                            ("maid\\anim\\idle.png", PNG), ("maid\\anim\\", b"")]),
    "two-deep": archive([("a/b/skin.json", manifest("maid")), ("a/b/idle.png", PNG)]),
    "many-poses": archive([("skin.json", manifest("maid", {p: p + ".webp" for p in
                                                           ["idle", "working", "lunch", "off", "poke"]}))]
                          + [(p + ".webp", PNG) for p in ["idle", "working", "lunch", "off", "poke"]]),
    "parent-name": archive([("skin.json", manifest("maid")), ("idle.png", PNG), ("../escape.png", PNG)]),
    "absolute-name": archive([("skin.json", manifest("maid")), ("idle.png", PNG), ("/abs/escape.png", PNG)]),
    "drive-name": archive([("skin.json", manifest("maid")), ("C:\\escape.png", PNG)]),
    "reserved-id": archive([("skin.json", manifest("shiba")), ("idle.png", PNG)]),
    "bad-id": archive([("skin.json", manifest("my maid")), ("idle.png", PNG)]),
    "unsafe-picture": archive([("skin.json", manifest("maid", {"idle": "../idle.png"}))]),
    "broken-json": archive([("skin.json", b'{"id": "maid", "states": {')]),
    "zeros": archive([("skin.json", manifest("maid")), ("idle.png", PNG), ("fill.bin", bytes(64 * 1024))]),
}

if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (OUT / (name + ".zip")).write_bytes(data)
    print(f"{len(SEEDS)} seeds in {OUT.relative_to(OUT.parents[2])}")
