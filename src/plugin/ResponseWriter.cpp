#include "plugin/ResponseWriter.h"

#include "records/FieldCatalogue.h"

namespace casemix {

void ResponseWriter::writeResponse(const SpellRecord& spell, const ResponseOutputs* outputs) {
    writer_.StartObject();
    key("Success");
    writer_.Bool(spell.success);
    writeErrors(spell.errors, sectionName(SpellSection));
    if (outputs) {
        writeItem("Id", spell);
        writeItems(outputs->spellFields, *spell.outputRecord);
        writeItems(outputs->extraSpellItems, *spell.outputRecord);
    }
    key("Episodes");
    writer_.StartArray();
    for (const EpisodeRecord& episode : spell.episodes) writeEpisode(episode, outputs);
    writer_.EndArray();
    writer_.EndObject();
}

void ResponseWriter::writeEmpty() {
    writer_.StartObject();
    writer_.EndObject();
}

void ResponseWriter::writeEpisode(const EpisodeRecord& episode, const ResponseOutputs* outputs) {
    writer_.StartObject();
    writeItem("Id", episode);
    key("Success");
    writer_.Bool(episode.success);
    writeErrors(episode.errors, sectionName(EpisodeSection));
    if (outputs) {
        writeItems(outputs->episodeFields, episode);
        writeItems(outputs->extraEpisodeItems, episode);
    }
    writer_.EndObject();
}

void ResponseWriter::writeErrors(const std::vector<ErrorEntry>& errors, std::string_view contextSection) {
    if (errors.empty()) return;
    key("Errors");
    writer_.StartArray();
    for (const ErrorEntry& error : errors) writeError(error, contextSection);
    writer_.EndArray();
}

void ResponseWriter::writeError(const ErrorEntry& error, std::string_view contextSection) {
    // A message entry carries its own text; its value and index are written empty.
    const bool message = error.code == BackwardsCompatibility;
    writer_.StartObject();
    key("Field");
    string(error.field);
    key("Message");
    string(message ? std::string_view(error.value) : std::string_view(errorMessage(error.code)));
    key("Value");
    string(message ? std::string_view(errorMessage(None)) : std::string_view(error.value));
    key("Index");
    string(message ? std::string_view(errorMessage(None)) : std::string_view(error.index));
    const std::string_view section = sectionName(error.section);
    if (!section.empty() && section != contextSection) {
        key("Section");
        string(section);
    }
    writer_.EndObject();
}

template <typename Names>
void ResponseWriter::writeItems(const Names& names, const EpisodeRecord& record) {
    for (const auto& name : names) writeItem(name, record);
}

void ResponseWriter::writeItem(std::string_view name, const EpisodeRecord& record) {
    switch (fieldKind(name)) {
        case SingleField:
            if (const std::string* value = record.findValue(name)) {
                key(name);
                string(*value);
            }
            break;
        case ArrayField:
            if (const TextList* list = record.findArray(name)) {
                key(name);
                writer_.StartArray();
                for (const std::string& text : *list) string(text);
                writer_.EndArray();
            }
            break;
        case NotRegistered:
            break;
    }
}

void ResponseWriter::key(std::string_view name) {
    writer_.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

void ResponseWriter::string(std::string_view text) {
    writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

}  // namespace casemix
