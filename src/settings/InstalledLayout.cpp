#include "settings/InstalledLayout.h"

// The build defines these from its install folders.
#if !defined(CASEMIX_INSTALLED_SETTINGS_FILE) || !defined(CASEMIX_INSTALLED_DEMO_TABLES) || \
    !defined(CASEMIX_LIBRARY_FROM_PROGRAM) || !defined(CASEMIX_DEMO_TABLES_FROM_PROGRAM)
#error "the install folders are defined by the build"
#endif

namespace casemix::settings {

std::string installedSettingsFile() { return CASEMIX_INSTALLED_SETTINGS_FILE; }
std::string installedDemoTablesFolder() { return CASEMIX_INSTALLED_DEMO_TABLES; }
std::string libraryFolderFromProgram() { return CASEMIX_LIBRARY_FROM_PROGRAM; }
std::string demoTablesFolderFromProgram() { return CASEMIX_DEMO_TABLES_FROM_PROGRAM; }

}  // namespace casemix::settings
