/*
 * Assembles small PDF files from object bodies and supplies ready-made forms for tests. The forms
 * are lists of bodies that refer to each other by number, and pdf_from_raw_objects turns such a
 * list into a file with a matching cross-reference table. The overlay record at the end is
 * separate: a plain map, with no PDF behind it.
 */
#include "support/form_fixtures.h"

namespace fixtures {

// Bodies are encoded as UTF-8, so a /Length written inside one must count UTF-8 bytes, not
// characters.
QByteArray pdf_from_objects(const QStringList& bodies) {
  QList<QByteArray> raw;
  for (const QString& body : bodies)
    raw.append(body.toUtf8());
  return pdf_from_raw_objects(raw);
}

QByteArray pdf_from_raw_objects(const QList<QByteArray>& bodies) {
  QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < bodies.size(); ++i) {
    // Taken before the object is added, so that it points at the object's number. The header is 15
    // bytes long, so object 1 gets the entry 0000000015.
    offsets << out.size();
    out += QByteArray::number(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  // Object 0 heads the free list, hence one entry more than there are bodies. Readers find an
  // entry by its position, so each must fill exactly 20 bytes, including the space before the line
  // break.
  out += "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets)
    out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

QByteArray sample_form() {
  const QString widget = QStringLiteral("/Type /Annot /Subtype /Widget /P 3 0 R ");
  // %4 is the state shown now and %5 the widget's on state. The first widget has a for both, in
  // agreement with the group's /V; the other two show Off.
  const QString radio = QStringLiteral("<< %1/Parent 5 0 R /Rect [100 %2 112 %3] /AS /%4 "
                                       "/AP << /N << /%5 18 0 R /Off 18 0 R >> >> >>");
  // The /Ff values are sums of flag bits: 49152 is radio (32768) plus no toggle to off (16384),
  // and 4097 is multi-line (4096) plus read-only (1). /Fields lists the roots of the field tree
  // and /Annots the widgets, so the leaf 15 is named in /Annots while its root 14 is in /Fields.
  return pdf_from_objects({
      // 1 catalogue, 2 pages, 3 page
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 9 0 R 10 0 R 11 0 R "
      "12 0 R 13 0 R 14 0 R 16 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 6 0 R 7 0 R 8 0 R "
      "9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 15 0 R 17 0 R] >>",
      // 4 text
      "<< /FT /Tx /T (name) " + widget + "/Rect [100 700 300 720] /DA (/Helv 12 Tf 0 0 1 rg) >>",
      // 5 radio group, 6-8 its widgets
      "<< /FT /Btn /Ff 49152 /T (choice) /Kids [6 0 R 7 0 R 8 0 R] /V /a >>",
      radio.arg(widget).arg(650).arg(662).arg("a", "a"),
      radio.arg(widget).arg(630).arg(642).arg("Off", "b"),
      radio.arg(widget).arg(610).arg(622).arg("Off", "c"),
      // 9 check box "Ja", 10 check box without /AP
      "<< /FT /Btn /T (agree) " + widget +
          "/Rect [100 580 112 592] /AS /Off /AP << /N << /Ja 18 0 R /Off 18 0 R >> >> >>",
      "<< /FT /Btn /T (plain) " + widget + "/Rect [130 580 142 592] >>",
      // 11 combo box with [export display] pairs
      "<< /FT /Ch /Ff 131072 /T (country) " + widget +
          "/Rect [100 540 250 560] /Opt [[(it) (Italia)] [(pl) (Polska)] (Other)] "
          "/DA (/Helv 0 Tf 0 g) >>",
      // 12 push button, 13 signature
      "<< /FT /Btn /Ff 65536 /T (reset) " + widget + "/Rect [300 540 350 560] >>",
      "<< /FT /Sig /T (sig) " + widget + "/Rect [300 480 400 520] >>",
      // 14 top, 19 middle, 15 leaf
      "<< /T (top) /Kids [19 0 R] >>",
      "<< /FT /Tx /T (leaf) /Parent 19 0 R " + widget + "/Rect [100 440 300 460] >>",
      // 16 read-only multi-line, 17 its widget
      "<< /FT /Tx /Ff 4097 /T (notes) /V (fixed) /Kids [17 0 R] >>",
      "<< " + widget + "/Parent 16 0 R /Rect [100 300 300 400] >>",
      // 18 the buttons' appearance
      "<< /Type /XObject /Subtype /Form /BBox [0 0 12 12] /Length 18 >>\nstream\n"
      "0 g 0 0 12 12 re f\nendstream",
      "<< /T (middle) /Parent 14 0 R /Kids [15 0 R] >>",
  });
}

QByteArray form_with_witness() {
  // Field and widget share object 4, which is why both /Fields and /Annots name it. Without a /V
  // the signature counts as empty.
  return pdf_from_objects(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Witness) /Rect [300 100 500 160] /P 3 0 R "
       "/F 4 >>"});
}

QVariantMap field(const QString& ft, const QString& name, QVariantList rect, QVariantMap extra) {
  // These four keys replace entries of the same name in `extra`.
  extra["type"] = "field";
  extra["ft"] = ft;
  extra["name"] = name;
  extra["rect"] = rect;
  return extra;
}

} // namespace fixtures
