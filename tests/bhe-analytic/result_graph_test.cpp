// The result graph: axis layout and ranges, and the saved bitmap (header,
// curve colours where the curves run, white background, frame alone).
#include "bhe-analytic/result_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ------------------------------------------------------------ label layout
// Measured on the saved picture: where the grid lines, the axis line and the
// text ink actually are. Text is drawn in black and blended into white, so
// its pixels are grey; curves and axis lines have colours of their own.

bool grey(common::PlatformColor c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r == g && g == b && c != common::COLOR_WHITE;
}

// Groups of neighbouring positions (a gap of more than `gap` starts a new one).
std::vector<std::pair<int, int>> clusters(const std::vector<int>& sorted, int gap) {
    std::vector<std::pair<int, int>> out;
    for (int v : sorted) {
        if (out.empty() || v - out.back().second > gap) out.push_back({v, v});
        out.back().second = v;
    }
    return out;
}

struct Layout {
    int axis = -1;                     // column of the left axis line (blue)
    std::vector<int> decades;          // columns of the dotted decade lines
    std::vector<int> grid_rows;        // rows of the value grid (dotted) and the frame lines
};

Layout measure(const Bitmap& bmp) {
    Layout l;
    int best = 0;
    for (int x = 0; x < 400; ++x) {
        int n = 0;
        for (int y = 10; y <= 400; ++y) n += bmp.pixel(x, y) == common::COLOR_BLUE;
        if (n > best) best = n, l.axis = x;
    }
    // The frame rows: between the top and bottom solid lines.
    std::vector<int> rows;
    for (int y = 10; y <= 400; ++y) {
        int n = 0;
        for (int x = l.axis + 5; x < 700; ++x) n += bmp.pixel(x, y) == common::COLOR_BLACK;
        if (n > 40) rows.push_back(y);
    }
    l.grid_rows = rows;
    const int top = rows.front(), bottom = rows.back();
    for (int x = l.axis + 3; x < 800; ++x) {
        int n = 0;
        for (int y = top + 3; y <= bottom - 3; ++y) n += bmp.pixel(x, y) == common::COLOR_BLACK;
        if (n > 20 && n < 200) l.decades.push_back(x);  // not the solid line at the end
    }
    return l;
}

struct LabelCase {
    const char* what;
    char choice;
    int ncurve;
    int days;
    double (*group1)(int day);
    double (*group2)(int day);
    const char* title;
};

// The time labels stand centred under their grid lines (the first under the
// axis line), the left labels end before the axis line, and the value-axis
// title is drawn whole inside the frame, for ranges that put it below the
// frame or labels of two digits and a sign.
TEST(ResultGraph, LabelsAndTitlesStandWhereTheyBelong) {
    const LabelCase cases[] = {
        {"power 4.4..7", 't', 1, 365, [](int d) { return 7 - std::log10(d); }, nullptr,
         "Erdw\xE4rme-Leistung, kW"},
        {"temperature 12..37", 'q', 1, 1000, [](int d) { return 12 + 25 * std::log10(d) / 3; },
         nullptr, "Temperatur, \xB0" "C"},
        {"power -5..-3, bottom on the right", 'u', 2, 100,
         [](int d) { return -5 + std::log10(d); }, [](int d) { return 11 + 0.1 * std::log10(d); },
         "Erdw\xE4rme-Leistung,kW, Temperatur,\xB0" "C"},
        {"shared axis 0.5..3", 'k', 2, 20, [](int d) { return 3 - std::log10(d); },
         [](int d) { return 2.5 - std::log10(d); }, "Erdw\xE4rme-Leistung,kW, Temperatur,\xB0" "C"},
    };
    // The length of a title's ink, as the selected font writes it.
    common::GraphicsCanvas fonts;
    ASSERT_GT(fonts.init_fonts(), 0);
    ASSERT_EQ(fonts.set_font("t'Arial'h10w6"), 0);
    bhe_test::ScratchDirectory dir("graph_labels");
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        Curves curves;
        curves.ncurve = curves.ncol = c.ncurve;
        curves.nplot = c.days;
        for (int d = 1; d <= c.days; ++d) {
            curves.x.push_back(d);
            curves.y2.push_back(c.group1(d));
            if (c.group2) curves.y2.push_back(c.group2(d));
        }
        curves.y1 = curves.y2;
        const Bitmap bmp = draw(curves, c.choice, "labels.bmp");
        const Layout l = measure(bmp);
        ASSERT_GT(l.axis, 0);
        const int bottom = l.grid_rows.back();

        // Time labels: ink below the time axis, one cluster per decade.
        std::vector<int> ink;
        for (int x = 0; x <= 800; ++x)
            for (int y = bottom + 10; y <= 400; ++y)
                if (grey(bmp.pixel(x, y))) {
                    ink.push_back(x);
                    break;
                }
        std::vector<int> lines = {l.axis};
        lines.insert(lines.end(), l.decades.begin(), l.decades.end());
        const auto labels = clusters(ink, 4);
        ASSERT_EQ(labels.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double centre = 0.5 * (labels[i].first + labels[i].second);
            EXPECT_NEAR(centre, lines[i], 2.0) << "decade " << i;
        }

        // Left labels: ink left of the axis in every grid row, none from the axis line on.
        for (const auto& [first, last] : clusters(l.grid_rows, 1)) {
            const int gy = first;
            int left_ink = 0, under_axis = 0;
            for (int y = gy - 5; y <= gy + 8; ++y) {
                if (y >= first - 1 && y <= last + 1) continue;  // the grid row itself
                for (int x = l.axis - 60; x < l.axis - 1; ++x) left_ink += grey(bmp.pixel(x, y));
                for (int x = l.axis - 1; x <= l.axis + 12; ++x) under_axis += grey(bmp.pixel(x, y));
            }
            EXPECT_GT(left_ink, 5) << "row " << gy;
            EXPECT_EQ(under_axis, 0) << "row " << gy;
        }

        // The title: its ink in a band left of the labels, away from both frame edges.
        std::vector<int> title_rows;
        for (int y = 0; y <= 600; ++y)
            for (int x = 8; x <= 22; ++x)
                if (grey(bmp.pixel(x, y))) {
                    title_rows.push_back(y);
                    break;
                }
        ASSERT_FALSE(title_rows.empty());
        EXPECT_GT(title_rows.front(), 11);
        EXPECT_LT(title_rows.back(), 399);
        EXPECT_NEAR(title_rows.back() - title_rows.front(), fonts.gtext_extent(c.title), 4.0);
    }
}

TEST(StatusBar, NoFrameWindowNoStatusBar) { EXPECT_FALSE(bhe::STATUSBAR()); }

}  // namespace
