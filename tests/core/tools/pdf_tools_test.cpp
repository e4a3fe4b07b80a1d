// Compression, protection and unprotection of whole PDFs.
#include "core/document/qpdf_io.h"
#include "core/platform/errors.h"
#include "core/render/render_doc.h"
#include "core/tools/pdf_tools.h"
#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Builds small PDFs in memory, runs them through the compression, encryption and decryption tools,
// and reads the results back with qpdf and PDFium. An ImageSpec describes one image; image_pdf
// turns a list of them and a content stream into a one-page file, where the cm matrices in the
// content fix the size at which each image is drawn. The compression tests compare stored width,
// filter, file size or rendered pixels with the input, since what matters for resampling is stored
// pixels per drawn inch. The encryption tests reopen their output with right and wrong passwords.
struct ImageSpec {
  std::string name; // resource name, e.g. "/Im0"
  int width = 0, height = 0;
  std::string samples; // stored data (already encoded when filter is set)
  std::string filter;  // "" (raw samples, written Flate-compressed) or "/DCTDecode"
  std::string colour_space = "/DeviceRGB";
  int bpc = 8;
  bool soft_mask = false;
  std::string colour_space_object; // a colour space written as PDF syntax, e.g. an array
};

// Raw RGB samples of a busy picture (gradients plus a pseudo-random texture), the kind of
// content JPEG shrinks well and Flate does not.
std::string photo_samples(int w, int h, int components = 3) {
  std::string s;
  s.reserve(static_cast<size_t>(w) * h * components);
  // A fixed seed gives the same bytes on every run, so sizes and pixel differences are repeatable.
  // The arithmetic is unsigned because it is meant to wrap.
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat in short cycles, so the value is taken
        // from bit 16 upwards, giving 0 to 23.
        const int noise = static_cast<int>((seed >> 16) % 24);
        // With w = 1200, x = 600, y = 0, c = 1 and noise 10 this is 127 + 0 + 60 + 10 = 197.
        // Larger sums wrap: 254 + 96 + 120 + 23 = 493 becomes 237.
        s.push_back(static_cast<char>((x * 255 / w + y * 97 / h + c * 60 + noise) % 256));
      }
  return s;
}

// One page of 612 × 792 points painting the images with `content`.
QByteArray image_pdf(const std::vector<ImageSpec>& images, const std::string& content) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  for (const ImageSpec& spec : images) {
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, spec.samples);
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(spec.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(spec.height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(spec.bpc));
    // A colour space written as PDF syntax wins over the plain name, because an array such as
    // /Indexed cannot be expressed as a name object.
    dict.replaceKey("/ColorSpace", spec.colour_space_object.empty()
                                       ? QPDFObjectHandle::newName(spec.colour_space)
                                       : QPDFObjectHandle::parse(spec.colour_space_object));
    // The key is set only for samples that are already encoded. Raw samples must stay without it,
    // or a reader would try to decode them.
    if (!spec.filter.empty())
      dict.replaceKey("/Filter", QPDFObjectHandle::newName(spec.filter));
    // The mask has the image's own dimensions and one grey byte per pixel, all 0x80, so the
    // picture is about half transparent everywhere.
    if (spec.soft_mask) {
      QPDFObjectHandle mask =
          QPDFObjectHandle::newStream(&pdf, std::string(size_t(spec.width) * spec.height, '\x80'));
      QPDFObjectHandle md = mask.getDict();
      md.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      md.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
      md.replaceKey("/Width", QPDFObjectHandle::newInteger(spec.width));
      md.replaceKey("/Height", QPDFObjectHandle::newInteger(spec.height));
      md.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      md.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
      dict.replaceKey("/SMask", mask);
    }
    xobjects.replaceKey(spec.name, image);
  }
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  // The page has to be an indirect object to enter the page tree; false appends it after the
  // existing pages, of which there are none.
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  QPDFWriter w(pdf);
  w.setOutputMemory();
  // Streams without a filter are deflated on writing, which is why the tests expect /FlateDecode
  // on images given as raw samples. JPEG data already has its filter and passes through.
  w.setCompressStreams(true);
  w.write();
  // getBuffer hands ownership to the caller, so the unique_ptr frees it after the bytes have been
  // copied into the QByteArray.
  std::unique_ptr<Buffer> buf(w.getBuffer());
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

// The image dictionary named `name` on the first page of `bytes`.
struct Stored {
  // Both fields come from the dictionary and not from decoding the data, so a false /Width is
  // reported just as it was declared.
  int width = 0;
  std::string filter;
};
// Follows page, /Resources, /XObject and name, so it reaches images the page itself lists, not
// those held in a form's own resources; any_image serves for these.
Stored stored_image(const QByteArray& bytes, const std::string& name) {
  auto pdf = open_qpdf(bytes, {});
  QPDFObjectHandle page = QPDFPageDocumentHelper(*pdf).getAllPages().at(0).getObjectHandle();
  QPDFObjectHandle dict = page.getKey("/Resources").getKey("/XObject").getKey(name).getDict();
  QPDFObjectHandle f = dict.getKey("/Filter");
  // /Filter may be a name or an array of names. A one-element array means the same as the bare
  // name and is unwrapped; a longer chain, or no filter, is reported as an empty string.
  if (f.isArray() && f.getArrayNItems() == 1)
    f = f.getArrayItem(0);
  return {static_cast<int>(dict.getKey("/Width").getIntValue()), f.isName() ? f.getName() : ""};
}

// Half scale turns a 612 × 792 page into about 306 × 396 pixels, enough to compare pictures while
// keeping the tests quick.
QImage render_first(const QByteArray& bytes, const QByteArray& password = {}) {
  PdfiumRenderDoc doc(bytes, password);
  return doc.render(0, 0.5);
}

// Mean absolute difference per channel between two pictures of the same size.
double mean_difference(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  // Rows are fetched one by one because Qt may pad them to a four-byte boundary. Reading width * 3
  // bytes of each relies on three bytes per pixel in both pictures.
  for (int y = 0; y < a.height(); ++y) {
    const uchar* pa = a.constScanLine(y);
    const uchar* pb = b.constScanLine(y);
    for (int x = 0; x < a.width() * 3; ++x)
      sum += std::abs(int(pa[x]) - int(pb[x]));
  }
  return sum / (double(a.width()) * a.height() * 3);
}

bool qpdf_check(const QByteArray& bytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("c.pdf");
  fixtures::write_file(path, bytes);
  QProcess p;
  p.start("qpdf", {"--check", path});
  // The exit status is meaningful only once the process has ended, hence the wait of at most 60
  // seconds.
  p.waitForFinished(60000);
  // qpdf uses separate non-zero exit codes for errors and for warnings, so a file it merely warns
  // about fails here too.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// 1275 pixels wide = 300 pixels per inch over half the page width (306 points).
const int kPhotoW = 1275, kPhotoH = 300;

// Drawn at 306 × 72 points, as most callers do, the photo has 300 pixels per inch both ways: 1275
// over 4.25 inches and 300 over one inch.
ImageSpec photo(const std::string& name = "/Im0") {
  return {name, kPhotoW, kPhotoH, photo_samples(kPhotoW, kPhotoH)};
}

} // namespace

TEST(CompressPresets, OrderedTableAndUnknownName) {
  QStringList names;
  for (const CompressPreset& p : compress_presets())
    names << p.name;
  // List equality also checks the order of the table, not just which names are in it.
  EXPECT_EQ(names, QStringList({"Alta qualità", "Equilibrata", "Massima compressione"}));
  EXPECT_EQ(compress_preset("Equilibrata").dpi_target, 150);
  EXPECT_THROW(compress_pdf(fixtures::blank_pdf(), "Nessuno"), ArgumentError);
}

TEST(DrawnWidths, FollowsMatrixStackAndKeepsLargest) {
  // The names drawn here are in no resource dictionary, so the widths must come from the content
  // operators alone. A width is the length of the image's transformed bottom edge: for the matrix
  // 0 30 -30 0 that edge is (0, 30), 30 points long.
  const QByteArray bytes = image_pdf({}, "q 2 0 0 2 0 0 cm q 100 0 0 50 0 0 cm /A Do Q /A Do Q "
                                         "q 0 30 -30 0 0 0 cm /B Do Q Q /C Do");
  auto pdf = open_qpdf(bytes, {});
  const auto widths =
      drawn_widths(QPDFPageDocumentHelper(*pdf).getAllPages().at(0).getObjectHandle());
  EXPECT_DOUBLE_EQ(widths.value("/A"), 200.0); // 100 scaled by the outer 2, larger than 2
  EXPECT_DOUBLE_EQ(widths.value("/B"), 30.0);  // rotated: the bottom edge keeps its length
  EXPECT_DOUBLE_EQ(widths.value("/C"), 1.0);   // an unmatched Q resets to the identity
}

TEST(Compress, PhotoJudgedByItsDrawnWidth) {
  const QByteArray src = image_pdf({photo()}, "q 306 0 0 72 0 0 cm /Im0 Do Q");
  const QByteArray out = compress_pdf(src, "Equilibrata");
  const Stored img = stored_image(out, "/Im0");
  // The exact quotient is 637.5, and the expected width is that value rounded down.
  EXPECT_EQ(img.width, 637); // 1275 × 150 / 300
  EXPECT_EQ(img.filter, "/DCTDecode");
  EXPECT_LT(out.size(), src.size());
  EXPECT_TRUE(qpdf_check(out));
  // JPEG is lossy, so the two renderings are held to an average distance per channel instead of
  // being equal.
  EXPECT_LT(mean_difference(render_first(src), render_first(out)), 12.0);
}

TEST(Compress, ImageDrawnTwiceJudgedByLargerDrawing) {
  // At full page width the photo is 150 pixels per inch: "Equilibrata" leaves it alone.
  const QByteArray src =
      image_pdf({photo()}, "q 306 0 0 72 0 0 cm /Im0 Do Q q 612 0 0 144 0 300 cm /Im0 Do Q");
  // Judged by the smaller drawing the photo would shrink to 637 pixels, leaving only 75 per inch
  // where it spans the 8.5-inch page.
  const Stored img = stored_image(compress_pdf(src, "Equilibrata"), "/Im0");
  EXPECT_EQ(img.width, kPhotoW);
  EXPECT_EQ(img.filter, "/FlateDecode");
}

// Every case is 1200 pixels wide and drawn over 100 points, which is 864 pixels per inch. Density
// alone would call for resampling, so an unchanged width shows that the kind of image decided.
TEST(Compress, ImagesThatAreNeverReencoded) {
  const int w = 1200, h = 40;
  // The sample counts must fit each format: a 1-bit row packs 1200 pixels into 150 bytes, a 16-bit
  // RGB row takes 1200 × 3 × 2 = 7200 bytes, and a CMYK row has four bytes per pixel.
  struct Case {
    const char* what;
    ImageSpec spec;
  } cases[] = {
      {"flat graphic", {"/Im0", w, h, std::string(size_t(w) * h * 3, '\x20')}},
      {"soft mask", {"/Im0", w, h, photo_samples(w, h), "", "/DeviceRGB", 8, true}},
      {"1-bit", {"/Im0", w, h, photo_samples(w / 8, h, 1), "", "/DeviceGray", 1}},
      {"16-bit", {"/Im0", w, h, photo_samples(w * 2, h, 3), "", "/DeviceRGB", 16}},
      {"CMYK", {"/Im0", w, h, photo_samples(w, h, 4), "", "/DeviceCMYK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray src = image_pdf({c.spec}, "q 100 0 0 10 0 0 cm /Im0 Do Q");
    const QByteArray out = compress_pdf(src, "Massima compressione");
    const Stored img = stored_image(out, "/Im0");
    EXPECT_EQ(img.width, w);
    EXPECT_EQ(img.filter, "/FlateDecode");
  }
}

TEST(Compress, JpegImageIsResampled) {
  QImage picture(1200, 200, QImage::Format_RGB888);
  const std::string samples = photo_samples(1200, 200);
  // Copied row by row through scanLine, so the code does not depend on how QImage lays rows out in
  // memory.
  for (int y = 0; y < 200; ++y)
    memcpy(picture.scanLine(y), samples.data() + size_t(y) * 1200 * 3, 1200 * 3);
  QByteArray jpeg;
  QBuffer buf(&jpeg);
  // The buffer has to be open for writing before save can encode into it.
  buf.open(QIODevice::WriteOnly);
  picture.save(&buf, "JPEG", 95);
  ImageSpec dct{"/Im0", 1200, 200, jpeg.toStdString(), "/DCTDecode"};
  const QByteArray src = image_pdf({dct}, "q 100 0 0 20 0 0 cm /Im0 Do Q");
  const Stored img = stored_image(compress_pdf(src, "Equilibrata"), "/Im0");
  // This is 208: integer division drops the fraction of 208.33.
  EXPECT_EQ(img.width, 1200 * 150 / 864); // 864 pixels per inch
}

TEST(Compress, DocumentWithoutImagesStillSaved) {
  const QByteArray src = fixtures::make_pdf({{612, 792, "0 0 1 rg 10 10 100 100 re f"}});
  QTemporaryDir dir;
  const QString path = dir.filePath("out.pdf");
  // The returned pair holds the input size and the size of the file written, checked against the
  // real file below.
  const auto [before, after] = compress_pdf_to_file(src, path, "Alta qualità");
  EXPECT_EQ(before, src.size());
  EXPECT_EQ(after, fixtures::read_file(path).size());
  EXPECT_TRUE(qpdf_check(fixtures::read_file(path)));
  // With no image to re-encode nothing lossy should happen, hence a far tighter limit than the 12
  // used for photos.
  EXPECT_LT(mean_difference(render_first(src), render_first(fixtures::read_file(path))), 0.5);
}

TEST(Compress, UnreadableInputWritesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.pdf");
  // The input fails to parse before any output exists, and the next check makes sure that not even
  // an empty file is left at the path.
  EXPECT_THROW(compress_pdf_to_file("not a pdf", path, "Equilibrata"), MorvenaError);
  EXPECT_FALSE(QFile::exists(path));
}

namespace {
QByteArray form_pdf() {
  QPDF pdf;
  const QByteArray base = fixtures::blank_pdf();
  // processMemoryFile keeps a pointer to the bytes instead of copying them, so base must stay
  // alive until the writer has finished.
  pdf.processMemoryFile("f", base.constData(), size_t(base.size()));
  // Field and widget annotation are merged in one dictionary. It is made indirect so that /Fields
  // can refer to it.
  QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /FT /Tx /T (nome) /Type /Annot /Subtype /Widget /Rect [10 10 200 40] >>"));
  QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
  form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
  pdf.getRoot().replaceKey("/AcroForm", form);
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  std::unique_ptr<Buffer> buf(w.getBuffer());
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), qsizetype(buf->getSize()));
}
} // namespace

// Print and copy follow the arguments, while filling in and annotating follow whether the document
// has a form: the second case ticks nothing and still allows both.
TEST(Encrypt, RoundTripAndPermissions) {
  struct Case {
    const char* what;
    bool form, print, copy;
  } cases[] = {
      {"plain, all allowed", false, true, true},
      {"form, nothing ticked", true, false, false},
      {"plain, print only", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray src = c.form ? form_pdf() : fixtures::blank_pdf();
    // The accented letter makes the password non-ASCII, so encryption, qpdf and PDFium must all
    // agree on its bytes.
    const QByteArray out = encrypt_pdf(src, "s3grèta", "padrone", c.print, c.copy);
    // Opening with no password has to fail as well; a file with an empty user password would open
    // here.
    EXPECT_THROW(open_qpdf(out, {}), PasswordError);
    EXPECT_THROW(open_qpdf(out, "sbagliata"), PasswordError);
    auto pdf = open_qpdf(out, "s3grèta");
    int R = 0, P = 0, V = 0;
    QPDF::encryption_method_e stream, string, file;
    // An assertion and not an expectation, because R and the method values below are filled in
    // only for an encrypted file.
    ASSERT_TRUE(pdf->isEncrypted(R, P, V, stream, string, file));
    // Revision 6 with AESv3 is the AES-256 scheme of PDF 2.0.
    EXPECT_EQ(R, 6);
    EXPECT_EQ(stream, QPDF::e_aesv3);
    EXPECT_EQ(pdf->allowPrintHighRes(), c.print);
    EXPECT_EQ(pdf->allowExtractAll(), c.copy);
    // Extraction for accessibility stays allowed even in the cases where copying is refused.
    EXPECT_TRUE(pdf->allowAccessibility());
    EXPECT_EQ(pdf->allowModifyForm(), c.form);
    EXPECT_EQ(pdf->allowModifyAnnotation(), c.form);
    EXPECT_FALSE(pdf->allowModifyAssembly());
    EXPECT_FALSE(pdf->allowModifyOther());
    EXPECT_NO_THROW(render_first(out, "s3grèta"));
  }
  // An empty user password is rejected as a bad argument instead of producing a file anyone could
  // open.
  EXPECT_THROW(encrypt_pdf(fixtures::blank_pdf(), {}), ArgumentError);
}

// Both passwords open the file: the user one and the separate owner one.
TEST(Encrypt, SeparateOwnerPasswordOpensToo) {
  const QByteArray out = encrypt_pdf(fixtures::blank_pdf(), "utente", "proprietario");
  EXPECT_NO_THROW(open_qpdf(out, "utente"));
  EXPECT_NO_THROW(open_qpdf(out, "proprietario"));
}

// The two functions report a bad password differently: decrypt_pdf throws PasswordError, whereas
// decrypt_pdf_to_file returns false and creates no file. An input that cannot be read still throws
// from the latter.
TEST(Decrypt, WrongPasswordWritesNothingRightOneUnprotects) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, encrypt_pdf(fixtures::blank_pdf(612, 792, 2), "pw"));
  EXPECT_THROW(decrypt_pdf(fixtures::read_file(in), {}), PasswordError);
  EXPECT_FALSE(decrypt_pdf_to_file(in, "no", out));
  EXPECT_FALSE(QFile::exists(out));
  ASSERT_TRUE(decrypt_pdf_to_file(in, "pw", out));
  // The bytes are kept in a variable because qpdf reads objects from them later, while pdf is in
  // use.
  const QByteArray out_bytes = fixtures::read_file(out);
  auto pdf = open_qpdf(out_bytes, {});
  EXPECT_FALSE(pdf->isEncrypted());
  EXPECT_EQ(QPDFPageDocumentHelper(*pdf).getAllPages().size(), 2u);
  EXPECT_THROW(decrypt_pdf_to_file(dir.filePath("missing.pdf"), "pw", out), MorvenaError);
}

TEST(Compress, PaletteAndGreyImagesAreResampled) {
  const int w = 1200, h = 200;
  std::string palette_hex = "<";
  // Each entry is three bytes written as two hex digits each, padded with 0 so that no digit is
  // lost. Entry 16 becomes 10ef70: 16, 255 - 16 = 239 and 16 × 7 = 112.
  for (int i = 0; i < 256; ++i)
    palette_hex += QString("%1%2%3")
                       .arg(i, 2, 16, QChar('0'))
                       .arg(255 - i, 2, 16, QChar('0'))
                       .arg((i * 7) % 256, 2, 16, QChar('0'))
                       .toStdString();
  palette_hex += ">";
  ImageSpec indexed{"/Im0", w, h, photo_samples(w, h, 1)};
  // 255 is the highest valid index, so the table needs all 256 entries. The one-byte samples of
  // the image are then indices, not grey levels.
  indexed.colour_space_object = "[/Indexed /DeviceRGB 255 " + palette_hex + "]";
  ImageSpec grey{"/Im1", w, h, photo_samples(w, h, 1), "", "/DeviceGray"};
  const QByteArray src =
      image_pdf({indexed, grey}, "q 100 0 0 20 0 0 cm /Im0 Do Q q 100 0 0 20 0 50 cm /Im1 Do Q");
  const QByteArray out = compress_pdf(src, "Equilibrata");
  for (const char* name : {"/Im0", "/Im1"}) {
    SCOPED_TRACE(name);
    const Stored img = stored_image(out, name);
    // 1200 pixels over 100 points are 864 per inch, so both images should come out 208 wide.
    EXPECT_EQ(img.width, w * 150 / 864);
    EXPECT_EQ(img.filter, "/DCTDecode");
  }
  // Width and filter say nothing about colour; comparing the renderings also covers the palette
  // lookup and the grey conversion.
  EXPECT_LT(mean_difference(render_first(src), render_first(out)), 12.0);
}

TEST(Compress, SizesInTheDictionaryThatLieLeaveTheImageAlone) {
  // A small JPEG declared huge, a huge one declared small, and a tiny Flate stream that
  // inflates far past what /Width and /Height promise: nothing is allocated from the
  // dictionary's numbers, and each image is kept as it was.
  QImage picture(60, 40, QImage::Format_RGB888);
  picture.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buf(&jpeg);
  buf.open(QIODevice::WriteOnly);
  picture.save(&buf, "JPEG", 95);
  const std::string bomb(size_t(16) << 20, '\0'); // 16 MiB of zeros, a few KB once deflated
  // stored_width repeats the declared width, because an image left alone keeps its dictionary. The
  // real JPEG is 60 × 40, and the Flate case promises 2000 × 20 = 40,000 bytes but holds
  // 16,777,216.
  struct Case {
    const char* what;
    ImageSpec spec;
    int stored_width;
  } cases[] = {
      {"JPEG declared 60000 wide", {"/Im0", 60000, 40000, jpeg.toStdString(), "/DCTDecode"}, 60000},
      {"JPEG declared smaller", {"/Im0", 30, 20, jpeg.toStdString(), "/DCTDecode"}, 30},
      {"Flate longer than declared", {"/Im0", 2000, 20, bomb, "", "/DeviceGray"}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At 10 points wide even the image declared 30 pixels wide has 216 per inch, above the 150 the
    // preset aims for, so low density is not what protects it.
    const QByteArray src = image_pdf({c.spec}, "q 10 0 0 10 0 0 cm /Im0 Do Q");
    const QByteArray out = compress_pdf(src, "Massima compressione");
    EXPECT_EQ(stored_image(out, "/Im0").width, c.stored_width);
    EXPECT_TRUE(qpdf_check(out));
  }
}

namespace {

// The photo painted through a Form XObject, as the export lays every stamped image.
QByteArray photo_in_form() {
  // qpdf reads the objects from these bytes as they are needed: they outlive it.
  const QByteArray base = image_pdf({photo()}, "");
  auto pdf = open_qpdf(base, {});
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(*pdf).getAllPages().at(0);
  QPDFObjectHandle resources = page.getObjectHandle().getKey("/Resources");
  QPDFObjectHandle image = resources.getKey("/XObject").getKey("/Im0");
  // The form draws the photo 306 points wide and the page adds no scaling of its own, so the
  // density is 300 pixels per inch as in the direct case.
  QPDFObjectHandle form = QPDFObjectHandle::newStream(pdf.get(), "q 306 0 0 72 0 0 cm /Im0 Do Q");
  form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 612 792]"));
  auto inner = QPDFObjectHandle::newDictionary();
  // This refers to the same image object, not to a copy, so the file still holds the photo once.
  inner.replaceKey("/Im0", image);
  auto form_resources = QPDFObjectHandle::newDictionary();
  form_resources.replaceKey("/XObject", inner);
  form.getDict().replaceKey("/Resources", form_resources);
  auto outer = QPDFObjectHandle::newDictionary();
  outer.replaceKey("/Fx", pdf->makeIndirectObject(form));
  // Replacing the page's /XObject dictionary drops its direct entry for the photo, which can then
  // be reached only through the form's resources.
  resources.replaceKey("/XObject", outer);
  page.getObjectHandle().replaceKey(
      "/Contents", pdf->makeIndirectObject(QPDFObjectHandle::newStream(pdf.get(), "/Fx Do")));
  return write_qpdf(*pdf, WriteMode::GenerateObjStm);
}

// The width and filter of the first image found anywhere in the file.
Stored any_image(const QByteArray& bytes) {
  auto pdf = open_qpdf(bytes, {});
  // Walks every object in the file instead of starting from the page, so nesting does not matter.
  // The result is unambiguous only when the file has a single image.
  for (QPDFObjectHandle o : pdf->getAllObjects())
    if (o.isStream() && o.getDict().getKey("/Subtype").isNameAndEquals("/Image")) {
      QPDFObjectHandle f = o.getDict().getKey("/Filter");
      return {static_cast<int>(o.getDict().getKey("/Width").getIntValue()),
              f.isName() ? f.getName() : ""};
    }
  // With no image the width is 0, which no expected width matches.
  return {};
}

} // namespace

TEST(Compress, ImagesInsideFormsAreJudgedByTheirPlacedSize) {
  const QByteArray src = photo_in_form();
  // Confirms first that the fixture really holds the photo at full width; otherwise the reduced
  // width below would prove nothing.
  ASSERT_EQ(any_image(src).width, kPhotoW);
  const QByteArray out = compress_pdf(src, "Equilibrata");
  const Stored img = any_image(out);
  EXPECT_EQ(img.width, 637); // 300 pixels per inch brought to 150
  EXPECT_EQ(img.filter, "/DCTDecode");
  EXPECT_LT(out.size(), src.size());
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_LT(mean_difference(render_first(src), render_first(out)), 12.0);
}

TEST(Compress, MaximumCompressionKeepsTheLegibilityFloor) {
  // 1275 pixels over 306 points is 300 pixels per inch: brought to 150, never to 96.
  const QByteArray src = image_pdf({photo()}, "q 306 0 0 72 0 0 cm /Im0 Do Q");
  // A target of 96 would have given 1275 × 96 / 300 = 408 pixels.
  EXPECT_EQ(stored_image(compress_pdf(src, "Massima compressione"), "/Im0").width, 637);
}

TEST(Compress, StreamsThatWouldGrowAreKeptAsTheyCame) {
  // Flate over PNG-predicted rows beats plain Flate of the decoded samples: qpdf would
  // decode the predictor away and write a larger stream.
  QImage gradient(600, 400, QImage::Format_RGB888);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x)
      gradient.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  // The zero samples only supply a page and a dictionary with the right width, height and colour
  // space; the stream data is replaced below.
  const QByteArray base = image_pdf({{"/Im0", 600, 400, std::string(600 * 400 * 3, '\0')}},
                                    "q 612 0 0 400 0 0 cm /Im0 Do Q");
  auto pdf = open_qpdf(base, {});
  // Filter the rows with "Up" by hand and deflate them.
  QByteArray rows;
  for (int y = 0; y < 400; ++y) {
    // Each PNG-filtered row starts with a byte naming its filter, and 2 is "Up". A row is thus 1 +
    // 600 × 3 = 1801 bytes.
    rows += char(2);
    for (int x = 0; x < 600 * 3; ++x) {
      const uchar cur = gradient.constScanLine(y)[x];
      const uchar up = y > 0 ? gradient.constScanLine(y - 1)[x] : 0;
      // The difference is taken modulo 256, which the reader undoes by adding: 3 below 250 is
      // stored as 9, and 250 + 9 wraps back to 3. The first row has nothing above it and subtracts
      // 0.
      rows += char(uchar(cur - up));
    }
  }
  // qCompress puts a four-byte length before the zlib data. /FlateDecode expects the bare zlib
  // stream, so these bytes are cut off.
  const QByteArray deflated = qCompress(rows, 9).mid(4);
  QPDFObjectHandle image = QPDFPageDocumentHelper(*pdf)
                               .getAllPages()
                               .at(0)
                               .getObjectHandle()
                               .getKey("/Resources")
                               .getKey("/XObject")
                               .getKey("/Im0");
  // The parameters must match the rows built above: 3 colours of 8 bits over 600 columns let a
  // reader find each filter byte. Predictor 12 announces PNG filtering.
  image.replaceStreamData(
      deflated.toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
      QPDFObjectHandle::parse("<< /Predictor 12 /Colors 3 /BitsPerComponent 8 /Columns 600 >>"));
  const QByteArray src = write_qpdf(*pdf, WriteMode::GenerateObjStm);
  // Drawn at 72 pixels per inch: below every threshold, only the structure is rewritten.
  for (const char* preset : {"Alta qualità", "Equilibrata", "Massima compressione"}) {
    SCOPED_TRACE(preset);
    // The preset names contain an accented letter, so the literal is decoded explicitly as UTF-8.
    const QByteArray out = compress_pdf(src, QString::fromUtf8(preset));
    EXPECT_LE(out.size(), src.size());
    EXPECT_TRUE(qpdf_check(out));
    EXPECT_LT(mean_difference(render_first(src), render_first(out)), 0.5);
  }
}

TEST(Compress, CorpusFilesNeverGrowAndStayCloseToTheOriginal) {
  // "Equilibrata" renders within a mean absolute difference of 8 per channel at 36 dpi.
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "corpus not present";
  QDirIterator files(corpus, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
  // Counts the files that really went through, so that a corpus where every file is skipped fails
  // at the end instead of passing unnoticed.
  int compressed = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    SCOPED_TRACE(path.toStdString());
    const QByteArray src = fixtures::read_file(path);
    QByteArray out;
    // Only files needing a password and files qpdf cannot read are passed over; any other
    // exception escapes and fails the test.
    try {
      out = compress_pdf(src, "Equilibrata");
    } catch (const PasswordError&) {
      continue;
    } catch (const QpdfError&) {
      continue; // not a PDF qpdf can read at all: nothing to compress
    }
    ++compressed;
    EXPECT_LE(out.size(), src.size());
    EXPECT_LE(mean_difference(render_first(src), render_first(out)), 8.0);
  }
  EXPECT_GT(compressed, 0);
}
