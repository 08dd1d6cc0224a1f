#include "reference/ReferenceDatabase.h"
