/*
 * Holds the single settings record that the displays, plots and read-only variables share.
 */
#include "gui/display_params.hpp"

DisplayParams g_display;
