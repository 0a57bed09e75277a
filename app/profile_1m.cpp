/*
 * Defines kBuildProfile for 1024 * 1024 = 1048576; link one profile per program, since each
 * defines the same name.
 */
#include "lang/profile.hpp"

const BuildProfile kBuildProfile{"profile-1M", 1048576, 32768, 180, 100};
