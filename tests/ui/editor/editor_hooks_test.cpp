// The hook points through which in-page features reach the editor: their order of
// precedence over the tools, and when the editor calls them.
#include "editor_fixture.h"
#include "support/gui/gui_helpers.h"

#include "ui/theme/theme.h"

#include <QScrollBar>

using namespace edtest;

// A press goes to the form hook first, and its return value decides the rest: true ends the press
// there, false lets it go on to the image hook or the tool.
TEST(EditorHooks, FormFillingThenImagesTakePressesBeforeTheTools) {
  Ed e(1);
  // Captured by reference, so the one installed hook can take the first click and decline the
  // later ones.
  bool form_takes = true;
  QList<QPointF> form_presses, image_presses;
  e.view.hooks().form_fill_press = [&](const QPointF& p) {
    form_presses.append(p);
    return form_takes;
  };
  e.view.hooks().content_image_press = [&](const QPointF& p, QMouseEvent*) {
    image_presses.append(p);
    return true;
  };
  e.view.set_tool("check");
  e.click({30, 40});
  EXPECT_TRUE(e.items().isEmpty()); // a field veil took the press
  EXPECT_EQ(form_presses, QList<QPointF>{QPointF(30, 40)});
  EXPECT_TRUE(image_presses.isEmpty()); // images take presses only in the select tool

  form_takes = false;
  e.click({30, 40});
  EXPECT_EQ(e.items().size(), 1);
  EXPECT_TRUE(image_presses.isEmpty());

  // In the select tool a taken press neither selects nor starts a rubber band.
  e.view.set_tool("select");
  QGraphicsObject* stamp = e.items().first();
  // boundingRect is in the stamp's own coordinates, so its centre is mapped to the scene before
  // at() turns it into a viewport pixel.
  e.click(stamp->mapToScene(stamp->boundingRect().center()));
  EXPECT_EQ(image_presses.size(), 1);
  EXPECT_FALSE(stamp->isSelected());
  // With the hook gone the same click selects the stamp, which shows that it was the hook that
  // held the selection back.
  e.view.hooks().content_image_press = nullptr;
  e.click(stamp->mapToScene(stamp->boundingRect().center()));
  EXPECT_TRUE(stamp->isSelected());
}

TEST(EditorHooks, PageZoomToolAndScrollCallTheirHooks) {
  Ed e(2);
  int leaving = 0, commits = 0, clears = 0;
  QStringList shown;
  // The fixture has already opened the first page by now, so that opening is not in the counts.
  e.view.hooks().leaving_page = [&] { ++leaving; };
  e.view.hooks().page_shown = [&](const QString& id) { shown.append(id); };
  e.view.hooks().commit_inline_edit = [&] { ++commits; };
  e.view.hooks().clear_text_selection = [&] { ++clears; };

  e.view.open_page(e.id(1));
  EXPECT_EQ(leaving, 1);
  EXPECT_EQ(shown, QStringList{e.id(1)});
  e.view.set_tool("pen");
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(commits, 1);
  e.view.zoom_by(20.0); // refused, yet any open edit is committed first
  EXPECT_EQ(commits, 2);
  // At zoom 3 the 440-point scene is about 1320 pixels high in a 600-pixel view, which gives the
  // scroll bar room to move. The count is read after the zoom, so only commits caused by scrolling
  // can raise it.
  e.view.zoom_by(3.0);
  const int before = commits;
  e.view.verticalScrollBar()->setValue(e.view.verticalScrollBar()->value() + 40);
  EXPECT_GT(commits, before);
  // Releasing counts as leaving the page still shown: one call from open_page plus this one makes
  // 2.
  e.view.release_pages();
  EXPECT_EQ(leaving, 2);
}

TEST(EditorHooks, DoubleClickOnAFieldPreviewOpensItsProperties) {
  Ed e(1);
  auto* field = new FieldItem("text", "nome", {}, QSizeF(120, 22));
  e.view.add_item(field, {50, 60});
  QList<FieldItem*> opened;
  e.view.hooks().open_field_properties = [&](FieldItem* f) { opened.append(f); };
  // The field covers x 50 to 170 and y 60 to 82, so (100, 70) falls inside it.
  guitest::double_click(e.vp(), e.at({100, 70}));
  EXPECT_EQ(opened, QList<FieldItem*>{field});
}

TEST(EditorHooks, CopyGoesToTheWordSelectionOnlyWhenThereIsOne) {
  Ed e(1);
  bool has_selection = false;
  int copies = 0;
  e.view.hooks().copy_text_selection = [&] {
    if (has_selection)
      ++copies;
    return has_selection;
  };
  e.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 0);
  has_selection = true;
  e.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 1);
}

TEST(EditorHooks, AfterABaseChangeTheFeaturesThumbnailAndPictureFollow) {
  Ed e(2);
  QStringList dropped;
  e.view.hooks().page_content_changed = [&](const QString& id) { dropped.append(id); };
  QSignalSpy base(&e.view, &EditorWidget::baseTextEdited);
  QList<int> generations;
  // Context object of the connection. Declared after the list, it is destroyed first and
  // disconnects the lambda before the list it writes to is gone.
  QObject guard;
  QObject::connect(&e.render, &RenderService::imageReady, &guard,
                   [&](const QString&, int gen, int, const QImage&, const QString& purpose) {
                     if (purpose == "page")
                       generations.append(gen);
                   });
  e.doc.bump(); // the content edit has changed the working copy
  const qsizetype dirty = e.modified.count();
  e.view.after_base_change(e.id(0));
  EXPECT_EQ(dropped, QStringList{e.id(0)});
  ASSERT_EQ(base.count(), 1);
  EXPECT_EQ(base.first().first().toString(), e.id(0));
  EXPECT_EQ(e.modified.count(), dirty + 1);
  // Rendering finishes later, and a picture of the page as first opened may still arrive; only one
  // carrying the bumped generation ends the wait.
  EXPECT_TRUE(wait_for([&] { return generations.contains(e.doc.generation()); }));
}

TEST(EditorHooks, TheBackgroundRoundThePageFollowsTheTheme) {
  Ed e(1);
  const QString was = theme::current_theme();
  for (const QString name : {"chiaro", "scuro"}) {
    theme::set_theme(name);
    e.view.apply_theme();
    EXPECT_EQ(e.view.backgroundBrush().color(), QColor(theme::role_color("canvas")))
        << name.toStdString();
    const QImage shot = e.vp()->grab().toImage();
    // Pixel (5, 5) is scene point (-15, -15), outside the page that starts at (0, 0).
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(theme::role_color("canvas"))); // in the page margin
  }
  // The theme is shared by the whole process, so it is put back for later tests. The EXPECT checks
  // above don't stop the test on failure, so this line is still reached.
  theme::set_theme(was);
}
