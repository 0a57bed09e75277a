/*
 * Defines the smallest kBuildProfile: 256 * 1024 = 262144, a quarter of profile-1M's size.
 */
#include "lang/profile.hpp"

const BuildProfile kBuildProfile{"profile-256K", 262144, 2048, 90, 100};
