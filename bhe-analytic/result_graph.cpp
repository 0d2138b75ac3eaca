// The result graph (see result_graph.h).
//
// The window is a fixed-size canvas. Ranges are taken over finite values only;
// a range without width gets a small one around its value, and a graph
// without points draws its frame alone, so that no label loop can run away.
// Labels are placed by the pixel length of their text: the time labels
// centred under their grid lines, the left labels ending before the axis
// line, and the value-axis title centred on the height of the frame.
#include "bhe-analytic/result_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace bhe {

namespace {

constexpr std::string_view FONT_SMALL = "t'Arial'h10w6";
constexpr std::string_view FONT_LEGEND = "t'Arial'h20w8e";
constexpr std::string_view DECADE_LABEL = "(I9)";
constexpr std::string_view LEFT_LABEL = "(F8.4)";
constexpr std::string_view RIGHT_LABEL = "(F7.4)";
constexpr std::uint16_t LINE_DOTTED = 3;
constexpr int MAX_LABELS = 100;  // the label loops step by a tenth of the range
constexpr double LABEL_GAP = 3;  // pixels between a left-axis label and the axis line

constexpr double START_MAXIMUM = double(1e-20f);
constexpr double START_MINIMUM = double(1e20f);

struct Range {
    double maximum = START_MAXIMUM;
    double minimum = START_MINIMUM;
    bool any = false;  ///< a finite value was seen
};

void extend(Range& r, std::span<const double> values, int c, int NCOL, int NPLOT) {
    for (int j = 0; j < NPLOT; ++j) {
        const double v = values[static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(NCOL) * j];
        if (!std::isfinite(v)) continue;
        r.any = true;
        r.maximum = std::max(r.maximum, v);
        r.minimum = std::min(r.minimum, v);
    }
}

std::string padded(const std::string& text, std::size_t n = 40) { return common::fixed_length(text, n); }

}  // namespace

bool STATUSBAR() { return false; }

AxisLayout axis_layout(int NCURVE, bool has_points, double r1, double r2) {
    if (!has_points) return AxisLayout::frame_only;
    if (r1 > r2 / 2 && r1 > 0) {
        if (r2 != 0 && r2 < r1 / 2) return AxisLayout::group1_left;
        if (r2 != 0) return AxisLayout::shared;
        return AxisLayout::group1_only;
    }
    if (r2 > 0 && r1 < r2 / 2) return AxisLayout::group2_left;
    // Both groups without width, or r1 exactly half of r2: both on the left axis.
    return NCURVE == 2 ? AxisLayout::shared : AxisLayout::group1_only;
}

void round_range(double& maximum, double& minimum) {
    if (!(maximum > minimum)) {
        const double v = maximum;
        const double half = std::max(0.05 * std::abs(v), 0.01);
        maximum = v + half;
        minimum = v - half;
    }
    const double w = maximum - minimum;
    double f;
    if (w <= 0.1)
        f = 1000;
    else if (w <= 1)
        f = 100;
    else if (w <= 10)
        f = 10;
    else
        return;
    maximum = std::ceil(f * maximum) / f;
    minimum = std::floor(f * minimum) / f;
}

void ANAGRAFIK(int NCURVE, int NPLOT, std::span<double> PLOTX, std::span<double> PLOTY1,
               std::span<double> PLOTY2, const std::string& STEM, common::GraphicsCanvas& window,
               const std::string& picture_name, char CHOICE, int NCOL,
               const std::array<std::string, 2>& LEGENDTEXT) {
    // 1. Window of the canvas's own size; a refused request is repeated with
    //    the values the canvas put into the record.
    common::WindowConfig config;
    config.numxpixels = common::GraphicsCanvas::WIDTH;
    config.numypixels = common::GraphicsCanvas::HEIGHT;
    config.numtextcols = -1;
    config.numtextrows = -1;
    config.numcolors = 256;
    config.fontsize = -1;
    config.title = padded(STEM.substr(0, std::min<std::size_t>(20, STEM.size())), 80);
    if (!window.configure(config)) window.configure(config);
    const int W = config.numxpixels, H = config.numypixels;
    const int cell_w = std::max(1, config.fontsize >> 16), cell_h = std::max(1, config.fontsize & 0xFFFF);
    const int cols = std::min(W / cell_w, config.numtextcols);
    const int rows = std::min(H / cell_h, config.numtextrows);
    window.activate();

    // 2. Logarithmic time axis.
    double m = START_MAXIMUM;
    for (int j = 0; j < NPLOT; ++j) {
        if (PLOTX[j] > 0) PLOTX[j] = std::log10(PLOTX[j]);
        m = std::max(m, PLOTX[j]);
    }
    const double D = std::trunc(double(1.2f) * m) + 1;
    const double V = D / 9;
    const double dx = V / 40;

    // 3. and 4. Value ranges and the axis of each group.
    Range g1, g2;
    extend(g1, PLOTY1, 1, NCOL, NPLOT);
    extend(g1, PLOTY2, 1, NCOL, NPLOT);
    if (NCURVE == 2) {
        extend(g2, PLOTY1, 2, NCOL, NPLOT);
        extend(g2, PLOTY2, 2, NCOL, NPLOT);
    }
    const double r1 = g1.maximum - g1.minimum;
    const double r2 = NCURVE == 2 && g2.any ? g2.maximum - g2.minimum : 0.0;
    const AxisLayout layout = axis_layout(NCURVE, NPLOT > 0 && g1.any, r1, r2);
    const int left = layout == AxisLayout::group2_left ? 2 : 1;

    // 5. and 6. Rounded ranges and scales.
    double ymin = 0, ymax = 1;
    double right_max = 0, right_min = 0;
    const bool two_axes = layout == AxisLayout::group1_left || layout == AxisLayout::group2_left;
    if (layout == AxisLayout::shared) {
        double l1 = g1.maximum, m1 = g1.minimum;
        round_range(l1, m1);
        ymax = g2.any ? std::max(l1, g2.maximum) : l1;
        ymin = g2.any ? std::min(m1, g2.minimum) : m1;
        round_range(ymax, ymin);
    } else if (layout != AxisLayout::frame_only) {
        const Range& l = left == 1 ? g1 : g2;
        ymax = l.maximum;
        ymin = l.minimum;
        round_range(ymax, ymin);
        if (two_axes) {
            const Range& r = left == 1 ? g2 : g1;
            right_max = r.maximum;
            right_min = r.minimum;
            round_range(right_max, right_min);
        }
    }
    const double S = (ymax - ymin) / 10;
    const double dy = S / 30;
    const double a = two_axes ? (right_max - right_min) / (ymax - ymin) : 1.0;
    const double b = two_axes ? right_min - ymin * a : 0.0;

    // 7. Frame.
    const int x_right = static_cast<int>(static_cast<float>(W) / 1.5f);
    window.set_viewport(0, 10, x_right, static_cast<int>(H * 0.5));
    window.set_color(common::COLOR_BLACK);
    window.set_bk_color(common::COLOR_WHITE);
    window.clear();
    window.set_window(true, -V, ymin - S, D + V, ymax + 2 * S);
    window.set_line_style(common::GraphicsCanvas::LINE_SOLID);
    window.move_to(0, ymin);
    window.line_to(D, ymin);
    window.set_line_style(LINE_DOTTED);
    window.set_text_color(common::COLOR_BLACK);
    window.init_fonts();
    window.set_font(FONT_SMALL);

    // Pixels of the frame and back: the viewport spans x_right pixels across
    // -V..D+V and the rows 10..y_bottom downwards across ymin-S..ymax+2S.
    const int y_bottom = static_cast<int>(H * 0.5);
    const double px_per_x = x_right / (D + 2 * V);
    const auto x_of_pixel = [&](double px) { return px / px_per_x - V; };
    const auto y_of_pixel = [&](double py) {
        return ymin - S + (y_bottom - py) / (y_bottom - 10) * 13 * S;
    };

    // 8. Decades, labelled 1, 10, 100, ... below the axis: each label is
    //    centred under its grid line, in the text row below the frame.
    window.set_text_rotation(0);
    const double label_top = (static_cast<int>(rows * 0.5) - 1) * cell_h;
    for (int i = 0; i < D; ++i) {
        window.move_to(i, ymin);
        window.line_to(i, ymax);
        const long long power = i <= 18 ? static_cast<long long>(std::pow(10.0, i) + 0.5)
                                        : std::numeric_limits<long long>::max();
        const std::string label(common::trim(common::format_line(DECADE_LABEL, {power})));
        const double half = window.gtext_extent(label) / 2;
        window.move_to(i - half / px_per_x, y_of_pixel(label_top));
        window.out_gtext(label);
    }

    // 9. Right end of the time axis and the minor ticks of each decade.
    window.set_line_style(common::GraphicsCanvas::LINE_SOLID);
    window.move_to(D, ymin);
    window.line_to(D, ymax);
    for (int i = 0; i <= static_cast<int>(D - 1); ++i)
        for (int k = 2; k <= 10; ++k) {
            const double x = i + std::log10(static_cast<double>(k));
            window.move_to(x, ymin);
            window.line_to(x, ymin - S / 10);
        }

    // 10. and 11. Value labels of the left axis (with dotted grid lines) and the right axis.
    window.set_line_style(LINE_DOTTED);
    window.set_text_rotation(0);
    // The left labels end a few pixels before the axis line, whatever their width.
    const double axis_pixel = V * px_per_x;
    for (int k = 0; k <= MAX_LABELS && ymin + k * S <= ymax; ++k) {
        const double y = ymin + k * S;
        window.move_to(D, y);
        window.line_to(0, y);
        const std::string label(common::trim(common::format_line(LEFT_LABEL, {y})));
        const double start = axis_pixel - LABEL_GAP - window.gtext_extent(label);
        window.move_to(x_of_pixel(start), y + S / 10);
        window.out_gtext(label);
    }
    if (two_axes)
        for (int k = 0; k <= MAX_LABELS && ymin + k * S < ymax; ++k) {
            const double y = ymin + k * S;
            window.move_to(D, y + S / 10);
            window.out_gtext(padded(common::format_line(RIGHT_LABEL, {y * a + b})));
        }

    // 12. Top of the frame.
    window.set_line_style(common::GraphicsCanvas::LINE_SOLID);
    window.move_to(0, ymax);
    window.line_to(D, ymax);

    // 13. to 15. The curve groups: line through PLOTY2, markers at PLOTY1.
    const auto at = [NCOL](std::span<double> v, int c, int j) -> double& {
        return v[static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(NCOL) * j];
    };
    const auto draw_group = [&](int c, common::PlatformColor color, double axis_x, bool squares,
                                int legend_col) {
        window.set_color(color);
        window.move_to(axis_x, ymin);
        window.line_to(axis_x, ymax);
        window.move_to(PLOTX[0], at(PLOTY2, c, 0));
        for (int j = 0; j < NPLOT; ++j) window.line_to(PLOTX[j], at(PLOTY2, c, j));
        for (int j = 0; j < NPLOT; ++j) {
            const double x = PLOTX[j], y = at(PLOTY1, c, j);
            if (squares)
                window.rectangle(x - dx, y - dy, x + dx, y + dy);
            else
                window.ellipse(x - dx, y - dy, x + dx, y + dy);
        }
        window.set_font(FONT_LEGEND);
        window.set_text_color(color);
        window.set_text_position(6, legend_col);
        window.out_text(padded(LEGENDTEXT[c - 1]));
    };
    if (layout != AxisLayout::frame_only) {
        draw_group(left, common::COLOR_BLUE, 0, false, 20);
        if (layout == AxisLayout::shared) draw_group(2, common::COLOR_RED, 2 * dx, false, 60);
        if (two_axes) {
            const int right = left == 1 ? 2 : 1;
            for (int j = 0; j < NPLOT; ++j) {
                at(PLOTY2, right, j) = ymin + (at(PLOTY2, right, j) - right_min) / a;
                at(PLOTY1, right, j) = ymin + (at(PLOTY1, right, j) - right_min) / a;
            }
            draw_group(right, common::COLOR_CYAN, D, true, 100);
        }
    }

    // 16. Titles of the value axis (upwards) and of the time axis.
    window.set_text_color(common::COLOR_BLACK);
    window.init_fonts();
    window.set_font(FONT_SMALL);
    window.set_color(common::COLOR_BLACK);
    window.set_text_rotation(900);
    std::string_view title = "       Temperatur, °C";
    if (CHOICE == 't') title = "       Erdwärme-Leistung, kW";
    if (CHOICE == 'u' || CHOICE == 'k') title = "       Erdwärme-Leistung,kW, Temperatur,°C";
    // The title runs upwards, centred on the height of the frame, so that it
    // lies inside the picture whatever the value range.
    const double title_start = 0.5 * (10 + y_bottom) + 0.5 * window.gtext_extent(title);
    window.move_to(-V / double(1.3f), y_of_pixel(title_start));
    window.out_gtext(title);
    window.set_text_position(static_cast<int>(rows * 0.5 + 2), static_cast<int>(cols * 0.5));
    window.out_text("Zeit, Tage");

    // 17. The picture.
    const std::string name(common::trim_right(picture_name));
    if (!window.save_image(name, 0, 0, x_right, static_cast<int>(H * 0.5 + 200)))
        common::stop_run(common::EXIT_ERROR,
                         " FEHLER: Bild " + name + " konnte nicht gespeichert werden  !");
}

}  // namespace bhe
