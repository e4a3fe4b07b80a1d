// A text box sets its lines at the export's pitch, (ascender - descender) x size, whatever
// way its text arrived: built, typed with Return, put back by an undo.
#include "app/startup.h"
#include "core/fonts/font_metrics.h"
#include "ui/commands/item_commands.h"
#include "ui/items/items.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Baselines of every line of the box, in item coordinates.
std::vector<double> baselines(const TextBoxItem& t) {
  std::vector<double> out;
  QTextDocument* doc = t.document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const double top = doc->documentLayout()->blockBoundingRect(b).y();
    for (int i = 0; i < b.layout()->lineCount(); ++i)
      out.push_back(top + b.layout()->lineAt(i).y() + b.layout()->lineAt(i).ascent());
  }
  return out;
}

void expect_export_lines(const TextBoxItem& t, const QString& key, double size, size_t lines) {
  const double a = font_ascender(key), d = font_descender(key);
  const std::vector<double> b = baselines(t);
  ASSERT_GE(b.size(), lines);
  for (size_t i = 0; i < b.size(); ++i)
    EXPECT_NEAR(b[i], 1 + a * size + double(i) * (a - d) * size, 0.05) << "line " << i;
}

TEST(TextBoxLines, PitchOfTheExport) {
  register_bundled_fonts();
  TextBoxItem t("uno\ndue tre quattro cinque sei", "Times New Roman", 15, Qt::black);
  t.set_text_width(80);
  expect_export_lines(t, "Times New Roman", 15, 3);

  QTextCursor c(t.document());
  c.movePosition(QTextCursor::End);
  c.insertBlock(); // Return at the end
  c.insertText("sette");
  expect_export_lines(t, "Times New Roman", 15, 4);

  EditTextCmd cmd(&t, "a\nb", t.toPlainText()); // undo puts "a\nb" back
  cmd.undo();
  ASSERT_EQ(t.toPlainText(), "a\nb");
  expect_export_lines(t, "Times New Roman", 15, 2);

  t.set_style("Arial", 22, std::nullopt);
  expect_export_lines(t, "Arial", 22, 2);
}

} // namespace
