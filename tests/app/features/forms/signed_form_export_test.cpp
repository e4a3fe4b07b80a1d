// Filling the form of a signed document in the window: the export keeps the signatures when
// only form values changed (the values appended to the file as opened, checked with our
// verification, pdfsig and qpdf), and says first that they break when anything else changed.
#include "app/features/forms/forms_controller.h"
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/forms/acroform.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/form_fixtures.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

struct Fixture {
  QTemporaryDir dir;
  fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  FormsController& forms = mwtest::controller<FormsController>(*w);
  LifecycleController& lifecycle = mwtest::controller<LifecycleController>(*w);
  QString source;

  // Opens sample_form signed by us in a new field.
  void open_signed() {
    source = dir.filePath("firmato.pdf");
    SignOptions options;
    options.field_name = "Firma";
    fixtures::write_file(source, sign_pdf(fixtures::sample_form(), fixtures::read_file(id.p12),
                                          id.password, options));
    lifecycle.open_path(source);
  }
  // Exports to `name`; `warned` tells whether the signature warning came (it is accepted).
  QString export_to(const QString& name, bool* warned) {
    const QString out = dir.filePath(name);
    lifecycle.dialogs().save_file = [out](QWidget*, const QString&, const QString&,
                                          const QString&) { return out; };
    *warned = false;
    // Every box is answered: the signature warning with Yes, the offer to open with No.
    std::function<void(QWidget*)> answer = [&, warned](QWidget* m) {
      auto* box = qobject_cast<QMessageBox*>(m);
      ASSERT_NE(box, nullptr);
      if (box->text().contains("firme digitali")) {
        *warned = true;
        guitest::answer_next_modal(answer);
        box->button(QMessageBox::Yes)->click();
      } else {
        box->button(QMessageBox::No)->click();
      }
    };
    guitest::answer_next_modal(answer);
    lifecycle.action_export();
    return out;
  }
  static QVariantMap values_of(const QString& file) {
    QVariantMap out;
    for (const QVariant& f : forms::list_fields(fixtures::read_file(file)))
      out.insert(f.toMap().value("name").toString(), f.toMap().value("value"));
    return out;
  }
};

} // namespace

TEST(SignedFormExport, OnlyFilledValuesAreAppendedAndTheSignatureStaysIntact) {
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  Fixture f;
  f.open_signed();
  f.forms.write_form_field("name", "Ελλάδα");
  f.forms.write_form_field("agree", true);
  f.forms.write_form_field("country", "Polska");
  peek(*f.w).page_stack()->undo(); // the last value taken back is not exported
  bool warned = true;
  const QString out = f.export_to("compilato.pdf", &warned);
  ASSERT_TRUE(QFile::exists(out));
  EXPECT_FALSE(warned);
  const QByteArray bytes = fixtures::read_file(out);
  EXPECT_TRUE(bytes.startsWith(fixtures::read_file(f.source)));
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0);
  const QVariantList records = list_signatures(bytes);
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].toMap().value("intact").toBool());
  EXPECT_EQ(records[0].toMap().value("modification").toString(), "form_filling");
  EXPECT_EQ(fixtures::pdfsig_report(out).count("Signature is Valid"), 1)
      << fixtures::pdfsig_report(out).toStdString();
  const QVariantMap values = Fixture::values_of(out);
  EXPECT_EQ(values.value("name"), "Ελλάδα");
  EXPECT_EQ(values.value("agree"), true);
  EXPECT_EQ(values.value("country"), "");
}

TEST(SignedFormExport, AnyOtherChangeIsARewriteSaidFirst) {
  Fixture f;
  f.open_signed();
  f.forms.write_form_field("name", "Mario");
  // A whole-document step that is not a value of the form (a page turned, say).
  ASSERT_TRUE(f.w->apply_doc_op([](const QByteArray& bytes) { return bytes; }, "Passo"));
  bool warned = false;
  const QString out = f.export_to("riscritto.pdf", &warned);
  ASSERT_TRUE(QFile::exists(out));
  EXPECT_TRUE(warned);
  EXPECT_FALSE(fixtures::read_file(out).startsWith(fixtures::read_file(f.source)));
  EXPECT_EQ(Fixture::values_of(out).value("name"), "Mario");
}

TEST(SignedFormExport, AFieldTheSignatureLocksIsRefusedInTheWindow) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  Fixture f;
  const QString form = f.dir.filePath("modulo.pdf");
  const QString locked = f.dir.filePath("bloccato.pdf");
  fixtures::write_file(form, fixtures::sample_form());
  ASSERT_EQ(
      fixtures::run_program(fixtures::test_venv_python(),
                            {MORVENA_SOURCE_DIR "/tests/support/python/pyhanko_make.py", "sign",
                             form, locked, f.id.p12, f.id.password, "Firma", "--lock", "name"}),
      0);
  f.lifecycle.open_path(locked);
  QUndoStack& stack = *peek(*f.w).page_stack();
  const int steps = stack.count();
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  f.forms.write_form_field("name", "Mario");
  EXPECT_EQ(stack.count(), steps);
  EXPECT_TRUE(guitest::seen_box().text.contains(
      "il campo 'name' è bloccato dalla firma 'Firma': non può essere compilato"))
      << guitest::seen_box().text.toStdString();
  // The other fields are filled as before.
  f.forms.write_form_field("agree", true);
  EXPECT_EQ(stack.count(), steps + 1);
}
