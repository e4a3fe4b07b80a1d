// The window's verdicts and its incremental signing: one line per signature (green only when
// all is well), the signed revision shown, the user's trust anchors, signing a document as it
// was opened (its signatures stay intact, for pdfsig and for us) and the warning before a
// changed document is signed rewritten. The dialogs themselves are driven too.
#include "app/features/signing/verdict_lines.h"
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/i18n/i18n.h"
#include "core/signing/signature_verify.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"
#include "ui/dialogs/verification_dialog.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Signing = SigningDialogs::Signing;

// The order of the members matters, since they are initialised from top to bottom: the identity is
// created inside `dir`, and `signing` refers to the controller of `w`. They are destroyed in
// reverse, so the window is gone before its folder is deleted.
struct Fixture {
  QTemporaryDir dir;
  fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  SigningController& signing = mwtest::controller<SigningController>(*w);

  void open(const QString& path) { mwtest::controller<LifecycleController>(*w).open_path(path); }
  QString open_blank() {
    const QString src = dir.filePath("doc.pdf");
    // Two pages, a number the signed revision's page count is compared with later.
    fixtures::write_file(src, fixtures::blank_pdf(595, 842, 2));
    open(src);
    return src;
  }
  // Signs the open document into `name` with the dialogs answered.
  QString sign(const QString& name) {
    // The path is returned whether or not a file was written, so callers test for its existence; a
    // refused or declined signing shows as a missing file.
    const QString out = dir.filePath(name);
    // Each call replaces the two hooks it needs and leaves the others alone, so a test can install
    // its own answer to the warning before calling sign.
    signing.dialogs().digital_sign = [this](QWidget*, const QStringList&) {
      return std::optional<Signing>(Signing{id.p12, id.password, {}, {}, false});
    };
    signing.dialogs().save_file = [out](QWidget*, const QString&, const QString&, const QString&) {
      return out;
    };
    signing.action_digital_sign();
    return out;
  }
};

} // namespace

// Signs, opens the result and signs again, then judges the second file three ways: by its bytes,
// by our verifier and by pdfsig.
TEST(SigningVerdicts, SigningTwiceInTheWindowKeepsTheFirstSignatureIntact) {
  REQUIRE_PROGRAM("pdfsig");
  Fixture f;
  f.open_blank();
  const QString first = f.sign("uno.pdf");
  ASSERT_TRUE(QFile::exists(first));
  // Signing writes a copy under another name, so that copy has to be opened for the second
  // signature to be added to the first.
  f.open(first);
  const QString second = f.sign("due.pdf");
  ASSERT_TRUE(QFile::exists(second));
  // One revision appended to the file as it was opened.
  EXPECT_TRUE(fixtures::read_file(second).startsWith(fixtures::read_file(first)));
  const QVariantList list = list_signatures(fixtures::read_file(second));
  ASSERT_EQ(list.size(), 2);
  for (const QVariant& v : list) {
    EXPECT_EQ(v.toMap().value("intact"), QVariant(true));
    EXPECT_EQ(v.toMap().value("permitted"), QVariant(true));
  }
  // Here the older signature comes first. It sees one later signature, while the newer one covers
  // the file to its end and sees no change.
  EXPECT_EQ(list[0].toMap().value("modification").toString(), "signatures");
  EXPECT_EQ(list[1].toMap().value("modification").toString(), "none");
  EXPECT_EQ(fixtures::pdfsig_report(second).count("Signature is Valid"), 2)
      << fixtures::pdfsig_report(second).toStdString();
}

// Goes through the warning three times: declined, accepted, and not asked at all because nothing
// was changed.
TEST(SigningVerdicts, SigningAChangedSignedDocumentNamesTheSignaturesItBreaks) {
  Fixture f;
  f.open_blank();
  const QString first = f.sign("uno.pdf");
  f.open(first);
  f.w->mark_dirty(); // a change no undo step holds: the document is rewritten when signed
  QStringList named;
  bool go_on = false;
  // Both variables are held by reference, so setting `go_on` later changes the answer without
  // installing the hook again, and `named` shows whether the question was put.
  f.signing.dialogs().confirm_breaking_signatures = [&](QWidget*, const QStringList& names) {
    named = names;
    return go_on;
  };
  const QString declined = f.sign("no.pdf");
  // Signatures are named by their signer's full subject, not by field name.
  EXPECT_EQ(named, QStringList{"CN=Mario Rossi, O=Morvena Test"});
  EXPECT_FALSE(QFile::exists(declined));

  go_on = true;
  const QString rewritten = f.sign("riscritto.pdf");
  ASSERT_TRUE(QFile::exists(rewritten));
  // The rewritten file no longer begins with the signed bytes, and that is why the earlier
  // signature cannot hold.
  EXPECT_FALSE(fixtures::read_file(rewritten).startsWith(fixtures::read_file(first)));
  const QVariantList list = list_signatures(fixtures::read_file(rewritten));
  ASSERT_FALSE(list.isEmpty());
  // Only the last record is judged: the earlier one is broken by the rewriting, as the warning
  // announced.
  EXPECT_EQ(list.last().toMap().value("intact"), QVariant(true)); // the new one

  // An unchanged document with signatures is not asked about.
  named.clear();
  // The mark set by hand above is taken away before the file is opened again, so that the
  // assertion below starts from an unchanged document.
  f.w->mark_clean();
  f.open(first);
  ASSERT_FALSE(f.w->is_dirty());
  f.sign("ancora.pdf");
  // The hook is still installed and would have filled `named`, so an empty list proves that the
  // question was not put.
  EXPECT_TRUE(named.isEmpty());
}

// The hook standing in for the report acts as the user would: it reads the lines, shows the first
// signature's revision and edits the anchors, all while the report is still open.
TEST(SigningVerdicts, ReportShowsTheSignedRevisionAndFollowsTheTrustAnchors) {
  Fixture f;
  QSettings& settings = f.w->settings();
  // The anchors are kept in the settings and would carry over between runs. They are removed here
  // so that the list starts empty, and again at the end for the tests that follow.
  settings.remove("signing/trust_anchors");
  f.open_blank();
  const QString first = f.sign("uno.pdf");
  f.open(first);
  const QString second = f.sign("due.pdf");
  f.open(second);

  QList<VerdictLine> lines, after_anchors;
  QList<QImage> shown_pages;
  f.signing.dialogs().show_signed_revision =
      [&](QWidget*, const QString&, const QList<QImage>& pages) { shown_pages = pages; };
  // The hook receives the anchors in force and returns the new list. Storing them is left to the
  // controller, which the settings check at the end confirms.
  f.signing.dialogs().edit_trust_anchors = [&](QWidget*, const QStringList& before) {
    EXPECT_TRUE(before.isEmpty());
    return std::optional<QStringList>(QStringList{f.id.cert});
  };
  f.signing.dialogs().show_verification =
      [&](QWidget*, const QList<VerdictLine>& shown, const std::function<void(int)>& show_signed,
          const std::function<std::optional<QList<VerdictLine>>()>& edit_anchors) {
        lines = shown;
        show_signed(0);
        // An empty optional would mean that the anchors were not changed. It becomes an empty list
        // here, which the size check below then reports.
        after_anchors = edit_anchors().value_or(QList<VerdictLine>{});
      };
  f.signing.action_verify_signatures();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_FALSE(lines[0].good); // self-signed, no anchor yet
  // The second signature was appended, so the part covered by the first ends exactly where the
  // first file ended.
  EXPECT_EQ(lines[0].signed_length, fixtures::read_file(first).size());
  EXPECT_EQ(shown_pages.size(), 2); // the first signature's revision, drawn
  ASSERT_EQ(after_anchors.size(), 2);
  EXPECT_TRUE(after_anchors[0].good) << after_anchors[0].text.toStdString();
  // The line turns good although a second signature follows: a later signature is not held against
  // the first, and the missing trust was its one fault.
  EXPECT_EQ(after_anchors[0].text, "• CN=Mario Rossi, O=Morvena Test: intatta · CA attendibile");
  EXPECT_EQ(settings.value("signing/trust_anchors").toStringList(), QStringList{f.id.cert});
  settings.remove("signing/trust_anchors");
}

// Builds the three dialogs directly from literal data, so no document, signature or window is
// involved.
TEST(SigningVerdicts, DialogsColourTheLinesAndEditTheAnchors) {
  VerificationDialog dlg({{"• A: intatta · CA attendibile", true, true, {}},
                          {"• B: MODIFICATO dopo la firma", false, false, "object 7 0 changed"}});
  QListWidget* list = dlg.findChild<QListWidget*>("verdicts");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->toolTip(), "object 7 0 changed");
  // Channels are compared with each other instead of with exact colours, so a theme may change the
  // shade as long as green stays green and red stays red.
  EXPECT_GT(list->item(0)->foreground().color().green(), list->item(0)->foreground().color().red());
  EXPECT_GT(list->item(1)->foreground().color().red(), list->item(1)->foreground().color().green());
  // The theme's style sheet paints item text in its own ink: the verdict's colour is the
  // icon's, green for the good line and red for the other (its centre's left is the disc).
  for (int row : {0, 1}) {
    const QImage icon = list->item(row)->icon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    // In an icon of 32 by 32, this pixel is halfway down and near the left edge, on the disc.
    const QColor disc = icon.pixelColor(5, 16);
    // One expectation serves both rows: green must exceed red in row 0 and must not in row 1.
    EXPECT_EQ(disc.green() > disc.red(), row == 0) << row;
  }
  // Starts at -1, which is no row, so the 0 found later can only come from the callback.
  int asked = -1;
  dlg.on_show_signed = [&](int row) { asked = row; };
  QPushButton* show = dlg.findChild<QPushButton*>("show_signed");
  // The row that cannot be shown is selected first and the other after it, so the button is seen
  // to follow the selection in both directions.
  list->setCurrentRow(1);
  EXPECT_FALSE(show->isEnabled());
  list->setCurrentRow(0);
  ASSERT_TRUE(show->isEnabled());
  QTest::mouseClick(show, Qt::LeftButton);
  EXPECT_EQ(asked, 0);

  TrustAnchorsDialog anchors({"/a.pem"});
  // Replaces the file chooser, which would otherwise wait for a person to answer it.
  anchors.choose_file = [](QWidget*, const QString&, const QString&) { return QString("/b.pem"); };
  QTest::mouseClick(anchors.findChild<QPushButton*>("add"), Qt::LeftButton);
  // A new anchor goes after those already listed.
  EXPECT_EQ(anchors.anchors(), (QStringList{"/a.pem", "/b.pem"}));
  // Removal acts on the current row, so one has to be selected first; row 0 is "/a.pem", which
  // leaves "/b.pem".
  anchors.list()->setCurrentRow(0);
  QTest::mouseClick(anchors.findChild<QPushButton*>("remove"), Qt::LeftButton);
  EXPECT_EQ(anchors.anchors(), QStringList{"/b.pem"});

  SignedRevisionDialog revision("A", {QImage(20, 30, QImage::Format_RGB888)});
  // Each page image gets a label of its own: one image, one label.
  EXPECT_EQ(revision.findChildren<QLabel*>("page").size(), 1);
}

// A table of records and the line expected for each. Every case starts from one record with
// nothing wrong and changes a few entries, so the difference in the text can be put down to them.
TEST(SigningVerdicts, EachLineSaysWhatFailed) {
  const QVariantMap good{{"signer", "CN=A"},  {"type", "signature"},
                         {"intact", true},    {"modification", "signatures"},
                         {"permitted", true}, {"signer_valid", true},
                         {"trusted", true},   {"signed_length", 100}};
  auto with = [&](std::initializer_list<std::pair<QString, QVariant>> changes) {
    // Works on a copy, so no case affects the next. Inserting an existing key replaces its value,
    // while a new one such as "timestamp" is added.
    QVariantMap r = good;
    for (const auto& [k, v] : changes)
      r.insert(k, v);
    return r;
  };
  struct Case {
    QVariantMap record;
    QString text;
    bool good;
  };
  // "intact" has three states: true, false and an invalid QVariant for a signature that could not
  // be checked. A record of type "timestamp" gets its own prefix, an empty signer falls back to
  // the field's name, and several certificate problems are joined by commas. A later signature
  // leaves the line good, but filled form fields do not, even where "permitted" is still true.
  const QList<Case> cases{
      {good, "• CN=A: intatta · CA attendibile", true},
      {with({{"intact", QVariant()}}), "• CN=A: non verificabile", false},
      {with({{"intact", QVariant()}, {"type", "timestamp"}}),
       "• marca temporale di CN=A: non verificabile", false},
      {with({{"intact", false}}), "• CN=A: MODIFICATO dopo la firma", false},
      {with({{"modification", "form_filling"}}), "• CN=A: campi del modulo compilati dopo la firma",
       false},
      {with({{"modification", "annotations"}, {"permitted", false}}),
       "• CN=A: annotazioni aggiunte dopo la firma; modifiche non consentite dalla "
       "certificazione",
       false},
      {with({{"signer_valid", false}, {"signer_problems", QStringList{"expired", "weak_digest"}}}),
       "• CN=A: certificato del firmatario non valido: scaduto, algoritmo di hash debole", false},
      {with({{"trusted", false}, {"self_signed", true}}),
       "• CN=A: certificato autofirmato, non attendibile", false},
      {with({{"trusted", false}, {"signer", ""}, {"field", "Firma"}}),
       "• Firma: firmatario non attendibile", false},
      // A timestamp over the signature that does not hold; one that does is good.
      {with({{"timestamp", QVariantMap{{"kind", "signature"}, {"intact", false}}}}),
       "• CN=A: marca temporale non valida", false},
      {with({{"timestamp", QVariantMap{{"kind", "signature"}, {"intact", true}}}}),
       "• CN=A: intatta · CA attendibile", true},
      // Revoked: always without a proven time (a claimed one can be backdated), and when the
      // revocation came before the time proven; revoked only after it, the signature stands.
      {with({{"revocation",
              QVariantMap{{"status", "revoked"}, {"revoked_at", "2027-01-02T10:00:00Z"}}},
             {"signing_time", "2027-01-01T10:00:00Z"}}),
       "• CN=A: certificato del firmatario revocato", false},
      {with({{"revocation",
              QVariantMap{{"status", "revoked"}, {"revoked_at", "2027-01-02T10:00:00Z"}}},
             {"timestamp", QVariantMap{{"intact", true}, {"time", "2027-01-03T10:00:00Z"}}}}),
       "• CN=A: certificato del firmatario revocato", false},
      {with({{"revocation",
              QVariantMap{{"status", "revoked"}, {"revoked_at", "2027-01-04T10:00:00Z"}}},
             {"timestamp", QVariantMap{{"intact", true}, {"time", "2027-01-03T10:00:00Z"}}}}),
       "• CN=A: intatta · CA attendibile", true},
      {with({{"revocation", QVariantMap{{"status", "unknown"}}}}),
       "• CN=A: intatta · CA attendibile", true},
  };
  for (const Case& c : cases) {
    const VerdictLine line = verdict_line(c.record);
    // The whole text is compared, bullet included, so any change of wording in verdict_line has to
    // be made in the table too.
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.good, c.good) << c.text.toStdString();
  }
  // The verifier's reasons go with a failed line.
  EXPECT_EQ(verdict_line(with({{"intact", QVariant()},
                               {"unverifiable_reason", "the timestamp holds no TSTInfo"}}))
                .detail,
            "the timestamp holds no TSTInfo");
  EXPECT_TRUE(verdict_line(good).detail.isEmpty());
}

// When, why and where: the line's second part, in the interface language (the month's name
// too), and what a certification allows.
TEST(SigningVerdicts, EachLineSaysWhenWhyAndWhere) {
  // Level 2 is reported as form filling and signing allowed. Reason, place and certification are
  // optional entries, removed one by one further down.
  const QVariantMap record{{"signer", "CN=A"},
                           {"type", "signature"},
                           {"intact", true},
                           {"signing_time", "2027-01-03T10:00:00Z"},
                           {"reason", "Approvazione"},
                           {"location", "Roma"},
                           {"certification", QVariantMap{{"permission", 2}, {"respected", true}}}};
  // The expected text is built with the same helper and in local time, so the test holds in any
  // time zone.
  const QString local =
      long_date_time(QDateTime::fromString("2027-01-03T10:00:00Z", Qt::ISODate).toLocalTime());
  // Checks the helper itself, since the comparisons below would agree even if the month came out
  // in another language. 10:00 UTC on 3 January falls in January in every time zone.
  EXPECT_TRUE(local.contains("gennaio")) << local.toStdString();
  EXPECT_EQ(verdict_line(record).circumstances,
            "firmata il " + local +
                " · motivo: Approvazione · luogo: Roma · certificazione: consentite compilazione "
                "e firme");
  QVariantMap stamp = record;
  stamp.insert("type", "timestamp");
  stamp.remove("reason");
  stamp.remove("location");
  stamp.remove("certification");
  // The same moment is introduced differently: a signature's time is what the signer claims, a
  // timestamp's is certified.
  EXPECT_EQ(verdict_line(stamp).circumstances, "ora certificata: " + local);
  // A signature's own timestamp that holds adds the time it proves beside the claimed one.
  QVariantMap stamped = stamp;
  stamped.insert("type", "signature");
  stamped.insert(
      "timestamp",
      QVariantMap{{"kind", "signature"}, {"intact", true}, {"time", "2027-01-03T10:05:00Z"}});
  // Five minutes later than the claimed time, so the two cannot be confused in the line.
  const QString proven =
      long_date_time(QDateTime::fromString("2027-01-03T10:05:00Z", Qt::ISODate).toLocalTime());
  EXPECT_EQ(verdict_line(stamped).circumstances,
            "firmata il " + local + " · ora certificata: " + proven);
  stamped.insert("timestamp", QVariantMap{{"kind", "signature"}, {"intact", false}});
  // A timestamp that does not hold proves no time, so nothing is added and the claimed time stands
  // alone.
  EXPECT_EQ(verdict_line(stamped).circumstances, "firmata il " + local);
  // With no time, reason, place or certification the second part stays empty, without stray
  // separators.
  EXPECT_TRUE(verdict_line({{"signer", "CN=A"}, {"intact", true}}).circumstances.isEmpty());
}

// Opening and verifying ask for the password through different controllers, each with its own
// hook, and the test answers both. Verification is first given a wrong password, to see the
// question repeated.
TEST(SigningVerdicts, AProtectedSignedFileIsVerifiedWithItsPassword) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("qpdf");
  Fixture f;
  const QString plain = f.dir.filePath("plain.pdf"), locked = f.dir.filePath("chiuso.pdf"),
                signed_locked = f.dir.filePath("firmato-chiuso.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  // qpdf takes the user password, the owner password and the key length in that order; "utente" is
  // the one used to open the file from here on.
  ASSERT_EQ(
      fixtures::run_program("qpdf", {"--encrypt", "utente", "padrone", "256", "--", plain, locked}),
      0);
  // pyHanko signs a protected file (our signer refuses to: its copy could not stay protected).
  ASSERT_EQ(fixtures::run_program(fixtures::test_venv_python(),
                                  {MORVENA_SOURCE_DIR "/tests/support/python/pyhanko_make.py",
                                   "sign", locked, signed_locked, f.id.p12, f.id.password, "S",
                                   "--open-password", "utente"}),
            0);
  mwtest::controller<LifecycleController>(*f.w).dialogs().password =
      [](QWidget*, const QString&, bool) { return std::optional<QString>("utente"); };
  f.open(signed_locked);
  // Without an open document the verification below would have nothing to work on, so the test
  // stops here if the password was not accepted.
  ASSERT_TRUE(peek(*f.w).document().is_open());

  QList<bool> told_wrong;
  // Used up from the front, one for each question. There are two, so a third question would find
  // the list empty, which takeFirst does not allow.
  QStringList answers{"sbagliata", "utente"};
  f.signing.dialogs().password = [&](QWidget*, const QString& name, bool wrong) {
    EXPECT_EQ(name, "firmato-chiuso.pdf");
    told_wrong << wrong;
    return std::optional<QString>(answers.takeFirst());
  };
  QList<VerdictLine> lines;
  f.signing.dialogs().show_verification =
      [&](QWidget*, const QList<VerdictLine>& shown, const std::function<void(int)>&,
          const std::function<std::optional<QList<VerdictLine>>()>&) { lines = shown; };
  f.signing.action_verify_signatures();
  // The first question comes without the remark that the password was wrong; the second, after the
  // failed attempt, carries it.
  EXPECT_EQ(told_wrong, (QList<bool>{false, true}));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].text, "• CN=Mario Rossi, O=Morvena Test: certificato autofirmato, non "
                           "attendibile"); // intact and unchanged: only the trust is missing
}

// The refusal is looked for in two places: no file is written, and the message box gives the
// reason.
TEST(SigningVerdicts, ADocumentCertifiedWithoutChangesIsNotSigned) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  Fixture f;
  const QString plain = f.dir.filePath("plain.pdf"), certified = f.dir.filePath("certificato.pdf");
  fixtures::write_file(plain, fixtures::blank_pdf());
  // Level 1 allows no change at all after certification, so even an added signature would break
  // it.
  ASSERT_EQ(fixtures::run_program(fixtures::test_venv_python(),
                                  {MORVENA_SOURCE_DIR "/tests/support/python/pyhanko_make.py",
                                   "sign", plain, certified, f.id.p12, f.id.password, "Autore",
                                   "--certify", "1"}),
            0);
  f.open(certified);
  guitest::seen_box() = {};
  // Armed before signing, because the message box is modal and the call to sign does not return
  // until it has been closed.
  guitest::answer_next_modal(guitest::close_message_box);
  const QString out = f.sign("firmato.pdf");
  // The dialogs are answered in full by the fixture, so a missing file comes from the refusal and
  // not from a cancelled question.
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_EQ(guitest::seen_box().title, "Firma digitale");
  EXPECT_TRUE(guitest::seen_box().text.contains("certificato senza modifiche consentite"))
      << guitest::seen_box().text.toStdString();
}
