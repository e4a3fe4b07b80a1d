#!/usr/bin/env python3
"""Checks the interface catalogues in src/core/i18n/catalogues against the key list.

Errors (exit 1): a catalogue whose keys differ from keys.json, an empty translation,
placeholders that differ from the key's ("{}", "{:.0f}", "{:.2f}" in the same order of kinds;
"{n}", "{N}", "{date}" by name), leading or trailing blanks not kept, a menu mnemonic "&" lost
or doubled.
Warnings: texts that would make the live switch ambiguous (two keys with one translation in a
language, a translation that is another key's translation elsewhere, a translation that is an
Italian key of another entry), a lost trailing "…" or ":", a changed number of line breaks.

  tools/check_catalogues.py            check
  tools/check_catalogues.py --sort     also rewrite every catalogue in key-list order
"""
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "src" / "core" / "i18n" / "catalogues"
CODES = ["en", "es", "fr", "de", "pt", "nl", "pl"]
PH = re.compile(r"\{[^{}]*\}")


def placeholders(text):
    found = PH.findall(text)
    positional = [p for p in found if p[1:-1].split(":")[0] == ""]
    named = sorted(p for p in found if p[1:-1].split(":")[0] != "")
    return positional, named


def mnemonics(text):
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def lead_trail(text):
    return (len(text) - len(text.lstrip(" ")), len(text) - len(text.rstrip(" ")))


def main():
    keys = json.loads((ROOT / "keys.json").read_text(encoding="utf-8"))
    errors, warnings = [], []
    if len(keys) != len(set(keys)):
        errors.append("keys.json: duplicate keys")
    cats = {}
    for code in CODES:
        cat = json.loads((ROOT / f"{code}.json").read_text(encoding="utf-8"))
        cats[code] = cat
        missing = [k for k in keys if k not in cat]
        extra = [k for k in cat if k not in set(keys)]
        for k in missing:
            errors.append(f"{code}: missing {k!r}")
        for k in extra:
            errors.append(f"{code}: not in the key list {k!r}")
        for k in keys:
            v = cat.get(k)
            if v is None:
                continue
            if not v.strip():
                errors.append(f"{code}: empty {k!r}")
                continue
            if placeholders(k) != placeholders(v):
                errors.append(f"{code}: placeholders {k!r} -> {v!r}")
            if lead_trail(k) != lead_trail(v):
                errors.append(f"{code}: blanks at the ends {k!r} -> {v!r}")
            if mnemonics(k) != mnemonics(v):
                errors.append(f"{code}: mnemonic {k!r} -> {v!r}")
            if k.endswith("…") != v.endswith("…"):
                warnings.append(f"{code}: trailing … {k!r} -> {v!r}")
            if k.rstrip().endswith(":") != v.rstrip().endswith(":"):
                warnings.append(f"{code}: trailing : {k!r} -> {v!r}")
            if k.count("\n") != v.count("\n"):
                warnings.append(f"{code}: line breaks {k!r} -> {v!r}")
        if "--sort" in sys.argv and not missing:
            ordered = {k: cat[k] for k in keys}
            ordered.update({k: cat[k] for k in sorted(extra)})
            (ROOT / f"{code}.json").write_text(
                json.dumps(ordered, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")

    # The live switch maps a shown text back to its key through every language in order.
    keyset = set(keys)
    owner = {}  # translated text -> (code, key) of the first language that has it
    for code in CODES:
        seen = {}
        for k in keys:
            v = cats[code].get(k)
            if not v or v == k:
                continue
            if v in seen and seen[v] != k:
                warnings.append(f"{code}: {seen[v]!r} and {k!r} share {v!r}")
            seen[v] = k
            if v in keyset and v != k:
                warnings.append(f"{code}: {k!r} -> {v!r}, which is an Italian key itself")
            if v in owner and owner[v][1] != k:
                first_code, first_key = owner[v]
                warnings.append(f"{code}: {k!r} -> {v!r}, already {first_key!r} in {first_code}")
            owner.setdefault(v, (code, k))

    for w in warnings:
        print("warning:", w)
    for e in errors:
        print("error:", e)
    print(f"{len(keys)} keys, {len(CODES)} catalogues, {len(errors)} errors, {len(warnings)} warnings")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
