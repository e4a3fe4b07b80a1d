#include "core/document/qpdf_io.h"

#include "core/platform/errors.h"

#include <algorithm>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

namespace {
// Collects the writer's output straight into a QByteArray (no intermediate Buffer copy).
class ByteArraySink final : public Pipeline {
public:
  explicit ByteArraySink(QByteArray& out) : Pipeline("memoria", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    out_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
  }
  void finish() override {}

private:
  QByteArray& out_;
};
} // namespace

namespace {

// One attempt with the password as bytes; false on qpdf's password failure.
bool try_open(std::unique_ptr<QPDF>& pdf, const QByteArray& source, const std::string& pw) {
  pdf = std::make_unique<QPDF>();
  try {
    pdf->setSuppressWarnings(true);
    pdf->setAttemptRecovery(true);
    pdf->processMemoryFile("documento", source.constData(), static_cast<size_t>(source.size()),
                           pw.c_str());
    pdf->pushInheritedAttributesToPage();
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      return false;
    throw QpdfError(QString::fromUtf8(e.what()));
  } catch (const MorvenaError&) {
    throw;
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  return true;
}

} // namespace

std::unique_ptr<QPDF> open_qpdf(const QByteArray& source, const QString& password) {
  std::unique_ptr<QPDF> pdf;
  const std::string utf8 = password.toUtf8().toStdString();
  if (try_open(pdf, source, utf8))
    return pdf;
  // Encryption before AES-256 takes its password in PDFDocEncoding, not UTF-8: a password
  // with accented letters is tried again in that encoding, as qpdf's own tool does.
  std::string pdf_doc;
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii && QUtil::utf8_to_pdf_doc(utf8, pdf_doc) && try_open(pdf, source, pdf_doc))
    return pdf;
  throw PasswordError();
}

QStringList take_warnings(QPDF& pdf) {
  QStringList out;
  try {
    for (const QPDFExc& w : pdf.getWarnings()) {
      QString text = QString::fromUtf8(w.what());
      const qsizetype cut = text.indexOf(QLatin1String(": "));
      if (cut >= 0)
        text = text.mid(cut + 2);
      out.append(text.trimmed());
    }
  } catch (...) {
    return {};
  }
  return out;
}

QByteArray write_qpdf(QPDF& pdf, WriteMode mode) {
  QByteArray out;
  qpdf_guard([&] {
    ByteArraySink sink(out);
    QPDFWriter w(pdf);
    w.setOutputPipeline(&sink);
    w.setPreserveEncryption(false);
    // The same document gives the same bytes: a file without /ID would otherwise get one
    // made from the clock.
    w.setDeterministicID(true);
    if (mode == WriteMode::GenerateObjStm) {
      w.setCompressStreams(true);
      w.setObjectStreamMode(qpdf_o_generate);
    }
    w.write();
  });
  return out;
}

void qpdf_guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const MorvenaError&) {
    throw;
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
}
