// The field registry and the properties the schema publishes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/FieldCatalogue.h"

namespace casemix {
namespace {

TEST(FieldRegistry, GivesEachNameItsKind) {
    struct Case {
        const char* name;
        FieldKind kind;
    };
    std::vector<Case> cases;
    for (const char* name : {"UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
                             "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"})
        cases.push_back({name, ArrayField});
    for (const char* name :
         {"HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id", "Age",
          "SEX", "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF", "TRETSPEF",
          "FIRSTATT", "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD",
          "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date", "Calc_CC_Days", "Flag", "PCC_CCUF", "PerWt",
          "PerWtBand", "GestLen", "Age_days", "NCC_CCUF", "CCDate", "DISDATE", "EpiCount", "ADMISORC",
          "ADMIMETH", "CLASSPAT", "CRITICALCAREDAYS", "DISDEST", "DISMETH", "EpiDur", "REHABILITATIONDAYS",
          "NEOCARE", "PBC", "SPCDAYS", "SpellReportFlag", "PDiag", "SDiag", "AgeType", "AdmiType",
          "AdmiTypeNE", "PSSCLASSPAT", "PSSAge", "PROCODET", "ReportingEpiDur", "Trimpoint", "ExcessBeddays",
          "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV", "EpiDurValue",
          "SpellEpiDurValue"})
        cases.push_back({name, SingleField});
    // Intermediate items of the grouping steps never reach a response.
    for (const char* name : {"TraumaHRG", "DiagHRG", "GateTriggerField", "Episodes", "hrg", "HRG ", ""})
        cases.push_back({name, NotRegistered});
    // Names that share their first bytes or their length with registered ones.
    for (const char* name : {"SpellReportingEpiDu", "SpellReportFlagX", "SpellReportFlaG", "EpiDurValu", "EpiDurVal",
                             "ProcedureOle", "HRH", "H", "SpellSSCs"})
        cases.push_back({name, NotRegistered});
    for (const Case& c : cases) EXPECT_EQ(fieldKind(c.name), c.kind) << '"' << c.name << '"';
}

std::string describe(const FieldProperties* properties) {
    if (!properties) return "none";
    std::string text;
    for (const FieldProperty& property : *properties) text += property.name + "=" + property.value + ";";
    return text;
}

TEST(FieldProperties, AreTheModesOwnListElseTheCommonOne) {
    struct Case {
        const char* mode;
        const char* name;
        const char* properties;
    };
    const Case cases[] = {
        {"EM", "Age", "required=true;"},
        {"NRD", "Age", "required=true;"},
        {"APC", "Age", "required=true;persistOnCopy=true;default=25;"},
        {"PCC", "Diagnosis", "uppercase=true;"},
        {"APC", "Diagnosis", "required=true;requiredLimit=1;uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
        {"NAC", "Diagnosis", "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
        {"APC", "Id", "required=true;persistOnCopy=true;"},
        {"ACC", "Id", "persistOnCopy=true;"},
        {"APC", "PROCODET", "required=true;default=XXX;persistOnCopy=true;"},
        {"PCC", "PROCODET", "default=XXX;persistOnCopy=true;"},
        {"NCC", "CCDate", "required=true;default=20200401;incrementOnCopy=1;date=true;"},
        {"APC", "DISDATE", "required=true;default=20200410;persistOnCopy=true;date=true;"},
        {"ACC", "CCL3D", "default=1;"},
        {"NRD", "HIV", "default=UNK;"},
        {"NCC", "PerWt", "required=true;default=3.000;persistOnCopy=true;"},
        {"ACC", "AEPatGroup", "none"},
        {"APC", "HRG", "none"},
        {"XYZ", "Age", "required=true;persistOnCopy=true;default=25;"},
        {"em", "Age", "required=true;persistOnCopy=true;default=25;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(fieldProperties(c.mode, c.name)), c.properties) << c.mode << " " << c.name;
}

}  // namespace
}  // namespace casemix
