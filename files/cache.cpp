/*
 * Initialising does nothing, and a flush reports status 0 at once.
 */
#include "files/cache.hpp"

void cache_init() {}
int cache_flush_all() { return 0; }
