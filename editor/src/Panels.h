// The two upper panels of the editor view: the preview (where the board's picture shows) and
// the clip bin.
#pragma once

#include "PreviewPnl.h"
#include "ThumbnailPnl.h"
