/*
 * Picks a catalogue font for a name stored in a PDF and decides whether an embedded program can be
 * reused for new text. The decision has two parts: a glyph check on parsed metrics, which needs no
 * PDFium, and a write test that lays out a small sample in a scratch document under PDFIUM_LOCK.
 * Both results go through process-wide maps guarded by one mutex. usable_embedded joins the two
 * and turns each failure into nullopt.
 */
#include "core/text/embedded_font.h"

#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/render/pdfium_lock.h"
#include "core/text/pdfium_edit_support.h"

#include <QMap>
#include <memory>
#include <mutex>
#include <vector>

namespace text_edit {
namespace {

// Guards both maps below. It is held only for a lookup or an insertion, never while parsing or
// running the write test, so two threads that miss together may both do the work, and the later
// insertion replaces the earlier.
std::mutex cache_mutex;

// Parsed metrics by program identity; a null pointer marks a program that did not parse.
QHash<QString, std::shared_ptr<const Metrics>>& metrics_cache_map() {
  static QHash<QString, std::shared_ptr<const Metrics>> cache;
  return cache;
}
QHash<QString, bool>& write_cache_map() {
  static QHash<QString, bool> cache;
  return cache;
}

// A 1000-byte program gives "1000:" followed by the hex of its first 32 bytes.
QString identity(const QByteArray& bytes) {
  return QString::number(bytes.size()) + QLatin1Char(':') +
         QString::fromLatin1(bytes.left(32).toHex());
}

// A null entry is a hit as well, so a program that failed to parse is not parsed again. The
// callers prefix their keys differently ("cov:" and "name:"), so one program may have an entry for
// each.
std::shared_ptr<const Metrics> cached_metrics(const QString& key, const QByteArray& bytes) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto it = metrics_cache_map().constFind(key);
    if (it != metrics_cache_map().constEnd())
      return it.value();
  }
  std::shared_ptr<const Metrics> parsed;
  try {
    parsed = Metrics::from_bytes(bytes, key);
  } catch (...) {
    parsed.reset(); // remembered as unusable
  }
  std::lock_guard<std::mutex> lock(cache_mutex);
  metrics_cache_map().insert(key, parsed);
  return parsed;
}

bool draws_all(const Metrics& m, const QString& text) {
  // Going through UCS-4 makes a surrogate pair one character with one glyph lookup. Empty text
  // passes, since nothing fails the loop.
  for (char32_t c : text.toUcs4()) {
    if (c == U'\r' || c == U'\n' || c == U'\t')
      continue;
    const unsigned glyph = m.glyph(c);
    if (glyph == 0 || m.advance(glyph) <= 0)
      return false;
  }
  return true;
}

bool run_write_test(const QByteArray& font_bytes) {
  pdfium_init();
  // Declared before the handles, so that they are destroyed first and PDFium closes them while the
  // lock is still held.
  PdfiumGuard lock(PDFIUM_LOCK);
  NewDocumentHandle doc(FPDF_CreateNewDocument());
  if (!doc)
    return false;
  PageHandle page(FPDFPage_New(doc.get(), 0, 200, 100));
  if (!page)
    return false;
  FontHandle font(FPDFText_LoadFont(doc.get(),
                                    reinterpret_cast<const uint8_t*>(font_bytes.constData()),
                                    uint32_t(font_bytes.size()), FPDF_FONT_TRUETYPE, 1));
  if (!font)
    return false;
  PageObjectHandle text(FPDFPageObj_CreateTextObj(doc.get(), font.get(), 20.0f));
  if (!text)
    return false;
  const char16_t sample[] = u"i i";
  if (!FPDFText_SetText(text.get(), reinterpret_cast<FPDF_WIDESTRING>(sample)))
    return false;
  FPDFPageObj_Transform(text.get(), 1, 0, 0, 1, 10, 50);
  if (!FPDFPage_InsertObject(page.get(), text.get()))
    return false;
  text.release(); // the page owns it now
  if (!FPDFPage_GenerateContent(page.get()))
    return false;
  TextPageHandle text_page(FPDFText_LoadPage(page.get()));
  // At least three characters are needed, because the origin of index 2 is read below.
  if (!text_page || FPDFText_CountChars(text_page.get()) < 3)
    return false;
  double x0 = 0, y0 = 0, x2 = 0, y2 = 0;
  if (!FPDFText_GetCharOrigin(text_page.get(), 0, &x0, &y0) ||
      !FPDFText_GetCharOrigin(text_page.get(), 2, &x2, &y2))
    return false;
  // The distance between the two letters is the advance of "i" plus that of the space. At size 20
  // an "i" of 0.28 em alone gives 5.6, which fails; with a space of 0.28 em the distance is 11.2,
  // which passes.
  return x2 - x0 > 6.0;
}

} // namespace

QString base_font_name(const QString& stored_name) {
  const qsizetype plus = stored_name.lastIndexOf(QLatin1Char('+'));
  return plus >= 0 ? stored_name.mid(plus + 1) : stored_name;
}

QString resolve_font_key(const QString& stored_name) {
  const QString name = base_font_name(stored_name).toLower();
  auto has = [&](const char* needle) { return name.contains(QLatin1String(needle)); };
  const bool bold = has("bold") || has("bd") || has("heavy") || has("black");
  const bool italic = has("italic") || has("oblique");
  // Order matters: a name containing several needles takes the earliest one whose family is in the
  // catalogue. "ABCDEF+Arial-BoldMT" is reduced to "arial-boldmt", which gives Arial with bold
  // set.
  static const std::pair<const char*, const char*> needles[] = {
      {"times", "Times New Roman"}, {"serif", "Times New Roman"}, {"courier", "Courier New"},
      {"mono", "Courier New"},      {"calibri", "Calibri"},       {"segoe", "Segoe UI"},
      {"arial", "Arial"},           {"helvetica", "Arial"},
  };
  QString family;
  const FontCatalogue& catalogue = FONTS();
  for (const auto& [needle, key] : needles) {
    if (has(needle) && catalogue.contains(QString::fromLatin1(key))) {
      family = QString::fromLatin1(key);
      break;
    }
  }
  if (family.isEmpty())
    family = DEFAULT_FONT();
  return font_variant(family, bold, italic, catalogue);
}

bool subset_covers(const QByteArray& font_bytes, const QString& text) {
  if (font_bytes.isEmpty())
    return false;
  try {
    const auto m = cached_metrics(QStringLiteral("cov:") + identity(font_bytes), font_bytes);
    return m && draws_all(*m, text);
  } catch (...) {
    return false;
  }
}

bool embedded_writes_ok(const QByteArray& font_bytes) {
  if (font_bytes.isEmpty())
    return false;
  const QString key = identity(font_bytes);
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto it = write_cache_map().constFind(key);
    if (it != write_cache_map().constEnd())
      return it.value();
  }
  bool ok = false;
  try {
    ok = run_write_test(font_bytes);
  } catch (...) {
    ok = false;
  }
  std::lock_guard<std::mutex> lock(cache_mutex);
  // A failure is stored too, so a program that fails once is refused for the rest of the process.
  write_cache_map().insert(key, ok);
  return ok;
}

std::optional<QByteArray> usable_embedded(const EmbeddedFonts& fonts, const QString& stored_name,
                                          const QString& text) {
  if (fonts.isEmpty() || stored_name.isEmpty())
    return std::nullopt;
  const QString base = base_font_name(stored_name);
  const auto it = fonts.constFind(base);
  if (it == fonts.constEnd() || it.value().isEmpty())
    return std::nullopt;
  try {
    const QByteArray& bytes = it.value();
    const auto m = cached_metrics(QStringLiteral("name:%1:%2").arg(base).arg(bytes.size()), bytes);
    // The order keeps the null test ahead of the dereference and leaves the write test, which may
    // wait for PDFIUM_LOCK, to programs that already cover the text.
    if (!m || !draws_all(*m, text) || !embedded_writes_ok(bytes))
      return std::nullopt;
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace text_edit
