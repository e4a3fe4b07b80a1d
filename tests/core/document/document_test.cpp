// The document model: pages aligned with the backend, generation, failures that change
// nothing, taking over a fresh document, reorder, rotation of overlays, image pages,
// snapshots, extraction and split.
#include "core/document/doc_backend.h"
#include "core/document/document.h"
#include "core/document/document_test_access.h"
#include "core/document/test_util.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace doccore_test;

namespace {

// Five pages told apart by their width: 101, 102, 103, 104, 105 points.
QByteArray five_pages() {
  // Each page also carries a blue bar as wide as its number, so page 4 contains "0 0 4 10 re f".
  // The content thus identifies a page as well as its width does, and the extraction test relies
  // on that.
  QList<fixtures::PageSpec> specs;
  for (int i = 1; i <= 5; ++i)
    specs.append({100.0 + i, 200, QStringLiteral("0 0 1 rg 0 0 %1 10 re f").arg(i), {}});
  return fixtures::make_pdf(specs);
}

// Asks the backend for each width, going past the models, so that a model left behind by an
// operation can be noticed.
QList<double> backend_widths(const PdfDocument& doc) {
  QList<double> out;
  for (int i = 0; i < doc.page_count(); ++i)
    out.append(PdfDocumentTestAccess::backend(doc)->page_size(i).first);
  return out;
}

QList<double> model_widths(const PdfDocument& doc) {
  QList<double> out;
  for (const PageModel& p : doc.pages())
    out.append(p.width);
  return out;
}

// Model and backend agree page by page.
void expect_aligned(const PdfDocument& doc) {
  // page_count() can differ from the number of models, as between insert_snapshot and
  // insert_page_models. The sizes are compared first; a failed ASSERT leaves only this helper, and
  // the calling test goes on.
  ASSERT_EQ(doc.pages().size(), doc.page_count());
  EXPECT_EQ(model_widths(doc), backend_widths(doc));
}

// The rectangle is given by two corners, x0, y0, x1, y1, not by a corner and a size.
QVariantMap rect_record(double x0, double y0, double x1, double y1) {
  return QVariantMap{{"type", "rect"}, {"rect", QVariantList{x0, y0, x1, y1}}};
}

QByteArray image_bytes(int w, int h, QImage::Format format, const char* codec,
                       QColor fill = Qt::red) {
  QImage img(w, h, format);
  img.fill(fill);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, codec);
  return out;
}

PdfDocument* open_five(PdfDocument& doc) {
  doc.open_bytes(five_pages());
  return &doc;
}

} // namespace

TEST(Document, EmptyThenOpenedFromAFile) {
  PdfDocument doc;
  EXPECT_FALSE(doc.has_doc());
  EXPECT_FALSE(doc.is_open());
  EXPECT_EQ(doc.page_count(), 0);
  // The generation starts at 0 and the first successful opening makes it 1. The later tests
  // compare it before and after a call to tell whether the document counts as changed.
  EXPECT_EQ(doc.generation(), 0);
  EXPECT_TRUE(doc.source_name().isEmpty());
  EXPECT_TRUE(doc.opening_warnings().isEmpty());
  EXPECT_FALSE(doc.embedded_font_bytes("Arial").has_value());

  const QString path = QDir(temp_dir()).filePath("five.pdf");
  fixtures::write_file(path, five_pages());
  doc.open_pdf(path);
  EXPECT_TRUE(doc.is_open());
  EXPECT_EQ(doc.source_name(), path);
  EXPECT_EQ(doc.generation(), 1);
  expect_aligned(doc);
  // The ids are lower-case and without the braces that QUuid::toString() adds by default.
  static const QRegularExpression uuid(
      "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  // A set drops duplicates, so five entries at the end mean five distinct ids.
  QSet<QString> ids;
  for (const PageModel& p : doc.pages()) {
    EXPECT_TRUE(uuid.match(p.id).hasMatch()) << p.id.toStdString();
    ids.insert(p.id);
  }
  EXPECT_EQ(ids.size(), 5);
  // The source file is not held: it can be removed while the document stays usable.
  EXPECT_TRUE(QFile::remove(path));
  EXPECT_FALSE(doc.tobytes().isEmpty());
}

// A PDF without pages separates the two states: has_doc() says that something is loaded, is_open()
// that there are pages to work on.
TEST(Document, NoPagePdfIsLoadedButNotOpen) {
  PdfDocument doc;
  doc.open_bytes(fixtures::make_pdf({}));
  EXPECT_TRUE(doc.has_doc());
  EXPECT_FALSE(doc.is_open());
  EXPECT_EQ(doc.page_count(), 0);
  EXPECT_TRUE(doc.pages().isEmpty());
}

TEST(Document, FailedOpeningsChangeNothing) {
  PdfDocument doc;
  open_five(doc);
  // A copy of the models, so the comparison below does not look at the live list.
  const QList<PageModel> before = doc.pages();
  const int gen = doc.generation();
  EXPECT_THROW(doc.open_bytes("not a pdf"), QpdfError);
  EXPECT_THROW(doc.open_pdf(QDir(temp_dir()).filePath("missing.pdf")), MorvenaError);
  const QString protected_path = fixtures::corpus_dir() + "/encrypted/rc4-128-user.pdf";
  // Only the password part depends on the corpus; the other failures are checked in any case.
  if (QFile::exists(protected_path)) {
    EXPECT_THROW(doc.open_pdf(protected_path), PasswordError);
    EXPECT_THROW(doc.open_pdf(protected_path, "wrong"), PasswordError);
  }
  EXPECT_EQ(doc.generation(), gen);
  EXPECT_EQ(doc.pages().size(), before.size());
  // Had the failed openings rebuilt the models, the page would carry a new id although its count
  // and width were the same.
  EXPECT_EQ(doc.page(0).id, before.at(0).id);
  expect_aligned(doc);
}

TEST(Document, OpenBytesKeepsMatchingModelsAndDropsOthers) {
  PdfDocument doc;
  open_five(doc);
  QList<PageModel> models = doc.pages();
  // The change is made to the copy. The document's own page 1 has no overlay, so finding one after
  // the reopening proves that the passed models were used.
  models[1].items.append(rect_record(1, 2, 3, 4));
  const int gen = doc.generation();

  std::unique_ptr<DocBackend> previous;
  // The address is noted before the reopening, since the document points to a new backend
  // afterwards.
  const DocBackend* first_backend = PdfDocumentTestAccess::backend(doc);
  doc.open_bytes(five_pages(), models, &previous);
  EXPECT_EQ(previous.get(), first_backend); // handed back, not closed here
  EXPECT_EQ(previous->page_count(), 5);
  // Once handed back through the third argument, the old backend belongs to the caller, who closes
  // it.
  previous->close();
  EXPECT_EQ(doc.generation(), gen + 1);
  ASSERT_EQ(doc.pages().size(), 5);
  EXPECT_EQ(doc.page(1).id, models.at(1).id);
  EXPECT_EQ(doc.page(1).items.size(), 1);

  // Three models for five pages: the list is not used for the first three pages but dropped as a
  // whole, and all five pages get new models with new ids.
  QList<PageModel> short_list = models.mid(0, 3);
  doc.open_bytes(five_pages(), short_list);
  ASSERT_EQ(doc.pages().size(), 5);
  for (const PageModel& p : doc.pages()) {
    EXPECT_TRUE(p.items.isEmpty());
    for (const PageModel& old : models)
      EXPECT_NE(p.id, old.id);
  }
  expect_aligned(doc);
}

TEST(Document, TakeContentOfMovesAFreshDocumentIn) {
  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(300, 400, 2));
  const DocBackend* old_backend = PdfDocumentTestAccess::backend(doc);
  const int gen = doc.generation();

  const QString path = QDir(temp_dir()).filePath("fresh.pdf");
  fixtures::write_file(path, five_pages());
  PdfDocument fresh;
  fresh.open_pdf(path);
  // The overlay exists only in the model, not in the file, so it shows that the models move along
  // with the backend.
  fresh.set_page_items(1, {rect_record(1, 2, 3, 4)});
  const QList<PageModel> fresh_pages = fresh.pages();
  const DocBackend* fresh_backend = PdfDocumentTestAccess::backend(fresh);

  std::unique_ptr<DocBackend> replaced = doc.take_content_of(fresh);
  EXPECT_EQ(replaced.get(), old_backend); // handed back, not closed here
  EXPECT_EQ(replaced->page_count(), 2);
  replaced->close();
  // The same address means that the backend itself was moved, not written out and opened again.
  EXPECT_EQ(PdfDocumentTestAccess::backend(doc), fresh_backend);
  // The receiver counts on from its own generation and does not take over that of the fresh
  // document, so the number still rises for whoever watches doc.
  EXPECT_EQ(doc.generation(), gen + 1);
  EXPECT_EQ(doc.source_name(), path);
  ASSERT_EQ(doc.pages().size(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(doc.page(i).id, fresh_pages.at(i).id);
  EXPECT_EQ(doc.page(1).items.size(), 1);
  expect_aligned(doc);

  // The source is left as an empty document, without backend, models or name.
  EXPECT_FALSE(fresh.has_doc());
  EXPECT_TRUE(fresh.pages().isEmpty());
  EXPECT_TRUE(fresh.source_name().isEmpty());

  // Into an empty document: nothing to hand back.
  PdfDocument empty;
  PdfDocument other;
  other.open_bytes(five_pages());
  EXPECT_EQ(empty.take_content_of(other), nullptr);
  EXPECT_EQ(empty.page_count(), 5);
  // The receiver had generation 0, so taking the content counts as one change, just like an
  // opening.
  EXPECT_EQ(empty.generation(), 1);
  expect_aligned(empty);
}

TEST(Document, MoveAndReorderByIds) {
  PdfDocument doc;
  open_five(doc);
  QStringList ids;
  for (const PageModel& p : doc.pages())
    ids.append(p.id);

  int gen = doc.generation();
  doc.reorder_by_ids(ids);
  EXPECT_EQ(doc.generation(), gen); // the current order: nothing moves, no bump

  // The list names the old positions 3, 0, 4, 2, 1, so the widths become 104, 101, 105, 103, 102.
  // Models and backend must both follow, which expect_aligned confirms.
  const QStringList target = {ids[3], ids[0], ids[4], ids[2], ids[1]};
  doc.reorder_by_ids(target);
  EXPECT_EQ(doc.generation(), gen + 1);
  EXPECT_EQ(model_widths(doc), (QList<double>{104, 101, 105, 103, 102}));
  expect_aligned(doc);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(doc.index_of(target[i]), i);
  EXPECT_EQ(doc.index_of("no-such-id"), -1);

  gen = doc.generation();
  // The first two lists already differ in length. The third has the right five entries but repeats
  // target[0] in place of target[1], so a check of length alone, or of whether each id is known,
  // would let it through.
  const QList<QStringList> bad = {
      target.mid(0, 4),                                        // one missing
      target + QStringList{"extra"},                           // one added
      {target[0], target[0], target[2], target[3], target[4]}, // a duplicate
  };
  for (const QStringList& list : bad) {
    // A try block instead of EXPECT_THROW because the message is compared as well. ADD_FAILURE
    // records a list that was accepted and lets the loop try the next one.
    try {
      doc.reorder_by_ids(list);
      ADD_FAILURE() << "accepted a list that is not a permutation";
    } catch (const ArgumentError& e) {
      EXPECT_STREQ(e.what(), "reorder_by_ids: gli uuid non corrispondono");
    }
  }
  EXPECT_EQ(doc.generation(), gen);
  EXPECT_EQ(model_widths(doc), (QList<double>{104, 101, 105, 103, 102}));

  doc.move_page(0, 4); // dst counted after the removal: to the end
  EXPECT_EQ(model_widths(doc), (QList<double>{101, 105, 103, 102, 104}));
  // Index 3 is now the page 102 points wide; it goes to the front and the three pages before it
  // move one place back.
  doc.move_page(3, 0);
  EXPECT_EQ(model_widths(doc), (QList<double>{102, 101, 105, 103, 104}));
  expect_aligned(doc);
  gen = doc.generation();
  EXPECT_THROW(doc.move_page(5, 0), ArgumentError);
  // The destination is counted after the removal, so with five pages the last valid one is 4.
  EXPECT_THROW(doc.move_page(0, 5), ArgumentError);
  EXPECT_EQ(doc.generation(), gen);
  expect_aligned(doc);
}

// A quarter turn swaps the page size and carries the overlay records along, both plain rectangles
// and the points of ink strokes.
TEST(Document, RotateTurnsSizeAndOverlays) {
  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(595, 842));
  QVariantMap ink{
      {"type", "ink"},
      {"rect", QVariantList{10, 20, 110, 40}},
      {"strokes", QVariantList{QVariantList{QVariantList{10, 20}, QVariantList{110, 40}}}}};
  doc.set_page_items(0, {rect_record(10, 20, 110, 40), ink});
  const int gen = doc.generation();
  doc.rotate_page(0, 90);
  EXPECT_EQ(doc.generation(), gen + 1);
  EXPECT_EQ(doc.page(0).width, 842);
  EXPECT_EQ(doc.page(0).height, 595);
  // With the new width W = 842, a point (x, y) goes to (W - y, x). The corners (10, 20) and (110,
  // 40) become (822, 10) and (802, 110), and the rectangle is stored with its smaller x first:
  // 802, 10, 822, 110.
  EXPECT_EQ(doc.page(0).items[0].toMap()["rect"].toList(), (QVariantList{802, 10, 822, 110}));
  const QVariantList stroke = doc.page(0).items[1].toMap()["strokes"].toList()[0].toList();
  EXPECT_EQ(stroke[0].toList(), (QVariantList{822, 10})); // (W - y, x)
  expect_aligned(doc);

  // The opposite turn takes (x, y) to (y, 842 - x), so (822, 10) returns to (10, 20). The integers
  // come back exactly, without drift.
  doc.rotate_page(0, 270); // back: 595 x 842, the rect where it was
  EXPECT_EQ(doc.page(0).width, 595);
  EXPECT_EQ(doc.page(0).items[0].toMap()["rect"].toList(), (QVariantList{10, 20, 110, 40}));

  doc.rotate_page(0, 180); // a half turn keeps the size and leaves overlays alone
  EXPECT_EQ(doc.page(0).width, 595);
  EXPECT_EQ(doc.page(0).items[0].toMap()["rect"].toList(), (QVariantList{10, 20, 110, 40}));

  const int before = doc.generation();
  // The document has a single page, so index 1 is already out of range.
  EXPECT_THROW(doc.rotate_page(1, 90), ArgumentError);
  EXPECT_EQ(doc.generation(), before);
}

TEST(Document, DeleteAndRestoreFromSnapshot) {
  PdfDocument doc;
  open_five(doc);
  doc.set_page_items(2, doc.page(2).items + QVariantList{rect_record(5, 6, 7, 8)});
  const PageModel third = doc.page(2);
  // The snapshot has to be taken before the deletion. It holds the page as PDF bytes, while the id
  // and the overlay records live in the PageModel that delete_page returns; restoring the page
  // needs both.
  const QByteArray snapshot = doc.snapshot_page(2);
  int gen = doc.generation();
  EXPECT_EQ(doc.generation(), gen); // reading operations do not bump

  const PageModel removed = doc.delete_page(2);
  EXPECT_EQ(removed.id, third.id);
  EXPECT_EQ(removed.items.size(), 1);
  EXPECT_EQ(doc.page_count(), 4);
  expect_aligned(doc);

  doc.restore_page(2, snapshot, removed);
  // One step for the deletion and one for the restoring.
  EXPECT_EQ(doc.generation(), gen + 2);
  // The page comes back under its old id, so anything that refers to the page by id finds it
  // again.
  EXPECT_EQ(doc.page(2).id, third.id);
  EXPECT_EQ(doc.page(2).width, third.width);
  EXPECT_EQ(doc.page(2).items, third.items);
  expect_aligned(doc);

  gen = doc.generation();
  EXPECT_THROW(doc.delete_page(5), ArgumentError);
  EXPECT_THROW(doc.delete_page(-1), ArgumentError);
  // A snapshot of two pages is refused by restore_page and leaves nothing behind.
  EXPECT_THROW(doc.restore_page(0, doc.snapshot_pages(0, 2), PageModel::make(1, 1)), ArgumentError);
  // The refusals must come before any change: neither the generation nor the page count may show a
  // trace of the two-page snapshot.
  EXPECT_EQ(doc.generation(), gen);
  EXPECT_EQ(doc.page_count(), 5);
  expect_aligned(doc);
}

TEST(Document, SnapshotsInsertionsAndRemoval) {
  PdfDocument doc;
  open_five(doc);
  // The arguments are the first index and a count, so (3, 2) takes the pages 104 and 105 points
  // wide.
  const QByteArray two = doc.snapshot_pages(3, 2);
  PdfDocument other;
  other.open_bytes(two);
  EXPECT_EQ(model_widths(other), (QList<double>{104, 105}));

  const int gen = doc.generation();
  const int n = doc.insert_snapshot(two, 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(doc.generation(), gen + 1);
  // insert_snapshot leaves the models to the caller.
  EXPECT_EQ(doc.pages().size(), 5);
  // Backend and models disagree here on purpose, 7 pages against 5 models. The caller has to add
  // the missing models before using anything that needs them aligned.
  EXPECT_EQ(doc.page_count(), 7);
  // The index must be the one given to insert_snapshot, or the new models would describe the wrong
  // pages.
  doc.insert_page_models(1, {PageModel::make(104, 200), PageModel::make(105, 200)});
  expect_aligned(doc);

  doc.remove_pages(1, 2);
  // The insertion and the removal each count once; adding the models in between does not count, so
  // the pair of insert calls is a single change.
  EXPECT_EQ(doc.generation(), gen + 2);
  EXPECT_EQ(model_widths(doc), (QList<double>{101, 102, 103, 104, 105}));
  expect_aligned(doc);
  // Index 4 exists but a second page after it does not, and nothing is removed, not even the page
  // that is there.
  EXPECT_THROW(doc.remove_pages(4, 2), ArgumentError);
  EXPECT_EQ(doc.generation(), gen + 2);

  // With an empty path the PDF comes from the bytes in the last argument. The page is 300 x 400
  // with a quarter turn, so its normalized width is 400.
  const QList<PageModel> added =
      doc.insert_pdf_file({}, 0, {}, fixtures::make_pdf({{300, 400, "", "/Rotate 90"}}));
  ASSERT_EQ(added.size(), 1);
  EXPECT_EQ(added[0].width, 400); // normalized as it entered
  EXPECT_EQ(doc.page(0).id, added[0].id);
  // Without an index the pages go to the end: 6 pages and 5 more make 11.
  const QList<PageModel> at_end = doc.insert_pdf_file({}, std::nullopt, {}, five_pages());
  EXPECT_EQ(at_end.size(), 5);
  EXPECT_EQ(doc.page_count(), 11);
  expect_aligned(doc);
  EXPECT_THROW(doc.insert_pdf_file({}, 99, {}, five_pages()), ArgumentError);
  EXPECT_EQ(doc.page_count(), 11);
}

TEST(Document, InsertProtectedPdfNeedsItsPassword) {
  const QString path = fixtures::corpus_dir() + "/encrypted/rc4-128-libreoffice.pdf";
  if (!QFile::exists(path))
    GTEST_SKIP() << "corpus not present";
  PdfDocument doc;
  open_five(doc);
  const int gen = doc.generation();
  // The missing password is noticed before the document is touched, so the generation stays as it
  // was and the call can be repeated with the password.
  EXPECT_THROW(doc.insert_pdf_file(path), PasswordError);
  EXPECT_EQ(doc.generation(), gen);
  EXPECT_EQ(doc.insert_pdf_file(path, 2, "openpassword").size(), 1);
  EXPECT_EQ(doc.page_count(), 6);
  expect_aligned(doc);
}

// The scale is 842 divided by the longer side in pixels. 100 x 50 is enlarged by 8.42 to 842 x
// 421; 2000 x 3000 is reduced by 842 / 3000 to about 561.33 x 842; a square of 842 stays as it is.
TEST(Document, ImagePagesHaveTheLongSideAt842) {
  struct Case {
    int w, h;
    double pw, ph;
  };
  for (const Case& c :
       QList<Case>{{100, 50, 842, 421}, {2000, 3000, 561.3333333, 842}, {842, 842, 842, 842}}) {
    SCOPED_TRACE(c.w);
    PdfDocument doc;
    open_five(doc);
    const PageModel m =
        doc.insert_image_page({}, 1, image_bytes(c.w, c.h, QImage::Format_RGB32, "PNG"));
    EXPECT_NEAR(m.width, c.pw, 1e-4);
    EXPECT_NEAR(m.height, c.ph, 1e-4);
    EXPECT_EQ(doc.page(1).id, m.id);
    // The size is read from the backend as well, since the returned model alone would not show
    // what was put into the PDF.
    const auto [bw, bh] = PdfDocumentTestAccess::backend(doc)->page_size(1);
    EXPECT_NEAR(bw, c.pw, 1e-3);
    EXPECT_NEAR(bh, c.ph, 1e-3);
  }
  PdfDocument doc;
  open_five(doc);
  const QString path = QDir(temp_dir()).filePath("a.png");
  fixtures::write_file(path, image_bytes(10, 20, QImage::Format_RGB32, "PNG"));
  const PageModel last = doc.insert_image_page(path);
  // Without an index the image page is appended: after five pages its index is 5.
  EXPECT_EQ(doc.index_of(last.id), 5);
  const int gen = doc.generation();
  EXPECT_THROW(doc.insert_image_page({}, 0, QByteArray("not an image")), MorvenaError);
  EXPECT_THROW(doc.insert_image_page({}, 42, image_bytes(4, 4, QImage::Format_RGB32, "PNG")),
               ArgumentError);
  EXPECT_EQ(doc.generation(), gen);
  expect_aligned(doc);
}

TEST(Document, ExtractAndSplitWriteThePagesAlone) {
  PdfDocument doc;
  open_five(doc);
  // The overlay goes on index 3, one of the pages extracted below, so a record drawn into the
  // output would show in its content stream.
  doc.set_page_items(3, doc.page(3).items + QVariantList{rect_record(1, 1, 50, 50)});
  const QString dir = temp_dir();
  const int gen = doc.generation();

  const QString out = QDir(dir).filePath("x.pdf");
  doc.extract_pages({3, 0}, out);
  PdfDocument x;
  x.open_pdf(out);
  // The pages come out in the order of the list, not in document order.
  EXPECT_EQ(model_widths(x), (QList<double>{104, 101}));
  // Only the page's own content: the overlay record is not drawn in.
  Parsed p = parse(fixtures::read_file(out));
  EXPECT_EQ(stream_text(p.pages().at(0).getKey("/Contents")), "0 0 1 rg 0 0 4 10 re f");

  const QString a = QDir(dir).filePath("a.pdf"), b = QDir(dir).filePath("b.pdf");
  // The argument is the index of the first page of the second part, so 2 gives two pages and three
  // pages.
  doc.split_at(2, a, b);
  PdfDocument pa, pb;
  pa.open_pdf(a);
  pb.open_pdf(b);
  EXPECT_EQ(model_widths(pa), (QList<double>{101, 102}));
  EXPECT_EQ(model_widths(pb), (QList<double>{103, 104, 105}));
  // Extraction and splitting only read the document and do not count as changes.
  EXPECT_EQ(doc.generation(), gen);

  // One bad index refuses the whole list, and no file is left with just the valid page 0.
  EXPECT_THROW(doc.extract_pages({0, 5}, QDir(dir).filePath("bad.pdf")), ArgumentError);
  EXPECT_FALSE(QFile::exists(QDir(dir).filePath("bad.pdf")));
  EXPECT_THROW(doc.split_at(6, QDir(dir).filePath("c.pdf"), QDir(dir).filePath("d.pdf")),
               ArgumentError);
  // An unwritable second part leaves no first part behind.
  const QString c = QDir(dir).filePath("c.pdf");
  // The first path is writable, so only the second part fails, because its folder does not exist.
  EXPECT_THROW(doc.split_at(2, c, QDir(dir).filePath("no-such-dir/d.pdf")), MorvenaError);
  EXPECT_FALSE(QFile::exists(c));
}
