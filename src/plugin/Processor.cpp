#include "plugin/IModeProcessor.h"
