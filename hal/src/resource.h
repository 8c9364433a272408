// Resource ids of VOLX.
#pragma once

#define IDS_MAY_NOT_WORK 1
#define IDS_NOT_INSTALLED 2
