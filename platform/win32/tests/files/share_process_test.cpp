#include "filetest.h"
