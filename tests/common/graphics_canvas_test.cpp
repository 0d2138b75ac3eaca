// The raster canvas: configuration, coordinates and clipping, line styles,
// outlines, text and the bitmap file.
#include "common/graphics_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using common::GraphicsCanvas;

// Binary mode keeps the bytes as stored, so the vector's size is the file's size. A file that
// cannot be opened gives an empty vector.
std::vector<unsigned char> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts four bytes together, lowest first. The top byte is made unsigned before its shift, because
// 0x80 or more moved up by 24 bits would run into the sign of an int. Nothing checks the range, so
// the caller has to check the size first.
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
unsigned u16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Both corners belong to the area, and the defaults take in the whole canvas. The comparison adds
// 1 for a match and 0 otherwise.
int count_color(const GraphicsCanvas& c, common::PlatformColor color, int x1 = 0, int y1 = 0,
                int x2 = GraphicsCanvas::WIDTH - 1, int y2 = GraphicsCanvas::HEIGHT - 1) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += c.pixel(x, y) == color;
    return n;
}

// A white canvas whose window maps [0, 1] x [0, 1] (y upwards) onto pixels 100..200.
struct WhiteCanvas : testing::Test {
    GraphicsCanvas canvas;
    void SetUp() override {
        // Set before clear, since the tests count on untouched pixels being white.
        canvas.set_bk_color(common::COLOR_WHITE);
        canvas.clear();
        canvas.set_viewport(100, 100, 200, 200);
        // From here x lands on 100 + 100x and y on 200 - 100y: (0.1, 0.1) becomes pixel (110,
        // 190).
        canvas.set_window(true, 0, 0, 1, 1);
        canvas.set_color(common::COLOR_BLUE);
    }
};

TEST(CanvasConfiguration, AcceptsItsOwnSizeAndCorrectsOthers) {
    GraphicsCanvas canvas;
    common::WindowConfig wanted;  // all -1: the platform chooses
    EXPECT_TRUE(canvas.configure(wanted));
    EXPECT_EQ(wanted.numxpixels, 1200);
    EXPECT_EQ(wanted.numypixels, 800);
    // The text grid follows from the font cell: 1200 / 6 = 200 columns and 800 / 12 = 66 whole
    // rows, with 8 pixels left over.
    EXPECT_EQ(wanted.numtextcols, 200);
    EXPECT_EQ(wanted.numtextrows, 66);
    // The width sits in the upper 16 bits and the height in the lower 16.
    EXPECT_EQ(wanted.fontsize >> 16, 6);
    EXPECT_EQ(wanted.fontsize & 0xFFFF, 12);

    common::WindowConfig odd;
    odd.numxpixels = -16;
    odd.numypixels = -96;
    // Negative sizes other than -1 are no free choice: the call refuses them, yet writes its own
    // size into the record.
    EXPECT_FALSE(canvas.configure(odd));
    EXPECT_EQ(odd.numxpixels, 1200);
    EXPECT_EQ(odd.numypixels, 800);
    EXPECT_TRUE(canvas.configure(odd));  // the corrected record is accepted
}

TEST_F(WhiteCanvas, WindowCoordinatesPointUpwards) {
    canvas.move_to(0, 0);
    canvas.line_to(1, 1);
    EXPECT_EQ(canvas.pixel(100, 200), common::COLOR_BLUE);  // (0, 0) at the bottom left
    EXPECT_EQ(canvas.pixel(200, 100), common::COLOR_BLUE);
    EXPECT_EQ(canvas.pixel(150, 150), common::COLOR_BLUE);
    // Columns 100 to 200 with both end points, one pixel in each, since the slope is exactly one.
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE), 101);
}

TEST_F(WhiteCanvas, LinesAreClippedToTheViewport) {
    canvas.move_to(-5, 0.5);
    canvas.line_to(5, 0.5);
    canvas.move_to(0.5, -1e300);  // far outside, and not finite beyond
    canvas.line_to(0.5, 1e300);
    // An end point that is not finite draws nothing. The total of 201 below would show any stray
    // pixel.
    canvas.line_to(NAN, 0.2);
    canvas.line_to(0.2, INFINITY);
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE, 100, 150, 200, 150), 101);
    // The row and the column have 101 pixels each and share (150, 150): 101 + 101 - 1 = 201.
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE), 201);
    EXPECT_EQ(canvas.pixel(99, 150), common::COLOR_WHITE);
    EXPECT_EQ(canvas.pixel(201, 150), common::COLOR_WHITE);
}

TEST_F(WhiteCanvas, LineStyleMaskDotsTheLine) {
    canvas.set_line_style(3);  // two pixels of every sixteen
    canvas.move_to(0, 0.5);
    canvas.line_to(0.31, 0.5);  // 32 pixels
    // Pixels 100 to 131 are two full periods of the 16-bit mask, with two bits set in each.
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE), 4);
    canvas.set_line_style(GraphicsCanvas::LINE_SOLID);
    // A different row (175), so the four dots stay and the counts add up.
    canvas.move_to(0, 0.25);
    canvas.line_to(0.31, 0.25);
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE), 4 + 32);
}

TEST_F(WhiteCanvas, OutlinesLeaveTheInsideAlone) {
    canvas.rectangle(0.1, 0.1, 0.3, 0.3);  // pixels 110..130
    EXPECT_EQ(canvas.pixel(110, 190), common::COLOR_BLUE);
    EXPECT_EQ(canvas.pixel(130, 170), common::COLOR_BLUE);
    EXPECT_EQ(canvas.pixel(120, 180), common::COLOR_WHITE);
    canvas.set_color(common::COLOR_RED);
    canvas.ellipse(0.5, 0.5, 0.9, 0.7);  // centre pixel (170, 140), radii 20 and 10
    EXPECT_EQ(canvas.pixel(190, 140), common::COLOR_RED);
    EXPECT_EQ(canvas.pixel(170, 130), common::COLOR_RED);
    EXPECT_EQ(canvas.pixel(170, 140), common::COLOR_WHITE);
    canvas.ellipse(NAN, 0, 1, 1);  // nothing, no failure
}

TEST(CanvasText, FontsByDescriptionAndRotation) {
    GraphicsCanvas canvas;
    canvas.set_bk_color(common::COLOR_WHITE);
    canvas.clear();
    EXPECT_EQ(canvas.set_font("t'Arial'h10w6"), -1);  // fonts not yet initialised
    EXPECT_EQ(canvas.gtext_extent("Zeit, Tage"), 0);
    // Stops the test here if fonts are missing, as the checks below need them.
    ASSERT_GE(canvas.init_fonts(), 3) << "DejaVu fonts missing in " << GraphicsCanvas::FONT_DIRECTORY;
    EXPECT_EQ(canvas.set_font("t'Arial'h10w6"), 0);
    const double small_extent = canvas.gtext_extent("Zeit, Tage");
    EXPECT_EQ(canvas.set_font("t'Arial'h20w8e"), 0);
    EXPECT_GT(canvas.gtext_extent("Zeit, Tage"), small_extent);
    EXPECT_EQ(canvas.set_font("no height"), -1);
    canvas.set_text_color(common::COLOR_BLACK);
    canvas.set_viewport(0, 0, 1199, 799);

    // Horizontal text: wider than high, right of and below the position.
    canvas.move_to(100, 100);
    canvas.out_gtext("Zeit, Tage");
    // Limits outside the canvas, so the first coloured pixel replaces all four.
    int left = 10000, right = -1, top = 10000, bottom = -1;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x)
            if (canvas.pixel(x, y) != common::COLOR_WHITE) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GE(left, 100);
    EXPECT_GE(top, 100);
    EXPECT_GT(right - left, 3 * (bottom - top));
    // The extent query gives the length the text takes, as drawn.
    EXPECT_NEAR(canvas.gtext_extent("Zeit, Tage"), right - left + 1, 2.0);

    // Rotated by 90 degrees: the text runs upwards from the position.
    canvas.clear();
    // The angle is in tenths of a degree.
    canvas.set_text_rotation(900);
    canvas.move_to(500, 500);
    canvas.out_gtext("Temperatur");
    // Reset, or the box of the horizontal text would be merged into this one.
    left = 10000, right = -1, top = 10000, bottom = -1;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x)
            if (canvas.pixel(x, y) != common::COLOR_WHITE) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_LE(bottom, 500);
    EXPECT_GT(bottom - top, 3 * (right - left));
}

TEST(CanvasText, CellTextInTheTextColour) {
    GraphicsCanvas canvas;
    canvas.set_bk_color(common::COLOR_WHITE);
    canvas.clear();
    canvas.set_text_color(common::COLOR_BLUE);
    // Row and column count from 1: x = (20 - 1) * 6 = 114, y = (6 - 1) * 12 = 60.
    canvas.set_text_position(6, 20);  // cell top left at (114, 60)
    // The literal is split because a C right after \xB0 would be read as another hex digit.
    canvas.out_text("Leistung,kW  \xB0" "C");
    // Fifteen characters of 6 pixels, one cell of 12 rows (60 to 71).
    EXPECT_GT(count_color(canvas, common::COLOR_BLUE, 114, 60, 114 + 6 * 15, 71), 20);
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE, 0, 0, 113, 799), 0);
    EXPECT_EQ(count_color(canvas, common::COLOR_BLUE, 0, 72, 1199, 799), 0);
    // Column 199 starts at x = 1188, which leaves room for two characters.
    canvas.set_text_position(1, 199);
    canvas.out_text("beyond the right edge");  // cut, no failure
}

TEST(CanvasBitmap, HeaderPaddingAndBottomUpRows) {
    GraphicsCanvas canvas;
    canvas.set_bk_color(common::COLOR_WHITE);
    canvas.clear();
    canvas.set_color(0x123456);  // red 0x56, green 0x34, blue 0x12
    canvas.move_to(10, 21);
    // A line of no length still sets its one pixel.
    canvas.line_to(10, 21);
    const auto file = std::filesystem::path(TEST_BINARY_DIR) / "canvas_test.bmp";
    ASSERT_TRUE(canvas.save_image(file, 10, 20, 12, 21));  // 3 x 2 pixels, inclusive
    const auto b = read_bytes(file);
    const std::size_t row = 12;  // 9 bytes padded to 12
    // 54 + 24 = 78 bytes. An assertion, because the reads below index without a check.
    ASSERT_EQ(b.size(), 54 + 2 * row);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), b.size());
    // The pixels follow the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 3u);
    // A positive height means that the rows are stored from the bottom up.
    EXPECT_EQ(u32(b, 22), 2u);
    EXPECT_EQ(u16(b, 26), 1u);
    EXPECT_EQ(u16(b, 28), 24u);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), 2 * row);
    // The first stored row is the bottom one (y = 21), its first pixel the line's.
    EXPECT_EQ(b[54], 0x12);
    // Bytes run blue, green, red.
    EXPECT_EQ(b[55], 0x34);
    EXPECT_EQ(b[56], 0x56);
    EXPECT_EQ(b[57], 0xFF);
    EXPECT_EQ(b[54 + 9], 0);  // padding
    // The second stored row is y = 20, which the line did not touch.
    EXPECT_EQ(b[54 + row], 0xFF);
    EXPECT_FALSE(canvas.save_image(file, 2000, 2000, 3000, 3000));  // nothing inside
    EXPECT_FALSE(canvas.save_image("/nonexistent-directory/x.bmp", 0, 0, 5, 5));
}

TEST(CanvasText, CodePage1252) {
    EXPECT_EQ(common::cp1252_code_point(0x41), U'A');
    EXPECT_EQ(common::cp1252_code_point(0xB0), U'\u00B0');
    EXPECT_EQ(common::cp1252_code_point(0xE4), U'\u00E4');
    // Here the code page departs from Unicode, while the three values above keep their number.
    // 0x81 is unassigned and gives the replacement character.
    EXPECT_EQ(common::cp1252_code_point(0x80), U'\u20AC');
    EXPECT_EQ(common::cp1252_code_point(0x81), U'\uFFFD');
}

}  // namespace
