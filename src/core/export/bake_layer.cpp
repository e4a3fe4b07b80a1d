#include "core/export/bake_layer.h"

#include "core/document/decode_budget.h"
#include "core/export/pdfcanvas/pdf_format.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <stdexcept>

#include <QCryptographicHash>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The dictionary under `key` of `dict`, made a direct one owned by `dict`: an indirect
// dictionary may be shared with other pages, and a missing one is created.
QPDFObjectHandle own_subdictionary(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle sub = dict.getKey(key);
  if (!sub.isDictionary())
    sub = QPDFObjectHandle::newDictionary();
  else if (sub.isIndirect())
    sub = sub.shallowCopy();
  dict.replaceKey(key, sub);
  return sub;
}

// How a page's content ends: inside a text object or not, how many of its q it left open
// and how many Q it gave with no q of its own to restore.
struct ContentEnding {
  bool in_text = false;
  int open = 0;
  int unmatched = 0;

  void take(const std::string& op) {
    if (op == "BT")
      in_text = true;
    else if (op == "ET")
      in_text = false;
    else if (op == "q")
      ++open;
    else if (op == "Q" && --open < 0) {
      ++unmatched;
      open = 0;
    }
  }
};

// Collects a page's decoded content, every stream followed by a line feed as qpdf's own
// parser reads them.
class ContentBytes final : public Pipeline {
public:
  ContentBytes() : Pipeline("contenuto", nullptr) {}
  void write(unsigned char const* data, size_t len) override {
    bytes.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  std::string bytes;
};

// The ending of the page's content, read with qpdf's tokenizer: only the operators at the top
// level of the content count (as in qpdf's parser, which reads what lies inside an array or a
// dictionary as that object's items), inline images are skipped as the parser skips them, and
// no object is built for the operands, which is most of what parsing the content costs.
// Throws what qpdf throws when the content does not decode.
ContentEnding content_ending(QPDFPageObjectHelper& page) {
  ContentBytes content;
  page.pipeContents(&content);
  Buffer buffer(reinterpret_cast<unsigned char*>(content.bytes.data()), content.bytes.size());
  auto input = std::make_shared<BufferInputSource>("contenuto", &buffer);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  ContentEnding ending;
  int depth = 0;
  for (;;) {
    const QPDFTokenizer::Token token = tokenizer.readToken(input, "contenuto", true);
    switch (token.getType()) {
    case QPDFTokenizer::tt_eof:
      return ending;
    case QPDFTokenizer::tt_array_open:
    case QPDFTokenizer::tt_dict_open:
      ++depth;
      break;
    case QPDFTokenizer::tt_array_close:
    case QPDFTokenizer::tt_dict_close:
      depth = std::max(0, depth - 1);
      break;
    case QPDFTokenizer::tt_word:
      if (depth > 0)
        break;
      if (token.getValue() == "ID") {
        // The character after ID ends the word; the image data runs from the next one.
        char separator = 0;
        input->read(&separator, 1);
        tokenizer.expectInlineImage(input);
        tokenizer.readToken(input, "contenuto", true);
        break;
      }
      ending.take(token.getValue());
      break;
    default:
      break;
    }
  }
}

} // namespace

QPDFObjectHandle SharedImages::canonical(QPDFObjectHandle image) {
  QPDFObjectHandle dict = image.getDict();
  QPDFObjectHandle mask = dict.getKey("/SMask");
  if (mask.isStream())
    dict.replaceKey("/SMask", canonical(mask));
  // The key: the dictionary as written (the soft mask already canonical, so named by the
  // same object) and the encoded data.
  QPDFObjectHandle plain = dict.shallowCopy();
  plain.removeKey("/Length");
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::fromStdString(plain.unparse()));
  hash.addData("\n", 1);
  auto data = image.getRawStreamData();
  hash.addData(
      QByteArrayView(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())));
  const auto [it, fresh] = seen_.emplace(hash.result(), image);
  return it->second;
}

void SharedImages::share(QPDFObjectHandle form) {
  QPDFObjectHandle xobjects = form.getDict().getKey("/Resources").getKey("/XObject");
  if (!xobjects.isDictionary())
    return;
  for (const std::string& name : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(name);
    if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
      xobjects.replaceKey(name, canonical(x));
  }
}

bool lay_over(QPDF& target, QPDFPageObjectHelper& page, QPDF& layer, SharedImages& images) {
  QPDFPageObjectHelper layer_page = QPDFPageDocumentHelper(layer).getAllPages().at(0);
  QPDFObjectHandle form = target.copyForeignObject(layer_page.getFormXObjectForPage(false));
  images.share(form);
  return lay_form(target, page, form);
}

bool lay_form(QPDF& target, QPDFPageObjectHelper& page, QPDFObjectHandle form, bool under,
              double x0, double y0) {
  // getAttribute with copy_if_shared leaves the page with resources of its own.
  QPDFObjectHandle resources = page.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page.getObjectHandle().replaceKey("/Resources", resources);
  }
  QPDFObjectHandle xobjects = own_subdictionary(resources, "/XObject");
  int suffix = 0;
  const std::string name = resources.getUniqueResourceName("/Fx", suffix);
  xobjects.replaceKey(name, form);

  std::string draw = name + " Do";
  // A page whose box does not start at the origin gets the layer moved onto its box.
  if (x0 != 0 || y0 != 0)
    draw = "q 1 0 0 1 " + pdfcanvas::pdf_number(x0).toStdString() + " " +
           pdfcanvas::pdf_number(y0).toStdString() + " cm " + draw + " Q";
  if (under) {
    // Drawn first, the layer needs no wrapping of the content: its own q ... Q leaves the
    // graphics state as the content expects to find it.
    page.addPageContents(QPDFObjectHandle::newStream(&target, "q " + draw + " Q\n"), true);
    return true;
  }
  ContentEnding ending;
  bool whole = true;
  try {
    // The content is read whole: past the budget it is not read, and the layer is laid as
    // over content that could not be read whole.
    if (page_decodes_past(page.getObjectHandle()))
      throw std::runtime_error("decode budget");
    ending = content_ending(page);
  } catch (const std::exception&) {
    // Readers draw what decodes and stop there, often inside a text object, where the
    // layer's Do would be ignored. An ET outside a text object is ignored in turn.
    whole = false;
    ending = ContentEnding();
    ending.in_text = true;
  }
  std::string before = "q\n", after = "\n";
  // A Q too many would restore the wrapper's q: each gets a q of its own before.
  for (int i = 0; i < ending.unmatched; ++i)
    before += "q\n";
  if (ending.in_text)
    after += "ET\n";
  for (int i = 0; i < ending.open; ++i)
    after += "Q\n";
  after += "Q\n" + draw + "\n";
  page.addPageContents(QPDFObjectHandle::newStream(&target, before), true);
  page.addPageContents(QPDFObjectHandle::newStream(&target, after), false);
  return whole;
}
