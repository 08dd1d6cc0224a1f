#include "reference/EncipheredTableReader.h"

namespace casemix {

TableOpenStatus EncipheredTableReader::openTable(const std::string& fileName, const std::string& passPhrase,
                                                 CsvDialect dialect, const Options& options) {
    closeTable();
    return openTable(std::make_shared<const DecipheredTable>(decipherTable(fileName, passPhrase, options)), dialect);
}

TableOpenStatus EncipheredTableReader::openTable(std::shared_ptr<const DecipheredTable> table, CsvDialect dialect) {
    closeTable();
    if (!table->failure.empty()) return {table->failure};
    table_ = std::move(table);
    begin(table_->text(), table_->readable, dialect);
    return {};
}

void EncipheredTableReader::closeTable() {
    end();
    table_.reset();
}

std::string EncipheredTableReader::damage() const {
    if (!table_ || table_->damage.empty()) return {};
    // A file that could not be read at all holds no bytes to reach.
    return ranOut() || table_->size == 0 ? table_->damage : std::string();
}

}  // namespace casemix
