/*
 * Defines the largest kBuildProfile, where 720 is FIT_MAX, the highest linear prediction order.
 */
#include "lang/profile.hpp"

const BuildProfile kBuildProfile{"profile-16M", 16777216, 131072, 720, 1000};
