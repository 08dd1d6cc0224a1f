#pragma once
// The table pass phrase is a setting, never part of the library: read at
// preparation and never logged, printed or put into a message.

#include <optional>
#include <string>

namespace casemix {

// The environment variable CASEMIX_TABLE_PASSPHRASE when it is set and not
// empty; otherwise the key tablePassPhrase of casemix.conf beside the loaded
// library. None when neither gives a value.
std::optional<std::string> readTablePassPhrase();

// The value of tablePassPhrase in a settings file of "key = value" lines
// ("#" starts a comment line); none when the file, the key or a value is missing.
std::optional<std::string> readPassPhraseFile(const std::string& settingsFile);

// casemix.conf in the folder of the library holding this code (of the
// program, when the code is linked into it statically).
std::string settingsFileBesideLibrary();

}  // namespace casemix
