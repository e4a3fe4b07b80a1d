#include "core/render/pdfium_lock.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"

#include <QFile>
#include <atomic>
#include <cstdlib>
#include <limits>

std::recursive_mutex PDFIUM_LOCK;

namespace {
std::atomic<bool> g_initialised{false};

void destroy_library() {
  PdfiumGuard lock(PDFIUM_LOCK);
  FPDF_DestroyLibrary();
}
} // namespace

void pdfium_init() {
  if (g_initialised.load(std::memory_order_acquire))
    return;
  // Under PDFIUM_LOCK itself rather than std::call_once: a thread that already holds the
  // (recursive) lock may call this, and a once-flag would make it wait for another thread
  // that is itself waiting for the lock.
  PdfiumGuard lock(PDFIUM_LOCK);
  if (g_initialised.load(std::memory_order_relaxed))
    return;
  FPDF_LIBRARY_CONFIG config{};
  config.version = 2;
  FPDF_InitLibraryWithConfig(&config);
  std::atexit(destroy_library);
  g_initialised.store(true, std::memory_order_release);
}

QString pdfium_error_text(unsigned long code) {
  switch (code) {
  case FPDF_ERR_FILE:
    return tr("file non trovato o non apribile");
  case FPDF_ERR_PASSWORD:
    return tr("password mancante o errata");
  case FPDF_ERR_SECURITY:
    return tr("schema di protezione non supportato");
  case FPDF_ERR_PAGE:
    return tr("pagina non trovata o contenuto non valido");
  default:
    // FPDF_ERR_FORMAT, and a failure PDFium gives no reason for ("success" or unknown codes).
    return tr("non è un PDF oppure è danneggiato");
  }
}

PdfiumDocument::PdfiumDocument(QByteArray bytes, const QByteArray& password)
    : bytes_(std::move(bytes)) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  doc_ = FPDF_LoadMemDocument64(bytes_.constData(), static_cast<size_t>(bytes_.size()),
                                password.isEmpty() ? nullptr : password.constData());
  if (!doc_) {
    const unsigned long code = FPDF_GetLastError();
    bytes_.clear();
    if (code == FPDF_ERR_PASSWORD)
      throw PasswordError();
    throw PdfiumError(QStringLiteral("PDFium: ") + pdfium_error_text(code));
  }
}

// The open file PDFium reads a document from. Its callback runs inside PDFium calls, so
// always under PDFIUM_LOCK: one reader at a time.
struct PdfiumDocument::FileSource {
  QFile file;
  FPDF_FILEACCESS access{};

  static int read_block(void* param, unsigned long position, unsigned char* buf,
                        unsigned long size) {
    return read_exactly_at(static_cast<FileSource*>(param)->file, qint64(position),
                           reinterpret_cast<char*>(buf), qint64(size))
               ? 1
               : 0;
  }
};

PdfiumDocument PdfiumDocument::open_file(const QString& path, const QByteArray& password) {
  auto source = std::make_unique<FileSource>();
  source->file.setFileName(path);
  // Unbuffered: PDFium asks for whole blocks and keeps what it parsed; a buffer of ours
  // would only copy every byte once more.
  if (!source->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw MorvenaError(fill(tr("impossibile leggere {}: {}"), {path, source->file.errorString()}));
  const qint64 size = source->file.size();
  if (size <= 0 || static_cast<quint64>(size) > std::numeric_limits<unsigned long>::max())
    throw PdfiumError(QStringLiteral("PDFium: ") + pdfium_error_text(FPDF_ERR_FORMAT));
  source->access.m_FileLen = static_cast<unsigned long>(size);
  source->access.m_GetBlock = &FileSource::read_block;
  source->access.m_Param = source.get();
  pdfium_init();
  PdfiumDocument doc;
  PdfiumGuard lock(PDFIUM_LOCK);
  doc.doc_ =
      FPDF_LoadCustomDocument(&source->access, password.isEmpty() ? nullptr : password.constData());
  if (!doc.doc_) {
    const unsigned long code = FPDF_GetLastError();
    if (code == FPDF_ERR_PASSWORD)
      throw PasswordError();
    throw PdfiumError(QStringLiteral("PDFium: ") + pdfium_error_text(code));
  }
  doc.file_ = std::move(source);
  return doc;
}

PdfiumDocument::PdfiumDocument() = default;

PdfiumDocument::~PdfiumDocument() { close(); }

PdfiumDocument::PdfiumDocument(PdfiumDocument&& other) noexcept
    : bytes_(std::move(other.bytes_)), file_(std::move(other.file_)),
      doc_(std::exchange(other.doc_, nullptr)), form_info_(std::move(other.form_info_)),
      form_(std::exchange(other.form_, nullptr)) {}

PdfiumDocument& PdfiumDocument::operator=(PdfiumDocument&& other) noexcept {
  if (this != &other) {
    close();
    bytes_ = std::move(other.bytes_);
    file_ = std::move(other.file_);
    doc_ = std::exchange(other.doc_, nullptr);
    form_info_ = std::move(other.form_info_);
    form_ = std::exchange(other.form_, nullptr);
  }
  return *this;
}

bool PdfiumDocument::init_forms() {
  PdfiumGuard lock(PDFIUM_LOCK);
  if (!doc_)
    return false;
  if (form_)
    return true;
  auto info = std::make_unique<FPDF_FORMFILLINFO>();
  *info = FPDF_FORMFILLINFO{};
  info->version = 1;
  form_ = FPDFDOC_InitFormFillEnvironment(doc_, info.get());
  if (!form_)
    return false;
  form_info_ = std::move(info); // PDFium keeps the pointer until the environment exits
  return true;
}

void PdfiumDocument::close() {
  if (!doc_ && !form_) {
    file_.reset();
    return;
  }
  PdfiumGuard lock(PDFIUM_LOCK);
  if (form_) {
    FPDFDOC_ExitFormFillEnvironment(form_);
    form_ = nullptr;
  }
  form_info_.reset();
  if (doc_) {
    FPDF_CloseDocument(doc_);
    doc_ = nullptr;
  }
  bytes_.clear();
  file_.reset(); // only once PDFium has let go of the document
}
