// The work array and its data areas.
#pragma once

// Recomputes the word count of the current data set from its sizes; the
// dispatcher calls it before every command.
void area_update_current_size();
// Allocates the work array from the build profile; called once at start-up.
void area_init();
