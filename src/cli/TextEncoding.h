#pragma once
// The text encodings an input may come in. Requests reach the library, and
// responses the output, as UTF-8 only: a line in another encoding is either
// converted (when the user names its encoding) or reported and left out.

#include <cstddef>
#include <string>
#include <string_view>

namespace casemix::cli {

enum class InputEncoding { utf8, latin1 };

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (an overlong form, a surrogate or a code point beyond U+10FFFF
// included); std::string_view::npos for valid text.
size_t firstInvalidUtf8(std::string_view text);

// Appends text, read as ISO 8859-1 (every byte one character), as UTF-8.
void appendLatin1AsUtf8(std::string_view text, std::string& out);

// Puts the line into out in UTF-8: as it stands, or converted from Latin-1.
// False when a UTF-8 line is not valid UTF-8; *badByte (when given) then
// holds the offset of the first bad byte and out is left as it was.
bool decodeLine(std::string_view line, InputEncoding encoding, std::string& out, size_t* badByte = nullptr);

}  // namespace casemix::cli
