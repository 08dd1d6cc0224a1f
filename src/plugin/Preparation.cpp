#include "plugin/Preparation.h"

#include <new>

#include "settings/PassPhraseSetting.h"

namespace casemix {

namespace {

Preparation failed(PrepareFailure failure, std::string reason) {
    Preparation preparation;
    preparation.outcome.failure = failure;
    preparation.outcome.reason = std::move(reason);
    return preparation;
}

}  // namespace

Preparation prepareState(const std::function<bool(ReferenceDatabase&)>& load) {
    try {
        Preparation preparation;
        auto fresh = std::make_unique<PreparedState>();
        PrepareOutcome& outcome = preparation.outcome;
        outcome.passPhraseFound = true;
        outcome.tablesLoaded = load(fresh->referenceDatabase);
        outcome.tables = fresh->referenceDatabase.reports();
        if (!outcome.tablesLoaded) {
            outcome.failure = PrepareFailure::tables;
            outcome.reason = fresh->referenceDatabase.failureReason();
            if (outcome.reason.empty()) outcome.reason = "the reference tables could not be loaded";
            return preparation;
        }
        outcome.fingerprint = fresh->referenceDatabase.fingerprint();
        outcome.verified = fresh->referenceDatabase.manifestVerified();
        outcome.modes = fresh->registerAndPrepareModes();
        for (const ModePrepareResult& mode : outcome.modes) {
            if (mode.prepared) continue;
            outcome.failure = PrepareFailure::mode;
            if (!outcome.reason.empty()) outcome.reason += "; ";
            outcome.reason += "mode " + mode.code + " could not be prepared";
            if (!mode.reason.empty()) outcome.reason += ": " + mode.reason;
        }
        preparation.state = std::move(fresh);
        return preparation;
    } catch (const std::bad_alloc&) {
        return failed(PrepareFailure::memory, "not enough memory to prepare the reference tables");
    } catch (...) {
        return failed(PrepareFailure::tables, "the reference tables could not be loaded");
    }
}

Preparation prepareFolder(const std::string& folder, const std::optional<std::string>& passPhrase) {
    std::optional<std::string> phrase = passPhrase;
    if (!phrase) {
        settings::Setting setting = tablePassPhraseSetting();
        if (!setting.value)
            return failed(PrepareFailure::passPhrase, "no table pass phrase configured: " + setting.failure);
        phrase = std::move(setting.value);
    }
    return prepareState([&](ReferenceDatabase& database) { return database.loadAll(folder, *phrase); });
}

Preparation prepareFrom(TableOpener& opener) {
    return prepareState([&](ReferenceDatabase& database) { return database.loadFrom(opener); });
}

}  // namespace casemix
