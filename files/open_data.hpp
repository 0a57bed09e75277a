// Opening an existing data file for reading. Only a regular file is data:
// a FIFO, a device or a directory is refused without blocking in open()
// (the file is opened non-blocking, looked at, and only then made
// blocking), so that neither a FIFO without a writer nor an endless device
// can hold a read command.
#pragma once
#include <cstdio>
#include <string>

// The descriptor, or -1: errno is set, and not_regular tells that the
// file exists but is no regular file. Prints nothing.
int file_open_data(const std::string& path, bool& not_regular);
// The same as a stream ("rb").
std::FILE* file_fopen_data(const std::string& path, bool& not_regular);
