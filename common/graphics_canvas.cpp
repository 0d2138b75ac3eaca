// The raster canvas behind the graphics window (see graphics_canvas.h).
#include "common/graphics_canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace common {

namespace {

// The face numbers index both FONT_FILES and Fonts::faces, so a change of order has to be made in
// the constants and the file list together.
constexpr int FACE_SANS = 0;
constexpr int FACE_BOLD = 1;
constexpr int FACE_MONO = 2;
constexpr std::array<const char*, 3> FONT_FILES = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                                  "DejaVuSansMono.ttf"};

// Pixel size of the window's text font: its advance is 6 pixels, inside a 6 x 12 cell.
constexpr int TEXT_FONT_PIXELS = 10;
// Average glyph width of DejaVu Sans as a share of its em: turns the width of a
// font description into the horizontal em size.
constexpr double SANS_WIDTH_SHARE = 0.55;

// Red sits in the low byte, green in the middle and blue in the high one: 16711680 splits into 0,
// 0 and 255.
int red_of(PlatformColor c) { return c & 0xFF; }
int green_of(PlatformColor c) { return (c >> 8) & 0xFF; }
int blue_of(PlatformColor c) { return (c >> 16) & 0xFF; }
// Each part must lie in 0..255; a larger one would carry into the next channel.
PlatformColor color_of(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Writes the low byte first by shifting, so the file comes out the same whatever the byte order of
// the machine.
void put_u16(std::FILE* f, unsigned v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF),
                          static_cast<unsigned char>((v >> 8) & 0xFF)};
    std::fwrite(b, 1, 2, f);
}
void put_u32(std::FILE* f, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v & 0xFF),
                          static_cast<unsigned char>((v >> 8) & 0xFF),
                          static_cast<unsigned char>((v >> 16) & 0xFF),
                          static_cast<unsigned char>((v >> 24) & 0xFF)};
    std::fwrite(b, 1, 4, f);
}

// Cohen-Sutherland clipping of the segment to the rectangle; false when nothing
// is left. A cut end is put exactly on the boundary it crosses, so that far-off
// ends (1e300 and more) do not lose the visible part to rounding.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin,
                  double xmax, double ymax) {
    // One bit per side that the point lies beyond: 1 left, 2 right, 4 below ymin, 8 above ymax.
    // The comparisons are strict, so a point on a boundary counts as inside.
    const auto code = [&](double x, double y) {
        return (x < xmin ? 1 : 0) | (x > xmax ? 2 : 0) | (y < ymin ? 4 : 0) | (y > ymax ? 8 : 0);
    };
    int c1 = code(x1, y1), c2 = code(x2, y2);
    // Each pass moves one outside end onto one boundary. The pass limit ends the loop even if
    // rounding keeps an end outside.
    for (int guard = 0; guard < 8; ++guard) {
        if ((c1 | c2) == 0) return true;
        // A shared bit means both ends lie beyond the same side, so no part of the segment can
        // cross the rectangle.
        if (c1 & c2) return false;
        const int out = c1 ? c1 : c2;
        double x, y;
        if (out & 8) {
            // The divisor cannot be zero: only one end is above ymax here, or the test on shared
            // bits would have returned. The ratio is formed before the product to keep large
            // values in range. From (0,0) to (10,20) with ymax 10, x becomes 10 * (10 / 20) = 5.
            x = x1 + (x2 - x1) * ((ymax - y1) / (y2 - y1));
            y = ymax;
        } else if (out & 4) {
            x = x1 + (x2 - x1) * ((ymin - y1) / (y2 - y1));
            y = ymin;
        } else if (out & 2) {
            y = y1 + (y2 - y1) * ((xmax - x1) / (x2 - x1));
            x = xmax;
        } else {
            y = y1 + (y2 - y1) * ((xmin - x1) / (x2 - x1));
            x = xmin;
        }
        // The difference of two huge ends can overflow to infinity; such a segment is treated as
        // having nothing left.
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        // The codes cannot be equal here, since equal non-zero codes share a bit and were rejected
        // above; the comparison therefore identifies the end that was cut.
        if (out == c1) {
            x1 = x;
            y1 = y;
            c1 = code(x1, y1);
        } else {
            x2 = x;
            y2 = y;
            c2 = code(x2, y2);
        }
    }
    return (c1 | c2) == 0;
}

}  // namespace

char32_t cp1252_code_point(unsigned char byte) {
    static constexpr std::array<char32_t, 32> high = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Only 0x80 to 0x9F differ from Unicode, so other bytes are their own code point. Byte 0x93
    // reads entry 19, which is 0x201C.
    if (byte >= 0x80 && byte < 0xA0) return high[byte - 0x80];
    return byte;
}

// Owns the FreeType library and its faces, together with the font selection that set_font stores
// and the graphics text methods read. A face that could not be loaded is a null entry, which users
// of the array test for.
struct GraphicsCanvas::Fonts {
    FT_Library library = nullptr;
    std::array<FT_Face, 3> faces{};
    int count = 0;           ///< faces loaded
    bool initialised = false;
    int face = FACE_SANS;    ///< selected graphics text face
    int height = 0;          ///< selected height, pixels (0: none selected)
    int width = 0;           ///< selected width, pixels

    // Faces go before the library, because FT_Done_FreeType also destroys the faces still
    // belonging to it and would leave these handles dangling.
    ~Fonts() {
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }
    void load() {
        if (initialised) return;
        // Set before the attempt, so a failed load is not repeated; count then stays 0 and later
        // callers see no fonts.
        initialised = true;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        for (std::size_t i = 0; i < FONT_FILES.size(); ++i) {
            const std::string path = std::string(FONT_DIRECTORY) + "/" + FONT_FILES[i];
            // A failed file leaves a null in its own slot, so the other faces keep their indices.
            if (FT_New_Face(library, path.c_str(), 0, &faces[i]) == 0)
                ++count;
            else
                faces[i] = nullptr;
        }
    }
};

// The pixels are stored row by row from the top: (x, y) is at y * WIDTH + x.
GraphicsCanvas::GraphicsCanvas()
    : pixels_(static_cast<std::size_t>(WIDTH) * HEIGHT, COLOR_BLACK),
      fonts_(std::make_unique<Fonts>()) {}

// Defined here because the unique_ptr needs the complete Fonts type to delete it.
GraphicsCanvas::~GraphicsCanvas() = default;

// Judges the request before overwriting any field. The cell size gives 1200 / 6 = 200 columns and
// 800 / 12 = 66 rows, and the packed font value is 6 * 65536 + 12 = 393228. A smaller text grid is
// accepted; numcolors takes no part in the decision.
bool GraphicsCanvas::configure(WindowConfig& config) {
    const int cols = WIDTH / CELL_WIDTH;
    const int rows = HEIGHT / CELL_HEIGHT;
    const int font = (CELL_WIDTH << 16) | CELL_HEIGHT;
    const bool ok = (config.numxpixels == -1 || config.numxpixels == WIDTH) &&
                    (config.numypixels == -1 || config.numypixels == HEIGHT) &&
                    (config.numtextcols == -1 || (config.numtextcols >= 1 && config.numtextcols <= cols)) &&
                    (config.numtextrows == -1 || (config.numtextrows >= 1 && config.numtextrows <= rows)) &&
                    (config.fontsize == -1 || config.fontsize == font);
    config.numxpixels = WIDTH;
    config.numypixels = HEIGHT;
    // An accepted request keeps its own smaller grid, while a refused one gets the full grid even
    // if its text fields were acceptable.
    if (!ok || config.numtextcols == -1) config.numtextcols = cols;
    if (!ok || config.numtextrows == -1) config.numtextrows = rows;
    config.numcolors = 256;
    config.fontsize = font;
    return ok;
}

// Corners may come in either order. Clamping keeps the viewport inside the canvas with at least
// one pixel, which lets plot and blend test against the viewport alone.
void GraphicsCanvas::set_viewport(int x1, int y1, int x2, int y2) {
    vx1_ = std::clamp(std::min(x1, x2), 0, WIDTH - 1);
    vx2_ = std::clamp(std::max(x1, x2), 0, WIDTH - 1);
    vy1_ = std::clamp(std::min(y1, y2), 0, HEIGHT - 1);
    vy2_ = std::clamp(std::max(y1, y2), 0, HEIGHT - 1);
    // A new viewport drops the window mapping, so set_window has to be called after set_viewport,
    // not before.
    window_set_ = false;
}

void GraphicsCanvas::set_window(bool y_up, double x1, double y1, double x2, double y2) {
    // Equal bounds would make to_pixel divide by zero. Reversed bounds are allowed and mirror the
    // axis.
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2) ||
        x1 == x2 || y1 == y2)
        return;  // no usable mapping: the previous one stays
    y_up_ = y_up;
    wx1_ = x1;
    wy1_ = y1;
    wx2_ = x2;
    wy2_ = y2;
    window_set_ = true;
}

void GraphicsCanvas::to_pixel(double x, double y, double& px, double& py) const {
    if (!window_set_) {
        px = vx1_ + x;
        py = vy1_ + y;
        return;
    }
    px = vx1_ + (x - wx1_) / (wx2_ - wx1_) * (vx2_ - vx1_);
    const double f = (y - wy1_) / (wy2_ - wy1_) * (vy2_ - vy1_);
    // Pixel rows count downwards, so for y upwards the scaled distance is taken off the bottom
    // row.
    py = y_up_ ? vy2_ - f : vy1_ + f;
}

// Ignores the viewport; changing the background colour has no effect on pixels until this is
// called.
void GraphicsCanvas::clear() { std::fill(pixels_.begin(), pixels_.end(), bk_color_); }

void GraphicsCanvas::plot(int x, int y, PlatformColor color, bool clip_to_viewport) {
    if (clip_to_viewport) {
        // This test also guards the array index, because set_viewport never leaves bounds outside
        // the canvas.
        if (x < vx1_ || x > vx2_ || y < vy1_ || y > vy2_) return;
    } else if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) {
        return;
    }
    pixels_[static_cast<std::size_t>(y) * WIDTH + x] = color;
}

void GraphicsCanvas::blend(int x, int y, PlatformColor color, int coverage, bool clip_to_viewport) {
    if (coverage <= 0) return;
    if (clip_to_viewport) {
        if (x < vx1_ || x > vx2_ || y < vy1_ || y > vy2_) return;
    } else if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) {
        return;
    }
    PlatformColor& dst = pixels_[static_cast<std::size_t>(y) * WIDTH + x];
    const int c = std::min(coverage, 255);
    // Weighted mean of new and old channel, with 127 added to round to nearest. Coverage 128 of
    // 255 over 0 gives (32640 + 127) / 255 = 128; coverage 255 replaces the old value.
    const auto mix = [c](int s, int d) { return (s * c + d * (255 - c) + 127) / 255; };
    dst = color_of(mix(red_of(color), red_of(dst)), mix(green_of(color), green_of(dst)),
                   mix(blue_of(color), blue_of(dst)));
}

void GraphicsCanvas::draw_segment(double px1, double py1, double px2, double py2) {
    if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
        return;
    // Clipping comes before rounding, so the ends fit an int and the loop length is bounded by the
    // viewport. The half pixel keeps points that round onto a border pixel; an end that rounds
    // just outside is dropped by plot.
    if (!clip_segment(px1, py1, px2, py2, vx1_ - 0.5, vy1_ - 0.5, vx2_ + 0.5, vy2_ + 0.5)) return;
    int x = static_cast<int>(std::lround(px1)), y = static_cast<int>(std::lround(py1));
    const int xe = static_cast<int>(std::lround(px2)), ye = static_cast<int>(std::lround(py2));
    const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
    const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    // Bresenham's integer stepping, with dy held negative so that one error term serves all
    // directions. From (0,0) to (3,1), err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0),
    // (2,1), (3,1).
    int err = dx + dy;
    for (int n = 0;; ++n) {
        // The mask is read from its highest bit down: 0xFF00 draws eight pixels, then skips eight.
        // The count starts anew with each segment, at its clipped start.
        if ((line_style_ >> (15 - n % 16)) & 1) plot(x, y, color_, true);
        // Tested after plotting, so the last pixel is included and a segment of zero length still
        // gives one pixel.
        if (x == xe && y == ye) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The position is kept in window coordinates and converted only when something is drawn, so a
// later set_window changes the pixel it stands for.
void GraphicsCanvas::move_to(double x, double y) {
    cur_x_ = x;
    cur_y_ = y;
}

void GraphicsCanvas::line_to(double x, double y) {
    double px1, py1, px2, py2;
    to_pixel(cur_x_, cur_y_, px1, py1);
    to_pixel(x, y, px2, py2);
    draw_segment(px1, py1, px2, py2);
    // The position moves even when nothing was drawn. After a non-finite end, the next line draws
    // nothing either, until move_to supplies a finite start.
    cur_x_ = x;
    cur_y_ = y;
}

// The corners may be any two opposite ones. The current position is left alone, and each side
// starts the line style afresh.
void GraphicsCanvas::rectangle(double x1, double y1, double x2, double y2) {
    double ax, ay, bx, by;
    to_pixel(x1, y1, ax, ay);
    to_pixel(x2, y2, bx, by);
    draw_segment(ax, ay, bx, ay);
    draw_segment(bx, ay, bx, by);
    draw_segment(bx, by, ax, by);
    draw_segment(ax, by, ax, ay);
}

// Plots points along the curve instead of using draw_segment, so the line style does not apply.
// The current position is unchanged.
void GraphicsCanvas::ellipse(double x1, double y1, double x2, double y2) {
    double ax, ay, bx, by;
    to_pixel(x1, y1, ax, ay);
    to_pixel(x2, y2, bx, by);
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    const double cx = 0.5 * (ax + bx), cy = 0.5 * (ay + by);
    const double rx = 0.5 * std::abs(bx - ax), ry = 0.5 * std::abs(by - ay);
    // An outline wholly outside the viewport draws nothing.
    if (cx + rx < vx1_ - 1 || cx - rx > vx2_ + 1 || cy + ry < vy1_ - 1 || cy - ry > vy2_ + 1) return;
    const double perimeter = 2.0 * 3.141592653589793 * std::max(rx, ry);
    // About four points per pixel of the circle with the larger radius, so neighbouring points
    // leave no gaps: radii 100 and 50 give 4 * 628.3, cut to 2513 steps. The upper limit bounds
    // the work for huge outlines.
    const int steps = static_cast<int>(std::clamp(4.0 * perimeter, 8.0, 40000.0));
    for (int i = 0; i < steps; ++i) {
        const double phi = 2.0 * 3.141592653589793 * i / steps;
        plot(static_cast<int>(std::lround(cx + rx * std::cos(phi))),
             static_cast<int>(std::lround(cy + ry * std::sin(phi))), color_, true);
    }
}

int GraphicsCanvas::init_fonts() {
    fonts_->load();
    return fonts_->count;
}

// Reads the description from left to right into local values and stores them only at the end, so
// each failure leaves the previous selection. It does not load fonts itself: init_fonts or
// out_text must have done so.
int GraphicsCanvas::set_font(std::string_view description) {
    if (!fonts_->initialised || fonts_->count == 0) return -1;
    int height = 0, width = 0;
    bool bold = false;
    std::string name;
    for (std::size_t i = 0; i < description.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(description[i])));
        // The quoted name is taken as a whole, so its letters are not mistaken for options such as
        // h or w.
        if (c == 't' && i + 1 < description.size() && description[i + 1] == '\'') {
            const std::size_t end = description.find('\'', i + 2);
            if (end == std::string_view::npos) return -1;
            name = std::string(description.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == 'h' || c == 'w') {
            std::size_t j = i + 1;
            int v = 0;
            // The limit stops the number at five digits, which avoids overflow; further digits are
            // skipped as unknown characters. Without digits the value is 0, which for the height
            // means refusal below.
            while (j < description.size() && std::isdigit(static_cast<unsigned char>(description[j])) &&
                   v < 10000)
                v = 10 * v + (description[j++] - '0');
            (c == 'h' ? height : width) = v;
            i = j;
        } else {
            if (c == 'e') bold = true;
            ++i;
        }
    }
    if (height <= 0) return -1;
    std::string lower;
    for (char ch : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The name only matters if it contains "courier" or "mono", in any case; that choice overrides
    // bold. Other names give the sans face.
    int face = bold ? FACE_BOLD : FACE_SANS;
    if (lower.find("courier") != std::string::npos || lower.find("mono") != std::string::npos)
        face = FACE_MONO;
    // A missing bold or mono face falls back to sans; the call fails only if that is missing too.
    if (!fonts_->faces[face]) face = FACE_SANS;
    if (!fonts_->faces[face]) return -1;
    fonts_->face = face;
    fonts_->height = height;
    fonts_->width = width;
    return 0;
}

::FT_FaceRec_* GraphicsCanvas::sized_face(int face_index, int height, int width) {
    // The pixel size belongs to the shared face, and out_text resizes the mono one as well, so it
    // has to be set again before each use.
    FT_Face face = fonts_->faces[face_index];
    if (!face || height <= 0) return nullptr;
    // Turns the average glyph width into an em width: 6 / 0.55 rounds to 11. For no width, or the
    // mono face, 0 makes FreeType use the height for both.
    const FT_UInt em_width =
        width > 0 && face_index != FACE_MONO
            ? static_cast<FT_UInt>(std::max(1L, std::lround(width / SANS_WIDTH_SHARE)))
            : 0;
    if (FT_Set_Pixel_Sizes(face, em_width, static_cast<FT_UInt>(height)) != 0) return nullptr;
    return face;
}

double GraphicsCanvas::gtext_extent(std::string_view text) {
    if (!fonts_->initialised || fonts_->height <= 0) return 0;
    FT_Face face = sized_face(fonts_->face, fonts_->height, fonts_->width);
    if (!face) return 0;
    // The unit matrix in 16.16 fixed point. It is set explicitly because draw_text leaves its
    // rotation on the face, which would turn the advances as well.
    FT_Matrix identity{0x10000, 0, 0, 0x10000};
    FT_Vector origin{0, 0};
    FT_Pos advance = 0;
    for (unsigned char byte : text) {
        FT_Set_Transform(face, &identity, &origin);
        if (FT_Load_Char(face, cp1252_code_point(byte), FT_LOAD_DEFAULT) != 0) continue;
        advance += face->glyph->advance.x;
    }
    // Advances are in 1/64 pixel, so a sum of 640 is 10 pixels.
    return advance / 64.0;
}

void GraphicsCanvas::draw_text(std::string_view text, int face_index, int height, int width,
                               double x, double y, int tenths, PlatformColor color,
                               bool clip_to_viewport, double* end_x, double* end_y) {
    FT_Face face = sized_face(face_index, height, width);
    if (!face || !std::isfinite(x) || !std::isfinite(y)) return;
    // Keeps the conversion to 1/64 pixel and the later int pixel positions well within range.
    if (std::abs(x) > 1e6 || std::abs(y) > 1e6) return;
    const double angle = tenths / 10.0 * 3.141592653589793 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(std::lround(c * 0x10000));
    matrix.xy = static_cast<FT_Fixed>(std::lround(-s * 0x10000));
    matrix.yx = static_cast<FT_Fixed>(std::lround(s * 0x10000));
    matrix.yy = static_cast<FT_Fixed>(std::lround(c * 0x10000));
    // (x, y) is the upper left corner of the text; the baseline lies one
    // ascender below it, measured across the text direction.
    const double ascender = face->size->metrics.ascender / 64.0;
    // Unrotated text shifts straight down by the ascender. At 900 tenths s is 1 and c is 0, so the
    // shift is to the right instead.
    const double bx = x + s * ascender, by = y + c * ascender;  // y downwards
    FT_Vector pen;
    pen.x = static_cast<FT_Pos>(std::lround(bx * 64.0));
    // FreeType counts y upwards, so the pen is measured from the canvas bottom; the glyph's top is
    // turned back the same way below.
    pen.y = static_cast<FT_Pos>(std::lround((HEIGHT - by) * 64.0));
    for (unsigned char byte : text) {
        // Set again for each glyph because it carries the pen position, fractions of a pixel
        // included. FreeType applies the matrix to the advance too, so adding it moves the pen
        // along the rotated baseline.
        FT_Set_Transform(face, &matrix, &pen);
        if (FT_Load_Char(face, cp1252_code_point(byte), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int left = slot->bitmap_left, top = HEIGHT - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned q = 0; q < bm.width; ++q)
                    blend(left + static_cast<int>(q), top + static_cast<int>(r), color,
                          bm.buffer[r * bm.pitch + q], clip_to_viewport);
        }
        pen.x += slot->advance.x;
        pen.y += slot->advance.y;
    }
    // Takes the ascender shift off again, so the end is an upper left corner where following text
    // can join on.
    if (end_x) *end_x = pen.x / 64.0 - s * ascender;
    if (end_y) *end_y = HEIGHT - pen.y / 64.0 - c * ascender;
}

void GraphicsCanvas::out_gtext(std::string_view text) {
    if (!fonts_->initialised || fonts_->height <= 0) return;
    double px, py;
    to_pixel(cur_x_, cur_y_, px, py);
    // Preset to the start, because draw_text leaves the ends unwritten when it returns early; the
    // position then stays in place.
    double ex = px, ey = py;
    draw_text(text, fonts_->face, fonts_->height, fonts_->width, px, py, rotation_tenths_,
              text_color_, true, &ex, &ey);
    // The current position moves to the end of the text (back into window coordinates).
    if (window_set_ && std::isfinite(ex) && std::isfinite(ey)) {
        // The inverse of to_pixel: with a viewport of 100..500 and a window of 0..10, pixel 200
        // goes back to 2.5. For a viewport one pixel wide or high, the divisor becomes 1 instead
        // of 0.
        cur_x_ = wx1_ + (ex - vx1_) / (vx2_ - vx1_ == 0 ? 1 : vx2_ - vx1_) * (wx2_ - wx1_);
        const double f = (y_up_ ? vy2_ - ey : ey - vy1_) / (vy2_ - vy1_ == 0 ? 1 : vy2_ - vy1_);
        cur_y_ = wy1_ + f * (wy2_ - wy1_);
    } else if (!window_set_) {
        cur_x_ = ex - vx1_;
        cur_y_ = ey - vy1_;
    }
}

void GraphicsCanvas::set_text_position(int row, int col) {
    text_row_ = row;
    text_col_ = col;
}

void GraphicsCanvas::out_text(std::string_view text) {
    // Loads on demand, so cell text does not depend on an earlier init_fonts or set_font.
    fonts_->load();
    FT_Face face = fonts_->faces[FACE_MONO];
    if (face && FT_Set_Pixel_Sizes(face, 0, TEXT_FONT_PIXELS) == 0) {
        const int top = (text_row_ - 1) * CELL_HEIGHT;
        // Centres the line in the cell. The descender is negative in FreeType, hence the sign
        // change: an ascender of 10 and a depth of 3 put the baseline (12 + 10 - 3) / 2 = 9 pixels
        // below the top.
        const int baseline = top + (CELL_HEIGHT + static_cast<int>(face->size->metrics.ascender / 64) -
                                    static_cast<int>(-face->size->metrics.descender / 64)) / 2;
        // Null pointers restore the identity; a rotation left by graphics text in the mono face
        // would otherwise tilt the cells.
        FT_Set_Transform(face, nullptr, nullptr);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int left = (text_col_ - 1 + static_cast<int>(i)) * CELL_WIDTH;
            // Cells past the right edge end the loop, while those left of the canvas are only
            // skipped, since later ones may be visible.
            if (left >= WIDTH) break;
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte == ' ' || left + CELL_WIDTH <= 0) continue;
            if (FT_Load_Char(face, cp1252_code_point(byte), FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
            // Cell text is clipped to the canvas, not to the viewport, and is blended over what is
            // there without filling the cell background.
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned q = 0; q < bm.width; ++q)
                    blend(left + slot->bitmap_left + static_cast<int>(q),
                          baseline - slot->bitmap_top + static_cast<int>(r), text_color_,
                          bm.buffer[r * bm.pitch + q], false);
        }
    }
    // Advances by the full length even if no glyph was drawn; the row never changes, so long text
    // does not wrap.
    text_col_ += static_cast<int>(text.size());
}

bool GraphicsCanvas::save_image(const std::filesystem::path& file, int x1, int y1, int x2,
                                int y2) const {
    const int left = std::max(0, std::min(x1, x2)), right = std::min(WIDTH - 1, std::max(x1, x2));
    const int top = std::max(0, std::min(y1, y2)), bottom = std::min(HEIGHT - 1, std::max(y1, y2));
    // Returns before the file is opened, so a rectangle outside the canvas does not empty an
    // existing file.
    if (left > right || top > bottom) return false;
    const std::uint32_t w = static_cast<std::uint32_t>(right - left + 1);
    const std::uint32_t h = static_cast<std::uint32_t>(bottom - top + 1);
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
    const std::uint32_t row_size = (3 * w + 3) / 4 * 4;
    const std::uint32_t image_size = row_size * h;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    // File header, then the 40-byte information header: 24 bits, no compression.
    std::fwrite("BM", 1, 2, f);
    // The 54 bytes are the 14 of the file header plus the 40 of the information header. The whole
    // canvas gives 54 + 3600 * 800 = 2880054.
    put_u32(f, 54 + image_size);
    put_u32(f, 0);
    put_u32(f, 54);
    put_u32(f, 40);
    put_u32(f, w);
    // A positive height declares the rows as bottom-up, matching the loop below.
    put_u32(f, h);
    put_u16(f, 1);
    put_u16(f, 24);
    put_u32(f, 0);
    put_u32(f, image_size);
    put_u32(f, 2835);  // 72 dots per inch
    put_u32(f, 2835);
    put_u32(f, 0);
    put_u32(f, 0);
    // One buffer serves all rows; the padding at its end is never written and stays zero.
    std::vector<unsigned char> row(row_size, 0);
    for (int y = bottom; y >= top; --y) {  // bottom-up rows
        for (std::uint32_t i = 0; i < w; ++i) {
            const PlatformColor c = pixels_[static_cast<std::size_t>(y) * WIDTH + left + i];
            // The format stores blue first, the reverse of the byte order in PlatformColor.
            row[3 * i] = static_cast<unsigned char>(blue_of(c));
            row[3 * i + 1] = static_cast<unsigned char>(green_of(c));
            row[3 * i + 2] = static_cast<unsigned char>(red_of(c));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    // The error flag must be read while the file is open. Closing flushes buffered data and can
    // fail as well, so both results count.
    const bool written = std::ferror(f) == 0;
    return std::fclose(f) == 0 && written;
}

PlatformColor GraphicsCanvas::pixel(int x, int y) const {
    // A point outside the canvas reads as black and cannot be told from a black pixel.
    if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) return COLOR_BLACK;
    return pixels_[static_cast<std::size_t>(y) * WIDTH + x];
}

}  // namespace common
