#include "reference/EncipheredTableFiles.h"

#include "reference/EncipheredTableReader.h"

namespace casemix {

std::unique_ptr<TableSource> EncipheredTableFiles::open(const std::string& fileName, CsvDialect dialect) {
    auto reader = std::make_unique<EncipheredTableReader>();
    reader->digestInto(&digest_);  // before opening, which reads the first chunk
    if (!reader->openTable(location(fileName), passPhrase_, dialect)) {
        reader->closeTable();
        return nullptr;
    }
    return reader;
}

}  // namespace casemix
