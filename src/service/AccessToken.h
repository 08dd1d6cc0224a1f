#pragma once
// The bearer token of --token-file. It is read once at start; it is never
// written anywhere (no log line, error body or document holds it).

#include <optional>
#include <string>
#include <string_view>

namespace casemix::service {

class AccessToken {
public:
    // Reads the token from file: its content without surrounding white
    // space. Refused, with reason saying why and what to do, when the file
    // cannot be read, is not a regular file, can be read or written by
    // users other than its owner and group, or holds no token, or a token
    // with white space or control characters inside.
    static std::optional<AccessToken> load(const std::string& file, std::string& reason);

    // Whether an Authorization header value ("Bearer <token>", the scheme
    // in any case) carries this token. The comparison takes the same time
    // whatever the token's content: it runs over the presented text only.
    bool admits(std::string_view authorization) const;

private:
    explicit AccessToken(std::string token) : token_(std::move(token)) {}
    std::string token_;
};

}  // namespace casemix::service
