// The real forms of the shared corpus: listing, filling and reading back with pypdf, qpdf
// and poppler. Skipped when the corpus is absent.
#include "core/document/qpdf_io.h"
#include "core/forms/acroform.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills every PDF form of a shared corpus and judges the result with outside programs. One test
// fills text fields and check boxes, then compares what pypdf reads with what list_fields reports
// for the same names. The other draws the first page before and after filling and counts the dark
// pixels gained inside the text widgets. Both take their paths from corpus_forms and skip when it
// returns none. The Greek letters in this value lie outside PDFDocEncoding, so each text field has
// to store Unicode.
const QString VALUE = QStringLiteral("Zażółć Ελλάδα 42");

// Empty both when there is no corpus and when its forms folder holds no PDF. entryList returns
// bare names sorted by name, so the folder is put back in front and the order is the same on each
// run.
QStringList corpus_forms() {
  const QString dir = fixtures::corpus_dir();
  if (dir.isEmpty())
    return {};
  QStringList out;
  for (const QString& f : QDir(dir + "/forms").entryList({"*.pdf"}, QDir::Files, QDir::Name))
    out << dir + "/forms/" + f;
  return out;
}

// What pypdf reads: field name -> value as text (names with their slash).
QJsonObject pypdf_values(const QString& path) {
  // With -c, Python puts the first argument after the script in sys.argv[1]. If the script fails,
  // its output is no valid JSON and the object comes back empty, so the comparisons fail with the
  // field's name instead of crashing.
  QProcess p;
  p.start("/usr/bin/python3", {"-c",
                               "import sys, json\nfrom pypdf import PdfReader\n"
                               "r = PdfReader(sys.argv[1])\n"
                               "f = r.get_fields() or {}\n"
                               "print(json.dumps({k: str(v.get('/V')) for k, v in f.items()}))\n",
                               path});
  p.waitForFinished(120000);
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST(CorpusForms, EveryFormListsFillsAndReadsBack) {
  const QStringList files = corpus_forms();
  if (files.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PYTHON_MODULE("pypdf");
  REQUIRE_PROGRAM("qpdf");
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray src = fixtures::read_file(file);
    QVariantList fields;
    ASSERT_NO_THROW(fields = forms::list_fields(src));
    ASSERT_FALSE(fields.isEmpty());
    QVariantMap values;
    // Radio groups, choices and other types are left as they are; the values map then decides
    // which fields are compared after filling.
    for (const QVariant& f : fields) {
      const QVariantMap m = f.toMap();
      if (m["readonly"].toBool())
        continue;
      if (m["type"] == "text")
        values[m["name"].toString()] = VALUE;
      else if (m["type"] == "checkbox")
        values[m["name"].toString()] = true;
    }
    QByteArray filled;
    ASSERT_NO_THROW(filled = forms::fill_fields(src, values));
    QTemporaryDir dir;
    const QString out = dir.filePath("filled.pdf");
    fixtures::write_file(out, filled);
    EXPECT_EQ(QProcess::execute("qpdf", {"--check", "--no-warn", out}) & ~2, 0);

    const QJsonObject read = pypdf_values(out);
    const QVariantList after = forms::list_fields(filled);
    for (const QVariant& f : after) {
      const QVariantMap m = f.toMap();
      const QString name = m["name"].toString();
      if (!values.contains(name))
        continue;
      if (m["type"] == "text") {
        EXPECT_EQ(read[name].toString(), VALUE) << name.toStdString();
      } else {
        // pypdf returns the state name with its slash while on_state has none: "Ja" is compared as
        // "/Ja".
        EXPECT_EQ(read[name].toString(), "/" + m["on_state"].toString()) << name.toStdString();
        EXPECT_EQ(m["value"], true);
      }
    }
  }
}

// Dark pixels inside each text widget of the first page, before and after filling, as
// poppler draws the appearances (with /NeedAppearances off so that it regenerates nothing).
TEST(CorpusForms, FilledAppearancesShowInsideTheirWidgets) {
  const QStringList files = corpus_forms();
  if (files.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PROGRAM("pdftoppm");
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray src = fixtures::read_file(file);
    QVariantMap values;
    QList<QVariantList> rects;
    for (const QVariant& f : forms::list_fields(src)) {
      const QVariantMap m = f.toMap();
      if (m["type"] != "text" || m["readonly"].toBool())
        continue;
      values[m["name"].toString()] = VALUE;
      // A field can have several widgets, and each counts by itself. Those on later pages, or no
      // more than 30 points wide or 8 high, are filled but not measured.
      for (const QVariant& w : m["widgets"].toList()) {
        const QVariantList r = w.toMap()["rect"].toList();
        if (w.toMap()["page"].toInt() == 0 && r[2].toDouble() - r[0].toDouble() > 30 &&
            r[3].toDouble() - r[1].toDouble() > 8)
          rects << r;
      }
    }
    if (rects.isEmpty())
      continue;
    // Writes the page box's left and top edges to the caller, who needs them to turn PDF points
    // into pixels. At 72 dpi a point is one pixel, so no scaling is needed.
    auto render = [&](const QByteArray& pdf, double& left, double& top) {
      auto q = open_qpdf(pdf, {});
      if (auto form = q->getRoot().getKey("/AcroForm"); form.isDictionary())
        form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(false));
      QPDFObjectHandle page = q->getAllPages().front();
      QPDFObjectHandle box =
          page.getKey("/CropBox").isArray() ? page.getKey("/CropBox") : page.getKey("/MediaBox");
      left = box.getArrayItem(0).getNumericValue();
      top = box.getArrayItem(3).getNumericValue();
      QTemporaryDir dir;
      fixtures::write_file(dir.filePath("p.pdf"), write_qpdf(*q));
      QProcess::execute("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile",
                                     dir.filePath("p.pdf"), dir.filePath("p")});
      // QImage loads the file in its constructor, so the picture outlives the temporary folder
      // deleted on return.
      return QImage(dir.filePath("p.png"));
    };
    double left = 0, top = 0;
    const QImage before = render(src, left, top);
    const QImage after = render(forms::fill_fields(src, values), left, top);
    ASSERT_FALSE(after.isNull());
    // PDF y grows upwards and image y downwards, hence top minus y. With left 0 and top 792, the
    // rectangle 100, 700, 300, 720 covers x 101 to 298 and y 73 to 90: the outermost pixels are
    // left out, so a border there does not count.
    auto dark = [&](const QImage& img, const QVariantList& r) {
      int n = 0;
      for (int y = int(top - r[3].toDouble()) + 1; y < int(top - r[1].toDouble()) - 1; ++y)
        for (int x = int(r[0].toDouble() - left) + 1; x < int(r[2].toDouble() - left) - 1; ++x)
          if (img.valid(x, y) && qGray(img.pixel(x, y)) < 140)
            ++n;
      return n;
    };
    // A widget counts once it gains more than 5 dark pixels. The required share is rounded down:
    // 10 widgets need 9, and 5 need 4.
    int shown = 0;
    for (const QVariantList& r : rects)
      if (dark(after, r) > dark(before, r) + 5)
        ++shown;
    // Hidden widgets and rotated pages aside, the value shows in (nearly) every widget.
    EXPECT_GE(shown, int(rects.size() * 0.9)) << shown << " of " << rects.size();
  }
}

} // namespace
