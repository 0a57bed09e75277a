// Pixel arithmetic of the display windows, without X: sizes from
// centimetres, the 0..1 coordinate map, nearest-point resampling of colour
// index images, the packing of pixel values into an X image's memory
// layout, pointer fractions and button states. The X side only hands the
// results over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int WINDOW_SLOT_MAX = 9;
constexpr int POLYLINE_MAX = 2048;
constexpr int IMAGE_WINDOW_SIZE = 512;   // the 2D image window, whatever size is asked

// Window types of a slot.
constexpr int WTYPE_1D = 1, WTYPE_IMAGE = 21, WTYPE_CONTOUR = 22, WTYPE_3D = 3;

// trunc(10 * pixels / millimetres) in integers; 0 for a screen without a size.
int disp_px_per_cm(int pixels, int millimetres);
// trunc(px_per_cm * cm) of the single-precision values (16.8 cm at 35 px/cm is 587).
int disp_extent(float px_per_cm, float cm);

struct PixelPoint {
    int col, row;
};
// x from the left edge, y from the bottom, both 0..1.
PixelPoint disp_map_point(int width, int height, float x, float y);

// Nearest-point resampling: target row j takes source row
// trunc(src_h / dst_h * j), column k source column trunc(src_w / dst_w * k).
// dst holds dst_w * dst_h indices.
void disp_resample(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h);

// The memory layout of an X image in Z format.
struct ImageLayout {
    int width, height;
    int bits_per_pixel;   // 8, 16, 24 or 32
    int bytes_per_line;
    bool msb_first;       // byte order of the pixel values
};
// Writes the pixel value of each colour index (0..64) into out, laid out
// as the image describes. false for a pixel size this does not pack (the
// caller then puts the pixels one by one).
bool disp_pack_pixels(const uint8_t* indices, const unsigned long* pixels, const ImageLayout& layout,
                      uint8_t* out);

// Pointer at window pixel (wx, wy) of a window width x height: true with
// the fractions when it lies inside (edges included), else false and 0, 0.
bool disp_pointer_fraction(int wx, int wy, int width, int height, float& x, float& y);

// The button and modifier state of a pointer query: 0 nothing held, 2 only
// Button2, 3 only Button3, 1 anything else.
int disp_button_code(unsigned int state);

// Window type (1, 21, 22, 3) of FREEZE's kind 1..4; 0 for another kind.
int disp_freeze_kind_type(int kind);
// Index 0..3 of the freeze counter of a window type; -1 for another.
int disp_freeze_counter_index(int window_type);
// "1D Display Frozen Number 2" and the like.
std::string disp_freeze_title(int window_type, int number);
