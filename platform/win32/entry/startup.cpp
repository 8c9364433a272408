#include "programstart.h"
