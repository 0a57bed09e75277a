// The data directory (welcome text, help files, default macros, colour
// file): a build setting, overridden at run time by ORVU_DATADIR.
#pragma once
#include <string>
#include <string_view>

std::string datadir();
std::string datadir_path(std::string_view relative);
