// Writing a canvas as a standalone one-page PDF.
#include "core/export/pdfcanvas/canvas.h"

#include "core/export/pdfcanvas/pdf_format.h"
#include "core/platform/errors.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdfcanvas {

// Starts from an empty document, lets build_into add the canvas's objects to it, then ties them
// together in one page dictionary.
QByteArray Canvas::to_pdf() const {
  try {
    QPDF pdf;
    pdf.emptyPDF();
    PageParts parts = build_into(pdf);
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    auto box = QPDFObjectHandle::newArray();
    for (double v : {0.0, 0.0, width_, height_})
      box.appendItem(QPDFObjectHandle::newReal(pdf_number(v).toStdString()));
    page.replaceKey("/MediaBox", box);
    page.replaceKey("/Resources", parts.resources);
    page.replaceKey("/Contents", parts.contents);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(true);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setMinimumPDFVersion("1.7");
    // Derives the file ID from the content instead of the time, so repeated runs on the same
    // drawing do not differ by their ID. It has to be set before write.
    writer.setDeterministicID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
  } catch (const MorvenaError&) {
    // Stands ahead of the general handler so that errors raised while building keep their own
    // type; other standard exceptions become QpdfError.
    throw;
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
}

} // namespace pdfcanvas
