// The part of PDFium's C API that Morvena calls. The prebuilt binary ships without headers,
// so the declarations live here; argument and result types follow the library's ABI.
// Every call must be made while holding PDFIUM_LOCK (see pdfium_lock.h).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Declares by hand the PDFium types, constants and functions used to load, draw, read, edit and
// save PDF files. The compiler cannot compare these declarations with the binary, so a wrong field
// order or argument type shows up only at run time. Handles are pointers to distinct incomplete
// structs, which stops one kind being passed for another. The library is initialised first; a
// document then gives pages, and pages give text pages and page objects. Release runs the other
// way, with text pages closed before their page and pages before their document. Content edits
// must be regenerated into the page before the document is saved.
typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_textpage_t__* FPDF_TEXTPAGE;
typedef struct fpdf_bitmap_t__* FPDF_BITMAP;
typedef struct fpdf_pageobject_t__* FPDF_PAGEOBJECT;
typedef struct fpdf_form_handle_t__* FPDF_FORMHANDLE;
typedef struct fpdf_annotation_t__* FPDF_ANNOTATION;
typedef struct fpdf_font_t__* FPDF_FONT;
typedef struct fpdf_clippath_t__* FPDF_CLIPPATH;

// Zero means failure or false; test for non-zero rather than comparing with 1.
typedef int FPDF_BOOL;
// `unsigned long` has 32 bits on 64-bit Windows and 64 on 64-bit Linux and macOS, so replacing it
// with a fixed-width type would break the ABI on one of them.
typedef unsigned long FPDF_DWORD;
typedef const char* FPDF_BYTESTRING;
// Zero-terminated UTF-16, little-endian. wchar_t would not do, being four bytes wide on Linux; a
// character beyond U+FFFF takes two units.
typedef const unsigned short* FPDF_WIDESTRING;

// Library set-up -------------------------------------------------------------------------
struct FPDF_LIBRARY_CONFIG {
  int version; // 2 or later for the fields below
  // A null-terminated array of folders; null keeps PDFium's default font locations.
  const char** m_pUserFontPaths;
  void* m_pIsolate;
  unsigned int m_v8EmbedderSlot;
  void* m_pPlatform;
  int m_RendererType;    // version 3
  int m_FontLibraryType; // version 4
  FPDF_BOOL m_BrotliEnabled;
  FPDF_BOOL m_IsolatePerDocument;
};
// Must precede other PDFium calls; pdfium_init() makes it happen once, with a zeroed config at
// version 2.
void FPDF_InitLibraryWithConfig(const FPDF_LIBRARY_CONFIG* config);
// Registered with atexit by pdfium_init(); no handle may be used after it.
void FPDF_DestroyLibrary();
// Read it right after a failed load and under the same lock, because a later PDFium call can
// replace the code.
unsigned long FPDF_GetLastError();

// Typed as unsigned long to match FPDF_GetLastError. pdfium_error_text() gives SUCCESS, UNKNOWN
// and FORMAT the same message, as a load can fail without a precise reason.
enum : unsigned long {
  FPDF_ERR_SUCCESS = 0,
  FPDF_ERR_UNKNOWN = 1,
  FPDF_ERR_FILE = 2,
  FPDF_ERR_FORMAT = 3,
  FPDF_ERR_PASSWORD = 4,
  FPDF_ERR_SECURITY = 5,
  FPDF_ERR_PAGE = 6,
};

// Documents and pages ----------------------------------------------------------------------
FPDF_DOCUMENT FPDF_LoadMemDocument64(const void* data_buf, size_t size, FPDF_BYTESTRING password);
// A document read through a callback, block by block, as PDFium needs its parts.
// m_GetBlock returns non-zero when it filled `buf` with `size` bytes from `position`.
struct FPDF_FILEACCESS {
  // Only 32 bits wide on Windows, which is why open_file() refuses a size that does not fit.
  unsigned long m_FileLen;
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buf, unsigned long size);
  // Handed back unchanged as `param`; open_file() passes its FileSource here.
  void* m_Param;
};
// PDFium may read through the callback long after this returns, so the struct and what `m_Param`
// points to must live until FPDF_CloseDocument.
FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS* file_access, FPDF_BYTESTRING password);
void FPDF_CloseDocument(FPDF_DOCUMENT document);
int FPDF_GetPageCount(FPDF_DOCUMENT document);
// Indexes start at 0. Null on failure; otherwise pair it with FPDF_ClosePage.
FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
void FPDF_ClosePage(FPDF_PAGE page);
// In points (1/72 inch) with the page's rotation applied: an upright 595 x 842 page turned by 90
// degrees reports a width of 842.
float FPDF_GetPageWidthF(FPDF_PAGE page);
float FPDF_GetPageHeightF(FPDF_PAGE page);
// `index` is the insert position in the destination: indices {2, 0} with index 0 put the source's
// third page first and its first page second.
FPDF_BOOL FPDF_ImportPagesByIndex(FPDF_DOCUMENT dest_doc, FPDF_DOCUMENT src_doc,
                                  const int* page_indices, unsigned long length, int index);
// Later pages move down by one, so delete several from the highest index to the lowest.
void FPDFPage_Delete(FPDF_DOCUMENT document, int page_index);

// Bitmaps and rendering ----------------------------------------------------------------------
enum : int {
  // The names give the byte order in memory, blue first. Gray takes 1 byte a pixel, BGR 3, BGRx
  // and BGRA 4; the fourth byte of BGRx carries no alpha.
  FPDFBitmap_Unknown = 0,
  FPDFBitmap_Gray = 1,
  FPDFBitmap_BGR = 2,
  FPDFBitmap_BGRx = 3,
  FPDFBitmap_BGRA = 4,
};
enum : int {
  // These are bits to be combined: FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER is 0x11.
  FPDF_ANNOT = 0x01,
  FPDF_LCD_TEXT = 0x02,
  // Writes red first instead of blue.
  FPDF_REVERSE_BYTE_ORDER = 0x10,
};
// With a non-null `first_scan` PDFium draws straight into the caller's memory, which must outlive
// the bitmap; with null it allocates its own. `stride` is in bytes.
FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride);
// `color` is 0xAARRGGBB, so 0xFFFFFFFF is opaque white. Rendering a page does not paint the paper,
// so fill the background first.
FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                              FPDF_DWORD color);
// The memory goes with the bitmap; do not use the pointer after FPDFBitmap_Destroy when PDFium
// allocated it.
void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap);
int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap);
int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap);
// Step from row to row with this, not with width times pixel size: rows can be padded, as when 5
// BGR pixels (15 bytes) occupy 16.
int FPDFBitmap_GetStride(FPDF_BITMAP bitmap);
void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);
// `size_x` and `size_y` are the whole page's size in pixels, not the bitmap's. To draw a tile that
// begins 512 pixels in, pass start_x = -512 and keep the full size. `rotate` adds quarter turns to
// the page's own rotation.
void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                           int size_y, int rotate, int flags);

// Forms -----------------------------------------------------------------------------------
// The form-fill environment: PDFium calls back through these members. We fill version 1 and
// leave every callback null, which PDFium accepts for drawing; the layout must still match.
struct FPDF_FORMFILLINFO {
  int version;
  void (*Release)(FPDF_FORMFILLINFO* self);
  // Typed void* because only the slot's size and position matter while it is null; give a member
  // its real signature before setting it.
  void* FFI_Invalidate;
  void* FFI_OutputSelectedRect;
  void* FFI_SetCursor;
  void* FFI_SetTimer;
  void* FFI_KillTimer;
  void* FFI_GetLocalTime;
  void* FFI_OnChange;
  void* FFI_GetPage;
  void* FFI_GetCurrentPage;
  void* FFI_GetRotation;
  void* FFI_ExecuteNamedAction;
  void* FFI_SetTextFieldFocus;
  void* FFI_DoURIAction;
  void* FFI_DoGoToAction;
  void* m_pJsPlatform;
  // On 64-bit builds four bytes of padding follow this int, which the compiler adds by itself;
  // packing the struct would shift the members after it.
  FPDF_BOOL xfa_disabled; // version 2
  void* FFI_DisplayCaret;
  void* FFI_GetCurrentPageIndex;
  void* FFI_SetCurrentPage;
  void* FFI_GotoURL;
  void* FFI_GetPageViewRect;
  void* FFI_PageEvent;
  void* FFI_PopupMenu;
  void* FFI_OpenFile;
  void* FFI_EmailTo;
  void* FFI_UploadTo;
  void* FFI_GetPlatform;
  void* FFI_GetLanguage;
  void* FFI_DownloadFromURL;
  void* FFI_PostRequestURL;
  void* FFI_PutRequestURL;
  void* FFI_OnFocusChange;
  void* FFI_DoURIActionWithKeyboardModifier;
};
// PDFium keeps `form_info`, so it needs a stable address until the environment exits. init_forms()
// allocates it on the heap, so moving a PdfiumDocument leaves that address unchanged.
FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document,
                                                FPDF_FORMFILLINFO* form_info);
// Call it before FPDF_CloseDocument, as PdfiumDocument::close() does.
void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE handle);
void FORM_OnAfterLoadPage(FPDF_PAGE page, FPDF_FORMHANDLE handle);
void FORM_OnBeforeClosePage(FPDF_PAGE page, FPDF_FORMHANDLE handle);
// Draws form fields over a bitmap already rendered; pass the same position, size and rotation as
// to FPDF_RenderPageBitmap or the fields will not line up.
void FPDF_FFLDraw(FPDF_FORMHANDLE handle, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x,
                  int start_y, int size_x, int size_y, int rotate, int flags);

// Text pages -------------------------------------------------------------------------------
FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);
// Includes spaces and line breaks PDFium inserts itself; negative on failure. The `index` of the
// other text calls runs from 0 to this count less one.
int FPDFText_CountChars(FPDF_TEXTPAGE text_page);
// `result` needs room for the terminator too: 11 units for a count of 10. The returned number
// includes it.
int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short* result);

// Text extraction (text_extract) ----------------------------------------------------------
struct FS_RECTF {
  // Page space has y growing upwards, so `top` is normally larger than `bottom`, the reverse of
  // Qt's rectangles.
  float left;
  float top;
  float right;
  float bottom;
};
// The page's visible box (crop box within the media box) in page space; its rotation in
// quarter turns.
FPDF_BOOL FPDF_GetPageBoundingBox(FPDF_PAGE page, FS_RECTF* rect);
int FPDFPage_GetRotation(FPDF_PAGE page);
// The loose box follows the font's metrics, so its height does not depend on the glyph's shape;
// FPDFText_GetCharBox fits the glyph itself.
FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE text_page, int index, FS_RECTF* rect);

// Page objects -----------------------------------------------------------------------------
void FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_object);

// Editing existing text (core/text/text_edit_*) ------------------------------------------
typedef struct fpdf_pathsegment_t* FPDF_PATHSEGMENT;
// Maps x to a*x + c*y + e and y to b*x + d*y + f: {2, 0, 0, 2, 10, 20} sends (3, 4) to (16, 28).
struct FS_MATRIX {
  float a;
  float b;
  float c;
  float d;
  float e;
  float f;
};
enum : int {
  FPDF_PAGEOBJ_TEXT = 1,
  FPDF_PAGEOBJ_PATH = 2,
};
// Each segment holds a single point, so one curve appears as three consecutive BEZIERTO segments:
// two control points, then the end.
enum : int {
  FPDF_SEGMENT_LINETO = 0,
  FPDF_SEGMENT_BEZIERTO = 1,
  FPDF_SEGMENT_MOVETO = 2,
};
enum : int { FPDF_FONT_TRUETYPE = 2 };
// For FPDF_SaveAsCopy: write a complete file instead of appending the changes to the original.
enum : FPDF_DWORD { FPDF_NO_INCREMENTAL = 2 };

FPDF_PAGEOBJECT FPDFText_GetTextObject(FPDF_TEXTPAGE text_page, int index);
FPDF_BOOL FPDFText_GetCharOrigin(FPDF_TEXTPAGE text_page, int index, double* x, double* y);
// The character's Unicode value (0 when unknown), and whether PDFium made the character up (a
// space between words, a line end) rather than read it from a text object: 1, 0, or -1.
unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index);
int FPDFText_IsGenerated(FPDF_TEXTPAGE text_page, int index);
// The weight (100–900) of the character's font; -1 on failure.
int FPDFText_GetFontWeight(FPDF_TEXTPAGE text_page, int index);
double FPDFText_GetFontSize(FPDF_TEXTPAGE text_page, int index);
FPDF_BOOL FPDFText_GetFillColor(FPDF_TEXTPAGE text_page, int index, unsigned int* r,
                                unsigned int* g, unsigned int* b, unsigned int* a);
unsigned long FPDFText_GetFontInfo(FPDF_TEXTPAGE text_page, int index, void* buffer,
                                   unsigned long buflen, int* flags);
FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, double* left, double* right,
                              double* bottom, double* top);

FPDF_DOCUMENT FPDF_CreateNewDocument();
FPDF_PAGE FPDFPage_New(FPDF_DOCUMENT document, int page_index, double width, double height);
int FPDFPage_CountObjects(FPDF_PAGE page);
int FPDFPage_GetAnnotCount(FPDF_PAGE page);
// Still owned by the page. Indexes follow drawing order, so later objects cover earlier ones.
FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index);
// Ownership passes to the caller, who must insert the object again or destroy it. The objects
// after it move down by one.
FPDF_BOOL FPDFPage_RemoveObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object);
// The page takes ownership, and the object is drawn on top of the existing ones.
FPDF_BOOL FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object);
// Keeps the stacking order when an object is replaced: one removed from index 3 can have its
// successor inserted at 3.
FPDF_BOOL FPDFPage_InsertObjectAtIndex(FPDF_PAGE page, FPDF_PAGEOBJECT page_object, size_t index);
// Writes the changed objects back into the page's content stream. Without it, edits exist only in
// the loaded page and are missing from the saved file.
FPDF_BOOL FPDFPage_GenerateContent(FPDF_PAGE page);

int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_GetBounds(FPDF_PAGEOBJECT page_object, float* left, float* bottom,
                                float* right, float* top);
FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX* matrix);
// Replaces the matrix, whereas FPDFPageObj_Transform adds to it: moving by 10 twice with Transform
// shifts the object by 20.
FPDF_BOOL FPDFPageObj_SetMatrix(FPDF_PAGEOBJECT page_object, const FS_MATRIX* matrix);
void FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a, double b, double c, double d,
                           double e, double f);
FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int* r, unsigned int* g,
                                   unsigned int* b, unsigned int* a);
FPDF_BOOL FPDFPageObj_HasTransparency(FPDF_PAGEOBJECT page_object);
FPDF_CLIPPATH FPDFPageObj_GetClipPath(FPDF_PAGEOBJECT page_object);
int FPDFClipPath_CountPaths(FPDF_CLIPPATH clip_path);
int FPDFClipPath_CountPathSegments(FPDF_CLIPPATH clip_path, int path_index);
// Clip segments are read with the same FPDFPathSegment_* calls as those of a path object.
FPDF_PATHSEGMENT FPDFClipPath_GetPathSegment(FPDF_CLIPPATH clip_path, int path_index,
                                             int segment_index);
FPDF_BOOL FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object, unsigned int r, unsigned int g,
                                   unsigned int b, unsigned int a);
FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int* r, unsigned int* g,
                                     unsigned int* b, unsigned int* a);
FPDF_BOOL FPDFPageObj_SetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int r, unsigned int g,
                                     unsigned int b, unsigned int a);
FPDF_BOOL FPDFPageObj_GetStrokeWidth(FPDF_PAGEOBJECT page_object, float* width);
FPDF_BOOL FPDFPageObj_SetStrokeWidth(FPDF_PAGEOBJECT page_object, float width);
int FPDFPageObj_GetLineJoin(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_SetLineJoin(FPDF_PAGEOBJECT page_object, int line_join);
int FPDFPageObj_GetLineCap(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_SetLineCap(FPDF_PAGEOBJECT page_object, int line_cap);
int FPDFPageObj_GetDashCount(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_GetDashPhase(FPDF_PAGEOBJECT page_object, float* phase);
// Size `dash_array` with FPDFPageObj_GetDashCount first.
FPDF_BOOL FPDFPageObj_GetDashArray(FPDF_PAGEOBJECT page_object, float* dash_array,
                                   size_t dash_count);
// `phase` is where in the pattern the line starts: {3, 2} with phase 1 draws 2 units, skips 2,
// then draws 3.
FPDF_BOOL FPDFPageObj_SetDashArray(FPDF_PAGEOBJECT page_object, const float* dash_array,
                                   size_t dash_count, float phase);

// The starting point is already a MOVETO segment. The caller owns the path until it is inserted
// into a page.
FPDF_PAGEOBJECT FPDFPageObj_CreateNewPath(float x, float y);
int FPDFPath_CountSegments(FPDF_PAGEOBJECT path);
FPDF_PATHSEGMENT FPDFPath_GetPathSegment(FPDF_PAGEOBJECT path, int index);
// In the path's own coordinates; apply the object's matrix to get page space.
FPDF_BOOL FPDFPathSegment_GetPoint(FPDF_PATHSEGMENT segment, float* x, float* y);
int FPDFPathSegment_GetType(FPDF_PATHSEGMENT segment);
// Closing is a flag on a subpath's last segment, not a segment of its own, so copying points alone
// would lose it.
FPDF_BOOL FPDFPathSegment_GetClose(FPDF_PATHSEGMENT segment);
FPDF_BOOL FPDFPath_MoveTo(FPDF_PAGEOBJECT path, float x, float y);
FPDF_BOOL FPDFPath_LineTo(FPDF_PAGEOBJECT path, float x, float y);
FPDF_BOOL FPDFPath_BezierTo(FPDF_PAGEOBJECT path, float x1, float y1, float x2, float y2, float x3,
                            float y3);
FPDF_BOOL FPDFPath_Close(FPDF_PAGEOBJECT path);
// `fillmode` is 0 for no fill, 1 for even-odd, 2 for non-zero winding.
FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int* fillmode, FPDF_BOOL* stroke);
FPDF_BOOL FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode, FPDF_BOOL stroke);

FPDF_FONT FPDFText_LoadFont(FPDF_DOCUMENT document, const uint8_t* data, uint32_t size,
                            int font_type, FPDF_BOOL cid);
void FPDFFont_Close(FPDF_FONT font);
FPDF_FONT FPDFTextObj_GetFont(FPDF_PAGEOBJECT text);
// The font's italic angle in degrees (its descriptor's /ItalicAngle).
FPDF_BOOL FPDFFont_GetItalicAngle(FPDF_FONT font, int* angle);
// 1 when the font's program is embedded in the document, 0 when not, -1 on failure.
int FPDFFont_GetIsEmbedded(FPDF_FONT font);
// The font's /BaseFont (subset prefix kept) into `buffer` of `length` bytes, NUL-terminated;
// returns the length it needs, 0 on failure.
size_t FPDFFont_GetBaseFontName(FPDF_FONT font, char* buffer, size_t length);
// The font program PDFium draws with (embedded or substituted); an empty one for Type 3.
FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font, uint8_t* buffer, size_t buflen, size_t* out_buflen);
// 0 fill, 3 invisible, ... (FPDF_TEXT_RENDERMODE); -1 for an object that is not text.
int FPDFTextObj_GetTextRenderMode(FPDF_PAGEOBJECT text);
FPDF_PAGEOBJECT FPDFPageObj_CreateTextObj(FPDF_DOCUMENT document, FPDF_FONT font, float font_size);
FPDF_BOOL FPDFText_SetText(FPDF_PAGEOBJECT text_object, FPDF_WIDESTRING text);
// Sets the object's character codes of its font directly (one or two bytes each as the font
// writes them).
FPDF_BOOL FPDFText_SetCharcodes(FPDF_PAGEOBJECT text_object, const uint32_t* charcodes,
                                size_t count);
// Sets the x of every character but the first, from the object's origin in points: `count`
// is the number of characters less one (the object writes them with TJ adjustments).
FPDF_BOOL FPDFText_SetPositions(FPDF_PAGEOBJECT text_object, const float* positions, size_t count);

// Saving: PDFium calls WriteBlock with consecutive pieces of the file.
struct FPDF_FILEWRITE {
  int version; // 1
  // Return non-zero to continue; zero makes the save fail. `self` is the struct passed to
  // FPDF_SaveAsCopy, so a struct derived from it can carry the destination.
  int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};
FPDF_BOOL FPDF_SaveAsCopy(FPDF_DOCUMENT document, FPDF_FILEWRITE* file_write, FPDF_DWORD flags);

// Images of the page content (core/content/) ---------------------------------------------
enum : int { FPDF_PAGEOBJ_IMAGE = 3, FPDF_PAGEOBJ_FORM = 5 };
// The resolution depends on the size on the page: 300 pixels shown 72 points wide are 300 dpi.
struct FPDF_IMAGEOBJ_METADATA {
  unsigned int width;
  unsigned int height;
  float horizontal_dpi;
  float vertical_dpi;
  unsigned int bits_per_pixel;
  int colorspace;
  int marked_content_id;
};
FPDF_PAGEOBJECT FPDFPageObj_NewImageObj(FPDF_DOCUMENT document);
// `pages` lists the loaded pages that may show this image, so that PDFium can drop their cached
// copy.
FPDF_BOOL FPDFImageObj_SetBitmap(FPDF_PAGE* pages, int count, FPDF_PAGEOBJECT image_object,
                                 FPDF_BITMAP bitmap);
// The stored pixel size, whatever scale the page draws it at.
FPDF_BOOL FPDFImageObj_GetImagePixelSize(FPDF_PAGEOBJECT image_object, unsigned int* width,
                                         unsigned int* height);
FPDF_BOOL FPDFImageObj_GetImageMetadata(FPDF_PAGEOBJECT image_object, FPDF_PAGE page,
                                        FPDF_IMAGEOBJ_METADATA* metadata);
int FPDFImageObj_GetImageFilterCount(FPDF_PAGEOBJECT image_object);
unsigned long FPDFImageObj_GetImageFilter(FPDF_PAGEOBJECT image_object, int index, void* buffer,
                                          unsigned long buflen);
// Returns the bytes still encoded: with DCTDecode as the only filter they are a JPEG file. A null
// buffer asks for the length.
unsigned long FPDFImageObj_GetImageDataRaw(FPDF_PAGEOBJECT image_object, void* buffer,
                                           unsigned long buflen);

// Redaction of images qpdf cannot decode (JBIG2, JPEG 2000, CCITT): the image's own pixels,
// decoded by PDFium (a new bitmap the caller destroys; masks not applied), and their format.
FPDF_BITMAP FPDFImageObj_GetBitmap(FPDF_PAGEOBJECT image_object);
int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap);

} // extern "C"
