// The two project templates that set-up added to the outside editing application's template
// file, removed at uninstall when they are still as set-up wrote them.
#pragma once

// Removes each of the two board sections of "<Windows>\ULEAD.DAT\PRJTMP.DAT" whose keys all
// begin with what set-up wrote; a missing file or a changed section is left alone. Returns 0.
int RemoveProjectTemplates();
