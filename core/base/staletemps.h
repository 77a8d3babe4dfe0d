#pragma once
// The temporaries a file's writing leaves beside it when the writing
// process is killed part-way (see AtomicFile in fileio.h).

#include <string>

namespace sulka {

// Removes the temporaries AtomicFile left beside the file
// (".NAME.<pid>.<n>.tmp") whose process is no longer running. Files of any
// other name, and those of running processes, stay. Returns how many went.
int RemoveStaleTemporaries(const std::string& path);

}  // namespace sulka
