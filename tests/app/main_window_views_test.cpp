// Routing between the views: undo on the active stack, the view switch with its toolbars,
// page navigation, tool properties, the title and the dirty flag, dropped files.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "app/window_geometry.h"
#include "core/signing/pades_sign.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {
struct Counter : QUndoCommand {
  int* value;
  explicit Counter(int* v) : value(v) {}
  void redo() override { ++*value; }
  void undo() override { --*value; }
};
} // namespace

TEST(MainWindowViews, UndoActsOnTheActiveStack) {
  auto w = make_window();
  int pages = 0, overlays = 0;
  peek(*w).page_stack()->push(new Counter(&pages));
  w->show_view(1);
  peek(*w).overlay_stack()->push(new Counter(&overlays));
  ASSERT_EQ(pages, 1);
  ASSERT_EQ(overlays, 1);
  EXPECT_EQ(w->active_stack(), peek(*w).overlay_stack());
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(overlays, 0);
  EXPECT_EQ(pages, 1); // a whole-document step is not undone from the editor
  peek(*w).actions().redo->trigger();
  EXPECT_EQ(overlays, 1);

  // Back to the organizer: the editor's history ends, undo reaches the page stack.
  w->show_view(0);
  EXPECT_EQ(peek(*w).overlay_stack()->count(), 0);
  peek(*w).actions().undo->trigger();
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(overlays, 1);
}

TEST(MainWindowViews, EachViewShowsItsOwnBars) {
  auto w = make_window();
  w->show();
  EXPECT_EQ(w->current_view(), 0);
  EXPECT_FALSE(mwtest::feature<EditingFeature>(*w).bars().editor->isVisible());
  EXPECT_FALSE(mwtest::feature<EditingFeature>(*w).bars().properties->isVisible());
  EXPECT_FALSE(mwtest::feature<NavigationFeature>(*w).bar().page_nav->isVisible());
  for (QAction* a : mwtest::feature<PagesFeature>(*w).actions().organizer)
    EXPECT_TRUE(a->isVisible());
  w->show_view(1);
  EXPECT_EQ(w->current_view(), 1);
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).bars().editor->isVisible());
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).bars().properties->isVisible());
  EXPECT_TRUE(mwtest::feature<NavigationFeature>(*w).bar().page_nav->isVisible());
  for (QAction* a : mwtest::feature<PagesFeature>(*w).actions().organizer)
    EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(
      mwtest::feature<PagesFeature>(*w).actions().move_to_start->isVisible()); // the moves to either end stay in "&Pagine"
  EXPECT_TRUE(mwtest::feature<PagesFeature>(*w).actions().move_to_end->isVisible());
  EXPECT_TRUE(peek(*w).actions().view_editor->isChecked());
}

TEST(MainWindowViews, PageNavigationTakesTheEditorsCountSilently) {
  auto w = make_window();
  QSignalSpy spy(mwtest::feature<NavigationFeature>(*w).bar().page_spin, &QSpinBox::valueChanged);
  mwtest::feature<NavigationFeature>(*w).on_page_changed(3, 7);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*w).bar().page_spin->maximum(), 7);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*w).bar().page_spin->value(), 3);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*w).bar().page_total->text(), " di 7 ");
  EXPECT_EQ(spy.count(), 0);
  mwtest::feature<NavigationFeature>(*w).on_page_changed(1, 0);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*w).bar().page_spin->maximum(), 1);
  EXPECT_FALSE(mwtest::feature<NavigationFeature>(*w).bar().page_spin->keyboardTracking());
}

TEST(MainWindowViews, SelectedItemStyleFillsThePropertyBarWithoutApplyingIt) {
  auto w = make_window();
  QSignalSpy size(mwtest::feature<EditingFeature>(*w).bars().size, &QDoubleSpinBox::valueChanged);
  QSignalSpy width(mwtest::feature<EditingFeature>(*w).bars().width, &QDoubleSpinBox::valueChanged);
  mwtest::feature<EditingFeature>(*w).sync_props_from_item({{"font_size", 18.0}});
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*w).bars().size->value(), 18.0);
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*w).bars().pitch->value(), 14.0); // absent properties stay
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*w).bars().width->value(), 1.6);
  mwtest::feature<EditingFeature>(*w).sync_props_from_item({{"line_width", 3.0}, {"font_key", "no such font"}});
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*w).bars().width->value(), 3.0);
  mwtest::feature<EditingFeature>(*w).sync_props_from_item({}); // nothing selected: unchanged
  EXPECT_DOUBLE_EQ(mwtest::feature<EditingFeature>(*w).bars().size->value(), 18.0);
  EXPECT_EQ(size.count(), 0);
  EXPECT_EQ(width.count(), 0);
  EXPECT_EQ(mwtest::feature<EditingFeature>(*w).bars().size->minimum(), 4);
  EXPECT_EQ(mwtest::feature<EditingFeature>(*w).bars().size->maximum(), 96);
  EXPECT_EQ(mwtest::feature<EditingFeature>(*w).bars().size->suffix(), " pt");
  EXPECT_LE(mwtest::feature<EditingFeature>(*w).bars().font->maximumWidth(), 140);
}

TEST(MainWindowViews, TitleAndDirtyFlag) {
  auto w = make_window();
  EXPECT_EQ(w->windowTitle(), "Morvena");
  QTemporaryDir dir;
  open_blank(*w, dir, "fattura.pdf");
  EXPECT_EQ(w->windowTitle(), "fattura.pdf — Morvena");
  int n = 0;
  peek(*w).page_stack()->push(new Counter(&n)); // any change of the page stack marks it dirty
  EXPECT_TRUE(peek(*w).dirty());
  EXPECT_EQ(w->windowTitle(), "fattura.pdf • — Morvena");
}

TEST(MainWindowViews, FormFieldToolsGoOnWithoutSignatures) {
  auto w = make_window();
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).confirm_fields_on_signed()); // no document
  QTemporaryDir dir;
  open_blank(*w, dir);
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).confirm_fields_on_signed()); // no signature found
  // The field tools enable once the editor can make fields.
  peek(*w).editor()->hooks().create_form_field = [](const QString&, const QRectF&) {};
  peek(*w).update_title();
  mwtest::feature<EditingFeature>(*w).actions().tools.value("campo_text")->trigger();
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).actions().tools.value("campo_text")->isChecked());
}

namespace {
void drop_files(MainWindow& w, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : paths)
    urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  const QPointF at(w.width() / 2.0, w.height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
}
} // namespace

TEST(MainWindowViews, DroppedImageWithoutDocumentOnlyExplains) {
  auto w = make_window();
  EXPECT_TRUE(w->acceptDrops());
  QTemporaryDir dir;
  QImage(8, 8, QImage::Format_RGB32).save(dir.filePath("foto.PNG"));
  fixtures::write_file(dir.filePath("note.txt"), "x");
  w->statusBar()->clearMessage();
  drop_files(*w, {dir.filePath("note.txt")}); // ignored
  EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
  drop_files(*w, {dir.filePath("foto.PNG")});
  EXPECT_EQ(w->statusBar()->currentMessage(),
            "Apri prima un PDF, poi trascina le immagini da inserire");
  EXPECT_FALSE(peek(*w).document().is_open());
  EXPECT_EQ(peek(*w).document().page_count(), 0);
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);
}

namespace {
// The page sizes of the document in order, as "WxH".
QStringList page_sizes(MainWindow& w) {
  QStringList out;
  for (const PageModel& p : peek(w).document().pages())
    out << QString("%1x%2").arg(p.width).arg(p.height);
  return out;
}
} // namespace

// Several files dropped with a selection follow one another after it in drop order; one that
// cannot be read is reported at the end and the others still go in; the inserted pages stay
// selected.
TEST(MainWindowViews, DroppedFilesFollowOneAnotherAndABadOneIsReported) {
  QTemporaryDir dir;
  const QString doc = dir.filePath("doc.pdf");
  fixtures::write_file(doc, fixtures::blank_pdf(300, 300, 3));
  fixtures::write_file(dir.filePath("a.pdf"), fixtures::blank_pdf(100, 100, 2));
  fixtures::write_file(dir.filePath("rotto.pdf"), "questo non e' un PDF");
  QImage(40, 20, QImage::Format_RGB32).save(dir.filePath("b.png"));
  fixtures::write_file(dir.filePath("c.pdf"), fixtures::blank_pdf(200, 150, 1));
  auto w = make_window();
  mwtest::feature<LifecycleFeature>(*w).open_path(doc);
  ASSERT_EQ(peek(*w).document().page_count(), 3);
  peek(*w).organizer()->select_only(0);

  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  drop_files(*w, {dir.filePath("a.pdf"), dir.filePath("rotto.pdf"), dir.filePath("b.png"),
                  dir.filePath("c.pdf")});
  EXPECT_EQ(guitest::seen_box().count, 1);
  EXPECT_EQ(guitest::seen_box().title, "Inserimento non riuscito");
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Impossibile inserire «rotto.pdf»:\n"))
      << guitest::seen_box().text.toStdString();

  const QStringList sizes = page_sizes(*w);
  ASSERT_EQ(sizes.size(), 7);
  EXPECT_EQ(sizes.mid(0, 3), (QStringList{"300x300", "100x100", "100x100"}));
  EXPECT_NE(sizes[3], "300x300"); // the image page
  EXPECT_EQ(sizes.mid(4), (QStringList{"200x150", "300x300", "300x300"}));
  EXPECT_EQ(peek(*w).organizer()->selected_indices(), (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(w->current_view(), 0);
  // Each file is its own undo step.
  EXPECT_EQ(peek(*w).page_stack()->count(), 3);
}

// In the editor the moves to either end act on the page shown, not on the organizer's
// selection out of sight; the page stays shown at its new place. The grid is not consulted:
// here it has not even been filled (the document is put straight into the model).
TEST(MainWindowViews, MovesToEitherEndInTheEditorTakeThePageShown) {
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.pdf");
  fixtures::write_file(
      path, fixtures::make_pdf(
                {{100, 100, {}, {}}, {200, 200, {}, {}}, {300, 300, {}, {}}, {400, 400, {}, {}}}));
  auto w = make_window();
  peek(*w).document().open_pdf(path);
  peek(*w).update_title();
  w->show();
  ASSERT_EQ(peek(*w).document().page_count(), 4);
  w->show_view(1);
  EditorWidget* ed = peek(*w).editor();
  ed->goto_page(2);
  const QString shown = ed->current_page_id();
  ASSERT_EQ(shown, peek(*w).document().page(2).id);

  mwtest::feature<PagesFeature>(*w).actions().move_to_start->trigger();
  EXPECT_EQ(page_sizes(*w), (QStringList{"300x300", "100x100", "200x200", "400x400"}));
  EXPECT_EQ(ed->current_page_id(), shown);
  EXPECT_EQ(w->current_view(), 1);
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*w).bar().page_spin->value(), 1);

  ed->goto_page(1); // the 100 x 100 page
  mwtest::feature<PagesFeature>(*w).actions().move_to_end->trigger();
  EXPECT_EQ(page_sizes(*w), (QStringList{"300x300", "200x200", "400x400", "100x100"}));
  EXPECT_EQ(mwtest::feature<NavigationFeature>(*w).bar().page_spin->value(), 4);
  EXPECT_EQ(peek(*w).page_stack()->count(), 2);

  // In the organizer they act on its selection again, not on the page the editor showed.
  w->show_view(0);
  EXPECT_EQ(peek(*w).organizer()->selected_ids(), QStringList{peek(*w).document().page(3).id});
  peek(*w).organizer()->select_only(2);
  mwtest::feature<PagesFeature>(*w).actions().move_to_start->trigger();
  EXPECT_EQ(page_sizes(*w), (QStringList{"400x400", "300x300", "200x200", "100x100"}));
}

TEST(MainWindowViews, GridMenuOnlyWithADocument) {
  auto w = make_window();
  EXPECT_EQ(mwtest::feature<PagesFeature>(*w).build_grid_menu("any"), nullptr);
  QTemporaryDir dir;
  open_blank(*w, dir);
  std::unique_ptr<QMenu> over(mwtest::feature<PagesFeature>(*w).build_grid_menu(peek(*w).document().page(0).id));
  ASSERT_TRUE(over);
  const QStringList items = entries(over.get());
  EXPECT_EQ(items,
            (QStringList{"Apri nell'editor", "—", "Ruota a sinistra", "Ruota a destra", "—",
                         "Sposta pagine su", "Sposta pagine giù", "Sposta pagine all'inizio",
                         "Sposta pagine alla fine", "—", "Estrai pagine…", "Elimina pagine"}));
  std::unique_ptr<QMenu> empty(mwtest::feature<PagesFeature>(*w).build_grid_menu(QString()));
  EXPECT_EQ(entries(empty.get()).first(), "Ruota a sinistra");
}

TEST(MainWindowViews, FindShowsTheEditorOnlyWithADocument) {
  auto w = make_window();
  mwtest::feature<SearchFeature>(*w).action_find();
  EXPECT_EQ(w->current_view(), 0);
  QTemporaryDir dir;
  open_blank(*w, dir);
  mwtest::feature<SearchFeature>(*w).actions().find->trigger();
  EXPECT_EQ(w->current_view(), 1);
}

TEST(MainWindowViews, RecentFilesListOnlyWhatExists) {
  QTemporaryDir dir;
  const QString here = dir.filePath("uno.pdf");
  fixtures::write_file(here, fixtures::blank_pdf());
  const QString gone = dir.filePath("sparito.pdf");
  auto w = make_window({{"recent", QStringList{gone, here}}});
  ASSERT_EQ(mwtest::feature<LifecycleFeature>(*w).actions().recent->actions().size(), 1);
  EXPECT_EQ(mwtest::feature<LifecycleFeature>(*w).actions().recent->actions().at(0)->text(), "uno.pdf");
  EXPECT_EQ(mwtest::feature<LifecycleFeature>(*w).actions().recent->actions().at(0)->toolTip(), here);
  EXPECT_EQ(QSettings("Morvena", "Morvena").value("recent").toStringList().size(), 2);
}

TEST(MainWindowViews, ClosingStoresTheGeometry) {
  auto w = make_window();
  w->resize(640, 480); // within the test screen, so that nothing is clamped
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(QSettings("Morvena", "Morvena").value("geometry").toByteArray().isEmpty());
  const QVariant stored = QSettings("Morvena", "Morvena").value("geometry");
  EXPECT_EQ(make_window({{"geometry", stored}})->size(), QSize(640, 480));
  // Nothing stored: the first start's size for this screen.
  EXPECT_EQ(make_window()->size(),
            first_start_geometry(QGuiApplication::primaryScreen()->availableGeometry()).size());
}

namespace {
// A window with a freshly signed document of `pages` pages open, or nullptr when the openssl
// program that makes the test identity is missing.
std::unique_ptr<MainWindow> window_with_signed_document(const QTemporaryDir& dir, int pages) {
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  if (id.p12.isEmpty())
    return nullptr;
  const QString path = dir.filePath("firmato.pdf");
  fixtures::write_file(path, sign_pdf(fixtures::blank_pdf(612, 792, pages),
                                      fixtures::read_file(id.p12), id.password));
  auto w = make_window();
  mwtest::feature<LifecycleFeature>(*w).open_path(path);
  return w;
}
} // namespace

TEST(MainWindowViews, AFieldToolOnASignedDocumentAsksOnceAndNoKeepsSelect) {
  QTemporaryDir dir;
  auto w = window_with_signed_document(dir, 1);
  if (!w)
    GTEST_SKIP() << "the openssl program is missing";
  QAction* text_field = mwtest::feature<EditingFeature>(*w).actions().tools.value("campo_text");
  // No: the tool is not taken, "select" stays.
  guitest::seen_box() = {};
  guitest::answer_next_modal([](QWidget* box) {
    if (auto* m = qobject_cast<QMessageBox*>(box)) {
      guitest::seen_box().title = m->windowTitle();
      guitest::seen_box().text = m->text();
      m->button(QMessageBox::No)->click();
    }
  });
  text_field->trigger();
  EXPECT_EQ(guitest::seen_box().title, "Documento firmato");
  // One signature: the singular form.
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Questo documento ha 1 firma digitale.\n"))
      << guitest::seen_box().text.toStdString();
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).actions().tools.value("select")->isChecked());
  // Yes once: the tool is taken and the question is not asked again for this document.
  guitest::answer_next_modal([](QWidget* box) {
    if (auto* m = qobject_cast<QMessageBox*>(box))
      m->button(QMessageBox::Yes)->click();
  });
  text_field->trigger();
  EXPECT_TRUE(text_field->isChecked());
  EXPECT_TRUE(mwtest::feature<EditingFeature>(*w).confirm_fields_on_signed());
}

TEST(MainWindowViews, APageOperationOnASignedDocumentAsksFirst) {
  QTemporaryDir dir;
  auto w = window_with_signed_document(dir, 2);
  if (!w)
    GTEST_SKIP() << "the openssl program is missing";
  const QByteArray before = peek(*w).document().tobytes();
  guitest::seen_box() = {};
  guitest::answer_next_modal([](QWidget* box) {
    if (auto* m = qobject_cast<QMessageBox*>(box)) {
      guitest::seen_box().title = m->windowTitle();
      m->button(QMessageBox::No)->click();
    }
  });
  mwtest::feature<PagesFeature>(*w).actions().rotate_right->trigger();
  EXPECT_EQ(guitest::seen_box().title, "Firme digitali");
  EXPECT_EQ(peek(*w).document().tobytes(), before); // No: nothing turned
}
