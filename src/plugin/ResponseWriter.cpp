#include "plugin/ResponseWriter.h"

#include "records/FieldCatalogue.h"

namespace casemix {

void ResponseWriter::writeResponse(const SpellRecord& spell, const ResponseOutputs* outputs) {
    json_.startObject();
    json_.keyText(R"("Success":)");
    json_.boolean(spell.success);
    writeErrors(spell.errors, sectionName(SpellSection));
    if (outputs) {
        writeId(spell);
        writeItems(outputs->spellItems, *spell.outputRecord);
        writeItems(outputs->extraSpellItems, *spell.outputRecord);
    }
    json_.keyText(R"("Episodes":)");
    json_.startArray();
    for (const EpisodeRecord& episode : spell.episodes) writeEpisode(episode, outputs);
    json_.endArray();
    json_.endObject();
}

void ResponseWriter::writeEmpty() {
    json_.startObject();
    json_.endObject();
}

void ResponseWriter::writeEpisode(const EpisodeRecord& episode, const ResponseOutputs* outputs) {
    json_.startObject();
    writeId(episode);
    json_.keyText(R"("Success":)");
    json_.boolean(episode.success);
    writeErrors(episode.errors, sectionName(EpisodeSection));
    if (outputs) {
        writeItems(outputs->episodeItems, episode);
        writeItems(outputs->extraEpisodeItems, episode);
    }
    json_.endObject();
}

void ResponseWriter::writeErrors(const std::vector<ErrorEntry>& errors, std::string_view contextSection) {
    if (errors.empty()) return;
    json_.keyText(R"("Errors":)");
    json_.startArray();
    for (const ErrorEntry& error : errors) writeError(error, contextSection);
    json_.endArray();
}

void ResponseWriter::writeError(const ErrorEntry& error, std::string_view contextSection) {
    // A message entry carries its own text; its value and index are written empty.
    const bool message = error.code == BackwardsCompatibility;
    json_.startObject();
    json_.keyText(R"("Field":)");
    json_.string(error.field);
    json_.keyText(R"("Message":)");
    json_.string(message ? std::string_view(error.value) : std::string_view(errorMessage(error.code)));
    json_.keyText(R"("Value":)");
    json_.string(message ? std::string_view(errorMessage(None)) : std::string_view(error.value));
    json_.keyText(R"("Index":)");
    json_.string(message ? std::string_view(errorMessage(None)) : std::string_view(error.index));
    const std::string_view section = sectionName(error.section);
    if (!section.empty() && section != contextSection) {
        json_.keyText(R"("Section":)");
        json_.string(section);
    }
    json_.endObject();
}

void ResponseWriter::writeId(const EpisodeRecord& record) {
    static const OutputItem kId("Id");
    if (kId.kind != NotRegistered) writeItem(kId.name, kId.kind, kId.key, record);
}

void ResponseWriter::writeItems(const OutputItems& items, const EpisodeRecord& record) {
    for (const OutputItem& item : items) writeItem(item.name, item.kind, item.key, record);
}

void ResponseWriter::writeItems(const ItemNames& names, const EpisodeRecord& record) {
    for (std::string_view name : names) {
        const FieldKind kind = fieldKind(name);
        if (kind != NotRegistered) writeItem(name, kind, {}, record);
    }
}

void ResponseWriter::writeItem(std::string_view name, FieldKind kind, std::string_view key,
                               const EpisodeRecord& record) {
    if (kind == SingleField) {
        if (const std::string* value = record.findValue(name)) {
            writeKey(name, key);
            json_.string(*value);
        }
        return;
    }
    if (const TextList* list = record.findArray(name)) {
        writeKey(name, key);
        json_.startArray();
        for (const std::string& text : *list) json_.string(text);
        json_.endArray();
    }
}

}  // namespace casemix
