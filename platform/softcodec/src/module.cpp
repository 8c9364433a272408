// The library's module declaration and export table, compiled into each of the two libraries
// under its own name.
#include <qmcmzdv.h>
#include <win32x/exports.h>

TAVIK_MODULE(SOFTCODEC_MODULE_NAME);
TAVIK_EXPORT(SoftCodecEncodeDV);
TAVIK_EXPORT(SoftCodecDecodeDV);
