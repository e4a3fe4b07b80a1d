#include "core/tools/pdf_tools.h"
#include "core/tools/pdf_tools_internal.h"

#include "core/platform/file_io.h"

#include "core/document/decode_budget.h"
#include "core/document/normalize.h"
#include "core/document/output_check.h"
#include "core/document/page_tree.h"
#include "core/document/qpdf_io.h"
#include "core/document/structure_carry.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/platform/ordered_pipeline.h"
#include "core/tools/lanczos.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Follows q/Q/cm and records the widths of the names painted with Do.
class WidthCollector final : public QPDFObjectHandle::ParserCallbacks {
public:
  // The largest drawn width in points of each name seen so far.
  const QMap<QString, double>& widths() const { return widths_; }

  void handleObject(QPDFObjectHandle obj) override {
    if (!obj.isOperator()) {
      operands_.push_back(obj);
      return;
    }
    const std::string op = obj.getOperatorValue();
    if (op == "q") {
      stack_.push_back(m_);
    } else if (op == "Q") {
      if (stack_.empty()) {
        m_ = Matrix{};
      } else {
        m_ = stack_.back();
        stack_.pop_back();
      }
    } else if (op == "cm" && operands_.size() == 6) {
      double v[6];
      bool ok = true;
      for (int i = 0; i < 6; ++i) {
        ok = ok && operands_[i].isNumber();
        v[i] = ok ? operands_[i].getNumericValue() : 0;
      }
      if (ok) {
        const Matrix m = m_;
        m_ = {v[0] * m.a + v[1] * m.c,       v[0] * m.b + v[1] * m.d,
              v[2] * m.a + v[3] * m.c,       v[2] * m.b + v[3] * m.d,
              v[4] * m.a + v[5] * m.c + m.e, v[4] * m.b + v[5] * m.d + m.f};
      }
    } else if (op == "Do" && !operands_.empty() && operands_.back().isName()) {
      const QString name = QString::fromStdString(operands_.back().getName());
      const double w = std::hypot(m_.a, m_.b);
      widths_[name] = std::max(widths_.value(name, 0.0), w);
    }
    operands_.clear();
  }
  void handleEOF() override {}

private:
  QMap<QString, double> widths_;
  Matrix m_;
  std::vector<Matrix> stack_;
  std::vector<QPDFObjectHandle> operands_;
};

QByteArray write_with(QPDF& pdf, const std::function<void(QPDFWriter&)>& setup,
                      qsizetype expected_size = 0) {
  return write_qpdf_with(
      pdf,
      [&](QPDFWriter& w) {
        w.setPreserveEncryption(false);
        w.setDeterministicID(true); // same input, same bytes (encryption turns it off again)
        setup(w);
      },
      expected_size);
}

void save_whole(const QString& path, const QByteArray& data) { write_file_atomic(path, data); }

// The colour model of an image: components per pixel (1 grey, 3 RGB) and, for an indexed
// image, its palette as RGB triplets. Nothing for models the tool does not re-encode.
struct ColourModel {
  int components = 0;
  bool indexed = false;
  int base_components = 0;
  QByteArray palette;
};

int direct_components(QPDFObjectHandle cs) {
  if (cs.isName()) {
    const std::string n = cs.getName();
    if (n == "/DeviceGray" || n == "/CalGray" || n == "/G")
      return 1;
    if (n == "/DeviceRGB" || n == "/CalRGB" || n == "/RGB")
      return 3;
    return 0;
  }
  if (cs.isArray() && cs.getArrayNItems() >= 1 && cs.getArrayItem(0).isName()) {
    const std::string n = cs.getArrayItem(0).getName();
    if (n == "/CalGray")
      return 1;
    if (n == "/CalRGB")
      return 3;
    if (n == "/ICCBased" && cs.getArrayNItems() >= 2 && cs.getArrayItem(1).isStream()) {
      QPDFObjectHandle count = cs.getArrayItem(1).getDict().getKey("/N");
      const int c = count.isInteger() ? static_cast<int>(count.getIntValue()) : 0;
      return (c == 1 || c == 3) ? c : 0;
    }
  }
  return 0;
}

std::optional<ColourModel> colour_model(QPDFObjectHandle cs) {
  ColourModel model;
  if (cs.isArray() && cs.getArrayNItems() == 4 && cs.getArrayItem(0).isName() &&
      (cs.getArrayItem(0).getName() == "/Indexed" || cs.getArrayItem(0).getName() == "/I")) {
    model.indexed = true;
    model.components = 1;
    model.base_components = direct_components(cs.getArrayItem(1));
    if (model.base_components == 0)
      return std::nullopt;
    QPDFObjectHandle lookup = cs.getArrayItem(3);
    std::string bytes;
    if (lookup.isStream()) {
      auto data = lookup.getStreamData(qpdf_dl_generalized);
      bytes.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } else if (lookup.isString()) {
      bytes = lookup.getStringValue();
    } else {
      return std::nullopt;
    }
    model.palette = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return model;
  }
  model.components = direct_components(cs);
  if (model.components == 0)
    return std::nullopt;
  return model;
}

bool single_dct(QPDFObjectHandle filter) {
  if (filter.isName())
    return filter.getName() == "/DCTDecode";
  return filter.isArray() && filter.getArrayNItems() == 1 && filter.getArrayItem(0).isName() &&
         filter.getArrayItem(0).getName() == "/DCTDecode";
}

// Images with more samples than this are left as they are: re-encoding them would need more
// memory than a document tool may take, and the numbers in the file may simply lie.
constexpr qint64 MAX_RECOMPRESSED_PIXELS = qint64(100) * 1000 * 1000;

// Collects decoded stream data up to `limit` bytes and stops the decoding beyond it, so that
// a small stream that inflates to gigabytes never reaches memory.
class BoundedSink final : public Pipeline {
public:
  BoundedSink(QByteArray& out, qsizetype limit)
      : Pipeline("immagine", nullptr), out_(out), limit_(limit) {}
  void write(unsigned char const* data, size_t len) override {
    if (out_.size() + static_cast<qsizetype>(len) > limit_)
      throw MorvenaError(tr("dati immagine più lunghi del previsto"));
    out_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
  }
  void finish() override {}

private:
  QByteArray& out_;
  qsizetype limit_;
};

// The image decoded as RGB888 or Grayscale8, or a null image for what is not re-encoded.
// Sizes come from the decoded data, never from the dictionary alone: a JPEG whose own size
// differs from /Width and /Height, or samples longer or shorter than those promise, leave
// the image as it is (null) or fail.
QImage decode_image(QPDFObjectHandle image, const ColourModel& model, int w, int h) {
  QPDFObjectHandle dict = image.getDict();
  if (single_dct(dict.getKey("/Filter"))) {
    if (model.indexed)
      return {};
    auto raw = image.getRawStreamData();
    QImage img = QImage::fromData(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()),
                                             static_cast<qsizetype>(raw->getSize())),
                                  "JPEG");
    if (img.isNull())
      throw MorvenaError(tr("JPEG illeggibile"));
    if (img.width() != w || img.height() != h)
      return {};
    return img.convertToFormat(model.components == 1 ? QImage::Format_Grayscale8
                                                     : QImage::Format_RGB888);
  }
  // Any other filter: qpdf decodes it (an unsupported one throws and the image is kept).
  const qsizetype row = static_cast<qsizetype>(w) * model.components;
  QByteArray samples;
  {
    // Some producers pad the last row: allow one row more than the image needs.
    BoundedSink sink(samples, row * (h + 1));
    if (!image.pipeStreamData(&sink, 0, qpdf_dl_all, true, false))
      return {};
  }
  if (samples.size() < row * h)
    throw MorvenaError(tr("dati immagine troppo corti"));
  const auto* bits = reinterpret_cast<const uchar*>(samples.constData());
  if (!model.indexed) {
    const QImage view(bits, w, h, row,
                      model.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    return view.copy();
  }
  QImage out(w, h, QImage::Format_RGB888);
  const int bc = model.base_components;
  const auto entries = static_cast<int>(model.palette.size() / bc);
  for (int y = 0; y < h; ++y) {
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const int i = std::min<int>(bits[static_cast<qsizetype>(y) * row + x], entries - 1);
      if (i < 0)
        throw MorvenaError(tr("tavolozza vuota"));
      const auto* p = reinterpret_cast<const uchar*>(model.palette.constData()) + i * bc;
      dst[3 * x] = p[0];
      dst[3 * x + 1] = bc == 3 ? p[1] : p[0];
      dst[3 * x + 2] = bc == 3 ? p[2] : p[0];
    }
  }
  return out;
}

// The lowest resolution, in dots per inch of the image's placed size, any preset resamples
// to.
constexpr double LEGIBILITY_FLOOR_DPI = 150;

// One image on its way through the re-encoding: what its reading found (on the thread that
// owns the qpdf document), then what its encoding made (on any thread).
struct ImageWork {
  bool skip = true;
  QByteArray jpeg; // a stored JPEG, decoded off the qpdf thread
  QImage decoded;  // or the samples, decoded already
  int components = 0;
  int w = 0, h = 0;
  double dpi = 0;
  qint64 stored = 0;
};
struct ImageResult {
  bool replace = false;
  QByteArray jpeg;
  int width = 0, height = 0;
  bool grey = false;
  bool failed = false; // the image could not be re-encoded: it is left as it was
};

// The first stage for one image (qpdf's thread): whether it is above the preset's threshold
// and of a kind re-encoded, and its data. Throws for data that cannot be read.
ImageWork prepare_image(QPDFObjectHandle image, double drawn_width, const CompressPreset& preset) {
  ImageWork work;
  QPDFObjectHandle dict = image.getDict();
  if (dict.hasKey("/SMask") || dict.hasKey("/Mask") || dict.hasKey("/Decode"))
    return work; // masks and decode arrays depend on exact samples a JPEG would not keep
  QPDFObjectHandle imask = dict.getKey("/ImageMask");
  if (imask.isBool() && imask.getBoolValue())
    return work;
  QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
  if ((bpc.isInteger() ? bpc.getIntValue() : 8) != 8)
    return work;
  QPDFObjectHandle wo = dict.getKey("/Width"), ho = dict.getKey("/Height");
  if (!wo.isInteger() || !ho.isInteger() || wo.getIntValue() < 1 || ho.getIntValue() < 1)
    return work;
  if (wo.getIntValue() * ho.getIntValue() > MAX_RECOMPRESSED_PIXELS)
    return work;
  work.w = static_cast<int>(wo.getIntValue());
  work.h = static_cast<int>(ho.getIntValue());
  work.dpi = work.w * 72.0 / std::max(drawn_width, 1.0);
  if (work.dpi <= preset.dpi_threshold)
    return work;
  const auto model = colour_model(dict.getKey("/ColorSpace"));
  if (!model)
    return work; // CMYK, Lab, separations…: not re-encoded
  work.stored = static_cast<qint64>(image.getRawStreamData()->getSize());
  work.components = model->components;
  if (single_dct(dict.getKey("/Filter"))) {
    if (model->indexed)
      return work;
    auto raw = image.getRawStreamData();
    work.jpeg = QByteArray(reinterpret_cast<const char*>(raw->getBuffer()),
                           static_cast<qsizetype>(raw->getSize()));
  } else {
    work.decoded = decode_image(image, *model, work.w, work.h);
    if (work.decoded.isNull())
      return work;
  }
  work.skip = false;
  return work;
}

// The second stage (any thread, no qpdf): the image decoded, resampled to the preset's target
// (never below the legibility floor) and encoded as JPEG, kept when it is smaller than what
// the file stores. Throws MorvenaError for a JPEG that does not decode or encode.
ImageResult encode_image(ImageWork&& work, const CompressPreset& preset) {
  ImageResult result;
  if (work.skip)
    return result;
  QImage img = std::move(work.decoded);
  if (!work.jpeg.isEmpty()) {
    img = QImage::fromData(work.jpeg, "JPEG");
    work.jpeg = QByteArray();
    if (img.isNull())
      throw MorvenaError(tr("JPEG illeggibile"));
    if (img.width() != work.w || img.height() != work.h)
      return result;
    // A colour JPEG stays in the 32-bit form it decodes to until it is resampled (the
    // resampler reads it as it is, giving the bytes an RGB888 copy would): a copy of the
    // whole image less for each worker.
    if (work.components == 1)
      img = img.convertToFormat(QImage::Format_Grayscale8);
    else if (img.format() != QImage::Format_RGB32 || preset.gray)
      img = img.convertToFormat(QImage::Format_RGB888);
  }
  if (preset.gray)
    img = img.convertToFormat(QImage::Format_Grayscale8);
  // Never below the legibility floor: small print scanned for a small page stays readable.
  const double target = std::max<double>(preset.dpi_target, LEGIBILITY_FLOOR_DPI);
  const double factor = std::min(1.0, target / work.dpi);
  const int nw = std::max(1, static_cast<int>(work.w * factor));
  const int nh = std::max(1, static_cast<int>(work.h * factor));
  if (nw != work.w || nh != work.h)
    img = lanczos_resample(img, nw, nh);
  else if (img.format() == QImage::Format_RGB32)
    img = img.convertToFormat(QImage::Format_RGB888);
  const bool grey = img.format() == QImage::Format_Grayscale8;
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, "JPEG", preset.quality))
    throw MorvenaError(tr("codifica JPEG non riuscita"));
  if (jpeg.size() >= work.stored)
    return result;
  result.replace = true;
  result.jpeg = std::move(jpeg);
  result.width = nw;
  result.height = nh;
  result.grey = grey;
  return result;
}

// The last stage (qpdf's thread): the new JPEG put in place of the image's data.
void apply_image(QPDFObjectHandle image, const ImageResult& result) {
  if (!result.replace)
    return;
  QPDFObjectHandle dict = image.getDict();
  image.replaceStreamData(result.jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                          QPDFObjectHandle::newNull());
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(result.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(result.height));
  dict.replaceKey("/ColorSpace",
                  QPDFObjectHandle::newName(result.grey ? "/DeviceGray" : "/DeviceRGB"));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  dict.removeKey("/DecodeParms");
  dict.removeKey("/Decode");
  dict.removeKey("/Interpolate");
}

// The scale of a form's /Matrix (the length of its first column), 1 without one.
double matrix_scale(QPDFObjectHandle form) {
  QPDFObjectHandle m = form.getDict().getKey("/Matrix");
  if (!m.isArray() || m.getArrayNItems() != 6 || !m.getArrayItem(0).isNumber() ||
      !m.getArrayItem(1).isNumber())
    return 1;
  const double s =
      std::hypot(m.getArrayItem(0).getNumericValue(), m.getArrayItem(1).getNumericValue());
  return s > 0 ? s : 1;
}

QMap<QString, double> stream_widths(QPDFObjectHandle stream) {
  WidthCollector collector;
  try {
    QPDFObjectHandle::parseContentStream(stream, &collector);
  } catch (...) {
    warn(QStringLiteral("content stream illeggibile: DPI stimati sull'ingombro pagina"));
  }
  return collector.widths();
}

// An image to re-encode and the width in page points it is drawn at.
struct ImageJob {
  QPDFObjectHandle image;
  double drawn_width = 0;
};

// What one compression run has visited: images listed once, forms entered once.
struct Visit {
  const CompressPreset& preset;
  double page_width = 0;
  std::set<QPDFObjGen> images;
  std::set<QPDFObjGen> forms;
  std::vector<ImageJob> jobs; // in the order the pages reach them
};

// Lists the images painted through `resources`, directly or inside Form XObjects
// (nested at most a few levels), each at the width in page points it is drawn at: the
// width its "Do" gives times `scale`, the size of one unit of this content on the page.
void recompress_resources(QPDFObjectHandle resources, const QMap<QString, double>& widths,
                          double scale, Visit& visit, int depth = 0) {
  QPDFObjectHandle xobjects =
      resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
  if (!xobjects.isDictionary())
    return;
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (!x.isStream())
      continue;
    const double drawn = widths.value(QString::fromStdString(key), 0.0) * scale;
    QPDFObjectHandle subtype = x.getDict().getKey("/Subtype");
    if (subtype.isNameAndEquals("/Image")) {
      if (!visit.images.insert(x.getObjGen()).second)
        continue;
      visit.jobs.push_back({x, drawn >= 1 ? drawn : visit.page_width});
    } else if (subtype.isNameAndEquals("/Form") && depth < 12 &&
               visit.forms.insert(x.getObjGen()).second) {
      const double unit = (drawn > 0 ? drawn : scale) * matrix_scale(x);
      recompress_resources(x.getDict().getKey("/Resources"), stream_widths(x), unit, visit,
                           depth + 1);
    }
  }
}

// The appearance streams of an annotation (/AP entries, streams or dictionaries of states).
std::vector<QPDFObjectHandle> appearance_streams(QPDFObjectHandle annotation) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle ap = annotation.getKey("/AP");
  if (!ap.isDictionary())
    return out;
  for (const std::string& kind : ap.getKeys()) {
    QPDFObjectHandle v = ap.getKey(kind);
    if (v.isStream())
      out.push_back(v);
    else if (v.isDictionary())
      for (const std::string& state : v.getKeys())
        if (v.getKey(state).isStream())
          out.push_back(v.getKey(state));
  }
  return out;
}

// Re-encodes the listed images, each once, on all cores: their data is read and put back in
// list order on this thread (qpdf is not shared between threads), while worker threads decode,
// resample and encode (nine tenths of the work). The result is the one a single thread gives.
// Workers are as many as the largest image's decoded samples allow within the machine's
// budget for pages under way. An image that cannot be re-encoded is left as it was (logged).
void recompress_images(const std::vector<ImageJob>& jobs, const CompressPreset& preset) {
  double largest = 0;
  for (const ImageJob& job : jobs) {
    QPDFObjectHandle dict = QPDFObjectHandle(job.image).getDict();
    QPDFObjectHandle wo = dict.getKey("/Width");
    QPDFObjectHandle ho = dict.getKey("/Height");
    if (wo.isInteger() && ho.isInteger())
      largest = std::max(largest, std::min<double>(double(wo.getIntValue()) * ho.getIntValue(),
                                                   MAX_RECOMPRESSED_PIXELS) *
                                      3);
  }
  // An encoding holds the decoded image, its resampled copy and the JPEG: about twice the
  // decoded samples.
  const int workers = workers_within(default_job_count(), 2 * largest);
  run_ordered_pipeline<ImageWork, ImageResult>(
      static_cast<int>(jobs.size()), workers,
      [&](int i) {
        const ImageJob& job = jobs[size_t(i)];
        try {
          return prepare_image(QPDFObjectHandle(job.image), job.drawn_width, preset);
        } catch (...) {
          warn(QStringLiteral("immagine non ricomprimibile: lasciata intatta"));
          return ImageWork{};
        }
      },
      [&](int, ImageWork&& work) {
        try {
          return encode_image(std::move(work), preset);
        } catch (...) {
          ImageResult failed;
          failed.failed = true;
          return failed;
        }
      },
      [&](int i, ImageResult&& result) {
        if (result.failed) {
          warn(QStringLiteral("immagine non ricomprimibile: lasciata intatta"));
          return;
        }
        try {
          apply_image(QPDFObjectHandle(jobs[size_t(i)].image), result);
        } catch (...) {
          warn(QStringLiteral("immagine non ricomprimibile: lasciata intatta"));
        }
      });
}

// Streams qpdf's writer would decode and compress again are left as they were when that
// does not make them smaller (some producers' predictors or settings beat plain Flate).
// Passes what it is given on (when it has a next stage) until `limit`, then nothing more. With
// `interrupt` it stops the pipeline there, by an exception, as qpdf's own stages stop it on
// broken data; a decrypting pipeline is never interrupted so (its cipher is left in no state
// to be finished), it runs to its end with nothing passed on.
class StopAt final : public Pipeline {
public:
  StopAt(qint64 limit, bool interrupt, Pipeline* next = nullptr)
      : Pipeline("budget", next), limit_(limit), interrupt_(interrupt) {}
  void write(unsigned char const* data, size_t len) override {
    if (stopped_)
      return;
    count_ += static_cast<qint64>(len);
    if (count_ >= limit_) {
      stopped_ = true;
      if (interrupt_)
        throw std::runtime_error("limit reached");
      return;
    }
    if (getNext(true))
      getNext()->write(data, len);
  }
  void finish() override {
    if (!stopped_ && getNext(true))
      getNext()->finish();
  }
  bool stopped() const { return stopped_; }

private:
  qint64 limit_;
  bool interrupt_;
  qint64 count_ = 0;
  bool stopped_ = false;
};

void keep_streams_that_do_not_shrink(QPDF& pdf) {
  const bool interrupt = !pdf.isEncrypted();
  for (QPDFObjectHandle o : pdf.getAllObjects()) {
    if (!o.isStream())
      continue;
    QPDFObjectHandle filter = o.getDict().getKey("/Filter");
    const bool plain = filter.isNull() || (filter.isArray() && filter.getArrayNItems() == 0);
    const bool flate = filter.isNameAndEquals("/FlateDecode") ||
                       (filter.isArray() && filter.getArrayNItems() == 1 &&
                        filter.getArrayItem(0).isNameAndEquals("/FlateDecode"));
    if (!plain && !flate)
      continue; // not decoded by the writer (images in JPEG, other filters): written raw
    const qint64 raw = qint64(o.getRawStreamData()->getSize());
    // Decoded and compressed again as the writer would (zlib's default level), a piece at a
    // time: nothing is held, and the measuring stops as soon as the new form is no smaller,
    // or the stream decodes past the budget (such a stream is kept as it is stored rather
    // than inflated and deflated again).
    StopAt compressed(raw, interrupt);
    Pl_Flate deflate("deflate", &compressed, Pl_Flate::a_deflate);
    StopAt decoded(PAGE_DECODE_BUDGET, interrupt, &deflate);
    bool filtered = false;
    try {
      filtered = o.pipeStreamData(&decoded, 0, qpdf_dl_generalized, true, false);
    } catch (...) {
      if (!decoded.stopped() && !compressed.stopped()) {
        o.setFilterOnWrite(false); // what cannot be decoded is written as it came
        continue;
      }
    }
    if (decoded.stopped() || compressed.stopped())
      o.setFilterOnWrite(false);
    else if (!filtered)
      continue;
  }
}

} // namespace

bool has_form(QPDF& pdf) {
  try {
    QPDFObjectHandle fields = pdf.getRoot().getKey("/AcroForm").getKey("/Fields");
    return fields.isArray() && fields.getArrayNItems() > 0;
  } catch (...) {
    warn(QStringLiteral("impossibile capire se il PDF ha un modulo: protetto senza compilazione"));
    return false;
  }
}

const QList<CompressPreset>& compress_presets() {
  static const QList<CompressPreset> presets = {
      {QStringLiteral("Alta qualità"), 300, 200, 80, false},
      {QStringLiteral("Equilibrata"), 200, 150, 65, false},
      {QStringLiteral("Massima compressione"), 150, 96, 45, false},
  };
  return presets;
}

const CompressPreset& compress_preset(const QString& name) {
  for (const CompressPreset& p : compress_presets())
    if (p.name == name)
      return p;
  throw ArgumentError(fill(tr("livello di compressione sconosciuto: {}"), {name}));
}

QMap<QString, double> drawn_widths(QPDFObjectHandle page) {
  WidthCollector collector;
  // The parser takes the content whole: past the budget the page width stands in.
  if (page_decodes_past(page)) {
    warn(QStringLiteral("contenuto della pagina oltre il limite di decodifica: DPI stimati "
                        "sull'ingombro pagina"));
    return {};
  }
  try {
    QPDFPageObjectHelper(page).parseContents(&collector);
  } catch (...) {
    warn(QStringLiteral("content stream illeggibile: DPI stimati sull'ingombro pagina"));
  }
  return collector.widths();
}

void compress_document(QPDF& pdf, const CompressPreset& preset) {
  qpdf_guard([&] {
    Visit visit{preset};
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      QPDFObjectHandle page_obj = page.getObjectHandle();
      visit.page_width = effective_box(page_obj).width;
      recompress_resources(page.getAttribute("/Resources", false), drawn_widths(page_obj), 1.0,
                           visit);
      QPDFObjectHandle annots = page_obj.getKey("/Annots");
      for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i)
        for (QPDFObjectHandle ap : appearance_streams(annots.getArrayItem(i)))
          if (visit.forms.insert(ap.getObjGen()).second)
            recompress_resources(ap.getDict().getKey("/Resources"), stream_widths(ap),
                                 matrix_scale(ap), visit);
    }
    recompress_images(visit.jobs, preset);
    keep_streams_that_do_not_shrink(pdf);
  });
}

void set_compact_writing(QPDFWriter& w) {
  w.setCompressStreams(true);
  w.setRecompressFlate(true);
  w.setObjectStreamMode(qpdf_o_generate);
}

namespace {
int page_count_of(QPDF& pdf) {
  int count = 0;
  qpdf_guard([&] { count = static_cast<int>(pdf.getAllPages().size()); });
  return count;
}
} // namespace

QByteArray compress_pdf(const QByteArray& src, const QString& preset_name) {
  const CompressPreset& preset = compress_preset(preset_name);
  std::unique_ptr<QPDF> pdf = open_qpdf(src, {});
  require_pages(page_count_of(*pdf));
  compress_document(*pdf, preset);
  QByteArray out = write_with(*pdf, set_compact_writing);
  // Object streams and the new cross-reference can still outweigh what was saved on a
  // file that was already tight: the input is then the better result.
  if (out.size() > src.size()) {
    warn(QStringLiteral("compressione senza guadagno: documento lasciato com'era"));
    return src;
  }
  return out;
}

std::pair<qint64, qint64> compress_pdf_to_file(const QByteArray& src, const QString& out_path,
                                               const QString& preset_name) {
  const QByteArray out = compress_pdf(src, preset_name);
  save_whole(out_path, out);
  return {src.size(), QFile(out_path).size()};
}

Protection protection_for(const QString& user_pw, const QString& owner_pw, bool allow_print,
                          bool allow_copy) {
  if (user_pw.isEmpty())
    throw ArgumentError(tr("password vuota"));
  Protection p;
  p.user = prepare_password(user_pw).toUtf8().toStdString();
  p.allow_print = allow_print;
  p.allow_copy = allow_copy;
  const bool restricted = !allow_print || !allow_copy;
  if (!owner_pw.isEmpty()) {
    p.owner = prepare_password(owner_pw).toUtf8().toStdString();
    p.how = p.owner == p.user ? OwnerPassword::SameAsUser : OwnerPassword::Given;
  } else {
    p.owner = p.user;
    p.how = OwnerPassword::SameAsUser;
  }
  // Restrictions that the opening password lifts restrict nothing, and an owner password the
  // user never saw would keep them for good: they take a permissions password of their own.
  if (restricted && p.how == OwnerPassword::SameAsUser)
    throw ArgumentError(tr(
        "le restrizioni richiedono una password del proprietario diversa da quella di apertura"));
  // Revision 6 keeps the first 127 bytes of the prepared password: a longer one would lock
  // the file with a password that no reader asks for.
  if (p.user.size() > 127 || p.owner.size() > 127)
    throw ArgumentError(tr("password troppo lunga: al massimo 127 byte"));
  return p;
}

void set_protection(QPDFWriter& w, const Protection& p, bool form) {
  w.setPreserveEncryption(false);
  w.setDeterministicID(false); // an encrypted file needs a random /ID
  w.setR6EncryptionParameters(p.user.c_str(), p.owner.c_str(), /*accessibility*/ true,
                              /*extract*/ p.allow_copy, /*assemble*/ false,
                              /*annotate_and_form*/ form, /*form_filling*/ form,
                              /*modify_other*/ false, p.allow_print ? qpdf_r3p_full : qpdf_r3p_none,
                              /*encrypt_metadata*/ true);
}

QByteArray encrypt_pdf(const QByteArray& src, const QString& user_pw, const QString& owner_pw,
                       bool allow_print, bool allow_copy, OwnerPassword* how, int* page_count) {
  const Protection protection = protection_for(user_pw, owner_pw, allow_print, allow_copy);
  if (how)
    *how = protection.how;
  std::unique_ptr<QPDF> pdf = open_qpdf(src, {});
  const bool form = has_form(*pdf);
  const int pages = page_count_of(*pdf);
  require_pages(pages);
  if (page_count)
    *page_count = pages;
  // The encrypted copy is about as large as the source: room for it from the start, so that
  // growing the buffer never holds two copies at once.
  return write_with(
      *pdf, [&](QPDFWriter& w) { set_protection(w, protection, form); },
      src.size() + src.size() / 16 + 65536);
}

void encrypt_pdf_to_file(const QByteArray& src, const QString& out_path, const QString& user_pw,
                         const QString& owner_pw, bool allow_print, bool allow_copy,
                         OwnerPassword* how) {
  save_whole(out_path, encrypt_pdf(src, user_pw, owner_pw, allow_print, allow_copy, how));
}

QByteArray decrypt_pdf(const QByteArray& src, const QString& password) {
  std::unique_ptr<QPDF> pdf = open_qpdf(src, password);
  if (pdf->isEncrypted() && !pdf->ownerPasswordMatched())
    throw OwnerPasswordError();
  qpdf_guard([&] { mend_page_counts(*pdf); }); // counted right for every reader
  require_pages(page_count_of(*pdf));
  return write_with(*pdf, [](QPDFWriter&) {});
}

PlainSource open_plain(const QByteArray& src, const QString& password) {
  std::unique_ptr<QPDF> pdf = open_qpdf(src, password);
  PlainSource out;
  out.was_protected = pdf->isEncrypted();
  out.signatures = signed_field_count(*pdf);
  out.bytes = out.was_protected ? write_with(*pdf, [](QPDFWriter&) {}) : src;
  return out;
}

QByteArray protect_like(const QByteArray& plain, const QByteArray& protected_src,
                        const QString& password) {
  std::unique_ptr<QPDF> source = open_qpdf(protected_src, password);
  if (!source->isEncrypted())
    return plain;
  return write_with_encryption_of(plain, *source);
}

bool decrypt_pdf_to_file(const QString& path, const QString& password, const QString& out_path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, file.errorString()}));
  const QByteArray src = file.readAll();
  QByteArray out;
  try {
    out = decrypt_pdf(src, password);
  } catch (const PasswordError&) {
    return false;
  }
  save_whole(out_path, out);
  return true;
}
