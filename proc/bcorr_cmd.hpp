// What BCORR shares with the automatic correction's commands.
#pragma once

// BCORR once the algorithm 3 was chosen: reads the axis and corrects every
// line along it.
int bcorr_automatic_command();
