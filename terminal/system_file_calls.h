// The system's own calls for writing the application file, with this system's flush to disk and
// its check for ACLs and extended attributes.
#pragma once

#include "form/file_calls.h"

const FileCalls* system_file_calls();
