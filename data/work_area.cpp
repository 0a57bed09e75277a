#include "data/work_area.hpp"

void area_update_current_size() {}
void area_init() {}
