/*
 * Builds a PDF by writing its content stream, font objects and character map as strings. One pass
 * over the lines hands out glyph codes and writes the drawing operators. The character map lists
 * those codes, so it has to be written after that loop. pdf_from_objects then numbers the bodies
 * and adds the cross-reference table.
 */
#include "support/cjk_fixtures.h"

#include "support/form_fixtures.h"

#include <QMap>
#include <QStringList>

namespace fixtures {

QByteArray script_lines_pdf(const QList<ScriptLine>& lines, double w, double h) {
  QMap<char32_t, int> cid;
  // Codes follow first appearance and start at 1, which leaves 0 for the missing glyph: characters
  // A B A become 0001 0002 0001.
  auto cid_of = [&](char32_t c) {
    if (!cid.contains(c))
      cid.insert(c, int(cid.size()) + 1);
    return cid.value(c);
  };
  QString content;
  for (const ScriptLine& line : lines) {
    const QString at = QStringLiteral("BT %1 12 Tf 50 %2 Td ")
                           .arg(line.setting == ScriptLine::Latin ? "/F2" : "/F1")
                           .arg(line.y);
    if (line.setting == ScriptLine::Latin) {
      content += at + QLatin1Char('(') + line.text + QStringLiteral(") Tj ET\n");
      continue;
    }
    QStringList codes;
    for (char32_t c : line.text.toUcs4())
      codes << QStringLiteral("%1").arg(cid_of(c), 4, 16, QLatin1Char('0'));
    // A TJ number is subtracted from the pen position in thousandths of an em, so -500 opens a gap
    // of 6 points at size 12. Codes 1 and 2 give [<0001> -500 <0002>] TJ, or <00010002> Tj as one
    // run.
    content += line.setting == ScriptLine::EachGlyph
                   ? at + QStringLiteral("[<") + codes.join(QStringLiteral("> -500 <")) +
                         QStringLiteral(">] TJ ET\n")
                   : at + QLatin1Char('<') + codes.join(QString()) + QStringLiteral("> Tj ET\n");
  }
  QString cmap = QStringLiteral(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
      "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS "
      "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n");
  cmap += QStringLiteral("%1 beginbfchar\n").arg(cid.size());
  for (auto it = cid.cbegin(); it != cid.cend(); ++it) {
    // A character above U+FFFF becomes a surrogate pair, so its target has eight digits: U+20000
    // gives d840dc00.
    const QString utf16 = QString::fromUcs4(&it.key(), 1);
    QString hex;
    for (QChar u : utf16)
      hex += QStringLiteral("%1").arg(u.unicode(), 4, 16, QLatin1Char('0'));
    cmap += QStringLiteral("<%1> <%2>\n").arg(it.value(), 4, 16, QLatin1Char('0')).arg(hex);
  }
  cmap += QStringLiteral("endbfchar endcmap CMapName currentdict /CMap defineresource pop end "
                         "end");
  // The length counts UTF-8 bytes, the encoding pdf_from_objects uses, plus one for the line break
  // before endstream.
  auto stream = [](const QString& data) {
    return QStringLiteral("<< /Length %1 >>\nstream\n%2\nendstream")
        .arg(data.toUtf8().size() + 1)
        .arg(data);
  };
  // A body's place in this list is the object number that the references use, so a new one goes at
  // the end.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %1 %2] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R /F2 9 0 R >> >> >>")
          .arg(w)
          .arg(h),
      stream(content),
      "<< /Type /Font /Subtype /Type0 /BaseFont /SimSun /Encoding /Identity-H "
      "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SimSun /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 >>",
      "<< /Type /FontDescriptor /FontName /SimSun /Flags 4 /FontBBox [0 -140 1000 860] "
      "/ItalicAngle 0 /Ascent 860 /Descent -140 /CapHeight 700 /StemV 80 >>",
      stream(cmap),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

} // namespace fixtures
