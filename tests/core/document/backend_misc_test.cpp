// Engine selection, embedded font lookup, repair warnings and the life of the source buffer.
#include "core/document/document.h"
#include "core/document/engine.h"
#include "core/document/permissive_doc.h"
#include "core/document/test_util.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

using namespace doccore_test;

namespace {

// Sets the engine variable for one scope, or clears it when given null. The destructor unsets it
// and restores no earlier value, so these objects must not be nested.
struct EngineVar {
  explicit EngineVar(const char* value) {
    if (value)
      qputenv("MORVENA_ENGINE", value);
    else
      qunsetenv("MORVENA_ENGINE");
  }
  ~EngineVar() { qunsetenv("MORVENA_ENGINE"); }
};

QByteArray write(QPDF& pdf) {
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  // The array takes a copy, since the writer's buffer is released when buf goes out of scope.
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// Page 1: a Type 1 font program and a CFF one, both named like Calibri; page 2: a simple
// TrueType "XYZABC+Calibri" and a composite one whose descendant carries the program.
QByteArray font_pdf() {
  QPDF pdf;
  pdf.emptyPDF();
  // The programs are plain labels, not real fonts, so a test can tell which one came back. The
  // lookup must therefore return them without parsing them.
  auto stream = [&](const char* data) {
    return QPDFObjectHandle::newStream(&pdf, std::string(data));
  };
  // The subtype is /TrueType even for the Type 1 and CFF programs, so only the descriptor key,
  // /FontFile, /FontFile2 or /FontFile3, tells the kinds apart.
  auto font = [&](const char* base, const char* file_key, const char* data) {
    QPDFObjectHandle desc = QPDFObjectHandle::parse("<< /Type /FontDescriptor >>");
    desc.replaceKey(file_key, stream(data));
    QPDFObjectHandle f = QPDFObjectHandle::parse("<< /Type /Font /Subtype /TrueType >>");
    f.replaceKey("/BaseFont", QPDFObjectHandle::newName(base));
    f.replaceKey("/FontDescriptor", pdf.makeIndirectObject(desc));
    return pdf.makeIndirectObject(f);
  };
  QPDFObjectHandle fonts1 = QPDFObjectHandle::newDictionary();
  fonts1.replaceKey("/F1", font("/AAAAAA+Calibri", "/FontFile", "type1 program"));
  fonts1.replaceKey("/F2", font("/BBBBBB+Calibri", "/FontFile3", "cff program"));
  QPDFObjectHandle fonts2 = QPDFObjectHandle::newDictionary();
  fonts2.replaceKey("/F1", font("/XYZABC+Calibri", "/FontFile2", "truetype calibri"));
  QPDFObjectHandle cid = font("/QQQQQQ+Arial", "/FontFile2", "truetype arial");
  // The composite font has no descriptor of its own; its program is reached only through
  // /DescendantFonts.
  QPDFObjectHandle type0 = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont "
                                                   "/QQQQQQ+Arial-Identity-H >>");
  type0.replaceKey("/DescendantFonts",
                   QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{cid}));
  fonts2.replaceKey("/F2", pdf.makeIndirectObject(type0));
  for (QPDFObjectHandle fonts : {fonts1, fonts2}) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>");
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", stream(""));
    // false appends the page at the end, so fonts1 becomes index 0 and fonts2 index 1, as the
    // deletion in the test below relies on.
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  return write(pdf);
}

} // namespace

TEST(Engine, NameAndSelection) {
  {
    // With the variable unset the default engine is named.
    EngineVar v(nullptr);
    EXPECT_EQ(engine_name(), "pdfium");
  }
  {
    // Blanks around the name and its letter case do not count.
    EngineVar v("  PDFium \n");
    EXPECT_EQ(engine_name(), "pdfium");
    EXPECT_EQ(open_backend(fixtures::blank_pdf())->name(), "pdfium");
  }
  {
    EngineVar v(" MuPDF ");
    EXPECT_EQ(engine_name(), "mupdf");
    // engine_name() only reports the wish, in lower case; an engine that does not exist is refused
    // when its class is asked for.
    EXPECT_THROW(get_doc_class(), MorvenaError);
    PdfDocument doc;
    try {
      doc.open_bytes(fixtures::blank_pdf());
      ADD_FAILURE() << "opened under an unknown engine";
    } catch (const MorvenaError& e) {
      // The error must name the engine that was asked for.
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains("mupdf"));
    }
    // A failed open leaves the model as it was: no document, and the generation still 0.
    EXPECT_FALSE(doc.has_doc());
    EXPECT_EQ(doc.generation(), 0);
  }
}

TEST(Backend, EmbeddedFontBytesOnlyFromTrueTypePrograms) {
  PermissiveDoc doc(font_pdf());
  // The six-letter subset prefix is ignored on both sides, so ABCDEF+Calibri finds XYZABC+Calibri.
  // The two Calibri fonts of the first page come earlier but are passed over for their kind of
  // program.
  EXPECT_EQ(doc.embedded_font_bytes("ABCDEF+Calibri"), QByteArray("truetype calibri"));
  EXPECT_EQ(doc.embedded_font_bytes("Calibri"), QByteArray("truetype calibri"));
  EXPECT_EQ(doc.embedded_font_bytes("Arial"), QByteArray("truetype arial")); // composite
  EXPECT_FALSE(doc.embedded_font_bytes("Helvetica").has_value());
  // Nothing is left after the prefix, and an empty name must not match whatever font comes first.
  EXPECT_FALSE(doc.embedded_font_bytes("ABCDEF+").has_value());
  EXPECT_FALSE(doc.embedded_font_bytes("").has_value());

  // Only Type 1 and CFF programs: nothing qualifies.
  PermissiveDoc other(font_pdf());
  // Removes the second page, index 1, and with it both TrueType programs.
  other.delete_page(1);
  EXPECT_FALSE(other.embedded_font_bytes("Calibri").has_value());
}

TEST(Backend, RepairWarningsAreQpdfsTextAfterTheLocation) {
  QByteArray pdf = fixtures::blank_pdf();
  // Break the cross-reference offset: qpdf reconstructs the table and says so.
  const qsizetype at = pdf.lastIndexOf("startxref");
  pdf = pdf.left(at) + "startxref\n12345\n%%EOF\n";
  PermissiveDoc doc(pdf);
  const QStringList w = doc.warnings();
  ASSERT_FALSE(w.isEmpty());
  EXPECT_TRUE(w.contains("file is damaged")) << w.join(" | ").toStdString();
  // No line may keep the leading location or blanks around its text.
  for (const QString& line : w) {
    EXPECT_FALSE(line.startsWith("documento")) << line.toStdString();
    EXPECT_EQ(line, line.trimmed());
  }
  EXPECT_EQ(doc.page_count(), 1);
  // An intact file gives no warnings, so those above come from the damage. The model must pass on
  // the same list unchanged.
  EXPECT_TRUE(PermissiveDoc(fixtures::blank_pdf()).warnings().isEmpty());
  PdfDocument model;
  model.open_bytes(pdf);
  EXPECT_EQ(model.opening_warnings(), w);
}

TEST(Backend, SourceBufferAndInsertedPagesOutliveTheirArrays) {
  // Declared outside the blocks so that it outlives the arrays it was built from.
  std::unique_ptr<PermissiveDoc> doc;
  {
    QByteArray bytes = fixtures::make_pdf({{300, 300, "1 0 0 rg 0 0 300 300 re f", {}}});
    doc = std::make_unique<PermissiveDoc>(bytes);
    bytes.fill('x'); // the caller reuses its array: the document keeps its own bytes
  }
  {
    QByteArray other = fixtures::make_pdf({{200, 200, "0 0 1 rg 0 0 200 200 re f", {}}});
    // fromRawData shares the memory without owning it, so the fill below overwrites the very bytes
    // that raw shows. Keeping a QByteArray copy of raw would not be enough; the data must really
    // be copied.
    const QByteArray raw = QByteArray::fromRawData(other.constData(), other.size());
    EXPECT_EQ(doc->insert_bytes(raw, 1), 1);
    other.fill('y'); // the inserted page was copied, not borrowed
  }
  // Saving comes after both arrays were overwritten, so page data still read from them would spoil
  // the file. At 72 dpi a point is a pixel, and the samples are the page centres.
  const QByteArray out = doc->tobytes();
  EXPECT_EQ(render_pdfium(out, 0, 72).pixelColor(150, 150), QColor(Qt::red));
  EXPECT_EQ(render_pdfium(out, 1, 72).pixelColor(100, 100), QColor(Qt::blue));
  doc->close();
  doc->close(); // harmless
  // After closing, use is an error and not a page count of 0.
  EXPECT_THROW(doc->page_count(), MorvenaError);
}

TEST(Backend, IndicesOutOfRangeFail) {
  // Three pages make 0 to 2 the valid indices.
  PermissiveDoc doc(fixtures::blank_pdf(612, 792, 3));
  EXPECT_THROW(doc.page_size(3), ArgumentError);
  EXPECT_THROW(doc.delete_page(-1), ArgumentError);
  EXPECT_THROW(doc.rotate_page(3, 90), ArgumentError);
  EXPECT_THROW(doc.snapshot_pages(2, 2), ArgumentError);
  EXPECT_THROW(doc.insert_snapshot(doc.snapshot_page(0), 4), ArgumentError);
  // One bad index fails the whole extraction, although 0 is valid.
  EXPECT_THROW(doc.extract_bytes({0, 3}), ArgumentError);
  // None of the failed calls changed the document.
  EXPECT_EQ(doc.page_count(), 3);
  // A page may repeat in an extraction.
  PermissiveDoc twice(doc.extract_bytes({1, 1, 0}));
  EXPECT_EQ(twice.page_count(), 3);
}

TEST(Backend, AccentedPasswordsForOldAndNewEncryption) {
  // The same password "perché": PDFDocEncoding bytes for AES-128 (R4), UTF-8 for AES-256.
  auto encrypted = [](bool aes256) {
    QByteArray plain = fixtures::blank_pdf();
    Parsed p = parse(plain);
    QPDFWriter w(*p.pdf);
    w.setOutputMemory();
    if (aes256)
      w.setR6EncryptionParameters("perch\xc3\xa9", "owner", true, true, true, true, true, true,
                                  qpdf_r3p_full, true);
    else
      w.setR4EncryptionParametersInsecure("perch\xe9", "owner", true, true, true, true, true, true,
                                          qpdf_r3p_full, true, true);
    w.write();
    auto buf = w.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                      static_cast<qsizetype>(buf->getSize()));
  };
  for (bool aes256 : {false, true}) {
    SCOPED_TRACE(aes256 ? "AES-256" : "AES-128");
    const QByteArray bytes = encrypted(aes256);
    // The caller passes the same Unicode text for both files; finding the right bytes is up to the
    // document.
    EXPECT_EQ(PermissiveDoc(bytes, QStringLiteral("perché")).page_count(), 1);
    EXPECT_THROW(PermissiveDoc(bytes, QStringLiteral("perche")), PasswordError);
    // A missing password fails like a wrong one. The braces are needed: with parentheses this
    // statement would declare a variable named bytes.
    EXPECT_THROW(PermissiveDoc{bytes}, PasswordError);
  }
}
