// Export and image export driven through the real window.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/text/text_extract.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exports a PDF and page images through the real window, with the file and option dialogs replaced
// by lambdas that return paths in a temporary folder, then checks the files, the status bar and
// the document's state. The question that follows a PDF export is a real message box, so its
// answer is registered before the export starts. Exported text is read by the pdftotext program,
// and the helper returns an empty string if that does not finish within 30 seconds or exits with
// an error.
QString pdftotext(const QString& path) {
  QProcess p;
  p.start("pdftotext", {path, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ExportActions, ExportDrawsTheOverlaysAndLeavesTheDocumentClean) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("fattura.pdf");
  fixtures::write_file(src, fixtures::blank_pdf(612, 792, 2));
  mwtest::controller<LifecycleController>(*w).open_path(src);
  // Index 1 is the second page; the list handed over is the page's current items plus the new text
  // box.
  peek(*w).document().set_page_items(
      1, peek(*w).document().page(1).items +
             QVariantList{QVariantMap{{"type", "textbox"},
                                      {"rect", QVariantList{50, 50, 300, 80}},
                                      {"text", "Totale già pagato"},
                                      {"font", "Arial"},
                                      {"size", 12}}});
  QString proposal;
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString& prop, const QString&) {
        proposal = prop;
        return dir.filePath("uscita.pdf");
      };
  guitest::seen_box() = {};
  // No to the offer of opening the export keeps fattura.pdf in the window, which the title and
  // item checks below depend on.
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
  mwtest::controller<LifecycleController>(*w).action_export();
  // The proposed name is the source's base name plus "_compilato", in the source's own folder.
  EXPECT_EQ(proposal, dir.filePath("fattura_compilato.pdf"));
  ASSERT_TRUE(QFile::exists(dir.filePath("uscita.pdf")));
  EXPECT_EQ(w->statusBar()->currentMessage(), "PDF esportato: " + dir.filePath("uscita.pdf"));
  const QString text = pdftotext(dir.filePath("uscita.pdf"));
  // The checks above need no outside program; the one below does, since without pdftotext the
  // helper gives only an empty string.
  REQUIRE_PROGRAM("pdftotext");
  EXPECT_TRUE(text.contains("Totale già pagato")) << text.toStdString();
  EXPECT_EQ(w->windowTitle(), "fattura.pdf — Morvena"); // export leaves the dirty flag alone
  EXPECT_EQ(peek(*w).document().page(1).items.size(), 1);
}

TEST(ExportActions, PagesAsImagesAreNamedAfterTheSource) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("relazione.pdf");
  fixtures::write_file(src, fixtures::blank_pdf(144, 72, 3));
  mwtest::controller<LifecycleController>(*w).open_path(src);
  const QString out = dir.filePath("immagini");
  QDir().mkpath(out);
  mwtest::controller<LifecycleController>(*w).dialogs().image_options = [](QWidget*) {
    return std::optional<std::pair<QString, int>>({"PNG", 150});
  };
  mwtest::controller<LifecycleController>(*w).dialogs().folder = [&](QWidget*, const QString&) {
    return out;
  };
  mwtest::controller<LifecycleController>(*w).action_export_images();
  for (int i = 1; i <= 3; ++i) {
    // The page number is padded to three digits, so page 1 is relazione_pagina_001.png.
    const QImage img(QString("%1/relazione_pagina_%2.png").arg(out).arg(i, 3, 10, QChar('0')));
    ASSERT_FALSE(img.isNull()) << i;
    EXPECT_EQ(img.width(), 300); // 144 points at 150 dpi
  }
  EXPECT_EQ(w->statusBar()->currentMessage(), "3 pagine esportate come PNG in " + out);
}

// "Vuoi aprirlo adesso?" answered Yes opens the export here, after the unsaved-work question.
TEST(ExportActions, OpeningTheExportAtOnceOpensItInTheWindow) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("lettera.pdf");
  fixtures::write_file(src, fixtures::blank_pdf(612, 792, 1));
  mwtest::controller<LifecycleController>(*w).open_path(src);
  peek(*w).document().set_page_items(0, {QVariantMap{{"type", "textbox"},
                                                     {"rect", QVariantList{50, 50, 300, 80}},
                                                     {"text", "Firmato in calce"},
                                                     {"font", "Arial"},
                                                     {"size", 12}}});
  // The unsaved-work question is expected only because of this mark; adding the item above goes
  // straight to the document.
  peek(*w).mark_dirty();
  const QString out = dir.filePath("pronta.pdf");
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return out; };
  QString second;
  // Two boxes follow each other inside one action_export call. The second answer is registered
  // within the first handler, before Yes is clicked, because that click leads on to the
  // unsaved-work question.
  guitest::answer_next_modal([&](QWidget* m) {
    guitest::answer_next_modal([&](QWidget* q) {
      second = q->windowTitle();
      qobject_cast<QMessageBox*>(q)->button(QMessageBox::Discard)->click();
    });
    qobject_cast<QMessageBox*>(m)->button(QMessageBox::Yes)->click();
  });
  mwtest::controller<LifecycleController>(*w).action_export();
  EXPECT_EQ(second, "Modifiche non salvate");
  EXPECT_EQ(w->document().source_name(), out);
  EXPECT_EQ(w->windowTitle(), "pronta.pdf — Morvena");
  EXPECT_FALSE(text_extract::search(w->document(), "calce").isEmpty()); // now the page's own
  EXPECT_TRUE(w->document().page(0).items.isEmpty());
}
