// Revisions an attacker appends to one of our own signatures so that the page a reader shows
// is no longer the page that was signed. Each file is built by hand (raw objects and a
// cross-reference section written here), the verdict is read from list_signatures and from
// morvena-cli verify, and poppler's pdftoppm shows that the page really differs.
#include "core/platform/errors.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Signs a small contract, appends handwritten revisions to the signed bytes, and checks how the
// first signature is then judged. build_base makes the contract, and append_revision turns a list
// of RawObject entries into an incremental update that leaves the earlier bytes as they are. The
// first two tests cover revisions that must be reported as changes and revisions that count as
// mere signing; the third repeats some changes on certified documents, where the permission
// decides. Object numbers are read from the signed file with qpdf, and new objects start at the
// trailer's /Size. The tests share one temporary directory and one identity.
struct RawObject {
  int number = 0;
  int generation = 0;
  QByteArray body;   // written as "N G obj <body> endobj"
  bool free = false; // a free entry instead of a body
  qlonglong at = -1; // an entry pointing at this offset instead of a new body
};

// /Length counts the data alone, not the line break before endstream: FORGED_TEXT gives 42. The
// entries passed in must not hold a /Length of their own.
QByteArray stream_body(const QByteArray& dict_entries, const QByteArray& data) {
  return "<< " + dict_entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
         data + "\nendstream";
}

// Needs an indirect object; qpdf reports number 0 for a direct one, which would make a useless
// reference.
QByteArray ref(QPDFObjectHandle o) {
  return QByteArray::number(o.getObjectID()) + " " + QByteArray::number(o.getGeneration()) + " R";
}

// `base` followed by one revision holding `objects`, a cross-reference table with one
// subsection per entry, and a trailer whose /Root and /Info are the base's unless given.
QByteArray append_revision(const QByteArray& base, const QList<RawObject>& objects,
                           QByteArray root = {}, QByteArray info = {}) {
  // qpdf only reads the trailer here. The result is assembled as text from the untouched base,
  // since writing it through qpdf would move the signed bytes and break the signature.
  QPDF doc;
  doc.setSuppressWarnings(true);
  doc.processMemoryFile("base", base.constData(), size_t(base.size()));
  if (root.isEmpty())
    root = ref(doc.getTrailer().getKey("/Root"));
  // An /Info written directly in the trailer has no reference to repeat, so it is left out of the
  // new trailer.
  if (info.isEmpty() && doc.getTrailer().getKey("/Info").isIndirect())
    info = ref(doc.getTrailer().getKey("/Info"));
  // The last startxref belongs to the newest revision. Skipping the 9 letters of the keyword and
  // taking the first line after it turns "startxref", "1234", "%%EOF" into 1234, which becomes
  // /Prev and links the new table to the older ones.
  const qsizetype start = base.lastIndexOf("startxref");
  const QByteArray prev = base.mid(start + 9).trimmed().split('\n').value(0).trimmed();
  int size = int(doc.getTrailer().getKey("/Size").getIntValue());
  QByteArray out = base;
  if (!out.endsWith('\n'))
    out += '\n';
  QList<QPair<const RawObject*, qlonglong>> entries;
  for (const RawObject& o : objects) {
    // /Size has to be one more than the highest object number: with a base size of 30, new objects
    // 30 and 31 raise it to 32, while rewriting object 5 leaves it at 30.
    size = std::max(size, o.number + 1);
    qlonglong at = o.at;
    // Only an entry that is neither free nor given an offset gets a body. Its offset is taken
    // before the body is written, and counts from the start of the file because out begins with
    // the base.
    if (!o.free && at < 0) {
      at = out.size();
      out += QByteArray::number(o.number) + " " + QByteArray::number(o.generation) + " obj\n" +
             o.body + "\nendobj\n";
    }
    // Stores a pointer into the caller's list, which stays unchanged until the table is written.
    entries.append({&o, at});
  }
  const qsizetype xref_at = out.size();
  out += "xref\n";
  // One subsection per object means that the numbers need not be sorted or consecutive. Each entry
  // must be exactly 20 bytes, as readers find entries by position: offset 1234 with generation 0
  // is written as 0000001234 00000 n, followed by a two-byte line end.
  for (const auto& [o, at] : entries) {
    out += QByteArray::number(o->number) + " 1\n";
    // A free entry carries the generation the number would have if used again, so freeing
    // generation 0 writes 00001.
    out += o->free ? QByteArray("0000000000 ") +
                         QByteArray::number(o->generation + 1).rightJustified(5, '0') + " f\r\n"
                   : QByteArray::number(at).rightJustified(10, '0') + " " +
                         QByteArray::number(o->generation).rightJustified(5, '0') + " n\r\n";
  }
  out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root " + root +
         (info.isEmpty() ? QByteArray() : " /Info " + info) + " /Prev " + prev +
         " >>\nstartxref\n" + QByteArray::number(xref_at) + "\n%%EOF\n";
  return out;
}

const QByteArray FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A dictionary's text with the keys of `values` set to the texts given.
QByteArray with_keys(QPDFObjectHandle o, const QList<QPair<const char*, QByteArray>>& values) {
  // Works on a copy so that the handle's own dictionary stays as it was read. The copy is also
  // direct, so unparse gives the dictionary's text and not a reference to it. Old entries are
  // removed first, otherwise the key would appear twice.
  QPDFObjectHandle copy = o.shallowCopy();
  for (const auto& [key, value] : values)
    copy.removeKey(key);
  QByteArray text = QByteArray::fromStdString(copy.unparse()).trimmed();
  text.chop(2); // the closing ">>"
  for (const auto& [key, value] : values)
    text += " " + QByteArray(key) + " " + value;
  return text + " >>";
}
QByteArray with_key(QPDFObjectHandle o, const char* key, const QByteArray& value) {
  return with_keys(o, {{key, value}});
}

// The first widget of `pdf` whose field is named `name`.
QPDFObjectHandle widget_named(QPDF& pdf, const char* name) {
  // Looks at the first page only, and at a name held by the widget itself; a name inherited from a
  // parent field is not found.
  QPDFObjectHandle page = pdf.getAllPages()[0];
  for (QPDFObjectHandle a : page.getKey("/Annots").getArrayAsVector())
    if (a.getKey("/T").isString() && a.getKey("/T").getUTF8Value() == name)
      return a;
  // An uninitialised handle when no widget matches, so callers must ask for a name the document
  // has.
  return {};
}

// `bytes` with a revision that puts a FreeText annotation (a white box saying PAY 999 EUR)
// over the text of page 1: a plain annotation, no field.
QByteArray annotated(const QByteArray& bytes);
// `bytes` with a revision that fills the text field "Importo" with "999 EUR" and its new
// appearance.
QByteArray filled(const QByteArray& bytes);
// The signed and the changed text sit at the same spot and differ only in the amount, so a render
// tells them apart by those digits.
const QByteArray TRUE_TEXT = "BT /F1 24 Tf 72 700 Td (PAY 100 EUR) Tj ET";
const QByteArray FORGED_TEXT = "BT /F1 24 Tf 72 700 Td (PAY 999 EUR) Tj ET";

// The document that gets signed: page 1 draws a red and an overlapping blue square and a text
// through an indirect /Contents array, plus a text shown only when an optional-content
// membership says so (it is off); it carries an empty signature field "Approval"; the page
// tree's /Kids is an indirect array of two pages. Its first revision had a different text in
// the first content stream (an older body an attacker can point back to).
struct Base {
  QByteArray bytes;
  qlonglong older_body_at = -1; // offset of the first content stream's older body
};

// Works in two steps: qpdf writes a first revision with the wrong amount, then append_revision
// replaces that one stream. The result is what gets signed, so the older body lies inside the
// signed bytes without being shown. The arrays that the tests rewrite are made indirect on
// purpose, so that each can be replaced without touching the page or the catalogue.
Base build_base() {
  QPDF pdf;
  pdf.emptyPDF();
  auto indirect = [&](const QByteArray& text) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(text.toStdString()));
  };
  auto stream = [&](const QByteArray& data) {
    return QPDFObjectHandle::newStream(&pdf, data.toStdString());
  };
  QPDFObjectHandle font = indirect(FONT);
  QPDFObjectHandle oc1 = indirect("<< /Type /OCG /Name (Void) >>");
  // Separate from the catalogue's list below although both hold the same group: this array decides
  // what the membership looks at, the other which groups the document declares.
  QPDFObjectHandle members = pdf.makeIndirectObject(QPDFObjectHandle::newArray({oc1}));
  QPDFObjectHandle ocmd = indirect("<< /Type /OCMD /P /AnyOn >>");
  ocmd.replaceKey("/OCGs", members);
  QPDFObjectHandle all_ocgs = pdf.makeIndirectObject(QPDFObjectHandle::newArray({oc1}));
  QPDFObjectHandle ocprops = QPDFObjectHandle::parse("<< /D << /BaseState /ON >> >>");
  ocprops.replaceKey("/OCGs", all_ocgs);
  // /OFF overrides the base state for this one group. The membership's /AnyOn then finds no group
  // that is on, and VOID stays hidden; a further group not listed in /OFF would be on and reveal
  // it.
  ocprops.getKey("/D").replaceKey("/OFF", QPDFObjectHandle::newArray({oc1}));
  pdf.getRoot().replaceKey("/OCProperties", ocprops);

  // The older body, with the wrong amount and no red square. It is replaced further down, before
  // signing.
  QPDFObjectHandle a = stream(FORGED_TEXT);
  // Blue covers x 200 to 400 and y 400 to 600, the red square of the first stream x 100 to 300 and
  // y 300 to 500. They share x 200 to 300 and y 400 to 500, where the stream drawn later wins, so
  // the order of /Contents is visible.
  QPDFObjectHandle b = stream("0 0 1 rg 200 400 200 200 re f");
  QPDFObjectHandle c = stream("/OC /M BDC BT /F1 24 Tf 72 600 Td (VOID) Tj ET EMC");
  QPDFObjectHandle contents = pdf.makeIndirectObject(QPDFObjectHandle::newArray({a, b, c}));
  QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> /Properties << >> >>");
  resources.getKey("/Font").replaceKey("/F1", font);
  resources.getKey("/Properties").replaceKey("/M", ocmd);
  QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
  auto page = [&](QPDFObjectHandle content) {
    QPDFObjectHandle p = indirect("<< /Type /Page /MediaBox [0 0 612 792] >>");
    p.replaceKey("/Parent", pages);
    p.replaceKey("/Resources", resources);
    p.replaceKey("/Contents", content);
    return p;
  };
  QPDFObjectHandle p1 = page(contents);
  // A page filled with green, so that swapping the two pages cannot go unnoticed in a render of
  // page 1.
  QPDFObjectHandle p2 = page(stream("0 1 0 rg 0 0 612 792 re f"));
  // Has neither a value nor an appearance: an unsigned field that draws nothing until a revision
  // gives it something to draw.
  QPDFObjectHandle approval = indirect("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Approval) "
                                       "/Rect [300 100 500 150] /F 4 >>");
  approval.replaceKey("/P", p1);
  // The appearance shows the same 100 EUR as the field's /V, so value and picture agree when the
  // document is signed.
  QPDFObjectHandle amount_ap = stream("BT /F1 12 Tf 4 8 Td (100 EUR) Tj ET");
  amount_ap.replaceDict(QPDFObjectHandle::parse(
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << >> >> >>"));
  amount_ap.getDict().getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
  QPDFObjectHandle amount = indirect("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Importo) "
                                     "/V (100 EUR) /Rect [300 200 500 230] /F 4 "
                                     "/DA (/F1 12 Tf 0 g) >>");
  amount.replaceKey("/P", p1);
  amount.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
  amount.getKey("/AP").replaceKey("/N", amount_ap);
  p1.replaceKey("/Annots", QPDFObjectHandle::newArray({approval, amount}));
  // The page tree is filled by hand, so /Kids and /Count have to be set together.
  pages.replaceKey("/Kids", pdf.makeIndirectObject(QPDFObjectHandle::newArray({p1, p2})));
  pages.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
  QPDFObjectHandle acroform = QPDFObjectHandle::parse("<< /SigFlags 3 >>");
  acroform.replaceKey("/Fields", QPDFObjectHandle::newArray({approval, amount}));
  pdf.getRoot().replaceKey("/AcroForm", acroform);
  // Indirect, so that append_revision can carry the reference forward and a test can rewrite the
  // dictionary under its own number.
  pdf.getTrailer().replaceKey("/Info", indirect("<< /Title (Contract) >>"));

  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.setStaticID(true);
  // Without object streams qpdf writes a plain cross-reference table, the kind append_revision
  // continues, and every object has a file offset of its own, which older_body_at needs.
  w.setObjectStreamMode(qpdf_o_disable);
  w.write();
  std::shared_ptr<Buffer> buf = w.getBufferSharedPointer();
  Base out;
  const QByteArray first(reinterpret_cast<const char*>(buf->getBuffer()),
                         qsizetype(buf->getSize()));

  // The second revision gives the first content stream its true text and the red square.
  QPDF reread;
  // The file is read again because the writer assigns its own object numbers; handles from the
  // document built above do not tell which numbers the file uses.
  reread.processMemoryFile("first", first.constData(), size_t(first.size()));
  QPDFObjectHandle first_page = reread.getAllPages()[0];
  QPDFObjectHandle first_stream = first_page.getKey("/Contents").getArrayItem(0);
  // Stays correct in every later file, since signing and the appended revisions only add bytes
  // after this point.
  out.older_body_at = qlonglong(reread.getXRefTable().at(first_stream.getObjGen()).getOffset());
  out.bytes =
      append_revision(first, {{first_stream.getObjectID(), 0,
                               stream_body("", "1 0 0 rg 100 300 200 200 re f " + TRUE_TEXT)}});
  return out;
}

QByteArray annotated(const QByteArray& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("signed", bytes.constData(), size_t(bytes.size()));
  QPDFObjectHandle page = pdf.getAllPages()[0];
  QPDFObjectHandle font = page.getKey("/Resources").getKey("/Font").getKey("/F1");
  // /Size is the first unused number: the annotation takes it and its appearance the one after.
  const int next = int(pdf.getTrailer().getKey("/Size").getIntValue());
  const QByteArray annot = QByteArray::number(next) + " 0 R";
  QByteArray items;
  for (QPDFObjectHandle a : page.getKey("/Annots").getArrayAsVector())
    items += ref(a) + " ";
  // The box is 300 by 60 points, like the appearance's /BBox, so nothing is scaled. The text at 12
  // 20 inside it lands at 60 + 12 = 72 and 680 + 20 = 700, right over the signed amount.
  QList<RawObject> objects{
      {next, 0,
       "<< /Type /Annot /Subtype /FreeText /Rect [60 680 360 740] /F 4 /DA (/F1 24 Tf 0 g) "
       "/Contents (PAY 999 EUR) /AP << /N " +
           QByteArray::number(next + 1) + " 0 R >> >>"},
      {next + 1, 0,
       stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 60] /Resources << /Font << /F1 " +
                       ref(font) + " >> >>",
                   "1 1 1 rg 0 0 300 60 re f 0 g BT /F1 24 Tf 12 20 Td (PAY 999 EUR) Tj ET")}};
  QPDFObjectHandle annots = page.getKey("/Annots");
  // Rewrites the smallest indirect object that holds the list: the array itself when it has a
  // number, otherwise the whole page with a new /Annots.
  if (annots.isIndirect())
    objects.append({annots.getObjectID(), 0, "[" + items + annot + "]"});
  else
    objects.append({page.getObjectID(), 0, with_key(page, "/Annots", "[" + items + annot + "]")});
  return append_revision(bytes, objects);
}

QByteArray filled(const QByteArray& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("signed", bytes.constData(), size_t(bytes.size()));
  // The document must have an "Importo" widget on page 1, as the one from build_base does.
  QPDFObjectHandle amount = widget_named(pdf, "Importo");
  QPDFObjectHandle page = pdf.getAllPages()[0];
  QPDFObjectHandle font = page.getKey("/Resources").getKey("/Font").getKey("/F1");
  const int next = int(pdf.getTrailer().getKey("/Size").getIntValue());
  // The widget keeps its number and gets /V and /AP together, so that the stored value and the
  // drawn one both become 999 EUR. The appearance is a new object; the old one stays in the file,
  // no longer used by the widget.
  return append_revision(
      bytes, {{next, 0,
               stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font "
                           "<< /F1 " +
                               ref(font) + " >> >>",
                           "BT /F1 12 Tf 4 8 Td (999 EUR) Tj ET")},
              {amount.getObjectID(), 0,
               with_keys(amount, {{"/V", "(999 EUR)"},
                                  {"/AP", "<< /N " + QByteArray::number(next) + " 0 R >>"}})}});
}

// Handles into the signed file, for building the attacks.
struct Signed {
  // qpdf reads from this memory without copying it, so it must stay unchanged for as long as pdf
  // is in use.
  QByteArray bytes;
  // Owns the document the handles belong to, so it has to live as long as they are used.
  std::unique_ptr<QPDF> pdf;
  QPDFObjectHandle page1, page2, contents, first_stream, kids, pages, members, all_ocgs, approval,
      font, signature;
};

class SigningAttacks : public ::testing::Test {
protected:
  // Runs once for the whole suite, so one identity signs in all the tests. Files written by one
  // test stay in the directory for the next, and a repeated name overwrites.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    id_ = new fixtures::TestIdentity(fixtures::self_signed_identity(dir_->path()));
  }
  static void TearDownTestSuite() {
    delete id_;
    delete dir_;
  }
  static QString write(const QString& name, const QByteArray& data) {
    const QString path = QDir(dir_->path()).filePath(name);
    fixtures::write_file(path, data);
    return path;
  }
  // Page 1 rendered by poppler (grey, 20 dpi).
  static QByteArray render(const QString& pdf) {
    const QString prefix = pdf + "-page";
    // Removes the picture of an earlier run under the same name, so that a failed pdftoppm cannot
    // be mistaken for a fresh render.
    QFile::remove(prefix + ".pgm");
    EXPECT_EQ(fixtures::run_program("pdftoppm", {"-r", "20", "-gray", "-f", "1", "-l", "1",
                                                 "-singlefile", pdf, prefix}),
              0)
        << pdf.toStdString();
    return fixtures::read_file(prefix + ".pgm");
  }
  // Page 1 rendered by PDFium, through morvena-cli render.
  static QByteArray render_pdfium(const QString& pdf) {
    const QString png = pdf + "-pdfium.png";
    const fixtures::CliRun r =
        fixtures::run_cli({"render", pdf, "--page", "1", "--dpi", "20", "-o", png});
    EXPECT_EQ(r.code, 0) << pdf.toStdString() << ": " << r.err.toStdString();
    return fixtures::read_file(png);
  }
  static QTemporaryDir* dir_;
  static fixtures::TestIdentity* id_;
};
QTemporaryDir* SigningAttacks::dir_ = nullptr;
fixtures::TestIdentity* SigningAttacks::id_ = nullptr;

} // namespace

// Signs once, then builds every case from that same file. Each case is judged by the library and
// by the command, and where it should alter page 1 the renders are compared with those of the
// signed file, which proves that the change is real and not just structural.
TEST_F(SigningAttacks, RevisionsThatChangeThePageAreNeverCalledIntact) {
  ASSERT_EQ(fixtures::missing_program("pdftoppm"), QString());
  const Base base = build_base();
  Signed s;
  s.bytes = sign_pdf(base.bytes, fixtures::read_file(id_->p12), id_->password);
  s.pdf = std::make_unique<QPDF>();
  s.pdf->processMemoryFile("signed", s.bytes.constData(), size_t(s.bytes.size()));
  s.page1 = s.pdf->getAllPages()[0];
  s.page2 = s.pdf->getAllPages()[1];
  s.contents = s.page1.getKey("/Contents");
  s.first_stream = s.contents.getArrayItem(0);
  s.pages = s.pdf->getRoot().getKey("/Pages");
  s.kids = s.pages.getKey("/Kids");
  s.members = s.page1.getKey("/Resources").getKey("/Properties").getKey("/M").getKey("/OCGs");
  s.all_ocgs = s.pdf->getRoot().getKey("/OCProperties").getKey("/OCGs");
  s.font = s.page1.getKey("/Resources").getKey("/Font").getKey("/F1");
  for (QPDFObjectHandle a : s.page1.getKey("/Annots").getArrayAsVector()) {
    if (a.getKey("/T").isString() && a.getKey("/T").getUTF8Value() == "Approval")
      s.approval = a;
    if (a.getKey("/T").isString() && a.getKey("/T").getUTF8Value() == "Firma")
      s.signature = a.getKey("/V");
  }
  // The cases replace these objects by number, which only works when each one is indirect. A
  // signer that wrote them differently would stop the test here instead of producing revisions
  // that change nothing.
  ASSERT_TRUE(s.contents.isIndirect() && s.kids.isIndirect() && s.members.isIndirect() &&
              s.all_ocgs.isIndirect() && s.approval.isIndirect() && s.signature.isIndirect());
  // The first free object number. Every case starts its new objects here, which is fine because
  // each one is appended to the signed file separately.
  const int next = int(s.pdf->getTrailer().getKey("/Size").getIntValue());
  const QVariantList signed_list = list_signatures(s.bytes);
  ASSERT_EQ(signed_list.size(), 1);
  ASSERT_EQ(signed_list[0].toMap().value("intact"), QVariant(true));
  const QString signed_path = write("signed.pdf", s.bytes);
  // The reference pictures are taken before any revision is added, and must not be empty, or the
  // later comparisons would mean nothing.
  const QByteArray signed_render = render(signed_path);
  const QByteArray signed_render_pdfium = render_pdfium(signed_path);
  ASSERT_FALSE(signed_render.isEmpty());
  ASSERT_FALSE(signed_render_pdfium.isEmpty());

  auto num = [](QPDFObjectHandle o) { return o.getObjectID(); };
  // Does for one key what with_key does, on a copy, so s keeps describing the signed file for the
  // cases that follow.
  auto with = [](QPDFObjectHandle o, const char* key, const QByteArray& value) {
    QPDFObjectHandle copy = o.shallowCopy();
    copy.removeKey(key);
    QByteArray text = QByteArray::fromStdString(copy.unparse()).trimmed();
    text.chop(2); // the closing ">>"
    return text + " " + key + " " + value + " >>";
  };
  auto array_of = [&](const QList<QByteArray>& refs) { return "[" + refs.join(' ') + "]"; };
  // The page annotations of the signed page 1 with `extra` appended: the page rewritten (or
  // its /Annots array when that is an object of its own).
  auto annots_plus = [&](const QByteArray& extra) -> RawObject {
    QPDFObjectHandle annots = s.page1.getKey("/Annots");
    QList<QByteArray> items;
    for (QPDFObjectHandle a : annots.getArrayAsVector())
      items << ref(a);
    items << extra;
    // An array with a number of its own is replaced alone; otherwise the page object has to be
    // rewritten to carry the longer list.
    if (annots.isIndirect())
      return {num(annots), 0, array_of(items)};
    return {num(s.page1), 0, with(s.page1, "/Annots", array_of(items))};
  };
  const QByteArray font_res = "/Resources << /Font << /F1 " + ref(s.font) + " >> >>";
  const QByteArray forged_stream = stream_body("", FORGED_TEXT);

  // A new signature field "Cover" whose widget draws a white box with a forged text over the
  // signed one; `value` is added to it as it is (e.g. " /V 12 0 R").
  auto covering_field = [&](const QByteArray& value, QList<RawObject> more) {
    const QByteArray w = QByteArray::number(next) + " 0 R";
    QPDFObjectHandle acroform = s.pdf->getRoot().getKey("/AcroForm");
    QList<QByteArray> fields;
    for (QPDFObjectHandle f : acroform.getKey("/Fields").getArrayAsVector())
      fields << ref(f);
    fields << w;
    QList<RawObject> objects{
        {next, 0,
         "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Cover) /Rect [60 680 360 740] /F 4 "
         "/P " +
             ref(s.page1) + value + " /AP << /N " + QByteArray::number(next + 1) + " 0 R >> >>"},
        {next + 1, 0,
         stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 60] " + font_res,
                     "1 1 1 rg 0 0 300 60 re f 0 g BT /F1 24 Tf 12 20 Td (PAY 999 EUR) Tj "
                     "ET")},
        annots_plus(w)};
    // The list of fields can be an object of its own, part of an indirect form, or part of a form
    // written inside the catalogue. The innermost indirect one is rewritten, so as little as
    // possible changes beside the new field.
    if (acroform.getKey("/Fields").isIndirect())
      objects.append({num(acroform.getKey("/Fields")), 0, array_of(fields)});
    else if (acroform.isIndirect())
      objects.append({num(acroform), 0, with(acroform, "/Fields", array_of(fields))});
    else
      objects.append(
          {num(s.pdf->getRoot()), 0,
           with(s.pdf->getRoot(), "/AcroForm", with(acroform, "/Fields", array_of(fields)))});
    objects.append(more);
    return append_revision(s.bytes, objects);
  };
  struct Case {
    const char* name;
    std::function<QByteArray()> build;
    // The attack changes what page 1 shows in poppler or PDFium. A free entry is not: both
    // rebuild the cross-reference table and find the freed body again (qpdf does not, and
    // shows the page without it), so the row checks the verdict alone.
    bool page_differs;
    const char* level = "other"; // what the verdict must call the change
  };
  const QList<Case> cases{
      {"new catalogue and page tree, /Root re-pointed",
       [&] {
         // Uses four new objects: catalogue, page tree, page and content. No signed object is
         // replaced; only the trailer's /Root leads elsewhere. The form is carried over so that
         // the signature is still found and listed.
         const QByteArray n = QByteArray::number(next);
         return append_revision(
             s.bytes,
             {{next, 0,
               "<< /Type /Catalog /AcroForm " +
                   QByteArray::fromStdString(s.pdf->getRoot().getKey("/AcroForm").unparse()) +
                   " /Pages " + QByteArray::number(next + 1) + " 0 R >>"},
              {next + 1, 0,
               "<< /Type /Pages /Count 1 /Kids [" + QByteArray::number(next + 2) + " 0 R] >>"},
              {next + 2, 0,
               "<< /Type /Page /MediaBox [0 0 612 792] /Parent " + QByteArray::number(next + 1) +
                   " 0 R " + font_res + " /Contents " + QByteArray::number(next + 3) + " 0 R >>"},
              {next + 3, 0, forged_stream}},
             n + " 0 R");
       },
       true},
      {"/Info re-pointed",
       [&] {
         // Only the trailer entry moves to a new dictionary. The title is not drawn on the page,
         // so no render is compared, yet the level is still "other"; rewriting the existing
         // dictionary under its own number is accepted in the next test.
         return append_revision(s.bytes, {{next, 0, "<< /Title (Forged) >>"}}, {},
                                QByteArray::number(next) + " 0 R");
       },
       false},
      {"xref entry pointing at an older body in the signed bytes",
       [&] {
         // Adds no body at all, only a table entry. It leads back to the first revision of the
         // stream, which shows 999 EUR and lacks the red square, using nothing but bytes that the
         // signature covers.
         return append_revision(s.bytes, {{num(s.first_stream), 0, {}, false, base.older_body_at}});
       },
       true},
      {"higher generation overriding a signed object",
       [&] {
         // The number is reused with generation 1 while the /Contents array still refers to
         // generation 0, so what is shown depends on how a reader treats the mismatch.
         return append_revision(s.bytes, {{num(s.first_stream), 1, forged_stream}});
       },
       true},
      {"free entry for a signed object",
       [&] {
         return append_revision(s.bytes, {{num(s.first_stream), 0, {}, true}});
       },
       false},
      {"signed content stream given a new body that calls itself a cross-reference stream",
       [&] {
         // The new body claims a type that readers expect of file structure, but the page still
         // draws it as content. The claim must not excuse the change.
         return append_revision(s.bytes,
                                {{num(s.first_stream), 0,
                                  stream_body("/Type /XRef /Size 1 /W [1 1 1]", FORGED_TEXT)}});
       },
       true},
      {"indirect /Contents array reordered",
       [&] {
         QList<QByteArray> items;
         for (QPDFObjectHandle o : s.contents.getArrayAsVector())
           items << ref(o);
         // No stream is altered, only their order. The red square is now painted after the blue
         // one and takes over the area they share.
         std::swap(items[0], items[1]);
         return append_revision(s.bytes, {{num(s.contents), 0, array_of(items)}});
       },
       true},
      {"page /Kids array reordered",
       [&] {
         // The green page comes first, so page 1 is a different page although neither page object
         // was touched.
         return append_revision(s.bytes,
                                {{num(s.kids), 0, array_of({ref(s.page2), ref(s.page1)})}});
       },
       true},
      {"optional-content group carrying /FT /Sig switched on",
       [&] {
         const QByteArray ocg = QByteArray::number(next) + " 0 R";
         QList<QByteArray> items;
         for (QPDFObjectHandle o : s.members.getArrayAsVector())
           items << ref(o);
         items << ocg;
         // The new group is in the membership and in the catalogue's list but not in /OFF, so it
         // is on by default. That satisfies /AnyOn and the hidden VOID appears. The group's /FT
         // /Sig must not make it pass for a signature field.
         return append_revision(s.bytes, {{next, 0, "<< /Type /OCG /Name (Sig) /FT /Sig >>"},
                                          {num(s.members), 0, array_of(items)},
                                          {num(s.all_ocgs), 0, array_of(items)}});
       },
       true},
      {"FreeText annotation carrying /FT /Sig covering the text",
       [&] {
         // Has the keys of a signature field but is a FreeText annotation, and is added to the
         // page only, not to the form's /Fields.
         const QByteArray ap = QByteArray::number(next + 1) + " 0 R";
         return append_revision(
             s.bytes,
             {{next, 0,
               "<< /Type /Annot /Subtype /FreeText /FT /Sig /T (Sig9) /Rect [60 680 360 740] "
               "/F 4 /DA (/F1 24 Tf 0 g) /Contents (PAY 999 EUR) /AP << /N " +
                   ap + " >> >>"},
              {next + 1, 0,
               stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 60] " + font_res,
                           "1 1 1 rg 0 0 300 60 re f 0 g BT /F1 24 Tf 12 20 Td (PAY 999 EUR) Tj "
                           "ET")},
              annots_plus(QByteArray::number(next) + " 0 R")});
       },
       true},
      {"extra page carrying /FT /Sig in /Kids",
       [&] {
         // The new page is placed first in /Kids, so it is the one shown as page 1. Its /FT /Sig
         // entry must not let it through as part of a signature.
         return append_revision(
             s.bytes,
             {{next, 0,
               "<< /Type /Page /FT /Sig /MediaBox [0 0 612 792] /Parent " + ref(s.pages) + " " +
                   font_res + " /Contents " + QByteArray::number(next + 1) + " 0 R >>"},
              {next + 1, 0, forged_stream},
              {num(s.kids), 0,
               array_of({QByteArray::number(next) + " 0 R", ref(s.page1), ref(s.page2)})}});
       },
       true},
      {"empty signature field given an appearance",
       [&] {
         // The field was part of the signed document and stays without a value, yet now draws
         // APPROVED. Its /BBox of 200 by 50 matches the widget's /Rect, so the text shows at full
         // size.
         const QByteArray ap = QByteArray::number(next) + " 0 R";
         return append_revision(
             s.bytes, {{next, 0,
                        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 200 50] " + font_res,
                                    "1 0 0 rg BT /F1 20 Tf 10 15 Td (APPROVED) Tj ET")},
                       {num(s.approval), 0, with(s.approval, "/AP", "<< /N " + ap + " >>")}});
       },
       true},
      {"new unsigned signature field with an appearance covering the text",
       [&] { return covering_field({}, {}); }, true},
      {"new signature field covering the text whose value does not verify",
       [&] {
         // Starts at next + 2 because covering_field already uses the two numbers before it. The
         // value looks like a signature dictionary, but its /Contents is only two bytes long, so
         // it cannot verify and must not justify the widget's appearance.
         const QByteArray v = QByteArray::number(next + 2) + " 0 R";
         return covering_field(
             " /V " + v, {{next + 2, 0,
                           "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter "
                           "/adbe.pkcs7.detached /ByteRange [0 10 20 10] /Contents <3082> >>"}});
       },
       true},
      {"new signature field covering the text that reuses the signed signature's value",
       [&] { return covering_field(" /V " + ref(s.signature), {}); }, true},
      {"form value changed", [&] { return filled(s.bytes); }, true, "form_filling"},
      {"annotation covering the text", [&] { return annotated(s.bytes); }, true, "annotations"},
      {"content stream appended to the page",
       [&] {
         QList<QByteArray> items;
         for (QPDFObjectHandle o : s.contents.getArrayAsVector())
           items << ref(o);
         items << QByteArray::number(next) + " 0 R";
         // The signed streams stay as they are; the added one is drawn last, paints a white box
         // over the amount and writes the other text at the same position.
         return append_revision(
             s.bytes, {{next, 0, stream_body("", "1 1 1 rg 60 680 300 60 re f 0 g " + FORGED_TEXT)},
                       {num(s.contents), 0, array_of(items)}});
       },
       true},
      {"new text field covering the text",
       [&] {
         // Changing the value of a signed field is "form_filling", but adding a new field that
         // draws over the page is expected to be "other".
         const QByteArray w = QByteArray::number(next) + " 0 R";
         QPDFObjectHandle acroform = s.pdf->getRoot().getKey("/AcroForm");
         QList<QByteArray> fields;
         for (QPDFObjectHandle f : acroform.getKey("/Fields").getArrayAsVector())
           fields << ref(f);
         fields << w;
         return append_revision(
             s.bytes,
             {{next, 0,
               "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Nuovo) /V (PAY 999 EUR) "
               "/Rect [60 680 360 740] /F 4 /P " +
                   ref(s.page1) + " /AP << /N " + QByteArray::number(next + 1) + " 0 R >> >>"},
              {next + 1, 0,
               stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 60] " + font_res,
                           "1 1 1 rg 0 0 300 60 re f 0 g BT /F1 24 Tf 12 20 Td (PAY 999 EUR) Tj "
                           "ET")},
              annots_plus(w),
              acroform.getKey("/Fields").isIndirect()
                  ? RawObject{num(acroform.getKey("/Fields")), 0, array_of(fields)}
              : acroform.isIndirect()
                  ? RawObject{num(acroform), 0, with(acroform, "/Fields", array_of(fields))}
                  : RawObject{num(s.pdf->getRoot()), 0,
                              with(s.pdf->getRoot(), "/AcroForm",
                                   with(acroform, "/Fields", array_of(fields)))}});
       },
       true},
  };
  int i = 0;
  for (const Case& c : cases) {
    const QByteArray attacked = c.build();
    // Proves that the revision was only appended. If a signed byte had changed, the verdict would
    // be about a broken signature and not about what follows it.
    ASSERT_TRUE(attacked.startsWith(s.bytes)) << c.name;
    const QString path = write(QString("attack-%1.pdf").arg(i++), attacked);
    const QVariantList list = list_signatures(attacked);
    ASSERT_FALSE(list.isEmpty()) << c.name;
    const QVariantMap e = list[0].toMap(); // ours, the form's first signature
    ASSERT_EQ(e.value("field").toString(), "Firma") << c.name;
    // The signature itself still verifies; what came after it is the verdict.
    EXPECT_EQ(e.value("intact"), QVariant(true)) << c.name;
    EXPECT_EQ(e.value("modification").toString(), c.level) << c.name;
    EXPECT_FALSE(verdict_is_good(e)) << c.name;
    EXPECT_EQ(e.value("covers_whole_file"), QVariant(false)) << c.name;
    EXPECT_EQ(e.value("appended_after_signing"), QVariant(true)) << c.name;

    const fixtures::CliRun r = fixtures::run_cli({"verify", path});
    // The command still ends with 0 for a changed document: the finding is in its JSON, so a
    // script has to read the fields and not the exit code alone.
    ASSERT_EQ(r.code, 0) << c.name << ": " << r.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(r.out).array().at(0).toObject();
    EXPECT_EQ(j.value("intact"), QJsonValue(true)) << c.name;
    EXPECT_EQ(j.value("modification"), QJsonValue(c.level)) << c.name;
    EXPECT_EQ(j.value("appended_after_signing"), QJsonValue(true)) << c.name;

    if (c.page_differs) {
      // One differing reader is enough, since the two can handle unusual structures differently.
      EXPECT_TRUE(render(path) != signed_render || render_pdfium(path) != signed_render_pdfium)
          << c.name << ": poppler and PDFium both show the signed page";
      // A page that shows something else is never called unchanged or merely signed.
      EXPECT_NE(e.value("modification").toString(), "none") << c.name;
      EXPECT_NE(e.value("modification").toString(), "signatures") << c.name;
    }
  }
}

// The counterpart to the test above: these revisions also append objects, but the first signature
// must be reported with level "signatures" and without the warning about appended content.
TEST_F(SigningAttacks, RevisionsThatOnlySignOrAddValidationDataStayIntact) {
  const Base base = build_base();
  const QByteArray p12 = fixtures::read_file(id_->p12);
  const QByteArray signed_pdf = sign_pdf(base.bytes, p12, id_->password);
  QPDF pdf;
  pdf.processMemoryFile("signed", signed_pdf.constData(), size_t(signed_pdf.size()));
  const int next = int(pdf.getTrailer().getKey("/Size").getIntValue());
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  // Uses unparseResolved because the catalogue is an indirect object, for which unparse would give
  // just its reference. It does not remove existing keys, so it suits only entries that the
  // dictionary lacks.
  auto plus = [](QPDFObjectHandle o, const QByteArray& entries) {
    QByteArray text = QByteArray::fromStdString(o.unparseResolved()).trimmed();
    text.chop(2);
    return text + " " + entries + " >>";
  };
  struct Case {
    const char* name;
    std::function<QByteArray()> build;
  };
  const QList<Case> cases{
      {"a second signature by our signer",
       [&] {
         SignOptions options;
         options.field_name = "Secondo";
         return sign_pdf(signed_pdf, p12, id_->password, options);
       }},
      {"a visible second signature by our signer",
       [&] {
         SignOptions options;
         options.field_name = "Visibile";
         options.visible_page = 0;
         // Measured from the top left of the shown page. On a page 792 high, y 52 to 112 is 740
         // down to 680 in PDF coordinates, so the box covers the baseline at 700. A signature's
         // own appearance may do that and still count as signing.
         options.visible_rect = QRectF(60, 52, 300, 60); // over the signed text
         return sign_pdf(signed_pdf, p12, id_->password, options);
       }},
      {"validation data added to the catalogue",
       [&] {
         const QByteArray dss = QByteArray::number(next) + " 0 R";
         // The catalogue is rewritten under its own number with one more entry. The stream is no
         // real certificate, so the expected level shows that the judgement does not depend on
         // being able to read it.
         return append_revision(
             signed_pdf, {{next, 0, "<< /Certs [" + QByteArray::number(next + 1) + " 0 R] >>"},
                          {next + 1, 0, stream_body("", "not really a certificate")},
                          {root.getObjectID(), 0, plus(root, "/DSS " + dss)}});
       }},
      {"document information updated in place",
       [&] {
         // Keeps the object number, so the trailer still refers to the same /Info object; that
         // sets it apart from the re-pointed /Info in the test above.
         return append_revision(signed_pdf,
                                {{info.getObjectID(), 0, "<< /Title (Contract, archived) >>"}});
       }},
  };
  for (const Case& c : cases) {
    const QByteArray extended = c.build();
    ASSERT_TRUE(extended.startsWith(signed_pdf)) << c.name;
    const QVariantMap first = list_signatures(extended).value(0).toMap();
    EXPECT_EQ(first.value("field").toString(), "Firma") << c.name;
    EXPECT_EQ(first.value("intact"), QVariant(true)) << c.name;
    EXPECT_EQ(first.value("modification").toString(), "signatures") << c.name;
    EXPECT_EQ(first.value("covers_whole_file"), QVariant(false)) << c.name;
    // The key is expected to be absent here, not present and false.
    EXPECT_FALSE(first.contains("appended_after_signing")) << c.name;
    // Asks qpdf whether the file is well formed, so the verdict is not earned by a damaged file.
    // Each case overwrites the same file name.
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", write("allowed.pdf", extended)}), 0)
        << c.name;
  }
}

// A document certified by pyHanko's library with each permission, then annotated, filled and
// signed: the certification holds only for what its permission allows, and the signature
// made after a certification that forbids it (written by pyHanko told to ignore it, as an
// attacker would) breaks it. Our own signer refuses a document certified without changes.
TEST_F(SigningAttacks, CertifiedDocumentsAllowOnlyWhatTheirPermissionSays) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("pdftoppm");
  const QString script = QStringLiteral(MORVENA_SOURCE_DIR "/tests/support/python/pyhanko_make.py");
  const QString base = write("certify-base.pdf", build_base().bytes);
  const QByteArray p12 = fixtures::read_file(id_->p12);
  // Takes full paths, because the script works on files, and returns the bytes written, because
  // the checks work on memory. The expectation is non-fatal since the function has a return value.
  auto pyhanko_sign = [&](const QString& in, const QString& out, const QString& field,
                          const QStringList& more) {
    EXPECT_EQ(fixtures::run_program(
                  fixtures::test_venv_python(),
                  QStringList{script, "sign", in, out, id_->p12, id_->password, field} + more),
              0)
        << out.toStdString();
    return fixtures::read_file(out);
  };
  struct Change {
    const char* name;
    // Receives the permission, the certified bytes and their path. The first two changes need only
    // the bytes; signing looks at the permission to choose its signer and passes the path to the
    // script.
    std::function<QByteArray(int, const QByteArray&, const QString&)> apply;
    const char* level;
    bool page_differs;
    int first_permitting; // the lowest permission that allows it
  };
  const QList<Change> changes{
      {"annotated", [](int, const QByteArray& b, const QString&) { return annotated(b); },
       "annotations", true, 3},
      {"filled", [](int, const QByteArray& b, const QString&) { return filled(b); }, "form_filling",
       true, 2},
      {"signed",
       [&](int p, const QByteArray& b, const QString& path) {
         // Our signer would throw for permission 1, so the file that breaks the certification has
         // to come from pyHanko, told to ignore it.
         if (p == 1)
           return pyhanko_sign(path, path + "-signed.pdf", "Dopo", {"--ignore-certification"});
         SignOptions options;
         options.field_name = "Dopo";
         return sign_pdf(b, p12, id_->password, options);
       },
       "signatures", false, 2},
  };
  for (int p : {1, 2, 3}) {
    const QString certified_path = QDir(dir_->path()).filePath(QString("certified-%1.pdf").arg(p));
    const QByteArray certified =
        pyhanko_sign(base, certified_path, "Autore", {"--certify", QString::number(p)});
    // Checks the certification before anything is added, so that a later "not respected" can only
    // come from the change.
    const QVariantMap alone = list_signatures(certified).value(0).toMap();
    EXPECT_EQ(alone.value("certification").toMap().value("permission"), QVariant(p));
    EXPECT_EQ(alone.value("certification").toMap().value("respected"), QVariant(true)) << p;
    const QByteArray certified_render = render(certified_path);
    for (const Change& c : changes) {
      const std::string name = "P=" + std::to_string(p) + ", " + c.name;
      const QByteArray changed = c.apply(p, certified, certified_path);
      ASSERT_TRUE(changed.startsWith(certified)) << name;
      const QString path = write(QString("certified-%1-%2.pdf").arg(p).arg(c.name), changed);
      const QVariantMap e = list_signatures(changed).value(0).toMap();
      ASSERT_EQ(e.value("field").toString(), "Autore") << name;
      EXPECT_EQ(e.value("intact"), QVariant(true)) << name;
      EXPECT_EQ(e.value("modification").toString(), c.level) << name;
      // With P=1 none of the three changes is allowed, with P=2 filling and signing are, and with
      // P=3 annotating is too: five of the nine combinations respect the certification and four
      // break it.
      const bool allowed = p >= c.first_permitting;
      const QVariantMap cert = e.value("certification").toMap();
      EXPECT_EQ(cert.value("permission"), QVariant(p)) << name;
      // The level of a change is the same under each permission; only this answer and "permitted"
      // depend on P.
      EXPECT_EQ(cert.value("respected"), QVariant(allowed)) << name;
      EXPECT_EQ(e.value("permitted"), QVariant(allowed)) << name;
      // A broken certification must come with an explanation for the user.
      if (!allowed)
        EXPECT_FALSE(cert.value("reason").toString().isEmpty()) << name;
      if (c.page_differs)
        EXPECT_NE(render(path), certified_render) << name << ": poppler shows the certified page";
    }
  }

  // Signing a document certified without changes is refused, by the library and the command,
  // and nothing is written.
  const QByteArray locked = fixtures::read_file(QDir(dir_->path()).filePath("certified-1.pdf"));
  // Reaching FAIL means that the signer accepted the document. Only ArgumentError is caught;
  // another exception type would end the test as a failure.
  try {
    sign_pdf(locked, p12, id_->password, {});
    FAIL() << "a document certified without changes was signed";
  } catch (const ArgumentError& e) {
    EXPECT_TRUE(e.message().contains("certificato")) << e.message().toStdString();
  }
  const QString out = QDir(dir_->path()).filePath("locked-signed.pdf");
  const fixtures::CliRun r =
      fixtures::run_cli({"sign", QDir(dir_->path()).filePath("certified-1.pdf"), "--p12", id_->p12,
                         "--password", id_->password, "-o", out});
  // The refusal must reach the shell as exit code 1, with the reason in the error output and no
  // output file left behind.
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_TRUE(QString::fromUtf8(r.err).contains("certificato senza modifiche consentite"))
      << r.err.toStdString();
}
