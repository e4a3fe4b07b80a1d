// Forms whose tree does not name every field: the widgets of a radio group put into /Fields
// in place of the group, or reached only from the page's /Annots, still make one field with
// every option, and filling one option switches the others off. Also: empty appearance
// streams are written without a filter, as qpdf --check and the stream dictionaries show.
#include "../export/bake_test_util.h"
#include "core/document/qpdf_io.h"
#include "core/forms/acroform.h"
#include "core/forms/flatten.h"
#include "support/form_fixtures.h"

#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

using baketest::list;

namespace {

// One page; the radio group "grp" (object 4, value a) with the widgets 5 (state a) and 6
// (state b) on the page; `fields` is the form's /Fields.
QByteArray stray_radio(const QString& fields) {
  const QString widget = QStringLiteral(
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Parent 4 0 R /Rect [100 %1 112 %2] /AS /%3 "
      "/AP << /N << /%4 7 0 R /Off 7 0 R >> >> >>");
  return fixtures::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields +
          " /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R] >>",
      "<< /FT /Btn /Ff 49152 /T (grp) /Kids [5 0 R 6 0 R] /V /a >>",
      widget.arg(650).arg(662).arg("a", "a"),
      widget.arg(630).arg(642).arg("Off", "b"),
      "<< /Type /XObject /Subtype /Form /BBox [0 0 12 12] /Length 18 >>\nstream\n"
      "0 g 0 0 12 12 re f\nendstream",
  });
}

bool qpdf_check_clean(const QByteArray& pdf) {
  const baketest::Tool t = baketest::run_on("qpdf", {"--check", "{}"}, pdf);
  EXPECT_TRUE(t.found) << "qpdf (tools/deps.txt) is needed";
  return t.code == 0 && !t.out.contains("WARNING");
}

// The /Off appearances of the check boxes (by /T) as qpdf reads the written file: the
// dictionary and the number of raw bytes.
std::vector<std::pair<std::string, size_t>> off_streams(const QByteArray& pdf) {
  std::vector<std::pair<std::string, size_t>> out;
  auto q = open_qpdf(pdf, {});
  for (QPDFObjectHandle o : q->getAllObjects()) {
    if (!o.isDictionary() || !o.getKey("/AP").isDictionary())
      continue;
    QPDFObjectHandle off = o.getKey("/AP").getKey("/N").getKey("/Off");
    if (off.isStream())
      out.emplace_back(off.getDict().unparse(), off.getRawStreamData()->getSize());
  }
  return out;
}

} // namespace

TEST(StrayWidgets, ARadioGroupReachedThroughItsWidgetsIsOneFillableField) {
  for (const char* fields : {"[5 0 R 6 0 R]", "[]", "[6 0 R]"}) {
    SCOPED_TRACE(fields);
    const QByteArray src = stray_radio(fields);
    const QVariantList listed = forms::list_fields(src);
    ASSERT_EQ(listed.size(), 1);
    const QVariantMap entry = listed.first().toMap();
    EXPECT_EQ(entry.value("name").toString(), "grp");
    EXPECT_EQ(entry.value("type").toString(), "radio");
    EXPECT_EQ(entry.value("options").toStringList(), QStringList({"a", "b"}));
    EXPECT_EQ(entry.value("widgets").toList().size(), 2);

    const QByteArray filled = forms::fill_fields(src, {{"grp", "b"}});
    EXPECT_TRUE(qpdf_check_clean(filled));
    auto q = open_qpdf(filled, {});
    QPDFObjectHandle annots = QPDFObjectHandle(q->getAllPages().front()).getKey("/Annots");
    ASSERT_EQ(annots.getArrayNItems(), 2);
    EXPECT_EQ(annots.getArrayItem(0).getKey("/AS").unparse(), "/Off");
    EXPECT_EQ(annots.getArrayItem(1).getKey("/AS").unparse(), "/b");
    // The value is the group's, not a widget's.
    EXPECT_EQ(annots.getArrayItem(0).getKey("/Parent").getKey("/V").unparse(), "/b");
    EXPECT_FALSE(annots.getArrayItem(1).hasKey("/V"));
    EXPECT_EQ(forms::list_fields(filled).first().toMap().value("value").toString(), "b");
  }
}

TEST(EmptyAppearances, AreWrittenWithoutAFilterThroughExportFillAndFlatten) {
  // A check box with neither background nor border: its /Off appearance draws nothing.
  auto doc = baketest::blank_doc(1);
  doc->set_page_items(
      0, {QVariantMap{
             {"type", "field"}, {"ft", "check"}, {"name", "c"}, {"rect", list({20, 20, 36, 36})}}});
  const QByteArray exported = bake_bytes(*doc, AssetMap(), true);
  const QByteArray refilled = forms::fill_fields(exported, {{"c", false}});
  for (const QByteArray& pdf : {exported, refilled}) {
    EXPECT_TRUE(qpdf_check_clean(pdf));
    const auto offs = off_streams(pdf);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].second, 0u);
    EXPECT_EQ(offs[0].first.find("/Filter"), std::string::npos) << offs[0].first;
  }
  // A file written by another program with the broken form (/FlateDecode of no bytes) is
  // mended when it is filled.
  auto broken = open_qpdf(exported, {});
  for (QPDFObjectHandle o : broken->getAllObjects())
    if (o.isDictionary() && o.getKey("/AP").isDictionary()) {
      QPDFObjectHandle off = o.getKey("/AP").getKey("/N").getKey("/Off");
      off.replaceStreamData("", QPDFObjectHandle::newName("/FlateDecode"),
                            QPDFObjectHandle::newNull());
    }
  const QByteArray broken_bytes =
      write_qpdf_with(*broken, [](QPDFWriter& w) { w.setCompressStreams(false); });
  ASSERT_NE(off_streams(broken_bytes)[0].first.find("/FlateDecode"), std::string::npos);
  const auto mended = off_streams(forms::fill_fields(broken_bytes, {{"c", false}}));
  EXPECT_EQ(mended[0].first.find("/Filter"), std::string::npos) << mended[0].first;
  // Flattened with the box off, the empty appearance lands in the page unfiltered too.
  const QByteArray flat = forms::flatten_fields(refilled);
  EXPECT_TRUE(qpdf_check_clean(flat));
  auto f = open_qpdf(flat, {});
  int empty_forms = 0;
  for (QPDFObjectHandle o : f->getAllObjects())
    if (o.isStream() && o.getDict().getKey("/Subtype").isNameAndEquals("/Form") &&
        o.getRawStreamData()->getSize() == 0) {
      ++empty_forms;
      EXPECT_FALSE(o.getDict().hasKey("/Filter")) << o.getDict().unparse();
    }
  EXPECT_EQ(empty_forms, 1);
}
