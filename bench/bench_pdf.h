// Documents the benchmarks build for themselves, made with qpdf: A4 pages of Helvetica text, or
// one page carrying a large incompressible image.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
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

// One page carrying about `bytes` of incompressible image data (a 4096-pixel-wide RGB image
// of seeded noise: the same bytes every run). Streams left uncompressed.
inline QByteArray noise_image_pdf(qsizetype bytes) {
  QByteArray noise(bytes, Qt::Uninitialized);
  QRandomGenerator rng(7);
  rng.fillRange(reinterpret_cast<quint32*>(noise.data()), bytes / 4);
  QPDF pdf;
  pdf.emptyPDF();
  const int side = 4096;
  const qsizetype rows = bytes / (side * 3);
  QPDFObjectHandle image =
      QPDFObjectHandle::newStream(&pdf, noise.left(rows * side * 3).toStdString());
  image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(side));
  image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(rows));
  image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 595 842] /Resources << /XObject << >> >> >>"));
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 595 0 0 842 0 0 cm /Im0 Do Q"));
  pdf.getRoot().getKey("/Pages").getKey("/Kids").appendItem(page);
  pdf.getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(1));
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.setCompressStreams(false);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                    qsizetype(buffer->getSize()));
}

} // namespace bench
