// The embedded programs an edit of a page takes are those of the fonts that page uses: its own
// font resources and those of the Form XObjects it draws, never another page's.
#include "core/document/document.h"
#include "core/text/text_edit.h"
#include "support/pdf_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Page 1 uses a TrueType "Calibri" of its own; page 2 draws a Form XObject whose resources
// hold a TrueType "Georgia"; page 3 uses nothing embedded.
QByteArray three_pages() {
  QPDF pdf;
  pdf.emptyPDF();
  // The stream belongs to pdf, so it must be used in this document and while pdf is alive.
  auto stream = [&](const char* data) {
    return QPDFObjectHandle::newStream(&pdf, std::string(data));
  };
  // Nests the program as a PDF does: font, then descriptor, then /FontFile2. The data is plain
  // text, not a real font, which is enough because the test only compares bytes.
  auto font = [&](const char* base, const char* data) {
    QPDFObjectHandle desc = QPDFObjectHandle::parse("<< /Type /FontDescriptor >>");
    desc.replaceKey("/FontFile2", stream(data));
    QPDFObjectHandle f = QPDFObjectHandle::parse("<< /Type /Font /Subtype /TrueType >>");
    f.replaceKey("/BaseFont", QPDFObjectHandle::newName(base));
    f.replaceKey("/FontDescriptor", pdf.makeIndirectObject(desc));
    return pdf.makeIndirectObject(f);
  };
  // Pages are appended (false means not first), so the order of the calls below gives the page
  // indexes 0, 1 and 2 that the test's cases rely on.
  auto page_with = [&](QPDFObjectHandle resources, const char* content) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>");
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", stream(content));
    pdf.addPage(pdf.makeIndirectObject(page), false);
  };
  QPDFObjectHandle own = QPDFObjectHandle::parse("<< /Font << >> >>");
  // All three fonts are called /F1 in their own resources, so a search that mixed up the resources
  // of different pages would return the wrong program.
  own.getKey("/Font").replaceKey("/F1", font("/AAAAAA+Calibri", "truetype calibri"));
  page_with(own, "");

  QPDFObjectHandle form = stream("");
  form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
  // Georgia is listed only here. The page that draws the form has no /Font entry, so the font can
  // be reached only by going through /XObject into the form's resources.
  QPDFObjectHandle form_resources = QPDFObjectHandle::parse("<< /Font << >> >>");
  form_resources.getKey("/Font").replaceKey("/F1", font("/BBBBBB+Georgia", "truetype georgia"));
  form.getDict().replaceKey("/Resources", form_resources);
  QPDFObjectHandle drawing = QPDFObjectHandle::parse("<< /XObject << >> >>");
  drawing.getKey("/XObject").replaceKey("/X1", form);
  page_with(drawing, "/X1 Do");

  // Helvetica has no descriptor and so no program to find, even though the test asks for it by
  // name.
  page_with(QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 "
                                    "/BaseFont /Helvetica >> >> >>"),
            "");
  QPDFWriter w(pdf);
  // The memory output has to be chosen before write(), and the buffer can be fetched only after
  // it.
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  // This constructor copies the bytes, so the result outlives the writer's buffer.
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                    static_cast<qsizetype>(buffer->getSize()));
}

} // namespace

TEST(PageFontPrograms, OnlyTheFontsTheEditedPageUses) {
  QTemporaryDir dir;
  const QString path = dir.filePath("fonts.pdf");
  fixtures::write_file(path, three_pages());
  PdfDocument doc;
  doc.open_pdf(path);
  // Every page is asked for all three names, so a missing key comes from the page and not from the
  // request. The prefix XYZXYZ differs from the file's AAAAAA, yet the expected key is plain
  // "Calibri": the subset prefix must not count in the match.
  const QStringList names{"XYZXYZ+Calibri", "Georgia", "Helvetica"};
  struct Case {
    int page;
    QStringList found;
  };
  for (const Case& c : QList<Case>{{0, {"Calibri"}}, {1, {"Georgia"}}, {2, {}}}) {
    SCOPED_TRACE(c.page);
    const text_edit::EmbeddedFonts fonts =
        text_edit::embedded_fonts_in_page(doc.snapshot_page(c.page), names);
    QStringList keys = fonts.keys();
    // Sorted so that the comparison does not depend on the order in which the container gives its
    // keys.
    keys.sort();
    EXPECT_EQ(keys, c.found);
  }
  // The right key could still hold another font's data, so the bytes are compared as well.
  const text_edit::EmbeddedFonts first =
      text_edit::embedded_fonts_in_page(doc.snapshot_page(0), names);
  EXPECT_EQ(first.value("Calibri"), QByteArray("truetype calibri"));
  EXPECT_EQ(text_edit::embedded_fonts_in_page(doc.snapshot_page(1), names).value("Georgia"),
            QByteArray("truetype georgia"));
  // The whole document's walk still finds the program of a page's own resources elsewhere.
  EXPECT_EQ(text_edit::embedded_fonts_for(doc, {"Calibri"}).value("Calibri"),
            QByteArray("truetype calibri"));
  // Unreadable input gives an empty result rather than an exception.
  EXPECT_TRUE(text_edit::embedded_fonts_in_page(QByteArray("not a pdf"), names).isEmpty());
}
