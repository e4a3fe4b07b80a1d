#!/usr/bin/env python3
"""Checks the interface catalogues in src/core/i18n/catalogues against the key list.

Errors (exit 1): a catalogue whose keys differ from keys.json, an empty translation,
placeholders that differ from the key's ("{}", "{:.0f}", "{:.2f}" in the same order of kinds;
"{n}", "{N}", "{date}" by name), leading or trailing blanks not kept, a menu mnemonic "&" lost
or doubled.
A key with a context ("Annulla@@cancel") is checked as its text before "@@"; a plural key
("{} pagina|{} pagine") holds the Italian forms separated by "|", and each translation holds
its language's forms (three in Polish, two elsewhere), each checked against the key's forms.
A static scan of src/ reports every literal passed to tr (tr("…"), tr("…", "context"),
tr_n("…")) that is not a key, as an error.
Warnings: texts that would make the live switch ambiguous (two keys with one translation in a
language, a translation that is another key's translation elsewhere, a translation that is an
Italian key of another entry), a lost trailing "…" or ":", a changed number of line breaks.

  tools/check_catalogues.py            check
  tools/check_catalogues.py --sort     also rewrite every catalogue in key-list order
  tools/check_catalogues.py --no-scan  leave out the scan of the sources
"""
import json
import re
import sys
from pathlib import Path

SOURCES = Path(__file__).resolve().parent.parent / "src"
ROOT = SOURCES / "core" / "i18n" / "catalogues"
CODES = ["en", "es", "fr", "de", "pt", "nl", "pl"]
PH = re.compile(r"\{[^{}]*\}")
CONTEXT = "@@"
FORMS = {"pl": 3}


def shown(key):
    """The Italian text a key shows: the key without its context."""
    return key.split(CONTEXT, 1)[0]


def pairs(key, value, code):
    """(key form, translated form) pairs to check; None when the form counts differ."""
    if "|" not in key:
        return [(shown(key), value)]
    italian, forms = key.split("|"), value.split("|")
    if len(italian) != 2 or len(forms) != FORMS.get(code, 2):
        return None
    return [(italian[0 if i == 0 else 1], f) for i, f in enumerate(forms)]


ESCAPES = {"n": "\n", "t": "\t", '"': '"', "'": "'", "\\": "\\", "0": "\0"}
CALL = re.compile(r"(?<![\w.>])(?:::)?(tr|tr_n)\s*\(")


def skip_blank(s, i):
    while i < len(s):
        if s[i].isspace():
            i += 1
        elif s.startswith("//", i):
            i = s.find("\n", i)
            i = len(s) if i < 0 else i
        elif s.startswith("/*", i):
            i = s.index("*/", i) + 2
        else:
            break
    return i


def string_literals(s, i):
    """The concatenated C++ string literals from i, or None; and the index after them."""
    parts = []
    while True:
        i = skip_blank(s, i)
        if s.startswith('u8"', i):
            i += 2
        if i >= len(s) or s[i] != '"':
            break
        i += 1
        out = []
        while s[i] != '"':
            if s[i] == "\\":
                nxt = s[i + 1]
                if nxt == "u":
                    out.append(chr(int(s[i + 2:i + 6], 16)))
                    i += 6
                    continue
                out.append(ESCAPES.get(nxt, nxt))
                i += 2
            else:
                out.append(s[i])
                i += 1
        parts.append("".join(out))
        i += 1
    return ("".join(parts) if parts else None), i


def tr_literals(text):
    """(key, line) for every literal passed to tr or tr_n in a C++ source."""
    for m in CALL.finditer(text):
        literal, j = string_literals(text, m.end())
        if literal is None:
            continue
        j = skip_blank(text, j)
        key = literal
        if m.group(1) == "tr" and j < len(text) and text[j] == ",":
            context, _ = string_literals(text, j + 1)
            if context is not None:
                key = literal + CONTEXT + context
        yield key, text.count("\n", 0, m.start()) + 1


def scan_sources(keys):
    """Errors for tr literals of src/ that are not keys (the lookup itself is left out)."""
    errors = []
    for path in sorted(SOURCES.rglob("*")):
        if path.suffix not in (".cpp", ".h") or path.parent == ROOT.parent:
            continue
        for key, line in tr_literals(path.read_text(encoding="utf-8")):
            if key not in keys:
                errors.append(f"{path.relative_to(SOURCES)}:{line}: tr text without a key {key!r}")
    return errors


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
            checked = pairs(k, v, code)
            if checked is None:
                errors.append(f"{code}: plural forms {k!r} -> {v!r}")
                continue
            for kf, vf in checked:
                if placeholders(kf) != placeholders(vf):
                    errors.append(f"{code}: placeholders {k!r} -> {v!r}")
                if lead_trail(kf) != lead_trail(vf):
                    errors.append(f"{code}: blanks at the ends {k!r} -> {v!r}")
                if mnemonics(kf) != mnemonics(vf):
                    errors.append(f"{code}: mnemonic {k!r} -> {v!r}")
                if kf.endswith("…") != vf.endswith("…"):
                    warnings.append(f"{code}: trailing … {k!r} -> {v!r}")
                if kf.rstrip().endswith(":") != vf.rstrip().endswith(":"):
                    warnings.append(f"{code}: trailing : {k!r} -> {v!r}")
                if kf.count("\n") != vf.count("\n"):
                    warnings.append(f"{code}: line breaks {k!r} -> {v!r}")
        if "--sort" in sys.argv and not missing:
            ordered = {k: cat[k] for k in keys}
            ordered.update({k: cat[k] for k in sorted(extra)})
            (ROOT / f"{code}.json").write_text(
                json.dumps(ordered, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")

    # The live switch maps a shown text back to its key through every language in order.
    keyset = set(keys)
    shown_keys = {shown(k) for k in keys}
    owner = {}  # translated text -> (code, key) of the first language that has it
    for code in CODES:
        seen = {}
        for k in keys:
            v = cats[code].get(k)
            if not v or v == shown(k) or "|" in k:
                continue
            if v in seen and seen[v] != k:
                warnings.append(f"{code}: {seen[v]!r} and {k!r} share {v!r}")
            seen[v] = k
            if v in shown_keys and v != shown(k):
                warnings.append(f"{code}: {k!r} -> {v!r}, which is an Italian key itself")
            if v in owner and owner[v][1] != k:
                first_code, first_key = owner[v]
                warnings.append(f"{code}: {k!r} -> {v!r}, already {first_key!r} in {first_code}")
            owner.setdefault(v, (code, k))

    if "--no-scan" not in sys.argv:
        errors += scan_sources(keyset)

    for w in warnings:
        print("warning:", w)
    for e in errors:
        print("error:", e)
    print(f"{len(keys)} keys, {len(CODES)} catalogues, {len(errors)} errors, {len(warnings)} warnings")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
