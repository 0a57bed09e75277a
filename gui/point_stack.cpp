/*
 * Two parallel coordinate arrays share one count and must shift together, newest at index 0. A
 * click overwrites that entry, so a push comes first when the old point is to be kept. Taking a
 * window uses up the whole stack.
 */
#include "gui/point_stack.hpp"

#include <algorithm>

PointStack g_points;

void point_store(PointStack& p, int32_t x, int32_t y)
{
    if (p.npoint == 0) p.npoint = 1;
    p.pointx[0] = x;
    p.pointy[0] = y;
}

void disp_store_click_point(int32_t x, int32_t y) { point_store(g_points, x, y); }

void disp_store_button(int32_t code) { g_points.button = code; }

PointPush point_push(PointStack& p)
{
    if (p.npoint >= POINT_MAX) return PointPush::full;
    if (p.npoint <= 0) return PointPush::empty;
    // Copied from the end because the ranges overlap: 7, 4 becomes 7, 7, 4. The shift writes index
    // npoint, hence the test for a full stack.
    std::copy_backward(p.pointx, p.pointx + p.npoint, p.pointx + p.npoint + 1);
    std::copy_backward(p.pointy, p.pointy + p.npoint, p.pointy + p.npoint + 1);
    p.npoint += 1;
    return PointPush::ok;
}

void point_pop(PointStack& p)
{
    if (p.npoint <= 0) return;
    std::copy(p.pointx + 1, p.pointx + p.npoint, p.pointx);
    std::copy(p.pointy + 1, p.pointy + p.npoint, p.pointy);
    p.npoint -= 1;
}

bool point_take_window(PointStack& p, int& x_lo, int& y_lo, int& x_hi, int& y_hi)
{
    if (p.npoint < 2) return false;
    x_lo = std::min(p.pointx[0], p.pointx[1]);
    x_hi = std::max(p.pointx[0], p.pointx[1]);
    y_lo = std::min(p.pointy[0], p.pointy[1]);
    y_hi = std::max(p.pointy[0], p.pointy[1]);
    // Only the count is cleared; the old coordinates stay in the arrays.
    p.npoint = 0;
    return true;
}
