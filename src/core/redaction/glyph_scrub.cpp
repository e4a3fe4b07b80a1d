#include "core/redaction/glyph_scrub.h"

#include "core/content/content_instructions.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace redaction {
namespace {

uint32_t read_u32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}
uint16_t read_u16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}
void put_u32(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v >> 24), s[at + 1] = char(v >> 16), s[at + 2] = char(v >> 8), s[at + 3] = char(v);
}
void put_u16(std::string& s, size_t at, uint16_t v) { s[at] = char(v >> 8), s[at + 1] = char(v); }

uint32_t table_checksum(const std::string& data) {
  uint32_t sum = 0;
  std::string padded = data;
  padded.append((4 - padded.size() % 4) % 4, '\0');
  for (size_t i = 0; i < padded.size(); i += 4)
    sum += read_u32(padded, i);
  return sum;
}

struct Table {
  uint32_t tag = 0;
  std::string data;
};

// The composite glyph's components (empty for a simple one or a bad one).
std::vector<int> components(const std::string& glyph) {
  std::vector<int> out;
  if (glyph.size() < 10 || int16_t(read_u16(glyph, 0)) >= 0)
    return out;
  size_t at = 10;
  for (;;) {
    if (at + 4 > glyph.size())
      break;
    const uint16_t flags = read_u16(glyph, at);
    out.push_back(read_u16(glyph, at + 2));
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008)
      at += 2;
    else if (flags & 0x0040)
      at += 4;
    else if (flags & 0x0080)
      at += 8;
    if (!(flags & 0x0020))
      break;
  }
  return out;
}

// A font of the kind handled: its program stream and its glyph of every CID.
struct Candidate {
  QPDFObjectHandle file;    // the FontFile2 stream
  QPDFObjGen descriptor;    // its font descriptor, when that is an object of its own
  std::string cid_to_gid;   // empty: identity
  std::set<int> shown_gids; // glyphs the document still shows
};

std::optional<Candidate> candidate_of(QPDFObjectHandle font) {
  if (!font.isDictionary() || font.getKey("/Subtype").isName() == false ||
      font.getKey("/Subtype").getName() != "/Type0")
    return std::nullopt;
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  if (!encoding.isName() ||
      (encoding.getName() != "/Identity-H" && encoding.getName() != "/Identity-V"))
    return std::nullopt;
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() != 1)
    return std::nullopt;
  QPDFObjectHandle cid = descendants.getArrayItem(0);
  if (!cid.isDictionary() || !cid.getKey("/Subtype").isName() ||
      cid.getKey("/Subtype").getName() != "/CIDFontType2")
    return std::nullopt;
  QPDFObjectHandle descriptor = cid.getKey("/FontDescriptor");
  if (!descriptor.isDictionary() || !descriptor.getKey("/FontFile2").isStream())
    return std::nullopt;
  Candidate c;
  c.file = descriptor.getKey("/FontFile2");
  if (!c.file.isIndirect())
    return std::nullopt;
  if (descriptor.isIndirect())
    c.descriptor = descriptor.getObjGen();
  QPDFObjectHandle map = cid.getKey("/CIDToGIDMap");
  if (map.isStream()) {
    std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
    c.cid_to_gid.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    if (c.cid_to_gid.empty())
      return std::nullopt;
  } else if (!map.isNull() && !(map.isName() && map.getName() == "/Identity")) {
    return std::nullopt;
  }
  return c;
}

int gid_of(const Candidate& c, int cid) {
  if (c.cid_to_gid.empty())
    return cid;
  const size_t at = size_t(cid) * 2;
  return at + 1 < c.cid_to_gid.size() ? read_u16(c.cid_to_gid, at) : 0;
}

// The TrueType program a font draws with (its own or its descendant's), if any.
std::optional<QPDFObjGen> program_of(QPDFObjectHandle font) {
  if (!font.isDictionary())
    return std::nullopt;
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (descendants.isArray() && descendants.getArrayNItems() > 0)
    font = descendants.getArrayItem(0);
  if (!font.isDictionary() || !font.getKey("/FontDescriptor").isDictionary())
    return std::nullopt;
  QPDFObjectHandle file = font.getKey("/FontDescriptor").getKey("/FontFile2");
  if (!file.isStream() || !file.isIndirect())
    return std::nullopt;
  return file.getObjGen();
}

// The fonts named by a resource dictionary's /Font (direct entries only).
void fonts_of(QPDFObjectHandle resources, std::vector<QPDFObjectHandle>& out) {
  if (!resources.isDictionary())
    return;
  QPDFObjectHandle fonts = resources.getKey("/Font");
  if (!fonts.isDictionary())
    return;
  for (const std::string& key : fonts.getKeys())
    out.push_back(fonts.getKey(key));
}

// The forms a resource dictionary draws, recursively (each once).
void forms_of(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen,
              std::vector<QPDFObjectHandle>& out) {
  if (!resources.isDictionary() || !resources.getKey("/XObject").isDictionary())
    return;
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (!x.isStream() || !x.getDict().getKey("/Subtype").isName() ||
        x.getDict().getKey("/Subtype").getName() != "/Form" || !seen.insert(x.getObjGen()).second)
      continue;
    out.push_back(x);
    forms_of(x.getDict().getKey("/Resources"), seen, out);
  }
}

// Adds what `content` shows in the candidate fonts (drawn with `resources`); false when it
// cannot be accounted for.
bool collect(QPDF& pdf, const std::string& content, QPDFObjectHandle resources,
             std::map<QPDFObjGen, Candidate>& candidates, std::set<QPDFObjGen>& unsafe) {
  bool complete = true;
  const std::vector<content::Instruction> list =
      content::parse_instructions(pdf, content, &complete);
  if (!complete)
    return false;
  QPDFObjectHandle fonts =
      resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
  // The font is part of the graphics state: q saves it, Q restores it. Not chosen yet: what
  // the caller of a form chose is not known here. Chosen but null: a font of no concern.
  struct FontState {
    bool chosen = false;
    Candidate* font = nullptr;
  };
  std::vector<FontState> saved;
  FontState state;
  Candidate*& current = state.font;
  auto add = [&](QPDFObjectHandle s) {
    if (!current || !s.isString())
      return;
    const std::string codes = s.getStringValue();
    for (size_t i = 0; i + 1 < codes.size(); i += 2)
      current->shown_gids.insert(gid_of(*current, read_u16(codes, i)));
  };
  for (const content::Instruction& in : list) {
    if (in.op == "q") {
      saved.push_back(state);
    } else if (in.op == "Q") {
      if (!saved.empty()) {
        state = saved.back();
        saved.pop_back();
      }
    } else if (in.op == "Tf") {
      QPDFObjectHandle name =
          in.operands.empty() ? QPDFObjectHandle::newNull() : in.operands.front();
      if (!name.isName())
        return false;
      state.chosen = true;
      current = nullptr;
      QPDFObjectHandle font =
          fonts.isDictionary() ? fonts.getKey(name.getName()) : QPDFObjectHandle::newNull();
      auto it = font.isIndirect() ? candidates.find(font.getObjGen()) : candidates.end();
      if (it != candidates.end())
        current = &it->second;
      else if (std::optional<QPDFObjGen> program = program_of(font))
        unsafe.insert(*program); // drawn by a font whose codes are not followed here
    } else if (in.op == "Tj" || in.op == "'" || in.op == "\"" || in.op == "TJ") {
      if (!state.chosen)
        return false;
      if (in.operands.empty())
        continue;
      QPDFObjectHandle last = in.operands.back();
      if (last.isArray()) {
        for (int i = 0; i < last.getArrayNItems(); ++i)
          add(last.getArrayItem(i));
      } else {
        add(last);
      }
    }
  }
  return true;
}

std::string stream_bytes(QPDFObjectHandle stream) {
  std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

} // namespace

std::string empty_glyphs(const std::string& font, const std::vector<bool>& kept, int* emptied) {
  if (emptied)
    *emptied = 0;
  if (font.size() < 12)
    return font;
  const int count = read_u16(font, 4);
  if (font.size() < 12 + size_t(count) * 16)
    return font;
  std::vector<Table> tables;
  std::map<uint32_t, size_t> index;
  for (int i = 0; i < count; ++i) {
    const size_t at = 12 + size_t(i) * 16;
    const uint32_t tag = read_u32(font, at), offset = read_u32(font, at + 8),
                   length = read_u32(font, at + 12);
    if (size_t(offset) + length > font.size())
      return font;
    index[tag] = tables.size();
    tables.push_back({tag, font.substr(offset, length)});
  }
  auto tag = [](const char* t) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
  };
  if (!index.count(tag("glyf")) || !index.count(tag("loca")) || !index.count(tag("head")) ||
      !index.count(tag("maxp")))
    return font;
  Table& head = tables[index[tag("head")]];
  const Table& maxp = tables[index[tag("maxp")]];
  Table& loca = tables[index[tag("loca")]];
  Table& glyf = tables[index[tag("glyf")]];
  if (head.data.size() < 54 || maxp.data.size() < 6)
    return font;
  const bool long_offsets = read_u16(head.data, 50) == 1;
  const int glyphs = read_u16(maxp.data, 4);
  if (loca.data.size() < size_t(glyphs + 1) * (long_offsets ? 4 : 2))
    return font;
  auto offset_of = [&](int g) -> size_t {
    return long_offsets ? read_u32(loca.data, size_t(g) * 4)
                        : size_t(read_u16(loca.data, size_t(g) * 2)) * 2;
  };
  // The glyphs kept, with every component of a kept composite glyph.
  std::vector<bool> keep(size_t(glyphs), false);
  std::vector<int> todo;
  for (int g = 0; g < glyphs; ++g)
    if (g == 0 || (size_t(g) < kept.size() && kept[size_t(g)]))
      todo.push_back(g);
  while (!todo.empty()) {
    const int g = todo.back();
    todo.pop_back();
    if (g < 0 || g >= glyphs || keep[size_t(g)])
      continue;
    keep[size_t(g)] = true;
    const size_t a = offset_of(g), b = offset_of(g + 1);
    if (a < b && b <= glyf.data.size())
      for (int c : components(glyf.data.substr(a, b - a)))
        todo.push_back(c);
  }
  std::string new_glyf, new_loca;
  int gone = 0;
  for (int g = 0; g <= glyphs; ++g) {
    const size_t at = new_glyf.size();
    if (!long_offsets && (at % 2 != 0 || at / 2 > 0xFFFF))
      return font;
    if (long_offsets)
      new_loca.append(4, '\0'), put_u32(new_loca, new_loca.size() - 4, uint32_t(at));
    else
      new_loca.append(2, '\0'), put_u16(new_loca, new_loca.size() - 2, uint16_t(at / 2));
    if (g == glyphs)
      break;
    const size_t a = offset_of(g), b = offset_of(g + 1);
    if (a > b || b > glyf.data.size())
      return font;
    if (keep[size_t(g)])
      new_glyf.append(glyf.data, a, b - a);
    else if (b > a)
      ++gone;
  }
  if (gone == 0)
    return font;
  glyf.data = new_glyf;
  loca.data = new_loca;
  put_u32(head.data, 8, 0); // checkSumAdjustment, made anew below

  // The file: the directory as it was (same order), the tables laid after it, 4-aligned.
  std::string out = font.substr(0, 12 + size_t(count) * 16);
  std::vector<uint32_t> offsets(tables.size());
  for (int i = 0; i < count; ++i) {
    const uint32_t t = read_u32(font, 12 + size_t(i) * 16);
    const Table& table = tables[index[t]];
    const size_t at = 12 + size_t(i) * 16;
    put_u32(out, at + 4, table_checksum(table.data));
    put_u32(out, at + 8, 0); // set below
    put_u32(out, at + 12, uint32_t(table.data.size()));
  }
  for (int i = 0; i < count; ++i) {
    const uint32_t t = read_u32(font, 12 + size_t(i) * 16);
    const Table& table = tables[index[t]];
    put_u32(out, 12 + size_t(i) * 16 + 8, uint32_t(out.size()));
    out += table.data;
    out.append((4 - out.size() % 4) % 4, '\0');
  }
  for (int i = 0; i < count; ++i)
    if (read_u32(out, 12 + size_t(i) * 16) == tag("head")) {
      const size_t at = read_u32(out, 12 + size_t(i) * 16 + 8);
      put_u32(out, at + 8, 0xB1B0AFBAu - table_checksum(out));
    }
  if (emptied)
    *emptied = gone;
  return out;
}

int empty_unshown_glyphs(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages) {
  // The programs to look at: those of the handled fonts of the redacted pages and of the
  // forms they draw.
  std::set<QPDFObjGen> wanted;
  for (QPDFObjectHandle page : pages) {
    QPDFPageObjectHelper helper(page);
    QPDFObjectHandle resources = helper.getAttribute("/Resources", false);
    std::vector<QPDFObjectHandle> fonts;
    fonts_of(resources, fonts);
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> forms;
    forms_of(resources, seen, forms);
    for (QPDFObjectHandle form : forms)
      fonts_of(form.getDict().getKey("/Resources"), fonts);
    for (QPDFObjectHandle font : fonts)
      if (font.isIndirect())
        if (std::optional<Candidate> c = candidate_of(font))
          wanted.insert(c->file.getObjGen());
  }
  if (wanted.empty())
    return 0;
  // Every font of the document drawing with one of them (a program may serve several fonts,
  // each with its own map from codes to glyphs): a glyph stays when any of them shows it.
  std::map<QPDFObjGen, Candidate> candidates;
  std::set<QPDFObjGen> descriptors;
  const std::vector<QPDFObjectHandle> objects = pdf.getAllObjects();
  for (QPDFObjectHandle object : objects)
    if (object.isDictionary())
      if (std::optional<Candidate> c = candidate_of(object);
          c && wanted.count(c->file.getObjGen())) {
        descriptors.insert(c->descriptor);
        candidates.emplace(object.getObjGen(), std::move(*c));
      }

  // Programs that could be drawn without a text operator naming their font through
  // resources, or through a font not followed here, keep all their glyphs.
  std::set<QPDFObjGen> unsafe;
  auto unsafe_named_by = [&](QPDFObjectHandle resources) {
    std::vector<QPDFObjectHandle> fonts;
    fonts_of(resources, fonts);
    for (QPDFObjectHandle f : fonts)
      if (std::optional<QPDFObjGen> program = program_of(f))
        unsafe.insert(*program);
  };
  QPDFObjectHandle acroform = pdf.getRoot().getKey("/AcroForm");
  if (acroform.isDictionary())
    unsafe_named_by(acroform.getKey("/DR"));

  // Every content of the document: the pages' and every stream with resources of its own.
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    if (!collect(pdf, content::page_content_bytes(page), resources, candidates, unsafe))
      return 0;
  }
  for (QPDFObjectHandle object : objects) {
    if (object.isDictionary()) {
      QPDFObjectHandle subtype = object.getKey("/Subtype");
      if (subtype.isName() && subtype.getName() == "/Type3")
        unsafe_named_by(object.getKey("/Resources"));
      if (object.hasKey("/Font") && object.getKey("/Font").isArray())
        return 0; // a graphics state's font
      QPDFObjectHandle file = object.getKey("/FontFile2");
      if (file.isStream() && file.isIndirect() && !descriptors.count(object.getObjGen()))
        unsafe.insert(file.getObjGen()); // a descriptor of a font not followed here
    }
    if (!object.isStream())
      continue;
    QPDFObjectHandle dict = object.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    const bool form = subtype.isName() && subtype.getName() == "/Form";
    QPDFObjectHandle resources = dict.getKey("/Resources");
    if (!resources.isDictionary()) {
      if (form)
        return 0; // it draws with whatever resources its caller has
      continue;
    }
    const bool pattern = dict.getKey("/PatternType").isInteger();
    if (!form && !pattern && !dict.hasKey("/BBox"))
      continue; // not content (an image's or a font's resources do not show text)
    if (!collect(pdf, stream_bytes(object), resources, candidates, unsafe))
      return 0;
  }

  // The glyphs shown, by program.
  std::map<QPDFObjGen, std::pair<QPDFObjectHandle, std::vector<bool>>> programs;
  for (auto& [objgen, c] : candidates) {
    auto& [file, kept] = programs[c.file.getObjGen()];
    file = c.file;
    for (int g : c.shown_gids) {
      if (g >= int(kept.size()))
        kept.resize(size_t(g) + 1, false);
      kept[size_t(g)] = true;
    }
  }
  int total = 0;
  for (auto& [objgen, entry] : programs) {
    if (unsafe.count(objgen))
      continue;
    auto& [file, kept] = entry;
    int emptied = 0;
    const std::string smaller = empty_glyphs(stream_bytes(file), kept, &emptied);
    if (emptied == 0)
      continue;
    file.replaceStreamData(smaller, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    file.getDict().replaceKey("/Length1",
                              QPDFObjectHandle::newInteger(qpdf_offset_t(smaller.size())));
    total += emptied;
  }
  return total;
}

} // namespace redaction
