#pragma once
// How the plug-in names itself to hosts.

#include <cstdint>

namespace casemix::identity {

constexpr int32_t kVersion = 11;
constexpr int32_t kVersionMajor = 1;
constexpr int32_t kVersionMinor = 0;
constexpr const char* kPluginName = "QX_2021";
constexpr const char* kPluginKind = "Processor";
constexpr const char* kProtocolFormat = "JSON";
constexpr const char* kDescription = "Tarvelle 2020-21";

}  // namespace casemix::identity
