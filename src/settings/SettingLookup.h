#pragma once
// One setting looked up in its places in order: an environment variable,
// then each settings file. The first place that gives a value wins; a file
// that is refused stops the search, so an unsafe file is never passed over
// silently for a later one.

#include <optional>
#include <string>
#include <vector>

namespace casemix::settings {

struct Setting {
    std::optional<std::string> value;
    // Where the value came from: the variable's name or the file's path.
    std::string source;
    // No value: why, listing every place looked at ("CASEMIX_TABLES is not
    // set; /usr/lib/casemix.conf does not exist; ..."), or the refusal.
    // Never holds a value.
    std::string failure;
    // No value because a settings file was refused (failure says why).
    bool refused = false;
    // The warnings about the files read (one that others may read).
    std::vector<std::string> warnings;
};

// environmentVariable may be null for none; an empty variable counts as not set.
Setting lookUpSetting(const char* environmentVariable, const std::string& key, const std::vector<std::string>& files);

// The settings files every casemix part reads, in order: casemix.conf in
// libraryFolder (the folder of the loaded library), then the installed
// $sysconfdir/casemix/casemix.conf.
std::vector<std::string> settingsFiles(const std::string& libraryFolder);

// The warnings about these files (one that others may read), for a program
// to show; the library itself writes no messages.
std::vector<std::string> settingsWarnings(const std::vector<std::string>& files);

}  // namespace casemix::settings
