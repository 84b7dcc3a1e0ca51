// The system's own calls for putting a file under a name.
#pragma once

#include "seam/host_seam.h"
#include "unix/file_calls.h"

// What a listing of a file's extended attributes says, from the listing's size or, where it
// failed (size -1), its errno: 1 the file carries some, 0 none (nothing listed, or a file system
// that keeps none, such as a FUSE one without them), -1 it cannot be told.
int attributes_listed(long size, int error);
