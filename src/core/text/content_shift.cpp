#include "core/text/content_shift.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"
#include "core/text/pdfium_edit_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace text_edit {
namespace {

// Coordinates are the path's own, before its matrix, so a path rebuilt from them needs the same
// matrix.
struct Segment {
  int type = 0;
  float x = 0, y = 0;
  bool close = false;
};

// Never empty: path_subpaths stores the opening MOVETO as soon as it adds a subpath, and
// build_path_like relies on that.
struct Subpath {
  std::vector<Segment> segments;
  double min_y = 0, max_y = 0; // top-left y of its points after the path's matrix
};

struct PathShape {
  FS_MATRIX matrix{};
  std::vector<Subpath> subpaths;
};

// The path's subpaths read from its actual points (bounds of some producers' rules lie).
std::optional<PathShape> path_subpaths(FPDF_PAGEOBJECT path, double height) {
  PathShape shape;
  if (!FPDFPageObj_GetMatrix(path, &shape.matrix))
    return std::nullopt;
  const int count = FPDFPath_CountSegments(path);
  if (count <= 0)
    return std::nullopt;
  const FS_MATRIX& m = shape.matrix;
  for (int i = 0; i < count; ++i) {
    FPDF_PATHSEGMENT seg = FPDFPath_GetPathSegment(path, i);
    if (!seg)
      return std::nullopt;
    Segment s;
    if (!FPDFPathSegment_GetPoint(seg, &s.x, &s.y))
      return std::nullopt;
    s.type = FPDFPathSegment_GetType(seg);
    s.close = FPDFPathSegment_GetClose(seg);
    // A path that does not open with a MOVETO cannot be divided into subpaths, so it is given up.
    if (s.type == FPDF_SEGMENT_MOVETO)
      shape.subpaths.push_back({});
    else if (shape.subpaths.empty())
      return std::nullopt;
    Subpath& sub = shape.subpaths.back();
    // Only the matrix terms for y matter. With b = 0, d = 1, f = 0 and height 842, a point at 700
    // lies at 142. Control points of curves count too, so the range may exceed the curve but never
    // falls short of it.
    const double y = height - (double(m.b) * s.x + double(m.d) * s.y + m.f);
    // The first point sets both limits; the initial zeros would otherwise count as a point at the
    // top of the page.
    if (sub.segments.empty())
      sub.min_y = sub.max_y = y;
    sub.min_y = std::min(sub.min_y, y);
    sub.max_y = std::max(sub.max_y, y);
    sub.segments.push_back(s);
  }
  return shape;
}

// A new path of the given subpaths with the source's look; not inserted anywhere.
PageObjectHandle build_path_like(FPDF_PAGEOBJECT source, const FS_MATRIX& matrix,
                                 const std::vector<const Subpath*>& subpaths) {
  // Needs at least one subpath in the list.
  const Segment& start = subpaths.front()->segments.front();
  PageObjectHandle path(FPDFPageObj_CreateNewPath(start.x, start.y));
  if (!path)
    return {};
  bool first = true;
  for (const Subpath* sub : subpaths) {
    std::vector<Segment> pending;
    for (const Segment& s : sub->segments) {
      // Creating the path already set its starting point, so the very first segment is not added
      // again.
      if (first) {
        first = false;
        if (s.close && !FPDFPath_Close(path.get()))
          return {};
        continue;
      }
      bool ok = true;
      if (s.type == FPDF_SEGMENT_MOVETO) {
        ok = FPDFPath_MoveTo(path.get(), s.x, s.y);
      } else if (s.type == FPDF_SEGMENT_LINETO) {
        ok = FPDFPath_LineTo(path.get(), s.x, s.y);
      } else if (s.type == FPDF_SEGMENT_BEZIERTO) {
        // PDFium lists a curve as three BEZIERTO points in a row, which are held back until the
        // third completes one call. Points left over at the end of a subpath make the build fail.
        pending.push_back(s);
        if (pending.size() == 3) {
          ok = FPDFPath_BezierTo(path.get(), pending[0].x, pending[0].y, pending[1].x, pending[1].y,
                                 pending[2].x, pending[2].y);
          pending.clear();
        }
      } else {
        ok = false;
      }
      // While a curve is still incomplete, closing would come before its end point.
      if (ok && s.close && pending.empty())
        ok = FPDFPath_Close(path.get());
      if (!ok)
        return {};
    }
    if (!pending.empty())
      return {};
  }
  // The look is copied property by property; one that the source does not report keeps the new
  // path's default.
  int fill_mode = 0;
  FPDF_BOOL stroke = 0;
  if (FPDFPath_GetDrawMode(source, &fill_mode, &stroke))
    FPDFPath_SetDrawMode(path.get(), fill_mode, stroke);
  unsigned int r = 0, g = 0, b = 0, a = 0;
  if (FPDFPageObj_GetStrokeColor(source, &r, &g, &b, &a))
    FPDFPageObj_SetStrokeColor(path.get(), r, g, b, a);
  if (FPDFPageObj_GetFillColor(source, &r, &g, &b, &a))
    FPDFPageObj_SetFillColor(path.get(), r, g, b, a);
  float width = 0;
  if (FPDFPageObj_GetStrokeWidth(source, &width))
    FPDFPageObj_SetStrokeWidth(path.get(), width);
  if (const int join = FPDFPageObj_GetLineJoin(source); join >= 0)
    FPDFPageObj_SetLineJoin(path.get(), join);
  if (const int cap = FPDFPageObj_GetLineCap(source); cap >= 0)
    FPDFPageObj_SetLineCap(path.get(), cap);
  const int dashes = FPDFPageObj_GetDashCount(source);
  float phase = 0;
  if (dashes > 0 && FPDFPageObj_GetDashPhase(source, &phase)) {
    std::vector<float> array(size_t(dashes), 0.0f);
    if (FPDFPageObj_GetDashArray(source, array.data(), array.size()))
      FPDFPageObj_SetDashArray(path.get(), array.data(), array.size(), phase);
  }
  FPDFPageObj_SetMatrix(path.get(), &matrix);
  return path;
}

// When the index is refused the object goes to the end of the list, on top of the others. Once
// inserted it belongs to the page and the handle lets go; if both attempts fail the handle stays
// set, which the caller can test.
void insert_at(FPDF_PAGE page, PageObjectHandle& object, int index) {
  if (FPDFPage_InsertObjectAtIndex(page, object.get(), size_t(index)) ||
      FPDFPage_InsertObject(page, object.get()))
    object.release();
}

// The bottom is measured with y downwards and before the move; shift_below adds delta itself.
struct Moving {
  FPDF_PAGEOBJECT object;
  double bottom;
};

// Splits a path crossing the band's edge; the object that must move (and its bottom), or
// nullopt when the path stays where it is.
std::optional<Moving> split_crossing_path(FPDF_PAGE page, int index, FPDF_PAGEOBJECT path,
                                          double height, double boundary) {
  const std::optional<PathShape> shape = path_subpaths(path, height);
  if (!shape)
    return std::nullopt;
  std::vector<const Subpath*> above, below;
  double above_max = -1e300, all_max = -1e300;
  for (const Subpath& sub : shape->subpaths) {
    all_max = std::max(all_max, sub.max_y);
    // Each subpath may pass the edge by 2 points. With the edge at 403.5, a rule at 380 goes above
    // and one at 450 below, while a border from 380 to 450 keeps the whole path in place.
    if (sub.max_y <= boundary + 2) {
      above.push_back(&sub);
      above_max = std::max(above_max, sub.max_y);
    } else if (sub.min_y >= boundary - 2) {
      below.push_back(&sub);
    } else {
      return std::nullopt; // straddles the edge, such as a vertical border
    }
  }
  if (above.empty())
    return std::nullopt;
  // The object's bounds crossed the edge but its points do not, so the path moves unsplit.
  if (below.empty())
    return Moving{path, all_max};
  // Both halves are built before the original is taken off, so a failed build leaves the page as
  // it was.
  PageObjectHandle upper = build_path_like(path, shape->matrix, above);
  if (!upper)
    return std::nullopt;
  PageObjectHandle lower = build_path_like(path, shape->matrix, below);
  if (!lower)
    return std::nullopt;
  if (!FPDFPage_RemoveObject(page, path))
    return std::nullopt;
  // The removed path is now owned here and is destroyed; the halves hold their own copies of its
  // data.
  PageObjectHandle removed(path);
  removed.reset();
  // Taken now because insert_at empties the handle on success.
  FPDF_PAGEOBJECT moving = upper.get();
  // The halves take the path's index and the next one, which keeps their depth among the other
  // objects.
  insert_at(page, lower, index);
  insert_at(page, upper, index + 1);
  if (upper) // neither insertion worked: it is not on the page, so it cannot move
    return std::nullopt;
  return Moving{moving, above_max};
}

// Top of the first white band of at least `need` rows below the threshold, in points, or
// nullopt when there is none (or the page cannot be drawn).
std::optional<double> white_band(FPDF_PAGE page, double height, double threshold, double delta,
                                 double left, double right) {
  const std::optional<GreyImage> image = render_grey(page, 2.0);
  if (!image)
    return std::nullopt;
  const int x0 = std::isfinite(left) ? std::clamp(int(std::floor(left * 2)), 0, image->width) : 0;
  const int x1 =
      std::isfinite(right) ? std::clamp(int(std::ceil(right * 2)), x0, image->width) : image->width;
  const int need = int(std::floor((std::abs(delta) + 6) * 2));
  const int end = std::min(int(std::floor(height * 2)), image->height);
  int run = 0;
  for (int row = std::max(int(std::floor((threshold + 1) * 2)), 0); row < end; ++row) {
    // White within the column: even there, and paper (or even across the whole page, as a
    // coloured page is): a rule or a box that spans the column is even too, but not white.
    const bool even = image->contrast(x0, row, x1, row + 1) < 16;
    if (even && x1 > x0 &&
        (image->at(x0, row) >= 240 || image->contrast(0, row, image->width, row + 1) < 16)) {
      if (++run >= need) {
        const int first = row - run + 1;
        return (first - 1) / 2.0 + 3;
      }
    } else {
      run = 0;
    }
  }
  return std::nullopt;
}

} // namespace

// How far above a moving object content beside the column still counts as its neighbour
// (points): the lines level with the end of the edited block.
constexpr double BESIDE_REACH = 40.0;

std::optional<double> shift_below(FPDF_PAGE page, double height, double threshold, double delta,
                                  bool find_band, double left, double right) {
  if (std::abs(delta) < 0.5)
    return std::nullopt;
  const std::optional<double> band =
      find_band ? white_band(page, height, threshold, delta, left, right) : std::nullopt;
  auto in_column = [&](float l, float r) {
    return std::min<double>(r, right) - std::max<double>(l, left) > 0.5;
  };
  // What stays beside the column within the reach of the shift: the objects that must not be
  // reached over by one that moves.
  struct Extent {
    double left, right, top, bottom;
  };
  std::vector<Extent> beside;
  const bool have_band = band.has_value();
  const double boundary = band.value_or(0.0);
  std::vector<Moving> moving;
  std::vector<Extent> moving_extents;
  std::vector<std::pair<int, FPDF_PAGEOBJECT>> crossing;
  double lowest = -1e300;
  const int count = FPDFPage_CountObjects(page);
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page, i);
    float l = 0, b = 0, r = 0, t = 0;
    if (!obj || !FPDFPageObj_GetBounds(obj, &l, &b, &r, &t))
      continue;
    const double top = height - t, bottom = height - b;
    if (!in_column(l, r)) {
      // Level with the block's last lines or below them: another column's text.
      if (bottom > threshold - BESIDE_REACH && (!have_band || top < boundary))
        beside.push_back({l, r, top, bottom});
      continue;
    }
    if (top < threshold)
      continue;
    if (have_band && (top >= boundary || bottom > boundary + 2)) {
      if (top < boundary && FPDFPageObj_GetType(obj) == FPDF_PAGEOBJ_PATH)
        crossing.emplace_back(i, obj);
      continue;
    }
    moving.push_back({obj, bottom});
    lowest = std::max(lowest, bottom + delta);
    moving_extents.push_back({l, r, top, bottom});
  }
  for (const Extent& m : moving_extents)
    for (const Extent& o : beside)
      if (std::min(m.right, o.right) - std::max(m.left, o.left) > 0.5 &&
          o.top < m.bottom + std::abs(delta) && o.bottom > m.top - BESIDE_REACH - std::abs(delta))
        throw MorvenaError(tr("il contenuto sotto il testo attraversa le colonne: non si puo' "
                              "spostare solo la sua colonna (accorcia o allunga meno il testo)"));
  // Descending index order: a split inserts at the path's index, which must not disturb the
  // indices still to be handled.
  for (auto it = crossing.rbegin(); it != crossing.rend(); ++it) {
    if (const std::optional<Moving> m =
            split_crossing_path(page, it->first, it->second, height, boundary)) {
      moving.push_back(*m);
      lowest = std::max(lowest, m->bottom + delta);
    }
  }
  if (delta > 0 && !moving.empty() && !have_band && lowest > height - 4)
    throw MorvenaError(tr("non c'è più spazio nella pagina: il contenuto sottostante "
                          "uscirebbe dal fondo (riduci il testo)"));
  if (moving.empty())
    return std::nullopt;
  for (const Moving& m : moving)
    FPDFPageObj_Transform(m.object, 1, 0, 0, 1, 0, -delta);
  return lowest;
}

} // namespace text_edit
