#include "grouping/GlobalException.h"

namespace casemix {

bool GlobalException::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    engine_ = nullptr;
    exceptions_ = {};
    TriggerLookup everyRecord;
    if (!everyRecord.prepare(engine, database, "Core5", "Default")) return false;
    exceptions_ = everyRecord.find("0");
    if (exceptions_) engine_ = &engine;
    return static_cast<bool>(exceptions_);
}

bool GlobalException::apply(EpisodeRecord& record) const {
    if (!exceptions_) return false;
    TriggerMatch match;
    const TriggerEntry* entry = firstMatch(engine_, record, exceptions_, false, match);
    if (entry == nullptr) return true;
    if (isErrorHrg(entry->hrg)) record.addError(messageError("EPISODE", "Global exception grouped to chaper U"));
    record.setValue("ExceptHRG", entry->hrg);
    return true;
}

}  // namespace casemix
