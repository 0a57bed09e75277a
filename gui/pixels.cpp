/*
 * Converts between centimetres, 0 to 1 fractions, window pixels and image bytes. Colour index
 * images can be brought to window size by disp_resample and then turned into pixel values by
 * disp_pack_pixels, while disp_map_point and disp_pointer_fraction are the outward and return way
 * for positions, both turning y over. Nothing here keeps state, so calls need no order, but the
 * caller must supply output buffers of sufficient size.
 */
#include "gui/pixels.hpp"

#include <cmath>

int disp_px_per_cm(int pixels, int millimetres)
{
    if (millimetres <= 0) return 0;
    // Multiplying first keeps the fraction until the single division: 1280 pixels on 338 mm give
    // 12800 / 338, so 37.
    return 10 * pixels / millimetres;
}

int disp_extent(float px_per_cm, float cm)
{
    // The single-precision operands multiplied without rounding the product
    // to single precision: 16.8 cm at 35 px/cm is 587.99997, so 587.
    double p = (double)px_per_cm * (double)cm;
    // Written as a negation so that not-a-number also gives 0.
    if (!(p > 0.0)) return 0;
    if (p > 32767.0) return 32767;   // X window sizes are 16-bit
    return (int)p;
}

PixelPoint disp_map_point(int width, int height, float x, float y)
{
    // The last pixel is width - 1, so 1.0 still lands inside. In a 101 by 51 window the point
    // (0.5, 1) is column 50, row 0.
    float w1 = (float)(width - 1), h1 = (float)(height - 1);
    float c = w1 * x;
    float r = h1 - h1 * y;
    // Far-off points are clamped to what X coordinates can hold.
    auto to_int = [](float v) {
        // Not-a-number and values beyond the int range must be caught before the cast, whose
        // result would be undefined.
        if (!(v == v)) return 0;
        if (v > 32767.0f) return 32767;
        if (v < -32768.0f) return -32768;
        return (int)v;
    };
    return {to_int(c), to_int(r)};
}

void disp_resample(const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h)
{
    if (src_w <= 0 || src_h <= 0) {
        for (long i = 0; i < (long)dst_w * dst_h; ++i) dst[i] = 0;
        return;
    }
    float fy = (float)src_h / (float)dst_h;
    float fx = (float)src_w / (float)dst_w;
    for (int j = 0; j < dst_h; ++j) {
        // Going from 3 rows to 6, fy is 0.5 and the rows taken are 0, 0, 1, 1, 2, 2. The clamp
        // below guards against rounding up to src_h.
        int sr = (int)(fy * (float)j);
        if (sr >= src_h) sr = src_h - 1;
        const uint8_t* row = src + (long)sr * src_w;
        uint8_t* out = dst + (long)j * dst_w;
        for (int k = 0; k < dst_w; ++k) {
            int sc = (int)(fx * (float)k);
            if (sc >= src_w) sc = src_w - 1;
            out[k] = row[sc];
        }
    }
}

bool disp_pack_pixels(const uint8_t* indices, const unsigned long* pixels, const ImageLayout& l, uint8_t* out)
{
    int bytes = l.bits_per_pixel / 8;
    if (l.bits_per_pixel % 8 != 0 || bytes < 1 || bytes > 4) return false;
    for (int j = 0; j < l.height; ++j) {
        // Rows start at multiples of bytes_per_line, so padding bytes at their ends are left as
        // they are.
        uint8_t* p = out + (long)j * l.bytes_per_line;
        const uint8_t* in = indices + (long)j * l.width;
        for (int k = 0; k < l.width; ++k) {
            // Larger indices use entry 64, so the pixel table needs 65 entries.
            unsigned idx = in[k] <= 64 ? in[k] : 64;
            unsigned long v = pixels[idx];
            for (int b = 0; b < bytes; ++b) {
                // For 0x123456 in 3 bytes, msb_first writes 12 34 56 and the other order 56 34 12.
                int shift = l.msb_first ? 8 * (bytes - 1 - b) : 8 * b;
                *p++ = (uint8_t)(v >> shift);
            }
        }
    }
    return true;
}

bool disp_pointer_fraction(int wx, int wy, int width, int height, float& x, float& y)
{
    if (width <= 0 || height <= 0 || wx < 0 || wx > width || wy < 0 || wy > height) {
        x = y = 0.0f;
        return false;
    }
    x = std::fmin((float)wx / (float)width, 1.0f);
    y = std::fmax(1.0f - (float)wy / (float)height, 0.0f);
    return true;
}

int disp_button_code(unsigned int state)
{
    constexpr unsigned kButton2 = 1u << 9, kButton3 = 1u << 10;
    // Modifiers count too: Button2 held with Shift is no longer equal to kButton2 and gives 1.
    unsigned s = state & 0x1FFFu;   // modifiers and the five buttons
    if (s == 0) return 0;
    if (s == kButton2) return 2;
    if (s == kButton3) return 3;
    return 1;
}

int disp_freeze_kind_type(int kind)
{
    switch (kind) {
    case 1: return WTYPE_1D;
    case 2: return WTYPE_IMAGE;
    case 3: return WTYPE_CONTOUR;
    case 4: return WTYPE_3D;
    default: return 0;
    }
}

// For the types disp_freeze_kind_type returns, the index is the kind less 1: kind 2 is type 21 and
// index 1.
int disp_freeze_counter_index(int window_type)
{
    switch (window_type) {
    case WTYPE_1D: return 0;
    case WTYPE_IMAGE: return 1;
    case WTYPE_CONTOUR: return 2;
    case WTYPE_3D: return 3;
    default: return -1;
    }
}

std::string disp_freeze_title(int window_type, int number)
{
    const char* name = "";
    switch (window_type) {
    case WTYPE_1D: name = "1D Display"; break;
    case WTYPE_IMAGE: name = "2D Display"; break;
    case WTYPE_CONTOUR: name = "Contour Plot"; break;
    case WTYPE_3D: name = "3D Display"; break;
    default: break;
    }
    return std::string(name) + " Frozen Number " + std::to_string(number);
}
