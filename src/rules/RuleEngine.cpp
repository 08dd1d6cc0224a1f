#include "rules/RuleEngine.h"
