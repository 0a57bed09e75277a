/*
 * Hands out one int32 buffer, zeroed only when first allocated; later users find earlier contents
 * in it.
 */
#include "proc/scratch.hpp"

#include <memory>

#include "lang/profile.hpp"

namespace {

int32_t* storage()
{
    static const std::unique_ptr<int32_t[]> words(new int32_t[kBuildProfile.mem_pro_1d]());
    return words.get();
}

} // namespace

int32_t* scratch_vector() { return storage(); }
int32_t scratch_vector_size() { return kBuildProfile.mem_pro_1d; }
