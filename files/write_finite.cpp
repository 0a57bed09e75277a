/*
 * Vets a write beforehand: scans the words for NaN or infinity, and looks up the target's file
 * type.
 */
#include "files/write_finite.hpp"

#include <sys/stat.h>

#include "files/word_check.hpp"
#include "lang/msg.hpp"

void write_refuse_not_finite()
{
    msg_error("The data hold a value that is not finite (NaN or infinite): nothing is written");
}

bool write_data_finite(const float* data, int64_t n)
{
    if (read_first_not_finite(data, n) < 0) return true;
    write_refuse_not_finite();
    return false;
}

bool write_goes_direct(const std::string& path)
{
    struct stat sb;
    // A path stat cannot find, such as a new file's, gives false.
    return ::stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode);
}
