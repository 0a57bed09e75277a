// The Zoom Box and its thumbnail.
#include "gui/zoom.hpp"

void box_zoom_open() {}
void box_zoom_close() {}
bool box_zoom_is_open() { return false; }
void box_zoom_set_readout(const char*, const char*, const char*) {}
void zoom_thumbnail_rectangle(int) {}
void box_zoom_reset_readout() {}
