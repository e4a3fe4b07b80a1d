// New form fields written by the export: the shapes of radio groups, names, flags, states
// and actions, read back by our listing, by pypdf and by qpdf --check, and bad records.
#include "../export/bake_test_util.h"
#include "core/document/qpdf_io.h"
#include "core/forms/acroform.h"
#include "core/forms/field_writer.h"
#include "core/forms/new_fields.h"
#include "core/platform/errors.h"
#include "support/form_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using baketest::list;
using fixtures::field;

namespace {

// Bakes one blank 300 x 200 page per list of records.
QByteArray export_fields(const QList<QVariantList>& pages, QStringList* warnings = nullptr,
                         bool form = true) {
  auto doc = baketest::blank_doc(int(pages.size()));
  // The position in the outer list is the zero-based page index, so the second list of records
  // lands on page 2.
  for (int i = 0; i < pages.size(); ++i)
    doc->set_page_items(i, pages[i]);
  // With form false the export is asked not to keep a form; the Unicode test uses that and looks
  // for the value in the page's text instead of in a field.
  return bake_bytes(*doc, AssetMap(), form, warnings);
}

// Keeps the exported bytes and the parsed document together, so that a test can look up the raw
// dictionary of a field by name, without going through our own listing.
struct Reader {
  explicit Reader(const QByteArray& bytes) : data(bytes), pdf(open_qpdf(data, {})) {}
  // Compares the field's own /T, not a name joined from its parents, and returns the first match.
  // A name that is absent gives a null object, on which a "has no such key" check would also hold,
  // so the group test first asserts that it got a dictionary.
  QPDFObjectHandle field(const char* name) {
    // getAllObjects yields the indirect objects of the whole file, so neither the page's /Annots
    // nor the form's /Fields has to list a field for it to be found here.
    for (QPDFObjectHandle o : pdf->getAllObjects())
      if (o.isDictionary() && o.getKey("/T").isString() && o.getKey("/T").getUTF8Value() == name)
        return o;
    return QPDFObjectHandle::newNull();
  }
  // unparse gives PDF syntax: names keep their slash ("/Yes"), integers are plain digits ("5"),
  // and a missing key reads "null".
  std::string key(const char* name, const char* key) { return field(name).getKey(key).unparse(); }
  // Must stay declared before pdf: members are initialised in declaration order, and the
  // constructor opens the document from this copy. It also outlives pdf, whereas the caller's
  // bytes may be a temporary.
  QByteArray data;
  std::unique_ptr<QPDF> pdf;
};

QVariantMap listed(const QByteArray& pdf, const QString& name) {
  for (const QVariant& f : forms::list_fields(pdf))
    if (f.toMap().value("name").toString() == name)
      return f.toMap();
  return {};
}

// A missing qpdf gives false, so the callers fail rather than skip. The output is searched as well
// as the exit code, so a reported warning is enough to fail.
bool qpdf_check_ok(const QByteArray& pdf) {
  const baketest::Tool t = baketest::run_on("qpdf", {"--check", "{}"}, pdf);
  return t.found && t.code == 0 && !t.out.contains("WARNING");
}

// pypdf's get_fields(): name -> {ft, v, opt, kids}.
QJsonObject pypdf_fields(const QByteArray& pdf) {
  // A missing /V becomes an empty string instead of Python's "None", and a missing /Kids counts as
  // 0. Name values keep their slash, which tells a check box state from typed text.
  static const char* script = R"PY(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
out = {}
for name, f in (r.get_fields() or {}).items():
    v = f.get('/V')
    opt = f.get('/Opt')
    kids = f.get('/Kids')
    out[name] = {'ft': str(f.get('/FT')), 'v': '' if v is None else str(v),
                 'opt': [str(o) for o in opt] if opt else [],
                 'kids': len(kids) if kids else 0}
print(json.dumps(out))
)PY";
  QTemporaryDir dir;
  const QString path = dir.filePath("f.pdf");
  fixtures::write_file(path, pdf);
  QProcess p;
  p.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), path});
  // The wait must come before the exit code and output are read, and before dir goes out of scope,
  // which deletes the file the script is reading.
  p.waitForFinished(60000);
  // This expectation is not fatal: after a failed script the unparsable output gives an empty
  // object, and the caller's comparisons fail in turn.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Records with the same name and type radio are buttons of one group, even on different pages: one
// parent holds the name and the value, and each record becomes a kid.
TEST(FieldWriter, RadioGroupAcrossPagesIsOneFieldWithThreeKids) {
  const QByteArray pdf = export_fields(
      {{field("radio", "G", list({10, 10, 26, 26}), {{"export", "a"}, {"value", "b"}}),
        field("radio", "G", list({40, 10, 56, 26}), {{"export", "b"}, {"value", "b"}})},
       {field("radio", "G", list({10, 10, 26, 26}), {{"export", "c"}})}});
  Reader r(pdf);
  QPDFObjectHandle g = r.field("G");
  ASSERT_TRUE(g.isDictionary());
  // /Rect and /AP belong to widgets. Their absence shows that the parent is a pure field, not
  // merged with its first button.
  EXPECT_FALSE(g.hasKey("/Rect"));
  EXPECT_FALSE(g.hasKey("/AP"));
  // The selected state is the export value "b" named by the first page's records; the third
  // record, which gives no value, does not clear it.
  EXPECT_EQ(g.getKey("/V").unparse(), "/b");
  ASSERT_EQ(g.getKey("/Kids").getArrayNItems(), 3);
  const QVariantMap entry = listed(pdf, "G");
  EXPECT_EQ(entry.value("type").toString(), "radio");
  // Options follow the order of the records, page by page.
  EXPECT_EQ(entry.value("options").toStringList(), QStringList({"a", "b", "c"}));
  EXPECT_EQ(entry.value("value").toString(), "b");
  QVariantList widgets = entry.value("widgets").toList();
  ASSERT_EQ(widgets.size(), 3);
  // Pages are counted from zero in the listing, so 1 is the second page, where button "c" was
  // placed.
  EXPECT_EQ(widgets[2].toMap().value("page").toInt(), 1);
  EXPECT_TRUE(qpdf_check_ok(pdf));
  // Our own filling moves the selection to the kid on the second page.
  const QByteArray filled = forms::fill_fields(pdf, {{"G", "c"}});
  EXPECT_EQ(listed(filled, "G").value("value").toString(), "c");
}

// A single button still gets a parent and a kid, so groups have the same structure whatever their
// size. With no export value given its on state is /Yes, and with no value given both /V and /AS
// are /Off.
TEST(FieldWriter, LoneRadioHasTheTwoLevelShape) {
  Reader r(export_fields({{field("radio", "Solo", list({10, 10, 26, 26}))}}));
  QPDFObjectHandle g = r.field("Solo");
  EXPECT_FALSE(g.hasKey("/Rect"));
  ASSERT_EQ(g.getKey("/Kids").getArrayNItems(), 1);
  QPDFObjectHandle kid = g.getKey("/Kids").getArrayItem(0);
  EXPECT_EQ(kid.getKey("/Subtype").unparse(), "/Widget");
  // A kid with a /T of its own would be a separate child field, not just a widget of the group.
  EXPECT_FALSE(kid.hasKey("/T"));
  EXPECT_EQ(kid.getKey("/AS").unparse(), "/Off");
  EXPECT_EQ(g.getKey("/V").unparse(), "/Off");
  EXPECT_TRUE(kid.getKey("/AP").getKey("/N").hasKey("/Yes"));
}

// A radio group and a text field of one name could not be filled apart: the later one is
// counted too.
TEST(FieldWriter, RepeatedNamesAreCountedAcrossKinds) {
  QStringList renamed;
  // Names are trimmed first, then the lowest free suffix is added. " A " takes "A"; the radio,
  // text and check that follow get "A_1", "A_2" and "A_3". Blank names become "Campo", then
  // "Campo_1". The last record asks for "A_1", which the radio already holds, so its suffix goes
  // onto the whole name: "A_1_1".
  const QStringList names = forms::unique_field_names(
      {field("text", " A ", {}), field("radio", "A", {}), field("text", "A", {}),
       field("check", "A", {}), field("text", "", {}), field("text", "  ", {}),
       field("text", "A_1", {})},
      &renamed);
  EXPECT_EQ(names, QStringList({"A", "A_1", "A_2", "A_3", "Campo", "Campo_1", "A_1_1"}));
  EXPECT_EQ(renamed.first(), "campo 'A' duplicato: rinominato in 'A_1'");
  // The same rule seen through a whole export: three text fields of one name arrive as three
  // separate fields, unlike radio buttons, which would merge.
  const QByteArray pdf = export_fields(
      {{field("text", "A", list({10, 10, 100, 30})), field("text", "A", list({10, 40, 100, 60})),
        field("text", "A", list({10, 70, 100, 90}))}});
  QStringList listed_names;
  for (const QVariant& f : forms::list_fields(pdf))
    listed_names << f.toMap().value("name").toString();
  EXPECT_EQ(listed_names, QStringList({"A", "A_1", "A_2"}));
}

// Each record exercises one rule of the writer. Several share a rectangle, which does not matter
// because they are looked up by name.
TEST(FieldWriter, FlagsStatesAndActionsByRecord) {
  const QByteArray pdf = export_fields({{
      field("check", "chk", list({10, 10, 26, 26}), {{"export", ""}, {"value", true}}),
      field("text", "comb", list({10, 30, 100, 50}), {{"comb", true}}),
      field("text", "comb2", list({10, 30, 100, 50}), {{"comb", true}, {"maxlen", 5}}),
      field("choice", "drop", list({10, 60, 100, 80}), {{"edit", true}}),
      field("choice", "open", list({10, 60, 100, 80}), {{"combo", false}, {"edit", true}}),
      field("button", "print", list({10, 90, 100, 110}), {{"action", "PRINT"}}),
      field("button", "other", list({10, 90, 100, 110}), {{"action", "submit"}}),
      field("button", "reset", list({10, 90, 100, 110}), {{"action", "Reset"}}),
      field("text", "req", list({10, 120, 100, 140}), {{"required", true}, {"readonly", true}}),
  }});
  Reader r(pdf);
  // An empty export value falls back to "Yes". /V, /AS and the key in /AP /N must all use that one
  // name, since a viewer picks the appearance to draw by the state in /AS.
  EXPECT_EQ(r.key("chk", "/V"), "/Yes");
  EXPECT_EQ(r.key("chk", "/AS"), "/Yes");
  EXPECT_TRUE(r.field("chk").getKey("/AP").getKey("/N").hasKey("/Yes"));
  using namespace forms;
  // PDF defines a comb only together with /MaxLen, which sets the number of cells. Without maxlen
  // the flag is dropped; "comb2", with maxlen 5, keeps it.
  EXPECT_EQ(r.key("comb", "/Ff"), std::to_string(FF_DO_NOT_SPELL));
  EXPECT_EQ(r.key("comb2", "/Ff"), std::to_string(FF_DO_NOT_SPELL | FF_COMB));
  EXPECT_EQ(r.key("comb2", "/MaxLen"), "5");
  EXPECT_EQ(r.key("drop", "/Ff"), std::to_string(FF_COMBO | FF_EDIT | FF_DO_NOT_SPELL));
  // An editable list exists only as a combo box, so with combo false the edit request is dropped
  // too.
  EXPECT_EQ(r.key("open", "/Ff"), std::to_string(FF_DO_NOT_SPELL));
  // Actions match whatever their case: "PRINT" and "Reset" both work, while the unsupported
  // "submit" leaves the button without an /A.
  EXPECT_EQ(r.field("print").getKey("/A").getKey("/N").unparse(), "/Print");
  EXPECT_FALSE(r.field("other").hasKey("/A"));
  EXPECT_EQ(r.field("reset").getKey("/A").getKey("/S").unparse(), "/ResetForm");
  EXPECT_EQ(r.key("req", "/Ff"), std::to_string(FF_READONLY | FF_REQUIRED | FF_DO_NOT_SPELL));
  // Every new field has its appearances: readers are not asked to draw their own.
  EXPECT_FALSE(r.pdf->getRoot().getKey("/AcroForm").hasKey("/NeedAppearances"));
  // Size 0 in the form's default appearance means that the text size is chosen automatically.
  EXPECT_EQ(r.pdf->getRoot().getKey("/AcroForm").getKey("/DA").getUTF8Value(), "/Helv 0 Tf 0 g");
  EXPECT_TRUE(qpdf_check_ok(pdf));
}

// Reads the export with a library that shares no code with the writer, so a mistake made alike by
// our writer and our listing would still show.
TEST(FieldWriter, IndependentReaderSeesNamesTypesValuesAndOptions) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QByteArray pdf = export_fields(
      {{field("text", "nome", list({10, 10, 180, 32}), {{"value", "Mario"}}),
        field("choice", "paese", list({10, 40, 180, 62}),
              {{"options", QStringList{"Italia", "Polska"}}, {"value", "Polska"}}),
        field("check", "ok", list({10, 70, 26, 86}), {{"value", true}, {"export", "Si"}})},
       {field("radio", "r", list({10, 10, 26, 26}), {{"export", "x"}}),
        field("radio", "r", list({40, 10, 56, 26}), {{"export", "y"}})}});
  const QJsonObject f = pypdf_fields(pdf);
  EXPECT_EQ(f.value("nome")["ft"].toString(), "/Tx");
  EXPECT_EQ(f.value("nome")["v"].toString(), "Mario");
  EXPECT_EQ(f.value("paese")["ft"].toString(), "/Ch");
  EXPECT_EQ(f.value("paese")["v"].toString(), "Polska");
  EXPECT_EQ(f.value("paese")["opt"].toArray(), QJsonArray({"Italia", "Polska"}));
  // A check box value is a PDF name, hence the slash; the text and choice values above are strings
  // and have none.
  EXPECT_EQ(f.value("ok")["v"].toString(), "/Si");
  EXPECT_EQ(f.value("r")["ft"].toString(), "/Btn");
  EXPECT_EQ(f.value("r")["kids"].toInt(), 2);
  // Our own filling works on what the export wrote.
  const QByteArray filled = forms::fill_fields(pdf, {{"nome", "Anna"}, {"ok", false}, {"r", "y"}});
  EXPECT_EQ(listed(filled, "nome").value("value").toString(), "Anna");
  EXPECT_FALSE(listed(filled, "ok").value("value").toBool());
  // A radio group is filled with the export value of the button to select.
  EXPECT_EQ(listed(filled, "r").value("value").toString(), "y");
  EXPECT_TRUE(qpdf_check_ok(filled));
}

// "Ł" and "ź" are not in WinAnsi, the usual encoding of simple Latin fonts, so the word can be
// extracted intact only if its glyphs are mapped back to Unicode.
TEST(FieldWriter, UnicodeInitialValueShowsAsTyped) {
  const QByteArray pdf = export_fields(
      {{field("text", "citta", list({10, 10, 200, 40}), {{"value", "Łódź"}, {"align", "right"}})}},
      nullptr, false);
  REQUIRE_PROGRAM("pdftotext");
  const QString text = baketest::page_text(pdf);
  EXPECT_TRUE(text.contains("Łódź")) << text.toStdString();
}

// The valid record comes first on purpose: the bad one after it must still stop the export before
// an output file appears.
TEST(FieldWriter, UnknownTypeFailsBeforeAnythingIsWritten) {
  auto doc = baketest::blank_doc(1);
  doc->set_page_items(0, {field("text", "a", list({10, 10, 100, 30})),
                          field("slider", "b", list({10, 40, 100, 60}))});
  QTemporaryDir dir;
  const QString out = dir.filePath("out.pdf");
  // A try block rather than a throw assertion, so that the message can be compared as well; FAIL
  // covers the case where nothing is thrown.
  try {
    bake_pdf(*doc, out, AssetMap());
    FAIL() << "no exception";
  } catch (const MorvenaError& e) {
    EXPECT_STREQ(e.what(), "tipo di campo sconosciuto: 'slider'");
  }
  EXPECT_FALSE(QFile::exists(out));
}

TEST(FieldWriter, BadRecordsBecomeWarningsAndTheFileStaysSound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const QByteArray blank = fixtures::blank_pdf(300, 200, 1);
  std::unique_ptr<QPDF> pdf = open_qpdf(blank, {});
  QVariantList page;
  // Each record but the last has one defect: zero height, a NaN, an infinity, two coordinates
  // instead of four, or a two-part background colour.
  page << field("text", "flat", list({10, 10, 100, 10}))
       << field("text", "nan", list({nan, 0, 5, 5})) << field("text", "inf", list({0, 0, inf, 5}))
       << field("text", "short", list({1, 2}))
       << field("check", "colour", list({10, 10, 30, 30}), {{"bg", list({1, 0})}})
       << field("text", "good", list({10, 50, 100, 70}));
  QVariantList many;
  // Ten thousand small rectangles of 20 x 20 points, alternating text and check, all named "f".
  for (int i = 0; i < 10000; ++i)
    many << field(i % 2 ? "check" : "text", "f", list({double(i % 50), 1, i % 50 + 20.0, 21}));
  QStringList warnings;
  QByteArray out;
  qpdf_guard([&] {
    // Page index 3 does not exist in this one-page file. The message counts pages from one, hence
    // "Pagina 4".
    warnings = forms::add_fields(*pdf, {{0, page}, {3, {field("text", "x", list({1, 1, 9, 9}))}}});
    out = write_qpdf(*pdf);
  });
  // Five faulty records on page 1 plus the missing page make six; "good" adds none.
  EXPECT_EQ(warnings.size(), 6) << warnings.join("\n").toStdString();
  EXPECT_TRUE(warnings.contains("Pagina 4: inesistente, campi saltati"));
  EXPECT_TRUE(warnings.filter("Pagina 1: campo 'nan' non creato").size() == 1);
  QStringList names;
  for (const QVariant& f : forms::list_fields(out))
    names << f.toMap().value("name").toString();
  EXPECT_EQ(names, QStringList({"good"}));
  EXPECT_TRUE(qpdf_check_ok(out));

  // Opened afresh, because the first document already holds the field "good".
  std::unique_ptr<QPDF> big = open_qpdf(blank, {});
  QByteArray big_out;
  qpdf_guard([&] {
    // Every field is written; the only warnings are the renamings of the repeated name.
    const QStringList big_warnings = forms::add_fields(*big, {{0, many}});
    // The first record keeps "f" and the other 9999 are renamed, with one warning each.
    EXPECT_EQ(big_warnings.size(), many.size() - 1);
    EXPECT_EQ(big_warnings.filter("duplicato: rinominato").size(), big_warnings.size());
    // Packs objects into object streams, so the check also covers a large form stored in
    // compressed form.
    big_out = write_qpdf(*big, WriteMode::GenerateObjStm);
  });
  EXPECT_TRUE(qpdf_check_ok(big_out));
}

// Without records the document must not even gain an empty /AcroForm.
TEST(FieldWriter, NoRecordsChangeNothing) {
  const QByteArray blank = fixtures::blank_pdf(300, 200, 1);
  std::unique_ptr<QPDF> pdf = open_qpdf(blank, {});
  EXPECT_TRUE(forms::add_fields(*pdf, {}).isEmpty());
  EXPECT_FALSE(pdf->getRoot().hasKey("/AcroForm"));
}

} // namespace
