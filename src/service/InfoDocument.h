#pragma once
// GET /v1/info: the library's version and each table set by name, built
// from each set's grouper info document: its fingerprint, its modes and
// their status, how opening went and how the last reload went. Folders are
// left out, and the library's documents never hold the pass phrase.

#include <string>

namespace casemix::service {

class TableSets;

std::string infoDocument(const TableSets& sets, const std::string& libraryVersion);

}  // namespace casemix::service
