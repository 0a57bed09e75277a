// Associative arrays kept in dbm files.
#pragma once

// Closes every dbm file bound with DBOPEN (at exit, so nothing is lost).
void dbarray_close_all();
