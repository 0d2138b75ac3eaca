// Plane and line point files of concentrations and of flow, heat and rock
// quantities. Both writers walk the cut in the same order: the axis of the
// larger extent first (the first-named one on ties), then the other.
#include "brisol/output/tecplot_files.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "brisol/input/word_splitters.h"
#include "brisol/model/batch_answers.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"

namespace brisol {
namespace {

// Axes of the grid: 0 rows (i), 1 columns (j), 2 layers (k).
struct CutOrder {
    // Numbers of the axes by their speed in walk_cut; they index lo, hi and idx as well.
    // write_zone and the name prefixes read the same array, which keeps headers and rows in one
    // order.
    std::array<int, 3> axis{};  // inner, middle, outer
    std::array<int, 3> lo{}, hi{};
    bool plane = true;
    // Both bounds are 1-based and inclusive: lo 3 and hi 7 give 5.
    int extent(int a) const { return hi[a] - lo[a] + 1; }
};

// Turns a cut's code and bounds into the walk order. The outer axis of a plane should span one
// index, because the zone record declares just the inner and middle extents.
CutOrder cut_order(const TecplotCut& cut) {
    CutOrder o;
    o.lo = {cut.i1, cut.j1, cut.k1};
    o.hi = {cut.i2, cut.j2, cut.k2};
    o.plane = cut.plane();
    const int nI = o.extent(0), nJ = o.extent(1), nK = o.extent(2);
    const char a = cut.code.empty() ? ' ' : cut.code[0];
    if (o.plane) {
        // Needs a second character in the code, so plane() may hold only for codes of two
        // characters.
        const char b = cut.code[1];
        // The longer axis runs inside: an xy cut of 5 rows and 8 columns gives {1, 0, 2}, so
        // columns vary fastest. On equal extents the columns come first for xy and yz, the rows
        // for xz.
        if (a == 'x' && b == 'y') o.axis = nJ >= nI ? std::array{1, 0, 2} : std::array{0, 1, 2};
        else if (a == 'x' && b == 'z') o.axis = nI >= nK ? std::array{0, 2, 1} : std::array{2, 0, 1};
        else o.axis = nJ >= nK ? std::array{1, 2, 0} : std::array{2, 1, 0};
    } else if (a == 'x') {
        o.axis = {0, 1, 2};
    } else if (a == 'y') {
        o.axis = {1, 0, 2};
    } else {
        // A vertical line; a blank or empty code ends here too, since it reads as ' ' above.
        o.axis = {2, 1, 0};
    }
    return o;
}

// The same axis number has two names: rows are H in a plane but X on a line, columns R or Y.
// Layers are Z in both.
const char* axis_name(int axis, bool plane) {
    static const char* planes[] = {"H", "R", "Z"};
    static const char* lines[] = {"X", "Y", "Z"};
    return plane ? planes[axis] : lines[axis];
}

// Calls visit(m, first, second, third coordinate) for the cut's cells in row
// order; cells of code 0 are skipped in capital mode.
template <class Visit>
int walk_cut(const CutOrder& o, const TecplotGrid& g, std::span<const int> codes, int capitals,
             Visit&& visit) {
    int written = 0;
    std::array<int, 3> idx{};
    // Nothing is reordered later, so this order is the order of the records in the file.
    const auto [in, mid, out] = o.axis;
    for (idx[out] = o.lo[out]; idx[out] <= o.hi[out]; ++idx[out])
        for (idx[mid] = o.lo[mid]; idx[mid] <= o.hi[mid]; ++idx[mid])
            for (idx[in] = o.lo[in]; idx[in] <= o.hi[in]; ++idx[in]) {
                const int i = idx[0], j = idx[1], k = idx[2];
                // 1-based cell number with columns fastest, then rows, then layers. With NROW = 3
                // and NCOL = 4, cell i = 2, j = 3, k = 2 gives ((1 * 3) + 1) * 4 + 3 = 19. Arrays
                // held per cell are read at m - 1.
                const int m = ((k - 1) * g.NROW + (i - 1)) * g.NCOL + j;
                // The test of capitals comes first, so codes may be an empty span when capitals is
                // 0; the layered writers rely on that.
                if (capitals != 0 && codes[m - 1] == 0) continue;
                auto coord = [&](int axis) {
                    // Row and column coordinates depend on one index, but the elevation is looked
                    // up per cell, so z can change along a row or column of the grid.
                    return axis == 0 ? g.x[i - 1] : axis == 1 ? g.y[j - 1] : g.z[m - 1];
                };
                visit(m, coord(in), coord(mid), coord(out));
                ++written;
            }
    return written;
}

int capital_rows(const CutOrder& o, const TecplotGrid& g, std::span<const int> codes) {
    return walk_cut(o, g, codes, 1, [](int, double, double, double) {});
}



// The ZONE record: planes declare I and J, lines and capital-mode point
// lists only I. `title` is the format's text from the title's number on.
void write_zone(common::UnitTable& units, int unit, const CutOrder& o, const TecplotGrid& g,
                std::span<const int> codes, int capitals, int period, int number,
                std::string_view number_edit, std::string_view after_title) {
    // after_title lands inside a quoted text of the format and brings the closing double quote of
    // the title, so it must hold no single quote. Period 12 and number 3 with edit I3 and the
    // ending of TECCONC give: ZONE T = "  12/  3 " I = and the count.
    const std::string head = "(1X,'ZONE T = \"',I4,'/'," + std::string(number_edit) + ",'" +
                             std::string(after_title) + "I = ',I4";
    if (capitals != 0) {
        units.write_record(unit, common::format_line(head + ",' F = Point')",
                                     {period, number, capital_rows(o, g, codes)}));
    } else if (o.plane) {
        units.write_record(unit, common::format_line(head + ",' J = ',I4,' F = Point')",
                                     {period, number, o.extent(o.axis[0]), o.extent(o.axis[1])}));
    } else {
        units.write_record(unit, common::format_line(head + ",' F = Point')", {period, number, o.extent(o.axis[0])}));
    }
}

// Component numbers start at 1 and must not exceed MAXCOMP.
bool listed(const std::array<int, MAXCOMP>& list, int c) { return list[c - 1] != 0; }

// The names of the columns a concentration row carries, by the list tests
// that decide the row's values.
std::vector<std::string_view> concentration_names(const ConcentrationColumns& cols) {
    // These tests must stay in step with concentration_values, or names and columns drift apart. A
    // component in several lists still gets one mobile column. The views point into cols, whose
    // texts have to outlive the result.
    const KOMPLIST& L = *cols.lists;
    std::vector<std::string_view> names;
    for (int c = 1; c <= cols.Ncomptot; ++c)
        if (listed(L.LIQLIST, c) || listed(L.GASLIST, c) || listed(L.SOLIDLIST, c))
            names.push_back(cols.COMPNAMES[c - 1]);
    // Immobile columns repeat the names of the liquid components; their place after the mobile
    // block is what tells them apart.
    if (cols.immobile == 1)
        for (int c = 1; c <= cols.ncomp; ++c)
            if (listed(L.LIQLIST, c)) names.push_back(cols.COMPNAMES[c - 1]);
    if (cols.phreeqc && !cols.phreeqc_names.empty())
        for (const std::string& n : cols.phreeqc_names) names.push_back(n);
    return names;
}

// The names joined as the files hold them: each name's first 11 characters
// (fixed-length texts, blank-padded), separated by quote, blank, quote and
// ended by the closing quote of the last name.
std::string joined_names(const std::vector<std::string_view>& names) {
    // The opening quote is left to the caller, whose prefix ends in an open label such as
    // "MOBIL/IM/PH: and so merges with the first name. For an empty list the result is a lone
    // quote, which closes that label.
    std::string text;
    for (std::size_t n = 0; n < names.size(); ++n) {
        if (n > 0) text += "\" \"";
        std::string name(names[n].substr(0, 11));
        name.resize(11, ' ');
        text += name;
    }
    return text + '"';
}

// The values of cell m in column order: mobile, immobile, PHREEQC.
// `replace_low` stores every value below -1e29 as -1e30.
void concentration_values(const ConcentrationColumns& cols, int cells, int m, bool replace_low,
                          std::vector<double>& row) {
    const KOMPLIST& L = *cols.lists;
    const int M = static_cast<int>(cols.phreeqc_names.size());
    const int NP = static_cast<int>(cols.phreeqc_cells.size());
    row.clear();
    for (int c = 1; c <= cols.Ncomptot; ++c) {
        // Values lie component after component, one per cell: with 100 cells, component 3 of cell
        // 7 is at index 2 * 100 + 6 = 206. The cast comes before the product so that large grids
        // do not overflow int.
        const double v = cols.C[static_cast<std::size_t>(c - 1) * cells + m - 1];
        // The liquid and gas test wins over the solid one, so a component in both is scaled as
        // mobile. Numbers above ncomp go out unscaled, and solids are divided by Fs instead of F.
        if (listed(L.LIQLIST, c) || listed(L.GASLIST, c)) row.push_back(c <= cols.ncomp ? v / cols.F : v);
        else if (listed(L.SOLIDLIST, c)) row.push_back(v / cols.Fs);
    }
    if (cols.immobile == 1)
        for (int c = 1; c <= cols.ncomp; ++c)
            if (listed(L.LIQLIST, c))
                row.push_back(cols.Cim[static_cast<std::size_t>(c - 1) * cells + m - 1] / cols.F);
    if (cols.phreeqc && M > 0) {
        int r = 0;
        // Finds the 1-based position of cell m among the PHREEQC cells, taking the first match; r
        // stays 0 for a cell that is not among them.
        for (int p = 0; p < NP; ++p)
            if (cols.phreeqc_cells[p] == m) { r = p + 1; break; }
        for (int q = 1; q <= M; ++q) {
            // R holds NP values per quantity: with NP = 5, quantity 2 at position 3 is index 1 * 5
            // + 2 = 7. A cell without PHREEQC results still gets M markers, so its row keeps the
            // full number of columns.
            const double v = r > 0 ? cols.R[static_cast<std::size_t>(q - 1) * NP + r - 1] : -1e30;
            // The marker is not divided by F, so that it stays exactly -1e30.
            row.push_back(v > -1e30 ? v / cols.F : -1e30);
        }
    }
    // Mends markers that were scaled above: -1e30 divided by an F of 2 is -5e29, which is below
    // the limit and goes back to -1e30. TECCONC asks for this; the layered files keep the scaled
    // value.
    if (replace_low)
        for (double& v : row)
            if (v < -1e29) v = -1e30;
}

}  // namespace

// Smaller magnitudes would need a three-digit exponent, which the E fields here have no normal
// room for. A NaN fails the comparison and passes through unchanged.
double tecplot_value(double v) { return std::fabs(v) < 1e-99 ? 0.0 : v; }

namespace {

// What a row format writes, item by item: `wide` fields of 1P,E16.8, each
// followed by `wide_gap` blanks and the last by `gap` more, then up to
// `most` fields of 1P,E12.5 two blanks apart; the record ends with its last
// field. A row of more items takes the format itself (it goes on in a new
// record).
struct RowLayout {
    // The text and the numbers describe the same record twice, for the two ways RowWriter::write
    // can take, so a change to one needs the same change to the other.
    std::string_view format;
    int wide, wide_gap, gap, most;
};

// Values start after 16 + 2 + 16 + 2 + 1 = 37 columns.
constexpr RowLayout PLANE_ROW{"(2(1P,E16.8,2X),1X,200(1P,E12.5,2X))", 2, 2, 1, 200};
constexpr RowLayout LINE_ROW{"(1P,E16.8,3X,200(1P,E12.5,2X))", 1, 3, 0, 200};
// The gap after the third coordinate is 2 + 10 = 12 blanks, the widest here; the buffer size in
// RowWriter::write counts on no more than that.
constexpr RowLayout CONC_BLOCK_ROW{"(3(1P,E16.8,2X),10X,200(1P,E12.5,2X))", 3, 2, 10, 200};
// Takes at most 15 values in one record; longer rows go through the format itself.
constexpr RowLayout FLOW_BLOCK_ROW{"(3(1P,E16.8,2X),1X,15(1P,E12.5,2X))", 3, 2, 1, 15};

// Writes value rows of one layout: the coordinates, then the values. The
// fields are formed straight into the record, which is kept from row to
// row.
class RowWriter {
  public:
    // The layout is kept by reference, so it must outlive the writer; the constants above do.
    explicit RowWriter(const RowLayout& layout)
        : layout_(layout), format_(common::edit_format(layout.format)) {}
    void write(common::UnitTable& units, int unit, std::span<const double> coords,
               std::span<const double> values) {
        const std::size_t count = coords.size() + values.size();
        // For a plane row the limit is 2 + 200 = 202 items. Beyond it the format has to start over
        // in a further record, which the direct path below cannot do.
        if (count > std::size_t(layout_.wide + layout_.most)) {
            items_.clear();
            for (double c : coords) items_.emplace_back(tecplot_value(c));
            for (double v : values) items_.emplace_back(tecplot_value(v));
            const std::size_t n = format_.write_into(items_, records_);
            for (std::size_t r = 0; r < n; ++r) units.write_record(unit, records_[r]);
            return;
        }
        // Each field at most 16 columns after at most 12 blanks; the blanks
        // are set 16 at a time and each field's scratch room lies within
        // what follows it or behind the record's end.
        const std::size_t room = count * 28 + 16;
        // The buffer only grows. Its size says nothing about the current record, whose length is
        // taken from p at the end.
        if (record_.size() < room) record_.resize(room);
        char* const start = record_.data();
        char* p = start;
        std::size_t item = 0;
        auto put = [&](double v) {
            const auto i = int(item++);
            if (i > 0) {
                // Blanks go before a field, not after it, so no record ends in blanks. In a plane
                // row item 1 gets 2, item 2 gets 2 + 1 = 3 and later items 2.
                const int blanks = i < layout_.wide ? layout_.wide_gap
                                   : i == layout_.wide ? layout_.wide_gap + layout_.gap
                                                       : 2;
                // Sets 16 blanks though p moves by fewer; the field written next covers the
                // surplus, and what sticks out behind the last field is cut off by the record
                // length.
                std::memset(p, ' ', 16);
                p += blanks;
            }
            p = i < layout_.wide ? common::put_e_field(p, tecplot_value(v), 16, 8, 1)
                                 : common::put_e_field(p, tecplot_value(v), 12, 5, 1);
        };
        for (double c : coords) put(c);
        for (double v : values) put(v);
        units.write_record(unit, std::string_view(start, std::size_t(p - start)));
    }

  private:
    const RowLayout& layout_;
    const common::EditFormat& format_;
    std::vector<common::FVal> items_;
    std::vector<std::string> records_;
    std::string record_;
};

// The writer of the plane or line rows and its row of one or two coordinates.
struct CutRows {
    RowWriter writer;
    bool plane;
    explicit CutRows(bool p) : writer(p ? PLANE_ROW : LINE_ROW), plane(p) {}
    void write(common::UnitTable& units, int unit, double c1, double c2,
               std::span<const double> values) {
        // A line row drops the second coordinate, so callers can pass both without asking which
        // kind of cut it is.
        const std::array<double, 2> coords{c1, c2};
        writer.write(units, unit, std::span(coords).first(plane ? 2 : 1), values);
    }
};

}  // namespace

// Sets up a new writer per call. The file writers below hold one CutRows over the whole walk
// instead and so reuse its buffer.
void write_tecplot_row(common::UnitTable& units, int unit, bool plane, double c1, double c2,
                       std::span<const double> values) {
    CutRows(plane).write(units, unit, c1, c2, values);
}

// Expects the unit to be open and closes it at the end. work needs room for one number per grid
// cell and returns the count of values written for each, 0 for cells outside the cut or skipped.
void TECCONC(std::span<const int> codes, int capitals, const TecplotGrid& grid,
             std::span<double> work, const TecplotCut& cut, common::UnitTable& units, int unit, int period,
             int output_number, const ConcentrationColumns& cols) {
    const CutOrder o = cut_order(cut);
    const int cells = grid.cells();

    // VARIABLES: the coordinate prefix, then one name per column a row carries.
    std::string text = " VARIABLES = ";
    // Names are taken in walk order, as the coordinates c1 and c2 of the rows are.
    if (o.plane) {
        text += std::string("\"") + axis_name(o.axis[0], true) + "\"      \"" +
                axis_name(o.axis[1], true) + "\" \"MOBIL/IM/PH:";
    } else {
        text += std::string("\"") + axis_name(o.axis[0], false) + "\" \"MOBIL/IM/PH:";
    }
    const std::vector<std::string_view> names = concentration_names(cols);
    text += " " + joined_names(names);
    // Pads short headers to 1000 characters; longer ones are kept whole.
    if (text.size() < 1000) text.resize(1000, ' ');
    units.write_record(unit, text);

    write_zone(units, unit, o, grid, codes, capitals, period, output_number, "I3", " \" ");

    // Values of each cell written, in column order.
    std::fill(work.begin(), work.begin() + cells, 0.0);
    std::vector<double> row;
    row.reserve(names.size());
    CutRows rows(o.plane);
    walk_cut(o, grid, codes, capitals, [&](int m, double c1, double c2, double) {
        concentration_values(cols, cells, m, true, row);
        work[m - 1] = static_cast<double>(row.size());
        rows.write(units, unit, c1, c2, row);
    });
    units.close(unit);
}

// Builds the 230-character label record with blanks in front, where TECFLOW puts its coordinate
// names. The kind selects the names, and the cut selects the spacing between them.
std::string tecflow_labels(int kind, std::string_view code) {
    static const std::array<const char*, 6> k1 = {"Hydr-head,m", "Drawdown,m", "Fresh-head,m",
                                                  "Wy,m/time", "Wx,m/time", "Wz,m/time"};
    static const std::array<const char*, 5> k11 = {"Pgas,barabs", "P-drop,bar", "Wy,m/time",
                                                   "Wx,m/time", "Wz,m/time"};
    static const std::array<const char*, 12> k2 = {
        "Pl,barabs", "Pl-drop,bar", "Pg,barabs", "Sw", "E-Gas,MJ/m3", "Wly,m/time",
        "Wlx,m/time", "Wlz,m/time", "Wgy,m/time", "Wgx,m/time", "Wgz,m/time", "Hydr-Head,m"};
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    static const std::array<const char*, 2> k4 = {"Temperature,\xB0" "C", "Temperature drop,K"};
    static const std::array<const char*, 2> k5 = {"Horic.Perm,mD", "vert.Transmissibility,mD/m"};
    const bool plane = code.size() == 2 && code[1] != ' ';
    // Index into the spacing tables: 0 for xy, 1 for xz, 2 for other planes, 3 for lines.
    const int group = !plane ? 3 : code == "xy" ? 0 : code == "xz" ? 1 : 2;
    std::span<const char* const> names;
    std::vector<int> blanks;
    switch (kind) {
        case 1:
            names = k1;
            blanks = std::array<std::vector<int>, 4>{std::vector{1, 2, 2, 2, 3}, {2, 2, 2, 2, 3},
                                                     {2, 1, 1, 3, 4}, {1, 1, 1, 2, 2}}[group];
            break;
        case 11:
            names = k11;
            blanks = std::array<std::vector<int>, 4>{std::vector{2, 2, 2, 2}, {2, 2, 3, 2},
                                                     {2, 2, 2, 2}, {1, 2, 3, 2}}[group];
            break;
        case 2:
            names = k2;
            blanks = group == 3 ? std::vector{3, 1, 7, 5, 2, 2, 2, 2, 2, 2, 2}
                                : std::vector{3, 1, 7, 3, 4, 3, 2, 2, 2, 2, 4};
            break;
        case 4:
            names = k4;
            blanks = {1};
            break;
        // Kind 5 and every kind not named above get the permeability labels.
        default:
            names = k5;
            blanks = {plane && group == 0 ? 1 : 2};
            break;
    }
    // The width matches the prefix of TECFLOW exactly: 11 characters of VARIABLES text plus 27 for
    // two plane axes make 38, plus 9 for one line axis make 20. Changing the blanks in either
    // place shifts the labels or overwrites them.
    std::string text(plane ? 38 : 20, ' ');
    for (std::size_t n = 0; n < names.size(); ++n) {
        text += std::string("\"") + names[n] + "\"";
        // There is one gap fewer than names in kinds 1, 11 and 2, so nothing is added after the
        // last name.
        if (n < blanks.size()) text.append(static_cast<std::size_t>(blanks[n]), ' ');
    }
    text.resize(230, ' ');
    return text;
}

namespace {

// The values of a cell from blocks of one value per cell.
TecplotCellValues from_blocks(std::span<const double> work, int nvar, int cells) {
    // Copies the span, not the numbers, so the storage behind work must live as long as the
    // returned function. Quantity v fills its own block: with 50 cells, v = 2 and m = 4 read index
    // 103.
    return [work, nvar, cells](int m, std::span<double> row) {
        for (int v = 0; v < nvar; ++v)
            row[std::size_t(v)] = work[static_cast<std::size_t>(v) * cells + m - 1];
    };
}

}  // namespace

void TECFLOW(std::span<const int> codes, int capitals, int nvar, const TecplotGrid& grid,
             std::span<const double> work, const TecplotCut& cut, common::UnitTable& units, int unit,
             int period, int output_number, int kind) {
    TECFLOW(codes, capitals, nvar, grid, from_blocks(work, nvar, grid.cells()), cut, units, unit,
            period, output_number, kind);
}

// Expects an open unit, closes it at the end, and calls values once per cell written.
void TECFLOW(std::span<const int> codes, int capitals, int nvar, const TecplotGrid& grid,
             const TecplotCellValues& values, const TecplotCut& cut, common::UnitTable& units,
             int unit, int period, int output_number, int kind) {
    const CutOrder o = cut_order(cut);
    std::string text = tecflow_labels(kind, cut.code);
    std::string coords = " VARIABLES=";
    if (o.plane) {
        coords += std::string("\"") + axis_name(o.axis[0], true) + "\"         \"" +
                  axis_name(o.axis[1], true) + "\"            ";
    } else {
        coords += std::string("\"") + axis_name(o.axis[0], false) + "\"      ";
    }
    // Overwrites the leading blanks in place, so the labels keep their columns.
    text.replace(0, coords.size(), coords);
    units.write_record(unit, text);

    write_zone(units, unit, o, grid, codes, capitals, period, output_number,
               output_number < 10 ? "I1" : "I2", "\"  ");

    // One row serves all cells, so values must set all nvar entries; an entry left out would
    // repeat the previous cell's number.
    std::vector<double> row(static_cast<std::size_t>(nvar));
    CutRows rows(o.plane);
    walk_cut(o, grid, codes, capitals, [&](int m, double c1, double c2, double) {
        values(m, row);
        rows.write(units, unit, c1, c2, row);
    });
    units.close(unit);
}


namespace {

// Block order of an axis-order code: inner, middle, outer axis (0 rows,
// 1 columns, 2 layers); false for a code outside the six.
bool block_order(int axis_code, const TecplotGrid& g, int k1, int k2, CutOrder& o) {
    // The three digits are the ranks of layers, rows and columns, 1 being the outermost loop. For
    // 231 the layers are second, the rows third and the columns first, which gives inner rows,
    // middle layers, outer columns: {0, 2, 1}.
    switch (axis_code) {
        case 123: o.axis = {1, 0, 2}; break;
        case 132: o.axis = {0, 1, 2}; break;
        case 213: o.axis = {1, 2, 0}; break;
        case 231: o.axis = {0, 2, 1}; break;
        case 312: o.axis = {2, 1, 0}; break;
        case 321: o.axis = {2, 0, 1}; break;
        // Leaves o as it was; the callers then write no block records, but still go on to the
        // layer files.
        default: return false;
    }
    o.lo = {1, 1, k1};
    o.hi = {g.NROW, g.NCOL, k2};
    return true;
}

// Layer files run the columns outside and the rows inside.
CutOrder layer_order(const TecplotGrid& g, int k) {
    // Rows inside agree with write_layer_zone, which declares I = NROW and J = NCOL; the two must
    // change together.
    CutOrder o;
    o.axis = {0, 1, 2};
    o.lo = {1, 1, k};
    o.hi = {g.NROW, g.NCOL, k};
    return o;
}

std::string zone_number_edit(int n) { return n < 10 ? "I1" : n < 100 ? "I2" : "I3"; }

// The block takes number NLAY + 1, one above the highest layer, so it differs from the zone
// numbers of the layer files. With 9 layers it is 10, and the edit widens to I2.
void write_block_zone(common::UnitTable& units, int unit, const CutOrder& o, int period, int NLAY) {
    units.write_record(unit, common::format_line(
        "(1X,'ZONE T = \"',I4,'/'," + zone_number_edit(NLAY + 1) +
            ",' \" I = ',I4,' J = ',I4,' K = ',I4,' F = Point')",
        {period, NLAY + 1, o.extent(o.axis[0]), o.extent(o.axis[1]), o.extent(o.axis[2])}));
}

void write_layer_zone(common::UnitTable& units, int unit, const TecplotGrid& g, int period, int k) {
    units.write_record(unit, common::format_line(
        "(1X,'ZONE T = \"',I4,'/'," + zone_number_edit(k) + ",' \" I = ',I4,' J = ',I4,' F = Point')",
        {period, k, g.NROW, g.NCOL}));
}

// Opens a file of the layered output; a file that cannot be opened is named.
bool open_layered(State& state, int unit, const std::string& path) {
    if (state.units.open(unit, path, common::OpenStatus::replace) == 0) return true;
    common::console::write_line(" Cannot open " + path + ": " + state.units.last_error());
    return false;
}

const char* name_of_axis(int axis) { return axis_name(axis, true); }

}  // namespace

// Cuts the file name at its first dot and ignores dots in directories: out/run.a.tec with k = 3
// gives out/run_lay3.dat, and ../res gives ../res_lay3.dat.
std::string layer_file_name(std::string_view path, int k) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', name_start);
    const std::string_view stem = dot == std::string_view::npos ? path : path.substr(0, dot);
    return std::string(stem) + "_lay" + std::to_string(k) + ".dat";
}

// Gets the layer range from the batch file or from the console. A negative k1 means the block file
// alone: with 5 layers, -2 and 4 return layers 2 to 4 and layer_files false.
LayerRange tecplot_layer_range(State& state, int NLAY, int& batch_flag) {
    LayerRange r{1, NLAY, true};
    auto valid = [&](int k1, int k2) {
        // The sign is only a switch, so the range test uses the magnitude; 0 is refused.
        const int a = k1 < 0 ? -k1 : k1;
        return 1 <= a && a <= k2 && k2 <= NLAY;
    };
    int k1 = 1, k2 = NLAY;
    bool typed = false;
    if (batch_flag != 0 && state.STEUERCOM.IBATCH != 0) {
        const int unit = state.EINHEITCOM.batchunit;
        const int status = state.units.read_list(unit, {k1, k2});
        // At the end of the batch file the full range is taken without a question, and batch
        // answering stays on.
        if (status == common::IO_END) {
            k1 = 1;
            k2 = NLAY;
        } else if (status != common::IO_OK || !valid(k1, k2)) {
            // An unusable answer turns batch answering off both for the caller and in the State,
            // and this same call continues with the console question.
            batch_flag = 0;
            state.STEUERCOM.IBATCH = 0;
            keep_batch_copy(state);
            state.units.backspace(unit);
            common::console::write_line(common::list_directed_line(
                {"ERROR in BATCH-file at TECPLOT-layering ", ", Go on in dialog mode     !"}));
            typed = true;
        }
    } else {
        typed = true;
    }
    if (typed) {
        // With a single layer there is nothing to ask; the answer is fixed as block file only.
        if (NLAY <= 1) {
            k1 = -1;
            k2 = 1;
        } else {
            for (;;) {
                common::console::write_line(
                    " Input layer-no.: k1, k2 ? (default=1,kmax, data storing from layer k1 to layer k2)");
                common::console::write_line(
                    " If k1 < 0, then NO LAYERED TECPLOT-FILES, (k1 = abs(k1) for the following routine !");
                const std::optional<std::string> line = common::console::read_line();
                // Reset on every pass, because a refused answer may already have changed one of
                // the two. A blank line or end of input therefore accepts the full range.
                k1 = 1;
                k2 = NLAY;
                if (!line || line->find_first_not_of(' ') == std::string::npos) break;
                std::string text = *line;
                text.resize(80, ' ');
                common::LOWER80(text);
                Words10 words;
                LESZEILE80(text, words);
                if (common::read_list(words[0], {k1}) == common::IO_OK &&
                    common::read_list(words[1], {k2}) == common::IO_OK && valid(k1, k2))
                    break;
                common::console::ask_again();
            }
        }
        // Only answers not taken from the batch file are recorded. k1 goes out with its sign, so
        // reading the record back makes the same choice about layer files.
        batch_record(state, {k1, k2, "                       ! Tecplot, from layer k1 to k2"});
    }
    r.k1 = k1 < 0 ? -k1 : k1;
    r.k2 = k2;
    r.layer_files = k1 > 0;
    return r;
}

void TECLAYCONC(State& state, int unit, const TecplotGrid& grid, const ConcentrationColumns& cols,
                const std::string& path, int period, int& batch_flag, std::span<double> work,
                int axis_code) {
    // Asked before the file is opened, so the batch answer is used up even if opening fails.
    const LayerRange r = tecplot_layer_range(state, grid.NLAY, batch_flag);
    const int cells = grid.cells();
    const std::string names = joined_names(concentration_names(cols));
    std::vector<double> row;
    RowWriter rows(CONC_BLOCK_ROW);
    auto fill_work = [&] { std::fill(work.begin(), work.begin() + cells, 0.0); };

    // Without the block file no layer files are tried either, whereas a layer file that fails to
    // open is merely skipped.
    if (!open_layered(state, unit, path)) return;
    CutOrder o;
    if (block_order(axis_code, grid, r.k1, r.k2, o)) {
        state.units.write_record(unit, std::string(" VARIABLES = \"") + name_of_axis(o.axis[0]) +
                                           "\"         \"" + name_of_axis(o.axis[1]) +
                                           "\"               \"" + name_of_axis(o.axis[2]) +
                                           "\"  \"MOBILE/IM/PHREEQC:" + names);
        write_block_zone(state.units, unit, o, period, grid.NLAY);
        fill_work();
        walk_cut(o, grid, {}, 0, [&](int m, double c1, double c2, double c3) {
            concentration_values(cols, cells, m, false, row);
            work[m - 1] = static_cast<double>(row.size());
            const std::array<double, 3> coords{c1, c2, c3};
            rows.write(state.units, unit, coords, row);
        });
    }
    state.units.close(unit);

    if (!r.layer_files || grid.NLAY == 1) return;
    for (int k = r.k1; k <= r.k2; ++k) {
        if (!open_layered(state, unit, layer_file_name(path, k))) continue;
        state.units.write_record(unit, " VARIABLES = \"R\"         \"H\"  \"MOBILE/IM/PHREEQC:" + names);
        write_layer_zone(state.units, unit, grid, period, k);
        // Cleared for each file, so after the loop work holds the counts of the last layer file
        // written and 0 for the other layers.
        fill_work();
        walk_cut(layer_order(grid, k), grid, {}, 0, [&](int m, double x, double y, double) {
            concentration_values(cols, cells, m, false, row);
            work[m - 1] = static_cast<double>(row.size());
            // The walk delivers the row coordinate first, but the header names R before H, so the
            // pair is swapped.
            const std::array<double, 2> coords{y, x};
            rows.write(state.units, unit, coords, row);
        });
        state.units.close(unit);
    }
}

void TECLAYFLOW(State& state, int unit, const TecplotGrid& grid, const std::string& path,
                int period, int& batch_flag, std::span<const double> work, int nvar,
                std::string_view labels, int axis_code) {
    TECLAYFLOW(state, unit, grid, path, period, batch_flag, from_blocks(work, nvar, grid.cells()),
               nvar, labels, axis_code);
}

// Expects the first quantity name in labels at index 56, behind room for three coordinate names.
// Unlike TECFLOW it opens and closes the files itself.
void TECLAYFLOW(State& state, int unit, const TecplotGrid& grid, const std::string& path,
                int period, int& batch_flag, const TecplotCellValues& values, int nvar,
                std::string_view labels, int axis_code) {
    const LayerRange r = tecplot_layer_range(state, grid.NLAY, batch_flag);
    std::vector<double> row(static_cast<std::size_t>(nvar));
    RowWriter rows(FLOW_BLOCK_ROW);
    auto values_of = [&](int m) { values(m, row); };
    std::string text(labels);
    text.resize(230, ' ');

    if (!open_layered(state, unit, path)) return;
    CutOrder o;
    if (block_order(axis_code, grid, r.k1, r.k2, o)) {
        std::string block = text;
        // The new prefix is exactly 56 characters long, so the quantity names stay where they are.
        block.replace(0, 56, std::string(" VARIABLES=\"") + name_of_axis(o.axis[0]) + "\"            \"" +
                                 name_of_axis(o.axis[1]) + "\"               \"" +
                                 name_of_axis(o.axis[2]) + "\"         ");
        state.units.write_record(unit, block);
        write_block_zone(state.units, unit, o, period, grid.NLAY);
        walk_cut(o, grid, {}, 0, [&](int m, double c1, double c2, double c3) {
            values_of(m);
            const std::array<double, 3> coords{c1, c2, c3};
            rows.write(state.units, unit, coords, row);
        });
    }
    state.units.close(unit);

    if (!r.layer_files || grid.NLAY == 1) return;
    // The layer files name two coordinates: the labels move 20 positions left.
    std::string layer = text;
    const std::size_t last = layer.find_last_not_of(' ');
    // If nothing stands at or beyond index 56, the whole rest of the record is moved.
    const std::size_t end = last == std::string::npos || last < 56 ? 230 : last + 1;
    const std::string moved = layer.substr(56, end - 56);
    // If the labels end at index 155, 100 characters move to 36 to 135, and the next line blanks
    // the leftover tail at 136 to 155.
    layer.replace(36, moved.size(), moved);
    layer.replace(36 + moved.size(), 20, std::string(20, ' '));
    // This prefix has 36 characters and ends where the moved labels begin.
    layer.replace(0, 36, " VARIABLES=\"R\"            \"H\"       ");
    layer.resize(230, ' ');
    for (int k = r.k1; k <= r.k2; ++k) {
        if (!open_layered(state, unit, layer_file_name(path, k))) continue;
        state.units.write_record(unit, layer);
        write_layer_zone(state.units, unit, grid, period, k);
        walk_cut(layer_order(grid, k), grid, {}, 0, [&](int m, double x, double y, double) {
            values_of(m);
            const std::array<double, 2> coords{y, x};
            rows.write(state.units, unit, coords, row);
        });
        state.units.close(unit);
    }
}

}  // namespace brisol
