/*
 * Finds marked fonts through the pages' /Font dictionaries, hands out their embedded programs and
 * redirects resource names to the font with the widest coverage. Both entry points rely on the
 * same helpers: one lists the dictionaries, one reads a font's mark, and one reaches the font
 * program whose decoded bytes give its characters. Joining first picks one target per mark from
 * the given page, then walks the document and swaps references in place. Only indirect fonts take
 * part, since their object numbers identify them.
 */
#include "core/document/shared_subsets.h"

#include "core/fonts/font_coverage.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

// The private key the text layer marks its catalogue subsets with (readers ignore it).
const char* const MARK_KEY = "/MorvenaSharedFont";

// An empty result stands for an unmarked font. No target is ever stored under an empty mark, so
// such fonts are never redirected.
std::string mark_of(QPDFObjectHandle font) {
  if (!font.isDictionary())
    return {};
  QPDFObjectHandle m = font.getKey(MARK_KEY);
  return m.isString() ? m.getUTF8Value() : std::string();
}

// The embedded TrueType program of a marked composite font, or null.
QPDFObjectHandle program_of(QPDFObjectHandle font) {
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() != 1)
    return QPDFObjectHandle::newNull();
  QPDFObjectHandle file =
      descendants.getArrayItem(0).getKey("/FontDescriptor").getKey("/FontFile2");
  return file.isStream() ? file : QPDFObjectHandle::newNull();
}

QByteArray stream_bytes(QPDFObjectHandle stream) {
  // Decoding can throw, and the exception goes to the caller. The bytes are copied because the
  // buffer is released with `data`.
  std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
  return QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
}

// The own font dictionaries of every page, each once (pages may share one).
std::vector<QPDFObjectHandle> font_dictionaries(QPDF& pdf) {
  std::vector<QPDFObjectHandle> out;
  std::set<QPDFObjGen> seen;
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
    QPDFObjectHandle fonts =
        resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    if (!fonts.isDictionary())
      continue;
    // Direct dictionaries have no object number of their own, so testing them against `seen` would
    // drop all but the first.
    if (fonts.isIndirect() && !seen.insert(fonts.getObjGen()).second)
      continue;
    out.push_back(fonts);
  }
  return out;
}

} // namespace

std::vector<QByteArray> shared_subset_programs(QPDF& pdf, const QString& mark) {
  std::vector<QByteArray> out;
  if (mark.isEmpty())
    return out;
  const std::string want = mark.toStdString();
  std::set<QPDFObjGen> seen;
  for (QPDFObjectHandle fonts : font_dictionaries(pdf))
    for (auto& [name, font] : fonts.ditems()) {
      // A font listed under several names or pages gives its program once.
      if (!font.isIndirect() || !seen.insert(font.getObjGen()).second || mark_of(font) != want)
        continue;
      QPDFObjectHandle program = program_of(font);
      if (program.isStream())
        out.push_back(stream_bytes(program));
    }
  return out;
}

void join_shared_subsets(QPDF& pdf, QPDFObjectHandle page) {
  QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
  QPDFObjectHandle own =
      resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
  if (!own.isDictionary())
    return;
  // The page's marked fonts by mark, with the characters each covers.
  struct Target {
    QPDFObjectHandle font;
    std::vector<char32_t> covered;
  };
  std::map<std::string, Target> targets;
  for (auto& [name, font] : own.ditems()) {
    const std::string mark = mark_of(font);
    QPDFObjectHandle program = mark.empty() ? QPDFObjectHandle::newNull() : program_of(font);
    if (!font.isIndirect() || !program.isStream())
      continue;
    std::vector<char32_t> covered = font_program_code_points(stream_bytes(program));
    auto it = targets.find(mark);
    // With several fonts of one mark on the page, the one with more characters wins: 55 replaces
    // 40, while a tie keeps the earlier one.
    if (it == targets.end() || covered.size() > it->second.covered.size())
      targets[mark] = Target{font, std::move(covered)};
  }
  if (targets.empty())
    return;
  // Whether each other marked font is covered by its mark's target, read once per font.
  std::map<QPDFObjGen, bool> covered_by_target;
  for (QPDFObjectHandle fonts : font_dictionaries(pdf)) {
    std::vector<std::pair<std::string, QPDFObjectHandle>> moves;
    for (auto& [name, font] : fonts.ditems()) {
      const auto target = targets.find(mark_of(font));
      if (target == targets.end() || !font.isIndirect() || font.isSameObjectAs(target->second.font))
        continue;
      auto known = covered_by_target.find(font.getObjGen());
      if (known == covered_by_target.end()) {
        QPDFObjectHandle program = program_of(font);
        bool covered = false;
        if (program.isStream()) {
          const std::vector<char32_t> needed = font_program_code_points(stream_bytes(program));
          const std::vector<char32_t>& have = target->second.covered;
          // std::includes needs both lists in ascending order. With a, b, c in the target, a font
          // needing a, c is covered; one needing a, d stays in place.
          covered = std::includes(have.begin(), have.end(), needed.begin(), needed.end());
        }
        known = covered_by_target.emplace(font.getObjGen(), covered).first;
      }
      if (known->second)
        moves.emplace_back(name, target->second.font);
    }
    // Applied after the loop so the dictionary does not change while it is being iterated. The
    // resource names stay, so page content selecting them still finds a font.
    for (auto& [name, font] : moves)
      fonts.replaceKey(name, font);
  }
}
