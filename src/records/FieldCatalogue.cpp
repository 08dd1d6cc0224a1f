#include "records/FieldCatalogue.h"

#include <array>
#include <cstdint>
#include <map>

#include "records/NamePrefix.h"

namespace casemix {
namespace {

using PropertyMap = std::map<std::string, FieldProperties, std::less<>>;

// The kinds of the registered names, asked for every item a response
// writes: an open-addressed table keyed by the name's first eight bytes and
// its length, so a lookup is a multiplication and one or two probes.
class FieldRegistry {
public:
    void add(std::string_view name, FieldKind kind) {
        names_.emplace_back(name);
        const uint64_t prefix = namePrefix(name);
        size_t at = slotOf(prefix, name.size());
        while (slots_[at].kind != NotRegistered) {
            if (matches(slots_[at], name, prefix)) return;  // a name is registered once
            at = (at + 1) % kSlots;
        }
        slots_[at] = Slot{prefix, name.size(), names_.size() - 1, kind};
    }

    FieldKind find(std::string_view name) const {
        const uint64_t prefix = namePrefix(name);
        for (size_t at = slotOf(prefix, name.size()); slots_[at].kind != NotRegistered; at = (at + 1) % kSlots)
            if (matches(slots_[at], name, prefix)) return slots_[at].kind;
        return NotRegistered;
    }

private:
    static constexpr size_t kSlots = 512;  // a fifth full with the registry's names
    struct Slot {
        uint64_t prefix = 0;
        size_t length = 0;
        size_t name = 0;
        FieldKind kind = NotRegistered;
    };

    static size_t slotOf(uint64_t prefix, size_t length) {
        return static_cast<size_t>(((prefix + length) * 0x9E3779B97F4A7C15ull) >> 55);
    }
    bool matches(const Slot& slot, std::string_view name, uint64_t prefix) const {
        if (slot.prefix != prefix || slot.length != name.size()) return false;
        return name.size() <= 8 || std::string_view(names_[slot.name]).substr(8) == name.substr(8);
    }

    std::vector<std::string> names_;
    std::array<Slot, kSlots> slots_{};
};

struct Catalogue {
    FieldRegistry registry;
    PropertyMap common;
    std::map<std::string, PropertyMap, std::less<>> byMode;

    Catalogue() {
        for (const char* name : {"UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
                                 "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"})
            registry.add(name, ArrayField);
        for (const char* name :
             {"HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id", "Age", "SEX",
              "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF", "TRETSPEF", "FIRSTATT",
              "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D",
              "CC_Start_Date", "CC_Discharge_Date", "Calc_CC_Days", "Flag", "PCC_CCUF", "PerWt", "PerWtBand",
              "GestLen", "Age_days", "NCC_CCUF", "CCDate", "DISDATE", "EpiCount", "ADMISORC", "ADMIMETH",
              "CLASSPAT", "CRITICALCAREDAYS", "DISDEST", "DISMETH", "EpiDur", "REHABILITATIONDAYS", "NEOCARE", "PBC",
              "SPCDAYS", "SpellReportFlag", "PDiag", "SDiag", "AgeType", "AdmiType", "AdmiTypeNE", "PSSCLASSPAT",
              "PSSAge", "PROCODET", "ReportingEpiDur", "Trimpoint", "ExcessBeddays", "SpellReportingEpiDur",
              "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV", "EpiDurValue", "SpellEpiDurValue"})
            registry.add(name, SingleField);

        common["Id"] = {{"persistOnCopy", "true"}};
        common["PROCODET"] = {{"default", "XXX"}, {"persistOnCopy", "true"}};
        common["Diagnosis"] = {{"uppercase", "true"}, {"persistOnCopy", "true"}, {"persistOnCopyLimit", "1"}};
        common["Procedure"] = {{"uppercase", "true"}};
        common["Age"] = {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "25"}};
        common["SEX"] = {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "1"}};
        common["DISDATE"] = {{"required", "true"}, {"default", "20200410"}, {"persistOnCopy", "true"}, {"date", "true"}};
        common["MAINSPEF"] = {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}};
        common["TRETSPEF"] = {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}};
        common["FIRSTATT"] = {{"required", "true"}, {"default", "1"}};
        common["ACC_CCUF"] = {{"required", "true"}, {"default", "01"}};
        for (const char* name : {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"})
            common[name] = {{"default", "1"}};
        common["CC_Start_Date"] = {{"default", "20200401"}};
        common["CC_Discharge_Date"] = {{"default", "20200401"}};
        common["PCC_CCUF"] = {{"required", "true"}, {"default", "04"}, {"persistOnCopy", "true"}};
        common["PerWt"] = {{"required", "true"}, {"default", "3.000"}, {"persistOnCopy", "true"}};
        common["GestLen"] = {{"required", "true"}, {"default", "40"}, {"persistOnCopy", "true"}};
        common["Age_days"] = {{"required", "true"}, {"default", "0"}, {"incrementOnCopy", "1"}};
        common["NCC_CCUF"] = {{"required", "true"}, {"default", "13"}, {"persistOnCopy", "true"}};
        common["CCDate"] = {{"required", "true"}, {"default", "20200401"}, {"incrementOnCopy", "1"}, {"date", "true"}};
        common["ADMISORC"] = {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}};
        common["ADMIMETH"] = {{"required", "true"}, {"default", "11"}, {"persistOnCopy", "true"}};
        common["DISMETH"] = {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}};
        common["DISDEST"] = {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}};
        common["CLASSPAT"] = {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}};
        common["NEOCARE"] = {{"default", "8"}, {"persistOnCopy", "true"}};
        common["EpiDur"] = {{"required", "true"}, {"default", "0"}, {"persistOnCopy", "true"}};
        common["CRITICALCAREDAYS"] = {{"default", "0"}};
        common["REHABILITATIONDAYS"] = {{"default", "0"}};
        common["SPCDAYS"] = {{"default", "0"}};
        for (const char* name : {"HBV", "HCV", "HIV"}) common[name] = {{"default", "UNK"}};
        common["RenalMod"] = {{"required", "true"}};
        common["RenalSite"] = {{"required", "true"}};

        byMode["APC"]["Id"] = {{"required", "true"}, {"persistOnCopy", "true"}};
        byMode["APC"]["PROCODET"] = {{"required", "true"}, {"default", "XXX"}, {"persistOnCopy", "true"}};
        byMode["APC"]["Diagnosis"] = {{"required", "true"},
                                      {"requiredLimit", "1"},
                                      {"uppercase", "true"},
                                      {"persistOnCopy", "true"},
                                      {"persistOnCopyLimit", "1"}};
        byMode["NRD"]["Age"] = {{"required", "true"}};
        byMode["EM"]["Age"] = {{"required", "true"}};
        byMode["PCC"]["Diagnosis"] = {{"uppercase", "true"}};
    }
};

// Built during the library's static initialisation, before any entry point runs.
const Catalogue kCatalogue;

}  // namespace

FieldKind fieldKind(std::string_view name) {
    return kCatalogue.registry.find(name);
}

const FieldProperties* fieldProperties(std::string_view modeCode, std::string_view name) {
    if (auto mode = kCatalogue.byMode.find(modeCode); mode != kCatalogue.byMode.end())
        if (auto it = mode->second.find(name); it != mode->second.end()) return &it->second;
    auto it = kCatalogue.common.find(name);
    return it == kCatalogue.common.end() ? nullptr : &it->second;
}

}  // namespace casemix
