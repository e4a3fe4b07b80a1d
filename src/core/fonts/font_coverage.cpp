/*
 * Gathers a font's mapped code points in a HarfBuzz set, then copies them to a vector.
 */
#include "core/fonts/font_coverage.h"

#include <hb.h>
#include <memory>

std::vector<char32_t> font_program_code_points(const QByteArray& program) {
  std::vector<char32_t> out;
  try {
    const std::unique_ptr<hb_set_t, void (*)(hb_set_t*)> set(hb_set_create(), hb_set_destroy);
    {
      // The blob borrows the bytes of `program` without copying, so it must not outlive them.
      const std::unique_ptr<hb_blob_t, void (*)(hb_blob_t*)> blob(
          hb_blob_create(program.constData(), unsigned(program.size()), HB_MEMORY_MODE_READONLY,
                         nullptr, nullptr),
          hb_blob_destroy);
      const std::unique_ptr<hb_face_t, void (*)(hb_face_t*)> face(hb_face_create(blob.get(), 0),
                                                                  hb_face_destroy);
      hb_face_collect_unicodes(face.get(), set.get());
    }
    // Starting from the invalid value makes hb_set_next give the smallest member first.
    for (hb_codepoint_t cp = HB_SET_VALUE_INVALID; hb_set_next(set.get(), &cp);)
      out.push_back(char32_t(cp));
  } catch (...) {
    // A failed push_back must not leave a partial list.
    out.clear();
  }
  return out;
}
