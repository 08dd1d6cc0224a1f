#include "casemix/plugin.h"

// Defined here, out of line, so the library publishes them (and with the
// destructor the virtual table) for hosts written against the class.
IProcessor::IProcessor() = default;
IProcessor::IProcessor(IProcessor const&) = default;
IProcessor& IProcessor::operator=(IProcessor const&) = default;
IProcessor::~IProcessor() = default;
