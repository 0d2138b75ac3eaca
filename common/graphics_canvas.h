// The graphics window: an in-memory raster canvas of fixed size.
//
// It offers the drawing operations a console-window graphics child window has:
// configuration, a clipping viewport, real window coordinates with y upwards,
// drawing / background / text colours as platform colour values
// (red + 256*green + 65536*blue), a 16-bit line-style mask, lines, ellipse and
// rectangle outlines, fonts chosen by description ("t'Arial'h10w6"), rotated
// graphics text, text at character cells, and saving a pixel rectangle as a
// 24-bit Windows bitmap. No window opens; the saved picture is the result.
// Text is drawn with FreeType: DejaVu Sans stands in for Arial, DejaVu Sans
// Bold for a bold description, DejaVu Sans Mono is the window's text font.
// Texts are code page 1252 bytes, as everywhere in the programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;  // a FreeType face

namespace common {

/// A colour as the platform writes it: red + 256*green + 65536*blue.
using PlatformColor = std::int32_t;

inline constexpr PlatformColor COLOR_BLACK = 0;
inline constexpr PlatformColor COLOR_WHITE = 16777215;
inline constexpr PlatformColor COLOR_BLUE = 16711680;
inline constexpr PlatformColor COLOR_RED = 255;
inline constexpr PlatformColor COLOR_CYAN = 16776960;

/// The configuration record of the graphics window; -1 asks the platform to choose.
struct WindowConfig {
    int numxpixels = -1;   ///< width, pixels
    int numypixels = -1;   ///< height, pixels
    int numtextcols = -1;  ///< text columns of the window's text font
    int numtextrows = -1;  ///< text rows of the window's text font
    int numcolors = -1;    ///< number of colours
    int fontsize = -1;     ///< text font cell: width in the high 16 bits, height in the low 16
    std::string title;     ///< window title
};

class GraphicsCanvas {
public:
    static constexpr int WIDTH = 1200;      ///< pixel width of the window
    static constexpr int HEIGHT = 800;      ///< pixel height of the window
    static constexpr int CELL_WIDTH = 6;    ///< text font cell width, pixels
    static constexpr int CELL_HEIGHT = 12;  ///< text font cell height, pixels
    static constexpr std::uint16_t LINE_SOLID = 0xFFFF;

    /// Where the DejaVu fonts are looked for.
    static constexpr const char* FONT_DIRECTORY = "/usr/share/fonts/truetype/dejavu";

    GraphicsCanvas();
    ~GraphicsCanvas();
    GraphicsCanvas(const GraphicsCanvas&) = delete;
    GraphicsCanvas& operator=(const GraphicsCanvas&) = delete;

    /// Requests a configuration. Accepted when every size is -1 or the
    /// canvas's own; otherwise the record is corrected to the actual values and
    /// false is returned, so that a second request with it succeeds. On success
    /// the record holds the actual pixel size, text cells and font cell size.
    bool configure(WindowConfig& config);
    /// Makes the window the active one (the canvas is always the only one).
    void activate() { active_ = true; }
    bool is_active() const { return active_; }

    /// Clips later drawing to the pixel rectangle (inclusive) and maps window
    /// coordinates into it.
    void set_viewport(int x1, int y1, int x2, int y2);
    /// Real coordinates filling the viewport: x1..x2 left to right, y1..y2
    /// bottom to top when `y_up`, else top to bottom.
    void set_window(bool y_up, double x1, double y1, double x2, double y2);

    void set_color(PlatformColor color) { color_ = color; }
    void set_bk_color(PlatformColor color) { bk_color_ = color; }
    void set_text_color(PlatformColor color) { text_color_ = color; }
    /// Fills the whole window with the background colour.
    void clear();
    /// Bit i of the mask (cycling along the line) sets whether pixel i is drawn.
    void set_line_style(std::uint16_t mask) { line_style_ = mask; }

    void move_to(double x, double y);
    /// A line from the current position to (x, y) in the drawing colour and
    /// line style; (x, y) becomes the current position. Non-finite ends draw nothing.
    void line_to(double x, double y);
    /// Outlines of the ellipse / rectangle inside the bounding box (window coordinates).
    void ellipse(double x1, double y1, double x2, double y2);
    void rectangle(double x1, double y1, double x2, double y2);

    /// Makes the fonts available: the number of font faces found (0 or less: none).
    int init_fonts();
    /// Selects the graphics text font by a description: t'name' the face,
    /// hN the height and wN the width in pixels, b or e bold. Returns 0, or -1
    /// when the description cannot be used (the previous font stays).
    int set_font(std::string_view description);
    /// Rotation of graphics text in tenths of a degree, counter-clockwise.
    void set_text_rotation(int tenths) { rotation_tenths_ = tenths; }
    /// Graphics text in the selected font, its upper left corner at the current
    /// position, clipped to the viewport; the position moves to its end.
    void out_gtext(std::string_view text);

    /// The length in pixels of `text` as out_gtext writes it in the selected
    /// font (its advance along the text direction); 0 when no font is selected.
    double gtext_extent(std::string_view text);

    /// Text cell (1-based row and column) of the next out_text.
    void set_text_position(int row, int col);
    /// Text in the window's text font and text colour at the text position;
    /// the column moves on by the text's length.
    void out_text(std::string_view text);

    /// Stores the pixels of the rectangle (inclusive corners, clipped to the
    /// window) as a 24-bit Windows bitmap. False when nothing could be written.
    bool save_image(const std::filesystem::path& file, int x1, int y1, int x2, int y2) const;

    /// The colour of one pixel (x to the right, y downwards from the top left).
    PlatformColor pixel(int x, int y) const;
    int width() const { return WIDTH; }
    int height() const { return HEIGHT; }

private:
    struct Fonts;
    void plot(int x, int y, PlatformColor color, bool clip_to_viewport);
    void blend(int x, int y, PlatformColor color, int coverage, bool clip_to_viewport);
    void to_pixel(double x, double y, double& px, double& py) const;
    void draw_segment(double px1, double py1, double px2, double py2);
    /// The face of the index at the pixel size of a description; nullptr when unusable.
    ::FT_FaceRec_* sized_face(int face_index, int height, int width);
    void draw_text(std::string_view text, int face, int height, int width, double x, double y,
                   int tenths, PlatformColor color, bool clip_to_viewport, double* end_x,
                   double* end_y);

    std::vector<PlatformColor> pixels_;
    std::unique_ptr<Fonts> fonts_;
    bool active_ = false;
    int vx1_ = 0, vy1_ = 0, vx2_ = WIDTH - 1, vy2_ = HEIGHT - 1;
    bool y_up_ = false;
    double wx1_ = 0, wy1_ = 0, wx2_ = WIDTH - 1, wy2_ = HEIGHT - 1;
    bool window_set_ = false;
    PlatformColor color_ = COLOR_WHITE;
    PlatformColor bk_color_ = COLOR_BLACK;
    PlatformColor text_color_ = COLOR_WHITE;
    std::uint16_t line_style_ = LINE_SOLID;
    double cur_x_ = 0, cur_y_ = 0;  ///< current position, window coordinates
    int rotation_tenths_ = 0;
    int text_row_ = 1, text_col_ = 1;
};

/// The Unicode code point of a code page 1252 byte (undefined bytes give U+FFFD).
char32_t cp1252_code_point(unsigned char byte);

}  // namespace common
