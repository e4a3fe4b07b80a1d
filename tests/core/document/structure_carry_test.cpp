// What extraction, splitting and merging carry with their pages, read back by pypdf (a
// reader written by others): fields, outline titles and destination pages, named
// destinations, page labels, metadata, attachments; and the protection of a protected
// source, read back by qpdf.
#include "core/document/document.h"
#include "core/document/test_util.h"
#include "core/export/bake.h"
#include "core/tools/pdf_tools.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <qpdf/QPDFWriter.hh>

using namespace doccore_test;

namespace {

// Builds small PDFs in memory with qpdf, runs them through the document and password calls, and
// compares what comes out with exact expected values. One generated three-page file feeds each
// test, so a change to its objects shifts expected numbers in several of them. Its bytes usually
// go to a temporary file, the document opens that file and writes another, and a Python run
// returns the second one's structure as one JSON object. Page numbers in those expectations are
// zero-based positions in the written file, and -1 marks a link that leads to no page. The
// password tests mostly parse the bytes directly instead.
QByteArray write_plain(QPDF& pdf, const char* user = nullptr, const char* owner = nullptr) {
  QPDFWriter w(pdf);
  w.setOutputMemory();
  // Both passwords go to qpdf as raw pointers, so a caller that gives a user password must give an
  // owner password too. The flags allow accessibility only: extracting, assembling, annotating,
  // form filling, other changes and printing are all denied, which gives the protection test a
  // restriction to look for.
  if (user)
    w.setR6EncryptionParameters(user, owner, true, false, false, false, false, false, qpdf_r3p_none,
                                true);
  w.write();
  // The buffer exists only after write(), and it goes away with the shared pointer when this
  // function returns, so the bytes are copied into the QByteArray.
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// Three pages with two fields (a text field on page 1, a check box on page 2), a nested
// outline, named destinations, labels i, 1, 2, /Info, XMP claiming PDF/A, an attachment, and
// links on page 3 (by name to page 1, explicit to page 2). `prefix` names the fields and the
// outline, so that two such files can be told apart after a merge.
QByteArray carry_fixture(const std::string& prefix = "", const char* user = nullptr,
                         const char* owner = nullptr) {
  QPDF pdf;
  pdf.emptyPDF();
  // The false passed to addPage appends, so page i of the loop ends up at index i. The pages have
  // to be in the tree before getAllPages() hands out the handles that annotations, outline items
  // and destinations refer to below.
  for (int i = 0; i < 3; ++i) {
    QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf, "0 0 1 rg 10 10 50 50 re f");
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] "
                                                    "/Resources << >> >>");
    page.replaceKey("/Contents", content);
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  std::vector<QPDFObjectHandle> p = pdf.getAllPages();
  // Parsed text gives a direct object. Making it indirect lets several places refer to the same
  // object, and lets objects refer to each other in circles, as the outline items do; direct
  // objects could do neither.
  const auto obj = [&](const std::string& text) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(text));
  };
  QPDFObjectHandle ap = QPDFObjectHandle::newStream(&pdf, "/Tx BMC EMC");
  ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 200 20]"));
  ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  // This one dictionary is both the form field and its widget on the page. It is listed in the
  // page's /Annots and again in the form's /Fields, so whoever drops a page has to deal with both
  // references.
  QPDFObjectHandle text = obj("<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [100 700 300 720] "
                              "/T (" +
                              prefix + "name) /V (Ada) /DA (/Helv 10 Tf 0 g) >>");
  text.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
  text.getKey("/AP").replaceKey("/N", ap);
  text.replaceKey("/P", p[0]);
  QPDFObjectHandle box = obj("<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [100 600 120 620] "
                             "/T (" +
                             prefix + "agree) /V /Off /AS /Off >>");
  box.replaceKey("/P", p[1]);
  p[0].replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{text}));
  p[1].replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{box}));
  // The link holds only a string, so it works only while the name tree has an entry with exactly
  // that text. Renaming a destination in a merge must therefore change the link too.
  QPDFObjectHandle by_name =
      obj("<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Dest (" + prefix + "chap1) >>");
  QPDFObjectHandle explicit_link = obj("<< /Type /Annot /Subtype /Link /Rect [70 10 120 30] >>");
  // This link refers to the page object itself and needs no name. It covers the other way a link
  // can break: its page being left out of the output.
  explicit_link.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                        p[1], QPDFObjectHandle::newName("/Fit")}));
  p[2].replaceKey(
      "/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{by_name, explicit_link}));
  QPDFObjectHandle dr = QPDFObjectHandle::parse(
      "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  QPDFObjectHandle form = obj("<< /DA (/Helv 0 Tf 0 g) /NeedAppearances true >>");
  form.replaceKey("/DR", dr);
  form.replaceKey("/Fields", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{text, box}));
  QPDFObjectHandle root = pdf.getRoot();
  root.replaceKey("/AcroForm", form);
  // Outline: A (p1) { A.1 (p2), A.2 (p3) }, B (p3).
  QPDFObjectHandle outlines = obj("<< /Type /Outlines /Count 4 >>");
  // Each item has an explicit destination: left 0, top 792, which is the upper edge of these
  // pages, and a null zoom that keeps the reader's current one. Outline targets therefore do not
  // depend on the named destinations.
  const auto item = [&](const std::string& title, QPDFObjectHandle page) {
    QPDFObjectHandle it = obj("<< /Title (" + prefix + title + ") >>");
    it.replaceKey("/Dest",
                  QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                      page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newInteger(0),
                      QPDFObjectHandle::newInteger(792), QPDFObjectHandle::newNull()}));
    return it;
  };
  // All four items are made first and linked afterwards, because parent, sibling and child
  // references point both ways.
  QPDFObjectHandle a = item("A", p[0]), a1 = item("A.1", p[1]), a2 = item("A.2", p[2]),
                   b = item("B", p[2]);
  a.replaceKey("/Parent", outlines);
  b.replaceKey("/Parent", outlines);
  a1.replaceKey("/Parent", a);
  a2.replaceKey("/Parent", a);
  a.replaceKey("/Next", b);
  b.replaceKey("/Prev", a);
  a1.replaceKey("/Next", a2);
  a2.replaceKey("/Prev", a1);
  a.replaceKey("/First", a1);
  a.replaceKey("/Last", a2);
  // A positive count means the item is open with two visible descendants. Together with A and B
  // themselves that makes the 4 in the outline root.
  a.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
  outlines.replaceKey("/First", a);
  outlines.replaceKey("/Last", b);
  root.replaceKey("/Outlines", outlines);
  // A name tree's array alternates key and value, and its keys must be in ascending order for
  // lookups. The prefix stands in front of both keys, so chap1 stays before chap3 whatever the
  // prefix is.
  QPDFObjectHandle dests = QPDFObjectHandle::newArray();
  dests.appendItem(QPDFObjectHandle::newString(prefix + "chap1"));
  dests.appendItem(QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
      p[0], QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newInteger(0),
      QPDFObjectHandle::newInteger(792), QPDFObjectHandle::newNull()}));
  dests.appendItem(QPDFObjectHandle::newString(prefix + "chap3"));
  dests.appendItem(QPDFObjectHandle::newArray(
      std::vector<QPDFObjectHandle>{p[2], QPDFObjectHandle::newName("/Fit")}));
  QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, "attached text");
  file.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
  // The attachment is a chain: the name tree entry leads to this file specification, whose /EF /F
  // leads to the stream with the content. The probe reports the name tree's key, not the file name
  // stored here.
  QPDFObjectHandle spec =
      obj("<< /Type /Filespec /F (" + prefix + "note.txt) /UF (" + prefix + "note.txt) >>");
  spec.replaceKey("/EF", QPDFObjectHandle::parse("<< >>"));
  spec.getKey("/EF").replaceKey("/F", file);
  QPDFObjectHandle names = obj("<< >>");
  names.replaceKey("/Dests", obj("<< >>"));
  names.getKey("/Dests").replaceKey("/Names", dests);
  QPDFObjectHandle files = QPDFObjectHandle::newArray();
  files.appendItem(QPDFObjectHandle::newString(prefix + "note.txt"));
  files.appendItem(spec);
  names.replaceKey("/EmbeddedFiles", obj("<< >>"));
  names.getKey("/EmbeddedFiles").replaceKey("/Names", files);
  root.replaceKey("/Names", names);
  // The keys are zero-based page indexes. Index 0 starts a roman range and index 1 a decimal one;
  // with no start value each range begins at one, so the second page is labelled 1, not 2.
  root.replaceKey("/PageLabels",
                  QPDFObjectHandle::parse("<< /Nums [0 << /S /r >> 1 << /S /D >>] >>"));
  // The PDF/A claim and the creator sit in separate descriptions of one packet. A test can then
  // tell the removal of the claim alone from the loss of the whole metadata stream.
  const std::string xmp =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
      "rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' pdfaid:part='2' "
      "pdfaid:conformance='B'/><rdf:Description rdf:about='' "
      "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:creator>Carry</dc:creator>"
      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  QPDFObjectHandle meta = QPDFObjectHandle::newStream(&pdf, xmp);
  meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  root.replaceKey("/Metadata", meta);
  pdf.getTrailer().replaceKey("/Info", obj("<< /Title (Carry test) >>"));
  return write_plain(pdf, user, owner);
}

// What pypdf reads from a file, as JSON.
QJsonObject probe(const QString& path, const QString& password = {}) {
  // The outline keeps pypdf's nesting: an item's children follow it as a list of their own, so A
  // with two children and then B gives three entries, not four. A link whose name or page cannot
  // be found is reported as -1 instead of ending the script. The PDF/A and creator results are
  // plain text searches in the XMP.
  static const char* script = R"PY(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
if r.is_encrypted:
    r.decrypt(sys.argv[2])
def outline(items, out):
    for it in items:
        if isinstance(it, list):
            out.append(outline(it, []))
        else:
            out.append([it.title, r.get_destination_page_number(it)])
    return out
fields = r.get_fields() or {}
names = {k: r.get_destination_page_number(v) for k, v in r.named_destinations.items()}
links = []
for i, page in enumerate(r.pages):
    for a in page.get('/Annots') or []:
        a = a.get_object()
        if a.get('/Subtype') == '/Link':
            d = a.get('/Dest')
            if isinstance(d, str):
                links.append([i, names.get(d, -1)])
            else:
                try:
                    links.append([i, r.get_page_number(d[0].get_object())])
                except Exception:
                    links.append([i, -1])
labels = list(r.page_labels)
def tree_names(node, out):
    node = node.get_object()
    items = node.get('/Names') or []
    out += [str(items[i]) for i in range(0, len(items), 2)]
    for kid in node.get('/Kids') or []:
        tree_names(kid, out)
    return out
nm = r.trailer['/Root'].get('/Names')
ef = nm.get_object().get('/EmbeddedFiles') if nm is not None else None
attachments = sorted(tree_names(ef, [])) if ef is not None else []
meta = r.metadata or {}
xmp = r.trailer['/Root'].get('/Metadata')
xmp = xmp.get_object().get_data().decode('utf-8', 'replace') if xmp is not None else ''
print(json.dumps({'fields': sorted(fields.keys()), 'outline': outline(r.outline, []),
                  'names': names, 'links': links, 'labels': labels,
                  'title': meta.get('/Title', ''), 'pdfa': 'pdfaid:part' in xmp,
                  'creator': 'Carry' in xmp, 'attachments': attachments,
                  'pages': len(r.pages)}))
)PY";
  QProcess p;
  // The password is passed even when it is empty, which keeps the argument positions fixed; the
  // script reads it only for an encrypted file.
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QString::fromUtf8(script), path, password});
  p.waitForFinished(60000);
  const QByteArray out = p.readAllStandardOutput();
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  // Output that is not JSON gives an empty object, whose missing values read as 0, false or empty.
  // The exit code check above is what tells a failed script from a file that really has nothing to
  // report.
  return QJsonDocument::fromJson(out).object();
}

QString write_temp(const QString& name, const QByteArray& data) {
  const QString path = QDir(temp_dir()).filePath(name);
  fixtures::write_file(path, data);
  return path;
}

// Returns only what qpdf prints on standard output and does not look at the exit code. Callers
// search for expected phrases, so a run that prints nothing fails their checks.
QString qpdf_show(const QString& path, const QString& password) {
  QProcess p;
  p.start(QStringLiteral("qpdf"),
          {QStringLiteral("--password=") + password, QStringLiteral("--show-encryption"), path});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The parameter type makes each brace level a level of JSON. A list holding one array stays
// nested, so arr({arr({"A", 0})}) is [["A",0]] and cannot be taken for a copy of the inner array.
QJsonArray arr(std::initializer_list<QJsonValue> v) { return QJsonArray(v); }

} // namespace

TEST(StructureCarry, ExtractKeepsWhatBelongsToTheKeptPages) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QString src = write_temp(QStringLiteral("src.pdf"), carry_fixture());
  PdfDocument doc;
  doc.open_pdf(src);
  // Pages 3 and 1: page 2 (A.1, the check box) is dropped; A.2 and B point at page 3.
  const QString out = QDir(temp_dir()).filePath(QStringLiteral("out.pdf"));
  // The list gives the output order as well as the selection: source page 3 becomes index 0 and
  // source page 1 becomes index 1. The expectations below use these new positions.
  doc.extract_pages({2, 0}, out);
  const QJsonObject r = probe(out);
  EXPECT_EQ(r.value("pages").toInt(), 2);
  // The check box goes with page 2, its only page, so the form's field list must lose it too.
  EXPECT_EQ(r.value("fields").toArray(), arr({"name"}));
  // A was on page 1 and now points at index 1. A.2 stays nested under A although its sibling A.1
  // is gone, and both A.2 and B point at index 0.
  EXPECT_EQ(r.value("outline").toArray(),
            arr({arr({"A", 1}), arr({arr({"A.2", 0})}), arr({"B", 0})}));
  EXPECT_EQ(r.value("names").toObject().value("chap1").toInt(), 1);
  EXPECT_EQ(r.value("names").toObject().value("chap3").toInt(), 0);
  EXPECT_FALSE(r.value("names").toObject().contains("chap2"));
  // The link by name still lands on page 1 (now second); the explicit link to the dropped
  // page 2 goes nowhere.
  EXPECT_EQ(r.value("links").toArray(), arr({arr({0, 1}), arr({0, -1})}));
  // Labels travel with their pages and are not counted afresh: page 3 was labelled 2 and page 1
  // was labelled i, so the reversed order reads 2, i.
  EXPECT_EQ(r.value("labels").toArray(), arr({"2", "i"}));
  EXPECT_EQ(r.value("title").toString(), "Carry test");
  // The creator must survive while the PDF/A claim goes, so dropping the XMP stream altogether
  // would not pass.
  EXPECT_TRUE(r.value("creator").toBool());
  EXPECT_FALSE(r.value("pdfa").toBool()) << "a changed file must not claim PDF/A";
  // An attachment belongs to the document and not to a page, so leaving pages out does not remove
  // it.
  EXPECT_EQ(r.value("attachments").toArray(), arr({"note.txt"}));
}

TEST(StructureCarry, SplitKeepsEachPartsStructure) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QString src = write_temp(QStringLiteral("src.pdf"), carry_fixture());
  PdfDocument doc;
  doc.open_pdf(src);
  const QString dir = temp_dir();
  const QString a = dir + "/a.pdf", b = dir + "/b.pdf";
  // The first file gets the one page before index 1, the second gets source pages 2 and 3 as its
  // indexes 0 and 1.
  doc.split_at(1, a, b);
  const QJsonObject ra = probe(a), rb = probe(b);
  EXPECT_EQ(ra.value("fields").toArray(), arr({"name"}));
  EXPECT_EQ(rb.value("fields").toArray(), arr({"agree"}));
  // A's children point at pages that went to the other file, so A is left without a nested list.
  EXPECT_EQ(ra.value("outline").toArray(), arr({arr({"A", 0})}));
  // A is gone from B: its children are lifted to the top level.
  EXPECT_EQ(rb.value("outline").toArray(), arr({arr({"A.1", 0}), arr({"A.2", 1}), arr({"B", 1})}));
  EXPECT_EQ(ra.value("labels").toArray(), arr({"i"}));
  EXPECT_EQ(rb.value("labels").toArray(), arr({"1", "2"}));
  // Both links sit on source page 3, now index 1. The named one led to page 1, which is in the
  // other file, hence -1; the explicit one led to page 2, now index 0.
  EXPECT_EQ(rb.value("links").toArray(), arr({arr({1, -1}), arr({1, 0})}));
}

TEST(StructureCarry, MergeAddsFieldsOutlineNamesAndRenamesClashes) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QString first = write_temp(QStringLiteral("first.pdf"), carry_fixture());
  // Both files are built with the same empty prefix, so every field, destination and attachment
  // name clashes.
  const QString second = write_temp(QStringLiteral("second.pdf"), carry_fixture());
  PdfDocument doc;
  doc.open_pdf(first);
  // Without a position the second file goes after the first, so its pages take indexes 3 to 5 and
  // its targets move up by three.
  doc.insert_pdf_file(second);
  const QVariantList renamed = doc.take_renamed_fields();
  ASSERT_EQ(renamed.size(), 2);
  EXPECT_EQ(renamed.at(0).toMap().value("from").toString(), "name");
  EXPECT_EQ(renamed.at(0).toMap().value("to").toString(), "name_1");
  const QString out = QDir(temp_dir()).filePath(QStringLiteral("merged.pdf"));
  fixtures::write_file(out, doc.output_bytes());
  const QJsonObject r = probe(out);
  EXPECT_EQ(r.value("pages").toInt(), 6);
  EXPECT_EQ(r.value("fields").toArray(), arr({"agree", "agree_1", "name", "name_1"}));
  const QJsonArray outline = r.value("outline").toArray();
  // Each file adds three entries: A, the list of A's children, and B. Index 3 is therefore the
  // second file's A, and index 5 its B.
  ASSERT_EQ(outline.size(), 6);
  EXPECT_EQ(outline.at(3), arr({"A", 3}));
  EXPECT_EQ(outline.at(5), arr({"B", 5}));
  const QJsonObject names = r.value("names").toObject();
  EXPECT_EQ(names.value("chap1").toInt(), 0);
  EXPECT_EQ(names.value("chap1_1").toInt(), 3);
  // The second file's links follow its renamed destination and its own pages.
  EXPECT_EQ(r.value("links").toArray(), arr({arr({2, 0}), arr({2, 1}), arr({5, 3}), arr({5, 4})}));
  EXPECT_EQ(r.value("labels").toArray(), arr({"i", "1", "2", "i", "1", "2"}));
  // The suffix goes at the very end of the name tree's key, after the extension.
  EXPECT_EQ(r.value("attachments").toArray(), arr({"note.txt", "note.txt_1"}));
  EXPECT_EQ(r.value("title").toString(), "Carry test");
}

TEST(StructureCarry, ProtectedSourceStaysProtected) {
  REQUIRE_PYPDF_AES();
  REQUIRE_PROGRAM("qpdf");
  const QString src = write_temp(QStringLiteral("locked.pdf"), carry_fixture("", "user", "owner"));
  PdfDocument doc;
  // Only the user password is given here. The outputs must still accept the original owner
  // password, so the protection is carried over without anyone having typed that password.
  doc.open_pdf(src, QStringLiteral("user"));
  const QString dir = temp_dir();
  doc.extract_pages({0}, dir + "/x.pdf");
  fixtures::write_file(dir + "/w.pdf", doc.output_bytes());
  // x.pdf comes from extraction and w.pdf from writing the whole working copy; both ways out must
  // restore the encryption.
  for (const QString& out : {dir + "/x.pdf", dir + "/w.pdf"}) {
    const QString shown = qpdf_show(out, QStringLiteral("user"));
    EXPECT_TRUE(shown.contains("R = 6")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("print low resolution: not allowed")) << shown.toStdString();
    EXPECT_TRUE(qpdf_show(out, QStringLiteral("owner")).contains("owner password"));
    // The extracted file has only page 1 and so only the text field, while the full output keeps
    // both fields.
    EXPECT_EQ(probe(out, QStringLiteral("user")).value("fields").toArray().size(),
              out.endsWith("x.pdf") ? 1 : 2);
  }
  // The working copy itself stays unencrypted.
  EXPECT_FALSE(doc.tobytes().contains("/Encrypt"));
}

TEST(StructureCarry, UnprotectNeedsTheOwnerPassword) {
  const QByteArray locked = carry_fixture("", "user", "owner");
  // The user password does open this file, so the refusal needs an error of its own, apart from
  // the one for a password that opens nothing.
  EXPECT_THROW(decrypt_pdf(locked, QStringLiteral("user")), OwnerPasswordError);
  EXPECT_THROW(decrypt_pdf(locked, QStringLiteral("wrong")), PasswordError);
  EXPECT_FALSE(parse(decrypt_pdf(locked, QStringLiteral("owner"))).pdf->isEncrypted());
}

// Restrictions are the owner's to lift: they need an owner password the user chose, distinct
// from the opening password (which would lift them for every reader); none is ever made up.
TEST(StructureCarry, RestrictionsNeedADistinctOwnerPassword) {
  const QByteArray plain = carry_fixture();
  // print and copy say what readers may do, so false is a restriction. The opening password is "u"
  // in every row, which is why the row with owner "u" is refused. In refused rows the expected
  // value is a filler that is never compared.
  struct Case {
    bool print, copy;
    const char* owner;
    bool refused;
    OwnerPassword expected;
  } cases[] = {{true, true, "", false, OwnerPassword::SameAsUser},
               {true, true, "o", false, OwnerPassword::Given},
               {false, true, "", true, {}},
               {true, false, "", true, {}},
               {false, false, "u", true, {}},
               {false, true, "o", false, OwnerPassword::Given},
               {true, false, "o", false, OwnerPassword::Given}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.print << c.copy << c.owner);
    OwnerPassword how = OwnerPassword::SameAsUser;
    if (c.refused) {
      EXPECT_THROW(encrypt_pdf(plain, QStringLiteral("u"), QString::fromUtf8(c.owner), c.print,
                               c.copy, &how),
                   ArgumentError);
      continue;
    }
    const QByteArray out =
        encrypt_pdf(plain, QStringLiteral("u"), QString::fromUtf8(c.owner), c.print, c.copy, &how);
    EXPECT_EQ(how, c.expected);
    Parsed p = parse(out, QStringLiteral("u"));
    // The file is opened with the user password. That also matches as owner password only when the
    // two are the same, so this checks the file itself and not just the value reported through
    // how.
    EXPECT_EQ(p.pdf->ownerPasswordMatched(), c.expected == OwnerPassword::SameAsUser);
    if (c.expected == OwnerPassword::Given) {
      // The owner password the user gave lifts everything again.
      Parsed owner = parse(out, QStringLiteral("o"));
      EXPECT_TRUE(owner.pdf->ownerPasswordMatched());
      EXPECT_FALSE(decrypt_pdf(out, QStringLiteral("o")).contains("/Encrypt"));
    }
  }
}

TEST(StructureCarry, MergeWithAFileWithoutLabelsNumbersItsPagesPlainly) {
  // Either side may have no page labels at all: its pages keep 1, 2, 3… (qpdf's label helper
  // of such a file has nothing to read, and asking it crashed the merge).
  REQUIRE_PYTHON_MODULE("pypdf");
  const QString labelled = write_temp(QStringLiteral("labelled.pdf"), carry_fixture());
  const QString plain = write_temp(QStringLiteral("plain.pdf"), fixtures::blank_pdf(612, 792, 2));
  // Both orders are tried because the file without labels may be the one opened or the one
  // inserted. In the second order its pages read 1, 2 after the other file's 2: they start again
  // and do not continue at 3.
  for (const auto& [first, second, expected] :
       {std::tuple{plain, labelled, arr({"1", "2", "i", "1", "2"})},
        std::tuple{labelled, plain, arr({"i", "1", "2", "1", "2"})}}) {
    PdfDocument doc;
    doc.open_pdf(first);
    doc.insert_pdf_file(second);
    const QString out = QDir(temp_dir()).filePath(QStringLiteral("merged_plain.pdf"));
    fixtures::write_file(out, doc.output_bytes());
    EXPECT_EQ(probe(out).value("labels").toArray(), expected) << first.toStdString();
  }
}

TEST(StructureCarry, AnExportWithOverlaysDropsThePdfaClaimAnExportWithoutKeepsIt) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QString in = write_temp(QStringLiteral("pdfa.pdf"), carry_fixture());
  // Each round opens a fresh document, so the stamp is the only difference between the two
  // exports.
  for (const bool with_overlay : {false, true}) {
    PdfDocument doc;
    doc.open_pdf(in);
    if (with_overlay)
      doc.set_page_items(0, {QVariantMap{{"type", "stamp"},
                                         {"kind", "check"},
                                         {"rect", QVariantList{10, 10, 30, 30}}}});
    const QString out = QDir(temp_dir()).filePath(QStringLiteral("exported.pdf"));
    fixtures::write_file(out, bake_bytes(doc, {}, true));
    // The source does make the claim, so the round without an overlay shows that exporting alone
    // leaves it in place. Extraction is stricter: it drops the claim with no overlay at all.
    EXPECT_EQ(probe(out).value("pdfa").toBool(), !with_overlay) << with_overlay;
  }
}
