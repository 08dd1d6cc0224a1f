#pragma once
// casemix --version and casemix version: the program's version, and for the
// version command also the library it opens, the settings files it reads
// and the tables folder it would use.

#include <string>

namespace casemix::cli {

// "casemix 1.1.0": the version of the public header the program was built with.
const char* programVersionLine();

// Prints the program's version, then the library's path and version, the
// settings files and the tables folder chosen; kFailure when the library
// cannot be opened (the first line is printed all the same).
int runVersion(const std::string& pluginPath);

}  // namespace casemix::cli
