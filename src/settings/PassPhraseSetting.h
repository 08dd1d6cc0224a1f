#pragma once
// The table pass phrase is a setting, never part of the library: read at
// preparation and never logged, printed or put into a message.

#include <optional>
#include <string>

#include "settings/SettingLookup.h"

namespace casemix {

// The environment variable CASEMIX_TABLE_PASSPHRASE when it is set and not
// empty; otherwise the key tablePassPhrase of casemix.conf beside the loaded
// library, then of the installed $sysconfdir/casemix/casemix.conf. A
// settings file that is unsafe (others may write it, not a regular file,
// too large) stops the search with its reason. The failure lists the places
// looked at; it never holds the pass phrase.
settings::Setting tablePassPhraseSetting();

// The value of tablePassPhraseSetting(); none when no place gives one.
std::optional<std::string> readTablePassPhrase();

// The value of tablePassPhrase in a settings file of "key = value" lines
// ("#" starts a comment line); none when the file, the key or a value is
// missing, or the file is refused.
std::optional<std::string> readPassPhraseFile(const std::string& settingsFile);

// casemix.conf in the folder of the library holding this code (of the
// program, when the code is linked into it statically).
std::string settingsFileBesideLibrary();

}  // namespace casemix
