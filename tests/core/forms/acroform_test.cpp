// Listing and filling the document's own form: the field tree, values, states, bad trees.
#include "core/document/qpdf_io.h"
#include "core/forms/acroform.h"
#include "core/platform/errors.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>

namespace {

// Lists and fills PDF forms held in memory and checks each outcome from two sides: the listing,
// searched with by_name, and the raw dictionary entries that Reader finds in the output bytes.
// Filling returns new bytes, so a test can feed one result into the next fill or listing. The last
// test builds damaged field trees by hand and sends them through list, fill and list again. An
// unknown name gives an empty map here, so later lookups in it yield invalid values instead of
// crashing.
QVariantMap by_name(const QVariantList& fields, const QString& name) {
  for (const QVariant& f : fields)
    if (f.toMap().value("name").toString() == name)
      return f.toMap();
  return {};
}

// Fields and widgets of a fresh qpdf reading of the bytes, found by /T (the writer
// renumbers objects).
struct Reader {
  // Opens the member and not the parameter: qpdf goes on reading from the buffer, so a temporary
  // returned by fill_fields can be passed in and stays alive as long as the reader.
  explicit Reader(const QByteArray& bytes) : data(bytes), pdf(open_qpdf(data, {})) {}
  // Compares the partial name in /T, so "top.middle.leaf" is found as "leaf". The first match in
  // object order wins, and a null object comes back when there is none.
  QPDFObjectHandle field(const char* name) {
    for (QPDFObjectHandle o : pdf->getAllObjects())
      if (o.isDictionary() && o.getKey("/T").isString() && o.getKey("/T").getUTF8Value() == name)
        return o;
    return QPDFObjectHandle::newNull();
  }
  // unparse gives PDF syntax: a name keeps its slash ("/b"), a string its parentheses, and an
  // absent key reads "null". Inherited entries are not looked up.
  std::string key(const char* name, const char* key) { return field(name).getKey(key).unparse(); }
  // For a radio group, where the parent holds /V and each child widget has its own /AS; kid counts
  // from 0.
  std::string kid_key(const char* name, int kid, const char* key) {
    return field(name).getKey("/Kids").getArrayItem(kid).getKey(key).unparse();
  }
  // Must stay declared before pdf: members are built in this order and destroyed in reverse, so
  // the bytes exist before qpdf opens them and outlast it.
  QByteArray data;
  std::unique_ptr<QPDF> pdf;
};

TEST(AcroForm, ListsEveryKindOfFieldInTreeOrder) {
  const QVariantList fields = forms::list_fields(fixtures::sample_form());
  QStringList names;
  for (const QVariant& f : fields)
    names << f.toMap().value("name").toString();
  // The order is part of the check, and a nested field appears once, under its partial names
  // joined by dots.
  EXPECT_EQ(names, QStringList({"name", "choice", "agree", "plain", "country", "sig",
                                "top.middle.leaf", "notes"}));

  const QVariantMap text = by_name(fields, "name");
  EXPECT_EQ(text["type"], "text");
  EXPECT_EQ(text["page"], 0);
  // Left, bottom, right, top in PDF points, measured from the bottom of the page: 200 wide and 20
  // high.
  EXPECT_EQ(text["rect"].toList(), QVariantList({100.0, 700.0, 300.0, 720.0}));
  EXPECT_EQ(text["value"], "");
  EXPECT_EQ(text["multiline"], false);

  // The group is one entry with three widgets; each widget's "on" is the value that selects it.
  const QVariantMap radio = by_name(fields, "choice");
  EXPECT_EQ(radio["type"], "radio");
  EXPECT_EQ(radio["options"].toStringList(), QStringList({"a", "b", "c"}));
  EXPECT_EQ(radio["value"], "a");
  EXPECT_EQ(radio["widgets"].toList().size(), 3);
  EXPECT_EQ(radio["widgets"].toList()[1].toMap()["on"], "b");

  EXPECT_EQ(by_name(fields, "agree")["on_state"], "Ja");
  EXPECT_EQ(by_name(fields, "agree")["value"], false);
  EXPECT_EQ(by_name(fields, "plain")["on_state"], "Yes");
  EXPECT_EQ(by_name(fields, "country")["options"].toStringList(),
            QStringList({"Italia", "Polska", "Other"}));
  EXPECT_EQ(by_name(fields, "sig")["type"], "other");
  const QVariantMap notes = by_name(fields, "notes");
  EXPECT_EQ(notes["readonly"], true);
  EXPECT_EQ(notes["multiline"], true);
  EXPECT_EQ(notes["value"], "fixed");
}

TEST(AcroForm, RadioChoiceSwitchesTheOtherWidgetsOff) {
  Reader r(forms::fill_fields(fixtures::sample_form(), {{"choice", "b"}}));
  // The form starts at "a", so the choice has to change three places: /V of the group, the first
  // widget to /Off and the second to /b.
  EXPECT_EQ(r.key("choice", "/V"), "/b");
  EXPECT_EQ(r.kid_key("choice", 0, "/AS"), "/Off");
  EXPECT_EQ(r.kid_key("choice", 1, "/AS"), "/b");
  EXPECT_EQ(r.kid_key("choice", 2, "/AS"), "/Off");
  EXPECT_EQ(by_name(forms::list_fields(r.data), "choice")["value"], "b");
}

TEST(AcroForm, CheckBoxWithOddOnStateTogglesBothValueAndAppearanceState) {
  Reader on(forms::fill_fields(fixtures::sample_form(), {{"agree", true}, {"plain", true}}));
  EXPECT_EQ(on.key("agree", "/V"), "/Ja");
  EXPECT_EQ(on.key("agree", "/AS"), "/Ja");
  EXPECT_EQ(on.key("plain", "/V"), "/Yes");
  EXPECT_EQ(by_name(forms::list_fields(on.data), "agree")["value"], true);
  // Starts from the bytes already switched on, so /Off here proves a real change and not an
  // untouched box.
  Reader off(forms::fill_fields(on.data, {{"agree", false}}));
  EXPECT_EQ(off.key("agree", "/V"), "/Off");
  EXPECT_EQ(off.key("agree", "/AS"), "/Off");
}

TEST(AcroForm, TextChoiceAndNestedValuesAreStoredIntactWithNewAppearances) {
  const QString polish = QStringLiteral("Łódź – Ελλάδα");
  // The last key matches no field: it is passed over without an error and the other three are
  // still filled.
  Reader r(forms::fill_fields(fixtures::sample_form(), {{"name", polish},
                                                        {"country", "Polska"},
                                                        {"top.middle.leaf", "x"},
                                                        {"no such field", "ignored"}}));
  const QVariantList fields = forms::list_fields(r.data);
  EXPECT_EQ(by_name(fields, "name")["value"], polish);
  EXPECT_EQ(by_name(fields, "country")["value"], "Polska");
  EXPECT_EQ(by_name(fields, "top.middle.leaf")["value"], "x");
  // UTF-16 with a byte-order mark for text PDFDocEncoding cannot hold.
  EXPECT_EQ(r.field("name").getKey("/V").getStringValue().substr(0, 2), "\xfe\xff");
  // getStringValue returns the stored bytes undecoded, which shows that ASCII text is written
  // without a byte-order mark.
  EXPECT_EQ(r.field("country").getKey("/V").getStringValue(), "Polska");
  EXPECT_TRUE(r.field("name").getKey("/AP").getKey("/N").isStream());
  EXPECT_TRUE(r.field("leaf").getKey("/AP").getKey("/N").isStream());
  EXPECT_EQ(r.key("name", "/DA"), "(/Helv 12 Tf 0 0 1 rg)");
  // Every field filled has our appearance: readers are not asked to draw their own.
  EXPECT_FALSE(r.pdf->getRoot().getKey("/AcroForm").hasKey("/NeedAppearances"));
}

// Readers are asked to draw fields only for those we leave without an appearance.
TEST(AcroForm, NeedAppearancesStaysOnlyForFieldsLeftUndrawn) {
  // Tells a removed key ("absent") from one set to false, since the tests expect the entry itself
  // to go.
  auto need = [](const QByteArray& pdf) {
    auto q = open_qpdf(pdf, {});
    QPDFObjectHandle v = q->getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
    return v.isBool() ? QString(v.getBoolValue() ? "true" : "false") : QString("absent");
  };
  // "plain" is a check box without any appearance: readers have to draw it.
  EXPECT_EQ(need(forms::fill_fields(fixtures::sample_form(), {{"plain", true}})), "true");
  // "plain" is just as undrawn in this document, but it was not filled, so the flag is not added
  // on its account.
  EXPECT_EQ(need(forms::fill_fields(fixtures::sample_form(), {{"agree", true}})), "absent");
  // A document that asked for it, with untouched text fields without an appearance: they
  // are drawn from their values, and the request goes.
  const QByteArray sample = fixtures::sample_form(); // qpdf reads it while q lives
  auto q = open_qpdf(sample, {});
  q->getRoot().getKey("/AcroForm").replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  const QByteArray asked = write_qpdf(*q);
  const QByteArray filled = forms::fill_fields(asked, {{"name", "Mario"}});
  EXPECT_EQ(need(filled), "true"); // "plain" and the push button still have none
  Reader r(filled);
  EXPECT_TRUE(r.field("leaf").getKey("/AP").getKey("/N").isStream());
  // Objects are numbered from 1 in list order, so the two text fields are 4 and 5. Only "a" is
  // given a value, yet "b" must be drawn as well before the flag can go.
  const QByteArray all_drawn = forms::fill_fields(
      fixtures::pdf_from_objects(
          {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] "
           "/NeedAppearances true /DA (/Helv 0 Tf 0 g) >> >>",
           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
           "<< /FT /Tx /T (a) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 10 200 30] >>",
           "<< /FT /Tx /T (b) /V (kept) /Type /Annot /Subtype /Widget /P 3 0 R "
           "/Rect [10 50 200 70] >>"}),
      {{"a", "Mario"}});
  EXPECT_EQ(need(all_drawn), "absent");
  Reader b(all_drawn);
  ASSERT_TRUE(b.field("b").getKey("/AP").getKey("/N").isStream());
  // Decodes the stream's filters, so that the operators can be searched as plain text.
  auto data = b.field("b").getKey("/AP").getKey("/N").getStreamData(qpdf_dl_all);
  const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  EXPECT_NE(content.find("(kept) Tj"), std::string::npos) << content;
}

TEST(AcroForm, ADocumentWithoutAFormCannotBeFilledButListsNothing) {
  const QByteArray blank = fixtures::blank_pdf();
  EXPECT_TRUE(forms::list_fields(blank).isEmpty());
  // A try block rather than EXPECT_THROW, because the message is compared too. FAIL returns from
  // the test instead of throwing, so the catch below does not swallow it.
  try {
    forms::fill_fields(blank, {{"x", "y"}});
    FAIL() << "no error";
  } catch (const MorvenaError& e) {
    EXPECT_EQ(e.message(), "il documento non contiene un modulo AcroForm");
  }
}

// Damaged trees: each lists without throwing, fills without throwing, and gives a document
// qpdf reads.
struct BadTree {
  // Also steers the test: a name ending in "MK" adds the check of the drawn stream, and "bad MK"
  // is the case that must keep its old one.
  const char* what;
  QStringList objects; // 3 onwards: 1 and 2 are the catalogue and the page
  QStringList listed;  // names expected
};

TEST(AcroForm, DamagedTreesEndWithWarningsAndNeverThrow) {
  // The fixed objects take numbers 1 to 3, so a case's first string is object 4, the one that
  // /Fields and /Annots point to.
  const QString head = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>";
  const QString pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  const QString page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>";
  const QString w = "/Type /Annot /Subtype /Widget /Rect [10 10 200 40] ";
  // Object 6 is the third string of a case, which is why the cases using it put a bare "1" in
  // place of object 5.
  const QString ap = "/AP << /N 6 0 R >> ";
  const QString old_ap = "<< /Type /XObject /Subtype /Form /BBox [0 0 190 30] /Length 3 >>\n"
                         "stream\n0 g\nendstream";
  // In the first case object 4 lists itself among its kids; in the second, 4 and 5 are each
  // other's parent. The expected names "loop.x" and "b.a" hold each part once, so both walks have
  // to stop at an object already visited.
  const std::vector<BadTree> cases = {
      {"cyclic kids",
       {"<< /T (loop) /Kids [4 0 R 5 0 R] >>", "<< /FT /Tx /T (x) /Parent 4 0 R " + w + ">>"},
       {"loop.x"}},
      {"parent loop",
       {"<< /FT /Tx /T (a) /Parent 5 0 R " + w + ">>", "<< /T (b) /Parent 4 0 R /Kids [4 0 R] >>"},
       {"b.a"}},
      {"kids not an array", {"<< /FT /Tx /T (k) /Kids 7 " + w + ">>"}, {"k"}},
      {"widget without rect", {"<< /FT /Tx /T (r) /Type /Annot /Subtype /Widget >>"}, {"r"}},
      {"garbage DA", {"<< /FT /Tx /T (d) /DA (/Helv Tf rg 1 x g \\(\\( 2 k) " + w + ">>"}, {"d"}},
      {"grey MK", {"<< /FT /Tx /T (g) /MK << /BC [0.5] >> " + w + ap + ">>", "1", old_ap}, {"g"}},
      {"CMYK MK",
       {"<< /FT /Tx /T (c) /MK << /BG [0 0 0 1] >> " + w + ap + ">>", "1", old_ap},
       {"c"}},
      {"bad MK", {"<< /FT /Tx /T (m) /MK << /BG [0 1] >> " + w + ap + ">>", "1", old_ap}, {"m"}},
  };
  for (const BadTree& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray pdf = fixtures::pdf_from_objects(QStringList{head, pages, page} + c.objects);
    QVariantList fields;
    ASSERT_NO_THROW(fields = forms::list_fields(pdf));
    QStringList names;
    QVariantMap values;
    for (const QVariant& f : fields) {
      names << f.toMap()["name"].toString();
      values[names.back()] = QStringLiteral("Wert");
    }
    EXPECT_EQ(names, c.listed);
    QByteArray filled;
    ASSERT_NO_THROW(filled = forms::fill_fields(pdf, values));
    const QVariantList after = forms::list_fields(filled);
    // Filling may neither add nor lose fields; the equal count also keeps the loop below from
    // passing on an empty list.
    ASSERT_EQ(after.size(), fields.size());
    for (const QVariant& f : after)
      EXPECT_EQ(f.toMap()["value"], "Wert");
    // A colour the writer cannot use keeps the widget's old appearance; grey and CMYK are
    // converted and drawn.
    if (QString(c.what).endsWith("MK")) {
      Reader r(filled);
      auto data = r.field(c.listed.front().toUtf8().constData())
                      .getKey("/AP")
                      .getKey("/N")
                      .getStreamData(qpdf_dl_all);
      const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      // Checks both directions: "bad MK" must still hold exactly the old stream, while grey and
      // CMYK must differ from it. A PDF colour array here has 1, 3 or 4 numbers, and [0 1] has
      // two.
      EXPECT_EQ(content == "0 g", QString(c.what) == "bad MK") << content;
    }
  }
}

} // namespace
