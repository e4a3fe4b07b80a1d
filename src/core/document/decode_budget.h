// Bounds on what decoding a page may cost. A small file can hold a content stream that
// inflates a thousandfold (far more through stacked filters), and the readers that take a
// page's content whole (PDFium drawing or reading text, qpdf's content parser) would then need
// gigabytes. Sizes are measured through qpdf's pipelines a piece at a time, never held, and
// only for streams whose stored size could decode past a few megabytes at all: a sound page
// costs a look at its dictionaries.
//
// Any thread, one qpdf document per thread. Failures as noted per function.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <map>
#include <memory>
#include <vector>

class QPDF;
class QPDFObjectHandle;

// What the content of one page may decode to: its content streams, the form XObjects it draws
// and the appearance streams of its annotations, together.
constexpr qint64 PAGE_DECODE_BUDGET = qint64(256) << 20;

// Whether `stream` decodes to more than `limit` bytes. Measuring stops at the limit; a stream
// qpdf cannot decode (filters it does not know, broken data) counts its stored size. Never
// throws.
bool stream_decodes_past(QPDFObjectHandle stream, qint64 limit);

// Whether the content of `page` (as PAGE_DECODE_BUDGET counts it) decodes past `limit`.
// Never throws.
bool page_decodes_past(QPDFObjectHandle page, qint64 limit = PAGE_DECODE_BUDGET);

// The failure for page `index` (0-based) past the budget, in the interface language:
// "pagina N: il contenuto decodificato supera 256 MB; la pagina non viene letta".
QString page_budget_message(int index);

// For a command that hands the file at `path` to PDFium: throws MorvenaError
// page_budget_message for the first of `pages` (0-based; every page when empty) past the
// budget. Does nothing when qpdf cannot open or walk the file: the reader's own failure then
// says what is wrong.
void check_file_decode_budget(const QString& path, const QString& password,
                              const QList<int>& pages = {});

// The pages of one PDF's bytes checked against the budget as they are asked for, each once,
// for a reader that draws them one by one (the render worker, a generation at a time). qpdf
// reads the bytes only when the first page is asked for. One thread at a time.
class PageBudget {
public:
  explicit PageBudget(QByteArray pdf);
  ~PageBudget();
  PageBudget(const PageBudget&) = delete;
  PageBudget& operator=(const PageBudget&) = delete;

  // Whether page `index` (0-based) decodes past PAGE_DECODE_BUDGET; false when qpdf cannot
  // read the bytes or has no such page. Never throws.
  bool past(int index);

private:
  QByteArray pdf_;
  bool opened_ = false;
  std::unique_ptr<QPDF> qpdf_;
  std::vector<QPDFObjectHandle> pages_;
  std::map<int, bool> known_;
};
