#pragma once
// Where an installed casemix keeps its files, as the build was configured
// (the GNU installation folders under the install prefix).

#include <string>

namespace casemix::settings {

// $sysconfdir/casemix/casemix.conf, e.g. /etc/casemix/casemix.conf.
std::string installedSettingsFile();
// $datadir/casemix/demo-tables/, e.g. /usr/share/casemix/demo-tables/.
std::string installedDemoTablesFolder();
// The library folder and the demo tables folder relative to the program's
// folder ("../lib/", "../share/casemix/demo-tables/"), so that an installed
// tree that was moved elsewhere still finds its parts.
std::string libraryFolderFromProgram();
std::string demoTablesFolderFromProgram();

}  // namespace casemix::settings
