#pragma once
// The modes of the prepared plug-in as its schema document lists them: their
// names, the response fields a CSV result row holds, and the request items a
// CSV extract's columns may name.

#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "cli/PluginLibrary.h"

namespace casemix::cli {

struct ModeOutputs {
    std::vector<std::string> spellFields;    // without "Id" and "Errors"; empty when the mode hides them
    std::vector<std::string> episodeFields;  // without "Id" and "Errors"
};

struct ModeInputs {
    std::vector<std::string> items;   // the spell's and the episode's single items
    std::vector<std::string> arrays;  // the array items, given as numbered columns
};

class SchemaModes {
public:
    // Reads the schema document of the prepared plug-in; false when it holds no modes.
    bool read(const PluginLibrary& plugin);
    // The same, from an open grouper's schema.
    bool read(const Grouper& grouper);

    // The modes in the schema's order.
    std::vector<std::string> names() const;
    // The mode's name as the schema spells it, matched in any case; "" when there is none.
    std::string find(const std::string& mode) const;
    // The fields of a mode named as the schema spells it.
    ModeOutputs outputs(const std::string& mode) const;
    ModeInputs inputs(const std::string& mode) const;

private:
    bool parse(std::string_view text);
    const rapidjson::Value* entry(const std::string& mode) const;

    rapidjson::Document schema_;
    const rapidjson::Value* modes_ = nullptr;
};

}  // namespace casemix::cli
