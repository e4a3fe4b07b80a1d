// The field tools: default geometry for a click, free names, radio groups, undo, and the
// properties dialog through its real widgets.
#include "core/forms/new_fields.h"
#include "editor_fixture.h"
#include "support/gui/gui_helpers.h"
#include "ui/dialogs/field_props_dialog.h"
#include "ui/editor/field_tools.h"
#include "ui/editor/form_fill.h"
#include "ui/items/field_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Null stands for two cases, an empty page and a last item that is not a form field. It counts on
// items() listing the newest item at the end, so call it right after placing.
FieldItem* last_field(edtest::Ed& e) {
  return e.items().isEmpty() ? nullptr : dynamic_cast<FieldItem*>(e.items().last());
}

// Reads the geometry from the item's record rather than from the scene. The four numbers are two
// corners, not a corner and a size: {50, 60, 220, 82} is a box 170 wide and 22 high.
QVariantList rect_of(FieldItem* f) { return f->to_dict().value("rect").toList(); }

TEST(FieldTools, ClickOrShortDragGivesTheDefaultSizeWhereThePressWas) {
  edtest::Ed e(1);
  new FieldTools(&e.view);
  struct Case {
    QString tool;
    QList<QPointF> points;
    QVariantList rect;
  };
  // The check box drag of 4 by 5 points counts as a click and gives 16 by 16 from the press. The
  // button drag is 100 by 5 and ends 26 high, so the short side is not taken as drawn. The last
  // drag, 100 by 40, is kept exactly.
  const QList<Case> cases = {
      {"campo_text", {{50, 60}}, {50.0, 60.0, 220.0, 82.0}},
      {"campo_check", {{20, 20}, {24, 25}}, {20.0, 20.0, 36.0, 36.0}},
      {"campo_button", {{30, 200}, {130, 205}}, {30.0, 200.0, 130.0, 226.0}},
      {"campo_choice", {{10, 100}, {110, 140}}, {10.0, 100.0, 110.0, 140.0}},
  };
  // The cases share one editor, so the fields pile up on the page; the names, the options and the
  // count checked after the loop depend on all four being there.
  for (const Case& c : cases) {
    e.view.set_tool(c.tool);
    if (c.points.size() == 1)
      e.click(c.points.first());
    else
      e.drag(c.points);
    FieldItem* f = last_field(e);
    ASSERT_NE(f, nullptr) << c.tool.toStdString();
    const QVariantList r = rect_of(f);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(r[i].toDouble(), c.rect[i].toDouble(), 0.01) << c.tool.toStdString() << i;
  }
  EXPECT_EQ(dynamic_cast<FieldItem*>(e.items()[0])->name(), "Testo1");
  // Numbering goes by kind of field: this is the fourth field placed, yet the first of its kind,
  // so it gets 1.
  EXPECT_EQ(last_field(e)->name(), "Elenco1");
  EXPECT_EQ(last_field(e)->props().value("options").toStringList(),
            QStringList({"Prima voce", "Seconda voce"}));
  EXPECT_TRUE(e.last_status().contains("Elenco1"));
  // Undo takes the last one away again.
  e.stack.undo();
  // Four fields less one: each placing is a single undo step.
  EXPECT_EQ(e.items().size(), 3);
}

TEST(FieldTools, RadiosJoinTheLastGroupAndNamesStayFree) {
  edtest::Ed e(1);
  auto* tools = new FieldTools(&e.view);
  e.view.set_tool("campo_radio");
  // The tool is chosen once for two clicks, so it has to stay active after placing a field.
  e.click({20, 20});
  e.click({20, 50});
  e.view.set_tool("campo_text");
  e.click({60, 20});
  e.click({60, 60});
  QList<FieldItem*> f;
  for (QGraphicsObject* o : e.items())
    f << dynamic_cast<FieldItem*>(o);
  ASSERT_EQ(f.size(), 4);
  EXPECT_EQ(f[0]->name(), "Scelta1");
  // Radios of one group share the field name and are told apart by their export value.
  EXPECT_EQ(f[1]->name(), "Scelta1");
  EXPECT_EQ(f[0]->props().value("export").toString(), "Opzione1");
  EXPECT_EQ(f[1]->props().value("export").toString(), "Opzione2");
  EXPECT_EQ(f[2]->name(), "Testo1");
  EXPECT_EQ(f[3]->name(), "Testo2");
  // free_name takes the field type, without the "campo_" prefix of the tool names.
  EXPECT_EQ(tools->free_name("check"), "Casella1");
  EXPECT_EQ(tools->last_radio_group(), "Scelta1");
}

// The document's own fields (told to the form filling, with their parents) are taken too:
// a suggested name never makes a second field of one of their names.
TEST(FieldTools, FreeNamesLeaveTheDocumentsOwnFieldsAlone) {
  edtest::Ed e(1);
  auto* tools = new FieldTools(&e.view);
  auto* fill = new FormFill(&e.view);
  // The first argument gives the field records by page index, the second the names in use.
  // "Casella1.a" also takes its parent "Casella1", so the next free check box name is "Casella2".
  fill->set_fields({{0, {QVariantMap{{"name", "Testo1"}, {"type", "text"}, {"page", 0}}}}},
                   {"Testo1", "Casella1.a", "Testo3"});
  EXPECT_EQ(tools->free_name("check"), "Casella2");
  e.view.set_tool("campo_text");
  e.click({60, 20});
  e.click({60, 60});
  // Testo1 and Testo3 belong to the document, so the first click gets 2. The second finds 1, 2 and
  // 3 all taken and gets 4.
  EXPECT_EQ(dynamic_cast<FieldItem*>(e.items()[0])->name(), "Testo2");
  EXPECT_EQ(dynamic_cast<FieldItem*>(e.items()[1])->name(), "Testo4");
  EXPECT_TRUE(tools->used_names().contains("Casella1"));
}

TEST(FieldTools, PropertiesDialogEditsNameAndPropertiesThroughItsWidgets) {
  edtest::Ed e(1);
  auto* tools = new FieldTools(&e.view);
  e.view.set_tool("campo_choice");
  e.click({20, 20});
  e.view.set_tool("campo_text");
  e.click({20, 80});
  FieldItem* text = last_field(e);
  // The answer has to be registered before edit_field, which does not return until the modal
  // dialog is closed. An ASSERT inside the lambda leaves only the lambda, not the test.
  guitest::answer_next_modal([](QWidget* w) {
    auto* d = qobject_cast<FieldPropsDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Proprietà del campo");
    // The name is typed with spaces around it to show trimming, and it repeats that of the choice
    // field placed first. The duplicate is accepted and only reported in the status.
    d->findChild<QLineEdit*>("name")->setText("  Elenco1 ");
    d->findChild<QLineEdit*>("value")->setText("Łódź");
    d->findChild<QCheckBox*>("multiline")->setChecked(true);
    d->findChild<QComboBox*>("align")->setCurrentIndex(1);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  tools->edit_field(text);
  EXPECT_EQ(text->name(), "Elenco1");
  EXPECT_EQ(text->props().value("value").toString(), "Łódź");
  EXPECT_TRUE(text->props().value("multiline").toBool());
  EXPECT_EQ(text->props().value("align").toString(), "center");
  // Colours pass through untouched.
  EXPECT_EQ(text->props().value("bg").toList().size(), 3);
  EXPECT_TRUE(e.last_status().contains("Esiste già un campo «Elenco1»"));
  // The page model holds the edited record.
  bool found = false;
  // Both name and type are compared because the choice field is called Elenco1 too; the name alone
  // would match its record even if the edit never reached the model.
  for (const QVariant& v : e.doc.page(0).items)
    found |= v.toMap().value("name").toString() == "Elenco1" &&
             v.toMap().value("ft").toString() == "text";
  EXPECT_TRUE(found);

  // Cancel changes nothing; the choice's options are read line by line.
  FieldItem* choice = dynamic_cast<FieldItem*>(e.items().first());
  // A new name is typed before Cancel, so an unchanged name proves that the input was dropped.
  guitest::answer_next_modal([](QWidget* w) {
    w->findChild<QLineEdit*>("name")->setText("other");
    w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  tools->edit_field(choice);
  EXPECT_EQ(choice->name(), "Elenco1");
  // From here the dialogs are built directly and never shown: props() and name() read the current
  // state of the widgets, without OK being pressed.
  FieldPropsDialog d("choice", "x",
                     {{"options", QStringList{"a"}}, {"color", QVariantList{1, 0, 0}}});
  d.findChild<QPlainTextEdit*>("options")->setPlainText(" uno \n\n due\n");
  d.findChild<QCheckBox*>("combo")->setChecked(false);
  d.findChild<QLineEdit*>("name")->setText("  ");
  // A name of spaces only is empty once trimmed and falls back to a fixed one.
  EXPECT_EQ(d.name(), "Campo");
  EXPECT_EQ(d.props().value("options").toStringList(), QStringList({"uno", "due"}));
  EXPECT_FALSE(d.props().value("combo").toBool());
  EXPECT_EQ(d.props().value("color").toList().size(), 3);
  FieldPropsDialog b("button", "p", {{"action", "print"}});
  EXPECT_EQ(b.findChild<QComboBox*>("action")->currentIndex(), 1);
  EXPECT_EQ(b.props().value("action").toString(), "print");
  // The text's size: the editor's fixed size to begin with, automatic (0) when chosen.
  FieldPropsDialog t("text", "t", forms::new_field_defaults("text"));
  auto* size = t.findChild<QDoubleSpinBox*>("size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->value(), forms::NEW_FIELD_TEXT_SIZE);
  size->setValue(0);
  // Zero is shown as a word in the box, while the stored value stays the number 0.
  EXPECT_EQ(size->text(), "automatica");
  EXPECT_EQ(t.props().value("size").toDouble(), 0.0);
  // A check box has no text size, so the dialog does not create that widget and findChild gives
  // null.
  EXPECT_EQ(FieldPropsDialog("check", "k", {}).findChild<QDoubleSpinBox*>("size"), nullptr);
}

} // namespace

// Naming a new field like one of the document's own fields says that the export renames it
// (the two would not be filled together).
TEST(FieldTools, ANameOfTheDocumentsOwnFormIsToldApart) {
  edtest::Ed e(1);
  auto* tools = new FieldTools(&e.view);
  // The document's names come through this hook here, not through FormFill, and it has to be in
  // place before edit_field compares the new name.
  e.view.hooks().document_field_names = [] { return QSet<QString>{"Nome"}; };
  e.view.set_tool("campo_text");
  e.click({20, 80});
  FieldItem* text = last_field(e);
  guitest::answer_next_modal([](QWidget* w) {
    auto* d = qobject_cast<FieldPropsDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("name")->setText("Nome");
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  tools->edit_field(text);
  EXPECT_EQ(text->name(), "Nome");
  EXPECT_TRUE(e.last_status().contains("Il documento ha già un campo «Nome»"))
      << e.last_status().toStdString();
}
