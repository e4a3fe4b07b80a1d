#include "core/document/qpdf_io.h"

#include "core/document/page_tree.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/log.h"

#include <QFile>
#include <cstring>
#include <stdexcept>

#include <QRegularExpression>
#include <algorithm>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <set>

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

// A file read for qpdf in blocks through a small cache. qpdf's own file source seeks the C
// stream before every read, which drops its buffer: a walk over thousands of objects then
// costs a system call or two per token. Reading whole blocks keeps it near the speed of a
// file held in memory without holding it there.
class BlockFileSource final : public InputSource {
public:
  BlockFileSource(const QString& path) : name_("documento"), file_(path) {
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, file_.errorString()}));
    size_ = file_.size();
  }

  qpdf_offset_t findAndSkipNextEOL() override {
    while (pos_ < size_) {
      const char* block = block_at(pos_);
      const qpdf_offset_t start = block_start(pos_);
      const qpdf_offset_t end = std::min(start + BLOCK, size_);
      for (qpdf_offset_t i = pos_; i < end; ++i) {
        if (block[i - start] == '\r' || block[i - start] == '\n') {
          const qpdf_offset_t eol = i;
          pos_ = i + 1;
          char c = 0;
          while (pos_ < size_ && peek(pos_, c) && (c == '\r' || c == '\n'))
            ++pos_;
          return eol;
        }
      }
      pos_ = end;
    }
    pos_ = size_;
    last_offset = size_;
    return size_;
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return pos_; }
  void seek(qpdf_offset_t offset, int whence) override {
    qpdf_offset_t to = offset;
    if (whence == SEEK_CUR)
      to = pos_ + offset;
    else if (whence == SEEK_END)
      to = size_ + offset;
    if (to < 0)
      throw std::runtime_error("seek before the start of the file");
    pos_ = to;
  }
  void rewind() override { pos_ = 0; }
  size_t read(char* buffer, size_t length) override {
    last_offset = pos_;
    size_t done = 0;
    while (done < length && pos_ < size_) {
      const qpdf_offset_t start = block_start(pos_);
      const qpdf_offset_t want =
          std::min<qpdf_offset_t>(qpdf_offset_t(length - done), size_ - pos_);
      if (pos_ == start && want >= BLOCK) {
        // A long read (stream data) goes straight to the caller's buffer.
        const qpdf_offset_t n = direct_read(pos_, buffer + done, want - want % BLOCK);
        done += size_t(n);
        pos_ += n;
        continue;
      }
      const char* block = block_at(pos_);
      const qpdf_offset_t in_block = std::min(start + BLOCK, size_) - pos_;
      const qpdf_offset_t n = std::min(in_block, want);
      std::memcpy(buffer + done, block + (pos_ - start), size_t(n));
      done += size_t(n);
      pos_ += n;
    }
    return done;
  }
  void unreadCh(char) override {
    if (pos_ > 0)
      --pos_;
  }

private:
  static constexpr qpdf_offset_t BLOCK = 64 * 1024;

  static qpdf_offset_t block_start(qpdf_offset_t at) { return at - at % BLOCK; }

  bool peek(qpdf_offset_t at, char& c) {
    c = block_at(at)[at - block_start(at)];
    return true;
  }

  qpdf_offset_t direct_read(qpdf_offset_t at, char* to, qpdf_offset_t n) {
    if (!read_exactly_at(file_, at, to, n))
      throw std::runtime_error(file_.errorString().toStdString());
    return n;
  }

  // The cached block holding `at` (which lies inside the file), read in when needed. Two
  // blocks, so that reading across a block's end does not read either again.
  const char* block_at(qpdf_offset_t at) {
    const qpdf_offset_t start = block_start(at);
    for (Block& b : blocks_)
      if (b.start == start)
        return b.data.constData();
    Block& b = blocks_[next_];
    next_ = (next_ + 1) % 2;
    b.data.resize(std::min(BLOCK, size_ - start));
    direct_read(start, b.data.data(), b.data.size());
    b.start = start;
    return b.data.constData();
  }

  struct Block {
    qpdf_offset_t start = -1;
    QByteArray data;
  };
  std::string name_;
  QFile file_;
  qpdf_offset_t size_ = 0;
  qpdf_offset_t pos_ = 0;
  Block blocks_[2];
  int next_ = 0;
};

// Hands qpdf its input with a password: bytes in memory, or a file it reads in pieces.
using Processor = std::function<void(QPDF&, const char* password)>;

// One attempt with the password as bytes; false on qpdf's password failure.
bool try_open(std::unique_ptr<QPDF>& pdf, const Processor& process, const std::string& pw,
              bool push_inherited) {
  pdf = std::make_unique<QPDF>();
  try {
    pdf->setSuppressWarnings(true);
    pdf->setAttemptRecovery(true);
    process(*pdf, pw.c_str());
    // Every reader of the document sees the pages a damaged tree still names by /Parent.
    recover_lost_pages(*pdf);
    if (push_inherited)
      pdf->pushInheritedAttributesToPage();
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      return false;
    // The detail alone: what() starts with the in-memory name ("documento: …"), which is no
    // file the user knows; callers name the file.
    const std::string detail = e.getMessageDetail();
    throw QpdfError(QString::fromUtf8(detail.empty() ? e.what() : detail.c_str()));
  } catch (const MorvenaError&) {
    throw;
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  return true;
}

} // namespace

QString without_qpdf_source_name(const QString& text) {
  static const QRegularExpression source_name(QStringLiteral("^documento(?: \\([^)]*\\))?: ?"));
  QString out = text;
  out.remove(source_name);
  return out.trimmed();
}

QString prepare_password(const QString& password) {
  QString out;
  out.reserve(password.size());
  for (const QChar c : password) {
    const char16_t u = c.unicode();
    const bool to_nothing = u == 0x00AD || u == 0x034F || u == 0x1806 ||
                            (u >= 0x180B && u <= 0x180D) || (u >= 0x200B && u <= 0x200D) ||
                            u == 0x2060 || (u >= 0xFE00 && u <= 0xFE0F) || u == 0xFEFF;
    if (to_nothing)
      continue;
    const bool space = u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F ||
                       u == 0x205F || u == 0x3000;
    out.append(space ? QChar(u' ') : c);
  }
  return out.normalized(QString::NormalizationForm_KC);
}

namespace {

std::unique_ptr<QPDF> open_with(const Processor& source, const QString& password,
                                bool push_inherited) {
  std::unique_ptr<QPDF> pdf;
  const std::string utf8 = password.toUtf8().toStdString();
  if (try_open(pdf, source, utf8, push_inherited))
    return pdf;
  // AES-256 files made by careful writers hold the prepared form of the password.
  const std::string prepared = prepare_password(password).toUtf8().toStdString();
  if (prepared != utf8 && try_open(pdf, source, prepared, push_inherited))
    return pdf;
  // Encryption before AES-256 takes its password in PDFDocEncoding, not UTF-8: a password
  // with accented letters is tried again in that encoding, as qpdf's own tool does.
  std::string pdf_doc;
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii && QUtil::utf8_to_pdf_doc(utf8, pdf_doc) &&
      try_open(pdf, source, pdf_doc, push_inherited))
    return pdf;
  throw PasswordError();
}

} // namespace

std::unique_ptr<QPDF> open_qpdf(const QByteArray& source, const QString& password,
                                bool push_inherited) {
  return open_with(
      [&source](QPDF& pdf, const char* pw) {
        pdf.processMemoryFile("documento", source.constData(), static_cast<size_t>(source.size()),
                              pw);
      },
      password, push_inherited);
}

std::unique_ptr<QPDF> open_qpdf_file(const QString& path, const QString& password,
                                     bool push_inherited) {
  check_input_file(path);
  return open_with(
      [&path](QPDF& pdf, const char* pw) {
        // Named as in memory, so that messages read alike whatever the source.
        pdf.processInputSource(std::make_shared<BlockFileSource>(path), pw);
      },
      password, push_inherited);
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

namespace {

thread_local int carried_streams = 0;

// Whether qpdf's writer decodes a stream with these filters when it rewrites it (the
// filters of its "generalized" decode level).
bool writer_decodes(QPDFObjectHandle filter) {
  static const std::set<std::string> generalized = {
      "/FlateDecode", "/Fl",  "/LZWDecode",      "/LZW", "/ASCII85Decode",
      "/A85",         "/AHx", "/ASCIIHexDecode", "/RL",  "/RunLengthDecode"};
  if (filter.isName())
    return generalized.count(filter.getName()) > 0;
  if (!filter.isArray() || filter.getArrayNItems() == 0)
    return false;
  for (QPDFObjectHandle f : filter.getArrayAsVector())
    if (!f.isName() || generalized.count(f.getName()) == 0)
      return false;
  return true;
}

// Marks every stream of `pdf` whose data its filters fail to decode to be written as it is
// stored; the number marked.
int keep_undecodable_streams_raw(QPDF& pdf) {
  int marked = 0;
  for (QPDFObjectHandle object : pdf.getAllObjects()) {
    if (!object.isStream() || !object.getFilterOnWrite() ||
        !writer_decodes(object.getDict().getKey("/Filter")))
      continue;
    bool decoded = false;
    try {
      Pl_Discard discard;
      decoded = object.pipeStreamData(&discard, 0, qpdf_dl_generalized, /*suppress_warnings*/ true,
                                      /*will_retry*/ true);
    } catch (const std::exception&) {
      decoded = false;
    }
    if (!decoded) {
      object.setFilterOnWrite(false);
      ++marked;
    }
  }
  return marked;
}

// The writer's failure on a stream it could not decode (qpdf names it so).
bool stream_data_failure(const std::exception& e) {
  return std::strstr(e.what(), "error while getting stream data") != nullptr;
}

// Runs `write` once, and once more when a stream failed to decode and such streams could be
// kept raw; `restart` drops the first attempt's output.
void write_keeping_undecodable(QPDF& pdf, const std::function<void()>& write,
                               const std::function<void()>& restart) {
  qpdf_guard([&] {
    try {
      write();
      return;
    } catch (const std::exception& e) {
      if (!stream_data_failure(e))
        throw;
      const int marked = keep_undecodable_streams_raw(pdf);
      if (marked == 0)
        throw;
      carried_streams += marked;
      warn(QStringLiteral("%1 flussi non decodificabili scritti come sono nel documento d'origine")
               .arg(marked));
    }
    restart();
    write();
  });
}

} // namespace

void note_carried_streams(int count) { carried_streams += count; }

int count_carried_stream_warnings(QPDF& pdf) {
  int n = 0;
  try {
    for (const QPDFExc& w : pdf.getWarnings())
      if (std::strstr(w.what(), "without filtering") != nullptr)
        ++n;
  } catch (...) {
  }
  return n;
}

int take_carried_stream_count() {
  const int n = carried_streams;
  carried_streams = 0;
  return n;
}

QByteArray write_qpdf_with(QPDF& pdf, const std::function<void(QPDFWriter&)>& setup,
                           qsizetype expected_size) {
  QByteArray out;
  if (expected_size > 0)
    out.reserve(expected_size);
  write_keeping_undecodable(
      pdf,
      [&] {
        ByteArraySink sink(out);
        QPDFWriter w(pdf);
        w.setOutputPipeline(&sink);
        setup(w);
        w.write();
      },
      [&] { out.clear(); });
  return out;
}

namespace {
void default_setup(QPDFWriter& w, WriteMode mode, const std::string& min_version) {
  w.setPreserveEncryption(false);
  // The /ID from the content, not the clock: the same document always writes the same
  // bytes, so an undone operation gives back exactly what was there before.
  w.setDeterministicID(true);
  if (!min_version.empty())
    w.setMinimumPDFVersion(min_version);
  if (mode == WriteMode::GenerateObjStm) {
    w.setCompressStreams(true);
    w.setObjectStreamMode(qpdf_o_generate);
  }
}

// Hands the writer's output to a StreamedOutput as it comes.
class StreamedSink final : public Pipeline {
public:
  explicit StreamedSink(StreamedOutput& out) : Pipeline("file", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    out_.write(reinterpret_cast<const char*>(data), static_cast<qint64>(len));
  }
  void finish() override {}

private:
  StreamedOutput& out_;
};
} // namespace

void write_qpdf_to(QPDF& pdf, const std::function<void(QPDFWriter&)>& setup, StreamedOutput& out) {
  write_keeping_undecodable(
      pdf,
      [&] {
        StreamedSink sink(out);
        QPDFWriter w(pdf);
        w.setOutputPipeline(&sink);
        setup(w);
        w.write();
      },
      [&] { out.restart(); });
  out.finish();
}

void write_qpdf_to(QPDF& pdf, StreamedOutput& out, WriteMode mode, const std::string& min_version) {
  write_qpdf_to(
      pdf, [&](QPDFWriter& w) { default_setup(w, mode, min_version); }, out);
}

QByteArray write_qpdf(QPDF& pdf, WriteMode mode, const std::string& min_version) {
  return write_qpdf_with(pdf, [&](QPDFWriter& w) { default_setup(w, mode, min_version); });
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

QByteArray write_with_encryption_of(const QByteArray& plain, QPDF& source) {
  std::unique_ptr<QPDF> pdf = open_qpdf(plain, {});
  return write_qpdf_with(*pdf, [&](QPDFWriter& w) { w.copyEncryptionParameters(source); });
}
