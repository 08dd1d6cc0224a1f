#include "rules/CodeDeleteLogic.h"
