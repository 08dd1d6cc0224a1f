#pragma once
// The pass phrase of the enciphered reference tables is a setting, never a
// constant of the library.

#include <optional>
#include <string>

namespace casemix {

// The environment variable CASEMIX_TABLE_PASSPHRASE when set, otherwise the
// key tablePassPhrase of casemix.conf beside the library; none when neither.
std::optional<std::string> readTablePassPhrase();

}  // namespace casemix
