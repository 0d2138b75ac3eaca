// The result graph: axis layout and ranges, and the saved bitmap (header,
// curve colours where the curves run, white background, frame alone).
#include "bhe-analytic/result_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/paths.h"
#include "common/stop.h"
#include "test_support.h"

namespace {

using bhe::AxisLayout;

TEST(AxisLayout, ByTheValueRanges) {
    struct Case {
        int ncurve;
        bool points;
        double r1, r2;
        AxisLayout layout;
    };
    for (Case c : std::vector<Case>{
             {1, true, 1, 0, AxisLayout::group1_only},
             {2, true, 4, 1, AxisLayout::group1_left},
             {2, true, 4, 3, AxisLayout::shared},
             {2, true, 4, 0, AxisLayout::group1_only},  // a constant second group is not drawn
             {2, true, 1, 4, AxisLayout::group2_left},
             {2, true, 2, 4, AxisLayout::shared},  // r1 exactly half of r2: both groups drawn
             {2, true, 0, 0, AxisLayout::shared},
             {1, true, 0, 0, AxisLayout::group1_only},
             {2, false, 4, 1, AxisLayout::frame_only},
         }) {
        SCOPED_TRACE(testing::Message() << c.ncurve << " " << c.r1 << " " << c.r2);
        EXPECT_EQ(bhe::axis_layout(c.ncurve, c.points, c.r1, c.r2), c.layout);
    }
}

TEST(RoundRange, WidensOutwardsByTheWidth) {
    struct Case {
        double max, min, round_max, round_min;
    };
    for (Case c : std::vector<Case>{{0.0534, 0.0012, 0.054, 0.001},
                                    {0.5, 0.123, 0.5, 0.12},
                                    {7.43, 2.11, 7.5, 2.1},
                                    {37.2, 3.3, 37.2, 3.3},
                                    {11.5, 11.5, 12.1, 10.9},  // no width: 5 % around the value
                                    {0, 0, 0.01, -0.01}}) {
        SCOPED_TRACE(testing::Message() << c.max << " " << c.min);
        double mx = c.max, mn = c.min;
        bhe::round_range(mx, mn);
        EXPECT_NEAR(mx, c.round_max, 1e-12);
        EXPECT_NEAR(mn, c.round_min, 1e-12);
    }
}

// The saved picture, read back.
struct Bitmap {
    std::vector<unsigned char> bytes;
    int width = 0, height = 0;
    explicit Bitmap(const std::string& file) {
        const std::string s = bhe_test::read_file(file);
        bytes.assign(s.begin(), s.end());
        if (bytes.size() >= 54) {
            width = static_cast<int>(u32(18));
            height = static_cast<int>(u32(22));
        }
    }
    std::uint32_t u32(std::size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    }
    // Colour (red + 256 green + 65536 blue) of pixel (x, y), y downwards from the top.
    common::PlatformColor pixel(int x, int y) const {
        const std::size_t row = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
        const std::size_t at = 54 + row * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
        return bytes[at + 2] + 256 * bytes[at + 1] + 65536 * bytes[at];
    }
    bool color_near(common::PlatformColor color, int x, int y, int radius) const {
        for (int yy = std::max(0, y - radius); yy <= std::min(height - 1, y + radius); ++yy)
            for (int xx = std::max(0, x - radius); xx <= std::min(width - 1, x + radius); ++xx)
                if (pixel(xx, yy) == color) return true;
        return false;
    }
    int count(common::PlatformColor color) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += pixel(x, y) == color;
        return n;
    }
};

struct Curves {
    int ncurve = 1, ncol = 1, nplot = 0;
    std::vector<double> x, y1, y2;
};

// Draws the curves and reads the picture back.
Bitmap draw(const Curves& in, char choice, const std::string& name) {
    Curves c = in;
    common::GraphicsCanvas window;
    const std::array<std::string, 2> legend = {std::string(40, ' '), std::string(40, ' ')};
    bhe::ANAGRAFIK(c.ncurve, c.nplot, c.x, c.y1, c.y2, "EWS-Test", window,
                   common::fixed_length(name, 100), choice, c.ncol, legend);
    return Bitmap(name);
}

// Pixel position in the picture of window coordinates: x over -V..D+V onto
// columns 0..800, y over ymin-S..ymax+2S onto rows 400..10.
struct Axes {
    double D, V, ymin, ymax;
    int column(double log_days) const { return static_cast<int>(std::lround((log_days + V) / (D + 2 * V) * 800)); }
    int row(double y) const {
        const double S = (ymax - ymin) / 10;
        return static_cast<int>(std::lround(400 - (y - (ymin - S)) / (ymax + 2 * S - (ymin - S)) * 390));
    }
};

TEST(ResultGraph, OneGroupIsBlueWhereTheCurveRuns) {
    bhe_test::ScratchDirectory dir("graph_one");
    Curves c;
    c.nplot = 365;
    for (int j = 1; j <= 365; ++j) {
        c.x.push_back(j);
        c.y1.push_back(7 - std::log10(j));
    }
    c.y2 = c.y1;
    const Bitmap bmp = draw(c, 't', "EWS-Leistung.bmp");
    ASSERT_EQ(bmp.bytes.size(), 54u + 2404u * 601u);  // 801 x 601 pixels, rows of 2403 bytes padded
    EXPECT_EQ(bmp.bytes[0], 'B');
    EXPECT_EQ(bmp.bytes[1], 'M');
    EXPECT_EQ(bmp.width, 801);
    EXPECT_EQ(bmp.height, 601);
    EXPECT_EQ(bmp.bytes[28], 24);
    // Time axis: largest log10 is 2.56, so 4 decades; values 4.44 to 7 round to 4.4 .. 7.0.
    const Axes axes{4, 4.0 / 9, 4.4, 7.0};
    for (int day : {2, 5, 30, 100, 300}) {
        SCOPED_TRACE(day);
        const double y = 7 - std::log10(day);
        EXPECT_TRUE(bmp.color_near(common::COLOR_BLUE, axes.column(std::log10(day)), axes.row(y), 2));
    }
    // The left axis line of the group is blue too, and the rest is mostly white.
    EXPECT_TRUE(bmp.color_near(common::COLOR_BLUE, axes.column(0), axes.row(5.5), 1));
    EXPECT_EQ(bmp.pixel(790, 590), common::COLOR_WHITE);
    EXPECT_EQ(bmp.pixel(400, 500), common::COLOR_WHITE);
    EXPECT_GT(bmp.count(common::COLOR_WHITE), 801 * 601 * 8 / 10);
    EXPECT_EQ(bmp.count(common::COLOR_RED), 0);
    EXPECT_EQ(bmp.count(common::COLOR_CYAN), 0);
}

TEST(ResultGraph, SmallSecondGroupGoesOnTheRightAxisInCyan) {
    bhe_test::ScratchDirectory dir("graph_two");
    Curves c;
    c.ncurve = 2;
    c.ncol = 2;
    c.nplot = 100;
    for (int j = 1; j <= 100; ++j) {
        c.x.push_back(j);
        const double power = -5 + std::log10(j);  // group 1: -5 .. -3
        const double bottom = 11 + 0.1 * std::log10(j);  // group 2: 11 .. 11.2
        c.y2.insert(c.y2.end(), {power, bottom});
        c.y1.insert(c.y1.end(), {power + 0.5, bottom});
    }
    const Bitmap bmp = draw(c, 'u', "two.bmp");
    EXPECT_GT(bmp.count(common::COLOR_BLUE), 100);
    EXPECT_GT(bmp.count(common::COLOR_CYAN), 100);
    EXPECT_EQ(bmp.count(common::COLOR_RED), 0);
}

TEST(ResultGraph, SimilarGroupsShareTheLeftAxisInBlueAndRed) {
    bhe_test::ScratchDirectory dir("graph_shared");
    Curves c;
    c.ncurve = 2;
    c.ncol = 2;
    c.nplot = 50;
    for (int j = 1; j <= 50; ++j) {
        c.x.push_back(j);
        c.y2.insert(c.y2.end(), {10 - std::log10(j), 11 - std::log10(j)});
        c.y1 = c.y2;
    }
    const Bitmap bmp = draw(c, 'q', "shared.bmp");
    EXPECT_GT(bmp.count(common::COLOR_BLUE), 100);
    EXPECT_GT(bmp.count(common::COLOR_RED), 100);
    EXPECT_EQ(bmp.count(common::COLOR_CYAN), 0);
}

TEST(ResultGraph, ConstantValuesAndNoPointsStillGiveAPicture) {
    bhe_test::ScratchDirectory dir("graph_constant");
    Curves constant;
    constant.ncurve = 2;
    constant.ncol = 2;
    constant.nplot = 20;
    for (int j = 1; j <= 20; ++j) {
        constant.x.push_back(j);
        constant.y2.insert(constant.y2.end(), {11.5, 11.5});
    }
    constant.y1 = constant.y2;
    const Bitmap c = draw(constant, 'q', "constant.bmp");
    EXPECT_GT(c.count(common::COLOR_BLUE), 20);

    Curves none;  // end time 0: no points, the frame alone
    const Bitmap n = draw(none, 't', "none.bmp");
    ASSERT_EQ(n.width, 801);
    EXPECT_EQ(n.count(common::COLOR_BLUE), 0);
    EXPECT_GT(n.count(common::COLOR_BLACK), 200);
}

TEST(ResultGraph, NonFiniteValuesAreLeftOut) {
    bhe_test::ScratchDirectory dir("graph_nan");
    Curves c;
    c.nplot = 3;
    c.x = {1, 2, 3};
    c.y1 = {1, NAN, INFINITY};
    c.y2 = {1, 2, NAN};
    const Bitmap bmp = draw(c, 't', "nan.bmp");
    EXPECT_GT(bmp.count(common::COLOR_BLUE), 20);
}

TEST(ResultGraph, TimesBecomeLogarithms) {
    bhe_test::ScratchDirectory dir("graph_log");
    Curves c;
    c.nplot = 3;
    c.x = {0.1, 1, 1000};
    c.y1 = c.y2 = {1, 2, 3};
    common::GraphicsCanvas window;
    const std::array<std::string, 2> legend = {std::string(40, ' '), std::string(40, ' ')};
    bhe::ANAGRAFIK(1, 3, c.x, c.y1, c.y2, "EWS", window, common::fixed_length("log.bmp", 100), 't', 1, legend);
    EXPECT_NEAR(c.x[0], -1, 1e-15);
    EXPECT_EQ(c.x[1], 0);
    EXPECT_NEAR(c.x[2], 3, 1e-15);
}

TEST(ResultGraph, PictureThatCannotBeSavedStopsTheRun) {
    bhe_test::ScratchDirectory dir("graph_fail");
    Curves c;
    c.nplot = 2;
    c.x = {1, 2};
    c.y1 = c.y2 = {1, 2};
    try {
        draw(c, 't', "missing-directory/EWS-Leistung.bmp");
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(stop.message, " FEHLER: Bild missing-directory/EWS-Leistung.bmp konnte nicht gespeichert werden  !");
    }
}

TEST(StatusBar, NoFrameWindowNoStatusBar) { EXPECT_FALSE(bhe::STATUSBAR()); }

}  // namespace
