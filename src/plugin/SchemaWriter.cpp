#include "plugin/SchemaWriter.h"

#include <rapidjson/writer.h>

#include "plugin/FixedBufferStream.h"
#include "records/FieldCatalogue.h"

namespace casemix {
namespace {

class SchemaDocument {
public:
    explicit SchemaDocument(FixedBufferStream& out) : writer_(out) {}

    void write(const ModeRegistry& registry) {
        writer_.StartObject();
        key("SchemaHeader");
        writer_.StartObject();
        pair("Format", "SpellEpisode");
        pair("Version", "1.4");
        writer_.EndObject();
        key("SpellEpisode");
        writer_.StartObject();
        key("Modes");
        writer_.StartArray();
        for (const char* code : SchemaWriter::kModeOrder)
            if (const IModeProcessor* mode = registry.find(code)) writeMode(code, *mode);
        writer_.EndArray();
        writer_.EndObject();
        writer_.EndObject();
    }

private:
    void writeMode(std::string_view code, const IModeProcessor& mode) {
        writer_.StartObject();
        pair("Name", mode.modeCode());
        pair("Description", mode.description());
        key("MaxEpisodes");
        writer_.Int(mode.maxEpisodes());
        key("HideSpellOutput");
        writer_.Bool(mode.hideSpellOutput());

        key("InputSpellFields");
        writer_.StartArray();
        inputField(code, "Id");
        writer_.EndArray();

        key("InputEpisodeFields");
        writer_.StartArray();
        writer_.StartObject();
        pair("Name", "Id");
        pair("Type", "string");
        pair("required", "true");
        writer_.EndObject();
        for (const std::string& name : mode.inputEpisodeFields()) inputField(code, name);
        writer_.EndArray();

        outputFields("OutputSpellFields", mode.outputSpellFields());
        outputFields("OutputEpisodeFields", mode.outputEpisodeFields());
        writer_.EndObject();
    }

    void inputField(std::string_view code, std::string_view name) {
        writer_.StartObject();
        pair("Name", name);
        pair("Type", typeText(name));
        if (const FieldProperties* properties = fieldProperties(code, name))
            for (const FieldProperty& property : *properties) pair(property.name, property.value);
        writer_.EndObject();
    }

    void outputFields(const char* arrayKey, const FieldNames& names) {
        key(arrayKey);
        writer_.StartArray();
        outputField("Id", "string");
        outputField("Errors", "errorarray");
        for (const std::string& name : names) outputField(name, typeText(name));
        writer_.EndArray();
    }

    void outputField(std::string_view name, std::string_view type) {
        writer_.StartObject();
        pair("Name", name);
        pair("Type", type);
        writer_.EndObject();
    }

    static std::string_view typeText(std::string_view name) {
        switch (fieldKind(name)) {
            case SingleField: return "string";
            case ArrayField: return "stringarray";
            case NotRegistered: break;
        }
        return "default";
    }

    void key(std::string_view name) { writer_.Key(name.data(), static_cast<rapidjson::SizeType>(name.size())); }
    void pair(std::string_view name, std::string_view value) {
        key(name);
        writer_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }

    rapidjson::Writer<FixedBufferStream> writer_;
};

}  // namespace

uint32_t SchemaWriter::write(char* buffer, uint32_t size) const {
    FixedBufferStream out(buffer, size);
    try {
        SchemaDocument(out).write(registry_);
    } catch (...) {
        // Only a failing mode accessor could throw; the document stays whole.
        out = FixedBufferStream(buffer, size);
        SchemaDocument(out).write(ModeRegistry());
    }
    out.finish();
    return out.count();
}

}  // namespace casemix
