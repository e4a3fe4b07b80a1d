#!/usr/bin/env python3
"""Writes signed and later-changed PDFs with the pyHanko library, for the tests that compare
our verdicts with pyHanko's. Every change is one incremental revision appended to IN.

  pyhanko_make.py sign IN OUT P12 PASSWORD FIELD [--certify P] [--md ALGO] [--lock NAME]
                   [--ignore-certification]
      --lock: the new signature field locks the field NAME (FieldMDP /Include);
      --ignore-certification: sign even where the certification forbids it (an attacker's file)
      --open-password PW: IN is protected with the user password PW (the output stays so)
  pyhanko_make.py fill IN OUT FIELD VALUE        set a text field's /V (no new appearance)
  pyhanko_make.py annotate IN OUT                add a square annotation to page 1
  pyhanko_make.py add-text-field IN OUT NAME     add an empty text field with a widget on page 1
  pyhanko_make.py doc-timestamp IN OUT P12 PASSWORD
      a document timestamp whose token the identity signs as its own authority (whatever
      its certificate is for: an attacker's authority)
Run with the test-only environment's interpreter (tools/setup_test_python.sh).
"""
import logging
import sys
import warnings

warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)

from pyhanko.pdf_utils import generic  # noqa: E402
from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter  # noqa: E402
from pyhanko.sign import fields, signers  # noqa: E402

N = generic.NameObject


def rect(*v):
    return generic.ArrayObject([generic.FloatObject(x) for x in v])


def write(writer, out):
    with open(out, "wb") as f:
        writer.write(f)


def open_writer(path):
    return IncrementalPdfFileWriter(open(path, "rb"), strict=False)


def first_page(writer):
    # The reference, so that a widget's /P names the page instead of holding a copy of it.
    return writer.root["/Pages"]["/Kids"].raw_get(0)


def add_annot(writer, page_ref, annot_ref):
    page = page_ref.get_object()
    annots = page.get("/Annots")
    if annots is None:
        page[N("/Annots")] = generic.ArrayObject([annot_ref])
        writer.update_container(page)
    elif isinstance(page.raw_get("/Annots"), generic.IndirectObject):
        annots.append(annot_ref)
        writer.mark_update(page.raw_get("/Annots"))
    else:
        annots.append(annot_ref)
        writer.update_container(page)


def sign(args):
    inp, out, p12, password, field = args[:5]
    certify = None
    md = None
    lock = None
    open_password = None
    rest = args[5:]
    while rest:
        if rest[0] == "--ignore-certification":
            signers.PdfSigner._enforce_certification_constraints = lambda self, reader: None
            rest = rest[1:]
            continue
        if rest[0] == "--open-password":
            open_password = rest[1]
        elif rest[0] == "--certify":
            certify = int(rest[1])
        elif rest[0] == "--md":
            md = rest[1]
        elif rest[0] == "--lock":
            lock = rest[1]
        rest = rest[2:]
    signer = signers.SimpleSigner.load_pkcs12(p12, passphrase=password.encode())
    meta = signers.PdfSignatureMetadata(
        field_name=field,
        md_algorithm=md,
        certify=certify is not None,
        docmdp_permissions=fields.MDPPerm(certify or 2),
    )
    w = open_writer(inp)
    if open_password is not None:
        w.encrypt(open_password.encode())
    spec = None
    if lock:
        spec = fields.SigFieldSpec(
            sig_field_name=field,
            field_mdp_spec=fields.FieldMDPSpec(action=fields.FieldMDPAction.INCLUDE, fields=[lock]),
        )
    with open(out, "wb") as f:
        signers.sign_pdf(w, meta, signer=signer, output=f, new_field_spec=spec)


def fill(args):
    inp, out, name, value = args
    w = open_writer(inp)
    for ref in w.root["/AcroForm"]["/Fields"]:
        field = ref.get_object()
        if field.get("/T") == name:
            field[N("/V")] = generic.TextStringObject(value)
            w.mark_update(ref)
            break
    else:
        raise SystemExit("no field " + name)
    write(w, out)


def annotate(args):
    inp, out = args
    w = open_writer(inp)
    page_ref = first_page(w)
    annot = generic.DictionaryObject(
        {
            N("/Type"): N("/Annot"),
            N("/Subtype"): N("/Square"),
            N("/Rect"): rect(80, 660, 380, 760),
            N("/C"): generic.ArrayObject([generic.FloatObject(1), generic.FloatObject(0),
                                          generic.FloatObject(0)]),
            N("/F"): generic.NumberObject(4),
            N("/P"): page_ref,
        }
    )
    add_annot(w, page_ref, w.add_object(annot))
    write(w, out)


def add_text_field(args):
    inp, out, name = args
    w = open_writer(inp)
    page_ref = first_page(w)
    field = generic.DictionaryObject(
        {
            N("/Type"): N("/Annot"),
            N("/Subtype"): N("/Widget"),
            N("/FT"): N("/Tx"),
            N("/T"): generic.TextStringObject(name),
            N("/Rect"): rect(72, 500, 300, 530),
            N("/F"): generic.NumberObject(4),
            N("/DA"): generic.TextStringObject("/Helv 12 Tf 0 g"),
            N("/P"): page_ref,
        }
    )
    ref = w.add_object(field)
    add_annot(w, page_ref, ref)
    form = w.root.get("/AcroForm")
    if form is None:
        w.root[N("/AcroForm")] = generic.DictionaryObject({N("/Fields"): generic.ArrayObject([ref])})
        w.update_root()
    else:
        form["/Fields"].append(ref)
        raw = w.root.raw_get("/AcroForm")
        if isinstance(raw, generic.IndirectObject):
            w.mark_update(raw)
        else:
            w.update_root()
    write(w, out)


def doc_timestamp(args):
    from pyhanko.sign import timestamps

    inp, out, p12, password = args[:4]
    signer = signers.SimpleSigner.load_pkcs12(p12, passphrase=password.encode())
    authority = timestamps.DummyTimeStamper(
        tsa_cert=signer.signing_cert, tsa_key=signer.signing_key
    )
    with open(out, "wb") as f:
        signers.PdfTimeStamper(authority).timestamp_pdf(open_writer(inp), "sha256", output=f)


COMMANDS = {
    "sign": sign,
    "fill": fill,
    "annotate": annotate,
    "add-text-field": add_text_field,
    "doc-timestamp": doc_timestamp,
}

if __name__ == "__main__":
    COMMANDS[sys.argv[1]](sys.argv[2:])
