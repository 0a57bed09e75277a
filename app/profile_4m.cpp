/*
 * Defines kBuildProfile with FIT_MAX 360, half of profile-16M's, so order-720 fits exceed it.
 */
#include "lang/profile.hpp"

const BuildProfile kBuildProfile{"profile-4M", 4194304, 32768, 360, 1000};
