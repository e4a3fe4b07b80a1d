/*
 * Pins down the names shown or proposed to the user: window titles, the recent files list, and the
 * paths offered for splits, projects, exports and page images. Each expectation is a plain call
 * compared with a literal. Only the recent files test carries a result from one call into the
 * next.
 */
#include "core/document/lifecycle_names.h"

#include <gtest/gtest.h>

TEST(LifecycleNames, WindowTitle) {
  EXPECT_EQ(window_title("", false), "Morvena");
  EXPECT_EQ(window_title("", true), "Morvena");
  EXPECT_EQ(window_title("fattura.pdf", true), "fattura.pdf • — Morvena");
  EXPECT_EQ(window_title("fattura.morvena", false), "fattura.morvena — Morvena");
}

TEST(LifecycleNames, RecentFilesKeepTenNewestFirstWithoutDuplicates) {
  // Each push takes the previous list and gives back the new one. Twelve pushes overflow the limit
  // of ten, so /f1 and /f2 drop off the end.
  QStringList recent;
  for (int i = 1; i <= 12; ++i)
    recent = push_recent(recent, QString("/f%1.pdf").arg(i));
  ASSERT_EQ(recent.size(), 10);
  EXPECT_EQ(recent.first(), "/f12.pdf");
  EXPECT_EQ(recent.last(), "/f3.pdf");
  // Already in the list, so it moves to the front and nothing is dropped.
  recent = push_recent(recent, "/f7.pdf");
  EXPECT_EQ(recent.size(), 10);
  EXPECT_EQ(recent.first(), "/f7.pdf");
  EXPECT_EQ(recent.count("/f7.pdf"), 1);
}

TEST(LifecycleNames, ProposedAndDerivedNames) {
  struct Case {
    QString in, expected;
  };
  for (const Case& c :
       {Case{"C:/lavori/parte1.pdf", "C:/lavori/parte2.pdf"}, Case{"/x/fine.pdf", "/x/fine_2.pdf"},
        Case{"/x/parte1_parte1.pdf", "/x/parte2_parte2.pdf"}, Case{"/x/senza", "/x/senza_2"}})
    EXPECT_EQ(split_second_path(c.in), c.expected) << c.in.toStdString();
  // The window's first proposal follows the language, and so does the second name.
  EXPECT_EQ(split_second_path("/x/part1.pdf", "part1"), "/x/part2.pdf");
  EXPECT_EQ(split_second_path("/x/teil1.pdf", "teil1"), "/x/teil2.pdf");
  // "parte1" does not contain "part1", so the suffix _2 is used instead.
  EXPECT_EQ(split_second_path("/x/parte1.pdf", "part1"), "/x/parte1_2.pdf");

  EXPECT_EQ(project_name_proposal(""), "progetto.morvena");
  EXPECT_EQ(project_name_proposal("/docs/fattura.pdf"), "/docs/fattura.morvena");
  EXPECT_EQ(export_name_proposal(""), "documento_compilato.pdf");
  EXPECT_EQ(export_name_proposal("/docs/fattura.pdf"), "/docs/fattura_compilato.pdf");
  EXPECT_EQ(export_name_proposal("/docs/a.morvena.pdf"), "/docs/a_compilato.pdf");
  EXPECT_EQ(image_base_name("", "/d/relazione.pdf"), "relazione");
  EXPECT_EQ(image_base_name("/p/lavoro.morvena", "/d/relazione.pdf"), "lavoro");
  EXPECT_EQ(image_base_name("", ""), "documento");
  EXPECT_EQ(page_image_name("relazione", 1, "png"), "relazione_pagina_001.png");
  // Three digits are a minimum width: longer numbers are not cut.
  EXPECT_EQ(page_image_name("r", 1234, "jpg"), "r_pagina_1234.jpg");
}
