// The block cache over files in the blocked format.
#pragma once

void cache_init();
// Writes every changed block back to its file; returns a status.
int cache_flush_all();
