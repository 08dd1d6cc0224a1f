#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "casemix/casemix.h"
#include "plugin/GrouperHandle.h"
#include "plugin/PluginIdentity.h"

namespace casemix {

int32_t codeOf(const PrepareOutcome& outcome) {
    switch (outcome.failure) {
        case PrepareFailure::none: return outcome.succeeded() ? CASEMIX_OK : CASEMIX_INTERNAL_ERROR;
        case PrepareFailure::argument: return CASEMIX_INVALID_ARGUMENT;
        case PrepareFailure::passPhrase: return CASEMIX_NO_PASS_PHRASE;
        case PrepareFailure::tables: return CASEMIX_TABLES_FAILED;
        case PrepareFailure::mode: return CASEMIX_MODE_FAILED;
        case PrepareFailure::memory: return CASEMIX_NO_MEMORY;
    }
    return CASEMIX_INTERNAL_ERROR;
}

std::string grouperInfo(const casemix_grouper& grouper) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> out(text);
    const PrepareOutcome& outcome = grouper.outcome;
    out.StartObject();
    out.Key("Version");
    out.String(CASEMIX_VERSION_STRING);
    out.Key("Plugin");
    out.StartObject();
    out.Key("Name");
    out.String(identity::kPluginName);
    out.Key("Version");
    out.String((std::to_string(identity::kVersionMajor) + "." + std::to_string(identity::kVersionMinor)).c_str());
    out.Key("Protocol");
    out.String(identity::kProtocolFormat);
    out.Key("Description");
    out.String(identity::kDescription);
    out.EndObject();

    out.Key("Tables");
    out.StartObject();
    out.Key("Folder");
    out.String(grouper.folder.c_str(), static_cast<rapidjson::SizeType>(grouper.folder.size()));
    out.Key("Fingerprint");
    out.String(outcome.fingerprint.c_str());
    out.Key("Verified");
    out.Bool(outcome.verified);
    out.Key("Files");
    out.StartArray();
    for (const TableLoadReport& table : outcome.tables) {
        out.StartObject();
        out.Key("File");
        out.String(table.fileName.c_str());
        out.Key("Attempted");
        out.Bool(table.attempted);
        out.Key("Opened");
        out.Bool(table.opened);
        out.Key("Succeeded");
        out.Bool(table.succeeded);
        out.Key("RowsLoaded");
        out.Int(table.rowsLoaded);
        out.Key("RowsRead");
        out.Int(table.rowsRead);
        out.Key("EndedBy");
        out.String(table.endedBy.c_str(), static_cast<rapidjson::SizeType>(table.endedBy.size()));
        out.Key("EndRow");
        out.Int(table.endRow);
        out.EndObject();
    }
    out.EndArray();
    out.EndObject();

    out.Key("Modes");
    out.StartArray();
    for (const ModePrepareResult& mode : outcome.modes) {
        const IModeProcessor* processor = grouper.state->modeRegistry.find(mode.code);
        out.StartObject();
        out.Key("Code");
        out.String(mode.code.c_str());
        out.Key("Description");
        out.String(processor != nullptr ? processor->description() : "");
        out.Key("Status");
        out.String(mode.prepared ? "ready" : "failed");
        out.Key("Reason");
        out.String(mode.reason.c_str(), static_cast<rapidjson::SizeType>(mode.reason.size()));
        out.EndObject();
    }
    out.EndArray();

    out.Key("Status");
    out.StartObject();
    out.Key("Code");
    out.Int(grouper.code);
    out.Key("Reason");
    out.String(outcome.reason.c_str(), static_cast<rapidjson::SizeType>(outcome.reason.size()));
    out.EndObject();
    out.EndObject();
    return std::string(text.GetString(), text.GetSize());
}

}  // namespace casemix
