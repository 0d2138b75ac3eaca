// The result graph of bhe-analytic, drawn in the graphics window and saved as <stem>.bmp.
#pragma once

#include <array>
#include <span>
#include <string>

#include "common/graphics_canvas.h"

namespace bhe {

/// Whether the frame window's status bar is shown. The graphics window here
/// is a canvas without a frame window, so there is none.
bool STATUSBAR();

/// How the curve groups are put on the value axes.
enum class AxisLayout {
    frame_only,       ///< no points: the frame alone
    group1_only,      ///< group 1 on the left axis
    group1_left,      ///< group 1 on the left axis, group 2 on the right axis
    shared,           ///< both groups on the left axis, group 1 first
    group2_left,      ///< group 2 on the left axis, group 1 on the right axis
};

/// Chooses the layout from the value ranges r1, r2 of the two groups (r2 = 0
/// with one group or a group without finite values).
AxisLayout axis_layout(int NCURVE, bool has_points, double r1, double r2);

/// Widens a range outwards to 0.001, 0.01 or 0.1 by its width (none above 10);
/// an empty range first gets a small width around its value.
void round_range(double& maximum, double& minimum);

/// Draws the time graph (logarithmic time axis in days, one or two value
/// axes, up to two curve groups of a line through PLOTY2 and markers at
/// PLOTY1, legends and titles) and saves it as the picture. PLOTX becomes
/// log10 of the times and the right-axis group is converted in place. A
/// picture that cannot be saved is reported and stops the run.
void ANAGRAFIK(int NCURVE, int NPLOT, std::span<double> PLOTX, std::span<double> PLOTY1,
               std::span<double> PLOTY2, const std::string& STEM, common::GraphicsCanvas& window,
               const std::string& picture_name, char CHOICE, int NCOL,
               const std::array<std::string, 2>& LEGENDTEXT);

}  // namespace bhe
