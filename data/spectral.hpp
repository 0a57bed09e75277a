// The spectral parameters of the data sets in the work array, the
// parameters of the set saved in the DATA area, and the axis copies made
// when a plane or a line is taken out of a larger set.
#pragma once
#include <cstdint>
#include <string>

// A whole spectral width in Hz at start: 2000*pi as a float32.
constexpr float SPECW_DEFAULT = 6283.1855f;

struct SpectralParams {
    std::string version;      // c16, carried only
    std::string date;         // c16, carried only
    float freq = 0;           // $FREQ, proton frequency, MHz
    int32_t dim = 0;          // $DIM, 1, 2 or 3
    float absmax = 0;         // $ABSMAX; 0 = unknown, recompute when needed

    float freq_1d = 0;        // $FREQ_1D
    int32_t si1_1d = 0;       // $SI1_1D
    float max_1d = 0;         // absmax kept while another dimension is current
    float specw_1d = 0;       // $SPECW_1D, Hz
    float offset_1d = 0;      // $OFFSET_1D, Hz of the right-most point
    int32_t itype_1d = 0;     // $ITYPE_1D, 0 real, 1 complex
    int32_t along_1d = 0;     // axis the 1D set was last taken along (1 F1, 2 F2, 3 F3)
    int32_t coord1_1d = 0;    // first coordinate of that line
    int32_t coord2_1d = 0;    // second coordinate of that line

    float freq_1_2d = 0;      // $FREQ_1_2D
    float freq_2_2d = 0;      // $FREQ_2_2D
    int32_t size_2d = 0;      // si1_2d*si2_2d as last recomputed
    int32_t si1_2d = 0;       // $SI1_2D, rows (F1)
    int32_t si2_2d = 0;       // $SI2_2D, row length (F2)
    float max_2d = 0;
    float specw_1_2d = 0;     // $SPECW_1_2D
    float offset_1_2d = 0;    // $OFFSET_1_2D
    float specw_2_2d = 0;     // $SPECW_2_2D
    float offset_2_2d = 0;    // $OFFSET_2_2D
    int32_t itype_2d = 0;     // $ITYPE_2D, 0..3
    int32_t plane_axis = 0;   // $PLANE[1]: axis perpendicular to the last plane taken
    int32_t plane_number = 0; // index of the plane PLANE last took

    float freq_1_3d = 0;      // $FREQ_1_3D
    float freq_2_3d = 0;      // $FREQ_2_3D
    float freq_3_3d = 0;      // $FREQ_3_3D
    int32_t size_3d = 0;      // si1_3d*si2_3d*si3_3d as last recomputed
    int32_t si1_3d = 0;       // $SI1_3D
    int32_t si2_3d = 0;       // $SI2_3D
    int32_t si3_3d = 0;       // $SI3_3D
    float max_3d = 0;
    float specw_1_3d = 0;     // $SPECW_1_3D
    float offset_1_3d = 0;    // $OFFSET_1_3D
    float specw_2_3d = 0;     // $SPECW_2_3D
    float offset_2_3d = 0;    // $OFFSET_2_3D
    float specw_3_3d = 0;     // $SPECW_3_3D
    float offset_3_3d = 0;    // $OFFSET_3_3D
    int32_t itype_3d = 0;     // $ITYPE_3D, 0..7
    int32_t plane_index = 0;  // $PLANE[2]: the plane index last typed
};
extern SpectralParams g_spec;

// The data set saved in the DATA area. Frequencies, widths and offsets are
// kept as whole numbers (truncated toward zero).
struct DataAreaParams {
    int32_t size = 64;
    int32_t si1 = 0, si2 = 0, si3 = 0;
    int32_t dim = 1;
    int32_t itype = 0;
    // Kept exactly as the data set had them: a width truncated to whole Hz
    // would shift every ppm value after GET DATA.
    float freq = 0;
    float freq_1 = 0, freq_2 = 0, freq_3 = 0;
    float specw_1 = 0, specw_2 = 0, specw_3 = 0;
    float offset_1 = 0, offset_2 = 0, offset_3 = 0;
    int32_t lost = 1;         // 1: the DATA area holds nothing usable
};
extern DataAreaParams g_data_area;

// Writes every default of the spectral parameters, the DATA area record
// and the current unit; sets every WindowBuffer weight to 1.0. Start-up.
void spec_set_defaults();

// The itype of dimension dim (1, 2 or 3), as a reference to its field;
// any other dim gives itype_1d.
int32_t& spec_itype(int dim);
// Highest itype allowed in dimension dim: 1, 3 or 7.
int spec_itype_limit(int dim);

// Axis copies: width, offset, nucleus frequency and the zoom bounds of
// each axis. Sizes are never copied: the callers set them.
void axis_plane_from_3d(int axis);   // 2D parameters from the plane perpendicular to axis
void axis_line_from_3d(int axis);    // 1D parameters from 3D axis 1, 2 or 3
void axis_line_from_2d(int axis);    // 1D parameters from 2D axis 1 (column) or 2 (row)
void axis_save_to_data_area(int dim);
void axis_restore_from_data_area(int dim);
