#include "core/document/decode_budget.h"

#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <algorithm>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Counts what is decoded; past `cap` it stops the decoding, by an exception as qpdf's own
// stages stop it on broken data, unless `interrupt` is false: a decrypting pipeline is never
// interrupted so (its cipher is left in no state to be finished) and runs to its end, counted.
class Counter final : public Pipeline {
public:
  Counter(qint64 cap, bool interrupt)
      : Pipeline("count", nullptr), cap_(cap), interrupt_(interrupt) {}
  void write(unsigned char const*, size_t len) override {
    count_ += static_cast<qint64>(len);
    if (count_ > cap_) {
      over_ = true;
      if (interrupt_)
        throw std::runtime_error("decode budget");
    }
  }
  void finish() override {}
  qint64 count() const { return count_; }
  bool over() const { return over_; }

private:
  qint64 cap_;
  bool interrupt_;
  qint64 count_ = 0;
  bool over_ = false;
};

// How many times larger than its input a filter's output can be at most: deflate reaches
// about 1032 to 1, LZW's 12-bit codes about 2730, RunLength 64, ASCII85 4 ("z").
double expansion(const std::string& filter) {
  if (filter == "/FlateDecode" || filter == "/Fl")
    return 1100;
  if (filter == "/LZWDecode" || filter == "/LZW")
    return 2800;
  if (filter == "/RunLengthDecode" || filter == "/RL")
    return 64;
  if (filter == "/ASCII85Decode" || filter == "/A85")
    return 4;
  return 1;
}

qint64 stored_size(QPDFObjectHandle stream) {
  QPDFObjectHandle length = stream.getDict().getKey("/Length");
  if (length.isInteger() && length.getIntValue() >= 0)
    return length.getIntValue();
  return static_cast<qint64>(stream.getRawStreamData()->getSize());
}

// The most `stream` can decode to, from its stored size and its filters.
double decoded_bound(QPDFObjectHandle stream) {
  double bound = static_cast<double>(stored_size(stream));
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  std::vector<QPDFObjectHandle> filters;
  if (filter.isArray())
    filters = filter.getArrayAsVector();
  else if (filter.isName())
    filters.push_back(filter);
  for (QPDFObjectHandle f : filters)
    if (f.isName())
      bound *= expansion(f.getName());
  return bound;
}

// Keeps the document's warnings as they were: a decoding stopped on purpose is no damage of
// the file (qpdf's inflater warns of the output it did not finish).
class WarningsKept {
public:
  explicit WarningsKept(QPDF* pdf) : pdf_(pdf) {
    if (pdf_)
      before_ = pdf_->getWarnings();
  }
  ~WarningsKept() {
    if (!pdf_)
      return;
    try {
      pdf_->getWarnings();
      for (const QPDFExc& w : before_)
        pdf_->warn(w);
    } catch (...) {
    }
  }
  WarningsKept(const WarningsKept&) = delete;
  WarningsKept& operator=(const WarningsKept&) = delete;

private:
  QPDF* pdf_;
  std::vector<QPDFExc> before_;
};

// What `stream` decodes to, measured up to `cap` (a count past `cap` means "more").
qint64 measured_size(QPDFObjectHandle stream, qint64 cap) {
  QPDF* owner = stream.getOwningQPDF();
  WarningsKept kept(owner);
  Counter counter(cap, owner && !owner->isEncrypted());
  try {
    stream.pipeStreamData(&counter, 0, qpdf_dl_generalized, /*suppress_warnings*/ true,
                          /*will_retry*/ false);
  } catch (const std::exception&) {
    // Past the cap, or data that stops decoding part way: what came so far is what a reader
    // gets too.
  }
  return counter.over() ? cap + 1 : counter.count();
}

// The streams drawn with a page: its contents, the forms its resources name (and theirs), the
// appearance streams of its annotations. Each once; bounded in depth and number.
struct PageStreams {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> streams;

  void add(QPDFObjectHandle stream, int depth) {
    if (!stream.isStream() || streams.size() > 100000 || depth > 16)
      return;
    if (stream.isIndirect() && !seen.insert(stream.getObjGen()).second)
      return;
    streams.push_back(stream);
    add_forms(stream.getDict().getKey("/Resources"), depth + 1);
  }

  void add_forms(QPDFObjectHandle resources, int depth) {
    if (!resources.isDictionary())
      return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary())
      return;
    for (const std::string& key : xobjects.getKeys()) {
      QPDFObjectHandle x = xobjects.getKey(key);
      if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
        add(x, depth);
    }
  }

  void add_appearance(QPDFObjectHandle ap, int depth) {
    if (ap.isStream()) {
      add(ap, depth);
    } else if (ap.isDictionary()) {
      for (const std::string& key : ap.getKeys())
        add(ap.getKey(key), depth);
    }
  }
};

} // namespace

bool stream_decodes_past(QPDFObjectHandle stream, qint64 limit) {
  try {
    if (!stream.isStream())
      return false;
    if (decoded_bound(stream) <= static_cast<double>(limit))
      return false;
    return measured_size(stream, limit) > limit;
  } catch (...) {
    return false;
  }
}

bool page_decodes_past(QPDFObjectHandle page, qint64 limit) {
  try {
    PageStreams drawn;
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) {
      for (QPDFObjectHandle c : contents.getArrayAsVector())
        drawn.add(c, 0);
    } else {
      drawn.add(contents, 0);
    }
    drawn.add_forms(QPDFPageObjectHelper(page).getAttribute("/Resources", false), 1);
    QPDFObjectHandle annots = page.getKey("/Annots");
    for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
      QPDFObjectHandle ap = annots.getArrayItem(i).getKey("/AP");
      if (ap.isDictionary())
        drawn.add_appearance(ap.getKey("/N"), 1);
    }
    // The bounds first: a sound page never has a stream decoded here. Past the budget, the
    // largest bounds are replaced by measured sizes until the page fits or is known not to.
    std::vector<std::pair<double, QPDFObjectHandle>> bounds;
    double total = 0;
    for (QPDFObjectHandle s : drawn.streams) {
      const double b = decoded_bound(s);
      bounds.emplace_back(b, s);
      total += b;
    }
    std::sort(bounds.begin(), bounds.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [bound, stream] : bounds) {
      if (total <= static_cast<double>(limit))
        return false;
      const qint64 size = measured_size(stream, limit);
      if (size > limit)
        return true;
      total += static_cast<double>(size) - bound;
    }
    return total > static_cast<double>(limit);
  } catch (...) {
    return false;
  }
}

QString page_budget_message(int index) {
  return fill(tr("pagina {}: il contenuto decodificato supera {} MB; la pagina non viene letta"),
              {QString::number(index + 1), QString::number(PAGE_DECODE_BUDGET >> 20)});
}

void check_file_decode_budget(const QString& path, const QString& password,
                              const QList<int>& pages) {
  std::vector<QPDFObjectHandle> all;
  std::unique_ptr<QPDF> pdf;
  try {
    pdf = open_qpdf_file(path, password, /*push_inherited*/ false);
    all = pdf->getAllPages();
  } catch (...) {
    return;
  }
  const auto check = [&](int i) {
    if (i >= 0 && i < static_cast<int>(all.size()) &&
        page_decodes_past(all[static_cast<size_t>(i)]))
      throw MorvenaError(page_budget_message(i));
  };
  if (pages.isEmpty()) {
    for (int i = 0; i < static_cast<int>(all.size()); ++i)
      check(i);
  } else {
    for (int i : pages)
      check(i);
  }
}

PageBudget::PageBudget(QByteArray pdf) : pdf_(std::move(pdf)) {}

PageBudget::~PageBudget() = default;

bool PageBudget::past(int index) {
  if (const auto it = known_.find(index); it != known_.end())
    return it->second;
  if (!opened_) {
    opened_ = true;
    try {
      qpdf_ = open_qpdf(pdf_, {}, /*push_inherited*/ false);
      pages_ = qpdf_->getAllPages();
    } catch (...) {
      qpdf_.reset();
      pages_.clear();
    }
  }
  const bool over = index >= 0 && index < static_cast<int>(pages_.size()) &&
                    page_decodes_past(pages_[static_cast<size_t>(index)]);
  known_[index] = over;
  return over;
}
