#!/usr/bin/env python3
"""Prints pyHanko's verdict on every signature and document timestamp of a PDF, as JSON.

  pyhanko_verdicts.py FILE.pdf [PASSWORD]

One entry per embedded signature, in pyHanko's order:
  {"field", "type" ("signature"|"timestamp"), "intact" (the digest matches),
   "valid" (the CMS signature verifies), "modification" (pyHanko's level in lower case:
   none, lta_updates, form_filling, annotations, other; null when not reported),
   "docmdp_ok", "md" (digest algorithm), "error" (only when pyHanko refused the signature)}
Run with the test-only environment's interpreter (tools/setup_test_python.sh).
"""
import json
import logging
import sys
import warnings

warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)

from pyhanko.pdf_utils.reader import PdfFileReader  # noqa: E402
from pyhanko.sign.validation import validate_pdf_signature, validate_pdf_timestamp  # noqa: E402
from pyhanko_certvalidator import ValidationContext  # noqa: E402


def level_name(level):
    return None if level is None else level.name.lower()


def main():
    path = sys.argv[1]
    password = sys.argv[2].encode() if len(sys.argv) > 2 else b""
    out = []
    with open(path, "rb") as f:
        reader = PdfFileReader(f, strict=False)
        if reader.encrypted:
            reader.decrypt(password)
        for sig in reader.embedded_signatures:
            kind = "timestamp" if sig.sig_object.get("/Type") == "/DocTimeStamp" else "signature"
            entry = {"field": sig.field_name, "type": kind}
            try:
                context = ValidationContext(allow_fetching=False)
                if kind == "timestamp":
                    status = validate_pdf_timestamp(sig, validation_context=context)
                else:
                    status = validate_pdf_signature(sig, context)
                entry.update(
                    intact=bool(status.intact),
                    valid=bool(status.valid),
                    modification=level_name(getattr(status, "modification_level", None)),
                    docmdp_ok=getattr(status, "docmdp_ok", None),
                    md=status.md_algorithm,
                )
            except Exception as e:  # pyHanko's refusal is part of its verdict
                entry["error"] = repr(e)
            out.append(entry)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
