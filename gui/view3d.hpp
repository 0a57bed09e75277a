// The 3D perspective display: the view settings, the projection from cube
// coordinates to the window or the plot page, and the cube drawing (frame,
// axis labels and the contour lines of its planes).
//
// Cube coordinates: x along F3 (the fastest axis), y along F2, z along F1,
// in points from the first point of the displayed window; along a complex
// axis a point is a complex pair.
#pragma once
#include <cstdint>
#include <string_view>

struct View3DParams {
    float alpha = 0.0f;       // ALPHA: rotation about z (F1), degrees
    float beta = 0.0f;        // BETA: rotation about y (F2), degrees
    float gama = 0.0f;        // GAMA: rotation about x (F3), degrees
    float offset3d_x = 0.3f;  // OFFSET3D: added to the projected horizontal coordinate
    float offset3d_y = 0.3f;  // ... to the projected vertical coordinate
    float offset3d_z = 0.3f;  // ... depth shift inside the perspective divisor
    float scale3d = 0.5f;     // SCALE3D: zoom of the projection
    float znot = 100.0f;      // ZNOT: viewing distance
    float cz = 20.0f;         // CZ: F1 edge of the cube, cm on the plot page
    int axis3d = 1;           // AXIS3D: plane families drawn (F1 1, F2 2, F3 4, summed)
};
extern View3DParams g_view3d;

// The projection. Every setter rebuilds the coefficients.
void view3d_init();
void view3d_set_alpha(float radians);
void view3d_set_beta(float radians);
void view3d_set_gamma(float radians);
void view3d_set_zoom(float z);
void view3d_set_axis_scales(float sx, float sy, float sz);
void view3d_set_offsets(float ox, float oy, float oz);
// pf := 1/znot above 1e-7, else 0 (a parallel projection).
void view3d_set_distance(float znot);
// (u, v): window coordinates on the screen, cm on the plot page. A point
// at or behind the eye is put far off on the same side instead of
// dividing by zero.
void view3d_project(float x, float y, float z, float& u, float& v);
// ALPHA, BETA, GAMA, SCALE3D, ZNOT and OFFSET3D into the projection.
void view3d_load_view();

// The 3D window.
int view3d_open_window(float width_cm, float height_cm, std::string_view title);
void view3d_close_window(int& slot);
void view3d_clear(int slot);
void view3d_show(int slot);
void view3d_line(int slot, float x1, float y1, float z1, float x2, float y2, float z2);
void view3d_text(int slot, float x, float y, float z, std::string_view text);
// At most 32768 points.
void view3d_polyline(int slot, int n, const float* x, const float* y, const float* z);
void view3d_plot_move(int unit, float x, float y, float z);
void view3d_plot_draw(int unit, float x, float y, float z);
void view3d_plot_text(int unit, std::string_view text, float x, float y, float z);

// What view3d_draw_cube draws. Windows are point indices from 1: [0] F1,
// [1] F2, [2] F3.
struct CubeView {
    int device = 0;          // 0 the screen window of slot, 99 the plot file
    int slot = 0;
    int32_t si1 = 0, si2 = 0, si3 = 0;
    float* cube = nullptr;
    int itype = 0;           // bit 0 F3, bit 1 F2, bit 2 F1 complex
    float scale = 1.0f;
    int axis3d = 1;
    float cx = 20.0f, cy = 20.0f, cz = 20.0f;
    int level = 8;
    int sign = 0;
    float loga = 1.0f;
    int ccolor = 1;
    int zoom = 0;
    int low[3] = {1, 1, 1};
    int high[3] = {1, 1, 1};
    int clear = 1;
    int64_t plane_room = -1;  // words a plane may take in the 2D area; -1 the whole area
};

// The frame, the labels and, unless scale is 0, the contour lines of the
// planes of the families of axis3d. absmax 0 becomes the largest |value|
// of the cube.
void view3d_draw_cube(const CubeView& view, float& absmax);

// A cross of half size s through (x, y, z), with the number beside it.
// Nothing when slot is 0.
void view3d_peak_marker(int slot, float x, float y, float z, float s, int number);
