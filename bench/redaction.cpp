// Redacting every e-mail address of a 500-page document: finding the hits (our regular
// expression over PDFium's words of every page) against `pdftotext FILE - | grep -oE` over the
// same document in the same run, and the time to apply the marks (glyphs out of the content,
// the fill laid, the file written). Then checks with pdftotext that no address is left.
//
//   build/bench/bench_redaction [PAGES]
//
// The document: A4 pages of Helvetica text, forty lines each, every fourth line with an
// address among other words. Prints the medians of three runs and the ratio (goal <= 1); the
// search reads parts of the page range in copies of the process at once, and its time in this
// process alone is printed too.
#include "bench_pdf.h"
#include "core/redaction/redact.h"
#include "core/redaction/search_marks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int RUNS = 3;
const char* const GREP_EMAIL = "[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}";

std::string page_content(int page) {
  std::string out;
  for (int line = 0; line < 40; ++line) {
    out += "BT /F1 10 Tf 56 " + std::to_string(780 - 18 * line) + " Td (";
    if (line % 4 == 0)
      out += "Per la pratica " + std::to_string(page) + " scrivere a utente" +
             std::to_string(page * 40 + line) + "@studio-esempio.it entro il mese";
    else
      out += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor";
    out += ") Tj ET\n";
  }
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int grep_hits(const QString& pdf) {
  QProcess p;
  p.start("sh", {"-c", QStringLiteral("pdftotext '%1' - | grep -oE '%2' | wc -l")
                           .arg(pdf, QString::fromLatin1(GREP_EMAIL))});
  p.waitForFinished(-1);
  return p.readAllStandardOutput().trimmed().toInt();
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  const QByteArray pdf = bench::text_pdf(pages, page_content);
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  QFile f(in);
  f.open(QIODevice::WriteOnly);
  f.write(pdf);
  f.close();

  const QList<redaction::SearchRule> rules = {{redaction::SearchRule::Pattern, "email"}};
  std::vector<double> ours, alone, peer, apply;
  QList<redaction::SearchHit> hits;
  int peer_count = 0;
  redaction::Result result;
  for (int run = 0; run < RUNS; ++run) {
    QElapsedTimer t;
    t.start();
    hits = redaction::search_hits(pdf, rules);
    ours.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    redaction::search_hits(pdf, rules, 1);
    alone.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    peer_count = grep_hits(in);
    peer.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    result = redaction::apply(pdf, redaction::marks_of(hits));
    apply.push_back(t.nsecsElapsed() / 1e6);
  }
  QFile o(out);
  o.open(QIODevice::WriteOnly);
  o.write(result.bytes);
  o.close();
  const int left = grep_hits(out);

  std::printf("document: %d pages, %lld bytes\n", pages, static_cast<long long>(pdf.size()));
  std::printf("find e-mail hits: morvena %.0f ms (%lld hits), pdftotext | grep -oE %.0f ms (%d "
              "hits), ratio %.2f (goal <= 1)\n",
              median(ours), static_cast<long long>(hits.size()), median(peer), peer_count,
              median(ours) / median(peer));
  std::printf("  the same in this process alone (one part): %.0f ms, ratio %.2f\n", median(alone),
              median(alone) / median(peer));
  std::printf("apply the marks and write: %.0f ms (%.1f ms a page)\n", median(apply),
              median(apply) / pages);
  std::printf("addresses pdftotext still finds after the redaction: %d\n", left);
  return left == 0 && hits.size() == peer_count ? 0 : 1;
}
