#include "records/FieldCatalogue.h"

#include <map>

#include "records/ItemMap.h"

namespace casemix {
namespace {

using PropertyMap = std::map<std::string, FieldProperties, std::less<>>;

struct Catalogue {
    ItemMap<FieldKind> registry;  // looked up for every item a response writes
    PropertyMap common;
    std::map<std::string, PropertyMap, std::less<>> byMode;

    Catalogue() {
        for (const char* name : {"UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
                                 "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"})
            registry.try_emplace(name, ArrayField);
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
            registry.try_emplace(name, SingleField);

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
    auto it = kCatalogue.registry.find(name);
    return it == kCatalogue.registry.end() ? NotRegistered : it->second;
}

const FieldProperties* fieldProperties(std::string_view modeCode, std::string_view name) {
    if (auto mode = kCatalogue.byMode.find(modeCode); mode != kCatalogue.byMode.end())
        if (auto it = mode->second.find(name); it != mode->second.end()) return &it->second;
    auto it = kCatalogue.common.find(name);
    return it == kCatalogue.common.end() ? nullptr : &it->second;
}

}  // namespace casemix
