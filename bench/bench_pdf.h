// Documents the benchmarks build for themselves: A4 pages of Helvetica text, made with qpdf.
#pragma once

#include <QByteArray>
#include <functional>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace bench {

// `pages` A4 pages whose content streams `content(page)` gives (0-based page; the font is
// /F1, Helvetica in WinAnsi). Streams compressed.
inline QByteArray text_pdf(int pages, const std::function<std::string(int page)>& content) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFPageDocumentHelper dh(pdf);
  for (int p = 0; p < pages; ++p) {
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.276 841.89] >>"));
    QPDFObjectHandle res = QPDFObjectHandle::parse("<< /Font << >> >>");
    res.getKey("/Font").replaceKey("/F1", font);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content(p)));
    dh.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.setCompressStreams(true);
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

} // namespace bench
