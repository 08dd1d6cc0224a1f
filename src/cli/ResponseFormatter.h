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
    // True when format writes the response as it stands and a line feed, so
    // that the response can be written straight into the output.
    virtual bool writesResponsesAsTheyStand() const { return false; }
};

class JsonLinesFormatter : public ResponseFormatter {
public:
    void header(std::string&) const override {}
    void format(std::string_view response, const std::string&, std::string& out) const override {
        out.append(response);
        out.push_back('\n');
    }
    bool writesResponsesAsTheyStand() const override { return true; }
};

}  // namespace casemix::cli
