#pragma once
// Records and a small set of admitted patient care tables for the tests.

#include <initializer_list>
#include <string>
#include <utility>

#include "records/Records.h"
#include "support/TableFixture.h"

namespace casemix::testing {

using Items = std::initializer_list<std::pair<const char*, const char*>>;
using Lists = std::initializer_list<std::pair<const char*, TextList>>;

inline void fill(EpisodeRecord& record, Items values, Lists arrays = {}) {
    for (const auto& [name, value] : values) record.setValue(name, value);
    for (const auto& [name, list] : arrays) record.arrayRef(name) = list;
}

inline EpisodeRecord makeEpisode(Items values, Lists arrays = {}) {
    EpisodeRecord record;
    fill(record, values, arrays);
    return record;
}

inline std::string valueOr(const EpisodeRecord& record, const char* name, const char* absent = "<absent>") {
    const std::string* value = record.findValue(name);
    return value ? *value : absent;
}

// Approach and site codes, the hierarchies, and the rule sets every trigger
// row below names: "TRUE" always passes, "SITENEXT" passes when a site code
// follows the trigger (and so consumes it), "NEVER" never passes,
// "SPCGIVEN" passes for 1 to 3 palliative care days.
inline TableTexts apcTables() {
    TableTexts tables;
    tables.lists =
        "Approach,Y751,1\n"
        "Site,Z942,1\n"
        "ProcHier,A011,5\n"
        "ProcHier,B011,3\n"
        "ProcHier,C011,2\n"
        "ProcHier,W011,4\n"
        "DiagHier,I219,7\n"
        "DiagHier,J189,4\n"
        "DiagHier,S720,2\n"
        "DiagHier,K021,9999\n"
        "DiagHier,K022,20000\n"
        "PNCO,R69X,1\n"
        "MTPH,W011,3\n"
        "Never,QQQQ,1\n"
        "SpcDays,1,1\n"
        "SpcDays,2,1\n"
        "SpcDays,3,1\n";
    tables.ruleDefs =
        "TRUE,True,Procedure,1,1,0,Default\n"
        "SITENEXT,NextDataItemInList,Procedure,1,1,0,Site\n"
        "NEVER,DataItemInList,Procedure,1,20,0,Never\n"
        "SPCGIVEN,DataItemInList,SPCDAYS,1,1,0,SpcDays\n";
    tables.triggers +=
        "Core1,ICD,I219,TRUE,EB10Z,,TRUE,\n"
        "Core1,ICD,J189,TRUE,DZ11Z,,TRUE,\n"
        "Core1,ICD,R69X,TRUE,WD11Z,,TRUE,\n"
        "Core1,ICD,S720,TRUE,HT10Z,,TRUE,\n"
        "Core1,ICD,X999,TRUE,UZ01Z,,TRUE,UZ01\n"
        "Core1,OPCS,A011,TRUE,AA01A,,TRUE,\n"
        "Core1,OPCS,B011,TRUE,BB01B,,TRUE,\n"
        "Core1,OPCS,C011,TRUE,CC01C,,TRUE,\n"
        "Core4,ICD,S720,TRUE,HT01Z,,TRUE,\n"
        "Core4,OPCS,W011,TRUE,HT02Z,,TRUE,\n"
        "Core7,Default,0,NEVER,JB01Z,,TRUE,\n"
        "Core3,HRG6,JB01Z,TRUE,JB02Z,,TRUE,\n"
        "Core5,Default,0,NEVER,UZ09Z,,TRUE,\n"
        "PBC1,ICD,I219,TRUE,10A,,TRUE,\n"
        "Uassess,OPCS,U001,TRUE,UASS1,,TRUE,\n"
        "UChem1,OPCS,C001,TRUE,UCHEM1,,TRUE,\n"
        "UChem1,OPCS,C002,TRUE,UCHEM2,,TRUE,\n"
        "UChem2,OPCS,X901,TRUE,UZ01Z,,TRUE,UZ05\n"
        "UChem2,OPCS,X902,TRUE,UZ01Z,,TRUE,UZ06\n"
        "UDrugs,OPCS,D001,SITENEXT,UDRUG1,,TRUE,\n"
        "UDrugs,OPCS,D002+,TRUE,UDRUG2,,TRUE,\n"
        "URad,OPCS,C001,TRUE,URAD1,,TRUE,\n"
        "URadiot1,OPCS,C002,TRUE,URT1,,TRUE,\n"
        "URadiot1,OPCS,R001,TRUE,URT1,,TRUE,\n"
        "URadiot2,OPCS,X903,TRUE,UZ01Z,,TRUE,UZ05\n"
        "Urehab,OPCS,H001,TRUE,UREH1,,TRUE,\n"
        "URenal,OPCS,N001,TRUE,UREN1,,TRUE,\n"
        "UNPCC,TRETSPEF,315,TRUE,UNPCC1,,TRUE,\n"
        "UNPCC,TRETSPEF,316,TRUE,UZ01Z,,TRUE,\n"
        "USPC1,TRETSPEF,315,TRUE,USPC1A,,TRUE,\n"
        "USPC1,TRETSPEF,320,TRUE,UZ99,,TRUE,\n"
        "USPC3,SPC,SPC3,SPCGIVEN,USPC3A,,TRUE,\n";
    tables.trimpoints +=
        "EB10Z,x,y,6,5,8\n"
        "AA01A,x,y,3,2,4\n"
        "UZ01Z,x,y,1,1,1\n";
    tables.validationLists =
        "Age,18\nAge,19\nAge,39\nAge,40\nAge,41\nAge,42\n"
        "SEX,1\nSEX,2\n"
        "ADMISORC,19\nADMISORC,51\n"
        "ADMIMETH,11\nADMIMETH,21\n"
        "DISDEST,19\nDISMETH,1\n"
        "MAINSPEF,300\n"
        "TRETSPEF,300\nTRETSPEF,315\nTRETSPEF,320\n"
        "NEOCARE,8\n"
        "ICD,I219\nICD,J189\nICD,R69X\nICD,S720\nICD,X999\n"
        "OPCS,A011\nOPCS,B011\nOPCS,C011\nOPCS,W011\nOPCS,C001\nOPCS,X903\nOPCS,Z942\n"
        "EpiDur,0\nEpiDur,1\nEpiDur,2\nEpiDur,3\nEpiDur,5\nEpiDur,10\n"
        "CLASSPAT,1\nCLASSPAT,2\n";
    for (int order = 1; order <= 88; ++order) tables.validationLists += "EPIORDER," + std::to_string(order) + "\n";
    return tables;
}

}  // namespace casemix::testing
