// The field properties dialog keeps its rows under its title: spare height goes below.
#include "ui/dialogs/field_props_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(FieldPropsLayout, NoGapBetweenTheTitleAndTheFirstRow) {
  for (const char* type : {"text", "check", "radio", "button"}) {
    FieldPropsDialog d(type, "Campo1", {});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* title = d.findChild<QLabel*>("fieldType");
    auto* name = d.findChild<QLineEdit*>("name");
    ASSERT_TRUE(title && name) << type;
    const int title_bottom = title->mapTo(&d, QPoint(0, title->height())).y();
    const int name_top = name->mapTo(&d, QPoint(0, 0)).y();
    // One layout spacing (and a radio's note) at most, never a band of empty height.
    EXPECT_LT(name_top - title_bottom, std::string(type) == "radio" ? 80 : 24) << type;
    EXPECT_LE(title->height(), title->sizeHint().height() + 2) << type;
    // Stretched taller by the user, the form stays up and the room goes below it.
    d.resize(d.width(), d.height() + 200);
    QApplication::processEvents();
    EXPECT_EQ(name->mapTo(&d, QPoint(0, 0)).y(), name_top) << type;
  }
}
