#pragma once
// Responses as CSV: one row per episode with the spell key, the episode's
// "Id" and "Success", each of the mode's episode outputs, the spell's
// "Success" and outputs (as "Spell.<name>"; the outputs for modes that show
// them), and the error entries of the episode and of the spell, each as
// "FIELD: message (value)". Arrays and entries are joined with ";".
// A response without episodes still gives one row, for the spell.

#include "cli/ModeOutputs.h"
#include "cli/ResponseFormatter.h"

namespace casemix::cli {

class CsvResultFormatter : public ResponseFormatter {
public:
    CsvResultFormatter(std::string keyColumn, ModeOutputs outputs)
        : keyColumn_(std::move(keyColumn)), outputs_(std::move(outputs)) {}

    void header(std::string& out) const override;
    void format(std::string_view response, const std::string& key, std::string& out) const override;

private:
    std::string keyColumn_;
    ModeOutputs outputs_;
};

// Appends one CSV cell, quoted when it holds a delimiter, quote or line end.
void appendCsvCell(std::string_view cell, std::string& out);

}  // namespace casemix::cli
