#include "grouping/CodeCase.h"

namespace casemix {

void upperCaseCode(std::string& code) {
    for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

void upperCaseCodes(TextList& codes) {
    for (std::string& code : codes) upperCaseCode(code);
}

}  // namespace casemix
