// Not a check: pictures of the dialogs, for looking at them by eye in both themes and in a
// long-label language. Disabled by default; run it with
//   QT_QPA_PLATFORM=offscreen build/morvena_ui_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*DialogSheet*'
// (one command line) and it writes /tmp/morvena-shots/dialog-<language>-<theme>-<name>.png.
#include "core/i18n/i18n.h"
#include "ui/dialogs/decoration_dialogs.h"
#include "ui/dialogs/digital_sign_dialog.h"
#include "ui/dialogs/field_props_dialog.h"
#include "ui/dialogs/licenses_dialog.h"
#include "ui/dialogs/lifecycle_dialogs.h"
#include "ui/dialogs/tool_dialogs.h"
#include "ui/dialogs/verification_dialog.h"
#include "ui/i18n/widget_translation.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Holds a table of named factories and walks it once for each pair of language and theme,
// building, translating, showing and grabbing one dialog at a time. Theme, language and style
// sheet belong to the whole application, so they are set before any dialog of a round is built.
// The theme and language found at the start are put back at the end, for the tests that run after
// this one in the same process.
TEST(DialogSheet, DISABLED_WritesPngs) {
  const QString out = QStringLiteral("/tmp/morvena-shots");
  QDir().mkpath(out);
  auto* app = qobject_cast<QApplication*>(qApp);
  theme::apply_style(app);
  const QString theme_before = theme::current_theme();
  const QString language_before = language();
  // Factories, not ready dialogs: each call builds a new one under the theme and language of that
  // round. The string becomes the last part of the file name, so it must be unique or a later
  // picture overwrites an earlier one.
  const QList<std::pair<QString, std::function<QDialog*()>>> dialogs = {
      {"numbers", [] { return new NumberingDialog(12); }},
      {"bates", [] { return new BatesDialog(); }},
      {"header-footer", [] { return new HeaderFooterDialog(); }},
      {"watermark", [] { return new WatermarkDialog(); }},
      {"digital-sign", [] { return new DigitalSignDialog(); }},
      {"verification",
       [] {
         return new VerificationDialog(
             {{"• CN=Mario Rossi: intatta · CA attendibile\n    firmata il 3 gennaio 2027, "
               "11:00 · motivo: Approvazione · luogo: Roma",
               true,
               true,
               {}},
              {"• CN=Łukasz Żółć: campi del modulo compilati dopo la firma; firmatario non "
               "attendibile\n    firmata il 4 gennaio 2027, 09:30",
               false, true, "form field /V changed"}});
       }},
      {"field-text", [] { return new FieldPropsDialog("text", "Campo 1", {}); }},
      {"field-choice", [] { return new FieldPropsDialog("choice", "Elenco 1", {}); }},
      {"protect", [] { return new ProtectDialog(); }},
      {"compress", [] { return new CompressDialog(); }},
      {"image-export", [] { return new ImageExportDialog(); }},
      {"password", [] { return new AskPasswordDialog("documento.pdf"); }},
      {"licences", [] { return new LicensesDialog(); }},
      {"eula",
       [] {
         return new TextInfoDialog("Contratto di licenza (EULA)", eula_text(), QSize(640, 520));
       }},
      {"print",
       [] {
         // Static because the dialog keeps only a pointer to the printer: a local one would be
         // gone once the lambda returns.
         static QPrinter printer;
         auto* dlg = new QPrintDialog(&printer);
         dlg->setMinMax(1, 12);
         dlg->setOption(QAbstractPrintDialog::PrintSelection, true);
         return dlg;
       }},
      {"question",
       [] {
         auto* box =
             new QMessageBox(QMessageBox::Question, "Salvare le modifiche?",
                             "Il documento contiene modifiche non salvate.",
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
         box->setDefaultButton(QMessageBox::Save);
         return box;
       }},
  };
  // The 16 entries in three languages make 48 pictures for each theme.
  for (const QString& lang : {QStringLiteral("it"), QStringLiteral("de"), QStringLiteral("pl")})
    for (const QString& t : theme::THEMES) {
      // The theme goes first, since qss() takes no argument to say which one it is for.
      theme::set_theme(t);
      app->setStyleSheet(theme::qss());
      set_language(lang);
      translate_qt_buttons(app); // Qt's own buttons in the language, as in the program
      for (const auto& [name, make] : dialogs) {
        // The dialogs have no parent, so this pointer deletes each one before the next is made.
        std::unique_ptr<QDialog> dlg(make());
        translate_tree(dlg.get(), lang);
        dlg->show();
        // Runs the event loop for 20 ms, so that pending layout and paint events are handled
        // before the grab.
        QTest::qWait(20);
        // save() returns false when the file can't be written; the check records that and the loop
        // goes on.
        EXPECT_TRUE(
            dlg->grab().save(QStringLiteral("%1/dialog-%2-%3-%4.png").arg(out, lang, t, name)));
      }
    }
  set_language(language_before);
  translate_qt_buttons(app);
  theme::set_theme(theme_before);
  app->setStyleSheet(QString());
}
