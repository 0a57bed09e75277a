#include "lang/dbarray.hpp"

void dbarray_close_all() {}
