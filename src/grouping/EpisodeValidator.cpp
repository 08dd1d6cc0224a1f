#include "grouping/EpisodeValidator.h"
