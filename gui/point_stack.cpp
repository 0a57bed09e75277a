#include "gui/point_stack.hpp"

PointStack g_points;
