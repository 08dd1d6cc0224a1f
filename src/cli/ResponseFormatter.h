#pragma once
// How responses are written out: as they come (JSON lines), or as CSV
// result rows.

#include <string>
#include <string_view>

namespace casemix::cli {

class ResponseFormatter {
public:
    virtual ~ResponseFormatter() = default;
    // Written once before the first response.
    virtual void header(std::string& out) const = 0;
    // response is the plug-in's text; key names the spell.
    virtual void format(std::string_view response, const std::string& key, std::string& out) const = 0;
};

class JsonLinesFormatter : public ResponseFormatter {
public:
    void header(std::string&) const override {}
    void format(std::string_view response, const std::string&, std::string& out) const override {
        out.append(response);
        out.push_back('\n');
    }
};

}  // namespace casemix::cli
