// A document opened from a protected file without its owner password: the window neither
// protects it anew (that would lift the owner's restrictions) nor signs it (the signed copy
// would be written without the protection); both say why and ask nothing.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

// One locked document is put through both actions. Each has to stop before its option dialog,
// whose handler would set `asked`, and show a box with the reason instead.
TEST(ProtectedSource, OwnerOnlyFileIsNeitherProtectedAnewNorSigned) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  const QString locked = dir.filePath("riservato.pdf");
  // The empty first password is the opening one, so the file opens without asking; the second is
  // the owner's. 256 is the key length, and "--" ends the encryption options before the input and
  // output paths.
  ASSERT_EQ(fixtures::run_program("qpdf", {"--encrypt", "", "proprietario", "256", "--print=none",
                                           "--modify=none", "--", plain, locked}),
            0);
  auto w = mwtest::make_window();
  mwtest::controller<LifecycleController>(*w).open_path(locked); // opens with no password
  ASSERT_TRUE(peek(*w).document().is_open());
  // With these two the refusals below can be put down to the missing owner password: the file is
  // open, and it is known to come from an encrypted source.
  ASSERT_TRUE(peek(*w).document().source_encrypted());
  EXPECT_FALSE(peek(*w).document().source_owner_matched());

  // Shared by both dialog handlers and not reset between them; it must still be false after the
  // second action.
  bool asked = false;
  mwtest::controller<FileToolsController>(*w).dialogs().protect = [&](QWidget*) {
    asked = true;
    return std::optional<FileToolsDialogs::Protection>();
  };
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_protect();
  EXPECT_FALSE(asked);
  EXPECT_EQ(guitest::seen_box().title, "Password del proprietario richiesta");
  EXPECT_TRUE(guitest::seen_box().text.contains("senza la password del proprietario"))
      << guitest::seen_box().text.toStdString();

  mwtest::controller<SigningController>(*w).dialogs().digital_sign = [&](QWidget*,
                                                                         const QStringList&) {
    asked = true;
    return std::optional<SigningDialogs::Signing>();
  };
  // Cleared again, or the text of the protection box could be taken for that of the signing one.
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<SigningController>(*w).action_digital_sign();
  EXPECT_FALSE(asked);
  EXPECT_EQ(guitest::seen_box().title, "Firma digitale");
  EXPECT_TRUE(guitest::seen_box().text.contains("cifrato"))
      << guitest::seen_box().text.toStdString();
}

namespace {
// qpdf's account of the encryption, without the lines about the password supplied.
QString encryption_of(const QString& path) {
  QByteArray out;
  // EXPECT rather than ASSERT, because a function that returns a value cannot use gtest's fatal
  // checks. If qpdf fails the test is marked failed and the comparison goes on with what was read.
  EXPECT_EQ(fixtures::run_program("qpdf", {"--show-encryption", path}, &out), 0);
  QStringList kept;
  // The lines dropped say which password was given or matched, not what the file allows. What
  // remains can be compared as plain text between two files.
  for (const QString& line : QString::fromUtf8(out).split('\n'))
    if (!line.contains("password", Qt::CaseInsensitive))
      kept << line;
  return kept.join('\n');
}
} // namespace

// Watermarks the locked document once, then writes it out by two routes, export and compression.
// Both results must give the same account of their encryption as the source, open without a
// password and carry the watermark's text.
TEST(ProtectedSource, DecoratedExportAndCompressedCopyKeepTheOwnersRestrictions) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf(612, 792, 2));
  const QString locked = dir.filePath("riservato.pdf");
  ASSERT_EQ(fixtures::run_program("qpdf", {"--encrypt", "", "proprietario", "256", "--print=none",
                                           "--modify=none", "--", plain, locked}),
            0);
  const QString expected = encryption_of(locked);
  // Makes sure the reference really holds a restriction; otherwise two unrestricted files would
  // compare equal and the test would prove nothing.
  ASSERT_TRUE(expected.contains("print high resolution: not allowed")) << expected.toStdString();
  auto w = mwtest::make_window();
  mwtest::controller<LifecycleController>(*w).open_path(locked);
  ASSERT_TRUE(peek(*w).document().is_open());
  mwtest::controller<DecorationsController>(*w).dialogs().watermark = [](QWidget*) {
    // Level, so that poppler reads the word whole.
    return std::optional<DecorationsDialogs::Watermark>({"COPIA", 0.3, false, true});
  };
  mwtest::controller<DecorationsController>(*w).actions().watermark->trigger();
  // One undo step shows that the watermark was applied, so the two files below have something to
  // carry.
  ASSERT_EQ(peek(*w).page_stack()->count(), 1);

  const QString exported = dir.filePath("esportato.pdf");
  // Export asks through the LifecycleController's own dialogs; the handler set further down on the
  // FileToolsController serves compression only.
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return exported; };
  // The box that follows the export is a question, so it is answered with its No button. It is
  // armed before the action, which would otherwise wait on it.
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
  mwtest::controller<LifecycleController>(*w).action_export();
  ASSERT_TRUE(QFile::exists(exported));
  EXPECT_EQ(encryption_of(exported), expected);

  const QString compressed = dir.filePath("compresso.pdf");
  mwtest::controller<FileToolsController>(*w).dialogs().compress = [](QWidget*) {
    return std::optional<QString>("Alta qualità");
  };
  mwtest::controller<FileToolsController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return compressed; };
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_compress();
  ASSERT_TRUE(QFile::exists(compressed));
  EXPECT_EQ(encryption_of(compressed), expected);
  // poppler opens both without a password and finds the watermark drawn in.
  for (const QString& out : {exported, compressed}) {
    // Declared inside the loop, so the text found for one file cannot count for the other.
    QByteArray text;
    ASSERT_EQ(fixtures::run_program("pdftotext", {out, "-"}, &text), 0);
    EXPECT_TRUE(text.contains("COPIA")) << out.toStdString();
  }
}
