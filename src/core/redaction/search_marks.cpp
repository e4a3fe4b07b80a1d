/*
 * Finds text by regular expressions and turns each match back into rectangles on the page. A
 * page's words are laid into one string with a parallel box and line for every character, so that
 * match offsets lead straight to the boxes to unite. A whole document is searched in page ranges
 * by forked processes, whose hits come back as byte streams, while a single page's words are
 * matched in the calling process. Rules and compiled expressions are paired by index, so both
 * lists must keep the same order and length.
 */
#include "core/redaction/search_marks.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/forked_parts.h"
#include "core/render/pdfium_lock.h"
#include "core/text/text_extract_pdfium.h"

#include <QDataStream>

#include <optional>

namespace redaction {
namespace {

// Pages below which a part is not worth a copy of the process (making one and reading its
// first page costs about as much as reading that many), and the most copies at once.
constexpr int PAGES_PER_PART = 40;
constexpr int MOST_PARTS = 8;

// A page's text for matching, with the box of every character (none for the separators).
struct PageText {
  // The three members run in parallel: whatever is appended to one must be appended to all, or the
  // offsets of a match point at the wrong boxes.
  QString text;
  QList<std::optional<QRectF>> boxes;
  QList<int> lines; // the line of every character
};

PageText page_text(const QList<text_extract::Word>& words) {
  PageText out;
  const text_extract::Word* previous = nullptr;
  for (const text_extract::Word& w : words) {
    if (previous) {
      const bool same_line = previous->same_line(w);
      // front() and back() need at least one character, so an empty word yields a null one here.
      const QChar last = previous->text.isEmpty() ? QChar() : previous->text.back();
      const QChar first = w.text.isEmpty() ? QChar() : w.text.front();
      const bool joined = same_line && text_extract::written_without_spaces(last.unicode()) &&
                          text_extract::written_without_spaces(first.unicode());
      if (!joined) {
        // Words "ab" and "cd" on one line give "ab cd", with no box at index 2. The separator is
        // counted on the line of the word before it.
        out.text.append(same_line ? QLatin1Char(' ') : QLatin1Char('\n'));
        out.boxes.append(std::nullopt);
        out.lines.append(previous->line);
      }
    }
    for (qsizetype c = 0; c < w.text.size(); ++c) {
      out.text.append(w.text.at(c));
      out.boxes.append(w.char_box(c));
      out.lines.append(w.line);
    }
    previous = &w;
  }
  return out;
}

// An unknown name gives an empty string, which expression_of reports as an error. Except for
// email, the expressions are deliberately wider than their target and kept_length narrows the
// hits.
QString pattern_expression(const QString& name) {
  if (name == QLatin1String("email"))
    return QStringLiteral(
        "[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)*\\.[A-Za-z]{2,}");
  // The look-behind and look-ahead keep a hit from starting or ending inside a longer word or
  // number. "+39 000 123456" matches as +39 and the groups " 000", " 1234" and "56".
  if (name == QLatin1String("phone"))
    return QStringLiteral(
        "(?<![\\w+])(?:\\+|00)?\\(?[0-9]{1,4}\\)?(?:[ .\\-]?[0-9]{2,4}){2,5}(?![\\w])");
  // After the first four characters come 11 to 30 more, each with an optional space before it: 15
  // to 34 in all, the range iban_valid accepts.
  if (name == QLatin1String("iban"))
    return QStringLiteral("(?<![A-Za-z0-9])[A-Z]{2}[0-9]{2}(?: ?[A-Z0-9]){11,30}(?![a-z0-9])");
  // The seven digit places also take the letters that replace digits when two codes would
  // coincide. Both cases are listed because only terms are matched case-insensitively.
  if (name == QLatin1String("codice_fiscale"))
    return QStringLiteral(
        "(?<![A-Za-z0-9])[A-Za-z]{6}[0-9LMNPQRSTUVlmnpqrstuv]{2}[ABCDEHLMPRSTabcdehlmprst]"
        "[0-9LMNPQRSTUVlmnpqrstuv]{2}[A-Za-z][0-9LMNPQRSTUVlmnpqrstuv]{3}[A-Za-z]"
        "(?![A-Za-z0-9])");
  return {};
}

QRegularExpression expression_of(const SearchRule& rule) {
  QString pattern;
  // Makes \w and \s follow Unicode, so an accented letter counts as part of a word and a no-break
  // space as white space.
  QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
  switch (rule.kind) {
  case SearchRule::Term: {
    // Each word is escaped on its own, so its punctuation is literal: the term "a.b c" becomes
    // a\.b\s+c, which also matches across a line feed.
    const QStringList words =
        rule.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
      throw ArgumentError(tr("Il termine da cercare è vuoto."));
    QStringList escaped;
    for (const QString& w : words)
      escaped.append(QRegularExpression::escape(w));
    pattern = escaped.join(QStringLiteral("\\s+"));
    options |= QRegularExpression::CaseInsensitiveOption;
    break;
  }
  case SearchRule::Expression:
    pattern = rule.text;
    if (pattern.isEmpty())
      throw ArgumentError(tr("L'espressione regolare è vuota."));
    break;
  case SearchRule::Pattern:
    pattern = pattern_expression(rule.text);
    if (pattern.isEmpty())
      throw ArgumentError(
          fill(tr("Modello sconosciuto: {} (email, phone, iban, codice_fiscale)."), {rule.text}));
    break;
  }
  QRegularExpression re(pattern, options);
  if (!re.isValid())
    throw ArgumentError(fill(tr("Espressione regolare non valida: {}"), {re.errorString()}));
  return re;
}

// Expects the spaces already removed; a character other than a digit or a capital letter fails the
// check.
bool iban_valid(const QString& compact) {
  if (compact.size() < 15 || compact.size() > 34)
    return false;
  const QString moved = compact.mid(4) + compact.left(4);
  int remainder = 0;
  for (QChar c : moved) {
    int v = 0;
    if (c.isDigit())
      v = c.digitValue();
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      v = c.unicode() - 'A' + 10;
    else
      return false;
    // A letter stands for two digits (A is 10, Z is 35), so it shifts the remainder by 100 instead
    // of 10. Reducing at each step keeps the value at 9635 or less, where the whole number would
    // overflow. With remainder 5, a B gives 511 % 97 = 26.
    remainder = v >= 10 ? (remainder * 100 + v) % 97 : (remainder * 10 + v) % 97;
  }
  return remainder == 1;
}

bool tax_code_valid(const QString& text) {
  const QString s = text.toUpper();
  if (s.size() != 16)
    return false;
  static const int odd[36] = {1,  0,  5,  7,  9,  13, 15, 17, 19, 21, // 0-9
                              1,  0,  5,  7,  9,  13, 15, 17, 19, 21, // A-J
                              2,  4,  18, 20, 11, 3,  6,  8,  12, 14, // K-T
                              16, 10, 22, 25, 24, 23};                // U-Z
  int sum = 0;
  for (int i = 0; i < 15; ++i) {
    const QChar c = s.at(i);
    // Digits take indexes 0 to 9 and A to Z take 10 to 35, the layout of the table.
    const int index = c.isDigit() ? c.digitValue() : 10 + (c.unicode() - 'A');
    if (index < 0 || index >= 36)
      return false;
    // i counts from 0, so an even i is an odd position of the code and goes through the table; the
    // others add the digit itself or the letter's place from A = 0.
    if (i % 2 == 0)
      sum += odd[index];
    else
      sum += c.isDigit() ? c.digitValue() : c.unicode() - 'A';
  }
  // A sum of 100 leaves 22, so the last letter must be W.
  return s.at(15).unicode() == 'A' + sum % 26;
}

// The length of the hit that the pattern keeps (0: not a hit): an IBAN is cut to the longest
// start whose check digits hold, since its groups may run into the next word.
qsizetype kept_length(const SearchRule& rule, const QString& hit) {
  if (rule.kind != SearchRule::Pattern)
    return hit.size();
  if (rule.text == QLatin1String("iban")) {
    // Ends are tried from the longest down. For 22 characters in groups of four followed by " AB",
    // the hit is 30 long: if 30 and 29 fail the check, 28 ends on a space and is skipped, and 27
    // is kept. The length counts the spaces, so it still measures the page's text.
    for (qsizetype end = hit.size(); end >= 15; --end) {
      if (hit.at(end - 1) == QLatin1Char(' '))
        continue;
      QString compact = hit.left(end);
      compact.remove(QLatin1Char(' '));
      if (iban_valid(compact))
        return end;
    }
    return 0;
  }
  if (rule.text == QLatin1String("codice_fiscale"))
    return tax_code_valid(hit) ? hit.size() : 0;
  if (rule.text == QLatin1String("phone")) {
    // The expression alone admits from 5 digits (1 + 2 × 2) to 26 (2 + 4 + 5 × 4), hence the
    // count.
    int digits = 0;
    for (QChar c : hit)
      digits += c.isDigit() ? 1 : 0;
    return digits >= 8 && digits <= 15 ? hit.size() : 0;
  }
  return hit.size();
}

// Hits come rule by rule, then by position; text matched by two rules gives two hits.
QList<SearchHit> hits_with(int page, const QList<text_extract::Word>& words,
                           const QList<SearchRule>& rules, const QList<QRegularExpression>& res) {
  QList<SearchHit> out;
  if (words.isEmpty())
    return out;
  const PageText text = page_text(words);
  for (qsizetype r = 0; r < rules.size(); ++r) {
    const SearchRule& rule = rules.at(r);
    for (auto it = res.at(r).globalMatch(text.text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const qsizetype length = kept_length(rule, m.captured(0));
      // Also drops empty matches, which an expression such as x* gives.
      if (length <= 0)
        continue;
      SearchHit hit;
      hit.page = page;
      hit.text = m.captured(0).left(length);
      // One mark per line: the union of the boxes of the characters matched on it.
      std::optional<QRectF> box;
      int line = -1;
      for (qsizetype i = m.capturedStart(0); i < m.capturedStart(0) + length; ++i) {
        // A separator neither widens nor closes a mark; the next character that has a box shows
        // whether the line changed.
        if (!text.boxes.at(i))
          continue;
        if (box && text.lines.at(i) != line) {
          hit.marks.append(Mark{page, *box});
          box.reset();
        }
        line = text.lines.at(i);
        box = box ? box->united(*text.boxes.at(i)) : *text.boxes.at(i);
      }
      if (box)
        hit.marks.append(Mark{page, *box});
      // A match made of separators alone has nothing to mark and is not a hit.
      if (!hit.marks.isEmpty())
        out.append(hit);
    }
  }
  return out;
}

QList<QRegularExpression> expressions_of(const QList<SearchRule>& rules) {
  QList<QRegularExpression> out;
  for (const SearchRule& r : rules)
    out.append(expression_of(r));
  return out;
}

} // namespace

// The names are repeated in pattern_expression, in the error text of expression_of and, for those
// checked further, in kept_length: a new pattern has to be added there too.
const QStringList& pattern_names() {
  static const QStringList names = {QStringLiteral("email"), QStringLiteral("phone"),
                                    QStringLiteral("iban"), QStringLiteral("codice_fiscale")};
  return names;
}

// The compiled expressions are discarded; the exception is the only outcome.
void check_rules(const QList<SearchRule>& rules) {
  for (const SearchRule& r : rules)
    expression_of(r);
}

// Compiles the rules on every call, whereas search_hits compiles them once for all pages.
QList<SearchHit> page_hits(int page, const QList<text_extract::Word>& words,
                           const QList<SearchRule>& rules) {
  return hits_with(page, words, rules, expressions_of(rules));
}

QList<SearchHit> search_hits(const QByteArray& pdf, const QList<SearchRule>& rules, int parts) {
  // An unusable rule throws here, before PDFium is locked or a process is forked.
  QList<QRegularExpression> res = expressions_of(rules);
  QList<SearchHit> out;
  if (rules.isEmpty())
    return out;
  // Compiled here, before any copy of the process is made: a copy only matches.
  for (QRegularExpression& re : res)
    re.optimize();
  pdfium_init();
  // Declared before the document, so that on an exception the document is destroyed while the lock
  // is still held.
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(pdf);
  const int count = FPDF_GetPageCount(doc.get());
  if (parts <= 0)
    parts = forked_parts::auto_parts(count, PAGES_PER_PART, MOST_PARTS);
  // Reading a page's text is nearly all the time, and PDFium reads one page at a time in a
  // process: the parts of the page range are read at once by copies of the process, each
  // sending back only its hits.
  const std::vector<QByteArray> sent =
      forked_parts::run(0, count - 1, parts, PDFIUM_LOCK, [&](int first, int last) {
        // Memory written in a forked copy is not seen here, so hits travel as bytes. The order
        // written (page, text, number of marks, then page and rectangle of each) must match the
        // reading below.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        text_extract::for_each_open_page_words(
            doc.get(),
            [&](int page, const QList<text_extract::Word>& words) {
              for (const SearchHit& h : hits_with(page, words, rules, res)) {
                stream << qint32(h.page) << h.text << qint32(h.marks.size());
                for (const Mark& m : h.marks)
                  stream << qint32(m.page) << m.rect;
              }
            },
            first, last);
        return bytes;
      });
  // Page order rests on run returning the parts in the order of their ranges.
  for (const QByteArray& bytes : sent) {
    QDataStream stream(bytes);
    while (!stream.atEnd()) {
      SearchHit h;
      qint32 page = 0, marks = 0;
      stream >> page >> h.text >> marks;
      h.page = page;
      // Stopping at the first failed read keeps a damaged count from adding empty marks.
      for (qint32 i = 0; i < marks && stream.status() == QDataStream::Ok; ++i) {
        Mark m;
        qint32 on = 0;
        stream >> on >> m.rect;
        m.page = on;
        h.marks.append(m);
      }
      // One unreadable record fails the whole search, so the caller never takes a partial list for
      // a complete one.
      if (stream.status() != QDataStream::Ok)
        throw MorvenaError(tr("Ricerca non riuscita: risultati illeggibili."));
      out.append(h);
    }
  }
  doc.close();
  return out;
}

// Marks are not merged: text hit by two rules gives its mark twice.
QList<Mark> marks_of(const QList<SearchHit>& hits) {
  QList<Mark> out;
  for (const SearchHit& h : hits)
    out.append(h.marks);
  return out;
}

} // namespace redaction
